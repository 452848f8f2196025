#include "InstallationWay.h"

#include "platform/dao/SharedFiles.h"
#include "shell/data/DataFiles.h"
#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

namespace {

// `path` as a shell word, for a command the user runs as printed.
QString shellQuoted(const QString& path) { return QString::fromStdString(rt::ShellQuoted(path.toStdString())); }

QString modeText(const struct stat& s) { return QStringLiteral("%1").arg(s.st_mode & 07777, 4, 8, QLatin1Char('0')); }
QString userOf(uid_t user) { return QString::fromStdString(rt::UserName(user)); }
QString groupOf(gid_t group) { return QString::fromStdString(rt::GroupName(group)); }

// What the group needs on a shared folder (make files there, which get its
// group) and on a shared file.
constexpr mode_t kGroupFolder = S_IRWXG | S_ISGID;
constexpr mode_t kGroupFile = S_IRGRP | S_IWGRP;

// Why the program would not follow the link `path` (as `own` shows it) for
// every member: not root's, or leading nowhere. Else empty, with what it
// leads to in `target` and `real`.
Refusal whyNotAdministratorsLink(const QString& path, const struct stat& own, struct stat& target, QString& real) {
    if (own.st_uid != 0)
        return {QStringLiteral("%1 is a link of the user %2; the program follows only root's link there for every "
                               "member. Give it to root:")
                    .arg(path, userOf(own.st_uid)),
                QStringLiteral("chown -h root %1").arg(shellQuoted(path))};
    real = QFileInfo(path).canonicalFilePath();
    if (::stat(QFile::encodeName(path).constData(), &target) != 0 || real.isEmpty())
        return {QStringLiteral("%1 is a link that leads nowhere.").arg(path), {}};
    return {};
}

// The step that names `folder` in NetPath, with the settings the tool ran with.
QString setNetPathStep(const QString& folder) {
    const QByteArray folders = qgetenv("XDG_CONFIG_DIRS");
    const QString prefix =
        folders.isEmpty() ? QString() : QStringLiteral("XDG_CONFIG_DIRS=%1 ").arg(shellQuoted(QFile::decodeName(folders)));
    return prefix + QStringLiteral("%1 --set-netpath %2")
                        .arg(shellQuoted(QCoreApplication::applicationFilePath()), shellQuoted(folder));
}

}  // namespace

DataFolderName ResolveDataFolder(const QString& named) {
    const std::string path = QFile::encodeName(named).toStdString();
    // Where the kernel would lead the name now: whose folder it is decides
    // whose links may lead there, and the walk below must arrive at it.
    char real[PATH_MAX];
    struct stat target {};
    const bool exists = ::realpath(path.c_str(), real) != nullptr && ::stat(real, &target) == 0;
    Trusted trusted{{0, ::getuid()}};
    if (exists)
        trusted.users.push_back(target.st_uid);
    const auto isTrusted = [&trusted](const struct stat& link) { return trusted.Holds(link.st_uid); };
    const QString realPath = exists ? QFile::decodeName(real) : QString();

    rt::OpenFolder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked;
    const std::vector<std::string> names = rt::PathNames(path);
    for (std::size_t at = 0; at < names.size(); ++at) {
        std::string name = names[at];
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
                                .arg(how, userOf(refused.owner), exists ? realPath : QFile::decodeName(text.c_str())),
                    exists ? setNetPathStep(realPath) : QString()};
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
            for (std::size_t after = at + 1; after < names.size(); ++after)
                rest += QLatin1Char('/') + QFile::decodeName(names[after].c_str());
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

Refusal WhyNotShareable(const QString& folder) {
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
        return {QStringLiteral("An access control list (ACL) is set on %1: beside the group's rights it gives others "
                               "theirs, or keeps the group's own entry closed while chmod opens only the list's "
                               "mask. Remove the lists and run --group again:")
                    .arg(names),
                QStringLiteral("setfacl -R -b %1").arg(shellQuoted(folder))};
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
        const QString mode = modeText(s);
        if (SettingsChecks::HasAccessControlList(path, SettingsChecks::Follow::No))
            refuse(path, QStringLiteral("it carries an access control list (ACL), so its mode %1 does not say who may "
                                        "use it. Remove the list and run --group again: setfacl -b %2")
                             .arg(mode, shellQuoted(path)));
        if (s.st_gid != group || (s.st_mode & need) != need)
            refuse(path, QStringLiteral("read back, it has mode %1 and the group %2, so the group's members may not "
                                        "use it.")
                             .arg(mode, groupOf(s.st_gid)));
        if (closed && (s.st_mode & S_IRWXO))
            refuse(path, QStringLiteral("read back, it has mode %1, so users outside the group may still enter it.")
                             .arg(mode));
    };
    // Nobody outside the group may enter: a shared lock on the lock file or
    // the database, which anyone who may read them can take, would lock
    // every member out.
    share(folder, kGroupFolder, true);
    // An administrator's link, judged before (WhyFilesRefused), is left as
    // it is, and so is what it leads to.
    const QString drawings = DataFiles::DrawingsFolder(folder);
    QStringList folders{folder};
    if (QFileInfo(drawings).isDir() && !QFileInfo(drawings).isSymLink()) {
        share(drawings, kGroupFolder);
        folders << drawings;
    }
    for (const QString& in : folders) {
        const QDir dir(in);
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!QFileInfo(dir.filePath(file)).isSymLink())
                share(dir.filePath(file), kGroupFile);
    }
}


