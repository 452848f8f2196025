#pragma once

#include <QString>

#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// Who but its owner may write a file or folder: the mode bits, the owner's
// private group and the access control list read together.
namespace steps {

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
// The same, of what the descriptor `fd` holds (one opened with O_PATH too).
std::optional<std::vector<AclEntry>> AclEntries(int fd, const char* attribute);
// The rights the list's mask leaves its named entries and its group: all
// where it has no mask.
quint16 AclMask(const std::vector<AclEntry>& entries);

// Whether the group `gid` lets in nobody but the user `uid`: it bears the
// user's name, lists no other member and is no other user's primary group.
// Where that cannot be told, it counts as shared. The user database is
// walked once per process (again only where /etc/passwd changed).
bool PrivateGroup(gid_t gid, uid_t uid);

// Who but the owner may write `path` (as `s` shows it): users its access
// control list names, a group (its own unless that is the owner's private
// one, or one the list names), everyone. The one rule for "who else may
// write".
struct Writers {
    std::vector<uid_t> users;
    bool group = false, everyone = false, listed = false;
    bool Any() const { return !users.empty() || group || everyone; }
};
Writers WritersOf(const QString& path, const struct stat& s);
// The same, the list read through the descriptor `fd` that `s` is of.
Writers WritersOf(int fd, const struct stat& s);
// Who else may write, as the tool words a reason.
QString WhoWrites(const Writers& writers, const struct stat& s);

}  // namespace steps
