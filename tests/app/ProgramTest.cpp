#include "HangBound.h"
#include "MainViewClick.h"
#include "TestInstallation.h"
#include "WhenModal.h"

#include "app/Program.h"

#include "calcview/dlgLoadSelect.h"
#include "calcview/dlgVehicleSelect.h"
#include "calcview/frmDraw.h"
#include "loads/dlgLoadDef.h"
#include "loads/dlgRealLoad.h"
#include "loads/frmLoadMaintance.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/HelpWindow.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/listbar/SSListBar.h"
#include "platform/settings/Settings.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/tab/SSTab.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "printout/dlgLanguagePrint.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/mdMain.h"
#include "vehicles/dlgVehicleMaintenance.h"
#include "vehicles/frmVehicleMaintenance.h"

#include "platform/dao/Dao.h"
#include "platform/jet/JetAnswer.h"
#include "platform/jet/JetTable.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "SampleData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The whole program on a private installation: real start-up, the three
// views and shutdown.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        install.createDatabase(install.programDir());
        main = std::make_unique<frmMain>(ProgramServices());
    }
    void TearDown() override { main.reset(); }

    Tool& tool(const char* id) { return main->SSATBMain().Tools(id); }
    // "+" visible and enabled, "o" visible and disabled, "-" hidden.
    QString states(std::initializer_list<const char*> ids) {
        QString out;
        for (const char* id : ids)
            out += !tool(id).Visible() ? '-' : tool(id).Enabled() ? '+' : 'o';
        return out;
    }
    void show(const char* key) { main->SSListBarMain_ItemClick(main->SSListBarMain().Groups(1).ListItems(key)); }

    TestInstallation install;
    std::unique_ptr<frmMain> main;
};

TEST_F(Program, EachViewSwitchesTheToolsItServes) {
    ASSERT_TRUE(main->Form_Load());
    EXPECT_EQ(frmSplash::Instance(), nullptr);  // unloaded at the end of loading
    main->Form_Activate();
    const auto ids = {"ID_SelectVehicle", "ID_SelectLoad", "ID_Print", "ID_TextBox", "ID_New", "ID_Open",
                      "ID_Delete",        "ID_Import",     "ID_Export", "ID_CopyVehicle", "ID_ImportDrawing",
                      "ID_Save",          "ID_Line",       "ID_Cut",   "ID_Copy", "ID_Paste"};
    EXPECT_EQ(states(ids), "+ooo-------o+ooo");
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(main->stbBar().Panels(i).Visible());

    show("kVehicleMaintenance");
    EXPECT_EQ(states(ids), "--oo+oo+oo-o+ooo");
    show("kLoadMaintenance");
    EXPECT_EQ(states(ids), "--oo+oo---oooooo");
    show("kDraw");
    EXPECT_EQ(states(ids), "+ooo-------ooooo");
}

// The toolbars of the views not shown at start get their buttons when their
// view is first shown: switched to with clicks, each view's toolbar shows
// every tool it holds, the combo boxes with their first choice.
TEST_F(Program, EachViewsToolbarShowsItsToolsWhenSwitchedTo) {
    ASSERT_TRUE(main->Form_Load());
    main->resize(1920, 1000);  // the load view's toolbar whole
    main->show();
    QApplication::processEvents();
    const auto toolbar = [&](const char* name) { return main->findChild<QToolBar*>(QString::fromLatin1(name)); };
    const struct {
        const char* item;
        const char* toolbar;
        std::vector<const char*> tools;
    } cases[] = {
        {"kDraw", "Calculation", {"ID_SelectVehicle", "ID_SelectLoad", "ID_Cut", "ID_Print", "ID_Hulp"}},
        {"kLoadMaintenance", "LoadMaintenance", {"ID_New", "ID_Line", "ID_Zoom", "ID_GridSize", "ID_LineStyle", "ID_Color"}},
        {"kVehicleMaintenance", "VehicleMaintenance", {"ID_New", "ID_Import", "ID_CopyVehicle", "ID_Print"}},
    };
    for (const auto& c : cases) {
        ClickMainView(*main, main->SSListBarMain().Groups(1).ListItems(c.item).Index() - 1);
        QToolBar* bar = toolbar(c.toolbar);
        ASSERT_NE(bar, nullptr) << c.toolbar;
        EXPECT_TRUE(bar->isVisible()) << c.toolbar;
        for (const char* id : c.tools) {
            QWidget* shown = bar->widgetForAction(tool(id).action());
            ASSERT_NE(shown, nullptr) << c.toolbar << " " << id;
            EXPECT_TRUE(shown->isVisible()) << c.toolbar << " " << id;
            EXPECT_GT(shown->width(), 0) << c.toolbar << " " << id;
        }
    }
    auto* zoom = qobject_cast<QComboBox*>(toolbar("LoadMaintenance")->widgetForAction(tool("ID_Zoom").action()));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), "100%");
    EXPECT_EQ(zoom->count(), 9);
    main->close();
}

