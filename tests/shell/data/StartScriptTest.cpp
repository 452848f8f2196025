#include "SampleDataFixture.h"

#include "AclList.h"
#include "HangBound.h"
#include "InstallationWay.h"
#include "SampleData.h"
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

// tools/start.sh, started on a stand-in of the program that prints the
// settings folders it is given, beside the built sample-data tool that
// judges the old settings. As root, the data folder belongs to a throwaway
// user whose own group a second throwaway user may be put in.
class StartScript : public ShellData {
protected:
    // Who else belongs to the data folder's group, which is named like its
    // owner.
    enum class Members { None, Listed, ByPrimaryGroup, Unnamed };

    void SetUp() override {
        ShellData::SetUp();
        ASSERT_TRUE(writeFile(build_ + QStringLiteral("/src/app/welka2000"),
                              "#!/bin/sh\necho \"settings:${XDG_CONFIG_DIRS:-none}\"\n", 0755));
        ASSERT_TRUE(QDir().mkpath(build_ + QStringLiteral("/tools/sampledata")));
        ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLEDATA_TOOL), build_ + QStringLiteral("/tools/sampledata/welka_sampledata")));
        if (::geteuid() == 0) {
            const QString suffix = QString::number(::getpid());
            owner_ = QStringLiteral("wlkown") + suffix;
            other_ = QStringLiteral("wlkoth") + suffix;
            ASSERT_TRUE(accounts_.addUser(owner_) && accounts_.addUser(other_));
        }
    }

    // Gives the data folder to the throwaway owner, and his group the
    // members asked for.
    void setMembers(Members members) {
        ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-g"), other_, QStringLiteral("-G"), QString()}));
        if (members == Members::Listed) {
            ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-G"), owner_}));
        }
        if (members == Members::ByPrimaryGroup) {
            ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-g"), owner_}));
        }
        gid_t group = ThrowawayAccounts::gid(owner_);
        if (members == Members::Unnamed)
            for (group = 4242; ::getgrgid(group) != nullptr;)
                ++group;
        ASSERT_EQ(::chown(QFile::encodeName(data_).constData(), ThrowawayAccounts::uid(owner_), group), 0);
    }

    struct Started {
        int exitCode = -1;
        QString output, errors;
    };
    // `adjust` changes the script's environment last; `wrapper` runs it.
    Started start(const QString& dataNamed, const QString& xdg = {},
                  const std::function<void(QProcessEnvironment&)>& adjust = {}, const QStringList& wrapper = {}) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        if (!xdg.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), xdg);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("BUILD_DIR"), build_);
        env.insert(QStringLiteral("WELKA_DATA"), dataNamed);
        if (adjust)
            adjust(env);
        script.setProcessEnvironment(env);
        const QStringList command = wrapper + QStringList{QStringLiteral("bash"), script_};
        script.start(command.first(), command.mid(1));
        if (!script.waitForFinished(kHangBoundMs))
            return {};
        return {script.exitCode(), QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(script.readAllStandardError())};
    }

    static QString conf(const QString& folder) { return folder + QStringLiteral("/welka2000/machine.conf"); }
    static bool put(const QString& file) { return writeFile(file, "[Software]\n"); }
    // Old settings others could have put there, or replace, are refused in
    // words: no command for them, which would act on whatever lies there
    // when it runs.
    static void expectRefusedInWords(const Started& started) {
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("no command is given for them")))
            << started.errors.toStdString();
        for (const QString& line : started.errors.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QStringLiteral("  "))) << started.errors.toStdString();
    }

    // The start script and what it sources, copied into `checkout`/tools:
    // another account may not pass the folder of the real checkout (/root,
    // a home or mktemp -d folder closed to others).
    static bool copyScripts(const QString& checkout) {
        const QString tools = QFileInfo(QStringLiteral(WELKA_START_SCRIPT)).path();
        if (!QDir().mkpath(checkout + QStringLiteral("/tools")))
            return false;
        for (const char* name : {"start.sh", "settings-folder.sh"})
            if (!QFile::copy(tools + u'/' + QLatin1String(name), checkout + QStringLiteral("/tools/") + QLatin1String(name)))
                return false;
        return true;
    }

    const QString build_ = work_.filePath(QStringLiteral("build"));
    QString script_ = QStringLiteral(WELKA_START_SCRIPT);   // what start() runs
    ThrowawayAccounts accounts_;
    QString owner_, other_;
    const QString data_ = work_.filePath(QStringLiteral("data"));
    const QString beside_ = data_ + QStringLiteral("-etc");
    const QString inside_ = data_ + QStringLiteral("/etc");
};

