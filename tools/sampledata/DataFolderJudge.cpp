// Judges the data folder: where its name leads, what it holds, and what
// --group may share there, what it puts right itself (the plan) and what it
// refuses in words.

#include "InstallationWay.h"
#include "InstallationWayInternal.h"

#include "RootHands.h"

#include "platform/steps/Look.h"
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
    const steps::Looked looked = steps::Look(path, true);
    const bool exists = looked.Exists();
    const struct stat target = looked.seen;
    Trusted trusted{{0, ::getuid()}};
    if (exists)
        trusted.users.push_back(target.st_uid);
    const auto isTrusted = [&trusted](const struct stat& link) { return trusted.Holds(link.st_uid); };
    const QString realPath = exists ? QFile::decodeName(looked.reached.c_str()) : QString();

    rt::OpenFolder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    rt::OpenFolder above;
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
        if (at + 1 == names.size())
            above.reset(::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0));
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
    // Whatever looks at the folder or its way from now on starts from
    // the folders this walk reached.
    steps::Hold(looked.reached, folder.fd());
    if (above.fd() >= 0)
        steps::Hold(QFile::encodeName(QFileInfo(realPath).path()).toStdString(), above.fd());
    DataFolderName found{realPath, note, {}, std::move(folder)};
    found.above = std::move(above);
    return found;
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
QStringList planLists(const JudgedFolder& judged, Plan& plan, QStringList& changed) {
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
            changed << path;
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
        // A file with several names gets a copy without a list, or is
        // refused: the inode the other names keep is never changed.
        if (S_ISREG(s.st_mode) && s.st_nlink > 1)
            continue;
        if (S_ISREG(s.st_mode))
            plan.changes.push_back({Change::Kind::AccessLists, entry.inDrawings, entry.name, entry.s, path, why});
        else
            words << path;
    }
    std::sort(words.begin(), words.end());
    return words;
}

// A name that changed while it was looked at, told as that.
QString changedWords(const QStringList& changed) {
    return QStringLiteral("%1 is no longer the entry the tool judged: it was removed or replaced while the tool "
                          "looked at it, and the tool changes nothing through such a name. Check who changed it, and "
                          "run --group again.")
        .arg(someOf(changed));
}

}  // namespace

Refusal WhyChangedSince(const JudgedFolder& before, const JudgedFolder& after,
                        const std::vector<JudgedEntry>& placed) {
    const auto judgedAs = [](const std::vector<JudgedEntry>& entries, const JudgedEntry& entry) {
        return std::any_of(entries.begin(), entries.end(), [&](const JudgedEntry& known) {
            return known.inDrawings == entry.inDrawings && known.name == entry.name && sameEntry(known.s, entry.s);
        });
    };
    QStringList changed;
    if (!sameEntry(before.folderStat, after.folderStat) ||
        (before.drawings.fd() >= 0) != (after.drawings.fd() >= 0) ||
        (before.drawings.fd() >= 0 && !sameEntry(before.drawingsStat, after.drawingsStat)))
        changed << after.path;
    for (const JudgedEntry& entry : after.entries)
        if (!judgedAs(before.entries, entry) && !judgedAs(placed, entry))
            changed << after.PathOf(entry);
    if (changed.isEmpty())
        return {};
    return {changedWords(changed)};
}

Refusal WhyNotShareable(const JudgedFolder& judged, Plan& plan) {
    QStringList changed;
    const QStringList listed = planLists(judged, plan, changed);
    if (!changed.isEmpty())
        return {changedWords(changed)};
    if (listed.isEmpty())
        return {};
    return {dataFolderLists(listed) + QStringLiteral(" The tool removes the lists only on what it shares: the data "
                                                     "folder, Drawings and the files in them with one name. Check who "
                                                     "set these and remove them by hand, while nobody works.")};
}