TEST_F(Program, HelpOpensAtEachViewsContext) {
    ASSERT_TRUE(main->Form_Load());
    main->Form_Activate();
    for (const char* key : {"kDraw", "kVehicleMaintenance", "kLoadMaintenance"}) {
        show(key);
        main->SSATBMain_ToolClick(tool("ID_Hulp"));
    }
    const auto& help = CommonDialogScript::HelpShown();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].context, 917);
    EXPECT_EQ(help[1].context, 3);
    EXPECT_EQ(help[2].context, 5);
    for (const auto& h : help) {
        EXPECT_EQ(h.command, 1);
        EXPECT_EQ(h.file, install.programDir() + "/WELKA 2000.HLP");
    }
}

// Every Help button of every dialog and tab, and the help tool of every
// view, opens the topic whose title names that dialog, tab or view as it
// shows its name: the view's heading, the tab's caption, the dialog's title.
TEST_F(Program, EveryHelpOpensTheTopicNamingItsDialogOrTab) {
    ASSERT_TRUE(main->Form_Load());
    main->resize(1100, 760);
    main->show();
    main->Form_Activate();
    const auto topics = HelpWindow::ReadHelpFile(QStringLiteral(WELKA_HELP_FILE));
    const auto click = [](QWidget& owner, const char* name) {
        auto* button = owner.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // "Welka 2000 - Ladungsdefinition" names the dialog "Ladungsdefinition".
    const auto titleName = [](const QWidget& dialog) { return dialog.windowTitle().section(QStringLiteral(" - "), 1); };
    const auto heading = [&](ViewWindow* view) {
        return view->findChild<QLabel*>(QStringLiteral("TopLabel"))->text().trimmed();
    };
    const auto viewHelp = [&](const char* key, ViewWindow* view) {
        return [=, this] {
            show(key);
            main->SSATBMain_ToolClick(tool("ID_Hulp"));
            return heading(view);
        };
    };
    const auto editorTab = [&](int tab) {
        return [=, this] {
            show("kVehicleMaintenance");
            QString name;
            WhenModal<dlgVehicleMaintenance>([&](dlgVehicleMaintenance& d) {
                d.SSTabMain->setTab(tab);
                name = d.SSTabMain->TabCaption(tab).remove(QLatin1Char('&'));
                QTest::mouseClick(d.btnHelp[(tab + 1) % 5], Qt::LeftButton);
                QTest::mouseClick(d.btnCancel[tab], Qt::LeftButton);
            });
            main->SSATBMain_ToolClick(tool("ID_New"));
            return name;
        };
    };
    // Opens the dialog with the view's tool, presses its Help and then the
    // button that closes it.
    const auto dialogHelp = [&](auto dialog, const char* key, const char* toolId, const char* close) {
        using Dialog = typename decltype(dialog)::type;
        return [=, this] {
            show(key);
            QString name;
            WhenModal<Dialog>([&](Dialog& d) {
                name = titleName(d);
                click(d, "btnHelp");
                click(d, close);
            });
            main->SSATBMain_ToolClick(tool(toolId));
            return name;
        };
    };
    // A stored definition, so that its concrete loads can be edited.
    show("kLoadMaintenance");
    WhenModal<dlgLoadDef>([&](dlgLoadDef& d) {
        QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("sName")), "Kiste");
        click(d, "btnOk");
    });
    main->SSATBMain_ToolClick(tool("ID_New"));

    const struct {
        const char* what;
        std::function<QString()> help;
    } cases[] = {
        {"calculation view", viewHelp("kDraw", main->frmDraw())},
        {"vehicle view", viewHelp("kVehicleMaintenance", main->frmVehicleMaintenance())},
        {"load view", viewHelp("kLoadMaintenance", main->frmLoadMaintance())},
        // Tab 1 last but one: leaving it checks the axle counts.
        {"vehicle editor, tab 0", editorTab(0)},
        {"vehicle editor, tab 2", editorTab(2)},
        {"vehicle editor, tab 3", editorTab(3)},
        {"vehicle editor, tab 4", editorTab(4)},
        {"vehicle editor, tab 1", editorTab(1)},
        {"load definition", dialogHelp(std::type_identity<dlgLoadDef>{}, "kLoadMaintenance", "ID_Open", "btCancel")},
        {"concrete load",
         [&] {
             show("kLoadMaintenance");
             QString name;
             WhenModal<dlgLoadDef>([&](dlgLoadDef& d) {
                 WhenModal<dlgRealLoad>([&](dlgRealLoad& r) {
                     name = titleName(r);
                     click(r, "btnHelp");
                     click(r, "btnCancel");
                 });
                 click(d, "btnAdd");
                 click(d, "btCancel");
             });
             main->SSATBMain_ToolClick(tool("ID_Open"));
             return name;
         }},
        {"vehicle choice", dialogHelp(std::type_identity<dlgVehicleSelect>{}, "kDraw", "ID_SelectVehicle", "btnCancel")},
        {"load choice",
         [&] {
             dlgLoadSelect d(main.get());
             d.show();
             click(d, "btnHelp");
             return titleName(d);
         }},
        {"print language",
         [&] {
             dlgLanguagePrint d(main.get());
             d.show();
             click(d, "btnHelp");
             return d.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = CommonDialogScript::HelpShown().size();
        const QString name = c.help();
        ASSERT_EQ(CommonDialogScript::HelpShown().size(), before + 1);
        const int context = CommonDialogScript::HelpShown().back().context;
        ASSERT_TRUE(topics.contains(context)) << context;
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(topics[context].title.contains(name))
            << context << ": \"" << topics[context].title.toStdString() << "\" does not name \"" << name.toStdString()
            << "\"";
    }
    main->close();
}

TEST_F(Program, ExitWritesTheTwoSettingsOnlyAfterASuccessfulStart) {
    ASSERT_TRUE(main->Form_Load());
    main->Form_Activate();
    EXPECT_FALSE(install.userSettingsWritten());
    main->SSATBMain_ToolClick(tool("ID_Exit"));
    EXPECT_EQ(install.userSetting("Calculation Roundoff"), "100");
    EXPECT_EQ(install.userSetting("Print Language"), "1");
    EXPECT_EQ(main->frmDraw(), nullptr);  // the views are unloaded
}

TEST_F(Program, AFailedStartWritesNothing) {
    TestInstallation empty;  // no database in its program folder
    ASSERT_FALSE(main->Form_Load());
    main->close();
    EXPECT_FALSE(empty.userSettingsWritten());
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(frmSplash::Instance(), nullptr);
}

// Damage that the check beside the shown window finds ends the program as a
// failed start-up ends it: the message, and nothing written at the close.
TEST_F(Program, DamageFoundBesideTheShownWindowEndsItWithoutWriting) {
    const QByteArray bytes = install.damageDatabaseBeyondItsHeader();
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(DataFiles::DatabaseFile(install.programDir()));

    mdMain::BeginOpeningDatabase();
    ASSERT_TRUE(main->Form_Load());
    mdMain::DropEarlyOpening();
    main->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(mdMain::FinishStartup());
    main->AbandonStart();
    main->close();
    EXPECT_TRUE(main->isHidden());
    EXPECT_FALSE(main->StartupComplete());
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes()[0].prompt.endsWith("[3343] in main "));
    EXPECT_FALSE(install.userSettingsWritten());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// Damage in the pages that the views' first reads meet, while the check of
// the whole file is still to come, is told as damage found at the opening:
// with the file's name, for the administrator to restore it.
TEST_F(Program, DamageTheFirstReadsMeetNamesTheFile) {
    const QString path = DataFiles::DatabaseFile(install.programDir());
    ASSERT_TRUE(QFile::remove(path));
    SampleData::CreateDataFolder(install.programDir(), TestInstallation::connectString(), 3000, 9);
    // 64 bytes of every tenth page from page 100 on, past the pages the
    // opening reads, among those of the vehicle list.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    constexpr qint64 kPage = 1024;
    ASSERT_GT(file.size(), 200 * kPage);
    for (qint64 page = 100; (page + 1) * kPage <= file.size(); page += 10) {
        file.seek(page * kPage + 300);
        file.write(QByteArray(64, '\x5a'));
    }
    file.close();

    mdMain::BeginOpeningDatabase();
    EXPECT_FALSE(main->Form_Load());
    mdMain::DropEarlyOpening();
    // The opening passed; a view's first read met the damage.
    ASSERT_NE(mdMain::MainDatabase, nullptr);
    main->close();
    EXPECT_FALSE(main->StartupComplete());
    EXPECT_TRUE(main->isHidden());
    EXPECT_EQ(frmSplash::Instance(), nullptr);
    // Start-up's own message, as for damage found at the opening, and
    // nothing written.
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    const MessageBoxScript::Shown& shown = MessageBoxScript::ShownBoxes()[0];
    EXPECT_EQ(shown.prompt.toStdString(),
              ("Die Datenbankdatei '" + path +
               "' ist beschädigt oder keine Datenbank dieses Programms. [3343] in main ").toStdString());
    EXPECT_EQ(shown.buttons, vb::vbOKOnly);
    EXPECT_EQ(shown.title.toStdString(), "Welka 2000");
    EXPECT_FALSE(install.userSettingsWritten());
}

// Starts `path` on the virtual screen with a temporary folder of its own.
void startOffscreen(QProcess& program, const QTemporaryDir& temp, const QString& path, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(path, arguments);
}

// The real program, ended by the system's signals: the same orderly end as
// Datei > Beenden (user settings written, the temporary folder removed, the
// database closed), a question in the way answered by declining it.
TEST(ProgramSignals, EndTheProgramInOrder) {
    const struct {
        const char* what;
        int signal;
        const char* roundoff;   // stored before the start
    } cases[] = {
        {"SIGTERM", SIGTERM, "250"},
        {"SIGHUP", SIGHUP, "250"},
        {"SIGINT", SIGINT, "250"},
        {"SIGTERM during the start-up message", SIGTERM, "abc"},
    };
    for (const auto& c : cases) {
        const bool message = QByteArray(c.roundoff) == "abc";
        TestInstallation install;
        install.createDatabase(install.programDir());
        install.setMachineValue("NetPath", install.programDir());
        install.setUserSetting("Calculation Roundoff", c.roundoff);
        QTemporaryDir temp;
        QProcess program;
        // The start-up message is waited for where the hand reports it, not
        // guessed by a time a slow machine may not keep.
        startOffscreen(program, temp, message ? WELKA_QUESTIONS_HAND : WELKA_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(kHangBoundMs)) << c.what;

        // Up when its private folder is made at the end of start-up; a
        // start-up message keeps it waiting before that.
        const auto folders = [&] { return QDir(temp.path()).entryList({"welka-*"}, QDir::Dirs); };
        if (message) {
            while (!program.canReadLine() && program.waitForReadyRead(kHangBoundMs)) {
            }
            ASSERT_EQ(program.readLine().trimmed().toStdString(), "open 1") << c.what;
            EXPECT_TRUE(folders().isEmpty()) << c.what;
        } else {
            QElapsedTimer clock;
            clock.start();
            while (folders().isEmpty() && clock.elapsed() < kHangBoundMs && program.state() == QProcess::Running)
                QThread::msleep(20);
        }
        ASSERT_EQ(program.state(), QProcess::Running) << c.what;
        if (!message) {
            ASSERT_EQ(folders().size(), 1) << c.what;
        }

        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(program.waitForFinished(kHangBoundMs)) << c.what;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(program.exitCode(), 0) << c.what;
        EXPECT_TRUE(folders().isEmpty()) << c.what;
        EXPECT_EQ(install.userSetting("Calculation Roundoff"), QByteArray(c.roundoff) == "abc" ? "100" : "250")
            << c.what;
        EXPECT_EQ(install.userSetting("Print Language"), "1") << c.what;
        // Closed, whole and free for the next start.
        dao::Workspace workspace(QString(), "admin");
        EXPECT_NO_THROW(workspace
                            .OpenDatabase(DataFiles::DatabaseFile(install.programDir()), true, false,
                                          TestInstallation::connectString())
                            ->Close())
            << c.what;
    }
}

// The offer of the version-1 import is the user's to settle. The program
// ended by a signal while one of its questions is open declines that
// question, and the offer stays for the next start; Esc is the user's No.
TEST(ProgramSignals, AnEndDuringTheVersion1QuestionsLeavesTheOfferOpen) {
    const struct {
        const char* what;
        QStringList answers;   // given to the questions before the signal
        int signal;
        const char* shown;     // when the signal is sent
        const char* detectV1;  // afterwards
    } cases[] = {
        {"SIGTERM at the first question", {}, SIGTERM, "open 1", "1"},
        {"SIGHUP at the first question", {}, SIGHUP, "open 1", "1"},
        {"SIGINT at the first question", {}, SIGINT, "open 1", "1"},
        {"SIGTERM at the second question", {"No"}, SIGTERM, "open 2", "1"},
        {"SIGINT at the second question after Esc", {"Esc"}, SIGINT, "open 2", "1"},
        {"Esc to both questions", {"Esc", "Esc"}, SIGTERM, "running", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestInstallation install;
        install.createDatabase(install.programDir());
        install.setMachineValue("NetPath", install.programDir());
        install.setMachineValue("DetectV1", "1");
        ASSERT_TRUE(settings::SetMachineValue(QString::fromLatin1(mdMain::kVersion1Key), "Installed", "1"));
        QTemporaryDir temp;
        QProcess program;
        startOffscreen(program, temp, WELKA_QUESTIONS_HAND, c.answers);
        ASSERT_TRUE(program.waitForStarted(kHangBoundMs));
        while (!program.canReadLine() && program.waitForReadyRead(kHangBoundMs)) {
        }
        ASSERT_EQ(program.readLine().trimmed().toStdString(), c.shown);

        ::kill(static_cast<pid_t>(program.processId()), c.signal);
        ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(install.machineValue("DetectV1").toStdString(), c.detectV1);
    }
}

// A start that ends on a refusal exits non-zero, so that whatever started
// the program can tell it from an end the user or a signal asked for. A
// pipe as the machine-wide settings is refused at once instead of waited
// on, and a signal at that message ends the program as a signal does.
TEST(ProgramStatus, AStartEndedOnARefusalExitsNonZero) {
    const struct {
        const char* what;
        bool database;
        bool pipe;       // as the machine-wide settings file
        QStringList answers;
        int signal;      // sent at the first message left open; 0: none
        int status;
    } cases[] = {
        {"no database, the message answered", false, false, {"Ok"}, 0, 1},
        {"a pipe as the settings, the message answered", true, true, {"Ok"}, 0, 1},
        {"a pipe as the settings, SIGTERM at the message", true, true, {}, SIGTERM, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestInstallation install;
        if (c.database)
            install.createDatabase(install.programDir());
        if (c.pipe) {
            const QString file = settings::MachineSettingsFile();
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        }
        QTemporaryDir temp;
        QProcess program;
        startOffscreen(program, temp, WELKA_QUESTIONS_HAND, c.answers);
        ASSERT_TRUE(program.waitForStarted(kHangBoundMs));
        if (c.signal != 0) {
            while (!program.canReadLine() && program.waitForReadyRead(kHangBoundMs)) {
            }
            ASSERT_EQ(program.readLine().trimmed().toStdString(), "open 1");
            ::kill(static_cast<pid_t>(program.processId()), c.signal);
        }
        const bool ended = program.waitForFinished(kHangBoundMs);
        if (!ended)
            program.kill();
        ASSERT_TRUE(ended) << "the start hangs";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_FALSE(install.userSettingsWritten());
    }
}

// The real program under a file-size limit far below what its start-up
// writes (ulimit -f), with SIGXFSZ as the system leaves it: the write that
// passes the limit fails and start-up stops at its message, instead of the
// signal ending the program; the next start without the limit comes up on
// a whole database.
TEST(ProgramSizeLimit, AStartUnderATinyLimitStopsAtItsMessage) {
    TestInstallation install;
    install.createDatabase(install.programDir());
    install.setMachineValue("NetPath", install.programDir());
    QTemporaryDir temp;
    const auto folders = [&] { return QDir(temp.path()).entryList({"welka-*"}, QDir::Dirs); };
    const auto start = [&](QProcess& program, rlim_t limit) {
        program.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit value{limit, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &value);
        });
        startOffscreen(program, temp, WELKA_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(kHangBoundMs));
    };
    const auto endInOrder = [](QProcess& program) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    };

    QProcess limited;
    start(limited, 2048);
    // Its message keeps it waiting; start-up never got to its private folder.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && limited.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_EQ(limited.state(), QProcess::Running)
        << "ended " << (limited.exitStatus() == QProcess::CrashExit ? "by a signal" : "by itself");
    EXPECT_TRUE(folders().isEmpty());
    endInOrder(limited);

    QProcess unlimited;
    start(unlimited, RLIM_INFINITY);
    clock.restart();
    while (folders().isEmpty() && clock.elapsed() < kHangBoundMs && unlimited.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(folders().size(), 1);
    endInOrder(unlimited);
    const QString database = DataFiles::DatabaseFile(install.programDir());
    EXPECT_FALSE(QFile::exists(database + "-journal"));
    dao::Workspace workspace(QString(), "admin");
    EXPECT_NO_THROW(workspace.OpenDatabase(database, true, false, TestInstallation::connectString())->Close());
}

// The version-1 reader is the program started again, with no file to
// write: a write to one fails there too, instead of its signal ending it,
// and nothing reaches the file.
TEST(ProgramSizeLimit, TheVersion1ReaderStillWritesNoFile) {
    QTemporaryDir temp;
    const QByteArray answer = QFile::encodeName(temp.filePath("answer"));
    const QByteArray missing = QFile::encodeName(temp.filePath("missing.mdb"));
    const pid_t reader = ::fork();
    if (reader == 0) {
        // As the program starts it, but with its answer going to a file.
        const int fd = ::open(answer.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, jet::kAnswerDescriptor) < 0)
            ::_exit(90);
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::execl(WELKA_PROGRAM, WELKA_PROGRAM, jet::kReaderArgument, missing.constData(), "Voertuig", "10",
                static_cast<char*>(nullptr));
        ::_exit(91);
    }
    ASSERT_GT(reader, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(answer)).size(), 0);
}

}  // namespace
