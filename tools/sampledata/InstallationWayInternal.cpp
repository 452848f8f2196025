/*
 * Turns modes, owners, link targets and errno values into text for messages, and reads folders
 * that are already held open. User names, group names and the paths in a list pass through Shown,
 * while link targets and system causes are returned unmarked. Reading by descriptor keeps the
 * answer tied to the held folder, even if its name is moved meanwhile.
 */
#include "InstallationWayInternal.h"
#include "Looks.h"

#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Looks;

namespace InstallationWay::detail {

// Setuid, setgid and sticky bits stay in: a folder with mode 02770 gives "2770", a file with 0640
// gives "0640".
QString modeText(const struct stat& s) { return QStringLiteral("%1").arg(s.st_mode & 07777, 4, 8, QLatin1Char('0')); }
QString userOf(uid_t user) { return Shown(QString::fromStdString(rt::UserName(user))); }
QString groupOf(gid_t group) { return Shown(QString::fromStdString(rt::GroupName(group))); }

QString linkText(const QString& path) { return QFile::decodeName(QByteArray::fromStdString(steps::LinkText(pathBytes(path)))); }

QString linkTextAt(int folder, const std::string& name) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size() - 1);
    // readlinkat writes no terminating zero, so its length bounds the text; a failure gives an
    // empty string.
    return length > 0 ? QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length))) : QString();
}

QString systemCause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

int namesIn(int folder, std::vector<std::string>& names) {
    // Opening "." afresh gives a readable descriptor even where `folder` was opened with O_PATH,
    // which cannot be listed itself.
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return errno;
    DIR* listing = ::fdopendir(readable);
    if (listing == nullptr) {
        const int error = errno;
        ::close(readable);
        return error;
    }
    errno = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null at the end and on an error alike; only an errno cleared before each
        // call tells them apart.
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return error;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

QString someOf(const QStringList& paths) {
    constexpr int kNamed = 5;
    QStringList shown;
    for (const QString& path : paths.mid(0, kNamed))
        shown << Shown(path);
    QString names = shown.join(QStringLiteral(", "));
    if (paths.size() > kNamed)
        names += QStringLiteral(" and %1 more").arg(paths.size() - kNamed);
    return names;
}

}  // namespace InstallationWay::detail
