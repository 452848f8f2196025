#pragma once

#include <QString>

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

// Whether the group `gid` lets in nobody but the user `uid`: it bears the
// user's name, lists no other member and is no other user's primary group.
// Where that cannot be told, it counts as shared.
bool PrivateGroup(gid_t gid, uid_t uid);

// Whether anyone but the owner of what `s` describes may write it: everyone,
// or any group but the owner's own private one.
bool OthersMayWrite(const struct stat& s);

// The refusal of --group for access control lists on the settings file or
// a folder on its way (as named and as it is) that let someone read the
// password or replace what a folder holds: names each list's entries and
// what they let whom do there, and ends with the setfacl -b that removes
// them. Empty when there is none; a list that only lets someone pass is
// left to the judge of the members' way.
QString AccessListRefusal(const QString& settingsFile);

// The settings an earlier set-up left in "<dataFolder>/etc" move beside the
// data folder only when no user but its owner or root could have put them
// there: the data folder (which may be reached through a link) may be
// written by nobody else, and "etc" and everything below it are plain files
// and folders of the owner or root that nobody else may write.
QString WhyNotMovable(const QString& dataFolder);

}  // namespace SettingsChecks
