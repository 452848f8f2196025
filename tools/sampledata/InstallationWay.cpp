#include "InstallationWay.h"

#include "shell/data/DataFiles.h"
#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

namespace {

// `path` as a shell word, for a command the user runs as printed.
QString shellQuoted(const QString& path) { return QString::fromStdString(rt::ShellQuoted(path.toStdString())); }

}  // namespace

DataFolderName ResolveDataFolder(const QString& named) {
    const std::string path = QFile::encodeName(named).toStdString();
    // Where the kernel would lead the name now: whose folder it is decides
    // whose links may lead there, and the walk below must arrive at it.
    char real[PATH_MAX];
    struct stat target {};
    const bool exists = ::realpath(path.c_str(), real) != nullptr && ::stat(real, &target) == 0;
    std::vector<uid_t> trusted{0, ::getuid()};
    if (exists)
        trusted.push_back(target.st_uid);
    const auto isTrusted = [&trusted](const struct stat& link) {
        return std::find(trusted.begin(), trusted.end(), link.st_uid) != trusted.end();
    };
    const QString realPath = exists ? QFile::decodeName(real) : QString();

    rt::OpenFolder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked;
    std::size_t begin = 1;
    while (begin <= path.size()) {
        std::size_t slash = path.find('/', begin);
        if (slash == std::string::npos)
            slash = path.size();
        std::string name = path.substr(begin, slash - begin);
        begin = slash + 1;
        if (name.empty())
            continue;
        walked += '/' + name;
        const QString shown = QFile::decodeName(walked.c_str());
        struct stat own {};
        const bool link = ::fstatat(folder.fd(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
        std::string text;
        if (link) {
            std::vector<char> buffer(PATH_MAX + 1);
            const ssize_t length = ::readlinkat(folder.fd(), name.c_str(), buffer.data(), buffer.size() - 1);
            if (length > 0)
                text.assign(buffer.data(), static_cast<std::size_t>(length));
        }
        struct stat seen {};
        const rt::FileFailure refused = rt::FollowAdministratorsLinks(folder, name, seen, walked, isTrusted);
        if (refused.part == rt::FileFailure::Part::OthersLink) {
            const QString others = QFile::decodeName(refused.link.c_str());
            const QString how = others == named ? QStringLiteral("%1 is a link").arg(named)
                                                : QStringLiteral("%1 is named through the link %2").arg(named, others);
            return {{}, {}, QStringLiteral("%1 of the user %2, which leads to %3. The tool follows only a link of "
                                           "root, of the user running it or of the owner of the folder it leads to; "
                                           "name that folder itself if it is the one meant.")
                                .arg(how, QString::fromStdString(rt::UserName(refused.owner)),
                                     exists ? realPath : QFile::decodeName(text.c_str()))};
        }
        const bool missing = refused ? refused.error == ENOENT : seen.st_mode == 0;
        if (link && missing) {
            const QString leadsTo = refused ? QFile::decodeName(text.c_str())
                                            : QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            return {{}, {}, QStringLiteral("%1 is a link that leads to %2, which does not exist.").arg(shown, leadsTo)};
        }
        if (refused)
            return {{}, {}, QStringLiteral("%1 cannot be looked up: %2").arg(shown, QString::fromLocal8Bit(std::strerror(refused.error)))};
        if (missing) {
            // The rest is made by the tool, below the folder reached.
            QString rest = QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            if (begin < path.size())
                rest += QLatin1Char('/') + QFile::decodeName(path.substr(begin).c_str());
            return {QDir::cleanPath(rest), {}, {}};
        }
        if (!S_ISDIR(seen.st_mode))
            return {{}, {}, QStringLiteral("%1 is not a folder.").arg(shown)};
        folder.reset(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd() < 0)
            return {{}, {}, QStringLiteral("%1 cannot be looked up: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    struct stat reached {};
    if (!exists || ::fstat(folder.fd(), &reached) != 0 || reached.st_dev != target.st_dev ||
        reached.st_ino != target.st_ino)
        return {{}, {}, QStringLiteral("%1 changed while it was looked at; run the tool again.").arg(named)};
    const QString note = realPath == QDir::cleanPath(named) ? QString()
                                                             : QStringLiteral("%1 leads to %2.").arg(named, realPath);
    return {realPath, note, {}};
}

QString WhyNotShareable(const QString& folder, unsigned int group) {
    // Every entry, without following a link: a list on any of them gives
    // someone rights the mode bits do not show, or keeps the group's own
    // entry as it was while chmod changes only the list's mask.
    QStringList listed;
    std::vector<QString> pending{folder};
    while (!pending.empty()) {
        const QString path = pending.back();
        pending.pop_back();
        if (SettingsChecks::HasAccessControlList(path, SettingsChecks::Follow::No))
            listed << path;
        struct stat s {};
        if (::lstat(QFile::encodeName(path).constData(), &s) == 0 && S_ISDIR(s.st_mode))
            for (const QString& entry :
                 QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                pending.push_back(path + QLatin1Char('/') + entry);
    }
    if (!listed.isEmpty()) {
        std::sort(listed.begin(), listed.end());
        constexpr int kNamed = 5;
        QString names = listed.mid(0, kNamed).join(QStringLiteral(", "));
        if (listed.size() > kNamed)
            names += QStringLiteral(" and %1 more").arg(listed.size() - kNamed);
        return QStringLiteral("An access control list (ACL) is set on %1: beside the group's rights it gives others "
                              "theirs, or keeps the group's own entry closed while chmod opens only the list's "
                              "mask. Remove the lists and run --group again:\n  setfacl -R -b %2")
            .arg(names, shellQuoted(folder));
    }
    // Every folder above it must let the members pass.
    for (QString above = QFileInfo(folder).path();; above = QFileInfo(above).path()) {
        struct stat s {};
        if (::stat(QFile::encodeName(above).constData(), &s) != 0)
            return QStringLiteral("The folder %1 above it cannot be looked up: %2")
                .arg(above, QString::fromLocal8Bit(std::strerror(errno)));
        if (!(s.st_mode & S_IXOTH) && !((s.st_mode & S_IXGRP) && s.st_gid == group))
            return QStringLiteral("The members of the group %1 cannot pass the folder %2 above it (mode %3, user %4, "
                                  "group %5). Keep the data folder elsewhere, or let everyone pass that folder:\n"
                                  "  chmod o+x %6")
                .arg(QString::fromStdString(rt::GroupName(group)), above)
                .arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'))
                .arg(QString::fromStdString(rt::UserName(s.st_uid)), QString::fromStdString(rt::GroupName(s.st_gid)),
                     shellQuoted(above));
        if (above == QStringLiteral("/"))
            break;
    }
    return {};
}

void ShareDataFolder(const QString& folder, unsigned int group) {
    const auto refuse = [](const QString& path, const QString& why) {
        throw rt::Error(75, QStringLiteral("Cannot give %1 to the group: %2").arg(path, why).toStdString());
    };
    // `need`: what the group must be able to do; `closed`: for the data
    // folder itself, that nobody else may enter. Read back after the change.
    const auto share = [&](const QString& path, mode_t need, bool closed = false) {
        const QByteArray name = QFile::encodeName(path);
        struct stat s {};
        if (::lstat(name.constData(), &s) == 0 && S_ISLNK(s.st_mode))
            refuse(path, QStringLiteral("it is a symbolic link, which the tool does not follow there."));
        if (s.st_mode == 0 || ::chown(name.constData(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0 ||
            ::chmod(name.constData(), ((s.st_mode & 07777) | need) & ~(closed ? S_IRWXO : 0)) != 0)
            refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(name.constData(), &s) != 0)
            refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
        const QString mode = QStringLiteral("%1").arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'));
        if (SettingsChecks::HasAccessControlList(path, SettingsChecks::Follow::No))
            refuse(path, QStringLiteral("it carries an access control list (ACL), so its mode %1 does not say who may "
                                        "use it. Remove the list and run --group again: setfacl -b %2")
                             .arg(mode, shellQuoted(path)));
        if (s.st_gid != group || (s.st_mode & need) != need)
            refuse(path, QStringLiteral("read back, it has mode %1 and the group %2, so the group's members may not "
                                        "use it.")
                             .arg(mode, QString::fromStdString(rt::GroupName(s.st_gid))));
        if (closed && (s.st_mode & S_IRWXO))
            refuse(path, QStringLiteral("read back, it has mode %1, so users outside the group may still enter it.")
                             .arg(mode));
    };
    // Folders: the group may make files there, and what is made there gets its group.
    constexpr mode_t kFolder = S_IRWXG | S_ISGID;
    constexpr mode_t kFile = S_IRGRP | S_IWGRP;
    // Nobody outside the group may enter: a shared lock on the lock file or
    // the database, which anyone who may read them can take, would lock
    // every member out.
    share(folder, kFolder, true);
    const QString drawings = DataFiles::DrawingsFolder(folder);
    if (QFileInfo(drawings).isDir())
        share(drawings, kFolder);
    for (const QString& in : {folder, drawings}) {
        const QDir dir(in);
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            share(dir.filePath(file), kFile);
    }
}

}  // namespace InstallationWay