// The sample installation's machine-wide settings are read from the folder
// beside the data folder. An earlier set-up kept them inside it; they are
// moved beside it, unless the data folder is open to a group, whose members
// could have put them there.
TEST_F(StartScript, ReadsTheSettingsBesideTheDataFolder) {
    const QString desktop = work_.filePath(QStringLiteral("desktop-xdg"));
    // A group shared with others, not the owner's own.
    constexpr gid_t kShared = 65534;
    const struct {
        const char* name;
        bool inside, beside;
        mode_t dataMode;
        gid_t group;       // 0: the owner's own
        int exitCode;
        QString settings;  // what the program is started with
        bool movedBeside;
        QString xdg;       // the session's XDG_CONFIG_DIRS
        const char* named = "";  // what follows the data folder's name in WELKA_DATA
    } cases[] = {
        {"a fresh set-up", false, true, 0755, 0, 0, beside_, false, {}},
        {"an earlier set-up", true, false, 0755, 0, 0, beside_, true, {}},
        {"an earlier set-up shared with a group", true, false, 02775, kShared, 1, QString(), false, {}},
        {"an earlier set-up, writable for the owner's own group", true, false, 0775, 0, 0, beside_, true, {}},
        {"both: the one beside counts", true, true, 02775, kShared, 0, beside_, false, {}},
        {"none: the system's", false, false, 0755, 0, 0, QStringLiteral("none"), false, {}},
        {"a desktop's folders without them: put first", false, true, 0755, 0, 0, beside_ + ":" + desktop, false,
         desktop},
        {"the data folder named with a dot", false, true, 0755, 0, 0, beside_, false, {}, "/."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner's own group is the throwaway owner's.
        if ((c.group != 0 || (c.dataMode & S_IWGRP)) && ::geteuid() != 0) {
            std::puts("skipped: giving the data folder another owner or group needs root");
            continue;
        }
        QDir(data_).removeRecursively();
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        if (c.inside) {
            ASSERT_TRUE(put(conf(inside_)));
        }
        if (c.beside) {
            ASSERT_TRUE(put(conf(beside_)));
        }
        if (c.group != 0) {
            ASSERT_EQ(::chown(QFile::encodeName(data_).constData(), static_cast<uid_t>(-1), c.group), 0);
        } else if (::geteuid() == 0) {
            setMembers(Members::None);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), c.dataMode), 0);

        const Started started = start(data_ + QString::fromLatin1(c.named), c.xdg);
        EXPECT_EQ(started.exitCode, c.exitCode) << started.errors.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
        } else {
            expectRefusedInWords(started);
        }
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), c.inside && !c.movedBeside);
        EXPECT_EQ(QFileInfo::exists(conf(beside_)), c.beside || c.movedBeside);
    }
}

// The settings an earlier set-up left inside the data folder move beside it
// only where no user but the data folder's owner or root could have put
// them there. The data folder itself may be reached through a link, whose
// name the settings are then put beside; nothing below it is followed.
TEST_F(StartScript, MovesTheOldSettingsOnlyWhereNoOtherUserCouldHavePutThem) {
    const QString link = work_.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(data_, link));
    const QString elsewhere = work_.filePath(QStringLiteral("elsewhere"));
    const auto chmodInside = [this](const char* entry, mode_t mode) {
        return [this, entry, mode] {
            ASSERT_EQ(::chmod(QFile::encodeName(inside_ + QString::fromLatin1(entry)).constData(), mode), 0);
        };
    };
    const struct {
        const char* name;
        QString named;  // WELKA_DATA
        mode_t dataMode;
        Members members;
        std::function<void()> change;  // of the old settings, before the start
        bool moved;
        bool needsRoot = false;
    } cases[] = {
        {"the data folder through a link", link, 0755, Members::None, {}, true},
        {"the data folder through a link named with a slash", link + "/", 0755, Members::None, {}, true},
        {"the owner's own group may write the data folder", data_, 0775, Members::None, {}, true, true},
        {"... but another user is listed in it", data_, 0775, Members::Listed, {}, false, true},
        {"... but it is another user's primary group", data_, 0775, Members::ByPrimaryGroup, {}, false, true},
        {"... but it has no name", data_, 0775, Members::Unnamed, {}, false, true},
        {"the owner's own group may write the settings", data_, 0755, Members::None,
         chmodInside("/welka2000/machine.conf", 0664), true, true},
        {"a group with another user in it may write a settings folder", data_, 0755, Members::Listed,
         [&] {
             chmodInside("/welka2000", 0775)();
             ASSERT_EQ(::chown(QFile::encodeName(inside_ + QStringLiteral("/welka2000")).constData(),
                               ThrowawayAccounts::uid(owner_), ThrowawayAccounts::gid(owner_)),
                       0);
         },
         false, true},
        {"everyone may write the settings file", data_, 0755, Members::None,
         chmodInside("/welka2000/machine.conf", 0646), false},
        {"the settings file is a link", data_, 0755, Members::None,
         [&] {
             ASSERT_TRUE(QFile::rename(conf(inside_), elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, conf(inside_)));
         },
         false},
        {"the settings folder is a link", data_, 0755, Members::None,
         [&] {
             ASSERT_TRUE(QFile::rename(inside_, elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, inside_));
         },
         false},
        {"a settings folder of another user", data_, 0755, Members::None,
         [&] { giveToNobody(inside_ + QStringLiteral("/welka2000")); }, false, true},
        {"the data folder and the settings of another user, started by root", data_, 0755, Members::None,
         [&] {
             for (const QString& path : {data_, inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
                 giveToNobody(path);
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a file to another user or making one needs root");
            continue;
        }
        const QString named = c.named.endsWith(QLatin1Char('/')) ? c.named.chopped(1) : c.named;
        const QString beside = named + QStringLiteral("-etc");
        // Without following a link a failed case left.
        for (const QString& left : {data_, elsewhere, beside})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
        ASSERT_TRUE(put(conf(inside_)));
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), c.dataMode), 0);
        if (::geteuid() == 0)
            setMembers(c.members);
        if (c.change)
            c.change();

        const Started started = start(c.named);
        if (c.moved) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + beside);
        } else {
            expectRefusedInWords(started);
        }
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), !c.moved);
        EXPECT_EQ(QFileInfo::exists(conf(beside)), c.moved);
    }
}

