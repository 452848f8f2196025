/*
 * Judges whether a data folder and its settings file may be shared with a group, makes the changes
 * that sharing needs, and reads the result back as the members. ResolveDataFolder walks a name to
 * an open folder, and JudgeDataFolder lists that folder into a JudgedFolder of descriptors and
 * stat results. The Why functions answer with a Refusal, empty when nothing stands in the way, and
 * several also fill a Plan, which ActInside carries out. ShareDataFolder then sets group and mode,
 * and refuses a file that has several names or no longer matches its judged entry, so planned
 * copies must be made and the folder judged anew before it. Later steps work from the held
 * descriptors and compare with the judged entries, so a name swapped meanwhile is noticed.
 */
#include "InstallationWay.h"

#include "RootHands.h"

#include "platform/dao/Dao.h"
#include "platform/dao/SharedFiles.h"
#include "shell/data/MachineSettings.h"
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
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallationWay {

namespace {

using Use = StepWriter::Use;

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type: a folder with
// st_mode 042770 is shown as 2770, a file with 0100640 as 0640.
QString modeText(const struct stat& s) { return QStringLiteral("%1").arg(s.st_mode & 07777, 4, 8, QLatin1Char('0')); }
QString userOf(uid_t user) { return Shown(QString::fromStdString(rt::UserName(user))); }
QString groupOf(gid_t group) { return Shown(QString::fromStdString(rt::GroupName(group))); }

// What the group needs on a shared folder (make files there, which get its
// group) and on a shared file.
constexpr mode_t kGroupFolder = S_IRWXG | S_ISGID;
// As octal this is 0060, against 02070 for a folder. A file gains no execute right, and the setgid
// bit belongs to folders alone, where it hands the folder's group on to new files.
constexpr mode_t kGroupFile = S_IRGRP | S_IWGRP;

// Returns an empty string when the path is no link or cannot be read. readlink writes no
// terminating zero, so the text is cut at the length it returns.
QString linkText(const QString& path) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size() - 1);
    return length > 0 ? QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length))) : QString();
}

// The settings folder the tool ran with: the one that holds `settingsFile`.
QString settingsFolderOf(const QString& settingsFile) {
    // Strips two levels, the file and the folder that holds it: /srv/welka-etc/app/settings gives
    // /srv/welka-etc. That outer folder is what the printed commands pass in XDG_CONFIG_DIRS.
    return QFileInfo(QFileInfo(settingsFile).path()).path();
}

// The settings file `file` as a link, which is not followed there.
Refusal settingsLink(const QString& file) {
    // The step removes the link itself, since rm never follows one; the file behind it stays as it
    // is. The link's text is read only for the message.
    StepWriter steps(RootAlone());
    steps.Line(QStringLiteral("rm %1").arg(steps.Path(file, Use::Removed)));
    return steps.Refuse(QStringLiteral("The settings file %1 is a symbolic link to %2, which is not followed there: "
                                       "keep the file itself there. Remove the link (as root), then put the "
                                       "installation's settings file in its place:")
                            .arg(Shown(file), Shown(linkText(file))));
}

}  // namespace

// Adds the step that names `folder` in NetPath, or, where root's run could not write the settings
// file soundly, the reason why not. Callers still add their own words through steps.Refuse.
void SetNetPathStep(StepWriter& steps, const QString& settingsFile, const QString& folder) {
    // The tool, run as root, writes settings only on a way root alone holds.
    const Trusted root{{0}};
    // A settings file that does not exist yet is judged as one to be made, an existing one as one
    // that stays. lstat is used so that a link counts as an existing entry, even when it leads
    // nowhere.
    struct stat s {};
    const bool exists = ::lstat(QFile::encodeName(settingsFile).constData(), &s) == 0;
    if (const steps::Doubt doubt = steps::Judge(settingsFile, exists ? Use::Kept : Use::Made, root, nullptr, &root)) {
        steps.Cannot(QStringLiteral("root's run of the tool would write the settings file %1, and %2")
                         .arg(Shown(settingsFile), steps::WhyNot(doubt)));
        // The reason went to Cannot just before; the line itself stays empty, so no command is
        // printed that root would run on a way others can change.
        steps.Line({});
        return;
    }
    // The run is pointed at the folder two levels above the settings file, so that it works on the
    // same installation the tool judged and not on the system's default settings.
    steps.Line(QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --set-netpath %3")
                   .arg(steps.Path(settingsFolderOf(settingsFile)),
                        steps.Path(QCoreApplication::applicationFilePath()), steps.Path(folder)));
}

