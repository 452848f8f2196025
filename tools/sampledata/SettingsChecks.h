#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// Whether the machine-wide settings, which hold the database password and
// name the data folder for every user, root included, could have been put
// in place, or be replaced later, by another user. Both answers are a reason
// for the administrator, empty when there is none.
namespace SettingsChecks {

enum class Follow { Link, No };

// Whether `path` carries an access control list beyond the mode bits (an
// access or a default list; `ls -l` marks it with "+"): the mode bits then no
// longer tell who may enter or write. What cannot be read counts as one.
bool HasAccessControlList(const QString& path, Follow follow);

// One entry of an access control list as the kernel keeps it: its tag
// (kAcl...), its rights (r 4, w 2, x 1) and, for a named entry, the user or
// group.
struct AclEntry {
    quint16 tag = 0, rights = 0;
    quint32 id = 0;
};
inline constexpr quint16 kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10, kAclOther = 0x20;

// The entries of the list `attribute` ("system.posix_acl_access" or
// "system.posix_acl_default") on `path` itself, a link not followed: none
// where it carries no such list; nullopt where the list cannot be read whole.
std::optional<std::vector<AclEntry>> AclEntries(const QString& path, const char* attribute);
// The rights the list's mask leaves its named entries and its group: all
// where it has no mask.
quint16 AclMask(const std::vector<AclEntry>& entries);

// Whether the group `gid` lets in nobody but the user `uid`: it bears the
// user's name, lists no other member and is no other user's primary group.
// Where that cannot be told, it counts as shared.
bool PrivateGroup(gid_t gid, uid_t uid);

// Who but the owner may write `path` (as `s` shows it): users its access
// control list names, a group (its own unless that is the owner's private
// one, or one the list names), everyone. The one rule for "who else may
// write" wherever the tool asks it.
struct Writers {
    std::vector<uid_t> users;
    bool group = false, everyone = false, listed = false;
    bool Any() const { return !users.empty() || group || everyone; }
};
Writers WritersOf(const QString& path, const struct stat& s);
// Who else may write, as a reason.
QString WhoWrites(const Writers& writers, const struct stat& s);

// The access control lists on the settings file or a folder on its way (as
// named and as it is) that let someone read the password or replace what a
// folder holds: one line for each, naming its entries and what they let
// whom do there, and the paths that carry them. A list that only lets
// someone pass is left to the judge of the members' way.
struct ListsOnTheWay {
    QStringList lines, paths;
};
ListsOnTheWay AccessListsOnSettingsWay(const QString& settingsFile);

}  // namespace SettingsChecks
