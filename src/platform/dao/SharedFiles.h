#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Files made beside a shared database (its lock file, the load drawings)
// must be writable by every user who may write the database, whatever the
// umask and primary group of the user who made them first. Any member of
// the folder's group may have put a link or another file in their place, so
// only a file or folder that the caller has just made is ever changed.
namespace dao {

// The group and mode of a database file, as its opening found them.
struct FileShare {
    mode_t mode = 0;
    gid_t group = static_cast<gid_t>(-1);
};

// Gives the file `fd`, which the caller has just made, the read and write
// bits of `database` and, where this user may, its group (a folder also
// gets the search bit wherever it may be read). A file of another owner is
// left as it is.
void ShareLikeDatabase(int fd, const FileShare& database);

// A file beside the database opened for reading and writing.
struct SharedFile {
    int fd = -1;              // -1 when refused
    int error = 0;            // the errno when it could not be opened or made
    mode_t kind = S_IFREG;    // what the name leads to: S_IFLNK for a link
    nlink_t names = 1;        // more than one: a hard link to a file elsewhere
};
// Opens the file `path` beside `database`, or makes it (shared like the
// database) when it is missing. A link in its last component is never
// followed, and anything but a regular file with a single name is refused;
// the file is never changed, replaced or removed.
SharedFile OpenBesideDatabase(const QString& path, const FileShare& database);

// The folder at the top of the file system that holds `file`, where the
// search for its other names starts.
QString MountPointOf(const QString& file);
// `path` as one quoted word of a command shown for root, where the rule
// for such commands vouches for it trusting root alone; else empty, and
// `why` says why (German).
QString RootWord(const QString& path, QString& why);
// The sentence by which root has the sample-data tool share the data folder
// `folder` with `group` (German): its command line only where root alone
// holds every folder on the way to the tool, the settings and the folder,
// else words.
QString ToolCommandForRoot(const QString& folder, gid_t group);

}  // namespace dao
