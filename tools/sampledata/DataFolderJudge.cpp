// Judges the data folder: where its name leads, what it holds, and what
// --group may share there, what it puts right itself (the plan) and what it
// refuses in words.

#include "InstallationWay.h"
#include "InstallationWayInternal.h"

#include "RootHands.h"

#include "platform/dao/SharedFiles.h"
#include "shell/data/DataFiles.h"
#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

using namespace detail;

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
        const QString shown = Shown(QFile::decodeName(walked.c_str()));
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
            const QString how = others == named
                                    ? QStringLiteral("%1 is a link").arg(Shown(named))
                                    : QStringLiteral("%1 is named through the link %2").arg(Shown(named), Shown(others));
            return {{}, {}, QStringLiteral("%1 of the user %2, which leads to %3. The tool follows only a link of "
                                           "root, of the user running it or of the owner of the folder it leads to, "
                                           "and names no folder another user chose: check where it leads and who "
                                           "put it there, and name the folder meant yourself.")
                                .arg(how, userOf(refused.owner),
                                     Shown(exists ? realPath : QFile::decodeName(text.c_str())))};
        }
        const bool missing = refused ? refused.error == ENOENT : seen.st_mode == 0;
        if (link && missing) {
            const QString leadsTo = refused ? QFile::decodeName(text.c_str())
                                            : QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            return {{}, {}, QStringLiteral("%1 is a link that leads to %2, which does not exist.").arg(shown, Shown(leadsTo))};
        }
        if (refused)
            return {{}, {}, QStringLiteral("%1 cannot be looked up: %2").arg(shown, QString::fromLocal8Bit(std::strerror(refused.error)))};
        if (missing) {
            // The rest is made by the tool, below the folder reached.
            QString rest = QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            for (std::size_t after = at + 1; after < names.size(); ++after)
                rest += QLatin1Char('/') + QFile::decodeName(names[after].c_str());
            std::vector<std::string> toMake{name};
            toMake.insert(toMake.end(), names.begin() + static_cast<std::ptrdiff_t>(at) + 1, names.end());
            return {QDir::cleanPath(rest), {}, {}, {}, std::move(folder), std::move(toMake)};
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
        return {{}, {}, QStringLiteral("%1 changed while it was looked at; run the tool again.").arg(Shown(named))};
    const QString note = realPath == QDir::cleanPath(named) ? QString()
                                                             : QStringLiteral("%1 leads to %2.").arg(Shown(named), Shown(realPath));
    return {realPath, note, {}, std::move(folder)};
}

