#include "platform/dao/SharedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

void ShareLikeDatabase(int fd, const QString& database) {
    struct stat model {};
    struct stat own {};
    if (::stat(database.toLocal8Bit().constData(), &model) != 0 || ::fstat(fd, &own) != 0)
        return;
    if (own.st_uid != ::geteuid() && ::geteuid() != 0)
        return;
    if (own.st_gid != model.st_gid && ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0) {
        // Not a member of the database's group (EPERM): the mode below still
        // lets the owner and everyone else in as the database does.
    }
    mode_t mode = model.st_mode & 0666;
    // A folder may be entered by whoever may read it; its set-group and
    // sticky bits stay.
    if (S_ISDIR(own.st_mode))
        mode |= ((mode & 0444) >> 2) | (own.st_mode & 07000);
    if ((own.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
}

void ShareLikeDatabase(const QString& file, const QString& database) {
    const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    ShareLikeDatabase(fd, database);
    ::close(fd);
}

}  // namespace dao
