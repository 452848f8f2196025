#pragma once

#include <QString>

// Files made beside a shared database (its lock file, the load drawings)
// must be writable by every user who may write the database, whatever the
// umask and primary group of the user who made them first.
namespace dao {

// Gives the open file `fd` the read and write bits of `database` and, where
// this user may, its group. A file of another owner is left as it is: only
// its owner (or root) may change it.
void ShareLikeDatabase(int fd, const QString& database);
// The same for a file or folder by name (a folder also gets the search
// bit wherever it may be read); a missing one is passed over.
void ShareLikeDatabase(const QString& file, const QString& database);

}  // namespace dao