namespace {

// The settings put beside the data folder, where every member reaches them
// as she reaches the data, and NetPath naming the folder itself.
Refusal besideTheData(const QString& why, const Installation& installation) {
    const QString etc = installation.folder + QStringLiteral("-etc");
    const QString file = etc + QStringLiteral("/welka2000/") + QFileInfo(installation.settingsFile).fileName();
    QString step = setNetPathStep(installation.folder);
    if (!QFileInfo::exists(installation.settingsFile))
        step = QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --create-password --set-netpath %3")
                   .arg(shellQuoted(etc), shellQuoted(QCoreApplication::applicationFilePath()),
                        shellQuoted(installation.folder));
    else if (QFileInfo(file).absoluteFilePath() != QFileInfo(installation.settingsFile).absoluteFilePath())
        // A copy of root's, as the tool takes settings of root or its runner only.
        step = QStringLiteral("install -D -m 600 %1 %2 && XDG_CONFIG_DIRS=%3 %4 --set-netpath %5")
                   .arg(shellQuoted(installation.settingsFile), shellQuoted(file), shellQuoted(etc),
                        shellQuoted(QCoreApplication::applicationFilePath()), shellQuoted(installation.folder));
    return {why + QStringLiteral(" Keep the settings beside the data folder and name the folder itself in NetPath; "
                                 "then run --group again with XDG_CONFIG_DIRS=%1, and the members start the program "
                                 "with WELKA_DATA=%2 bash tools/start.sh:")
                      .arg(shellQuoted(etc), shellQuoted(installation.folder)),
            step};
}

// The home folder `path` is or lies in, empty when none.
QString homeOf(const QString& path) {
    if (path == QStringLiteral("/root") || path.startsWith(QStringLiteral("/root/")))
        return QStringLiteral("/root");
    QString home;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        const QString dir = QDir::cleanPath(QFile::decodeName(user->pw_dir));
        if (dir != QStringLiteral("/") && (path == dir || path.startsWith(dir + QLatin1Char('/'))))
            home = dir;
    }
    ::endpwent();
    return home;
}

// A data folder inside a home moved out, with its settings beside it.
Refusal outOfTheHome(const QString& why, const Installation& installation) {
    const QString target = QStringLiteral("/srv/") + QFileInfo(installation.folder).fileName();
    Installation moved = installation;
    moved.folder = target;
    Refusal beside = besideTheData(why, moved);
    beside.step = QStringLiteral("mkdir -p /srv && mv -T %1 %2 && ")
                      .arg(shellQuoted(installation.folder), shellQuoted(target)) +
                  beside.step;
    return beside;
}

