#pragma once

// Looks at an entry by its full name the only way root's tool may: walked
// one name at a time from the folders the run holds (steps::Look), never
// handed to the kernel whole, where a member could swap a folder on it
// while the kernel walks it.

#include "platform/steps/Look.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Looks {

inline std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// lstat(2): 0, or -1 with errno set.
inline int statAt(const QString& path, struct stat* seen) { return steps::StatPath(pathBytes(path), seen, false); }
// stat(2), where `follow`.
inline int statAt(const QString& path, bool follow, struct stat* seen) {
    return steps::StatPath(pathBytes(path), seen, follow);
}
inline bool existsAt(const QString& path) {
    struct stat seen {};
    return statAt(path, true, &seen) == 0;
}
inline bool isLinkAt(const QString& path) {
    struct stat seen {};
    return statAt(path, &seen) == 0 && S_ISLNK(seen.st_mode);
}
// faccessat(2) with the effective ids, asked of the entry reached (links
// followed) through its descriptor's own name: 0, or -1 with errno set.
inline int accessAt(const QString& path, int mode) {
    const rt::OpenFolder entry = steps::OpenPath(pathBytes(path), true);
    return entry.fd() < 0 ? -1 : ::faccessat(AT_FDCWD, rt::DescriptorPath(entry.fd()).c_str(), mode, AT_EACCESS);
}
// Every link on it followed; empty where it leads nowhere.
inline QString realAt(const QString& path) {
    return QFile::decodeName(QByteArray::fromStdString(steps::RealPath(pathBytes(path))));
}

}  // namespace Looks