// The settings wait for the tool that judges them, old ones too; where it
// is missing, the script says so and how to build it, not that someone
// planted them, and starts nothing.
TEST_F(StartScript, OldSettingsWithoutTheToolAreToldAsThat) {
    ASSERT_TRUE(QFile::remove(build_ + QStringLiteral("/tools/sampledata/welka_sampledata")));
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "old settings in the data folder" : "none yet");
        QDir(data_).removeRecursively();
        if (old) {
            ASSERT_TRUE(put(conf(inside_)));
        }
        const Started started = start(data_);
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("that tool (") + build_ +
                                            "/tools/sampledata/welka_sampledata) is not built"))
            << started.errors.toStdString();
        EXPECT_TRUE(started.errors.contains("\n  cmake --build '" + build_ + "' --target welka_sampledata_tool\n"))
            << started.errors.toStdString();
        EXPECT_FALSE(started.errors.contains(QStringLiteral("another user could"))) << started.errors.toStdString();
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), old);
        EXPECT_FALSE(QFileInfo::exists(beside_));
    }
}

// A member may write the data folder, and so put an "etc" of hers there,
// before a start or after its message: no command of the script adopts it
// as the installation's settings, and where the settings are found
// elsewhere (beside the data folder, or the system's) it stops nobody.
TEST_F(StartScript, AMembersEtcInTheDataFolderIsNeitherAdoptedNorInTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a member's folder needs root";
    const QString system = work_.filePath(QStringLiteral("system-xdg"));
    ASSERT_TRUE(put(conf(system)));
    // The system's settings, /etc/xdg, in a mount namespace of the start's own.
    const QStringList ownSystem{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount --bind \"$WELKA_SYSTEM_XDG\" /etc/xdg && exec \"$@\""),
                                QStringLiteral("sh")};
    const auto withSystem = [&](QProcessEnvironment& env) { env.insert(QStringLiteral("WELKA_SYSTEM_XDG"), system); };
    const auto plant = [&] {
        ASSERT_TRUE(put(conf(inside_)));
        for (const QString& path : {inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(other_),
                               ThrowawayAccounts::gid(other_)),
                      0);
    };
    const struct {
        const char* name;
        bool beside, system;
        QString settings;  // what the program is started with; empty: refused
    } cases[] = {
        {"etc swapped for a member's after the message", false, false, {}},
        {"a member's etc, the settings beside the data folder", true, false, beside_},
        {"a member's etc, the system's settings", false, true, QStringLiteral("none")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data_).removeRecursively();
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        setMembers(Members::Listed);
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 02775), 0);
        if (c.beside) {
            ASSERT_TRUE(put(conf(beside_)));
        }
        if (c.system) {
            plant();
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            withSystem(env);
            probe.setProcessEnvironment(env);
            probe.start(ownSystem.first(), ownSystem.mid(1) + QStringList{QStringLiteral("true")});
            if (!QFileInfo(QStringLiteral("/etc/xdg")).isDir() || !probe.waitForFinished(kHangBoundMs) ||
                probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
                std::puts("skipped: no mount namespace with /etc/xdg of its own here");
                continue;
            }
            const Started started = start(data_, {}, withSystem, ownSystem);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
            EXPECT_TRUE(started.errors.contains(inside_ + ", where an earlier set-up kept the machine-wide settings, is "
                                                          "neither read nor moved"))
                << started.errors.toStdString();
        } else if (c.beside) {
            plant();
            const Started started = start(data_);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
        } else {
            // The owner's old settings, refused while the group may write the folder.
            ASSERT_TRUE(put(conf(inside_)));
            for (const QString& path : {inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(owner_), -1), 0);
            Started started = start(data_);
            expectRefusedInWords(started);
            ASSERT_TRUE(QFile::rename(inside_, data_ + QStringLiteral("/etc.old")));
            plant();
            // What the message gave is run as printed, and the start tried again.
            runPrintedStep(started.errors);
            started = start(data_);
            expectRefusedInWords(started);
            EXPECT_FALSE(QFileInfo::exists(beside_)) << "the member's folder became the settings";
        }
        EXPECT_TRUE(QFileInfo::exists(conf(inside_)));
    }
}

