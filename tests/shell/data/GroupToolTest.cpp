#include "SampleDataFixture.h"

#include "AclList.h"
#include "HangBound.h"
#include "InstallationWay.h"
#include "SampleData.h"
#include "SettingsChecks.h"
#include "SettingsMove.h"
#include "shell/data/DataFiles.h"
#include "shell/data/Schema.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// --group opens the data folder to every member of the group, who all read
// the database password from the settings file: the tool refuses a settings
// file a member could replace and then changes nothing.
TEST_F(ShellData, GroupRefusesSettingsAMemberCouldReplace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "--group judges as each member, which needs root";
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);  // the members pass it
    const QString data = work_.filePath(QStringLiteral("data"));
    using Change = void (*)(const QString& settings, const QString& file, const QString& dataFolder);
    const struct {
        const char* name;
        QString settings;     // the folder XDG_CONFIG_DIRS names
        mode_t settingsMode;  // given to it before the tool runs, 0: made by the tool
        QString refusal;      // a part of the refusal, empty: accepted
        Change change = nullptr;  // after the set-up, before --group
        bool needsRoot = false;
        bool firstRun = false;    // refused by the first run already, which writes nothing
    } cases[] = {
        {"inside the data folder", data + QStringLiteral("/etc"), 0, "inside the data folder"},
        // The one judge of the move and of --group: any group but the owner's own.
        {"in a folder another group may write", work_.filePath(QStringLiteral("open")), 0775,
         "others may write the folder " + work_.filePath(QStringLiteral("open")) + " (mode 0775, group nogroup)",
         [](const QString& settings, const QString&, const QString&) {
             ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), static_cast<uid_t>(-1), 65534), 0);
         },
         true, true},
        {"in a folder everyone may write", work_.filePath(QStringLiteral("open")), 0757, "may write the folder", nullptr,
         false, true},
        {"in a sticky folder everyone may write", work_.filePath(QStringLiteral("sticky")), 01777, {}},
        {"beside the data folder", data + QStringLiteral("-etc"), 0, {}},
        // Others' folders, files and links; root hands them to nobody.
        {"in a sticky folder of another user", work_.filePath(QStringLiteral("sticky-theirs")), 01777,
         "the folder " + work_.filePath(QStringLiteral("sticky-theirs")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) { giveToNobody(settings); }, true},
        {"below a folder of another user", work_.filePath(QStringLiteral("theirs/etc")), 0755,
         "the folder " + work_.filePath(QStringLiteral("theirs")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) { giveToNobody(settings + "/.."); }, true},
        {"a settings file of another user", work_.filePath(QStringLiteral("file-theirs")), 0755,
         "settings file " + work_.filePath(QStringLiteral("file-theirs")) + "/welka2000/machine.conf belongs to the user nobody",
         [](const QString&, const QString& file, const QString&) { giveToNobody(file); }, true},
        // Named with where it leads, and the step that removes it.
        {"a settings file that is a link", work_.filePath(QStringLiteral("file-link")), 0755,
         "/file-link/welka2000/machine.conf is a symbolic link to " +
             work_.filePath(QStringLiteral("file-link/welka2000/machine.conf.real")) + ", which is not followed "
             "there: keep the file itself there. Remove the link (as root), then put the installation's settings "
             "file in its place:\n  rm '" + work_.filePath(QStringLiteral("file-link/welka2000/machine.conf")) + "'\n",
         [](const QString&, const QString& file, const QString&) {
             ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".real")));
             ASSERT_TRUE(QFile::link(file + QStringLiteral(".real"), file));
         }},
        {"through a link of another user", work_.filePath(QStringLiteral("via")), 0755,
         "the link " + work_.filePath(QStringLiteral("via")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) {
             ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral("-real")));
             ASSERT_TRUE(QFile::link(settings + QStringLiteral("-real"), settings));
             giveToNobody(settings);
         },
         true},
        // A member's own data folder with her settings beside it is moved
        // to /srv, with root's copy of them: a layout of
        // SharedInstallation.EveryLayoutEndsInAShareOrAStepThatLeadsToOne.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a file to another user needs root");
            continue;
        }
        QDir(data).removeRecursively();
        QDir(c.settings).removeRecursively();
        if (c.settingsMode) {
            ASSERT_TRUE(QDir().mkpath(c.settings));
            ASSERT_EQ(::chmod(QFile::encodeName(c.settings).constData(), c.settingsMode), 0);
        }
        qputenv("XDG_CONFIG_DIRS", c.settings.toLocal8Bit());
        if (c.firstRun && c.change)
            c.change(c.settings, {}, data);
        // A data folder made for one user first, as tools/run.sh makes it.
        if (c.firstRun) {
            QString errors;
            EXPECT_EQ(runTool({"--create-password", "--set-netpath", data}, &errors), 2);
            EXPECT_TRUE(errors.contains(c.refusal)) << errors.toStdString();
            EXPECT_FALSE(QFileInfo::exists(c.settings + QStringLiteral("/welka2000")));
            EXPECT_FALSE(QFileInfo::exists(data));
            continue;
        }
        ASSERT_EQ(runTool({"--create-password", "--set-netpath", data}), 0);
        const QString file = settings::MachineSettingsFile();
        ASSERT_EQ(modeOf(file), 0600u);
        if (c.change)
            c.change(c.settings, file, data);
        const mode_t before = modeOf(data);
        QString errors;
        const int result = runTool({"--group", group, data}, &errors);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(errors.contains(file)) << errors.toStdString();
            EXPECT_TRUE(errors.contains(c.refusal)) << errors.toStdString();
            EXPECT_EQ(modeOf(data), before);
            EXPECT_EQ(modeOf(file), 0600u);
        } else {
            EXPECT_EQ(result, 0) << errors.toStdString();
            EXPECT_EQ(modeOf(data), 02770u);
            EXPECT_EQ(modeOf(file), 0640u);
        }
    }
}

