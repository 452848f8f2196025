#include "platform/dao/SharedFiles.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao {

void ShareLikeDatabase(int fd, const FileShare& database) {
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return;
    if (own.st_uid != ::geteuid() && ::geteuid() != 0)
        return;
    if (own.st_gid != database.group && ::fchown(fd, static_cast<uid_t>(-1), database.group) != 0) {
        // Not a member of the database's group (EPERM): the mode below still
        // lets the owner and everyone else in as the database does.
    }
    mode_t mode = database.mode & 0666;
    // A folder may be entered by whoever may read it; its set-group and
    // sticky bits stay.
    if (S_ISDIR(own.st_mode))
        mode |= ((mode & 0444) >> 2) | (own.st_mode & 07000);
    if ((own.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
}

SharedFile OpenBesideDatabase(const QString& path, const FileShare& database) {
    const QByteArray name = QFile::encodeName(path);
    SharedFile file;
    // Opening an existing file and making a missing one are tried in turn
    // until one of them wins against another program doing the same.
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        // Without waiting, in case someone put a pipe there.
        file.fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file.fd >= 0)
            break;
        if (errno == ELOOP) {
            file.error = ELOOP;
            file.kind = S_IFLNK;
            return file;
        }
        if (errno != ENOENT) {
            file.error = errno;
            // What the name is, without following it, tells a planted folder
            // or second name from a file of ours with the wrong mode.
            struct stat named {};
            if (::lstat(name.constData(), &named) == 0) {
                file.kind = named.st_mode & S_IFMT;
                file.names = named.st_nlink;
            }
            return file;
        }
        file.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd >= 0) {
            ShareLikeDatabase(file.fd, database);
            return file;
        }
        if (errno != EEXIST) {
            file.error = errno;
            return file;
        }
    }
    struct stat opened {};
    if (file.fd >= 0 && ::fstat(file.fd, &opened) != 0)
        file.error = errno;
    else if (file.fd >= 0) {
        file.kind = opened.st_mode & S_IFMT;
        file.names = opened.st_nlink;
    } else if (file.error == 0)
        file.error = EEXIST;
    if (file.error != 0 || file.kind != S_IFREG || file.names != 1) {
        if (file.fd >= 0)
            ::close(file.fd);
        file.fd = -1;
    }
    return file;
}

}  // namespace dao