// Under a folder whose name holds a blank and an apostrophe, each step the
// script prints runs as printed under /bin/sh, which knows no $'...'.
TEST_F(StartScript, ItsPrintedStepsRunUnderShAsPrinted) {
    const QString odd = work_.filePath(QStringLiteral("mv O'Hara"));
    const QString data = odd + QStringLiteral("/da ta");
    // A tab, which bash's printf %q would give as $'\t'.
    const QString build = odd + QStringLiteral("/bu'ild\t2");
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/src/app")));
    ASSERT_TRUE(QFile::copy(build_ + QStringLiteral("/src/app/welka2000"), build + QStringLiteral("/src/app/welka2000")));
    // Stands in for cmake: writes the words it is given, one a line.
    const QString bin = work_.filePath(QStringLiteral("bin"));
    const QString words = work_.filePath(QStringLiteral("words"));
    ASSERT_TRUE(writeFile(bin + QStringLiteral("/cmake"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$WORDS\"\n", 0755));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("WORDS"), words);

    // Old settings everyone may write, and no tool built to judge them.
    ASSERT_TRUE(put(conf(data + QStringLiteral("/etc"))));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
    for (const bool built : {false, true}) {
        SCOPED_TRACE(built ? "refused by the tool" : "no tool built");
        if (built) {
            ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/tools/sampledata")));
            ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLEDATA_TOOL),
                                    build + QStringLiteral("/tools/sampledata/welka_sampledata")));
        }
        const Started started = start(data, {}, [&](QProcessEnvironment& e) {
            e.insert(QStringLiteral("BUILD_DIR"), build);
        });
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_FALSE(started.errors.contains(QStringLiteral("$'"))) << started.errors.toStdString();
        if (!built) {
            ASSERT_EQ(runPrintedStep(started.errors, env), 0) << started.errors.toStdString();
            QFile written(words);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLocal8Bit(written.readAll()).toStdString(),
                      ("--build\n" + build + "\n--target\nwelka_sampledata_tool\n").toStdString());
        } else {
            // Others may write the data folder: said in words, nothing to run.
            expectRefusedInWords(started);
            EXPECT_EQ(runPrintedStep(started.errors, env), -1) << started.errors.toStdString();
            EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-etc")));
            EXPECT_TRUE(QFileInfo::exists(conf(data + QStringLiteral("/etc"))));
        }
    }
}

// A settings file the user may not look up is told as that, with the folder
// that stops him; one he reaches through another user's folder is refused
// as the program refuses it; only one that is not there leaves the program
// to the system's settings.
TEST_F(StartScript, SettingsBehindAFolderTheUserMayNotPassAreToldApartFromNone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    // He runs copies in the work folder, which he may pass, and the stand-in
    // program of the fixture's build folder there, beside a copy of the
    // sample-data tool, which the script asks first.
    const QString checkout = work_.filePath(QStringLiteral("checkout"));
    ASSERT_TRUE(copyScripts(checkout));
    const QString tool = build_ + QStringLiteral("/tools/sampledata/welka_sampledata");
    ASSERT_TRUE(QFile::remove(tool) && QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    script_ = checkout + QStringLiteral("/tools/start.sh");
    const QStringList asOther{setpriv, QStringLiteral("--reuid=") + other_, QStringLiteral("--regid=") + other_,
                              QStringLiteral("--init-groups")};
    {
        QProcess probe;
        probe.start(asOther.first(), asOther.mid(1) + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                                  QStringLiteral(": <\"$1\" && test -x \"$2\" && test -x \"$3\""),
                                                                  QStringLiteral("sh"), script_,
                                                                  build_ + QStringLiteral("/src/app/welka2000"), tool});
        ASSERT_TRUE(probe.waitForFinished(kHangBoundMs));
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "the user " << other_.toStdString() << " may not pass the test's work folder "
                         << work_.path().toStdString() << " (a folder above it is closed to others; TMPDIR?)";
    }
    const QString home = work_.filePath(QStringLiteral("O'Hara home"));
    const QString data = home + QStringLiteral("/wel ka");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), ThrowawayAccounts::uid(owner_), ThrowawayAccounts::gid(owner_)),
              0);
    const struct {
        const char* name;
        mode_t homeMode;
        bool settings;  // beside the data folder
        int exitCode;
        QString output, says;
    } cases[] = {
        {"behind a folder he may not pass", 0700, true, 1, {},
         "the user " + other_ + " may not pass the folder " + home + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0700)"},
        {"not there: the system's", 0755, false, 0, QStringLiteral("settings:none"), {}},
        // As the program judges them: the way passes the data folder's owner's home.
        {"there, in another user's folder", 0755, true, 1, {},
         "are not taken: the way to them passes the folder " + home + " of the user " + owner_ + ". Nothing is started."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data + QStringLiteral("-etc")).removeRecursively();
        if (c.settings) {
            ASSERT_TRUE(put(conf(data + QStringLiteral("-etc"))));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), c.homeMode), 0);
        const Started started = start(data, {}, {}, asOther);
        EXPECT_EQ(started.exitCode, c.exitCode) << started.errors.toStdString();
        EXPECT_EQ(started.output.toStdString(), c.output.toStdString());
        EXPECT_TRUE(started.errors.contains(c.says)) << started.errors.toStdString();
    }

    // Old settings root left in a data folder of his that nobody else may
    // write may move, but not by this user: the step is root's, and after it
    // he starts with them.
    const QString roots = work_.filePath(QStringLiteral("root data"));
    ASSERT_TRUE(put(conf(roots + QStringLiteral("/etc"))));
    ASSERT_EQ(::chmod(QFile::encodeName(roots).constData(), 0755), 0);
    Started started = start(roots, {}, {}, asOther);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.errors.contains(QStringLiteral("Root moves them:\n  mv -T '") + roots + "/etc' '" + roots +
                                        "-etc'\n"))
        << started.errors.toStdString();
    EXPECT_EQ(runPrintedStep(started.errors), 0);
    started = start(roots, {}, {}, asOther);
    EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
    EXPECT_EQ(started.output, QStringLiteral("settings:") + roots + QStringLiteral("-etc"));
}