using SettingsChecks::kAclGroup, SettingsChecks::kAclGroupObj, SettingsChecks::kAclOther, SettingsChecks::kAclUser;
constexpr quint16 kAclWrite = 2;

// Who but the owner may write what `s` describes: users the access list
// names, a group (the file's own unless it is the owner's private one, or
// one the list names), everyone.
struct Writers {
    std::vector<uid_t> users;
    bool group = false, everyone = false, listed = false;
    bool Any() const { return !users.empty() || group || everyone; }
};

Writers writersOf(const QString& path, const struct stat& s) {
    Writers writers;
    const bool privateGroup = SettingsChecks::PrivateGroup(s.st_gid, s.st_uid);
    const std::optional<std::vector<SettingsChecks::AclEntry>> list =
        SettingsChecks::AclEntries(path, "system.posix_acl_access");
    if (list && list->empty()) {
        writers.group = (s.st_mode & S_IWGRP) && !privateGroup;
        writers.everyone = s.st_mode & S_IWOTH;
        return writers;
    }
    writers.listed = true;
    if (!list) {
        writers.everyone = true;   // a list that cannot be read could let anyone in
        return writers;
    }
    const quint16 mask = SettingsChecks::AclMask(*list);
    for (const SettingsChecks::AclEntry& entry : *list) {
        if (!(entry.rights & kAclWrite))
            continue;
        if (entry.tag == kAclUser && (mask & kAclWrite))
            writers.users.push_back(static_cast<uid_t>(entry.id));
        else if (entry.tag == kAclGroupObj && (mask & kAclWrite) && !privateGroup)
            writers.group = true;
        else if (entry.tag == kAclGroup && (mask & kAclWrite))
            writers.group = true;
        else if (entry.tag == kAclOther)
            writers.everyone = true;
    }
    return writers;
}

// Who else may write, as a reason.
QString whoWrites(const Writers& writers, const struct stat& s) {
    QStringList who;
    for (const uid_t user : writers.users)
        who << QStringLiteral("the user %1").arg(userOf(user));
    if (writers.group)
        who << (writers.listed ? QStringLiteral("a group its access control list names")
                               : QStringLiteral("the group %1").arg(groupOf(s.st_gid)));
    if (writers.everyone)
        who << QStringLiteral("everyone");
    return who.join(QStringLiteral(", "));
}

enum class WayEnd { DataFolder, SettingsFile };