// Walks the name one part at a time from "/", holding each folder reached by descriptor. There are
// three results: a refusal in words; the open folder with its real path; or, where a part is
// missing, the last folder that exists with the names still to be made below it.
DataFolderName ResolveDataFolder(const QString& named) {
    const std::string path = QFile::encodeName(named).toStdString();
    // Where the kernel would lead the name now: whose folder it is decides
    // whose links may lead there, and the walk below must arrive at it.
    char real[PATH_MAX];
    // Stays all zero when the name leads nowhere, and is read only where `exists` says that both
    // realpath and stat succeeded.
    struct stat target {};
    const bool exists = ::realpath(path.c_str(), real) != nullptr && ::stat(real, &target) == 0;
    Trusted trusted{{0, ::getuid()}};
    // The owner of the folder reached may also have set links to it. A link of user 1000 to a
    // folder of user 1000 is followed; the same link to a folder of user 1001 is refused, unless
    // the tool runs as user 1000.
    if (exists)
        trusted.users.push_back(target.st_uid);
    const auto isTrusted = [&trusted](const struct stat& link) { return trusted.Holds(link.st_uid); };
    const QString realPath = exists ? QFile::decodeName(real) : QString();

    // O_PATH needs no read right on the folder, so the walk can pass folders that may be entered
    // but not listed. Each further part is looked up from this descriptor and not from the start
    // of the path again.
    rt::OpenFolder folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked;
    const std::vector<std::string> names = rt::PathNames(path);
    for (std::size_t at = 0; at < names.size(); ++at) {
        std::string name = names[at];
        walked += '/' + name;
        const QString shown = Shown(QFile::decodeName(walked.c_str()));
        struct stat own {};
        // Noted before the link is followed: afterwards `seen` describes what lies behind it, and
        // the messages below still need to know that the name was a link and what its text said.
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
            // Two wordings: where the link is the very name given, it is called a link; where it
            // lies on the way, both are told. With /data/welka named and /data the foreign link,
            // the second applies.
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
        // An entry that exists has its file type in st_mode, so a mode of 0 without a failure
        // means that nothing was found there. With a failure, only ENOENT counts as missing; other
        // errors are told as they are.
        const bool missing = refused ? refused.error == ENOENT : seen.st_mode == 0;
        if (link && missing) {
            const QString leadsTo = refused ? QFile::decodeName(text.c_str())
                                            : QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            // A link that leads nowhere ends the walk here, before the branch for missing names,
            // so the tool never creates a folder at the place a dangling link points to.
            return {{}, {}, QStringLiteral("%1 is a link that leads to %2, which does not exist.").arg(shown, Shown(leadsTo))};
        }
        if (refused)
            return {{}, {}, QStringLiteral("%1 cannot be looked up: %2").arg(shown, QString::fromLocal8Bit(std::strerror(refused.error)))};
        if (missing) {
            // The rest is made by the tool, below the folder reached.
            QString rest = QFile::decodeName(rt::PathInFolder(folder.fd(), name).c_str());
            // With /srv/welka/a/b named and only /srv there, the walk stops at `at` = 1. The
            // folder held is /srv, `rest` becomes /srv/welka/a/b, and the names to make are welka,
            // a and b, in that order.
            for (std::size_t after = at + 1; after < names.size(); ++after)
                rest += QLatin1Char('/') + QFile::decodeName(names[after].c_str());
            // The first name to make is `name` as the walk left it, not names[at], so that it fits
            // the folder handed back with it.
            std::vector<std::string> toMake{name};
            toMake.insert(toMake.end(), names.begin() + static_cast<std::ptrdiff_t>(at) + 1, names.end());
            return {QDir::cleanPath(rest), {}, {}, {}, std::move(folder), std::move(toMake)};
        }
        if (!S_ISDIR(seen.st_mode))
            return {{}, {}, QStringLiteral("%1 is not a folder.").arg(shown)};
        // O_NOFOLLOW together with O_DIRECTORY makes the open fail when a link or a file has taken
        // the place of the folder just looked at. The descriptor then moves one level down, and
        // the next part is looked up from there.
        folder.reset(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd() < 0)
            return {{}, {}, QStringLiteral("%1 cannot be looked up: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    // The walk and the kernel's own lookup at the start must arrive at the same device and inode.
    // A difference, or a folder that appeared only in between, means the way was changed
    // meanwhile, and the owner taken from `target` would then have vouched for links to another
    // folder.
    struct stat reached {};
    if (!exists || ::fstat(folder.fd(), &reached) != 0 || reached.st_dev != target.st_dev ||
        reached.st_ino != target.st_ino)
        return {{}, {}, QStringLiteral("%1 changed while it was looked at; run the tool again.").arg(Shown(named))};
    // The note is given only where the real path differs from the cleaned name: /srv/welka/ for
    // /srv/welka says nothing, while a name that passes a link is told with the place it leads to.
    const QString note = realPath == QDir::cleanPath(named) ? QString()
                                                             : QStringLiteral("%1 leads to %2.").arg(Shown(named), Shown(realPath));
    return {realPath, note, {}, std::move(folder)};
}


namespace {

QString systemCause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The names in the open folder `folder`, "." and ".." left out; the errno
// that stopped the listing, or 0.
int namesIn(int folder, std::vector<std::string>& names) {
    // The folder may be held with O_PATH, which cannot be listed, so "." is opened from it for
    // reading. That descriptor has its own read position, and fdopendir takes it over, so closedir
    // closes it and `folder` stays open.
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return errno;
    DIR* listing = ::fdopendir(readable);
    if (listing == nullptr) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        ::close(readable);
        return error;
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // set to 0 here and again after each name, because building and storing the string may change
    // it.
    errno = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    // Read before closedir can overwrite it. On a failure half-way `names` holds what was read so
    // far, so a caller that needs the whole folder has to look at the result.
    const int error = errno;
    ::closedir(listing);
    // readdir gives names in the file system's own order. Sorted, two runs over the same folder
    // judge and report its entries in the same order.
    std::sort(names.begin(), names.end());
    return error;
}

// Compares device, inode and file type, and leaves out owner, mode and size. An entry whose mode
// the tool has just changed therefore still matches, while a new file under the old name, with an
// inode of its own, does not.
bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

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
        // Opened from the held folder and without following a link, so a folder renamed or
        // replaced higher up does not lead the search elsewhere. The checks that follow ask this
        // descriptor and not the name.
        const rt::OpenFolder opened(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (opened.fd() < 0 || ::fstat(opened.fd(), &s) != 0) {
            // An entry removed since the listing carries nothing any more and is passed over.
            // Other failures put it on the list, because a list on it can then not be ruled out.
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

// Names at most five paths and counts the rest: seven paths give five names and " and 2 more".
// Each passes through Shown, as it goes into a message.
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

QString dataFolderLists(const QStringList& listed) {
    return QStringLiteral("An access control list (ACL) is set on %1: beside the group's rights it gives others "
                          "theirs, or keeps the group's own entry closed while chmod opens only the list's mask.")
        .arg(someOf(listed));
}

}  // namespace

// An entry keeps only its bare name, and `inDrawings` says which folder it came from. With the
// data folder /srv/welka, an entry a.txt becomes /srv/welka/a.txt, or the same name below the
// Drawings folder.
QString JudgedFolder::PathOf(const JudgedEntry& entry) const {
    const QString name = QFile::decodeName(entry.name.c_str());
    return entry.inDrawings ? DataFiles::DrawingsFolder(path) + QLatin1Char('/') + name
                            : path + QLatin1Char('/') + name;
}

// Takes a snapshot: the folder's own stat, its entries and, where Drawings is a real folder, the
// entries of that, all in one vector and told apart by `inDrawings`. Nothing deeper is listed.
// What cannot be read raises rt::Error, so a JudgedFolder that is returned is complete but for
// names that vanished during the listing.
JudgedFolder JudgeDataFolder(const QString& path, const rt::OpenFolder& opened) {
    const auto refuse = [&path](const QString& why) {
        throw rt::Error(75, QStringLiteral("Cannot judge the data folder %1: %2").arg(Shown(path), why).toStdString());
    };
    JudgedFolder judged;
    judged.path = path;
    // A duplicate, so the judged folder owns a descriptor of its own and outlives the one the
    // caller passed. F_DUPFD_CLOEXEC keeps it from leaking into programs started later.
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
            // Links are recorded as links, with their own owner and inode, because the later
            // checks decide by exactly that. A name gone since the listing is left out; other
            // errors end the judging.
            if (::fstatat(folder, name.c_str(), &entry.s, AT_SYMLINK_NOFOLLOW) == 0)
                judged.entries.push_back(entry);
            else if (errno != ENOENT)
                refuse(systemCause(errno));
        }
    };
    list(judged.folder.fd(), false);
    const std::string drawings = DataFiles::kDrawingsFolderName;
    // Searched before the entries of Drawings are added: adding them may move the vector and leave
    // `found` pointing nowhere, and Drawings could itself hold an entry of the same name.
    const auto found = std::find_if(judged.entries.begin(), judged.entries.end(),
                                    [&](const JudgedEntry& entry) { return entry.name == drawings; });
    // Where Drawings is a link or a file, `drawings` stays unopened. The other functions read a
    // negative descriptor there as "no Drawings folder of its own".
    if (found != judged.entries.end() && S_ISDIR(found->s.st_mode)) {
        const struct stat seen = found->s;
        judged.drawings.reset(
            ::openat(judged.folder.fd(), drawings.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The folder opened must be the one listed a moment before; otherwise its entries would be
        // recorded under a stat result that belongs to another folder.
        if (judged.drawings.fd() < 0 || ::fstat(judged.drawings.fd(), &judged.drawingsStat) != 0 ||
            !sameEntry(judged.drawingsStat, seen))
            refuse(QStringLiteral("%1 changed while it was looked at; run the tool again.")
                       .arg(Shown(DataFiles::DrawingsFolder(path))));
        list(judged.drawings.fd(), true);
    }
    return judged;
}

namespace {

// Asks about the entry held, through the path of its descriptor, so the answer does not depend on
// what its name leads to by now.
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
    // A change with an empty name means a held folder itself: with `inDrawings` false the data
    // folder, with true Drawings. ActInside reads it the same way.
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
        // The entry is opened again and compared with the one judged, since the plan stores the
        // judged stat result and ActInside accepts only an entry that matches it.
        if (held.fd() < 0 || ::fstat(held.fd(), &s) != 0 || !sameEntry(s, entry.s)) {
            words << path;   // what cannot be looked at could carry one
            continue;
        }
        if (S_ISDIR(s.st_mode)) {
            // Only the Drawings folder directly in the data folder is meant. A folder of that name
            // inside Drawings is treated like other subfolders.
            const bool drawings = !entry.inDrawings && entry.name == DataFiles::kDrawingsFolderName;
            if (drawings)
                continue;   // judged above, its entries as the data folder's
            // What lies below it is not shared: its lists are said in words.
            QStringList below;
            addListed(held.fd(), path, below);
            // addListed also reports the folder it starts from. That path is taken out here,
            // because the folder's own list is looked at after this block.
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
    // The words come from both folders and from deeper ones. Sorting them decides which five names
    // someOf shows.
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

// Lists the tool can remove go into `plan`, and only the others lead to a refusal, so the plan may
// have grown even when this refuses. WhyAccessLists calls it too: running both with one judged
// folder and one plan would enter each change twice.
Refusal WhyNotShareable(const JudgedFolder& judged, Plan& plan) {
    const QStringList listed = planLists(judged, plan);
    if (listed.isEmpty())
        return {};
    return {dataFolderLists(listed) + QStringLiteral(" The tool removes the lists only on what it shares: the data "
                                                     "folder, Drawings and the files in them. Check who set these and "
                                                     "remove them by hand, while nobody works.")};
}

// `judged` may be null, and then only the settings file and its way are looked at. Reasons from
// both parts are gathered and returned in one refusal, so the user sees them together.
Refusal WhyAccessLists(const Installation& installation, const JudgedFolder* judged, Plan& plan) {
    StepWriter steps(RootAlone());
    QStringList why;
    const SettingsChecks::ListsOnTheWay settings = SettingsChecks::AccessListsOnSettingsWay(installation.settingsFile);
    if (!settings.paths.isEmpty()) {
        why << QStringLiteral("The machine-wide settings file %1 holds the database password for every member of "
                              "the group. An access control list (ACL) on it or on a folder on its way gives rights "
                              "its mode does not show, which the tool does not judge: %2.")
                   .arg(Shown(installation.settingsFile), settings.lines.join(QStringLiteral("; ")));
        QStringList words;
        for (const QString& path : settings.paths)
            words << steps.Path(path);
        // One setfacl command carries all the paths found, each written by StepWriter. It covers
        // the way to the settings only; lists in the data folder are told in words or planned.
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

// The home folder `path` is or lies in, empty when none; `owner` whose it is.
QString homeOf(const QString& path, uid_t* owner = nullptr) {
    // root's home is settled without reading the accounts. For other paths every account is read
    // and the last one that matches decides.
    if (path == QStringLiteral("/root") || path.startsWith(QStringLiteral("/root/"))) {
        if (owner)
            *owner = 0;
        return QStringLiteral("/root");
    }
    QString home;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        const QString dir = QDir::cleanPath(QFile::decodeName(user->pw_dir));
        // A home of "/" is passed over, since every path would lie in it. The slash added before
        // comparing keeps /home/anna/x from counting as inside /home/ann. `owner` is written only
        // on a match, so callers give it a value first.
        if (dir != QStringLiteral("/") && (path == dir || path.startsWith(dir + QLatin1Char('/')))) {
            home = dir;
            if (owner)
                *owner = user->pw_uid;
        }
    }
    ::endpwent();
    return home;
}

// The steps that put a copy of the settings beside the data folder `folder`
// (in `etc`, made by the same step) and name the folder in NetPath.
void settingsBeside(StepWriter& steps, const QString& settingsFile, const QString& etc, const QString& folder) {
    // Writes one of two command lines: without a settings file, a new folder with a new password;
    // with one, a copy of the file. Both then name the data folder in NetPath, and both join their
    // commands with &&, so a failing step stops the rest.
    const QString tool = steps.Path(QCoreApplication::applicationFilePath());
    const QString etcWord = steps.Path(etc, Use::Made);
    const QString folderWord = steps.Path(folder);
    struct stat file {};
    // lstat, so a link at the settings path counts as present and goes to the copy step, which
    // names the owner of the link itself and not of the file behind it.
    if (::lstat(QFile::encodeName(settingsFile).constData(), &file) != 0) {
        // mkdir fails where the folder exists already, and the && then keeps the tool from
        // creating a password in a folder somebody else made meanwhile.
        steps.Line(QStringLiteral("mkdir %1 && XDG_CONFIG_DIRS=%1 %2 --create-password --set-netpath %3")
                       .arg(etcWord, tool, folderWord));
        return;
    }
    // The tool copies the file judged, of its owner, with one name: a link or
    // another file met when the step runs is refused, and nothing is made.
    steps.Line(QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --copy-settings %3 --settings-owner %4 && ")
                   .arg(etcWord, tool, steps.Path(settingsFile),
                        steps.Word(QString::fromStdString(rt::UserName(file.st_uid)))) +
               QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --set-netpath %3").arg(etcWord, tool, folderWord));
}

QString besideWords(const QString& etc, const QString& folder) {
    return QStringLiteral(" Keep the settings beside the data folder and name the folder itself in NetPath; then run "
                          "--group again with XDG_CONFIG_DIRS=%1, and the members start the program with WELKA_DATA=%2 "
                          "bash tools/start.sh:")
        .arg(Shown(etc), Shown(folder));
}

// The settings put beside the data folder, where every member reaches them
// as she reaches the data, and NetPath naming the folder itself.
Refusal besideTheData(const QString& why, const Installation& installation) {
    // /srv/welka gets /srv/welka-etc beside it: outside the data folder, which the group may
    // write, but in the same parent folder, so members reach it by the way they take to the data.
    const QString etc = installation.folder + QStringLiteral("-etc");
    // exists() follows links and says no for a dangling one, so links are asked for separately.
    // Either way the name is taken, and the refusal then carries no command.
    if (QFileInfo::exists(etc) || QFileInfo(etc).isSymLink())
        return {why + QStringLiteral(" Keep the settings beside the data folder, in %1, and name the folder itself in "
                                     "NetPath; %1 exists already, and the tool writes over nothing: check what it "
                                     "holds and put the settings there by hand, then run --group again with "
                                     "XDG_CONFIG_DIRS=%1.")
                          .arg(Shown(etc))};
    StepWriter steps(RootAlone());
    settingsBeside(steps, installation.settingsFile, etc, installation.folder);
    return steps.Refuse(why + besideWords(etc, installation.folder));
}

// Why a data folder inside its owner's home cannot move out: only the
// home owner's own folder inside it does. Empty where it may move.
Refusal whyNotOutOfTheHome(const QString& why, const Installation& installation, const QString& home,
                           uid_t homeOwner) {
    // For /home/ann/welka owned by ann the result is empty and the folder may move. /home/ann
    // itself, a folder there that belongs to someone else, or one that cannot be looked at is
    // refused.
    struct stat folder {};
    if (::stat(QFile::encodeName(installation.folder).constData(), &folder) == 0 && folder.st_uid == homeOwner &&
        installation.folder != home)
        return {};
    return {why + QStringLiteral(" The tool moves a data folder out of a home only where it is the home owner's own "
                                 "folder inside it; here it is not, and it changes nothing in another user's home. "
                                 "Keep the data folder outside any home, such as a folder of root's in /srv.")};
}

// Tells judgeWay what lies at the end of the way. It decides whose links are accepted and which
// remedy is offered: a data folder can be named afresh in NetPath, while a link on the way to the
// settings is removed.
enum class WayEnd { DataFolder, SettingsFile };

// Walks `named` from "/" as the kernel would, links followed, by the rule
// for steps; each doubt is told with the step that puts it right.
// `reached` is then the path the name leads to.
Refusal judgeWay(const QString& named, WayEnd end, const Installation& installation, const Trusted& trusted,
                 QString& reached) {
    using Kind = steps::Doubt::Kind;
    const bool data = end == WayEnd::DataFolder;
    // Every member's program reads the settings only through root's links
    // (or her own): another's, the folder owner's too, it refuses.
    const Trusted settingsLinks{{0, ::getuid()}};
    // For the settings the links get a narrower rule of their own, root and the user running the
    // tool, while `trusted` may also hold the data folder's owner.
    const steps::Doubt doubt = steps::Judge(named, Use::Reached, trusted, &reached, data ? nullptr : &settingsLinks);
    const QString& folder = doubt.folder;
    const QString& entry = doubt.entry;
    const struct stat& in = doubt.in;
    const struct stat& seen = doubt.seen;
    // `seen` describes the entry only where there is one, so existence is asked first.
    const bool link = doubt.EntryExists() && S_ISLNK(seen.st_mode);
    // Shared by two cases: a foreign link met on the way, and one lying in a sticky folder that
    // others may write. For the data folder the link stays and NetPath is set to the real folder;
    // for the settings the link is removed, and what lies behind it is not offered for use.
    const auto foreignLink = [&] {
        const QString why = QStringLiteral("On the way to %2 the link %1 belongs to the user %3, who could point it "
                                           "elsewhere.")
                                .arg(Shown(entry), Shown(named), userOf(seen.st_uid));
        StepWriter steps(RootAlone());
        if (data) {
            SetNetPathStep(steps, installation.settingsFile, installation.folder);
            return steps.Refuse(why + QStringLiteral(" Name the folder behind it in NetPath:"));
        }
        steps.Line(QStringLiteral("rm %1").arg(steps.Path(entry, Use::Removed)));
        return steps.Refuse(why + QStringLiteral(" The settings behind it (%1) lie where that user put them and are "
                                                 "not to be trusted: nothing there is read or written. Remove the "
                                                 "link, then set the installation's settings up where only root or "
                                                 "the user running the tool can change them:")
                                      .arg(Shown(linkText(entry))));
    };
    switch (doubt.kind) {
    case Kind::FolderUnreadable:
        return {QStringLiteral("The folder %1 cannot be looked up: %2")
                    .arg(Shown(folder), QString::fromLocal8Bit(std::strerror(doubt.error)))};
    case Kind::ForeignFolder:
        return {QStringLiteral("On the way to %2 the folder %1 belongs to the user %3, who could replace what it "
                               "holds. The tool changes nothing of another user's and prints no command for it: "
                               "keep the %4 where only root, the user running the tool or the data folder's owner "
                               "can change the way, such as a folder of root's outside any home.")
                    .arg(Shown(folder), Shown(named), userOf(in.st_uid),
                         data ? QStringLiteral("data folder") : QStringLiteral("settings"))};
    case Kind::OthersWrite: {
        const QString mode = QStringLiteral("(mode %1, group %2%3)")
                                 .arg(modeText(in), groupOf(in.st_gid),
                                      doubt.writers.listed ? QStringLiteral(", with an access control list") : QString());
        StepWriter steps(RootAlone());
        // Without the sticky bit, whoever may write a folder can rename or replace all it holds,
        // so the folder's mode is the trouble. With it, only root, the folder's owner and the
        // entry's owner can, so the trouble is the single entry, which is handled after this
        // block.
        if (!(in.st_mode & S_ISVTX)) {
            const QString why = QStringLiteral("others may write the folder %1 %2 on the way to %3: %4 could rename "
                                               "what it holds and put something else in its place.")
                                    .arg(Shown(folder), mode, Shown(named), steps::WhoWrites(doubt.writers, in));
            // A data folder behind a link need not be reached through this folder: naming the
            // target in NetPath leaves it out of the way, so its mode is not touched. Without a
            // link, or for the settings, the folder stays on the way and has to be closed.
            if (link && data) {
                SetNetPathStep(steps, installation.settingsFile, installation.folder);
                return steps.Refuse(why + QStringLiteral(" Name the folder behind the link %1 in NetPath:").arg(Shown(entry)));
            }
            steps.Line(QStringLiteral("chmod go-w %1").arg(steps.Path(folder)));
            return steps.Refuse(why + QStringLiteral(" Let only its owner write it:"));
        }
        // Sticky: the entry is another user's.
        if (link)
            return foreignLink();
        // An entry /srv/welka of the user ann is moved to /srv/welka.ann. With -n mv overwrites
        // nothing, and with -T it takes the target as a plain name, so it does not move the entry
        // into a folder that already has that name.
        const QString aside = entry + QStringLiteral(".") + QString::fromStdString(rt::UserName(seen.st_uid));
        steps.Line(QStringLiteral("mv -n -T %1 %2").arg(steps.Path(entry, Use::Removed), steps.Path(aside, Use::Made)));
        return steps.Refuse(QStringLiteral("%1 in the folder %2 %3, which others may write, belongs to the user %4, not "
                                           "to root, the user running the tool or the data folder's owner. Set it "
                                           "aside (as root):")
                                .arg(Shown(entry), Shown(folder), mode, userOf(seen.st_uid)));
    }
    case Kind::ForeignLink:
        return foreignLink();
    case Kind::TooManyLinks:
        return {QStringLiteral("%1 leads through too many links.").arg(Shown(named))};
    case Kind::LinkUnreadable:
        return {QStringLiteral("The link %1 cannot be read.").arg(Shown(entry))};
    // A kind without a case above refuses nothing. A new kind of doubt therefore needs its own
    // case here, or the way would count as sound.
    default:
        return {};
    }
}

}  // namespace

// Checks the folders first, then the file: link, owner, access list, mode. It returns at the first
// finding, so the user mends one thing and runs the tool again. A settings file that does not
// exist is no finding.
Refusal WhySettingsForeign(const QString& file, const Trusted& trusted) {
    struct stat s {};
    // Up from the file's folder to the first one in trusted hands: another
    // user's folders there are set aside from the topmost.
    QString foreign;
    uid_t foreignOwner = 0;
    for (QString folder = QFileInfo(file).path(); !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        // A folder that is missing yet is skipped and the climb goes on above it. A link ends the
        // climb, since the names above it do not lead to what it points at.
        if (::lstat(QFile::encodeName(folder).constData(), &s) != 0 || S_ISLNK(s.st_mode)) {
            if (folder == QStringLiteral("/") || S_ISLNK(s.st_mode))
                break;
            continue;
        }
        if (trusted.Holds(s.st_uid) || folder == QStringLiteral("/"))
            break;
        // Overwritten on each step up, so the topmost of the foreign folders in a row remains. For
        // /srv/a/b/settings, with a and b of the user ann and /srv of root, /srv/a is set aside
        // and takes b with it.
        foreign = folder;
        foreignOwner = s.st_uid;
    }
    StepWriter steps(RootAlone());
    const auto setAside = [&steps](const QString& path, uid_t owner) {
        steps.Line(QStringLiteral("mv -n -T %1 %2")
                       .arg(steps.Path(path, Use::Removed),
                            steps.Path(path + QStringLiteral(".") + QString::fromStdString(rt::UserName(owner)),
                                       Use::Made)));
    };
    if (!foreign.isEmpty()) {
        setAside(foreign, foreignOwner);
        return steps.Refuse(QStringLiteral("The settings folder %1 belongs to the user %2, not to root or the user "
                                           "running the tool: he could replace the settings. Set it aside (as root):")
                                .arg(Shown(foreign), userOf(foreignOwner)));
    }
    if (::lstat(QFile::encodeName(file).constData(), &s) != 0)
        return {};
    if (S_ISLNK(s.st_mode))
        return settingsLink(file);
    if (!trusted.Holds(s.st_uid)) {
        setAside(file, s.st_uid);
        return steps.Refuse(QStringLiteral("The settings file %1 belongs to the user %2, not to root, the user running "
                                           "the tool or the data folder's owner: he chose what it says. Set it aside "
                                           "(as root) and set the installation up again:")
                                .arg(Shown(file), userOf(s.st_uid)));
    }
    // Asked without following a link, as a link was already refused above. The list comes before
    // the mode, because with a list the mode's group bits are only the list's mask and chmod would
    // not remove the entries.
    if (SettingsChecks::HasAccessControlList(file, SettingsChecks::Follow::No)) {
        steps.Line(QStringLiteral("setfacl -b %1").arg(steps.Path(file)));
        return steps.Refuse(QStringLiteral("The settings file %1 carries an access control list (ACL): it can let "
                                           "others read the database password or replace the file. Remove the list:")
                                .arg(Shown(file)));
    }
    if (const SettingsChecks::Writers writers = SettingsChecks::WritersOf(file, s); writers.Any()) {
        steps.Line(QStringLiteral("chmod go-w %1").arg(steps.Path(file)));
        return steps.Refuse(QStringLiteral("The settings file %1 (mode %2, group %3) may be written by %4, who could "
                                           "name another data folder for everyone. Let only its owner write it:")
                                .arg(Shown(file), modeText(s), groupOf(s.st_gid), SettingsChecks::WhoWrites(writers, s)));
    }
    return {};
}

// The strictest of the settings checks: only root may own the file, its folders and the links on
// the way, whereas WhySettingsForeign goes by the `trusted` users it is given. The answer is words
// alone, without commands, since the remedy is another place for the settings.
Refusal WhySettingsNotRoots(const QString& file) {
    const Trusted root{{0}};
    struct stat s {};
    const bool exists = ::lstat(QFile::encodeName(file).constData(), &s) == 0;
    QString why = steps::WhyNot(steps::Judge(file, exists ? Use::Kept : Use::Made, root, nullptr, &root));
    if (why.isEmpty())
        return {};
    return {QStringLiteral("Every member's program reads the machine-wide settings only from a file of root's, "
                           "through folders of root's that nobody else may write, and the settings file %1 is not so: "
                           "%2. Nothing was changed. Keep the installation's settings in a folder of root's (as "
                           "/srv/welka-etc beside a data folder /srv/welka), and run --group again with that folder "
                           "in XDG_CONFIG_DIRS.")
                .arg(Shown(file), why)};
}

Refusal WhySettingsWayReplaceable(const QString& file, const Trusted& trusted) {
    if (QFileInfo(file).isSymLink())
        return settingsLink(file);
    QString reached;
    // An empty Installation is enough here: judgeWay reads it only in the branches for the data
    // folder.
    if (Refusal refused = judgeWay(file, WayEnd::SettingsFile, {}, trusted, reached); refused.Refused())
        return refused;
    // Where the walk gave no path, the file is judged under the name given.
    return WhySettingsForeign(reached.isEmpty() ? file : reached, trusted);
}

// Judges the name in NetPath, then whether it leads to the data folder, then that folder's own
// way, and last the settings file. The first refusal ends it, so later checks can rely on the
// earlier ones having passed.
Refusal WhyWayReplaceable(const Installation& installation, const Trusted& trusted) {
    const QString file = installation.settingsFile;
    QString reached;
    if (Refusal refused = judgeWay(installation.named, WayEnd::DataFolder, installation, trusted, reached);
        refused.Refused())
        return refused;
    // installation.folder is compared with a canonical path, so it has to be canonical itself; a
    // path with a link in it would be refused here even when it leads to the same folder.
    if (!reached.isEmpty() && QFileInfo(reached).canonicalFilePath() != installation.folder) {
        StepWriter steps(RootAlone());
        SetNetPathStep(steps, installation.settingsFile, installation.folder);
        return steps.Refuse(QStringLiteral("NetPath names %1, which leads to %2, not to the data folder %3. Name that "
                                           "folder:")
                                .arg(Shown(installation.named), Shown(reached), Shown(installation.folder)));
    }
    // When NetPath already names the folder itself, this way was walked above and is not walked
    // twice.
    if (installation.named != installation.folder) {
        if (Refusal refused = judgeWay(installation.folder, WayEnd::DataFolder, installation, trusted, reached);
            refused.Refused())
            return refused;
    }
    if (QFileInfo(file).isSymLink())
        return settingsLink(file);
    // Still holds the data folder's path from the walks above. If the next walk gave no path, that
    // old value would be taken for the settings file.
    reached.clear();
    if (Refusal refused = judgeWay(file, WayEnd::SettingsFile, installation, trusted, reached); refused.Refused())
        return refused;
    const QString real = reached.isEmpty() ? file : reached;
    // The slash matters: /srv/welka/etc/settings lies inside /srv/welka, while
    // /srv/welka-etc/settings, which is the place the tool proposes, does not.
    if (real.startsWith(installation.folder + QLatin1Char('/')))
        return besideTheData(QStringLiteral("The settings file %1 lies inside the data folder %2, which the group may "
                                            "write: any member could replace it.")
                                 .arg(Shown(file), Shown(installation.folder)),
                             installation);
    return WhySettingsForeign(real, trusted);
}

int ChangeHeld(int fd, gid_t group, mode_t mode) { return RootHands::ChangeHeld(fd, group, mode); }

// For callers without Hands of their own: what was changed before a failure is put back here, and
// the error is passed on. With the other overload the caller holds the Hands and has to do this.
void ShareDataFolder(const JudgedFolder& judged, unsigned int group) {
    RootHands::Hands hands;
    try {
        ShareDataFolder(judged, group, hands);
    } catch (const rt::Error&) {
        hands.PutBack();
        throw;
    }
}

// Throws rt::Error at the first thing it cannot share and leaves the changes made so far recorded
// in `hands`. The data folder comes first and is closed to outsiders, so nobody outside the group
// can come in through it while the files below are opened to the group.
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
        // The count of names is checked for files alone, since a folder commonly has several links
        // by its nature. A file with a second name is refused because the change would also reach
        // it in the other folder.
        if (!sameEntry(s, was) || (!S_ISDIR(s.st_mode) && s.st_nlink != 1))
            notJudged(path);
        // The rights needed are added and the others kept: a file of mode 0640 becomes 0660, one
        // of 0644 becomes 0664. Only the data folder is `closed`: 0755 with 02070 added is 02775,
        // and without the bits for others 02770.
        if (const int error = hands.Change(at, group, ((s.st_mode & 07777) | need) & ~(closed ? S_IRWXO : 0), path);
            error != 0)
            refuse(path, systemCause(error));
        if (::fstat(at, &s) != 0)
            refuse(path, systemCause(errno));
        const std::string held = rt::DescriptorPath(at);
        // The name, too, must still lead there: else the members would use
        // something the tool never judged.
        struct stat named {};
        // The data folder itself is shared with `in` as -1, as it has no held parent to look its
        // name up in, and skips this check.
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
        // Judged from the stat result read after the change and not from the call's success. All
        // the bits of `need` must be there, so a file with read but no write for the group fails
        // too.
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
    // Links and subfolders are left as they are; Drawings was shared above by its own descriptor.
    // Files in both folders remain, each opened from the folder it was judged in.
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
        // Passes the folder and the bare name along with the descriptor, so that `share` can check
        // at the end that the name still leads to the file it changed.
        share(opened.fd(), in, entry.name, path, entry.s, kGroupFile);
    }
}


// Carries out the plan by kind, whatever order its entries have. A failure is thrown as rt::Error;
// putting back is left to whoever owns `hands`, so a caller has to call PutBack before it shows
// the message, which says it was done.
void ActInside(const JudgedFolder& judged, const Plan& plan, RootHands::Hands& hands) {
    const auto fail = [](const QString& why) {
        throw rt::Error(75, (why + QStringLiteral(" Everything the tool changed in modes, owners, access lists and "
                                                  "flags was put back."))
                                .toStdString());
    };
    // What a change reaches: the held folder itself, or an entry opened
    // from it without following a link and found to be the entry judged.
    const auto held = [&](const Change& change, rt::OpenFolder& opened) -> int {
        // Returns a descriptor that belongs either to `judged` or to `opened`. `opened` therefore
        // lives in the caller's loop and must not end before the change is made.
        const int in = change.inDrawings ? judged.drawings.fd() : judged.folder.fd();
        if (change.name.empty())
            return in;
        opened.reset(::openat(in, change.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat s {};
        if (opened.fd() < 0 || ::fstat(opened.fd(), &s) != 0 || !sameEntry(s, change.s))
            fail(QStringLiteral("%1 is no longer the entry the tool judged: it was removed or replaced while the tool "
                                "ran, and the tool changes nothing through such a name.")
                     .arg(Shown(change.path)));
        return opened.fd();
    };
    // The methods of Hands called here answer with the error in words, and an empty string means
    // success.
    const auto made = [&](const QString& error) {
        if (!error.isEmpty())
            fail(error);
    };
    // Flags first: nothing else changes what they keep.
    for (const Change::Kind kind : {Change::Kind::Flags, Change::Kind::AccessLists, Change::Kind::Remove,
                                    Change::Kind::SetAside, Change::Kind::Copy}) {
        // The settings file lies outside the folders judged, so it has no Change entry. The plan
        // carries its descriptor and stat result, and its flags are lifted along with the others
        // of this first round.
        if (kind == Change::Kind::Flags && plan.settings)
            made(hands.ClearFlags(plan.settings->fd(), QStringLiteral("the settings file"), plan.settingsStat,
                                  QStringLiteral("the file system kept it from being changed (chattr +i or +a), so "
                                                 "--group would have stopped half-way.")));
        // The whole plan is gone through once per kind. The lock file is thus removed before the
        // database is copied, and flags are lifted before anything else, although WhyFilesRefused
        // adds them last.
        for (const Change& change : plan.changes) {
            if (change.kind != kind)
                continue;
            const int in = change.inDrawings ? judged.drawings.fd() : judged.folder.fd();
            rt::OpenFolder opened;
            switch (kind) {
            case Change::Kind::Flags:
                made(hands.ClearFlags(held(change, opened), change.path, change.s, change.why));
                break;
            case Change::Kind::AccessLists:
                made(hands.ClearAccessLists(held(change, opened), change.path, change.s, change.why));
                break;
            case Change::Kind::Remove:
                // Removing and copying work on a name in a folder and not on an open file, so they
                // get the folder's descriptor, the bare name and the judged stat result instead of
                // a descriptor from `held`.
                made(hands.Remove(in, change.name, change.path, change.s, change.why));
                break;
            case Change::Kind::Copy:
                made(hands.CopyInPlace(in, change.name, change.path, change.s, change.why));
                break;
            case Change::Kind::SetAside: {
                // Beside the data folder, in the folder that holds it now,
                // reached from the data folder held.
                const rt::OpenFolder parent(::openat(judged.folder.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                // The name is built from the data folder's own: for /srv/welka it is
                // welka-old-etc, placed in /srv. The error for `placed` or the parent goes through
                // `fail` like the others.
                const std::string base =
                    QFile::encodeName(QFileInfo(judged.path).fileName()).toStdString() + "-old-etc";
                std::string placed;
                if (parent.fd() < 0)
                    fail(QStringLiteral("Cannot reach the folder that holds %1: %2").arg(Shown(judged.path),
                                                                                      systemCause(errno)));
                made(hands.SetAside(in, change.name, parent.fd(), base, change.path, change.s, change.why, placed));
                break;
            }
            }
        }
    }
}

namespace {

// A member as the kernel sees her: her user, her primary group and every
// group she logs in with.
struct Member {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    // As getgrouplist gives them, the primary group included. firstRefused hands the list to
    // setgroups unchanged.
    std::vector<gid_t> groups;
};

// One question to the kernel: may the member use `path` in the way `access` says. The default X_OK
// on a folder means passing through it, without listing it.
struct Piece {
    QString path;
    int access = X_OK;
};

// The members of `group`; where it has none, a stand-in that owns none of
// the `pieces` nor a folder above them.
std::vector<Member> membersOf(gid_t group, const std::vector<Piece>& pieces) {
    // An account belongs to the group either by the group's own member list or by its primary
    // group, and the first does not name the second. Both are gathered by name and duplicates
    // removed, so nobody is judged twice.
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
        // The names were copied before this lookup, because the account functions reuse their own
        // storage. A name in the group's list without an account is passed over.
        const struct passwd* user = ::getpwnam(name.c_str());
        if (user == nullptr)
            continue;
        Member member{QString::fromStdString(name), user->pw_uid, user->pw_gid, {}};
        // Goes in as the room there is and comes back as the number of groups. With more than 64
        // the first call fails but reports the number needed, and the second call is made with
        // that much room.
        int count = 64;
        member.groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count) < 0) {
            member.groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(name.c_str(), user->pw_gid, member.groups.data(), &count);
        }
        // Cuts off the unused places. They hold 0, which is root's group, and would otherwise be
        // handed to setgroups as a group of the member.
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
    // Counts up until the number belongs to no account and owns nothing on the way, so only the
    // group's rights and those for everyone decide.
    while (::getpwuid(standIn) != nullptr || owns(standIn))
        ++standIn;
    return {Member{QStringLiteral("(a member of the group %1)").arg(groupOf(group)), standIn, group, {group}}};
}

// firstRefused answers with an index from 0 for the refused piece, -1 when everything may be used,
// and these lower values when no piece can be named. Callers must sort out the negative values
// before they use the result as an index.
constexpr int kJudgeFailed = -2;
// The member's own program could not open the database.
constexpr int kDatabaseUnopened = -3;

// The first piece the member may not use as `access` says, as the kernel
// judges it with her user and groups: -1 when she may use them all. The
// child only takes her identity and asks; nothing is opened, so a pipe
// planted on the way cannot hang it, and the wait for it is bounded.
// `database`, where given, is then opened as the member's program opens it,
// with the password the member reads from the settings, but read-only: no
// lock file is made and nothing is rolled back.
int firstRefused(const Member& member, const std::vector<Piece>& pieces, const QString* database = nullptr) {
    std::vector<QByteArray> paths;
    for (const Piece& piece : pieces)
        paths.push_back(QFile::encodeName(piece.path));
    // The child's exit status carries the answer: 0 for nothing refused, 1 to 250 for the refused
    // piece in this batch counted from 1, 254 for a database not opened, 255 for an identity not
    // taken. A status holds only 8 bits, hence the limit on a batch.
    constexpr int kCannotBecome = 255;
    constexpr int kUnopened = 254;
    // The child answers through its exit status, so it asks at most this
    // many at a time; a folder with more files takes several children.
    constexpr std::size_t kMostPieces = 250;
    // 600 pieces take children for 250, 250 and 100. If the second child ends with status 3, the
    // result is 250 + 3 - 1 = 252, the index in the whole list.
    for (std::size_t from = 0; from < paths.size(); from += kMostPieces) {
        const std::size_t count = std::min(paths.size() - from, kMostPieces);
        const pid_t child = ::fork();
        if (child < 0)
            return kJudgeFailed;
        if (child == 0) {
            // Groups first, then the group id, and the user last: once the process is no longer
            // root it may not change the others. All three ids of each kind are set, so nothing of
            // root's remains, and faccessat, which judges by the real ids, asks as the member.
            if (::setgroups(member.groups.size(), member.groups.data()) != 0 ||
                ::setresgid(member.gid, member.gid, member.gid) != 0 ||
                ::setresuid(member.uid, member.uid, member.uid) != 0)
                ::_exit(kCannotBecome);
            // Leaves through _exit, as the other ends of the child do, so the exit handlers and
            // buffered output copied from the parent do not run a second time.
            for (std::size_t i = 0; i < count; ++i)
                if (::faccessat(AT_FDCWD, paths[from + i].constData(), pieces[from + i].access, 0) != 0)
                    ::_exit(static_cast<int>(i) + 1);
            // Only the child with the last batch opens the database, and only after all its pieces
            // passed. Earlier batches have passed by then too, since a refusal there returns
            // before the next fork.
            if (database && from + count == paths.size()) {
                try {
                    const QString password = mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey),
                                                                  QString::fromLatin1(mdMain::kDatabasePassword), {});
                    dao::Workspace workspace(QString(), QStringLiteral("admin"));
                    workspace.OpenDatabase(*database, false, true, QStringLiteral(";pwd=") + password)->Close();
                } catch (...) {
                    ::_exit(kUnopened);
                }
            }
            ::_exit(0);
        }
        constexpr int kWaitSteps = 1000;   // 10 s in all
        int status = 0;
        pid_t done = 0;
        for (int step = 0; step < kWaitSteps && done == 0; ++step) {
            // waitpid with WNOHANG returns 0 while the child still runs, so the loop sleeps 10 ms
            // and asks again. An error gives -1, which also ends the loop and is told as a failed
            // judgement below.
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                ::usleep(10000);
        }
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kJudgeFailed;
        }
        // A child killed by a signal has no exit status to read, so that is sorted out together
        // with the identity it could not take, before the status is used as an index.
        if (done != child || !WIFEXITED(status) || WEXITSTATUS(status) == kCannotBecome)
            return kJudgeFailed;
        if (WEXITSTATUS(status) == kUnopened)
            return kDatabaseUnopened;
        if (WEXITSTATUS(status) != 0)
            return static_cast<int>(from) + WEXITSTATUS(status) - 1;
    }
    return -1;
}

// "/", then every folder down to `path` itself.
void addFolders(std::vector<Piece>& pieces, const QString& path) {
    // Goes from the path upwards and prepends, so the pieces run from the top down: /srv/welka
    // gives "/", /srv, /srv/welka. The first refused piece is then the topmost folder that stops
    // the member.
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

// Has three kinds of answer: a refusal; an empty refusal with `out` filled, when a closed home is
// in the way and the data or the settings should lie elsewhere; or an empty refusal with `out`
// untouched, when every member gets through. A caller has to look at both.
Refusal WhyMembersCannotReach(const Installation& installation, OutOfTheWay& out) {
    // The settings file's folders, the name in NetPath up to the data
    // folder, and the folders above the folder behind it.
    std::vector<Piece> pieces;
    addFolders(pieces, QFileInfo(installation.settingsFile).path());
    // Pieces below this index belong to the way to the settings file, those from it on to the data
    // folder. The message uses it to say which of the two the member cannot reach.
    const std::size_t settingsPieces = pieces.size();
    addFolders(pieces, QFileInfo(installation.named).path());
    // Only the folders above the data folder are asked, not the folder itself, since its group and
    // mode are what --group sets.
    addFolders(pieces, QFileInfo(installation.folder).path());
    for (const Member& member : membersOf(installation.group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == -1)
            continue;
        if (refused == kJudgeFailed)
            return {QStringLiteral("Cannot judge the way as the member %1.").arg(Shown(member.name))};
        const QString blocked = pieces[static_cast<std::size_t>(refused)].path;
        const QString what = static_cast<std::size_t>(refused) < settingsPieces
                                 ? QStringLiteral("the settings file %1").arg(Shown(installation.settingsFile))
                                 : QStringLiteral("the data folder %1").arg(Shown(installation.named));
        struct stat s {};
        ::stat(QFile::encodeName(blocked).constData(), &s);
        const QString why = QStringLiteral("The member %1 cannot pass the folder %2 (mode %3, user %4, group %5) on "
                                           "the way to %6.")
                                .arg(Shown(member.name), Shown(blocked), modeText(s), userOf(s.st_uid),
                                     groupOf(s.st_gid), what);
        uid_t homeOwner = 0;
        const QString home = homeOf(blocked, &homeOwner);
        if (!home.isEmpty()) {
            // The data folder itself lies in the closed home, so the settings alone cannot solve
            // it. whyNotOutOfTheHome decides whether the folder may move; if so, `out` carries the
            // reason.
            if (installation.folder.startsWith(home + QLatin1Char('/')) || installation.folder == home) {
                const QString inHome = why + QStringLiteral(" It lies in the home folder %1, which stays closed.")
                                                 .arg(Shown(home));
                if (Refusal notOwn = whyNotOutOfTheHome(inHome, installation, home, homeOwner); notOwn.Refused())
                    return notOwn;
                out = {inHome};
                return {};
            }
            const QString closed =
                why + QStringLiteral(" It is the home folder %1 or lies in it, which stays closed.").arg(Shown(home));
            // Here the data folder lies outside the home that stops the member. If it exists, the
            // case is handed on in `out` with the second value set; if not, the steps for settings
            // beside the data are printed.
            if (struct stat folder {}; ::lstat(QFile::encodeName(installation.folder).constData(), &folder) == 0) {
                out = {closed, true};
                return {};
            }
            return besideTheData(closed, installation);
        }
        StepWriter steps(RootAlone());
        // With an access control list, a member whose group has an entry is judged by the group
        // entries, and opening the folder to others would not help her. The step therefore adds an
        // entry for the group.
        if (SettingsChecks::HasAccessControlList(blocked, SettingsChecks::Follow::Link)) {
            steps.Line(QStringLiteral("setfacl -m %1 %2")
                           .arg(steps.Word(QStringLiteral("g:") + QString::fromStdString(
                                                                      rt::GroupName(installation.group)) +
                                           QStringLiteral(":x")),
                                steps.Path(blocked)));
            return steps.Refuse(why + QStringLiteral(" Its access control list keeps the group out; let the group pass:"));
        }
        // Execute alone lets everyone pass the folder to a name they know, without listing what it
        // holds.
        steps.Line(QStringLiteral("chmod o+x %1").arg(steps.Path(blocked)));
        return steps.Refuse(why + QStringLiteral(" Keep the data folder elsewhere, or let everyone pass that folder:"));
    }
    return {};
}

QString WhyMembersCannotStart(unsigned int group, const QString& script, const QString& program,
                              const QString& folder) {
    std::vector<Piece> pieces;
    addFolders(pieces, QFileInfo(script).path());
    // Read is enough for the script, as it is started as an argument to bash; the program is run
    // itself and needs execute.
    pieces.push_back({script, R_OK});
    addFolders(pieces, QFileInfo(program).path());
    pieces.push_back({program, X_OK});
    for (const Member& member : membersOf(group, pieces)) {
        const int refused = firstRefused(member, pieces);
        if (refused == -1)
            continue;
        // A failed judgement has no index to name a piece with, so the message speaks of the
        // checkout in general.
        const QString where = refused == kJudgeFailed ? QStringLiteral("the checkout")
                                                      : Shown(pieces[static_cast<std::size_t>(refused)].path);
        return QStringLiteral("The member %1 cannot reach %2, so no member can start the program with %3 and the build "
                              "it names. The checkout and its build must lie where the members may read them (not in "
                              "root's home or any home closed to them); build it there, and every member starts the "
                              "program with WELKA_DATA=%4 bash tools/start.sh from it.")
            .arg(Shown(member.name), where, Shown(script), Shown(folder));
    }
    return {};
}

// Narrower than ResolveDataFolder, which also follows links of the user running the tool and of
// the folder's owner: here only root's links pass, because each member's program has to follow the
// name as well. The remedy names the real folder, which needs no link.
Refusal WhyNetPathRefused(const Installation& installation) {
    const rt::FileFailure failure = rt::OthersLinkOnTheWay(
        QFile::encodeName(installation.named).toStdString(), [](const struct stat& link) { return link.st_uid == 0; });
    if (failure.part != rt::FileFailure::Part::OthersLink)
        return {};
    StepWriter steps(RootAlone());
    SetNetPathStep(steps, installation.settingsFile, installation.folder);
    return steps.Refuse(QStringLiteral("NetPath names %1, which passes the link %2 of the user %3: every member's "
                                       "program follows only root's links there (and her own), so the others could "
                                       "not start. Name the folder itself in NetPath:")
                            .arg(Shown(installation.named), Shown(QFile::decodeName(failure.link.c_str())),
                                 userOf(failure.owner)));
}

Refusal WhyHomeShared(const QString& folder) {
    // For "/" no second slash is added, since "//" would match no home at all.
    const QString inside = folder == QStringLiteral("/") ? folder : folder + QLatin1Char('/');
    QStringList homes;
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        // Where the home is now: a link to it counts as the home.
        const QString home = QFileInfo(QFile::decodeName(user->pw_dir)).canonicalFilePath();
        // Catches both directions that matter: the folder is a home, or a home lies below it. With
        // /srv/ann as a home, /srv is refused and /srv/welka is not. A home that does not exist
        // has an empty canonical path and is passed over, and "/" as a home counts only where the
        // data folder is "/" itself.
        if (!home.isEmpty() && (home == folder || (home.startsWith(inside) && home != QStringLiteral("/"))))
            homes << QStringLiteral("%1 (of the user %2)").arg(Shown(home), userOf(user->pw_uid));
    }
    ::endpwent();
    if (homes.isEmpty())
        return {};
    homes.removeDuplicates();
    return {QStringLiteral("The data folder %1 is a home folder or holds one: %2. --group would give its owner's files "
                           "to the group, his own settings and keys among them. Nothing was changed. Keep the data "
                           "folder in a folder of its own (as /srv/welka), which no home lies in, and name that.")
                .arg(Shown(folder), homes.join(QStringLiteral(", ")))};
}

// The last check, after the sharing: it asks as each member for every piece the program needs and
// returns the first failure in words, or an empty string. It changes nothing and prints no steps.
QString WhatMembersCannotUse(const Installation& installation, const JudgedFolder& judged) {
    std::vector<Piece> pieces{{installation.settingsFile, R_OK},
                              {installation.named, R_OK | W_OK | X_OK},
                              {installation.folder, R_OK | W_OK | X_OK}};
    const QString drawings = DataFiles::DrawingsFolder(installation.folder);
    if (QFileInfo::exists(drawings))
        pieces.push_back({drawings, R_OK | W_OK | X_OK});
    // Root's links other than the database's are left as they are, and so
    // is what they lead to. The entries are those the folders hold now, as
    // listed from the folders judged.
    const QString database = DataFiles::DatabaseFile(installation.folder);
    const auto addFiles = [&](int folder, const QString& in) {
        std::vector<std::string> names;
        namesIn(folder, names);
        for (const std::string& name : names) {
            struct stat s {};
            const QString path = in + QLatin1Char('/') + QFile::decodeName(name.c_str());
            // Files are asked for reading and writing. Links are left out except the database's
            // own name, which the program must be able to open whether it is a file or root's
            // link.
            if (::fstatat(folder, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(s.st_mode) &&
                (path == database || !S_ISLNK(s.st_mode)))
                pieces.push_back({path, R_OK | W_OK});
        }
    };
    addFiles(judged.folder.fd(), installation.folder);
    struct stat seen {};
    // Flags of 0 follow a link, so a database behind root's link counts as there. Without a
    // database the member is not asked to open one, as in a folder that is still empty.
    const bool databaseThere = ::fstatat(judged.folder.fd(), DataFiles::kDatabaseFileName, &seen, 0) == 0;
    if (judged.drawings.fd() >= 0)
        addFiles(judged.drawings.fd(), drawings);
    else if (const rt::OpenFolder administrators(::open(QFile::encodeName(drawings).constData(),
                                                        O_PATH | O_DIRECTORY | O_CLOEXEC));
             administrators.fd() >= 0)
        addFiles(administrators.fd(), drawings);   // root's link, judged before
    for (const Member& member : membersOf(installation.group, pieces)) {
        // The result is sorted out by its negative values first; only a value from 0 on is an
        // index into `pieces`.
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

namespace {

// Whether every folder from "/" down to `path`'s folder is root's.
bool rootsAllTheWay(const QString& path) {
    // Begins at the folder that holds `path`; the owner of `path` itself is for the caller to
    // check. lstat makes a link on the way count as a failure, so the path has to be canonical.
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
    // Hidden and System are needed: without them QDir leaves out dot files, dangling links and
    // special files, and just those would have to fail this check. An empty folder passes.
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
    // QD000123.QMV and QP1234567.QMV match; QD12345.QMV has too few digits, and small letters do
    // not match. The expression is built once and kept.
    static const QRegularExpression drawing(QStringLiteral("^Q[DP][0-9]{6,}\\.QMV$"));
    return drawing.match(name).hasMatch();
}

// Whether the file system says what `held` holds (judged as `judged`)
// may not be changed (chattr +i, +a).
bool unchangeable(int held, const struct stat& judged) {
    // The flags cannot be read through an O_PATH descriptor, so the entry is opened anew against
    // its judged stat result. Where it cannot be opened, or the file system has no such flags, the
    // answer is false.
    const rt::OpenFolder fd(RootHands::Reopen(held, judged));
    int flags = 0;
    return fd.fd() >= 0 && ::ioctl(fd.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

// Devices and a Drawings folder of another user are refused at once. Other obstacles are gathered
// in `why` and `steps`, while what the tool can mend goes into `plan`. The plan is filled along
// the way, so it is meant for use only when the refusal comes back empty.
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
    // Filled once and not changed afterwards: `lockEntry` below points into it, and adding entries
    // could move them.
    std::vector<Entry> entries;
    for (const JudgedEntry& entry : judged.entries)
        entries.push_back({judged.PathOf(entry), entry.name, entry.s, entry.inDrawings});
    const bool drawingsFolder = judged.drawings.fd() >= 0;

    // Links: every one that is not root's is removed.
    for (const Entry& entry : entries) {
        // Root's links stay and are judged further below. The entry's own owner counts here, not
        // that of the file it leads to.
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
        // Only links of root's go on from here. A real folder or file is shared by the plan, and
        // another user's link is already set to be removed.
        if (::lstat(QFile::encodeName(path).constData(), &own) != 0 || !S_ISLNK(own.st_mode) || own.st_uid != 0)
            continue;
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &target) != 0) {
            why << QStringLiteral("%1 is a link that leads nowhere (%2).").arg(Shown(path), Shown(linkText(path)));
            continue;
        }
        // The folder that holds the database matters as much as the file, because the lock file
        // and the journal are made beside it.
        const QString beside = QFileInfo(real).path();
        struct stat besideStat {};
        ::stat(QFile::encodeName(beside).constData(), &besideStat);
        const bool isDrawings = path == drawings;
        // All the bits of the mask must be set and the group must be the right one. A Drawings
        // target with the group and mode 2770 is ready; with 0770 it is not, as new files would
        // not get the folder's group.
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
        // Each condition keeps the printed command from handing over something unknown: the target
        // is root's, so is every folder above it, nobody else may write where the command works,
        // and the contents are limited to names that belong there.
        const bool sound = target.st_uid == 0 && rootsAllTheWay(real) &&
                           !SettingsChecks::WritersOf(walked, walkedStat).Any() &&
                           (isDrawings ? S_ISDIR(target.st_mode) && holdsOnlyRootsFiles(real, drawingName)
                                       : S_ISREG(target.st_mode) && besideStat.st_uid == 0 &&
                                             holdsOnlyRootsFiles(beside, [&fileName](const QString& name) {
                                                 // For a database file named data, only data,
                                                 // data.lock and data-journal may lie beside it.
                                                 // Anything else in that folder would be opened to
                                                 // the group along with it, so it stops the command.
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
            // The group is set first, so the rights that follow open the folder to the new group
            // and not to the one it had. Files get read and write through find, without the
            // execute and setgid bits meant for the folder.
            steps.Line(QStringLiteral("chgrp -R %1 %2 && chmod g+rwxs,o-rwx %2 && find %2 -type f -exec chmod g+rw {} +")
                           .arg(steps.Word(group), word));
        } else {
            why << link + QStringLiteral(" The step gives the group the file and its folder %1, where its lock file "
                                         "lies: its members may then change the file and make and delete files in "
                                         "that folder, and nobody else may enter it.")
                              .arg(Shown(beside));
            // The same order, for one folder and one file. There is no -R here: only the folder
            // and the database itself are changed.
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
        // A lock file with several names is not copied but removed further below, since its
        // content is of no use to another file.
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
        // Returns before the flags are looked at; the words gathered about root's links are
        // included, but without their steps.
        return {why.join(QLatin1Char(' ')) + QStringLiteral(" Nothing was changed.")};
    }
    // Removed both when the lock file itself has several names and when the database has: a
    // database that gets a file of its own must not go on sharing a lock with the old one. Without
    // a regular lock file there is nothing to remove.
    if ((databaseNames != nullptr || lockNames) && lockEntry != nullptr)
        plan.changes.push_back({Change::Kind::Remove, false, lockEntry->name, lockEntry->s, lock,
                                QStringLiteral("the database's lock file, which the program makes anew, %1.")
                                    .arg(lockNames ? QStringLiteral("had more than one name")
                                                   : QStringLiteral("belonged to the database's other names"))});
    // chattr +i or +a on what --group changes.
    const QString fixedWhy = QStringLiteral("the file system kept it from being changed (chattr +i or +a), so "
                                            "--group would have stopped half-way.");
    // These entries are added last, yet ActInside carries them out first, so that the copies and
    // removals planned above are not stopped by the flags.
    if (unchangeable(judged.folder.fd(), judged.folderStat))
        plan.changes.push_back({Change::Kind::Flags, false, {}, judged.folderStat, folder, fixedWhy});
    if (drawingsFolder && unchangeable(judged.drawings.fd(), judged.drawingsStat))
        plan.changes.push_back({Change::Kind::Flags, true, {}, judged.drawingsStat, drawings, fixedWhy});
    for (const Entry& entry : entries) {
        if (!S_ISREG(entry.s.st_mode))
            continue;
        // Opened from the held folder without following a link. Reopen gets the judged stat result
        // as well, so the flags asked for are those of the entry judged.
        const rt::OpenFolder held(::openat(entry.inDrawings ? judged.drawings.fd() : judged.folder.fd(),
                                           entry.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (held.fd() >= 0 && unchangeable(held.fd(), entry.s))
            plan.changes.push_back({Change::Kind::Flags, entry.inDrawings, entry.name, entry.s, entry.path, fixedWhy});
    }
    // Held in a shared pointer because the plan keeps it beyond this function: ActInside lifts the
    // flags through this very descriptor. O_NOFOLLOW with the check for a regular file leaves a
    // link at that name alone.
    auto settings = std::make_shared<rt::OpenFolder>(
        ::open(QFile::encodeName(installation.settingsFile).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat settingsStat {};
    if (settings->fd() >= 0 && ::fstat(settings->fd(), &settingsStat) == 0 && S_ISREG(settingsStat.st_mode) &&
        unchangeable(settings->fd(), settingsStat)) {
        plan.settings = settings;
        plan.settingsStat = settingsStat;
    }
    if (why.isEmpty())
        return {};
    // Reached with the reasons about root's links, so the refusal carries the commands gathered in
    // `steps` for those links that could be opened to the group.
    return steps.Refuse(why.join(QLatin1Char(' ')) + QStringLiteral(" Nothing was changed."));
}

}  // namespace InstallationWay