// A settings folder reached through another user's link, beside the data
// folder, above it or inside a link's text, is his to point elsewhere at any
// time: the script starts nothing and names the link and its owner, with the
// rm root runs, printed as one line /bin/sh takes as printed; a name that
// could not be pasted as one line is shown escaped, without a command.
// Root's links are followed.
TEST_F(StartScript, SettingsReachedThroughAnotherUsersLinkAreNotPutFirst) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const auto link = [](const QString& target, const QString& at, uid_t owner) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
    };
    // In the case's folder: the data folder's name, and the link refused.
    using Plant = std::function<void(const QString& in, const QString& real)>;
    const struct {
        const char* name;
        QString data;
        Plant plant;
        QString refused;  // empty: accepted
        bool step = true;
    } cases[] = {
        {"root's link beside the data folder", QStringLiteral("data"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/data-etc"), 0); }, {}},
        {"another user's link beside the data folder", QStringLiteral("O'Hara data"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/O'Hara data-etc"), kNobody); },
         QStringLiteral("O'Hara data-etc")},
        {"another user's link leading to no settings yet", QStringLiteral("data"),
         [&](const QString& in, const QString&) { link(in + QStringLiteral("/none"), in + QStringLiteral("/data-etc"), kNobody); },
         QStringLiteral("data-etc")},
        {"another user's link above the data folder", QStringLiteral("pub/data"),
         [&](const QString& in, const QString& real) {
             ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/srv/data")));
             ASSERT_TRUE(QFile::rename(real, in + QStringLiteral("/srv/data-etc")));
             link(in + QStringLiteral("/srv"), in + QStringLiteral("/pub"), kNobody);
         },
         QStringLiteral("pub")},
        {"another user's link inside root's", QStringLiteral("data"),
         [&](const QString& in, const QString& real) {
             link(real, in + QStringLiteral("/pub/m"), kNobody);
             link(QStringLiteral("pub/m"), in + QStringLiteral("/data-etc"), 0);
         },
         QStringLiteral("pub/m")},
        {"another user's link for welka2000", QStringLiteral("data"),
         [&](const QString& in, const QString& real) {
             ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/data-etc")));
             link(real + QStringLiteral("/welka2000"), in + QStringLiteral("/data-etc/welka2000"), kNobody);
         },
         QStringLiteral("data-etc/welka2000")},
        {"another user's link with a newline in its name", QStringLiteral("da\nta"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/da\nta-etc"), kNobody); },
         QStringLiteral("da\nta-etc"), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = work_.filePath(QStringLiteral("case%1").arg(++n));
        const QString real = in + QStringLiteral("/real-etc");
        ASSERT_TRUE(put(conf(real)));
        c.plant(in, real);
        const QString data = in + u'/' + c.data;
        ASSERT_TRUE(QDir().mkpath(data));

        Started started = start(data);
        if (c.refused.isEmpty()) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + data + QStringLiteral("-etc"));
            continue;
        }
        const QString refused = in + u'/' + c.refused;
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        QString shown = refused;
        if (!c.step) {
            QProcess ls;
            ls.start(QStringLiteral("ls"), {QStringLiteral("-bd"), QStringLiteral("--"), refused});
            ASSERT_TRUE(ls.waitForFinished(kHangBoundMs));
            shown = QString::fromLocal8Bit(ls.readAllStandardOutput()).chopped(1);
            EXPECT_TRUE(shown.contains(QStringLiteral("da\\nta-etc"))) << shown.toStdString();
        }
        EXPECT_TRUE(started.errors.contains("through the link " + shown + " of the user nobody,"))
            << started.errors.toStdString();
        EXPECT_EQ(runPrintedStep(started.errors), c.step ? 0 : -1) << started.errors.toStdString();
        EXPECT_EQ(QFileInfo(refused).isSymLink(), !c.step);
        if (c.step) {
            EXPECT_TRUE(QFileInfo::exists(conf(QFileInfo(real).exists() ? real : in + QStringLiteral("/srv/data-etc"))))
                << "the settings behind it were removed";
            started = start(data);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
        }
    }
}

// Without a display the program runs on a virtual one the server picks: lock
// files any account left in the system's temporary folder do not stop it,
// and a server that cannot start is told as that.
TEST_F(StartScript, WithoutADisplayStartsOnAVirtualOneOrSaysItCannot) {
    // Outside the temporary folder, which the second case replaces; the
    // scratch folder is bound into the new one, so the tool is copied there:
    // a link would lead into a build under the old /tmp.
    QTemporaryDir scratch(QStringLiteral(WELKA_TEST_SCRATCH "/start-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString build = scratch.filePath(QStringLiteral("build"));
    ASSERT_TRUE(writeFile(build + QStringLiteral("/src/app/welka2000"),
                          "#!/bin/sh\necho \"display:$DISPLAY\"\n"
                          "command -v xdpyinfo >/dev/null || exit 0\nxdpyinfo >/dev/null && echo reached\n",
                          0755));
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/tools/sampledata")));
    ASSERT_FALSE(copyProgram(QStringLiteral(SAMPLEDATA_TOOL), build + QStringLiteral("/tools/sampledata")).isEmpty());
    const auto noDisplay = [&](const QString& path) {
        return [&, path](QProcessEnvironment& env) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("BUILD_DIR"), build);
            if (!path.isEmpty())
                env.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        };
    };
    const QString data = scratch.filePath(QStringLiteral("data"));

    // A server that ends at once.
    const QString bin = scratch.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(writeFile(bin + QStringLiteral("/Xvfb"),
                          "#!/bin/sh\necho '(EE) Cannot establish any listening sockets' >&2\nexit 1\n", 0755));
    Started started = start(data, {}, noDisplay(bin));
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
    EXPECT_EQ(started.errors, "No display found, and no virtual one could be started; Xvfb said:\n"
                              "  (EE) Cannot establish any listening sockets\n");

    // Lock folders of another account on the displays xvfb-run -a would try,
    // in a temporary folder of this test's own.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "a temporary folder of its own needs root, unshare and Xvfb";
    // The checkout, the scratch folder and TMPDIR may lie in the temporary
    // folder (a clone in /tmp): the old one stays reachable under the new
    // one's "old", and they are bound from there.
    const QStringList wrapper{
        QStringLiteral("unshare"), QStringLiteral("-mn"), QStringLiteral("--propagation"), QStringLiteral("private"),
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("d=$(mktemp -d /tmp/welka-ns.XXXXXX) && mount -t tmpfs tmpfs \"$d\" && mkdir \"$d/old\" && "
                       "mount --bind /tmp \"$d/old\" && mount --move \"$d\" /tmp && rmdir \"/tmp/old/${d#/tmp/}\" && "
                       "for n in $(seq 0 120); do mkdir /tmp/.X$n-lock && chown nobody /tmp/.X$n-lock; done && "
                       "for kept in \"$WELKA_KEEP_SOURCE\" \"$WELKA_KEEP_SCRATCH\" \"$WELKA_KEEP_TMPDIR\"; do "
                       "case $kept in /tmp/?*) mkdir -p \"$kept\" && mount --bind \"/tmp/old/${kept#/tmp/}\" \"$kept\" "
                       "|| exit 1;; esac; done && exec \"$@\""),
        QStringLiteral("sh")};
    const auto keep = [&](QProcessEnvironment& env) {
        noDisplay({})(env);
        const QFileInfo tools(QFileInfo(QStringLiteral(WELKA_START_SCRIPT)).canonicalPath());
        env.insert(QStringLiteral("WELKA_KEEP_SOURCE"), tools.path());
        env.insert(QStringLiteral("WELKA_KEEP_SCRATCH"), QFileInfo(scratch.path()).canonicalFilePath());
        if (env.contains(QStringLiteral("TMPDIR")))
            env.insert(QStringLiteral("WELKA_KEEP_TMPDIR"),
                       QFileInfo(env.value(QStringLiteral("TMPDIR"))).canonicalFilePath());
    };
    // A root entered with chroot, or a container, may let no namespace be
    // made, or no private /tmp in it: that is no fault of the script.
    QProcess probe;
    QProcessEnvironment probeEnv = QProcessEnvironment::systemEnvironment();
    keep(probeEnv);
    probe.setProcessEnvironment(probeEnv);
    probe.start(wrapper.first(), wrapper.mid(1) << QStringLiteral("true"));
    if (!probe.waitForFinished(kHangBoundMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "a mount namespace with a /tmp of its own cannot be made here: "
                     << QString::fromLocal8Bit(probe.readAllStandardError()).trimmed().toStdString();
    started = start(data, {}, keep, wrapper);
    EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
    EXPECT_TRUE(started.output.startsWith(QStringLiteral("display::"))) << started.output.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty()) {
        EXPECT_TRUE(started.output.endsWith(QStringLiteral("\nreached"))) << started.output.toStdString();
    }
    EXPECT_TRUE(started.errors.contains(QStringLiteral("No display found: the program runs on the virtual display ")))
        << started.errors.toStdString();
}

// A start that ends on a refusal ends the script with the program's
// status, on a display and on a virtual one; one the user ends (Ctrl+C, to
// which the program ends the orderly way) ends it with 0.
TEST_F(StartScript, EndsWithTheProgramsStatus) {
    const struct {
        const char* name;
        const char* program;
        bool display, interrupted;
        int exitCode;
    } cases[] = {
        {"a refusal on a display", "#!/bin/sh\necho started\nexit 3\n", true, false, 3},
        {"a refusal on a virtual display", "#!/bin/sh\necho started\nexit 3\n", false, false, 3},
        {"ended by the user on a virtual display",
         "#!/bin/sh\ntrap 'exit 0' TERM\necho started\nwhile :; do sleep 0.1; done\n", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.display && QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            std::puts("skipped: no Xvfb for a virtual display");
            continue;
        }
        ASSERT_TRUE(writeFile(build_ + QStringLiteral("/src/app/welka2000"), c.program, 0755));
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        else
            env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("BUILD_DIR"), build_);
        env.insert(QStringLiteral("WELKA_DATA"), data_);
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {script_});
        if (c.interrupted) {
            ASSERT_TRUE(script.waitForReadyRead(kHangBoundMs));
            ::kill(static_cast<pid_t>(script.processId()), SIGINT);
        }
        ASSERT_TRUE(script.waitForFinished(kHangBoundMs));
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(script.exitCode(), c.exitCode) << script.readAllStandardError().toStdString();
    }
}

// The same layouts of settings other users could have written, judged by
// both: the move of an earlier set-up's settings out of the data folder
// (tools/start.sh), and --group, which shares the settings beside it.
TEST_F(StartScript, SettingsOthersMayWriteByAnAclOrALinkAreNeitherMovedNorShared) {
    const QString probe = work_.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(writeFile(probe, {}));
    if (const int error = addAclEntry(probe, "system.posix_acl_access", 4243); error != 0)
        GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);

    constexpr uid_t kOther = 4243;
    const QString access = QStringLiteral("system.posix_acl_access");
    const auto acl = [](const QString& path, const QString& attribute) {
        ASSERT_EQ(addAclEntry(path, attribute.toLatin1().constData(), kOther), 0) << path.toStdString();
    };
    using Plant = std::function<void(const QString& settings)>;  // the folder holding welka2000
    const QString byAcl = QStringLiteral("carries an access control list (ACL), which the check does not read");
    const struct {
        const char* name;
        Plant plant;
        QString moveRefusal, groupRefusal;  // a part of each, empty: accepted
        bool needsRoot = false;
    } layouts[] = {
        {"as the README sets it up", {}, {}, {}},
        {"an ACL on the settings file", [&](const QString& settings) { acl(conf(settings), access); }, byAcl,
         "what it holds may already be theirs"},
        {"a default ACL on the data folder",
         [&](const QString&) { acl(data_, QStringLiteral("system.posix_acl_default")); },
         "the data folder " + data_ + " " + byAcl, {}},   // --group removes it itself
        {"an ACL on the settings folder",
         [&](const QString& settings) { acl(settings + QStringLiteral("/welka2000"), access); },
         inside_ + "/welka2000 " + byAcl, "/welka2000: user:"},
        // Root's link etc -> pub/m, where pub is sticky and m a member's link
        // to root's settings: she may point it at hers later.
        {"a member's link inside root's link",
         [&](const QString& settings) {
             const QString pub = QFileInfo(settings).path() + QStringLiteral("/pub");
             ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral("-real")));
             ASSERT_TRUE(QDir().mkpath(pub));
             ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
             ASSERT_TRUE(QFile::link(settings + QStringLiteral("-real"), pub + QStringLiteral("/m")));
             giveToNobody(pub + QStringLiteral("/m"));
             ASSERT_EQ(::symlink("pub/m", QFile::encodeName(settings).constData()), 0);
         },
         inside_ + QStringLiteral(" is a link"), "the link " + work_.filePath(QStringLiteral("pub/m")) + " belongs to the user nobody",
         true},
    };
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);  // the members pass it
    const auto clean = [&] {
        for (const QString& left : {data_, beside_, beside_ + QStringLiteral("-real"), work_.filePath(QStringLiteral("pub"))})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a link to another user needs root");
            continue;
        }
        // The move: settings an earlier set-up left inside the data folder.
        clean();
        ASSERT_TRUE(put(conf(inside_)));
        if (layout.plant)
            layout.plant(inside_);
        const Started started = start(data_);
        if (layout.moveRefusal.isEmpty()) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + beside_);
        } else {
            expectRefusedInWords(started);
            EXPECT_TRUE(started.errors.contains(layout.moveRefusal)) << started.errors.toStdString();
            EXPECT_TRUE(QFileInfo::exists(conf(inside_)));
        }

        // --group: a data folder made by tools/run.sh, its settings beside it.
        clean();
        qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
        ASSERT_EQ(runTool({"--create-password", "--set-netpath", data_}), 0);
        const QString file = settings::MachineSettingsFile();
        if (layout.plant)
            layout.plant(beside_);
        const mode_t before = modeOf(file);
        QString errors;
        const int result = runTool({"--group", group, data_}, &errors);
        if (layout.groupRefusal.isEmpty()) {
            EXPECT_EQ(result, 0) << errors.toStdString();
            EXPECT_EQ(modeOf(data_), 02770u);
            EXPECT_EQ(modeOf(file), 0640u);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(errors.contains(layout.groupRefusal)) << errors.toStdString();
            EXPECT_EQ(modeOf(data_), 0700u);
            EXPECT_EQ(modeOf(file), before);
        }
    }
}