// Walks `named` from "/" as the kernel would, links followed, judging each
// folder met and each link; `reached` is then the path the name leads to.
Refusal judgeWay(const QString& named, WayEnd end, const Installation& installation, const Trusted& trusted,
                 QString& reached) {
    const bool data = end == WayEnd::DataFolder;
    std::deque<std::string> rest;
    const auto push = [&rest](const std::string& text) {
        const std::vector<std::string> names = rt::PathNames(text);
        rest.insert(rest.begin(), names.begin(), names.end());
    };
    push(QFile::encodeName(named).toStdString());
    std::string current = "/";
    const auto join = [](const std::string& folder, const std::string& name) {
        return folder == "/" ? "/" + name : folder + "/" + name;
    };
    int hops = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            current = QFile::encodeName(QFileInfo(QFile::decodeName(current.c_str())).path()).toStdString();
            continue;
        }
        const QString folder = QFile::decodeName(current.c_str());
        const std::string entryPath = join(current, name);
        const QString entry = QFile::decodeName(entryPath.c_str());
        struct stat in {};
        struct stat seen {};
        if (::lstat(current.c_str(), &in) != 0)
            return {QStringLiteral("The folder %1 cannot be looked up: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))), {}};
        const bool exists = ::lstat(entryPath.c_str(), &seen) == 0;
        const bool link = exists && S_ISLNK(seen.st_mode);
        if (!trusted.Holds(in.st_uid)) {
            const QString why = QStringLiteral("On the way to %2 the folder %1 belongs to the user %3, who could "
                                               "replace what it holds.")
                                    .arg(folder, named, userOf(in.st_uid));
            if (data && !homeOf(folder).isEmpty() && !installation.folder.startsWith(homeOf(folder) + QLatin1Char('/')))
                return besideTheData(why, installation);
            return {why + QStringLiteral(" Give it to root:"), QStringLiteral("chown root %1").arg(shellQuoted(folder))};
        }
        if (const Writers writers = writersOf(folder, in); writers.Any()) {
            const QString mode = QStringLiteral("(mode %1, group %2%3)")
                                     .arg(modeText(in), groupOf(in.st_gid),
                                          writers.listed ? QStringLiteral(", with an access control list") : QString());
            if (!(in.st_mode & S_ISVTX)) {
                const QString why = QStringLiteral("others may write the folder %1 %2 on the way to %3: %4 could "
                                                   "rename what it holds and put something else in its place.")
                                        .arg(folder, mode, named, whoWrites(writers, in));
                if (link && data)
                    return {why + QStringLiteral(" Name the folder behind the link %1 in NetPath:").arg(entry),
                            setNetPathStep(installation.folder)};
                return {why + QStringLiteral(" Let only its owner write it:"),
                        QStringLiteral("chmod go-w %1").arg(shellQuoted(folder))};
            }
            // Sticky: only an entry's owner may rename it.
            if (exists && !trusted.Holds(seen.st_uid) && !link)
                return {QStringLiteral("%1 in the folder %2 %3, which others may write, belongs to the user %4, "
                                       "not to root, the user running the tool or the data folder's owner. Set it "
                                       "aside (as root):")
                            .arg(entry, folder, mode, userOf(seen.st_uid)),
                        QStringLiteral("mv -T %1 %2").arg(shellQuoted(entry), shellQuoted(entry + QStringLiteral(".") + userOf(seen.st_uid)))};
        }
        if (!exists)
            return {};   // the rest is made by the tool
        if (link) {
            if (!trusted.Holds(seen.st_uid)) {
                const QString why = QStringLiteral("On the way to %2 the link %1 belongs to the user %3, who could "
                                                   "point it elsewhere.")
                                        .arg(entry, named, userOf(seen.st_uid));
                if (data)
                    return {why + QStringLiteral(" Name the folder behind it in NetPath:"),
                            setNetPathStep(installation.folder)};
                return {why + QStringLiteral(" Name the folder behind it in XDG_CONFIG_DIRS."), {}};
            }
            if (++hops > 40)
                return {QStringLiteral("%1 leads through too many links.").arg(named), {}};
            std::vector<char> text(PATH_MAX + 1);
            const ssize_t length = ::readlink(entryPath.c_str(), text.data(), text.size() - 1);
            if (length <= 0)
                return {QStringLiteral("The link %1 cannot be read.").arg(entry), {}};
            const std::string target(text.data(), static_cast<std::size_t>(length));
            if (target.front() == '/')
                current = "/";
            push(target);
            continue;
        }
        if (rest.empty() || !S_ISDIR(seen.st_mode)) {
            reached = entry;
            return {};
        }
        current = entryPath;
    }
    reached = QFile::decodeName(current.c_str());
    return {};
}

}  // namespace

bool Trusted::Holds(uid_t user) const { return std::find(users.begin(), users.end(), user) != users.end(); }