// --group as root on a member's data folder, as the README shares one: the
// folder it gives the group is the one its members can enter and nobody
// else can, judged by the rights the folder really has and the links its
// name really takes; where it refuses, the step it prints is run as printed
// and the members then work there. Throwaway accounts: the folder's owner,
// a member of the installation's group and an outsider.
class GroupTool : public ActsAsOthers {
protected:
    void SetUp() override {
        ActsAsOthers::SetUp();
        if (IsSkipped())
            return;
        const QString suffix = QString::number(::getpid());
        owner_ = QStringLiteral("wlkgo") + suffix;
        member_ = QStringLiteral("wlkgm") + suffix;
        outsider_ = QStringLiteral("wlkgx") + suffix;
        group_ = QStringLiteral("wlkgg") + suffix;
        ASSERT_TRUE(accounts_.addUser(owner_) && accounts_.addUser(member_) && accounts_.addUser(outsider_) &&
                    accounts_.addGroup(group_));
        ASSERT_TRUE(ThrowawayAccounts::change(member_, {QStringLiteral("-aG"), group_}));
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
    }

    // The tool as root, or as `user`.
    Ran run(const QStringList& arguments, const QString& user = {}) const {
        return ActsAsOthers::run(QStringList{tool_} + arguments, user);
    }
    int runAs(const QString& user, const QStringList& command) const { return ActsAsOthers::run(command, user).code; }
    // A member works there as the program does (its settings, the
    // database, a drawing saved, a definition made); an outsider can open
    // neither the lock file nor the database, and so can lock nobody out.
    void expectShared() const {
        EXPECT_EQ(modeOf(data_), 02770u);
        EXPECT_EQ(runAs(member_, {user_, data_, QStringLiteral("--installed")}), 0);
        for (const QString& file : {DataFiles::DatabaseFile(data_), DataFiles::DatabaseFile(data_) + ".lock"}) {
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_NE(runAs(outsider_, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral(": <\"$1\""),
                                        QStringLiteral("sh"), file}),
                      0)
                << file.toStdString();
        }
    }

    // Whether --group refused (2) in the words `says` holds; where it is
    // empty, the folder is shared instead.
    bool refusedAsSaid(const Ran& ran, const QString& says) const {
        if (says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            expectShared();
            return false;
        }
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(says)) << ran.output.toStdString();
        return true;
    }

    QString owner_, member_, outsider_, group_;
    ThrowawayAccounts accounts_;
    const QString data_ = work_.filePath(QStringLiteral("data"));
    const QString beside_ = work_.filePath(QStringLiteral("settings"));
    const QString link_ = work_.filePath(QStringLiteral("link"));
};