namespace {

// Every path at and below the open folder `folder` (named `path`) that
// carries an access control list: each entry reached from the folder that
// holds it, no link followed.
void addListed(int folder, const QString& path, QStringList& listed) {
    if (SettingsChecks::HasAccessControlList(QString::fromStdString(rt::DescriptorPath(folder)), SettingsChecks::Follow::Link))
        listed << path;
    std::vector<std::string> names;
    if (namesIn(folder, names) != 0) {
        listed << path;   // what cannot be read could carry one
        return;
    }
    for (const std::string& name : names) {
        const QString entry = path + QLatin1Char('/') + QFile::decodeName(name.c_str());
        const rt::OpenFolder opened(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (opened.fd() < 0 || ::fstat(opened.fd(), &s) != 0) {
            if (errno != ENOENT)
                listed << entry;
            continue;
        }
        if (S_ISLNK(s.st_mode))
            continue;   // a link carries no list of its own
        if (S_ISDIR(s.st_mode))
            addListed(opened.fd(), entry, listed);
        else if (SettingsChecks::HasAccessControlList(QString::fromStdString(rt::DescriptorPath(opened.fd())),
                                                      SettingsChecks::Follow::Link))
            listed << entry;
    }
}

QString dataFolderLists(const QStringList& listed) {
    return QStringLiteral("An access control list (ACL) is set on %1: beside the group's rights it gives others "
                          "theirs, or keeps the group's own entry closed while chmod opens only the list's mask.")
        .arg(someOf(listed));
}

}  // namespace

QString JudgedFolder::PathOf(const JudgedEntry& entry) const {
    const QString name = QFile::decodeName(entry.name.c_str());
    return entry.inDrawings ? DataFiles::DrawingsFolder(path) + QLatin1Char('/') + name
                            : path + QLatin1Char('/') + name;
}

JudgedFolder JudgeDataFolder(const QString& path, const rt::OpenFolder& opened) {
    const auto refuse = [&path](const QString& why) {
        throw rt::Error(75, QStringLiteral("Cannot judge the data folder %1: %2").arg(Shown(path), why).toStdString());
    };
    JudgedFolder judged;
    judged.path = path;
    judged.folder.reset(::fcntl(opened.fd(), F_DUPFD_CLOEXEC, 0));
    if (judged.folder.fd() < 0 || ::fstat(judged.folder.fd(), &judged.folderStat) != 0)
        refuse(systemCause(errno));
    if (!S_ISDIR(judged.folderStat.st_mode))
        refuse(QStringLiteral("it is no folder."));
    const auto list = [&](int folder, bool inDrawings) {
        std::vector<std::string> names;
        if (const int error = namesIn(folder, names); error != 0)
            refuse(systemCause(error));
        for (const std::string& name : names) {
            JudgedEntry entry{name, {}, inDrawings};
            if (::fstatat(folder, name.c_str(), &entry.s, AT_SYMLINK_NOFOLLOW) == 0)
                judged.entries.push_back(entry);
            else if (errno != ENOENT)
                refuse(systemCause(errno));
        }
    };
    list(judged.folder.fd(), false);
    const std::string drawings = DataFiles::kDrawingsFolderName;
    const auto found = std::find_if(judged.entries.begin(), judged.entries.end(),
                                    [&](const JudgedEntry& entry) { return entry.name == drawings; });
    if (found != judged.entries.end() && S_ISDIR(found->s.st_mode)) {
        const struct stat seen = found->s;
        judged.drawings.reset(
            ::openat(judged.folder.fd(), drawings.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (judged.drawings.fd() < 0 || ::fstat(judged.drawings.fd(), &judged.drawingsStat) != 0 ||
            !sameEntry(judged.drawingsStat, seen))
            refuse(QStringLiteral("%1 changed while it was looked at; run the tool again.")
                       .arg(Shown(DataFiles::DrawingsFolder(path))));
        list(judged.drawings.fd(), true);
    }
    return judged;
}

namespace {

bool listedOn(int held) {
    return SettingsChecks::HasAccessControlList(QString::fromStdString(rt::DescriptorPath(held)),
                                                SettingsChecks::Follow::Link);
}

// The lists on what --group shares go in `plan`; those on anything else in
// the data folder (below a folder of its own there, or on what is neither
// a regular file nor a folder) are returned, to be said in words.
QStringList planLists(const JudgedFolder& judged, Plan& plan) {
    const QString why = QStringLiteral("it gave rights its mode does not show, or kept the group's own entry closed "
                                       "while the mode opens only the list's mask. What is left is the list its "
                                       "owner, group and other entries make, as setfacl -b leaves it.");
    QStringList words;
    if (listedOn(judged.folder.fd()))
        plan.changes.push_back({Change::Kind::AccessLists, false, {}, judged.folderStat, judged.path, why});
    if (judged.drawings.fd() >= 0 && listedOn(judged.drawings.fd()))
        plan.changes.push_back({Change::Kind::AccessLists, true, {}, judged.drawingsStat,
                                DataFiles::DrawingsFolder(judged.path), why});
    for (const JudgedEntry& entry : judged.entries) {
        if (S_ISLNK(entry.s.st_mode))
            continue;   // a link carries no list of its own
        const QString path = judged.PathOf(entry);
        const rt::OpenFolder held(::openat(entry.inDrawings ? judged.drawings.fd() : judged.folder.fd(),
                                           entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (held.fd() < 0 || ::fstat(held.fd(), &s) != 0 || !sameEntry(s, entry.s)) {
            words << path;   // what cannot be looked at could carry one
            continue;
        }
        if (S_ISDIR(s.st_mode)) {
            const bool drawings = !entry.inDrawings && entry.name == DataFiles::kDrawingsFolderName;
            if (drawings)
                continue;   // judged above, its entries as the data folder's
            // What lies below it is not shared: its lists are said in words.
            QStringList below;
            addListed(held.fd(), path, below);
            below.removeAll(path);
            words << below;
        }
        if (!listedOn(held.fd()))
            continue;
        if (S_ISREG(s.st_mode) || S_ISDIR(s.st_mode))
            plan.changes.push_back({Change::Kind::AccessLists, entry.inDrawings, entry.name, entry.s, path, why});
        else
            words << path;
    }
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

Refusal WhyNotShareable(const JudgedFolder& judged, Plan& plan) {
    const QStringList listed = planLists(judged, plan);
    if (listed.isEmpty())
        return {};
    return {dataFolderLists(listed) + QStringLiteral(" The tool removes the lists only on what it shares: the data "
                                                     "folder, Drawings and the files in them. Check who set these and "
                                                     "remove them by hand, while nobody works.")};
}

Refusal WhyAccessLists(const Installation& installation, const JudgedFolder* judged, Plan& plan) {
    StepWriter steps(RootAlone());
    QStringList why;
    SettingsChecks::ListsOnTheWay settings = SettingsChecks::AccessListsOnSettingsWay(installation.settingsFile);
    // The settings file's own list the tool removes itself, where it lets
    // nobody write the file; one that does is told with the file's writers.
    const QString file = QDir::cleanPath(QFileInfo(installation.settingsFile).absoluteFilePath());
    if (const qsizetype at = settings.paths.indexOf(file); at >= 0) {
        settings.paths.removeAt(at);
        settings.lines.removeAt(at);
        auto held = std::make_shared<rt::OpenFolder>(
            ::open(QFile::encodeName(file).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (held->fd() >= 0 && ::fstat(held->fd(), &s) == 0 && S_ISREG(s.st_mode) &&
            !steps::WritersOf(held->fd(), s).Any()) {
            plan.settings = held;
            plan.settingsStat = s;
            plan.settingsPath = file;
            plan.settingsLists = true;
        }
    }
    if (!settings.paths.isEmpty()) {
        why << QStringLiteral("The machine-wide settings file %1 holds the database password for every member of "
                              "the group. An access control list (ACL) on it or on a folder on its way gives rights "
                              "its mode does not show, which the tool does not judge: %2.")
                   .arg(Shown(installation.settingsFile), settings.lines.join(QStringLiteral("; ")));
        QStringList words;
        for (const QString& path : settings.paths)
            words << steps.Path(path);
        steps.Line(QStringLiteral("setfacl -b ") + words.join(QLatin1Char(' ')));
    }
    if (judged != nullptr) {
        if (const Refusal refused = WhyNotShareable(*judged, plan); refused.Refused())
            why << refused.why;
    }
    if (why.isEmpty())
        return {};
    return steps.Refuse(why.join(QLatin1Char(' ')) +
                        QStringLiteral(" Nothing was changed. Remove the lists and run --group again:"));
}

namespace {

// Whether every folder from "/" down to `path`'s folder is root's.
bool rootsAllTheWay(const QString& path) {
    for (QString folder = QFileInfo(path).path();; folder = QFileInfo(folder).path()) {
        struct stat s {};
        if (::lstat(QFile::encodeName(folder).constData(), &s) != 0 || s.st_uid != 0 || S_ISLNK(s.st_mode))
            return false;
        if (folder == QStringLiteral("/"))
            return true;
    }
}

// Whether `folder` holds only root's files, each with one name, and no
// folder or link, each named as `named` allows: what opening it to the
// group would hand over is known.
bool holdsOnlyRootsFiles(const QString& folder, const std::function<bool(const QString&)>& named) {
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                      QDir::NoDotAndDotDot)) {
        struct stat s {};
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &s) != 0 || s.st_uid != 0 ||
            !S_ISREG(s.st_mode) || s.st_nlink > 1 || !named(name))
            return false;
    }
    return true;
}

// A name the program gives a load's drawing or picture.
bool drawingName(const QString& name) {
    static const QRegularExpression drawing(QStringLiteral("^Q[DP][0-9]{6,}\\.QMV$"));
    return drawing.match(name).hasMatch();
}

// Whether the file system says what `held` holds (judged as `judged`)
// may not be changed (chattr +i, +a).
bool unchangeable(int held, const struct stat& judged) {
    const rt::OpenFolder fd(RootHands::Reopen(held, judged));
    int flags = 0;
    return fd.fd() >= 0 && ::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

Refusal WhyFilesRefused(const Installation& installation, const JudgedFolder& judged, Plan& plan) {
    const QString folder = installation.folder;
    const QString group = QString::fromStdString(rt::GroupName(installation.group));
    const QString drawings = DataFiles::DrawingsFolder(folder);
    const QString database = DataFiles::DatabaseFile(folder);
    StepWriter steps(RootAlone());
    QStringList why;

    // Every entry of the data folder and of Drawings, where that is a
    // folder, as judged: no link followed.
    struct Entry {
        QString path;
        std::string name;
        struct stat s;
        bool inDrawings;
    };
    std::vector<Entry> entries;
    for (const JudgedEntry& entry : judged.entries)
        entries.push_back({judged.PathOf(entry), entry.name, entry.s, entry.inDrawings});
    const bool drawingsFolder = judged.drawings.fd() >= 0;

    // Links: every one that is not root's is removed.
    for (const Entry& entry : entries) {
        if (!S_ISLNK(entry.s.st_mode) || entry.s.st_uid == 0)
            continue;
        plan.changes.push_back({Change::Kind::Remove, entry.inDrawings, entry.name, entry.s, entry.path,
                                QStringLiteral("it was a link of the user %1 to %2. The program follows only root's "
                                               "links there: whoever made one chose what it leads to.")
                                    .arg(userOf(entry.s.st_uid), Shown(linkText(entry.path)))});
    }

    // What no change of the tool makes sound: said in words, nothing changed.
    QStringList devices;
    for (const Entry& entry : entries)
        if (S_ISBLK(entry.s.st_mode) || S_ISCHR(entry.s.st_mode))
            devices << entry.path;
    if (!devices.isEmpty())
        return {QStringLiteral("The data folder holds %1, a device: giving it to the group would let every member use "
                               "the device, and the program makes none there. Check who made it and remove it by hand. "
                               "Nothing was changed.")
                    .arg(someOf(devices))};
    if (drawingsFolder && judged.drawingsStat.st_uid != 0 && judged.drawingsStat.st_uid != judged.folderStat.st_uid)
        return {QStringLiteral("%1 belongs to the user %2, not to root or the data folder's owner: he made it anew as "
                               "his own, and may take it back from the group at any time. Nothing was changed; the "
                               "members go on working there. Check what it holds with him, then let root or the data "
                               "folder's owner make it anew (a folder of theirs with its drawings moved in), and run "
                               "--group again.")
                    .arg(Shown(drawings), userOf(judged.drawingsStat.st_uid))};

    // Root's links for Drawings and the database, which --group leaves as
    // they are: what they lead to must be the group's already.
    for (const QString& path : {drawings, database}) {
        struct stat own {};
        struct stat target {};
        if (::lstat(QFile::encodeName(path).constData(), &own) != 0 || !S_ISLNK(own.st_mode) || own.st_uid != 0)
            continue;
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &target) != 0) {
            why << QStringLiteral("%1 is a link that leads nowhere (%2).").arg(Shown(path), Shown(linkText(path)));
            continue;
        }
        const QString beside = QFileInfo(real).path();
        struct stat besideStat {};
        ::stat(QFile::encodeName(beside).constData(), &besideStat);
        const bool isDrawings = path == drawings;
        const bool ready = isDrawings ? target.st_gid == installation.group &&
                                            (target.st_mode & kGroupFolder) == kGroupFolder
                                      : target.st_gid == installation.group &&
                                            (target.st_mode & kGroupFile) == kGroupFile &&
                                            besideStat.st_gid == installation.group &&
                                            (besideStat.st_mode & kGroupFolder) == kGroupFolder;
        if (ready)
            continue;
        const QString fileName = QFileInfo(real).fileName();
        // Opened to the group only where all of it is root's and it holds
        // nothing else: the drawings, or the database with its engine's files.
        // The folder the command walks or changes in must be closed to
        // everyone but root: else its entries may change before it runs.
        const QString walked = isDrawings ? real : beside;
        const struct stat& walkedStat = isDrawings ? target : besideStat;
        const bool sound = target.st_uid == 0 && rootsAllTheWay(real) &&
                           !SettingsChecks::WritersOf(walked, walkedStat).Any() &&
                           (isDrawings ? S_ISDIR(target.st_mode) && holdsOnlyRootsFiles(real, drawingName)
                                       : S_ISREG(target.st_mode) && besideStat.st_uid == 0 &&
                                             holdsOnlyRootsFiles(beside, [&fileName](const QString& name) {
                                                 return name == fileName || name == fileName + QStringLiteral(".lock") ||
                                                        name == fileName + QStringLiteral("-journal");
                                             }));
        const QString link = QStringLiteral("%1 is root's link to %2 (owner %3, group %4, mode %5), which --group does "
                                            "not change, and the group may not use what it leads to.")
                                 .arg(Shown(path), Shown(real), userOf(target.st_uid), groupOf(target.st_gid),
                                      modeText(target));
        if (!sound) {
            why << link + QStringLiteral(" The tool opens it to the group only where it and every folder above it are "
                                         "root's, nobody else may write it, and it holds nothing but %1; here it does not, so it prints no "
                                         "command: check it, and give the group that %2 by hand, or keep it in the data "
                                         "folder itself.")
                              .arg(isDrawings ? QStringLiteral("root's drawings")
                                              : QStringLiteral("the database and its engine's files"),
                                   isDrawings ? QStringLiteral("folder") : QStringLiteral("file and its folder"));
            continue;
        }
        if (isDrawings) {
            why << link + QStringLiteral(" The step gives the group the folder %1 and every file in it: its members "
                                         "may then make, change and delete files there, and nobody else may enter it.")
                              .arg(Shown(real));
            const QString word = steps.Path(real);
            steps.Line(QStringLiteral("chgrp -R %1 %2 && chmod g+rwxs,o-rwx %2 && find %2 -type f -exec chmod g+rw {} +")
                           .arg(steps.Word(group), word));
        } else {
            why << link + QStringLiteral(" The step gives the group the file and its folder %1, where its lock file "
                                         "lies: its members may then change the file and make and delete files in "
                                         "that folder, and nobody else may enter it.")
                              .arg(Shown(beside));
            steps.Line(QStringLiteral("chgrp %1 %2 %3 && chmod g+rwxs,o-rwx %2 && chmod g+rw %3")
                           .arg(steps.Word(group), steps.Path(beside), steps.Path(real)));
        }
    }

    // Files with more than one name each get one of their own, and what
    // the file system keeps from being changed is lifted: all through the
    // folders held, so nobody can put a link in place of a name.
    const QString lock = database + QStringLiteral(".lock");
    const Entry* databaseNames = nullptr;
    const Entry* lockEntry = nullptr;
    bool lockNames = false;
    QStringList notCopied;
    for (const Entry& entry : entries)
        if (entry.path == lock && S_ISREG(entry.s.st_mode))
            lockEntry = &entry;
    for (const Entry& entry : entries) {
        const struct stat& s = entry.s;
        if (S_ISDIR(s.st_mode) || S_ISLNK(s.st_mode) || s.st_nlink <= 1)
            continue;
        if (!S_ISREG(s.st_mode)) {
            notCopied << entry.path;
            continue;
        }
        if (entry.path == lock) {
            lockNames = true;   // made anew by the program
            continue;
        }
        if (entry.path == database)
            databaseNames = &entry;
        // The search names the file itself: a name shown escaped would be
        // another name, so that one is searched for by hand.
        const QString top = dao::MountPointOf(entry.path);
        const QString search =
            Shown(entry.path) == entry.path && Shown(top) == top
                ? QStringLiteral("find %1 -xdev -samefile %2")
                      .arg(QString::fromStdString(rt::ShellQuoted(top.toStdString())),
                           QString::fromStdString(rt::ShellQuoted(entry.path.toStdString())))
                : QStringLiteral("its name holds a control character or a backslash, search for them by hand");
        plan.changes.push_back(
            {Change::Kind::Copy, entry.inDrawings, entry.name, s, entry.path,
             QStringLiteral("it had %1 names (hard links, as cp -al makes them; the others: %2), and a change through "
                            "one name changes the file in every folder that holds it. The other names keep the "
                            "file as it was.%3")
                 .arg(s.st_nlink)
                 .arg(search,
                      entry.path == database
                          ? QStringLiteral(" Where another name of the database is still in use, start the program "
                                           "once in the folder that holds it: it finishes a change interrupted there.")
                          : QString())});
    }
    if (!notCopied.isEmpty()) {
        why << QStringLiteral("%1 %2 more than one name (hard links) and %3 no regular file, which the tool does not "
                              "copy: a change through one name changes it in every folder that holds it. Check who "
                              "made it and remove it by hand, while nobody works.")
                   .arg(someOf(notCopied), notCopied.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"),
                        notCopied.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"));
        return {why.join(QLatin1Char(' ')) + QStringLiteral(" Nothing was changed.")};
    }
    if ((databaseNames != nullptr || lockNames) && lockEntry != nullptr)
        plan.changes.push_back({Change::Kind::Remove, false, lockEntry->name, lockEntry->s, lock,
                                QStringLiteral("the database's lock file, which the program makes anew, %1.")
                                    .arg(lockNames ? QStringLiteral("had more than one name")
                                                   : QStringLiteral("belonged to the database's other names"))});
    // chattr +i or +a on what --group changes.
    const QString fixedWhy = QStringLiteral("the file system kept it from being changed (chattr +i or +a), so "
                                            "--group would have stopped half-way.");
    if (unchangeable(judged.folder.fd(), judged.folderStat))
        plan.changes.push_back({Change::Kind::Flags, false, {}, judged.folderStat, folder, fixedWhy});
    if (drawingsFolder && unchangeable(judged.drawings.fd(), judged.drawingsStat))
        plan.changes.push_back({Change::Kind::Flags, true, {}, judged.drawingsStat, drawings, fixedWhy});
    for (const Entry& entry : entries) {
        if (!S_ISREG(entry.s.st_mode))
            continue;
        const rt::OpenFolder held(::openat(entry.inDrawings ? judged.drawings.fd() : judged.folder.fd(),
                                           entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (held.fd() >= 0 && unchangeable(held.fd(), entry.s))
            plan.changes.push_back({Change::Kind::Flags, entry.inDrawings, entry.name, entry.s, entry.path, fixedWhy});
    }
    auto settings = std::make_shared<rt::OpenFolder>(
        ::open(QFile::encodeName(installation.settingsFile).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat settingsStat {};
    if (settings->fd() >= 0 && ::fstat(settings->fd(), &settingsStat) == 0 && S_ISREG(settingsStat.st_mode) &&
        unchangeable(settings->fd(), settingsStat)) {
        if (!plan.settings)
            plan.settings = settings;
        plan.settingsStat = settingsStat;
        plan.settingsPath = installation.settingsFile;
        plan.settingsFlags = true;
    }
    if (why.isEmpty())
        return {};
    return steps.Refuse(why.join(QLatin1Char(' ')) + QStringLiteral(" Nothing was changed."));
}

}  // namespace InstallationWay