Refusal WhySettingsForeign(const QString& file, const Trusted& trusted) {
    struct stat s {};
    // Up from the file's folder to the first one in trusted hands: another
    // user's folders there are set aside from the topmost.
    QString foreign;
    uid_t foreignOwner = 0;
    for (QString folder = QFileInfo(file).path(); !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        if (::lstat(QFile::encodeName(folder).constData(), &s) != 0 || S_ISLNK(s.st_mode)) {
            if (folder == QStringLiteral("/") || S_ISLNK(s.st_mode))
                break;
            continue;
        }
        if (trusted.Holds(s.st_uid) || folder == QStringLiteral("/"))
            break;
        foreign = folder;
        foreignOwner = s.st_uid;
    }
    if (!foreign.isEmpty())
        return {QStringLiteral("The settings folder %1 belongs to the user %2, not to root or the user running the "
                               "tool: he could replace the settings. Set it aside (as root):")
                    .arg(foreign, userOf(foreignOwner)),
                QStringLiteral("mv -T %1 %2").arg(shellQuoted(foreign), shellQuoted(foreign + QStringLiteral(".") + userOf(foreignOwner)))};
    if (::lstat(QFile::encodeName(file).constData(), &s) != 0)
        return {};
    if (S_ISLNK(s.st_mode))
        return {QStringLiteral("The settings file %1 is a symbolic link; keep the file itself there.").arg(file), {}};
    if (!trusted.Holds(s.st_uid))
        return {QStringLiteral("The settings file %1 belongs to the user %2, not to root, the user running the tool or "
                               "the data folder's owner: he chose what it says. Set it aside (as root) and set the installation up again:")
                    .arg(file, userOf(s.st_uid)),
                QStringLiteral("mv -T %1 %2").arg(shellQuoted(file), shellQuoted(file + QStringLiteral(".") + userOf(s.st_uid)))};
    if (SettingsChecks::HasAccessControlList(file, SettingsChecks::Follow::No))
        return {QStringLiteral("The settings file %1 carries an access control list (ACL): it can let others read the "
                               "database password or replace the file. Remove the list:")
                    .arg(file),
                QStringLiteral("setfacl -b %1").arg(shellQuoted(file))};
    if (const Writers writers = writersOf(file, s); writers.Any())
        return {QStringLiteral("The settings file %1 (mode %2, group %3) may be written by %4, who could name another "
                               "data folder for everyone. Let only its owner write it:")
                    .arg(file, modeText(s), groupOf(s.st_gid), whoWrites(writers, s)),
                QStringLiteral("chmod go-w %1").arg(shellQuoted(file))};
    return {};
}

Refusal WhyWayReplaceable(const Installation& installation, const Trusted& trusted) {
    const QString file = installation.settingsFile;
    QString reached;
    if (Refusal refused = judgeWay(installation.named, WayEnd::DataFolder, installation, trusted, reached);
        refused.Refused())
        return refused;
    if (!reached.isEmpty() && QFileInfo(reached).canonicalFilePath() != installation.folder)
        return {QStringLiteral("NetPath names %1, which leads to %2, not to the data folder %3. Name that folder:")
                    .arg(installation.named, reached, installation.folder),
                setNetPathStep(installation.folder)};
    if (installation.named != installation.folder) {
        if (Refusal refused = judgeWay(installation.folder, WayEnd::DataFolder, installation, trusted, reached);
            refused.Refused())
            return refused;
    }
    if (QFileInfo(file).isSymLink())
        return {QStringLiteral("The settings file %1 is a symbolic link; keep the file itself there.").arg(file), {}};
    reached.clear();
    if (Refusal refused = judgeWay(file, WayEnd::SettingsFile, installation, trusted, reached); refused.Refused())
        return refused;
    const QString real = reached.isEmpty() ? file : reached;
    if (real.startsWith(installation.folder + QLatin1Char('/')))
        return besideTheData(QStringLiteral("The settings file %1 lies inside the data folder %2, which the group may "
                                            "write: any member could replace it.")
                                 .arg(file, installation.folder),
                             installation);
    return WhySettingsForeign(real, trusted);
}