// A step names only what root, the runner or the data folder's owner holds,
// reached through nobody else's link and no folder others may write, and
// no name with a control character; only a last name it removes may be
// another user's.
TEST_F(GroupTool, AStepNamesOnlyWhatTheToolVouchesFor) {
    using Use = InstallationWay::StepWriter::Use;
    const QString theirs = work_.filePath(QStringLiteral("theirs"));
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString team = work_.filePath(QStringLiteral("team"));
    const QString mine = work_.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(theirs + "/in") && QDir().mkpath(sticky) && QDir().mkpath(team) && QDir().mkpath(mine));
    give(theirs, outsider_);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    give(team, QStringLiteral("root"), group_);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02770), 0);
    ASSERT_TRUE(QDir().mkpath(sticky + "/his") && QFile::link(mine, sticky + "/his link") &&
                QFile::link(mine, work_.filePath(QStringLiteral("root's link"))) && writeFile(team + "/file", {}));
    give(sticky + "/his", outsider_);
    give(sticky + "/his link", outsider_);
    ASSERT_TRUE(QFile::link(mine, mine + "/their link") && writeFile(mine + "/their file", {}) &&
                writeFile(team + "/theirs", {}));
    give(mine + "/their link", outsider_);
    give(mine + "/their file", outsider_);
    give(team + "/theirs", outsider_);
    const struct {
        const char* name;
        QString path;
        Use use;
        bool vouched;
    } cases[] = {
        {"root's folder", mine, Use::Kept, true},
        {"through root's link", work_.filePath(QStringLiteral("root's link")), Use::Kept, true},
        {"another user's folder", theirs, Use::Kept, false},
        {"in another user's folder", theirs + "/in", Use::Kept, false},
        {"made in another user's folder", theirs + "/new", Use::Made, false},
        {"made in root's folder", mine + "/new", Use::Made, true},
        {"made where it exists", mine, Use::Made, false},
        {"another user's entry in a sticky folder, kept", sticky + "/his", Use::Kept, false},
        {"... removed", sticky + "/his", Use::Removed, true},
        {"through another user's link", sticky + "/his link/x", Use::Made, false},
        {"through another user's link in root's folder", mine + "/their link/x", Use::Made, false},
        {"another user's file in root's folder", mine + "/their file", Use::Kept, false},
        {"in a folder the group may write", team + "/file", Use::Kept, false},
        {"a name with a newline", mine + "/a\nb", Use::Made, false},
        {"a name with a tab", mine + "/a\tb", Use::Made, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationWay::StepWriter steps({{0}});
        steps.Line(QStringLiteral("true %1").arg(steps.Path(c.path, c.use)));
        EXPECT_EQ(steps.Steps().size(), c.vouched ? 1 : 0) << steps.Refuse(QStringLiteral("why:")).why.toStdString();
    }
    EXPECT_EQ(InstallationWay::Shown(QStringLiteral("a\nb\tc\\d\x01")), QStringLiteral("a\\nb\\tc\\\\d\\001"));
    // A step of more than one line is dropped, and the refusal says why.
    InstallationWay::StepWriter split({{0}});
    split.Line(QStringLiteral("true %1\nrm -rf /").arg(split.Path(mine)));
    EXPECT_TRUE(split.Steps().isEmpty());
    EXPECT_TRUE(split.Refuse(QStringLiteral("why:")).why.contains(QStringLiteral("would take more than one line")));
}

