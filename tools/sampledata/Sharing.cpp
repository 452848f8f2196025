// Acts inside what --group shares, through the descriptors it judged, and
// tells what the members still cannot use once it has.

#include "InstallationWay.h"
#include "InstallationWayInternal.h"

#include "RootHands.h"

#include "shell/data/DataFiles.h"
#include "SettingsChecks.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

using namespace detail;

int ChangeHeld(int fd, gid_t group, mode_t mode) { return RootHands::ChangeHeld(fd, group, mode); }

void ShareDataFolder(const JudgedFolder& judged, unsigned int group) {
    RootHands::Hands hands;
    try {
        ShareDataFolder(judged, group, hands);
    } catch (const rt::Error&) {
        hands.PutBack();
        throw;
    }
}

void ShareDataFolder(const JudgedFolder& judged, unsigned int group, RootHands::Hands& hands) {
    const auto refuse = [](const QString& path, const QString& why) {
        throw rt::Error(75, QStringLiteral("Cannot give %1 to the group: %2").arg(Shown(path), why).toStdString());
    };
    const auto notJudged = [&refuse](const QString& path) {
        refuse(path, QStringLiteral("it is no longer the file or folder the tool judged: it was removed or replaced "
                                    "while the tool ran. The tool changes nothing through such a name; check who "
                                    "replaced it, and run --group again."));
    };
    // `at` holds what the judge saw as `was`, reached from the folder `in`
    // by `name` and opened without following a link: it alone is changed,
    // through its descriptor, whatever the name leads to meanwhile. `need`:
    // what the group must be able to do; `closed`: for the data folder
    // itself, that nobody else may enter. Read back after the change.
    const auto share = [&](int at, int in, const std::string& name, const QString& path, const struct stat& was,
                           mode_t need, bool closed = false) {
        struct stat s {};
        if (::fstat(at, &s) != 0)
            refuse(path, systemCause(errno));
        if (!sameEntry(s, was) || (!S_ISDIR(s.st_mode) && s.st_nlink != 1))
            notJudged(path);
        if (const int error = hands.Change(at, group, ((s.st_mode & 07777) | need) & ~(closed ? S_IRWXO : 0), path);
            error != 0)
            refuse(path, systemCause(error));
        if (::fstat(at, &s) != 0)
            refuse(path, systemCause(errno));
        const std::string held = rt::DescriptorPath(at);
        // The name, too, must still lead there: else the members would use
        // something the tool never judged.
        struct stat named {};
        if (in >= 0 && (::fstatat(in, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(named, s)))
            notJudged(path);
        const QString mode = modeText(s);
        if (SettingsChecks::HasAccessControlList(QString::fromStdString(held), SettingsChecks::Follow::Link)) {
            // Set meanwhile by the file's owner; it lies where others may
            // write, so the step is said in words unless the rule vouches.
            StepWriter steps(RootAlone());
            steps.Line(QStringLiteral("setfacl -b %1").arg(steps.Path(path)));
            const Refusal told = steps.Refuse(QStringLiteral("it carries an access control list (ACL), so its mode %1 "
                                                             "does not say who may use it. Remove the list and run "
                                                             "--group again:")
                                                  .arg(mode));
            refuse(path, (QStringList{told.why} + told.steps).join(QStringLiteral("\n  ")));
        }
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
    share(judged.folder.fd(), -1, {}, judged.path, judged.folderStat, kGroupFolder, true);
    // An administrator's link, judged before (WhyFilesRefused), is left as
    // it is, and so is what it leads to.
    if (judged.drawings.fd() >= 0)
        share(judged.drawings.fd(), judged.folder.fd(), DataFiles::kDrawingsFolderName,
              DataFiles::DrawingsFolder(judged.path), judged.drawingsStat, kGroupFolder);
    for (const JudgedEntry& entry : judged.entries) {
        if (S_ISDIR(entry.s.st_mode) || S_ISLNK(entry.s.st_mode))
            continue;
        const int in = entry.inDrawings ? judged.drawings.fd() : judged.folder.fd();
        const QString path = judged.PathOf(entry);
        if (S_ISBLK(entry.s.st_mode) || S_ISCHR(entry.s.st_mode))
            refuse(path, QStringLiteral("it is a device, which the group is not given."));
        // O_PATH: a pipe or a device is not opened, so nothing blocks.
        const rt::OpenFolder opened(::openat(in, entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (opened.fd() < 0) {
            if (errno == ENOENT)
                notJudged(path);
            refuse(path, systemCause(errno));
        }
        share(opened.fd(), in, entry.name, path, entry.s, kGroupFile);
    }
}


void ActInside(const JudgedFolder& judged, const Plan& plan, RootHands::Hands& hands,
               std::vector<JudgedEntry>& placed) {
    const auto fail = [](const QString& why) {
        throw rt::Error(75, why.toStdString());
    };
    // What a change reaches: the held folder itself, or an entry opened
    // from it without following a link and found to be the entry judged.
    const auto held = [&](const Change& change, rt::OpenFolder& opened) -> int {
        const int in = change.inDrawings ? judged.drawings.fd() : judged.folder.fd();
        if (change.name.empty())
            return in;
        opened.reset(::openat(in, change.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (opened.fd() < 0 || ::fstat(opened.fd(), &s) != 0 || !sameEntry(s, change.s))
            fail(QStringLiteral("%1 is no longer the entry the tool judged: it was removed or replaced while the tool "
                                "ran, and the tool changes nothing through such a name. Check who changed it, and run "
                                "--group again.")
                     .arg(Shown(change.path)));
        return opened.fd();
    };
    const auto made = [&](const QString& error) {
        if (!error.isEmpty())
            fail(error);
    };
    for (const Change::Kind kind : {Change::Kind::AccessLists, Change::Kind::Remove, Change::Kind::Copy}) {
        for (const Change& change : plan.changes) {
            if (change.kind != kind)
                continue;
            const int in = change.inDrawings ? judged.drawings.fd() : judged.folder.fd();
            rt::OpenFolder opened;
            switch (kind) {
            case Change::Kind::AccessLists:
                made(hands.ClearAccessLists(held(change, opened), change.path, change.s, change.why));
                break;
            case Change::Kind::Remove:
                made(hands.Remove(in, change.name, change.path, change.s, change.why));
                break;
            case Change::Kind::Copy: {
                struct stat copy {};
                made(hands.CopyInPlace(in, change.name, change.path, change.s, change.why, &copy));
                placed.push_back({change.name, copy, change.inDrawings});
                break;
            }
            }
        }
    }
}

QString WhatMembersCannotUse(const Installation& installation, const JudgedFolder& judged) {
    std::vector<Piece> pieces{{installation.settingsFile, R_OK},
                              {installation.named, R_OK | W_OK | X_OK},
                              {installation.folder, R_OK | W_OK | X_OK}};
    const QString drawings = DataFiles::DrawingsFolder(installation.folder);
    if (judged.drawings.fd() >= 0)
        pieces.push_back({drawings, R_OK | W_OK | X_OK});
    // Root's links other than the database's are left as they are, and so
    // is what they lead to (a database link of root's is refused before).
    // The entries are those the folders hold now, as listed from the
    // folders judged.
    const QString database = DataFiles::DatabaseFile(installation.folder);
    const auto addFiles = [&](int folder, const QString& in) {
        std::vector<std::string> names;
        namesIn(folder, names);
        for (const std::string& name : names) {
            struct stat s {};
            const QString path = in + QLatin1Char('/') + QFile::decodeName(name.c_str());
            if (::fstatat(folder, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(s.st_mode) &&
                (path == database || !S_ISLNK(s.st_mode)))
                pieces.push_back({path, R_OK | W_OK});
        }
    };
    addFiles(judged.folder.fd(), installation.folder);
    struct stat seen {};
    const bool databaseThere = ::fstatat(judged.folder.fd(), DataFiles::kDatabaseFileName, &seen, AT_SYMLINK_NOFOLLOW) == 0;
    if (judged.drawings.fd() >= 0)
        addFiles(judged.drawings.fd(), drawings);
    for (const Member& member : membersOf(installation.group, pieces)) {
        const int refused = firstRefused(member, pieces, databaseThere ? &database : nullptr);
        if (refused == kJudgeFailed)
            return QStringLiteral("Cannot read the rights back as the member %1.").arg(member.name);
        if (refused == kDatabaseUnopened)
            return QStringLiteral("Read back, the member %1 cannot open the database %2 with the password her "
                                  "program reads from %3.")
                .arg(member.name, Shown(database), Shown(installation.settingsFile));
        if (refused >= 0)
            return QStringLiteral("Read back, the member %1 still cannot %2 %3.")
                .arg(member.name,
                     pieces[static_cast<std::size_t>(refused)].access == R_OK ? QStringLiteral("read")
                                                                              : QStringLiteral("use"),
                     Shown(pieces[static_cast<std::size_t>(refused)].path));
    }
    return {};
}

}  // namespace InstallationWay
