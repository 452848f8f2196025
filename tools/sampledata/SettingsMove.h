#pragma once

#include "InstallationWay.h"

#include <QString>

#include <sys/types.h>

// The machine-wide settings put in place by the tool itself, each file and
// folder judged through the descriptor it is then moved or read by, so that
// nobody can swap a name between the judgement and the change.
namespace SettingsMove {

// Why the settings an earlier set-up left in "<dataFolder>/etc" may not
// move beside the data folder: some user but the data folder's owner or root
// could have put them there (the data folder, reached through its links,
// may be written by someone else, or "etc" or anything in it is not a plain
// file or folder of the owner or root that nobody else may write). Empty
// when they may.
QString WhyNotMovable(const QString& dataFolder);

// What tools/start.sh asks before every start on `dataFolder` with its
// settings in `settingsFolder`, where the session names none: another
// user's link on the way to them refuses the start (with the step root
// runs); settings an earlier set-up left in the data folder's "etc" are
// moved there where no other user could have put them, and are left where
// they are, neither read nor moved, where the program finds settings
// elsewhere. What it says goes to the standard error.
enum class Start {
    SettingsFolder = 0,   // the program takes the settings in `settingsFolder`
    Refused = 1,          // nothing may start; said why
    Session = 3,          // the program takes those XDG_CONFIG_DIRS names, or the system's
};
Start CheckStart(const QString& settingsFolder, const QString& dataFolder);

// An "etc" inside the data folder, where an earlier set-up kept the
// settings, is named in `plan` and left where it is: the program reads the
// settings beside the data folder.
void NameOldSettings(const InstallationWay::Installation& installation, const InstallationWay::JudgedFolder& judged,
                     InstallationWay::Plan& plan);

// Copies the settings file `from`, which must be a regular file of the user
// `owner` with one name, to `to`, whose settings folder (two folders up) the
// copy makes and must not exist yet: a private file of the runner (0600)
// with the same content. The name is looked at once, without following a
// link, and read through that descriptor: a refusal names what that look
// met (a link, with where it leads, or a file that changed while it was
// looked at) and leaves nothing it made.
InstallationWay::Refusal CopySettings(const QString& from, uid_t owner, const QString& to);

}  // namespace SettingsMove
