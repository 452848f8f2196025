#pragma once

#include <QString>

#include <sys/types.h>

// Whether the machine-wide settings, which hold the database password and
// name the data folder for every user, root included, could have been put
// in place, or be replaced later, by another user. Both answers are a reason
// for the administrator, empty when there is none.
namespace SettingsChecks {

// The settings an earlier set-up left in "<dataFolder>/etc" move beside the
// data folder only when no user but its owner or root could have put them
// there: the data folder (which may be reached through a link) may be
// written by nobody else, and "etc" and everything below it are plain files
// and folders of the owner or root that nobody else may write.
QString WhyNotMovable(const QString& dataFolder);

// With --group every member reads the database password from the settings
// file and opens the data folder it names: a member who could replace the
// file, or a folder or link on its way, would point everyone's program at a
// folder of hers. So the file must lie outside the data folder, which the
// group may write; no folder above it may be writable for the group `group`
// or for everyone, unless only an entry's owner may replace it there
// (sticky); neither the file nor a folder above it may carry an access
// control list; and the file, every folder above it and every link on its
// way, also inside a link's text, must belong to root, to the user running
// the tool or to the data folder's owner.
QString WhyReplaceable(const QString& settingsFile, const QString& dataFolder, gid_t group);

}  // namespace SettingsChecks