// The rights read back as a member reach every file, however many the
// folder holds: a file past the first few hundred is judged too.
TEST_F(GroupTool, TheReadBackJudgesEveryFileOfALargeFolder) {
    const QString drawings = DataFiles::DrawingsFolder(data_);
    const QString settingsFile = beside_ + QStringLiteral("/welka2000/machine.conf");
    ASSERT_TRUE(QDir().mkpath(drawings) && QDir().mkpath(QFileInfo(settingsFile).path()));
    ASSERT_TRUE(writeFile(settingsFile, {}));
    const gid_t group = ThrowawayAccounts::gid(group_);
    const auto give = [group](const QString& path, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    give(settingsFile, 0640);
    give(data_, 02770);
    give(drawings, 02770);
    QString last;
    for (int i = 0; i < 600; ++i) {
        last = drawings + QStringLiteral("/QD%1.QMV").arg(i, 6, 10, QLatin1Char('0'));
        ASSERT_TRUE(writeFile(last, {}));
        give(last, 0660);
    }
    const InstallationWay::Installation installation{data_, data_, settingsFile, group};
    const InstallationWay::JudgedFolder judged = judgedAt(data_);
    EXPECT_EQ(InstallationWay::WhatMembersCannotUse(installation, judged), QString());
    give(last, 0600);
    EXPECT_TRUE(InstallationWay::WhatMembersCannotUse(installation, judged).endsWith(QStringLiteral(" use ") + last + u'.'))
        << InstallationWay::WhatMembersCannotUse(installation, judged).toStdString();
}

// The read-back opens the database as each member's program would, with the
// password she reads from the settings: rights alone do not make a share.
TEST_F(GroupTool, TheReadBackOpensTheDatabaseAsEachMember) {
    const QString settingsFile = beside_ + QStringLiteral("/welka2000/machine.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()) && QDir().mkpath(data_));
    const gid_t group = ThrowawayAccounts::gid(group_);
    const auto give = [group](const QString& path, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    const QString database = DataFiles::DatabaseFile(data_);
    WelkaSchema::CreateDatabaseFile(database, QStringLiteral(";pwd=12345678"))->Close();
    give(data_, 02770);
    for (const QString& file : QDir(data_).entryList(QDir::Files))
        give(data_ + u'/' + file, 0660);
    const InstallationWay::Installation installation{data_, data_, settingsFile, group};
    for (const auto& [password, opens] : {std::pair{"12345678", true}, std::pair{"87654321", false}}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(writeFile(settingsFile,
                              QByteArray("[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\DatabasePassword=") +
                                  password + '\n'));
        give(settingsFile, 0640);
        const QString why = InstallationWay::WhatMembersCannotUse(installation, judgedAt(data_));
        if (opens)
            EXPECT_EQ(why, QString());
        else
            EXPECT_TRUE(why.contains(QStringLiteral("cannot open the database ") + database)) << why.toStdString();
    }
}

// A member who names another user's folder is told that he may not use it
// before the tool writes anything, his own settings included.
TEST_F(GroupTool, AFolderTheUserMayNotUseIsToldBeforeAnythingIsWritten) {
    const QString own = work_.filePath(QStringLiteral("member's etc"));
    ASSERT_TRUE(QDir().mkpath(own));
    give(own, member_, member_);
    qputenv("XDG_CONFIG_DIRS", own.toLocal8Bit());
    const QString empty = work_.filePath(QStringLiteral("O'Hara empty"));
    const struct {
        const char* name;
        QString folder;
        mode_t mode;
        bool filled;  // by tools/run.sh as its owner
        QString says;
    } cases[] = {
        {"his folder, closed as the tool closes it", data_, 0700, true,
         "The user " + member_ + " may not enter the folder " + data_ + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0700), so the tool cannot see whether it holds a database"},
        {"his empty folder open to read", empty, 0755, false,
         "The user " + member_ + " may not write in the folder " + empty + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0755), so the tool cannot make the database there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(c.folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.folder));
        if (c.filled) {
            qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
            ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}).code, 0);
            qputenv("XDG_CONFIG_DIRS", own.toLocal8Bit());
        }
        give(c.folder, owner_, owner_);
        ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);
        const QStringList before = QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const Ran ran = run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}, member_);
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(c.says)) << ran.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/welka2000"))) << "his settings were written";
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(modeOf(c.folder), c.mode);
    }
}