// A settings file beside the data folder that others may write could hold
// any member's data folder and password: tools/start.sh starts nothing on
// it, and names the file, by its group (also one nobody is in yet), by
// everyone, or by an entry of its access control list.
TEST_F(StartScript, SettingsFileOthersMayWriteIsNotTaken) {
    const uid_t member = ::geteuid() == 0 ? ThrowawayAccounts::uid(other_) : 4243;
    const QString file = conf(beside_);
    const auto mode = [&file](mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), m), 0); };
    const auto group = [&file](gid_t g) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), static_cast<uid_t>(-1), g), 0);
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    } layouts[] = {
        {"0660, a group with a member",
         [&] {
             ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-G"), owner_}));
             group(ThrowawayAccounts::gid(owner_));
             mode(0660);
         },
         true},
        {"0660, a group nobody is in yet",
         [&] {
             const QString empty = QStringLiteral("wlkgrp") + QString::number(::getpid());
             ASSERT_TRUE(accounts_.addGroup(empty));
             group(ThrowawayAccounts::gid(empty));
             mode(0660);
         },
         true},
        {"0666", [&] { mode(0666); }, false},
        {"0600 and an entry of its access control list",
         [&] {
             mode(0600);
             const int error = SetAclList(file, "system.posix_acl_access",
                                          {{0x01, 6}, {0x02, 6, member}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
             if (error != 0)
                 GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);
         },
         false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: giving the settings file another group needs root");
            continue;
        }
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        ASSERT_TRUE(writeFile(file, "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/ours\n",
                              0644));
        layout.plant();
        if (::testing::Test::IsSkipped())
            return;

        const Started started = start(data_);
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("the file %1 of the user root may be written by others too")
                                                .arg(file)))
            << started.errors.toStdString();
        if (::geteuid() != 0)
            continue;
        // Root alone holds the test's folders: his step, run as printed,
        // leaves the file to its owner, and the start goes on.
        const QString quoted = QString::fromStdString(rt::ShellQuoted(file.toStdString()));
        // Its group, where that is not root's own, goes on reading it.
        struct stat planted {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &planted), 0);
        const QString kept = planted.st_gid != 0 ? QStringLiteral("640") : QStringLiteral("600");
        EXPECT_TRUE(started.errors.contains(QStringLiteral("\n  chmod %1 %2\n").arg(kept, quoted)))
            << started.errors.toStdString();
        EXPECT_EQ(runPrintedStep(started.errors), 0);
        const Started again = start(data_);
        EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
        EXPECT_EQ(again.output, QStringLiteral("settings:") + beside_);
    }
}

