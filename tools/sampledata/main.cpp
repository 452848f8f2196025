// Makes a data folder with sample vehicles and loads:
//   welka_sampledata [--create-password] [--set-netpath] [--group <name>]
//                    [--vehicles N [--vehicle-type T]] <folder>
//   welka_sampledata --check-old-settings <folder>
//   welka_sampledata --check-start <settings folder> <folder>
//   welka_sampledata --copy-settings <file> --settings-owner <user>
// The database is keyed with the machine-wide DatabasePassword setting
// (in $XDG_CONFIG_DIRS); --create-password sets a new random one there when
// none is set up, --set-netpath points NetPath at the folder. The settings
// file holds the key, so what this tool writes there is readable by its
// owner only (0600), or also by the group named with --group (0640).
// A folder named through a link is judged, filled and shared as the folder
// behind it (InstallationWay::ResolveDataFolder), which it names; another user's
// link, or one that leads nowhere, is refused, and so is a folder the user
// may not enter (or, to fill it, write in), before anything is written. A
// folder found empty is closed as one the tool makes (0700), and it says so.
// --group also gives the data folder to that group (ShareDataFolder); on a
// folder that holds a database already it does only that, and gives the
// settings file to the group. It runs as root only, and judges everything
// before its first change (InstallationWay): an access control list in the
// data folder, files there with more than one name or links it would not
// change, a way to the settings or the data that someone but root, the
// runner or the folder's owner could replace, and a way a member could not
// take, asked of the kernel as each member. Inside what it shares it puts
// right itself what it can (RootHands), through the descriptors it judged,
// and says each change; a refusal changes nothing, prints a step for root
// only where root alone holds its way (else words and the tool's own command
// line) and ends with 2; afterwards it reads every right back as each member.
// A data folder it cannot share where it lies (its owner's own folder in his
// home, or a member's own folder with her own settings beside it) it moves
// itself to a free name in /srv with root's copy of the settings beside it
// (MoveOut), and where only the settings' way passes a home it puts that
// copy beside the data folder; NetPath then names the folder, and the
// members' start command is named.
// Settings that exist are judged before they are read or written, and a
// folder of another user is not filled. Without --group the settings' way,
// and the data folder's way where the tool fills it or names it in
// NetPath, must be in the hands of root and the runner alone; the fill
// then works through the folder it reached, never by its name.
// --vehicles adds N generated vehicles, spread over every type or all of
// type T. --check-old-settings only says whether the settings an earlier
// set-up left in <folder>/etc may move beside it, or that there are none.
// --check-start is what tools/start.sh asks before a start on <folder>
// with its settings beside it (SettingsMove::CheckStart). --copy-settings
// puts a copy of a user's settings file in the settings folder named in
// XDG_CONFIG_DIRS, which it makes: the step --group prints to keep the
// settings beside a data folder it is still to make runs it.

#include "InstallationWay.h"
#include "Looks.h"
#include "RootHands.h"
#include "SampleData.h"
#include "SettingsChecks.h"
#include "SettingsCopy.h"
#include "SettingsMove.h"

#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/Text.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/settings/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Looks;

namespace {

// Keeps the file closed to others while it is written: created 0600, and
// then opened to the group when one is given. The settings are held from
// here on (the folders missing on their way made first) and written
// through the folder held.
class PrivateSettingsFile {
public:
    explicit PrivateSettingsFile(const QString& file) : file_(file) {
        // The folders stay open to every user, whatever root's umask (a
        // fresh system has no /etc/xdg); only the file is private.
        oldMask_ = ::umask(022);
        settings::HoldMachineSettings(file, true);
        ::umask(077);
    }
    ~PrivateSettingsFile() { ::umask(oldMask_); }
    PrivateSettingsFile(const PrivateSettingsFile&) = delete;
    PrivateSettingsFile& operator=(const PrivateSettingsFile&) = delete;