// The first run fills, and names in NetPath, only a folder whose way
// nobody but root and the runner can change; it writes settings only where
// nobody else can change their way, the data folder's owner included. A
// refusal is in words and changes nothing. A single user sets up her own
// installation in her home (umask 002, a group of her own), which root
// may neither fill nor name nor write the settings of.
TEST_F(GroupTool, TheFirstRunTakesOnlyAWayInTheHandsOfRootAndTheRunner) {
    const QString team = work_.filePath(QStringLiteral("team"));
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString home = work_.filePath(QStringLiteral("home of a member"));
    const QString herSettings = home + QStringLiteral("/welka-etc");
    ASSERT_TRUE(QDir().mkpath(team) && QDir().mkpath(sticky + "/his") && QDir().mkpath(sticky + "/root's") &&
                QDir().mkpath(home));
    give(team, QStringLiteral("root"), group_);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    give(sticky + "/his", outsider_);
    give(home, member_, member_);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0775), 0);
    const QString refusedBy = QStringLiteral("The tool fills a data folder only where nobody but root and the user "
                                             "running it can change the way to it, and on the way to ");
    const QString herFile = herSettings + QStringLiteral("/welka2000/machine.conf");
    const struct {
        const char* name;
        QString user;   // empty: root
        QString settings, folder;
        QStringList options;
        QString says;   // empty: done
    } runs[] = {
        {"a team folder the group may write", {}, beside_, team + "/welka", {"--create-password", "--set-netpath"},
         refusedBy + team + "/welka the group " + group_ + " may write the folder " + team},
        {"another user's folder in a sticky one", {}, beside_, sticky + "/his/welka",
         {"--create-password", "--set-netpath"}, refusedBy + sticky + "/his/welka everyone may write the folder " + sticky},
        {"root's folder in a sticky one", {}, beside_, sticky + "/root's/welka", {"--create-password", "--set-netpath"}, {}},
        {"made in a sticky folder", {}, beside_, sticky + "/welka", {"--create-password", "--set-netpath"}, {}},
        {"a single user's own, by her", member_, herSettings, home + "/welka", {"--create-password", "--set-netpath"}, {}},
        {"... filled by root", {}, beside_, home + "/welka 2", {"--create-password", "--set-netpath"},
         refusedBy + home + "/welka 2 the folder " + home + " belongs to the user " + member_},
        {"... named by root", {}, beside_, home + "/welka", {"--set-netpath"},
         "names a data folder in NetPath only where nobody but root and the user running it can change the way to it, "
         "and on the way to " + home + "/welka the folder " + home + " belongs to the user " + member_},
        {"... her settings written by root", {}, herSettings, team + "/x", {"--set-netpath"},
         "The tool writes the machine-wide settings file " + herFile +
             " only where nobody but root and the user running it can change it or the way to it, and writes nothing now."},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        qputenv("XDG_CONFIG_DIRS", r.settings.toLocal8Bit());
        const QString file = r.settings + QStringLiteral("/welka2000/machine.conf");
        QFile settings(file);
        const QByteArray before = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
        settings.close();
        const QStringList arguments = r.options + QStringList{r.folder};
        const Ran ran = r.user.isEmpty()
                            ? run(arguments)
                            : ActsAsOthers::run(QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                            QStringLiteral("umask 002; exec \"$0\" \"$@\""), tool_} +
                                                    arguments,
                                                r.user);
        if (r.says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            EXPECT_TRUE(QFileInfo::exists(DataFiles::DatabaseFile(r.folder)));
            EXPECT_EQ(modeOf(r.folder), 0700u);
            EXPECT_EQ(machine(mdMain::kNetPath), r.folder);
            continue;
        }
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(r.says)) << ran.output.toStdString();
        EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  "))) << "a command was shown: " << ran.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.folder) && r.folder != home + "/welka") << r.folder.toStdString();
        settings.open(QIODevice::ReadOnly);
        EXPECT_EQ(settings.readAll(), before) << "the settings were written";
    }
}

// A member running the tool is told which steps are root's: another
// user's link on her settings' way is root's to remove, a folder of her
// own hers to make.
TEST_F(GroupTool, StepsShownToAMemberSayWhoseTheyAre) {
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString his = work_.filePath(QStringLiteral("his etc"));
    const QString hers = work_.filePath(QStringLiteral("hers"));
    ASSERT_TRUE(QDir().mkpath(sticky) && QDir().mkpath(his + "/welka2000") && QDir().mkpath(hers) &&
                QDir().mkpath(data_));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(his, sticky + "/welka-etc"));
    give(his, outsider_);
    give(sticky + "/welka-etc", outsider_);
    give(hers, member_);
    give(data_, owner_, owner_);
    ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0777), 0);
    const QString forRoot = QStringLiteral("These steps are for root");
    const struct {
        const char* name;
        QString settings, folder, step;
        bool root;
    } cases[] = {
        {"another user's settings link", sticky + "/welka-etc", hers + "/welka", "rm '" + sticky + "/welka-etc'", true},
        {"another user's empty folder", beside_, data_, "mkdir -m 700 '" + data_ + "-" + member_ + "'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_CONFIG_DIRS", c.settings.toLocal8Bit());
        const Ran ran = run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}, member_);
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("\n  ") + c.step + u'\n')) << ran.output.toStdString();
        EXPECT_EQ(ran.output.contains(forRoot), c.root) << ran.output.toStdString();
    }
}