namespace {

// A member as the kernel sees her: her user, her primary group and every
// group she logs in with.
struct Member {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

struct Piece {
    QString path;
    int access = X_OK;
};

// The members of `group`; where it has none, a stand-in that owns none of
// the `pieces` nor a folder above them.
std::vector<Member> membersOf(gid_t group, const std::vector<Piece>& pieces) {
    std::vector<Member> members;
    std::vector<std::string> names;
    if (const struct group* entry = ::getgrgid(group))
        for (char** member = entry->gr_mem; *member != nullptr; ++member)
            names.emplace_back(*member);
    ::setpwent();
    while (const struct passwd* user = ::getpwent())
        if (user->pw_gid == group)
            names.emplace_back(user->pw_name);
    ::endpwent();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        const struct passwd* user = ::getpwnam(name.c_str());
        if (user == nullptr)
            continue;
        Member member{QString::fromStdString(name), user->pw_uid, user->pw_gid, {}};
        int count = 64;
        member.groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count) < 0) {
            member.groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count);
        }
        member.groups.resize(static_cast<std::size_t>(count));
        members.push_back(std::move(member));
    }
    if (!members.empty())
        return members;
    // Nobody yet: a stand-in with the group alone, owning nothing on the way.
    uid_t standIn = 2000000000;
    const auto owns = [&pieces](uid_t user) {
        for (const Piece& piece : pieces)
            for (QString path = piece.path;; path = QFileInfo(path).path()) {
                struct stat s {};
                if (::lstat(QFile::encodeName(path).constData(), &s) == 0 && s.st_uid == user)
                    return true;
                if (path == QStringLiteral("/") || path.isEmpty())
                    break;
            }
        return false;
    };
    while (::getpwuid(standIn) != nullptr || owns(standIn))
        ++standIn;
    return {Member{QStringLiteral("(a member of the group %1)").arg(groupOf(group)), standIn, group, {group}}};
}

constexpr int kJudgeFailed = -2;

// The first piece the member may not use as `access` says, as the kernel
// judges it with her user and groups: -1 when she may use them all. The
// child only takes her identity and asks; nothing is opened, so a pipe
// planted on the way cannot hang it, and the wait for it is bounded.
int firstRefused(const Member& member, const std::vector<Piece>& pieces) {
    std::vector<QByteArray> paths;
    for (const Piece& piece : pieces)
        paths.push_back(QFile::encodeName(piece.path));
    constexpr int kCannotBecome = 255;
    // The child answers through its exit status, so it asks at most this
    // many at a time; a folder with more files takes several children.
    constexpr std::size_t kMostPieces = 250;
    for (std::size_t from = 0; from < paths.size(); from += kMostPieces) {
        const std::size_t count = std::min(paths.size() - from, kMostPieces);
        const pid_t child = ::fork();
        if (child < 0)
            return kJudgeFailed;
        if (child == 0) {
            if (::setgroups(member.groups.size(), member.groups.data()) != 0 ||
                ::setresgid(member.gid, member.gid, member.gid) != 0 ||
                ::setresuid(member.uid, member.uid, member.uid) != 0)
                ::_exit(kCannotBecome);
            for (std::size_t i = 0; i < count; ++i)
                if (::faccessat(AT_FDCWD, paths[from + i].constData(), pieces[from + i].access, 0) != 0)
                    ::_exit(static_cast<int>(i) + 1);
            ::_exit(0);
        }
        constexpr int kWaitSteps = 1000;   // 10 s in all
        int status = 0;
        pid_t done = 0;
        for (int step = 0; step < kWaitSteps && done == 0; ++step) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                ::usleep(10000);
        }
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kJudgeFailed;
        }
        if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCannotBecome)
            return kJudgeFailed;
        if (WEXITSTATUS(status) != 0)
            return static_cast<int>(from) + WEXITSTATUS(status) - 1;
    }
    return -1;
}

// "/", then every folder down to `path` itself.
void addFolders(std::vector<Piece>& pieces, const QString& path) {
    QStringList folders;
    for (QString folder = QDir::cleanPath(path);; folder = QFileInfo(folder).path()) {
        folders.prepend(folder);
        if (folder == QStringLiteral("/") || folder.isEmpty())
            break;
    }
    // What is missing yet is made by the tool, open to pass.
    for (const QString& folder : folders) {
        struct stat s {};
        if (::stat(QFile::encodeName(folder).constData(), &s) != 0)
            break;
        pieces.push_back({folder, X_OK});
    }
}

}  // namespace