// A start refused for its settings says its own cause: no settings file
// anywhere looked (a relative entry of XDG_CONFIG_DIRS said to be passed
// over), a file that holds no settings, a loop of links in the settings
// folder beside the data folder (named by the tool before the program
// starts); a password missing beside a data folder is told as that.
TEST_F(StartScript, RefusedSettingsAreToldByTheirOwnCause) {
    ASSERT_TRUE(QFile::remove(build_ + QStringLiteral("/src/app/welka2000")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WELKA_SETTINGS_START), build_ + QStringLiteral("/src/app/welka2000")));
    const QString none = work_.filePath(QStringLiteral("none"));
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919 + 13) % 251));
    const struct {
        const char* name;
        std::function<void()> plant;
        QString xdg;
        QStringList told;
    } cases[] = {
        {"no settings file", [] {}, QStringLiteral("relative/etc:") + none,
         {QStringLiteral("Es gibt keine Einstellungsdatei dieser Installation"),
          QStringLiteral("Gesucht wurde in: '%1/welka2000/machine.conf'.").arg(none),
          QStringLiteral("Der Eintrag 'relative/etc' in XDG_CONFIG_DIRS ist kein vollständiger Pfad und wurde "
                         "übergangen.")}},
        {"random bytes", [&] { ASSERT_TRUE(writeFile(conf(beside_), junk)); }, {},
         {QStringLiteral("Die Einstellungsdatei '%1' enthält keine Einstellungen").arg(conf(beside_))}},
        {"an empty file", [&] { ASSERT_TRUE(writeFile(conf(beside_), {})); }, {},
         {QStringLiteral("Die Einstellungsdatei '%1' enthält keine Einstellungen").arg(conf(beside_))}},
        {"a data folder without a password",
         [&] {
             ASSERT_TRUE(writeFile(conf(beside_),
                                   "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=" +
                                       QFile::encodeName(data_) + "\n"));
         },
         {},
         {QStringLiteral("Das Datenbankkennwort dieser Installation fehlt oder hat nicht 8 Ziffern (Einstellung "
                         "DatabasePassword in %1). [3031]")
              .arg(conf(beside_))}},
        {"a loop of links in the settings folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(beside_));
             ASSERT_TRUE(QFile::link(beside_ + QStringLiteral("/loop"), beside_ + QStringLiteral("/welka2000")));
             ASSERT_TRUE(QFile::link(beside_ + QStringLiteral("/welka2000"), beside_ + QStringLiteral("/loop")));
         },
         {},
         {QStringLiteral("The machine-wide settings %1 (the data folder and the database password) are not taken: "
                         "the way to them leads through the link %2/welka2000, and the links from there go round in "
                         "a loop")
              .arg(conf(beside_), beside_)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        c.plant();

        const Started started = start(data_, c.xdg);
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_TRUE(started.output.isEmpty()) << started.output.toStdString();
        for (const QString& told : c.told)
            EXPECT_TRUE(started.errors.contains(told)) << started.errors.toStdString() << "\n" << told.toStdString();
    }
}

}  // namespace