// --group shares a database only where the settings' password opens it:
// a wrong one, well-formed, and a journal left beside the database are
// each refused in words before any change, and the look makes no lock file
// and leaves the journal where it lies.
TEST_F(GroupTool, ADatabaseTheSettingsPasswordDoesNotOpenIsNotShared) {
    const QString database = DataFiles::DatabaseFile(data_);
    const QString lock = database + QStringLiteral(".lock");
    const QString journal = database + QStringLiteral("-journal");
    const struct {
        const char* name;
        QString password;   // put in the settings after the first run; empty: kept
        bool journal;
        QString says;
    } cases[] = {
        {"a wrong password", QStringLiteral("12345678"), false,
         "The database password in the settings file " + beside_ + "/welka2000/machine.conf does not open the "
             "database " + database + ": no member could start with these settings."},
        {"a journal left beside the database", {}, true, "The journal " + journal + " lies beside the database " + database},
        {"the right password", {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : {data_, beside_})
            QDir(left).removeRecursively();
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        if (!c.password.isEmpty())
            setMachine(mdMain::kDatabasePassword, c.password);
        ASSERT_TRUE(QFile::remove(lock));
        if (c.journal) {
            ASSERT_TRUE(writeFile(journal, QByteArray(4096, 'j'), 0600));
        }
        const QStringList before = QDir(data_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const mode_t mode = modeOf(data_);

        const Ran ran = run({QStringLiteral("--group"), group_, data_});
        if (!refusedAsSaid(ran, c.says))
            continue;
        EXPECT_FALSE(ran.output.contains(QStringLiteral("Shared data folder"))) << ran.output.toStdString();
        EXPECT_EQ(QDir(data_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << "a lock file was made, or the journal rolled back";
        EXPECT_EQ(modeOf(data_), mode);
        if (c.journal) {
            QFile left(journal);
            ASSERT_TRUE(left.open(QIODevice::ReadOnly));
            EXPECT_EQ(left.readAll(), QByteArray(4096, 'j'));
        }
    }
}

// An access control list on the settings file or a folder on its way is
// refused with its entries and what they let whom do; the setfacl it
// prints, run as printed, lets --group share the folder.
TEST_F(GroupTool, AnAclOnTheWayToTheSettingsIsNamedWithTheStepThatRemovesIt) {
    const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    if (setfacl.isEmpty())
        GTEST_SKIP() << "setfacl (acl) is not installed";
    const QString settings = work_.filePath(QStringLiteral("O'Hara set tings"));
    const QString folder = settings + QStringLiteral("/welka2000");
    const QString file = folder + QStringLiteral("/machine.conf");
    qputenv("XDG_CONFIG_DIRS", settings.toLocal8Bit());
    const struct {
        const char* name;
        QStringList options;  // of setfacl
        QString on;
        QString says;
        bool inWords = false;   // no step can make it sound
    } cases[] = {
        // The tool changes no list outside the data folder: root lifts it.
        {"a user who may read the file", {"-m", "u:" + outsider_ + ":r"}, file,
         file + ": user:" + outsider_ + ":r-- (the user " + outsider_ + " may read the database password)"},
        // What he may write may be his already: no change makes it sound.
        {"a user who may write the file", {"-m", "u:" + outsider_ + ":rw"}, file,
         "may be written by the user " + outsider_ + ", who could name another data folder for everyone", true},
        {"a group that may write its folder", {"-m", "g:" + outsider_ + ":rwx"}, folder,
         folder + ": group:" + outsider_ + ":rwx (the group " + outsider_ +
             " may put a file of its own in place of what the folder holds)"},
        {"a default list above it", {"-d", "-m", "u:" + outsider_ + ":r"}, settings,
         settings + ": default:user:" + outsider_ + ":r-- (the user " + outsider_ +
             ", in the settings made below it later, may read the database password)"},
        // Letting the members pass risks nothing: shared as it stands.
        {"an entry that only lets the group pass", {"-m", "g:" + group_ + ":x"}, settings, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : {data_, settings})
            QDir(left).removeRecursively();
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        QProcess list;
        list.start(setfacl, c.options + QStringList{c.on});
        ASSERT_TRUE(list.waitForFinished(kHangBoundMs));
        ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        const mode_t before = modeOf(file);  // the list's mask shows as the group's bits

        const Ran ran = run({QStringLiteral("--group"), group_, data_});
        if (!refusedAsSaid(ran, c.says)) {
            EXPECT_FALSE(SettingsChecks::HasAccessControlList(file, SettingsChecks::Follow::No));
            continue;
        }
        EXPECT_EQ(modeOf(data_), 0700u);
        EXPECT_EQ(modeOf(file), before);
        if (c.inWords) {
            EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  "))) << ran.output.toStdString();
            continue;
        }
        ASSERT_EQ(runPrintedStep(ran.output), 0) << ran.output.toStdString();
        const Ran again = run({QStringLiteral("--group"), group_, data_});
        EXPECT_EQ(again.code, 0) << again.output.toStdString();
        expectShared();
    }
}

TEST_F(GroupTool, SharesOnlyAFolderItsMembersCanEnterAndNobodyElse) {
    const QString probe = work_.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(writeFile(probe, {}));
    const bool acls = addAclEntry(probe, "system.posix_acl_access", 4243) == 0;
    const bool setfacl = !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty();
    const QString database = DataFiles::DatabaseFile(data_);
    const QString gone = work_.filePath(QStringLiteral("gone"));
    const auto acl = [this](const QString& path, const char* attribute) {
        return [=, this] {
            ASSERT_EQ(addAclEntry(path, attribute, ThrowawayAccounts::uid(outsider_)), 0) << path.toStdString();
        };
    };
    const auto linkOf = [this](const QString& target, const QString& owner) {
        return [=, this] {
            ASSERT_TRUE(QFile::link(target, link_));
            give(link_, owner);
        };
    };
    const auto openSettings = [this](const QString& group) {
        return [=, this] {
            give(beside_, QStringLiteral("root"), group);
            ASSERT_EQ(::chmod(QFile::encodeName(beside_).constData(), 0775), 0);
        };
    };
    // Removed by the tool itself, through the descriptor it judged.
    const QString aclRemoved = QStringLiteral("Removed the access control list of ");
    const QString settingsOpen = QStringLiteral("others may write the folder ") + beside_ + " (mode 0775, group ";
    enum class Then { Nothing, Advice, Group };
    const struct {
        const char* name;
        std::function<void()> plant;  // on the owner's data folder, its settings beside it
        QString named;                // given to the tool
        int code;
        QStringList says;
        Then then;                    // the user's next step, after which --group shares it
        QString runner = {};          // root when empty
        bool group = true;            // --group, or a sample folder made
        bool needsAcls = false;
    } cases[] = {
        {"an ACL on the data folder", acl(data_, "system.posix_acl_access"), data_, 0, {aclRemoved + data_ + ": "},
         Then::Nothing, {}, true, true},
        {"an ACL on the database", acl(database, "system.posix_acl_access"), data_, 0, {aclRemoved + database + ": "},
         Then::Nothing, {}, true, true},
        {"a default ACL on the data folder", acl(data_, "system.posix_acl_default"), data_, 0,
         {aclRemoved + data_ + ": "}, Then::Nothing, {}, true, true},
        {"root's link", linkOf(data_, QStringLiteral("root")), link_ + "/", 0,
         {link_ + " leads to " + data_ + ".", "Shared data folder: " + data_}, Then::Nothing},
        {"the owner's link", linkOf(data_, owner_), link_, 0,
         {link_ + " leads to " + data_ + ".", "Shared data folder: " + data_}, Then::Nothing},
        // Followed, to a folder a member may not give away.
        {"the runner's link",
         [&] {
             linkOf(data_, member_)();
             ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0755), 0);
         },
         link_, 2, {"--group judges the way of every member", "which needs root: run it as root."}, Then::Nothing,
         member_},
        // What another user's link leads to is his choice: named, not taken.
        {"another user's link", linkOf(data_, outsider_), link_, 2,
         {link_ + " is a link of the user " + outsider_ + ", which leads to " + data_ + ".",
          "name the folder meant yourself."},
         Then::Nothing},
        {"a link that leads nowhere", linkOf(gone, QStringLiteral("root")), link_, 2,
         {link_ + " is a link that leads to " + gone + ", which does not exist."}, Then::Nothing},
        {"... for a sample folder", linkOf(gone, QStringLiteral("root")), link_, 2,
         {link_ + " is a link that leads to " + gone + ", which does not exist."}, Then::Nothing, {}, false},
        {"a folder above it the members may not pass",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0700), 0); }, data_, 2,
         {"cannot pass the folder " + work_.path() + " (mode 0700", "chmod o+x '" + work_.path() + "'"}, Then::Advice},
        {"settings a member's own group may write", openSettings(member_), data_, 2,
         {settingsOpen + member_ + ")", "chmod go-w '" + beside_ + "'"}, Then::Advice},
        {"settings a group of the outsider may write", openSettings(outsider_), data_, 2,
         {settingsOpen + outsider_ + ")", "chmod go-w '" + beside_ + "'"}, Then::Advice},
        {"a settings file a member's own group may write",
         [&] {
             const QString file = settings::MachineSettingsFile();
             give(file, QStringLiteral("root"), member_);
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
         },
         // What the group may write may be a member's already: said in words.
         data_, 2,
         {"(mode 0660, group " + member_ + ") may be written by the group " + member_,
          "what it holds may already be theirs"},
         Then::Nothing},
        {"an empty folder made before the first run",
         [&] {
             ASSERT_TRUE(QDir(data_).removeRecursively());
             ASSERT_TRUE(QDir().mkdir(data_));
             ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0755), 0);
         },
         data_, 0,
         {"The folder " + data_ + " was empty: it is now closed to other users (mode 0700)"}, Then::Group, {}, false},
        // What it leads to is the group's already; only root's link is
        // followed for every member.
        {"a member's link for Drawings",
         [&] {
             const QString drawings = DataFiles::DrawingsFolder(data_);
             ASSERT_TRUE(QDir().rename(drawings, link_));
             ASSERT_TRUE(QFile::link(link_, drawings));
             give(drawings, member_);
             for (QDirIterator entry(link_, QDir::Files | QDir::Hidden); entry.hasNext();) {
                 const QString file = entry.next();
                 give(file, owner_, group_);
                 ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
             }
             give(link_, owner_, group_);
             ASSERT_EQ(::chmod(QFile::encodeName(link_).constData(), 02770), 0);
         },
         data_, 0,
         {"Removed " + DataFiles::DrawingsFolder(data_) + ": it was a link of the user " + member_ + " to " + link_ + "."},
         Then::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsAcls && !acls) {
            std::puts("skipped: no access control list can be set here");
            continue;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        for (const QString& left : {data_, beside_, link_})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
        // The owner's data folder, made with tools/run.sh, shared by root.
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        for (QDirIterator entry(data_, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             entry.hasNext();)
            give(entry.next(), owner_, owner_);
        give(data_, owner_, owner_);
        c.plant();
        const mode_t before = modeOf(data_);

        const QStringList arguments =
            c.group ? QStringList{QStringLiteral("--group"), group_, c.named} : QStringList{c.named};
        const Ran ran = run(arguments, c.runner);
        EXPECT_EQ(ran.code, c.code) << ran.output.toStdString();
        for (const QString& part : c.says)
            EXPECT_TRUE(ran.output.contains(part)) << part.toStdString() << "\nin: " << ran.output.toStdString();
        if (c.code == 0 && c.group) {
            expectShared();
            continue;
        }
        if (c.then == Then::Nothing) {
            EXPECT_EQ(modeOf(data_), c.code == 0 ? 0700u : before);
            continue;
        }
        if (c.then == Then::Advice) {
            if (!setfacl && ran.output.contains(QStringLiteral("setfacl"))) {
                std::puts("skipped: setfacl (acl) is not installed");
                continue;
            }
            EXPECT_EQ(modeOf(data_), before);
            ASSERT_EQ(runPrintedStep(ran.output), 0);
        }
        if (c.then == Then::Group) {
            EXPECT_EQ(modeOf(data_), 0700u);
            EXPECT_NE(runAs(outsider_, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral(": <\"$1\""),
                                        QStringLiteral("sh"), database}),
                      0);
        }
        const Ran again = run({QStringLiteral("--group"), group_, data_});
        EXPECT_EQ(again.code, 0) << again.output.toStdString();
        expectShared();
    }
}

