#pragma once

#include <QString>

// The one place that judges the way an installation's members take to its
// settings and data, and gives a data folder to their group.
namespace InstallationWay {

// The folder a data folder's name (absolute) leads to: its links followed
// where they are root's, the running user's or the folder's owner's, so
// that no other user can put a folder of his behind it; `note` says where a
// link led. What is missing there is left for the tool to make. `refusal`
// says why the name is not followed: another user's link, a link that
// leads nowhere, or what stopped the look-up.
struct DataFolderName {
    QString path, note, refusal;
};
DataFolderName ResolveDataFolder(const QString& named);

// Why the group `group` could not be given the data folder as
// ShareDataFolder gives it: an access control list on it or anything in it
// (the mode bits then no longer say who may enter), or a folder above it
// that the members may not pass. Empty when there is none.
QString WhyNotShareable(const QString& folder, unsigned int group);

// Gives an existing data folder to the group `group` for several users, as
//   chgrp -R <group> <folder>
//   chmod g+rwxs,o-rwx <folder>
//   chmod g+rwxs <folder>/Drawings
//   chmod g+rw <every file in the folder and in Drawings>
// would: the database, its lock file, the cab picture and every drawing.
// Nothing is made, moved or deleted. Throws rt::Error 75 naming the first
// path it could not change, with the system's cause, or whose rights, read
// back, still let a member out or anyone else in.
void ShareDataFolder(const QString& folder, unsigned int group);

}  // namespace InstallationWay