Refusal WhyAccessLists(const Installation& installation, const JudgedFolder* judged, Plan& plan) {
    StepWriter steps(RootAlone());
    QStringList why;
    // A list on the settings file itself is root's to lift: the tool changes
    // no list outside the data folder. One that lets someone write the file
    // is told with the file's writers, in words (WhySettingsForeign).
    SettingsChecks::ListsOnTheWay settings = SettingsChecks::AccessListsOnSettingsWay(installation.settingsFile);
    const QString file = QDir::cleanPath(QFileInfo(installation.settingsFile).absoluteFilePath());
    if (const qsizetype at = settings.paths.indexOf(file); at >= 0) {
        const rt::OpenFolder held(steps::OpenPath(QFile::encodeName(file).toStdString(), false));
        struct stat s {};
        if (held.fd() >= 0 && ::fstat(held.fd(), &s) == 0 && S_ISREG(s.st_mode) && steps::WritersOf(held.fd(), s).Any()) {
            settings.paths.removeAt(at);
            settings.lines.removeAt(at);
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
        QStringList changed;
        const QStringList listed = planLists(*judged, plan, changed);
        // A name swapped meanwhile is told as that, never as a list.
        if (!changed.isEmpty())
            return {changedWords(changed)};
        if (!listed.isEmpty())
            why << dataFolderLists(listed) + QStringLiteral(" The tool removes the lists only on what it shares.");
    }
    if (why.isEmpty())
        return {};
    return steps.Refuse(why.join(QLatin1Char(' ')) +
                        QStringLiteral(" Nothing was changed. Remove the lists and run --group again:"));
}

namespace {

// Whether the file system says what `held` holds (judged as `judged`)
// may not be changed (chattr +i, +a).
bool unchangeable(int held, const struct stat& judged) {
    const rt::OpenFolder fd(RootHands::Reopen(held, judged));
    int flags = 0;
    return fd.fd() >= 0 && ::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Whether the group `group` may read the regular file `held` already (its
// group is the group's and may read it, or everyone may): only then may
// its content go into a file of the share's own.
bool groupReadsAlready(int held, const struct stat& judged, gid_t group) {
    if (judged.st_mode & S_IROTH)
        return true;
    if (judged.st_gid != group)
        return false;
    mode_t bits = judged.st_mode;
    // With a list, the mode's group bits are the list's mask: the group's
    // own entry says what the group may do.
    if (listedOn(held) && !RootHands::OwnBits(held, judged, bits))
        return false;
    return (bits & S_IRGRP) != 0;
}

}  // namespace

namespace {

// The top of the file system that holds the folder `held` (named `path`,
// no link on it): each folder above reached by ".." from the one held.
QString mountPointAbove(int held, QString path) {
    struct stat here {};
    if (::fstat(held, &here) != 0)
        return QStringLiteral("/");
    rt::OpenFolder current(::fcntl(held, F_DUPFD_CLOEXEC, 0));
    while (path != QStringLiteral("/") && current.fd() >= 0) {
        rt::OpenFolder up(::openat(current.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (up.fd() < 0 || ::fstat(up.fd(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        path = QFileInfo(path).path();
        current = std::move(up);
    }
    return path;
}

}  // namespace

Refusal WhyFilesRefused(const Installation& installation, const JudgedFolder& judged, Plan& plan) {
    const QString folder = installation.folder;
    const QString drawings = DataFiles::DrawingsFolder(folder);
    const QString database = DataFiles::DatabaseFile(folder);
    const QString nothing = QStringLiteral(" Nothing was changed.");
    const auto heldFolder = [&judged](const JudgedEntry& entry) {
        return entry.inDrawings ? judged.drawings.fd() : judged.folder.fd();
    };

    // Links: every one that is not root's is removed.
    for (const JudgedEntry& entry : judged.entries) {
        if (!S_ISLNK(entry.s.st_mode) || entry.s.st_uid == 0)
            continue;
        plan.changes.push_back({Change::Kind::Remove, entry.inDrawings, entry.name, entry.s, judged.PathOf(entry),
                                QStringLiteral("it was a link of the user %1 to %2. The program follows only root's "
                                               "links there: whoever made one chose what it leads to.")
                                    .arg(userOf(entry.s.st_uid), Shown(linkTextAt(heldFolder(entry), entry.name)))});
    }

    // What an interrupted run left under the tool's own temporary name for
    // a copy: named, not removed, since its owner is the original's.
    for (const JudgedEntry& entry : judged.entries)
        if (S_ISREG(entry.s.st_mode) && entry.name.rfind(".welka-copy-", 0) == 0)
            plan.notes << QStringLiteral("%1 is a copy an interrupted run of the tool left under its temporary name, "
                                         "or a file named like one, and is shared like every file there. Check it and delete it.")
                              .arg(Shown(judged.PathOf(entry)));

    // What no change of the tool makes sound: said in words, nothing changed.
    QStringList devices;
    for (const JudgedEntry& entry : judged.entries)
        if (!S_ISREG(entry.s.st_mode) && !S_ISDIR(entry.s.st_mode) && !S_ISLNK(entry.s.st_mode))
            devices << judged.PathOf(entry);
    if (!devices.isEmpty())
        return {QStringLiteral("The data folder holds %1, a pipe, socket or device: giving it to the group would let "
                               "every member use it, and the program makes none there. Check who made it and remove it "
                               "by hand.%2")
                    .arg(someOf(devices), nothing)};
    if (judged.drawings.fd() >= 0 && judged.drawingsStat.st_uid != 0 &&
        judged.drawingsStat.st_uid != judged.folderStat.st_uid)
        return {QStringLiteral("%1 belongs to the user %2, not to root or the data folder's owner: he made it anew as "
                               "his own, and may take it back from the group at any time. Nothing was changed; the "
                               "members go on working there. Check what it holds with him, then let root or the data "
                               "folder's owner make it anew (a folder of theirs with its drawings moved in), and run "
                               "--group again.")
                    .arg(Shown(drawings), userOf(judged.drawingsStat.st_uid))};

    QStringList why;
    // Root's links for Drawings and the database: what they lead to lies
    // outside what the tool judged, so it is neither followed nor shared.
    for (const JudgedEntry& entry : judged.entries) {
        const bool named = !entry.inDrawings && (entry.name == DataFiles::kDrawingsFolderName ||
                                                 entry.name == DataFiles::kDatabaseFileName);
        if (!named || !S_ISLNK(entry.s.st_mode) || entry.s.st_uid != 0)
            continue;
        why << QStringLiteral("%1 is root's link to %2. The tool shares only what lies in the data folder itself: it "
                              "follows no link there, and gives the group nothing a link leads to. While nobody "
                              "works, root puts what it leads to in the data folder in the link's place (check what it "
                              "holds first), then runs --group again.")
                   .arg(Shown(judged.PathOf(entry)), Shown(linkTextAt(judged.folder.fd(), entry.name)));
    }

    // Files with more than one name each get one of their own where the
    // group may read them already; the inode the other names keep is never
    // changed. All through the folders held.
    const std::string lockName = std::string(DataFiles::kDatabaseFileName) + ".lock";
    const JudgedEntry* lockEntry = nullptr;
    bool databaseNames = false, lockNames = false;
    QStringList notCopied, unreadable;
    for (const JudgedEntry& entry : judged.entries)
        if (!entry.inDrawings && entry.name == lockName && S_ISREG(entry.s.st_mode))
            lockEntry = &entry;
    for (const JudgedEntry& entry : judged.entries) {
        const struct stat& s = entry.s;
        const QString path = judged.PathOf(entry);
        if (S_ISDIR(s.st_mode) || S_ISLNK(s.st_mode) || s.st_nlink <= 1)
            continue;
        if (!S_ISREG(s.st_mode)) {
            notCopied << path;
            continue;
        }
        if (&entry == lockEntry) {
            lockNames = true;   // made anew by the program
            continue;
        }
        const rt::OpenFolder held(::openat(heldFolder(entry), entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat now {};
        if (held.fd() < 0 || ::fstat(held.fd(), &now) != 0 || !sameEntry(now, s)) {
            notCopied << path;
            continue;
        }
        if (!groupReadsAlready(held.fd(), s, installation.group)) {
            unreadable << QStringLiteral("%1 (owner %2, group %3, mode %4, %5 names)")
                              .arg(Shown(path), userOf(s.st_uid), groupOf(s.st_gid), modeText(s))
                              .arg(s.st_nlink);
            continue;
        }
        if (!entry.inDrawings && entry.name == DataFiles::kDatabaseFileName)
            databaseNames = true;
        // The search names the file itself: a name shown escaped would be
        // another name, so that one is searched for by hand.
        const QString top = entry.inDrawings ? mountPointAbove(judged.drawings.fd(), judged.path + QStringLiteral("/Drawings"))
                                             : mountPointAbove(judged.folder.fd(), judged.path);
        const QString search =
            Shown(path) == path && Shown(top) == top
                ? QStringLiteral("find %1 -xdev -samefile %2")
                      .arg(QString::fromStdString(rt::ShellQuoted(top.toStdString())),
                           QString::fromStdString(rt::ShellQuoted(path.toStdString())))
                : QStringLiteral("its name holds a control character or a backslash, search for them by hand");
        plan.changes.push_back(
            {Change::Kind::Copy, entry.inDrawings, entry.name, s, path,
             QStringLiteral("it had %1 names (hard links, as cp -al makes them; the others: %2), and a change through "
                            "one name changes the file in every folder that holds it. The other names keep the "
                            "file as it was, unchanged.%3")
                 .arg(s.st_nlink)
                 .arg(search, !entry.inDrawings && entry.name == DataFiles::kDatabaseFileName
                                  ? QStringLiteral(" Where another name of the database is still in use, start the "
                                                   "program once in the folder that holds it: it finishes a change "
                                                   "interrupted there.")
                                  : QString())});
    }
    if (!notCopied.isEmpty())
        why << QStringLiteral("%1 %2 more than one name (hard links) and %3 no regular file the tool judged, which it "
                              "does not copy: a change through one name changes it in every folder that holds it. "
                              "Check who made it and remove it by hand, while nobody works.")
                   .arg(someOf(notCopied), notCopied.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"),
                        notCopied.size() > 1 ? QStringLiteral("are") : QStringLiteral("is"));
    if (!unreadable.isEmpty())
        why << QStringLiteral("%1 %2 more than one name (hard links), and the group %3 may not read %4: a file of the "
                              "share's own would hand it what only some could read. The tool neither copies nor "
                              "changes it. Check whose it is (the other names keep it too), and remove that name from "
                              "the data folder, or put a copy there yourself, while nobody works.")
                   .arg(unreadable.join(QStringLiteral(", ")),
                        unreadable.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"),
                        groupOf(installation.group), unreadable.size() > 1 ? QStringLiteral("them") : QStringLiteral("it"));
    if ((databaseNames || lockNames) && lockEntry != nullptr)
        plan.changes.push_back({Change::Kind::Remove, false, lockEntry->name, lockEntry->s,
                                judged.PathOf(*lockEntry),
                                QStringLiteral("the database's lock file, which the program makes anew, %1.")
                                    .arg(lockNames ? QStringLiteral("had more than one name")
                                                   : QStringLiteral("belonged to the database's other names"))});

    // chattr +i or +a on what --group would change: lifted by nobody but root.
    QStringList kept;
    if (unchangeable(judged.folder.fd(), judged.folderStat))
        kept << folder;
    if (judged.drawings.fd() >= 0 && unchangeable(judged.drawings.fd(), judged.drawingsStat))
        kept << drawings;
    for (const JudgedEntry& entry : judged.entries) {
        if (!S_ISREG(entry.s.st_mode))
            continue;
        const rt::OpenFolder held(::openat(heldFolder(entry), entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (held.fd() >= 0 && unchangeable(held.fd(), entry.s))
            kept << judged.PathOf(entry);
    }
    if (!kept.isEmpty())
        why << QStringLiteral("The file system keeps %1 from changes (chattr +i or +a), so --group could not share it. "
                              "The tool lifts no such flag: root lifts it (chattr -i -a) only while nobody else may "
                              "write the folder that holds it, since chattr follows a link put in its place; then run "
                              "--group again.")
                   .arg(someOf(kept));
    if (why.isEmpty())
        return {};
    return {why.join(QLatin1Char(' ')) + nothing};
}

}  // namespace InstallationWay