Refusal WhyMembersCannotReach(const Installation& installation) {
    // The settings file's folders, the name in NetPath up to the data
    // folder, and the folders above the folder behind it.
    std::vector<Piece> pieces;
    addFolders(pieces, QFileInfo(installation.settingsFile).path());
    const std::size_t settingsPieces = pieces.size();
    addFolders(pieces, QFileInfo(installation.named).path());
    addFolders(pieces, QFileInfo(installation.folder).path());
    for (const Member& member : membersOf(installation.group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == -1)
            continue;
        if (refused == kJudgeFailed)
            return {QStringLiteral("Cannot judge the way as the member %1.").arg(member.name), {}};
        const QString blocked = pieces[static_cast<std::size_t>(refused)].path;
        const QString what = static_cast<std::size_t>(refused) < settingsPieces
                                 ? QStringLiteral("the settings file %1").arg(installation.settingsFile)
                                 : QStringLiteral("the data folder %1").arg(installation.named);
        struct stat s {};
        ::stat(QFile::encodeName(blocked).constData(), &s);
        const QString why = QStringLiteral("The member %1 cannot pass the folder %2 (mode %3, user %4, group %5) on "
                                           "the way to %6.")
                                .arg(member.name, blocked, modeText(s), userOf(s.st_uid), groupOf(s.st_gid), what);
        const QString home = homeOf(blocked);
        if (!home.isEmpty()) {
            if (installation.folder.startsWith(home + QLatin1Char('/')))
                return outOfTheHome(why + QStringLiteral(" It lies in the home folder %1, which stays closed.").arg(home),
                                    installation);
            return besideTheData(why + QStringLiteral(" It is the home folder %1 or lies in it, which stays closed.")
                                           .arg(home),
                                 installation);
        }
        if (SettingsChecks::HasAccessControlList(blocked, SettingsChecks::Follow::Link))
            return {why + QStringLiteral(" Its access control list keeps the group out; let the group pass:"),
                    QStringLiteral("setfacl -m g:%1:x %2")
                        .arg(shellQuoted(groupOf(installation.group)), shellQuoted(blocked))};
        return {why + QStringLiteral(" Keep the data folder elsewhere, or let everyone pass that folder:"),
                QStringLiteral("chmod o+x %1").arg(shellQuoted(blocked))};
    }
    return {};
}

QString WhatMembersCannotUse(const Installation& installation) {
    std::vector<Piece> pieces{{installation.settingsFile, R_OK},
                              {installation.named, R_OK | W_OK | X_OK},
                              {installation.folder, R_OK | W_OK | X_OK}};
    const QString drawings = DataFiles::DrawingsFolder(installation.folder);
    if (QFileInfo::exists(drawings))
        pieces.push_back({drawings, R_OK | W_OK | X_OK});
    for (const QString& in : {installation.folder, drawings})
        for (const QString& file : QDir(in).entryList(QDir::Files | QDir::Hidden | QDir::System))
            pieces.push_back({QDir(in).filePath(file), R_OK | W_OK});
    for (const Member& member : membersOf(installation.group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == kJudgeFailed)
            return QStringLiteral("Cannot read the rights back as the member %1.").arg(member.name);
        if (refused >= 0)
            return QStringLiteral("Read back, the member %1 still cannot %2 %3.")
                .arg(member.name,
                     pieces[static_cast<std::size_t>(refused)].access == R_OK ? QStringLiteral("read")
                                                                              : QStringLiteral("use"),
                     pieces[static_cast<std::size_t>(refused)].path);
    }
    return {};
}