// Sharing trusts no mode it set: an access control list that came after
// the check keeps the group's own entry as it was while chmod opens only
// the list's mask, and is told with the step that removes it.
TEST_F(ShellData, SharingReadsTheRightsBackAfterItsChanges) {
    const QString data = work_.filePath(QStringLiteral("data"));
    SampleData::CreateDataFolder(data, kConnect);
    const QString database = DataFiles::DatabaseFile(data);
    if (const int error = addAclEntry(database, "system.posix_acl_access", 4243); error != 0)
        GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);
    const auto share = [&]() -> std::string {
        try {
            InstallationWay::ShareDataFolder(judgedAt(data), ::getgid());
        } catch (const rt::Error& error) {
            return error.description();
        }
        return "shared";
    };
    const std::string refusal = share();
    EXPECT_EQ(refusal, "Cannot give " + database.toStdString() +
                           " to the group: it carries an access control list (ACL), so its mode 0775 does not say who "
                           "may use it. Remove the list and run --group again:\n  setfacl -b '" +
                           database.toStdString() + "'");
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
        GTEST_SKIP() << "setfacl (acl) is not installed";
    ASSERT_NE(refusal.find("setfacl -b"), std::string::npos);
    ASSERT_EQ(std::system(refusal.substr(refusal.find("setfacl -b")).c_str()), 0);
    EXPECT_EQ(share(), "shared");
    EXPECT_EQ(modeOf(database), 0775u);  // the list's own entries, as setfacl left them
}

}  // namespace
