#pragma once

#include "platform/steps/Writers.h"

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

// The readers of access control lists and the rule for "who else may
// write" live with the rule for commands shown to root.
using steps::AclEntries;
using steps::AclEntry;
using steps::AclMask;
using steps::kAclGroup;
using steps::kAclGroupObj;
using steps::kAclMask;
using steps::kAclOther;
using steps::kAclUser;
using steps::PrivateGroup;
using steps::Writers;
using steps::WritersOf;
using steps::WhoWrites;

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