    // Rewriting the file gives it the writer's own group again: set it last.
    // Only a regular file with one name is changed, through its
    // descriptor, taken in the folder held: whoever else may write the
    // folder (the data folder's owner, for settings beside his folder) may
    // have put a link in its place since it was judged. With `hands`, a run
    // that fails later puts the group and mode back with its other changes.
    bool finish(const gid_t* group, RootHands::Hands* hands = nullptr) const {
        const rt::OpenFolder file(settings::HeldMachineSettingsFile());
        if (file.fd() < 0)
            return errno == ENOENT;
        struct stat s {};
        if (::fstat(file.fd(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_nlink != 1)
            return false;
        const gid_t to = group ? *group : static_cast<gid_t>(-1);
        const mode_t mode = group ? 0640 : 0600;
        return (hands ? hands->Change(file.fd(), to, mode, file_) : InstallationWay::ChangeHeld(file.fd(), to, mode)) == 0;
    }

private:
    QString file_;
    mode_t oldMask_;
};

// Why this user could not fill or share the existing folder `folder`, held
// as `held`: one he may not enter hides whether it holds a database at
// all. Told before anything is written. Empty when he can.
QString whyNotEnterable(const QString& folder, int held) {
    struct stat s {};
    if (held < 0 || ::fstat(held, &s) != 0)
        return {};
    const std::string self = rt::DescriptorPath(held);
    const bool enters = ::faccessat(AT_FDCWD, self.c_str(), X_OK, AT_EACCESS) == 0;
    struct stat database {};
    if (enters && (::fstatat(held, DataFiles::kDatabaseFileName, &database, 0) == 0 ||
                   ::faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0))
        return {};
    return QStringLiteral("The user %1 may not %2 the folder %3 (owner %4, group %5, mode %6), so the tool %7. "
                          "Its owner sets it up (or root, with --group for a group the user is in), or name a "
                          "folder of your own.")
        .arg(QString::fromStdString(rt::UserName(::geteuid())),
             enters ? QStringLiteral("write in") : QStringLiteral("enter"), InstallationWay::Shown(folder),
             QString::fromStdString(rt::UserName(s.st_uid)), QString::fromStdString(rt::GroupName(s.st_gid)))
        .arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(enters ? QStringLiteral("cannot make the database there")
                    : QStringLiteral("cannot see whether it holds a database, nor make one there"));
}

// Why the tool would set up an installation no member could start:
// settings without the database password that keys an existing database
// (a new one would not open it), or, for --group, without NetPath. Told
// before anything changes.
InstallationWay::Refusal whySettingsIncomplete(const InstallationWay::Installation& installation, bool databaseExists,
                                               bool createPassword, bool setNetPath, bool sharing,
                                               const InstallationWay::Trusted& trusted) {
    const QString key = QString::fromLatin1(mdMain::kSettingsKey);
    const QString file = InstallationWay::Shown(installation.settingsFile);
    const bool present = existsAt(installation.settingsFile);
    const QString password = mdMain::RegGetString(key, QString::fromLatin1(mdMain::kDatabasePassword), {});
    if ((sharing || createPassword) && !mdMain::IsValidDatabasePassword(password)) {
        const QString where = present ? QStringLiteral("The settings file %1 holds no valid database password "
                                                       "(DatabasePassword, 8 digits)")
                                            .arg(file)
                                      : QStringLiteral("There is no settings file %1 (is XDG_CONFIG_DIRS the folder "
                                                       "the installation was set up with?)")
                                            .arg(file);
        if (databaseExists)
            return {where + QStringLiteral(", but %1 holds a database, which only its own password opens: a new one "
                                           "would lock every member out. Put back the settings file the installation "
                                           "was set up with (from a backup), or name its folder in XDG_CONFIG_DIRS, and "
                                           "run --group again. Nothing was changed.")
                                .arg(InstallationWay::Shown(installation.folder))};
        if (!createPassword)
            return {where + QStringLiteral(". Run the tool with --create-password as well, which sets up a new one for "
                                           "the new database. Nothing was changed.")};
    }
    if (sharing && !setNetPath && mdMain::RegGetString(key, QString::fromLatin1(mdMain::kNetPath), {}).isEmpty()) {
        if (!present)
            return {QStringLiteral("There is no settings file %1 yet. Run the tool with --set-netpath as well, so that "
                                   "it names the data folder for every member. Nothing was changed.")
                        .arg(file)};
        InstallationWay::StepWriter steps(trusted);
        InstallationWay::SetNetPathStep(steps, installation.settingsFile, installation.named);
        return steps.Refuse(QStringLiteral("The settings file %1 names no data folder (NetPath), so no member's program "
                                           "would find it. Nothing was changed. Name it, then run --group again:")
                                .arg(file));
    }
    return {};
}

// This run's own command line, as root runs it again: empty where a word
// holds a control character, which no command line carries safely.
QString ownCommandLine() {
    QStringList words;
    const auto add = [&words](const QString& word) {
        words << QString::fromStdString(rt::ShellQuoted(QFile::encodeName(word).toStdString()));
        return !steps::HoldsControl(word);
    };
    bool sound = true;
    if (const QString config = qEnvironmentVariable("XDG_CONFIG_DIRS"); !config.isEmpty()) {
        sound = add(config);
        words.last().prepend(QStringLiteral("XDG_CONFIG_DIRS="));
    }
    sound = add(QCoreApplication::applicationFilePath()) && sound;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        sound = add(argument) && sound;
    return sound ? words.join(QLatin1Char(' ')) : QString();
}

// Where no command can be vouched for, root is told to run the tool again
// once the words are put right.
void tellRunAgain() {
    const QString line = ownCommandLine();
    if (line.isEmpty())
        std::fprintf(stderr, "Once that is put right, run the tool again as root, with the same options.\n");
    else
        std::fprintf(stderr, "Once that is put right, run the tool again as root: %s\n", qPrintable(line));
}

// Why the tool may not fill the data folder `named` or name it in NetPath:
// someone but root and the runner could change the way to it (a folder on
// it others may write, another user's folder or link, another user's entry
// in a sticky folder), and so put a folder of his choosing in its place.
// Empty when nobody can.
QString whyDataWayRefused(const QString& named, bool filling, const InstallationWay::Trusted& trusted) {
    const steps::Doubt doubt = steps::Judge(named, steps::Use::Reached, trusted, nullptr, &trusted);
    if (!doubt)
        return {};
    return QStringLiteral("The tool %1 only where nobody but root and the user running it can change the way to it, "
                          "and on the way to %2 %3. Nothing was changed. Name a data folder whose way is in those "
                          "hands (a folder of root's outside any home, or one in your own home, for yourself).")
        .arg(filling ? QStringLiteral("fills a data folder") : QStringLiteral("names a data folder in NetPath"),
             InstallationWay::Shown(named), steps::WhyNot(doubt));
}

// Why the settings may be neither read nor written: someone but root and
// the runner could change them or the way to them. `writes`: the run would
// write them, which the refusal says first.
InstallationWay::Refusal whySettingsWayRefused(const QString& file, const InstallationWay::Trusted& trusted,
                                               bool writes) {
    InstallationWay::Refusal refused = InstallationWay::WhySettingsWayReplaceable(file, trusted);
    if (refused.Refused() && writes) {
        // Before the refusal's own words, which may end in the colon of its steps.
        refused.why.prepend(QStringLiteral("The tool writes the machine-wide settings file %1 only where nobody but "
                                           "root and the user running it can change it or the way to it, and writes "
                                           "nothing now.%2 ")
                                .arg(InstallationWay::Shown(file),
                                     ::geteuid() == 0 ? QStringLiteral(" A single user's installation is set up by "
                                                                       "that user, running the tool herself.")
                                                      : QString()));
    }
    return refused;
}

// Why the database's journal beside it, in the held data folder `held`
// (named `folder`), keeps the tool from sharing it, told as what it is.
// Another user's link there is no reason: the tool removes it with every
// other link of others before it looks again (`othersLinksGo`).
QString whyJournal(int held, const QString& folder, bool othersLinksGo) {
    const QByteArray journal = QByteArray(DataFiles::kDatabaseFileName) + "-journal";
    const QString shown = InstallationWay::Shown(folder + QLatin1Char('/') + QString::fromLatin1(journal));
    const QString database = InstallationWay::Shown(DataFiles::DatabaseFile(folder));
    struct stat left {};
    if (::fstatat(held, journal.constData(), &left, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISLNK(left.st_mode)) {
        if (othersLinksGo && left.st_uid != 0)
            return {};
        return QStringLiteral("%1 is a link of the user %2, not the database engine's journal: the program opens its "
                              "journal only as a regular file of its own, and the tool follows no link. Check who put "
                              "it there and remove it, then run --group again.")
            .arg(shown, QString::fromStdString(rt::UserName(left.st_uid)));
    }
    if (!S_ISREG(left.st_mode))
        return QStringLiteral("%1 is a pipe, socket or device, not the database engine's journal: a member put it "
                              "there. Check who made it and remove it, then run --group again.")
            .arg(shown);
    if (left.st_nlink > 1)
        return QStringLiteral("%1 has %2 names (hard links): no journal the program writes has more than one, so it is "
                              "another file's name put there. Check what it is and remove that name, then run --group "
                              "again.")
            .arg(shown)
            .arg(left.st_nlink);
    return QStringLiteral("The journal %1 lies beside the database %2: a change to it is being saved right now, or "
                          "one was cut off (a program ended or the machine stopped while it saved), which only an "
                          "opening that may write the database rolls back. The tool neither rolls it back nor "
                          "shares a database in that state. Let every running program end; where the journal "
                          "stays, the user who set the installation up starts the program once, which rolls the "
                          "change back. Then run --group again.")
        .arg(shown, database);
}

// Why no member could open the database in the held data folder `held`
// (named `folder`) with the settings' password. The engine reads it through
// a read-only connection of the folder held, which makes no lock file and
// rolls nothing back; a journal left beside the database is told as that.
QString whyDatabaseUnopened(int held, const QString& folder, const QString& settingsFile) {
    const QString database = DataFiles::DatabaseFile(folder);
    if (QString why = whyJournal(held, folder, false); !why.isEmpty())
        return why;
    const QString engineName = QString::fromStdString(rt::DescriptorPath(held));
    // The settings as the tool judged them, which may still be a member's
    // the run is about to move or copy: not the members' program's rule.
    const QString password = mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey),
                                                  QString::fromLatin1(mdMain::kDatabasePassword), {});
    const QString wrongPassword =
        QStringLiteral("The database password in the settings file %1 does not open the database %2: no member could "
                       "start with these settings. Put back the settings file the installation was set up with (from a "
                       "backup), or name its folder in XDG_CONFIG_DIRS, and run --group again.")
            .arg(InstallationWay::Shown(settingsFile), InstallationWay::Shown(database));
    // The engine opens no file with several names; the tool gives it a file
    // of its own later, so its pages alone answer for the password now.
    struct stat seen {};
    if (::fstatat(held, DataFiles::kDatabaseFileName, &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(seen.st_mode) &&
        seen.st_nlink > 1) {
        return dao::PasswordShownWrong(DataFiles::DatabaseFile(engineName), password) ? wrongPassword : QString();
    }
    try {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        workspace.OpenDatabase(DataFiles::DatabaseFile(engineName), false, true, QStringLiteral(";pwd=") + password)
            ->Close();
    } catch (const rt::Error& error) {
        if (error.number() == dao::kErrBadPassword)
            return wrongPassword;
        return QStringLiteral("The database %1 does not open with the settings' password, so no member could start "
                              "(%2).")
            .arg(InstallationWay::Shown(database),
                 QString::fromStdString(error.message()).replace(engineName, folder));
    }
    return {};
}

// Why a data folder and its settings cannot be shared where they lie (a
// folder in a home, or a member's own settings beside her own folder), with
// the way on: the tool moves nothing itself. For another user's folder, root
// makes one in /srv for her, and she moves her files there and leaves a
// link at the old name, which --group then shares. For root's own folder,
// root is shown the copy and the move where root alone holds both ways.
InstallationWay::Refusal whereToShare(const QString& folder, const struct stat& found, const QString& settingsFile,
                                      const QString& group, const QString& why) {
    constexpr const char* kSrv = "/srv";
    const QString base = QFileInfo(folder).fileName();
    QString target;
    const rt::OpenFolder srv(::open(kSrv, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    for (int n = 1; n < 100 && target.isEmpty() && srv.fd() >= 0; ++n) {
        const QString name = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QByteArray encoded = QFile::encodeName(name);
        struct stat taken {};
        if (::fstatat(srv.fd(), encoded.constData(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
            ::fstatat(srv.fd(), (encoded + "-etc").constData(), &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            target = QString::fromLatin1(kSrv) + QLatin1Char('/') + name;
    }
    const QString start = why + QStringLiteral(" The tool moves no data folder and no settings itself. Nothing was "
                                               "changed.");
    if (target.isEmpty())
        return {start + QStringLiteral(" Keep the data folder outside any home, such as a folder of root's in %1, with "
                                       "root's settings beside it, and name that.")
                            .arg(QString::fromLatin1(kSrv))};
    const auto quoted = [](const QString& path) {
        return QString::fromStdString(rt::ShellQuoted(QFile::encodeName(path).toStdString()));
    };
    InstallationWay::StepWriter steps(InstallationWay::RootAlone());
    if (found.st_uid != 0) {
        const QString user = QString::fromStdString(rt::UserName(found.st_uid));
        steps.Line(QStringLiteral("mkdir -m 700 %1 && chown %2: %1")
                       .arg(steps.Path(target, InstallationWay::StepWriter::Use::Made), steps.Word(user)));
        const bool shown = !steps::HoldsControl(folder);
        const QString hers =
            shown ? QStringLiteral(" (mv %1/* %2/ && rmdir %1 && ln -s %2 %1)").arg(quoted(folder), quoted(target))
                  : QString();
        return steps.Refuse(start + QStringLiteral(" Root makes a folder in %1 for the user %2 (the step below). She "
                                                   "then moves her files into it and leaves a link at the old name, "
                                                   "as herself%3, and root runs --group on that link, with her "
                                                   "settings folder in XDG_CONFIG_DIRS as now: the tool then puts "
                                                   "root's copy of her settings beside %4 and names that folder in "
                                                   "NetPath:")
                                .arg(QString::fromLatin1(kSrv), InstallationWay::Shown(user), hers,
                                     InstallationWay::Shown(target)));
    }
    // Root's own folder: its settings folder copied, the folder moved to
    // the free name, then shared there.
    const QString etc = QFileInfo(QFileInfo(settingsFile).path()).path();
    const QString tool = steps.Path(QCoreApplication::applicationFilePath());
    steps.Line(QStringLiteral("cp -a -T %1 %2")
                   .arg(steps.Path(etc), steps.Path(target + QStringLiteral("-etc"), InstallationWay::StepWriter::Use::Made)));
    steps.Line(QStringLiteral("mv -n -T %1 %2")
                   .arg(steps.Path(folder, InstallationWay::StepWriter::Use::Removed),
                        steps.Path(target, InstallationWay::StepWriter::Use::Made)));
    steps.Line(QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --set-netpath --group %3 %4")
                   .arg(steps.Path(target + QStringLiteral("-etc"), InstallationWay::StepWriter::Use::Made), tool,
                        steps.Word(group), steps.Path(target, InstallationWay::StepWriter::Use::Made)));
    return steps.Refuse(start + QStringLiteral(" Copy its settings folder beside a free name in %1, move the folder "
                                               "there, and share it there (as root, while nobody works):")
                            .arg(QString::fromLatin1(kSrv)));
}

// The command the members of `group` start the program with on the data
// folder `folder`, from the checkout this tool was built in; in words where
// they cannot reach it.
QString membersStart(const QString& folder, gid_t group) {
    for (QDir up(QCoreApplication::applicationDirPath());; ) {
        const QString script = up.filePath(QStringLiteral("tools/start.sh"));
        if (QFileInfo(script).isFile()) {
            if (const QString why = InstallationWay::WhyMembersCannotStart(
                    group, script, QCoreApplication::applicationFilePath(), folder);
                !why.isEmpty())
                return why;
            return QStringLiteral("Every member starts the program with: WELKA_DATA=%1 bash %2")
                .arg(InstallationWay::Shown(folder), InstallationWay::Shown(script));
        }
        if (!up.cdUp())
            break;
    }
    return QStringLiteral("Every member starts the program with WELKA_DATA=%1 bash tools/start.sh, in the checkout "
                          "this tool was built from.")
        .arg(InstallationWay::Shown(folder));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a data folder with sample vehicles and loads."));
    parser.addHelpOption();
    const QCommandLineOption createPassword(
        QStringLiteral("create-password"),
        QStringLiteral("Set up a new random database password when none is set up."));
    const QCommandLineOption setNetPath(QStringLiteral("set-netpath"),
                                        QStringLiteral("Make the folder the installation's data folder (NetPath)."));
    const QCommandLineOption groupOption(
        QStringLiteral("group"),
        QStringLiteral("Let this group read the machine-wide settings file (0640; without it, only its owner: "
                       "0600) and write the data folder, also one that exists already."),
        QStringLiteral("name"));
    const QCommandLineOption vehicles(QStringLiteral("vehicles"),
                                      QStringLiteral("Add N generated vehicles (spread over every type)."),
                                      QStringLiteral("N"));
    const QCommandLineOption vehicleType(QStringLiteral("vehicle-type"),
                                         QStringLiteral("Make every generated vehicle of type T (1 to 26)."),
                                         QStringLiteral("T"));
    const QCommandLineOption checkOldSettings(
        QStringLiteral("check-old-settings"),
        QStringLiteral("Change nothing; say why the settings in <folder>/etc may not move beside the folder and end "
                       "with 1, or end with 0 when they may or there are none."));
    const QCommandLineOption checkStart(
        QStringLiteral("check-start"),
        QStringLiteral("Change nothing but the settings an earlier set-up left in <folder>/etc, moved to <settings "
                       "folder> where no other user could have put them; end with 0 when the program takes the "
                       "settings in <settings folder>, with 3 when it takes those XDG_CONFIG_DIRS names (or the "
                       "system's), and with 1, saying why, when it may not start."),
        QStringLiteral("settings folder"));
    const QCommandLineOption copySettings(
        QStringLiteral("copy-settings"),
        QStringLiteral("Copy the settings file <file>, a regular file of the user --settings-owner names with one "
                       "name, into the settings folder in XDG_CONFIG_DIRS, which it makes."),
        QStringLiteral("file"));
    const QCommandLineOption settingsOwner(QStringLiteral("settings-owner"),
                                           QStringLiteral("The user whose file --copy-settings copies."),
                                           QStringLiteral("user"));
    parser.addOption(checkOldSettings);
    parser.addOption(checkStart);
    parser.addOption(copySettings);
    parser.addOption(settingsOwner);
    parser.addOption(createPassword);
    parser.addOption(setNetPath);
    parser.addOption(groupOption);
    parser.addOption(vehicles);
    parser.addOption(vehicleType);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The data folder to create."));
    parser.process(app);
    if (parser.isSet(copySettings)) {
        const struct passwd* owner = ::getpwnam(parser.value(settingsOwner).toLocal8Bit().constData());
        if (!parser.positionalArguments().isEmpty() || !parser.isSet(settingsOwner) || owner == nullptr) {
            std::fprintf(stderr, "--copy-settings takes no folder, and --settings-owner the name of a user.\n");
            return 2;
        }
        const InstallationWay::Refusal refused =
            SettingsMove::CopySettings(parser.value(copySettings), owner->pw_uid, settings::MachineSettingsFile());
        if (!refused.Refused())
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(refused.why));
        for (const QString& step : refused.steps)
            std::fprintf(stderr, "  %s\n", qPrintable(step));
        return 2;
    }
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString named = QDir(parser.positionalArguments().first()).absolutePath();
    if (parser.isSet(checkOldSettings)) {
        // A fresh set-up has none: that is no reason to stop.
        const QString old = named + QStringLiteral("/etc");
        if (struct stat s {}; statAt(old, &s) != 0 && errno == ENOENT) {
            std::printf("There are no settings in %s to move.\n", qPrintable(InstallationWay::Shown(old)));
            return 0;
        }
        const QString why = SettingsMove::WhyNotMovable(named);
        if (!why.isEmpty())
            std::printf("%s\n", qPrintable(why));
        return why.isEmpty() ? 0 : 1;
    }
    if (parser.isSet(checkStart))
        return static_cast<int>(SettingsMove::CheckStart(parser.value(checkStart), named));
    bool countOk = true;
    bool typeOk = true;
    const int generated = parser.isSet(vehicles) ? parser.value(vehicles).toInt(&countOk) : 0;
    const int generatedType = parser.isSet(vehicleType) ? parser.value(vehicleType).toInt(&typeOk) : 0;
    if (!countOk || generated < 0 || generated > 1000000) {
        std::fprintf(stderr, "--vehicles takes a number from 0 to 1000000\n");
        return 2;
    }
    if (!typeOk || generatedType < 0 || generatedType > 26 || (parser.isSet(vehicleType) && generatedType == 0)) {
        std::fprintf(stderr, "--vehicle-type takes a type number from 1 to 26\n");
        return 2;
    }
    const QString key = QString::fromLatin1(mdMain::kSettingsKey);
    gid_t groupId = 0;
    if (parser.isSet(groupOption)) {
        const QByteArray name = parser.value(groupOption).toLocal8Bit();
        const struct group* found = ::getgrnam(name.constData());
        if (!found) {
            std::fprintf(stderr, "No group named %s\n", qPrintable(InstallationWay::Shown(QString::fromLocal8Bit(name))));
            return 2;
        }
        groupId = found->gr_gid;
    }
    const bool sharing = parser.isSet(groupOption);
    if (sharing && ::geteuid() != 0) {
        std::fprintf(stderr, "--group judges the way of every member of the group as that member and gives the data "
                             "folder to the group, which needs root: run it as root.\n");
        tellRunAgain();
        return 2;
    }
    // The folder behind the name is judged, filled and shared as if named.
    InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(named);
    if (!resolved.refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(resolved.refusal));
        return 2;
    }
    if (!resolved.note.isEmpty())
        std::printf("%s\n", qPrintable(resolved.note));
    QString folder = resolved.path;
    if (const QString why = whyNotEnterable(folder, resolved.opened.fd()); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    QString settingsFile = settings::MachineSettingsFile();
    // Every value is read from the file this one walk holds.
    settings::HoldMachineSettings(settingsFile);
    // `forRunner`: the steps are the runner's own; else they are root's,
    // and a member running the tool is told so.
    const auto refuse = [&](const InstallationWay::Refusal& refusal, bool forRunner = false) {
        if (sharing)
            std::fprintf(stderr, "Cannot give %s to the group %s. ", qPrintable(InstallationWay::Shown(folder)),
                         qPrintable(InstallationWay::Shown(parser.value(groupOption))));
        std::fprintf(stderr, "%s\n", qPrintable(refusal.why));
        if (!forRunner && ::geteuid() != 0 && !refusal.steps.isEmpty())
            std::fprintf(stderr, "These steps are for root: run them as root (after checking), one line at a time.\n");
        for (const QString& step : refusal.steps)
            std::fprintf(stderr, "  %s\n", qPrintable(step));
        if (sharing && refusal.steps.isEmpty())
            tellRunAgain();
        return 2;
    };
    InstallationWay::Trusted trusted{{0, ::getuid()}};
    // The folder reached is the one judged and changed, whatever its name
    // leads to later.
    struct stat found {};
    const bool folderExists = resolved.opened.fd() >= 0 && ::fstat(resolved.opened.fd(), &found) == 0;
    struct stat database {};
    const bool databaseExists =
        folderExists && ::fstatat(resolved.opened.fd(), DataFiles::kDatabaseFileName, &database, 0) == 0;
    // Settings another user made, may change or leads to are neither read
    // nor written, and a folder of another user is not filled. Nobody but
    // root and the runner is trusted with the settings' way, the data
    // folder's owner neither: a single user's installation is set up by that
    // user. --group judges the settings with the whole way below.
    if (!sharing) {
        if (const InstallationWay::Refusal refused =
                whySettingsWayRefused(settingsFile, trusted, parser.isSet(createPassword) || parser.isSet(setNetPath));
            refused.Refused())
            return refuse(refused);
    }
    if (folderExists && found.st_uid != ::getuid() && !databaseExists) {
        InstallationWay::StepWriter steps(trusted);
        steps.Line(QStringLiteral("mkdir -m 700 %1")
                       .arg(steps.Path(folder + QStringLiteral("-") + QString::fromStdString(rt::UserName(::getuid())),
                                       InstallationWay::StepWriter::Use::Made)));
        return refuse(steps.Refuse(QStringLiteral("The folder %1 belongs to the user %2: the tool fills no folder of "
                                                  "another user, who could take it back. Make one of your own:")
                                       .arg(InstallationWay::Shown(folder),
                                            InstallationWay::Shown(QString::fromStdString(rt::UserName(found.st_uid))))),
                      true);
    }
    // The first run fills, and names in NetPath, only a folder whose way
    // nobody else can change. --group judges the way with its members'.
    if (!sharing && (!databaseExists || parser.isSet(setNetPath))) {
        if (const QString why = whyDataWayRefused(named, !databaseExists, trusted); !why.isEmpty())
            return refuse({why});
    }
    InstallationWay::Installation installation{named, folder, settingsFile, groupId};
    InstallationWay::JudgedFolder judged;
    // What --group changes itself inside what it shares, judged here.
    InstallationWay::Plan plan;
    // A write of the settings cut off by an earlier run left its new file
    // beside them; it may hold the password, and only root may remove it.
    for (const QString& left : settings::HeldMachineSettingsLeftovers())
        plan.notes << QStringLiteral("%1 is the new settings file of a write that was cut off (an earlier run of the "
                                     "tool ended while it wrote the settings); the tool leaves it as it is. It may "
                                     "hold the database password: remove it, as root, once no run of the tool is "
                                     "under way.")
                          .arg(InstallationWay::Shown(left));
    // Root's copy of a member's settings, beside the folder her link leads to.
    std::unique_ptr<SettingsCopy::Beside> copy;
    if (sharing) {
        if (folderExists) {
            trusted.users.push_back(found.st_uid);
            try {
                judged = InstallationWay::JudgeDataFolder(folder, resolved.opened);
            } catch (const rt::Error& error) {
                std::fprintf(stderr, "%s\n", error.message().c_str());
                return 1;
            }
        }
        // Everything judged before the first change.
        if (const InstallationWay::Refusal refused = InstallationWay::WhyHomeShared(folder); refused.Refused())
            return refuse(refused);
        if (const InstallationWay::Refusal refused =
                InstallationWay::WhyAccessLists(installation, folderExists ? &judged : nullptr, plan);
            refused.Refused())
            return refuse(refused);
        if (folderExists) {
            if (const InstallationWay::Refusal refused = InstallationWay::WhyFilesRefused(installation, judged, plan);
                refused.Refused())
                return refuse(refused);
        }
        if (const InstallationWay::Refusal refused =
                InstallationWay::WhyWayReplaceable(installation, trusted);
            refused.Refused())
            return refuse(refused);
        // The name the members take is the one in NetPath, now that the file holding it is judged.
        const QString netPath = mdMain::RegGetString(key, QString::fromLatin1(mdMain::kNetPath), {});
        if (!netPath.isEmpty() && !parser.isSet(setNetPath) && netPath != named) {
            installation.named = netPath;
            if (const InstallationWay::Refusal refused =
                    InstallationWay::WhyWayReplaceable(installation, trusted);
                refused.Refused())
                return refuse(refused);
        }
        InstallationWay::OutOfTheWay out;
        if (const InstallationWay::Refusal refused = InstallationWay::WhyMembersCannotReach(installation, out);
            refused.Refused())
            return refuse(refused);
        // installation.named is the name the members take, as chosen above;
        // a folder moved out is named anew.
        if (folderExists)
            SettingsMove::NameOldSettings(installation, judged, plan);
        // Last: settings that are not root's. A member's own settings beside
        // her link to the data folder are copied beside the folder itself;
        // every other layout is told in words, with the way on.
        if (const InstallationWay::Refusal refused = InstallationWay::WhySettingsNotRoots(settingsFile);
            refused.Refused() || !out.why.isEmpty()) {
            if (!folderExists)
                return refuse(refused.Refused() ? refused
                                                : InstallationWay::Refusal{
                                                      out.why + QStringLiteral(" Nothing was changed. Keep the data "
                                                                               "folder outside any home, such as a "
                                                                               "folder of root's in /srv, and name that.")});
            const bool linked = QDir::cleanPath(named) != folder;
            if (!linked || (!out.why.isEmpty() && !out.folderStays)) {
                QString why = out.why;
                struct stat file {};
                if (why.isEmpty() && found.st_uid != 0 &&
                    statAt(settingsFile, &file) == 0 && file.st_uid == found.st_uid)
                    why = QStringLiteral("The data folder %1 and its settings %2 are the user %3's own, and every "
                                         "member's program reads the machine-wide settings only from a file of "
                                         "root's, through folders of root's.")
                              .arg(InstallationWay::Shown(folder), InstallationWay::Shown(settingsFile),
                                   InstallationWay::Shown(QString::fromStdString(rt::UserName(found.st_uid))));
                return refuse(whereToShare(folder, found, settingsFile, parser.value(groupOption),
                                           why.isEmpty() ? refused.why : why));
            }
            copy = std::make_unique<SettingsCopy::Beside>();
            if (const QString why = copy->Judge(judged, resolved.above, settingsFile, found.st_uid); !why.isEmpty())
                return refuse({why});
            // The installation as it will be: judged before the first change.
            installation.named = folder;
            installation.settingsFile = copy->SettingsFile();
            InstallationWay::OutOfTheWay again;
            if (const InstallationWay::Refusal refusedAgain = InstallationWay::WhyMembersCannotReach(installation, again);
                refusedAgain.Refused() || !again.why.isEmpty())
                return refuse(refusedAgain.Refused() ? refusedAgain : InstallationWay::Refusal{again.why});
        }
        // The name the members take: the folder itself where root's copy names it.
        if (out.why.isEmpty() && !copy) {
            if (const InstallationWay::Refusal refused = InstallationWay::WhyNetPathRefused(installation);
                refused.Refused())
                return refuse(refused);
        }
    }
    if (const InstallationWay::Refusal refused =
            whySettingsIncomplete(installation, databaseExists, parser.isSet(createPassword),
                                  parser.isSet(setNetPath) || copy, sharing,
                                  sharing ? InstallationWay::RootAlone() : trusted);
        refused.Refused())
        return refuse(refused);
    // The settings' password must open the database before it is shared.
    // Another user's link at the journal is removed with the other links
    // first: the opening is then asked once they are gone.
    bool openingAfterLinks = false;
    if (sharing && databaseExists) {
        if (const QString why = whyJournal(resolved.opened.fd(), folder, true); !why.isEmpty())
            return refuse({why + QStringLiteral(" Nothing was changed.")});
        struct stat journal {};
        openingAfterLinks = ::fstatat(resolved.opened.fd(), (std::string(DataFiles::kDatabaseFileName) + "-journal").c_str(),
                                      &journal, AT_SYMLINK_NOFOLLOW) == 0;
        if (!openingAfterLinks) {
            if (const QString why = whyDatabaseUnopened(resolved.opened.fd(), folder, settingsFile); !why.isEmpty())
                return refuse({why + QStringLiteral(" Nothing was changed.")});
        }
    }
    // Each change the tool makes itself is told, with why; where the run
    // fails, every mode, owner and list it changed goes back, and the
    // settings copy goes.
    RootHands::Hands hands;
    const auto tell = [&hands, &copy, &plan] {
        for (const QString& note : plan.notes)
            std::printf("%s\n", qPrintable(note));
        plan.notes.clear();
        for (const QString& change : copy ? copy->Told() : QStringList())
            std::printf("%s\n", qPrintable(change));
        for (const QString& change : hands.Told())
            std::printf("%s\n", qPrintable(change));
        std::fflush(stdout);
    };
    const auto putBack = [&] {
        QStringList left;
        if (const QString stayed = hands.PutBack(); !stayed.isEmpty())
            left << stayed;
        if (const QString stayed = copy ? copy->PutBack() : QString(); !stayed.isEmpty())
            left << stayed;
        if (left.isEmpty() && sharing)
            left << QStringLiteral("Every mode, group and access list the tool changed was put back%1; a removed "
                                   "link or a file given one name of its own stays so, as told above.")
                        .arg(copy ? QStringLiteral(", and its copy of the settings removed") : QString());
        for (const QString& words : left)
            std::fprintf(stderr, "%s\n", qPrintable(words));
        return 1;
    };
    const auto cannotWrite = [&] {
        tell();
        std::fprintf(stderr, "Cannot write the machine-wide settings file %s\n",
                     qPrintable(InstallationWay::Shown(settingsFile)));
        return putBack();
    };

    try {
        const QString current = mdMain::RegGetString(key, QString::fromLatin1(mdMain::kDatabasePassword), {});
        if (!mdMain::IsValidDatabasePassword(current) && parser.isSet(createPassword)) {
            const QString password =
                QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000u), 8, 10, QLatin1Char('0'));
            const PrivateSettingsFile guard(settingsFile);
            if (!settings::SetMachineValue(key, QString::fromLatin1(mdMain::kDatabasePassword), password) ||
                !guard.finish(parser.isSet(groupOption) ? &groupId : nullptr))
                return cannotWrite();
        }
        const bool exists = databaseExists;
        if (!exists && SampleData::FillDataFolder(resolved, mdMain::DatabaseConnectString(), generated, generatedType))
            std::printf("The folder %s was empty: it is now closed to other users (mode 0700), as a folder the tool "
                        "makes is; --group gives it to a group.\n",
                        qPrintable(InstallationWay::Shown(folder)));
        if (resolved.listsDropped)
            std::printf("Removed from %s, as the tool made it, the access control lists it took from the default list "
                        "of the folder above, before anything was made in it: they give rights its mode does not "
                        "show.\n",
                        qPrintable(InstallationWay::Shown(folder)));
        if (parser.isSet(groupOption)) {
            if (!exists) {
                // What the tool made is judged as it now is, in the folder it
                // filled (and made, where it had to).
                judged = InstallationWay::JudgeDataFolder(folder, resolved.opened);
                // A folder just made may have taken an access control list from its parent.
                plan.changes.clear();
                if (const InstallationWay::Refusal refused = InstallationWay::WhyNotShareable(judged, plan);
                    refused.Refused())
                    return refuse(refused);
            }
            if (!plan.Empty()) {
                std::vector<InstallationWay::JudgedEntry> placed;
                InstallationWay::ActInside(judged, plan, hands, placed);
                // What the changes left, as it now is: only what was judged,
                // or the copies the tool put in its place; anything else came
                // in meanwhile and is shared by no one's judgement.
                InstallationWay::JudgedFolder after = InstallationWay::JudgeDataFolder(folder, resolved.opened);
                if (const InstallationWay::Refusal changed = InstallationWay::WhyChangedSince(judged, after, placed);
                    changed.Refused())
                    throw rt::Error(75, changed.why.toStdString());
                judged = std::move(after);
            }
            if (openingAfterLinks) {
                if (const QString why = whyDatabaseUnopened(resolved.opened.fd(), folder, settingsFile); !why.isEmpty())
                    throw rt::Error(75, why.toStdString());
            }
            if (copy) {
                // Root's settings beside the folder her link leads to.
                copy->Act();
                settingsFile = copy->SettingsFile();
                qputenv("XDG_CONFIG_DIRS", QFile::encodeName(QFileInfo(QFileInfo(settingsFile).path()).path()));
            }
            InstallationWay::ShareDataFolder(judged, groupId, hands);
            if (exists || copy) {
                const PrivateSettingsFile guard(settingsFile);
                if (!guard.finish(&groupId, &hands))
                    return cannotWrite();
            }
        }
        if (parser.isSet(setNetPath) || copy) {
            const PrivateSettingsFile guard(settingsFile);
            if (!settings::SetMachineValue(key, QString::fromLatin1(mdMain::kNetPath), installation.named) ||
                !guard.finish(parser.isSet(groupOption) ? &groupId : nullptr, parser.isSet(groupOption) ? &hands : nullptr))
                return cannotWrite();
        }
    } catch (const rt::Error& error) {
        tell();
        std::fprintf(stderr, "%s\n", error.message().c_str());
        return putBack();
    }
    tell();
    if (sharing) {
        if (const QString why = InstallationWay::WhatMembersCannotUse(installation, judged); !why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return putBack();
        }
    }
    hands.Keep();
    std::printf("%s data folder: %s\n", sharing ? "Shared" : "Sample", qPrintable(InstallationWay::Shown(folder)));
    if (copy)
        std::printf("%s\n", qPrintable(membersStart(folder, groupId)));
    return 0;
}
