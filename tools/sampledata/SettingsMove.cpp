#include "SettingsMove.h"
#include "Looks.h"

#include "SettingsCopy.h"
#include "SettingsChecks.h"
#include "platform/settings/Settings.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Looks;

namespace SettingsMove {

namespace {

using InstallationWay::Refusal;
using InstallationWay::Shown;
using InstallationWay::StepWriter;
using InstallationWay::Trusted;
using Use = StepWriter::Use;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }
QString userOf(uid_t user) { return Shown(QString::fromStdString(rt::UserName(user))); }
QString cause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The link `name` in `folder` as its text reads.
QString linkText(int folder, const char* name) {
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(folder, name, text.data(), text.size() - 1);
    return length > 0 ? QFile::decodeName(QByteArray(text.data(), static_cast<int>(length))) : QString();
}


// Why someone but the owner of what `fd` holds (as `s` shows it) may write
// it, naming it `shown`.
QString othersMayWrite(int fd, const struct stat& s, const QString& shown) {
    const QString path = QString::fromStdString(rt::DescriptorPath(fd));
    // Told first: with a list, the group's mode bits are only its mask.
    if (SettingsChecks::HasAccessControlList(path, SettingsChecks::Follow::Link))
        return shown + QStringLiteral(" carries an access control list (ACL), which the check does not read");
    // No list, so the mode bits tell it.
    if (SettingsChecks::WritersOf(path, s).Any())
        return QStringLiteral("others may write %1").arg(shown);
    return {};
}

// Why the entry `fd` (as `s` shows it), named `path`, or anything below it
// could have been put there by a user other than root or `owner`. Every
// entry is opened by its descriptor without following a link, and judged
// as so opened.
QString whyForeign(int fd, const struct stat& s, const QString& path, uid_t owner, const QString& top) {
    const QString shown = Shown(path);
    if (S_ISLNK(s.st_mode))
        return QStringLiteral("%1 is a link").arg(shown);
    if (!S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode))
        return QStringLiteral("%1 is no regular file or folder").arg(shown);
    if (s.st_uid != 0 && s.st_uid != owner)
        return QStringLiteral("%1 belongs to the user %2").arg(shown, userOf(s.st_uid));
    if (const QString why = othersMayWrite(fd, s, shown); !why.isEmpty())
        return why;
    if (!S_ISDIR(s.st_mode))
        return {};
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (folder == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return QStringLiteral("%1 cannot be read through").arg(Shown(top));
    }
    QString why;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const QString below = path + QLatin1Char('/') + QFile::decodeName(entry->d_name);
        const rt::OpenFolder opened(::openat(fd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat seen {};
        why = opened.fd() < 0 || ::fstat(opened.fd(), &seen) != 0
                  ? QStringLiteral("%1 cannot be read through").arg(Shown(top))
                  : whyForeign(opened.fd(), seen, below, owner, top);
        if (!why.isEmpty())
            break;
    }
    ::closedir(folder);
    return why;
}

// The folder `path` leads to, opened O_PATH; -1 (errno) where it is none.
rt::OpenFolder heldFolder(const QString& path) {
    rt::OpenFolder folder = steps::OpenPath(pathBytes(path), true);
    struct stat seen {};
    if (folder.fd() >= 0 && (::fstat(folder.fd(), &seen) != 0 || !S_ISDIR(seen.st_mode))) {
        errno = ENOTDIR;
        folder.reset(-1);
    }
    return folder;
}

// The settings an earlier set-up left in "<data folder>/etc", as judged:
// the data folder and "etc" held open, so that the move takes what was
// judged or nothing.
struct OldSettings {
    rt::OpenFolder data, etc;
    struct stat dataSeen {}, etcSeen {};
    QString why;   // empty: they may move
};

OldSettings judgeOld(const QString& dataFolder) {
    OldSettings old;
    // The data folder may be reached through a link; nothing below it is followed.
    old.data = steps::OpenPath(pathBytes(dataFolder), true);
    if (old.data.fd() < 0 || ::fstat(old.data.fd(), &old.dataSeen) != 0 || !S_ISDIR(old.dataSeen.st_mode)) {
        old.why = QStringLiteral("the data folder %1 cannot be read").arg(Shown(dataFolder));
        return old;
    }
    old.why = othersMayWrite(old.data.fd(), old.dataSeen, QStringLiteral("the data folder %1").arg(Shown(dataFolder)));
    if (!old.why.isEmpty())
        return old;
    const QString path = dataFolder + QStringLiteral("/etc");
    old.etc.reset(::openat(old.data.fd(), "etc", O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (old.etc.fd() < 0 || ::fstat(old.etc.fd(), &old.etcSeen) != 0) {
        old.why = QStringLiteral("%1 cannot be read through").arg(Shown(path));
        return old;
    }
    old.why = whyForeign(old.etc.fd(), old.etcSeen, path, old.dataSeen.st_uid, path);
    return old;
}

void tell(const Refusal& said) {
    std::fprintf(stderr, "%s\n", qPrintable(said.why));
    for (const QString& step : said.steps)
        std::fprintf(stderr, "  %s\n", qPrintable(step));
}

// Moves the judged "etc" to `settingsFolder` (an empty folder there is
// replaced); what is said about it goes to the standard error. True when
// it moved.
bool moveOld(const OldSettings& old, const QString& from, const QString& settingsFolder) {
    const QString to = QDir::cleanPath(settingsFolder);
    const rt::OpenFolder above = heldFolder(QFileInfo(to).path());
    const QByteArray name = encoded(QFileInfo(to).fileName());
    // Never over a name: an empty folder in the way is no settings folder.
    if (above.fd() >= 0 && ::renameat2(old.data.fd(), "etc", above.fd(), name.constData(), RENAME_NOREPLACE) == 0) {
        struct stat moved {};
        if (::fstatat(above.fd(), name.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
            moved.st_dev == old.etcSeen.st_dev && moved.st_ino == old.etcSeen.st_ino) {
            std::fprintf(stderr, "The machine-wide settings moved from %s to %s.\n", qPrintable(Shown(from)),
                         qPrintable(Shown(to)));
            return true;
        }
        // Someone who may write the data folder put another "etc" in its
        // place after the judgement: it goes back, unread, or at least out
        // of the settings' place, so that no later start takes it.
        const QByteArray aside = name + ".unjudged";
        if (::renameat2(above.fd(), name.constData(), old.data.fd(), "etc", RENAME_NOREPLACE) == 0) {
            std::fprintf(stderr, "%s changed while it was moved to %s: nothing was moved. Start again.\n",
                         qPrintable(Shown(from)), qPrintable(Shown(to)));
        } else if (::renameat2(above.fd(), name.constData(), above.fd(), aside.constData(), RENAME_NOREPLACE) == 0) {
            std::fprintf(stderr, "%s changed while it was moved to %s: what came instead was set aside as %s, "
                                 "unread. Check who put it there, then start again.\n",
                         qPrintable(Shown(from)), qPrintable(Shown(to)), qPrintable(Shown(to + ".unjudged")));
        } else {
            std::fprintf(stderr, "%s changed while it was moved to %s, and what came instead could not be moved "
                                 "out of its place: remove %s by hand after checking who put it there; nothing "
                                 "starts until then.\n",
                         qPrintable(Shown(from)), qPrintable(Shown(to)), qPrintable(Shown(to)));
        }
        return false;
    }
    const int error = errno;
    if (error == ENOTEMPTY || error == EEXIST || error == ENOTDIR || error == EISDIR) {
        std::fprintf(stderr, "Cannot move %s to %s: %s is in the way.\n", qPrintable(Shown(from)),
                     qPrintable(Shown(to)), qPrintable(Shown(to)));
        return false;
    }
    // Another file system, or a data folder this user may not write: its
    // owner or root moves them, as judged.
    StepWriter steps(InstallationWay::RootAlone());
    steps.Line(QStringLiteral("mv -T %1 %2").arg(steps.Path(from), steps.Path(to, Use::Made)));
    const QString who = old.dataSeen.st_uid == 0
                            ? QStringLiteral("Root")
                            : QStringLiteral("The data folder's owner %1 or root").arg(userOf(old.dataSeen.st_uid));
    tell(steps.Refuse(QStringLiteral("The machine-wide settings in %1 may move to %2, but the tool could not move them "
                                     "(%3). %4 moves them:")
                          .arg(Shown(from), Shown(to), cause(error), who)));
    return false;
}

// The first folder on the way to `folder` that this user may not pass;
// empty where there is none, or a name on the way is missing or no folder.
QString closedOnTheWay(const QString& folder) {
    QString at;
    for (const std::string& name : rt::PathNames(encoded(folder).toStdString())) {
        at += QLatin1Char('/') + QFile::decodeName(name.c_str());
        struct stat s {};
        if (statAt(at, true, &s) != 0 || !S_ISDIR(s.st_mode))
            return {};
        if (accessAt(at, X_OK) != 0)
            return at;
    }
    return {};
}

// Why the program would not take the settings `file`, as its judge of
// their way says (settings::MachineSettingsRefusal), in the tool's words.
QString whyNotTaken(const settings::Refusal& refusal) {
    using Cause = settings::Refusal::Cause;
    const QString at = Shown(refusal.at);
    const QString kind = QString::fromStdString(rt::KindName(refusal.kind));
    switch (refusal.cause) {
    case Cause::OthersLink:
        return QStringLiteral("the way to them leads through the link %1 of the user %2").arg(at, userOf(refusal.owner));
    case Cause::OthersFolder:
        return QStringLiteral("the way to them passes the folder %1 of the user %2").arg(at, userOf(refusal.owner));
    case Cause::OpenFolder:
        return QStringLiteral("the way to them passes the folder %1 of the user %2, which others may write too")
            .arg(at, userOf(refusal.owner));
    case Cause::OthersFile:
        return QStringLiteral("the file %1 belongs to the user %2").arg(at, userOf(refusal.owner));
    case Cause::NotRegular:
        return QStringLiteral("at the file's place %1 stands %2").arg(at, kind);
    case Cause::NotFolder:
        return QStringLiteral("%1 on the way to them is no folder but %2")
            .arg(at, refusal.kind == S_IFREG ? QStringLiteral("a regular file") : kind);
    case Cause::Loop:
        return QStringLiteral("the way to them leads through the link %1, and the links from there go round in a loop "
                              "(more than 40 in a row)")
            .arg(at);
    case Cause::TooLarge:
        return QStringLiteral("the file %1 is %2 bytes, far more than any settings file of the program")
            .arg(at)
            .arg(refusal.size);
    case Cause::OpenFile: {
        steps::Writers writers;
        writers.group = refusal.group;
        writers.everyone = refusal.everyone;
        writers.listed = refusal.listed;
        writers.users = refusal.users;
        struct stat s {};
        s.st_gid = refusal.gid;
        return QStringLiteral("the file %1 of the user %2 may be written by others too: %3")
            .arg(at, userOf(refusal.owner), steps::WhoWrites(writers, s));
    }
    }
    return {};
}

// The program's judge of the settings `file`: where it would refuse them,
// nothing starts, and the refusal names what it names.
bool refusedAsTheProgramWould(const QString& file) {
    const std::optional<settings::Refusal> refusal = settings::MachineSettingsRefusalAt(file);
    if (!refusal)
        return false;
    const QString why = QStringLiteral("The machine-wide settings %1 (the data folder and the database password) are "
                                       "not taken: %2. Nothing is started.")
                            .arg(Shown(file), whyNotTaken(*refusal));
    if (refusal->cause != settings::Refusal::Cause::OpenFile) {
        tell({why + QStringLiteral(" Whoever set up the installation puts them right there, as a regular file of "
                                   "root's in folders nobody else may write.")});
        return true;
    }
    // A command for root only where root alone holds every name on its way.
    StepWriter steps(Trusted{{0}});
    // The file as the set-up writes it: its group reads it where it shares it.
    const struct passwd* owner = ::getpwuid(refusal->owner);
    const bool shared = owner == nullptr || owner->pw_gid != refusal->gid;
    steps.Line(QStringLiteral("chmod %1 %2").arg(shared ? QStringLiteral("640") : QStringLiteral("600"),
                                                 steps.Path(refusal->at)));
    tell(steps.Refuse(why + QStringLiteral(" Whoever may write them could put settings of his own there (his data "
                                           "folder, his password). Root checks what they hold, then takes the right "
                                           "to write them from all but their owner:")));
    return true;
}

}  // namespace

QString WhyNotMovable(const QString& dataFolder) { return judgeOld(dataFolder).why; }

Start CheckStart(const QString& settingsFolder, const QString& dataFolder) {
    const QString settings = QDir::cleanPath(settingsFolder);
    const QString data = QDir::cleanPath(dataFolder);
    const QString file = settings + QStringLiteral("/welka2000/machine.conf");
    const QString old = data + QStringLiteral("/etc");

    // Its owner could point it at settings of his (his data folder, his
    // password) whenever he likes: nothing is moved there or read from there.
    // The step is for root, whose hands it may not lend to this user.
    if (const rt::FileFailure link = rt::OthersLinkOnTheWay(encoded(file).toStdString());
        link.part == rt::FileFailure::Part::OthersLink) {
        const QString others = QFile::decodeName(link.link.c_str());
        StepWriter steps(InstallationWay::RootAlone());
        steps.Line(QStringLiteral("rm %1").arg(steps.Path(others, Use::Removed)));
        tell(steps.Refuse(QStringLiteral("The machine-wide settings %1 (the data folder and the database password) are "
                                         "reached through the link %2 of the user %3, who could point it at settings "
                                         "of his own. Nothing is started: the program reads no settings through "
                                         "another user's link. Root checks who put it there and removes it:")
                              .arg(Shown(file), Shown(others), userOf(link.owner))));
        return Start::Refused;
    }
    struct stat seen {};
    // What stands there (a loop of links too) is judged as the program
    // judges it; a file that cannot be looked up is told below.
    const bool standsThere = statAt(file, true, &seen) == 0 || errno == ELOOP || errno == ENOTDIR;
    if (standsThere && refusedAsTheProgramWould(file))
        return Start::Refused;
    const bool oldThere = statAt(old, &seen) == 0;
    const auto leaveOld = [&](const QString& taken) {
        if (oldThere)
            std::fprintf(stderr, "%s, where an earlier set-up kept the machine-wide settings, is neither read nor moved: "
                                 "the program takes those in %s.\n",
                         qPrintable(Shown(old)), qPrintable(Shown(taken)));
    };
    if (statAt(file, true, &seen) == 0) {
        leaveOld(file);
        return Start::SettingsFolder;
    }
    // They may well be there: the program would take the system's settings
    // instead, with another password or data folder, and say nothing of these.
    if (const QString closed = closedOnTheWay(settings + QStringLiteral("/welka2000")); !closed.isEmpty()) {
        struct stat s {};
        statAt(closed, true, &s);
        std::fprintf(stderr,
                     "The machine-wide settings %s (the data folder and the database password) cannot be looked up: "
                     "the user %s may not pass the folder %s (owner %s, group %s, mode %s). Whoever set up the "
                     "installation tells its users which data folder to give in WELKA_DATA; that folder and its "
                     "settings beside it lie where every user of the installation may pass.\n",
                     qPrintable(Shown(file)), qPrintable(userOf(::geteuid())), qPrintable(Shown(closed)),
                     qPrintable(userOf(s.st_uid)), qPrintable(Shown(QString::fromStdString(rt::GroupName(s.st_gid)))),
                     qPrintable(QStringLiteral("%1").arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'))));
        return Start::Refused;
    }
    // Settings found elsewhere are the installation's: what lies in the
    // data folder, which its members may write, stops nobody.
    if (const QString elsewhere = settings::MachineSettingsFile(); existsAt(elsewhere)) {
        leaveOld(elsewhere);
        return Start::Session;
    }
    if (!oldThere)
        return Start::Session;
    const OldSettings judged = judgeOld(data);
    if (!judged.why.isEmpty()) {
        std::fprintf(stderr,
                     "The machine-wide settings are in %s, inside the data folder %s, but %s: another user could have "
                     "put them there, or could put others in their place before they are moved, so nothing is moved "
                     "or started, and no command is given for them. An administrator checks "
                     "%s/welka2000/machine.conf (NetPath, the database password and the file's owner) and, where they "
                     "are the installation's, writes them anew in %s, beside the data folder, where members cannot "
                     "replace them.\n",
                     qPrintable(Shown(old)), qPrintable(Shown(data)), qPrintable(judged.why), qPrintable(Shown(old)),
                     qPrintable(Shown(file)));
        return Start::Refused;
    }
    return moveOld(judged, old, settings) ? Start::SettingsFolder : Start::Refused;
}

void NameOldSettings(const InstallationWay::Installation& installation, const InstallationWay::JudgedFolder& judged,
                     InstallationWay::Plan& plan) {
    for (const InstallationWay::JudgedEntry& entry : judged.entries) {
        if (entry.inDrawings || entry.name != "etc")
            continue;
        plan.notes << QStringLiteral("%1 (of the user %2) is left where it is: the tool did not make it, and the "
                                     "program reads the settings beside the data folder (%3), never those in it. Once "
                                     "the group may write the data folder, any member could change what it holds: "
                                     "nothing there is to be taken for the installation's.")
                          .arg(Shown(judged.PathOf(entry)), userOf(entry.s.st_uid), Shown(installation.settingsFile));
    }
}

Refusal CopySettings(const QString& from, uid_t owner, const QString& to) {
    const QString etc = QFileInfo(QFileInfo(to).path()).path();
    const QString nothing = QStringLiteral(" Nothing was copied.");
    const auto words = [&nothing](QString why) {
        why[0] = why[0].toUpper();
        return Refusal{why + QLatin1Char('.') + nothing};
    };
    // One look at the name, no link followed: what it met is what is told,
    // and read through that same descriptor.
    const rt::OpenFolder held = steps::OpenPath(pathBytes(from), false);
    struct stat s {};
    if (held.fd() < 0 || ::fstat(held.fd(), &s) != 0)
        return {QStringLiteral("The settings file %1 cannot be read: %2.%3").arg(Shown(from), cause(errno), nothing)};
    if (S_ISLNK(s.st_mode)) {
        StepWriter steps(InstallationWay::RootAlone());
        steps.Line(QStringLiteral("rm %1").arg(steps.Path(from, Use::Removed)));
        return steps.Refuse(QStringLiteral("The settings file %1 is a symbolic link of the user %2 to %3, not the "
                                           "file judged: the copy follows no link, and what it leads to is not "
                                           "the installation's.%4 Check who put it there and remove it (as "
                                           "root), then run --group again:")
                                .arg(Shown(from), userOf(s.st_uid), Shown(linkText(held.fd(), "")), nothing));
    }
    if (!S_ISREG(s.st_mode))
        return {QStringLiteral("%1 is no regular file.%2 Put the installation's settings file there, then run --group "
                               "again.")
                    .arg(Shown(from), nothing)};
    if (s.st_nlink != 1)
        return {QStringLiteral("The settings file %1 has %2 names (hard links): through another name it may be changed "
                               "where nobody looks, and it may be another folder's file.%3 Give it one name of its own "
                               "(a copy), then run --group again.")
                    .arg(Shown(from))
                    .arg(s.st_nlink)
                    .arg(nothing)};
    if (s.st_uid != owner)
        return {QStringLiteral("The settings file %1 belongs to the user %2, not to %3, whose file was judged: it was "
                               "replaced since.%4 Check it, then run --group again.")
                    .arg(Shown(from), userOf(s.st_uid), userOf(owner), nothing)};
    QByteArray content;
    if (const QString why = SettingsCopy::ReadSettings(held.fd(), s, Shown(from), content); !why.isEmpty())
        return words(why);
    // The settings folder, its welka2000 and the file, each made new and
    // reached by the descriptor of the one above.
    const rt::OpenFolder above = heldFolder(QFileInfo(etc).path());
    if (above.fd() < 0)
        return {QStringLiteral("The settings folder %1 cannot be made: %2.%3").arg(Shown(etc), cause(errno), nothing)};
    if (const QString why =
            SettingsCopy::PlaceSettings(above.fd(), encoded(QFileInfo(etc).fileName()).toStdString(), to, content);
        !why.isEmpty())
        return words(why);
    return {};
}

}  // namespace SettingsMove