Refusal WhyFilesRefused(const QString& folder, unsigned int group) {
    const QString drawings = DataFiles::DrawingsFolder(folder);
    const QString database = DataFiles::DatabaseFile(folder);
    QStringList steps;
    QString why;
    bool databaseNames = false;
    for (const QString& in : {folder, drawings}) {
        struct stat here {};
        if (::lstat(QFile::encodeName(in).constData(), &here) != 0)
            continue;
        if (S_ISLNK(here.st_mode)) {
            // An administrator's link, as the program follows it: its target
            // must already be the group's, since --group changes no file behind a link.
            struct stat target {};
            QString real;
            if (Refusal refused = whyNotAdministratorsLink(in, here, target, real); refused.Refused())
                return refused;
            if (target.st_gid != group || (target.st_mode & kGroupFolder) != kGroupFolder)
                return {QStringLiteral("%1 is an administrator's link to %2 (mode %3, group %4), which --group does not "
                                       "change. Give that folder to the group:")
                            .arg(in, real, modeText(target), groupOf(target.st_gid)),
                        QStringLiteral("chgrp -R %1 %2 && chmod g+rwxs,o-rwx %2 && find %2 -type f -exec chmod g+rw {} +")
                            .arg(shellQuoted(groupOf(group)), shellQuoted(real))};
        }
        for (const QString& name : QDir(in).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString file = QDir(in).filePath(name);
            struct stat s {};
            if (::lstat(QFile::encodeName(file).constData(), &s) != 0)
                continue;
            if (S_ISLNK(s.st_mode)) {
                struct stat target {};
                QString real;
                if (Refusal refused = whyNotAdministratorsLink(file, s, target, real); refused.Refused())
                    return refused;
                // The database's lock file and journal are made beside the file it leads to.
                const QString beside = QFileInfo(real).path();
                struct stat besideStat {};
                const bool databaseLink = file == database;
                if (target.st_gid != group || (target.st_mode & kGroupFile) != kGroupFile ||
                    (databaseLink && (::stat(QFile::encodeName(beside).constData(), &besideStat) != 0 ||
                                      besideStat.st_gid != group || (besideStat.st_mode & kGroupFolder) != kGroupFolder)))
                    return {QStringLiteral("%1 is an administrator's link to %2 (mode %3, group %4), which --group "
                                           "does not change. Give that file%5 to the group:")
                                .arg(file, real, modeText(target), groupOf(target.st_gid),
                                     databaseLink ? QStringLiteral(" and its folder, where its lock file lies,")
                                                  : QString()),
                            databaseLink
                                ? QStringLiteral("chgrp %1 %2 %3 && chmod g+rwxs,o-rwx %2 && chmod g+rw %3")
                                      .arg(shellQuoted(groupOf(group)), shellQuoted(beside), shellQuoted(real))
                                : QStringLiteral("chgrp %1 %2 && chmod g+rw %2")
                                      .arg(shellQuoted(groupOf(group)), shellQuoted(real))};
                continue;
            }
            if (s.st_nlink <= 1)
                continue;
            if (file == database) {
                databaseNames = true;
                why = dao::SeveralNamesRefusal(file, s.st_nlink);
            } else if (file != database + QStringLiteral(".lock")) {
                steps << QStringLiteral("cp -p %1 %2 && mv %2 %1")
                             .arg(shellQuoted(file), shellQuoted(file + QStringLiteral(".neu")));
            }
            if (why.isEmpty())
                why = QStringLiteral("%1 has %2 names (hard links, as cp -al makes them): a change through one name "
                                     "changes the file in every folder that holds it, and --group would give the "
                                     "other folder's file to this group too. The other names: find %3 -xdev -samefile "
                                     "%4. While nobody works, give this folder files of its own:")
                          .arg(file)
                          .arg(s.st_nlink)
                          .arg(shellQuoted(QStringLiteral("/")), shellQuoted(file));
        }
    }
    if (why.isEmpty())
        return {};
    if (databaseNames) {
        steps.prepend(QStringLiteral("cp -p %1 %2 && mv %2 %1 && rm -f %3")
                          .arg(shellQuoted(database), shellQuoted(database + QStringLiteral(".neu")),
                               shellQuoted(database + QStringLiteral(".lock"))));
        why += QStringLiteral(" --group changes nothing there; every file of this folder with more than one name:");
    }
    return {why, steps.join(QStringLiteral(" && "))};
}

}  // namespace InstallationWay
