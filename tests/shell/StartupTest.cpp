/*
 * Drives mdMain's start-up, early opening and shutdown against installations built for each case,
 * and checks the messages, the database handle and the stored settings they leave. A test arranges
 * folders, settings, links or rights first, then calls Startup, and compares the boxes recorded by
 * MessageBoxScript with the expected German text. mdMain, mdConst and the splash keep global
 * state, so tests that start repeatedly close the database, unload the splash and clear the
 * recorded boxes between runs. Cases about ownership and mounts need root and are skipped or
 * passed over without it; the last test also acts as a temporary user.
 */
#include "HangBound.h"
#include "ReadOnlyMount.h"
#include "TestInstallation.h"

#include "platform/dao/Dao.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/Drawing.h"
#include "platform/settings/Settings.h"
#include "runtime/Error.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/MainDatabase.h"
#include "shell/frmSplash.h"
#include "shell/mdConst.h"
#include "shell/mdMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixture's installation exists before a test's body runs and outlives TearDown, so the splash
// is unloaded while the folders and settings are still there. Tests that loop over cases make a
// further installation for each one.
class Startup : public ::testing::Test {
protected:
    // Startup leaves its splash loaded, as the first test shows by reading its labels afterwards.
    // It is global, so without this call the next test would begin with the splash of the last
    // one.
    void TearDown() override { frmSplash::Unload(); }

    const std::vector<MessageBoxScript::Shown>& boxes() { return MessageBoxScript::ShownBoxes(); }

    TestInstallation install;
};

TEST_F(Startup, OpensTheDatabaseInTheProgramFolderExclusively) {
    install.createDatabase(install.programDir());
    ASSERT_TRUE(mdMain::Startup());
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(mdMain::DataPath, install.programDir());
    ASSERT_TRUE(mdMain::MainDatabase);
    EXPECT_TRUE(mdMain::MainDatabase->Exclusive());
    EXPECT_EQ(mdConst::CalculationRoundoff, 100);  // first run: the defaults
    EXPECT_EQ(mdConst::PrintLanguage, 1);
    ASSERT_NE(frmSplash::Instance(), nullptr);
    EXPECT_EQ(frmSplash::Instance()->lblVersion->text(), "Version 2.0");
    EXPECT_EQ(frmSplash::Instance()->lblProductName->text(), "Welka 2000");
    EXPECT_FALSE(install.userSettingsWritten());

    // A second copy cannot open the exclusively held database.
    auto first = mdMain::MainDatabase;
    // Only the global handle is given up here. The copy in first keeps the database open and
    // exclusively held, so the second Startup has to open the file anew and is refused with 3045,
    // as another copy of the program would be.
    mdMain::MainDatabase.reset();
    EXPECT_FALSE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].prompt.endsWith("[3045] in main ")) << boxes()[0].prompt.toStdString();
    EXPECT_EQ(boxes()[0].buttons, vb::vbOKOnly);
    EXPECT_EQ(boxes()[0].title, "Welka 2000");
    // The refused start must not have closed the handle it did not own. The test closes it itself,
    // because the global handle no longer refers to it.
    EXPECT_TRUE(first->IsOpen());
    first->Close();
}

// A file of an earlier version lacks the index that lists one type's
// vehicles by name; start-up adds it and changes nothing else.
TEST_F(Startup, AnEarlierFileGetsTheTypeAndNameIndex) {
    // The database is made in its present form and then taken back to the earlier one by dropping
    // the index, so nothing else differs from a current file.
    install.createDatabase(install.programDir());
    {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(QDir(install.programDir()).filePath("Welka2000.MDB"), true, false,
                                         TestInstallation::connectString());
        // Two vehicles of type 9 are inserted as b, then A, and one of type 1 as c. The query at
        // the end must leave out c and return A first, which is not the order of insertion.
        db->Execute(QStringLiteral("DROP INDEX VoertuigTypeNaam;"
                                   "INSERT INTO Voertuig ([vty-nummer], [voe-naam]) VALUES (9, 'b'), (9, 'A'), (1, 'c')"));
        // Closed before Startup, which opens a database in the program folder exclusively and
        // would be refused if this handle still held it.
        db->Close();
    }
    // Counts the index in the engine's own catalogue, so the result is 1 when it exists and 0 when
    // it does not. The lambda reads the global handle and can be called only after Startup has set
    // it.
    const auto indexes = [] {
        auto rows = mdMain::MainDatabase->OpenRecordset(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'VoertuigTypeNaam'"));
        return rows->RecordCount();
    };
    ASSERT_TRUE(mdMain::Startup());
    EXPECT_EQ(indexes(), 1);
    auto query = mdMain::MainDatabase->CreateQueryDef(
        QString(), QStringLiteral("PARAMETERS p Integer;SELECT * FROM Voertuig WHERE [vty-nummer] = [p] ORDER BY [voe-naam]"));
    query->Parameters(QStringLiteral("p")) = 9;
    auto rows = query->OpenRecordset();
    ASSERT_EQ(rows->RecordCount(), 2);
    // The first record is A although b was inserted before it: the rows come back by name, and the
    // rows inserted before the index existed are found too.
    EXPECT_EQ(rows->Fields(QStringLiteral("voe-naam")).Value().toString(), "A");
    mdMain::MainDatabase->Close();
}

TEST_F(Startup, SharedInstallationAndStoredUserSettings) {
    // A data folder named by NetPath is opened for several users, so Exclusive() is false here,
    // while the same database in the program folder is opened exclusively.
    const QString shared = install.path("server/welka");
    install.createDatabase(shared);
    install.setMachineValue("NetPath", shared);
    // 12.5 becomes 12, as a half goes to the even neighbour. Shutdown then stores the number in
    // use, so the stored text afterwards is "12" and no longer "12.5".
    install.setUserSetting("Calculation Roundoff", "12.5");
    install.setUserSetting("Print Language", "3");
    ASSERT_TRUE(mdMain::Startup());
    EXPECT_EQ(mdMain::DataPath, shared);
    EXPECT_FALSE(mdMain::MainDatabase->Exclusive());
    EXPECT_EQ(mdConst::CalculationRoundoff, 12);
    EXPECT_EQ(mdConst::PrintLanguage, 3);

    // Changed in memory between start and shutdown, to show that Shutdown saves the current value:
    // 3 was read, 4 is stored.
    mdConst::PrintLanguage = 4;
    mdMain::Shutdown();
    EXPECT_FALSE(mdMain::MainDatabase->IsOpen());
    EXPECT_EQ(install.userSetting("Calculation Roundoff"), "12");
    EXPECT_EQ(install.userSetting("Print Language"), "4");
}

// The shared data folder may be named through a link only as the database
// and Drawings may: root's or the user's own. Another user's, also one met
// inside a link's text, could lead everyone's program to his data.
TEST_F(Startup, ADataFolderReachedThroughAnotherUsersLinkIsNotOpened) {
    // Giving a link to another user takes root's rights, so the whole test is skipped for an
    // ordinary user instead of failing at lchown.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* what;
        uid_t outer, inner;   // owners of the link NetPath names and of the one its text passes
        QString refusedLink;  // empty: opened
    } cases[] = {
        {"root's link", 0, 0, {}},
        {"another user's link", kNobody, 0, "welka"},
        {"another user's link inside root's", 0, kNobody, "pub/m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxScript::ClearShown();
        TestInstallation local;
        const QString real = local.path("server/real");
        local.createDatabase(real);
        ASSERT_TRUE(QDir().mkpath(local.path("pub")));
        // lchown changes the owner of the link itself, where chown would follow it and change the
        // target. The assertions leave just this lambda when they fail, and the failure is still
        // recorded.
        const auto link = [](const QString& target, const QString& at, uid_t owner) {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
        };
        // Two links in a row: welka leads to pub/m, and that leads to server/real. The text of the
        // outer link is relative and counts from the folder that holds welka. Each case gives one
        // of the two links to the other user, or neither.
        link(real, local.path("pub/m"), c.inner);
        link(QStringLiteral("pub/m"), local.path("welka"), c.outer);
        local.setMachineValue("NetPath", local.path("welka"));
        // An empty refusedLink stands for a start that must succeed, so one expression gives the
        // expected result for all three rows.
        EXPECT_EQ(mdMain::Startup(), c.refusedLink.isEmpty());
        const auto& shown = MessageBoxScript::ShownBoxes();
        if (c.refusedLink.isEmpty()) {
            EXPECT_TRUE(shown.empty());
            // Closes the database this row opened; the refused rows have none to close.
            mdMain::Shutdown();
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // The message names the link that was refused, not the one NetPath names: in the third
            // row that is pub/m, although the setting says welka.
            EXPECT_TRUE(shown[0].prompt.contains("führt über die symbolische Verknüpfung '" + local.path(c.refusedLink) +
                                                 "' des Benutzers nobody. Das Programm folgt ihr nicht"))
                << shown[0].prompt.toStdString();
            EXPECT_TRUE(shown[0].prompt.endsWith("[3051] in main ")) << shown[0].prompt.toStdString();
        }
        frmSplash::Unload();
    }
}

// The machine-wide settings reached through another user's link, met on the
// way XDG_CONFIG_DIRS names or inside a link's text, could be his, naming
// his database and its password: start-up reads nothing there, names the
// link and opens no database. Root's link is followed.
TEST_F(Startup, SettingsReachedThroughAnotherUsersLinkAreNotRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* what;
        uid_t outer, inner;   // owners of the link XDG_CONFIG_DIRS names and of the one its text passes
        QString refusedLink;  // empty: opened
    } cases[] = {
        {"root's link", 0, 0, {}},
        {"another user's link", kNobody, 0, "pub/welka-etc"},
        {"another user's link inside root's", 0, kNobody, "pub/m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxScript::ClearShown();
        TestInstallation local;
        const QString his = local.path("his");
        // The folder holds a database that would open, so that a refused start can be put down to
        // the link on the way to the settings.
        local.createDatabase(his);
        // Removes any lock file left by making the database. A lock file found at the end then
        // means that Startup opened the database, which the refused rows check.
        QFile::remove(DataFiles::DatabaseFile(his) + ".lock");
        local.setMachineValue("NetPath", his);
        ASSERT_TRUE(QDir().mkpath(local.path("pub")));
        const auto link = [](const QString& target, const QString& at, uid_t owner) {
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
        };
        // pub/welka-etc leads to m beside it, and pub/m leads to the real settings folder etc. The
        // inner link's text is absolute, the outer one's relative to pub.
        link(local.path("etc"), local.path("pub/m"), c.inner);
        link(QStringLiteral("m"), local.path("pub/welka-etc"), c.outer);
        // Set after the installation has written its settings, so that NetPath stands in the real
        // file and just the way to it changes.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(local.path("pub/welka-etc")));

        EXPECT_EQ(mdMain::Startup(), c.refusedLink.isEmpty());
        const auto& shown = MessageBoxScript::ShownBoxes();
        if (c.refusedLink.isEmpty()) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(mdMain::DataPath, his);
            mdMain::Shutdown();
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // The file is named by the way the variable gives,
            // pub/welka-etc/welka2000/machine.conf, and the refused link separately. In the third
            // row the two differ, since the link at fault is pub/m.
            EXPECT_TRUE(shown[0].prompt.startsWith("Der Weg zur Einstellungsdatei '" + local.path("pub/welka-etc") +
                                                   "/welka2000/machine.conf' (Datenordner und Datenbankkennwort) führt "
                                                   "über die symbolische Verknüpfung '" +
                                                   local.path(c.refusedLink) +
                                                   "' des Benutzers nobody. Das Programm folgt ihr nicht und liest dort "
                                                   "nichts"))
                << shown[0].prompt.toStdString();
            EXPECT_TRUE(shown[0].prompt.endsWith("und entfernt sie. [3051] in main ")) << shown[0].prompt.toStdString();
            // The message alone would not show that the refusal came before the database was
            // touched; the missing lock file does.
            EXPECT_FALSE(QFileInfo::exists(DataFiles::DatabaseFile(his) + ".lock")) << "the database was opened";
        }
        frmSplash::Unload();
    }
}

// Machine-wide settings that cannot be taken as they stand: start-up names
// the file, what is wrong on its way and what to do, gives no chgrp or
// chmod that could not help, and opens no database.
TEST_F(Startup, SettingsThatCannotBeTakenEndTheStartSayingWhatToDo) {
    // The part of the path below a folder named in XDG_CONFIG_DIRS. Appended to the first entry of
    // that variable it must give the settings file that the program reports.
    const QString file = QStringLiteral("/welka2000/machine.conf");
    const QString opening = QStringLiteral("Die Einstellungsdatei '%1' (Datenordner und Datenbankkennwort) wird nicht "
                                           "gelesen: ");
    const struct {
        const char* what;
        bool needsRoot;
        // Spoils the settings of an installation that is otherwise complete and returns the value
        // for XDG_CONFIG_DIRS. The function after it gives the text expected behind the common
        // opening, and is called once Startup has returned.
        std::function<QString(TestInstallation&)> arrange;   // XDG_CONFIG_DIRS
        std::function<QString(TestInstallation&)> told;      // after the opening
    } cases[] = {
        {"a loop of links", false,
         [](TestInstallation& i) {
             // loop1 leads to loop2 and loop2 back to loop1, so following them never reaches a
             // folder. QFile::link accepts a target that does not exist yet, which the first of
             // the two calls relies on.
             QFile::link(i.path("loop2"), i.path("loop1"));
             QFile::link(i.path("loop1"), i.path("loop2"));
             // The second entry is the good settings folder. Start-up must still stop at the loop
             // in the first entry and not pass on to the next one.
             return i.path("loop1") + u':' + i.path("etc");
         },
         [](TestInstallation& i) {
             return "der Weg dorthin führt über die symbolische Verknüpfung '" + i.path("loop1") +
                    "', und die Verknüpfungen von dort führen im Kreis (mehr als 40 hintereinander). Ein Verwalter "
                    "ersetzt die Verknüpfung durch den Ordner oder die Datei, zu dem sie führen soll. [3051] in main ";
         }},
        {"the settings file named as its folder", false,
         [](TestInstallation& i) { return i.path("etc") + "/welka2000/machine.conf:" + i.path("etc"); },
         [](TestInstallation& i) {
             // The first entry names the settings file itself, so the program looks for
             // welka2000/machine.conf below a regular file. As with the loop, the good folder
             // behind it in the list does not save the start.
             return "'" + i.path("etc") +
                    "/welka2000/machine.conf' auf dem Weg dorthin ist kein Ordner, sondern eine gewöhnliche Datei. "
                    "Die Einstellungen gehören in die Datei welka2000/machine.conf eines Ordners, den XDG_CONFIG_DIRS "
                    "nennt (ohne diese Variable /etc/xdg); ein Verwalter berichtigt den Eintrag oder legt sie "
                    "dorthin. [3051] in main ";
         }},
        {"a file far beyond any real size", false,
         [](TestInstallation& i) {
             ::truncate(QFile::encodeName(i.path("etc") + "/welka2000/machine.conf").constData(), 100 << 20);
             // truncate has lengthened the file to 100 << 20, which is 104857600 bytes, the number
             // the message prints. That is a hundred times the limit of 1048576 bytes it names.
             return i.path("etc");
         },
         [](TestInstallation& i) {
             return "die Datei '" + i.path("etc") +
                    "/welka2000/machine.conf' ist 104857600 Bytes groß, weit mehr als jede Einstellungsdatei dieses "
                    "Programms (höchstens 1048576 Bytes). Ein Verwalter prüft, was sie enthält, und legt die "
                    "Einstellungen dieser Installation an ihre Stelle. [3051] in main ";
         }},
        {"a folder others may write", false,
         [](TestInstallation& i) {
             ::chmod(QFile::encodeName(i.path("etc") + "/welka2000").constData(), 0777);
             // Mode 0777 lets others replace files in the folder whatever the rights of the
             // settings file itself, so the folder is what the message names.
             return i.path("etc");
         },
         [](TestInstallation& i) {
             // The folder belongs to whoever runs the tests, so the name is looked up from the
             // effective user instead of being written into the text.
             return "der Weg dorthin führt durch den Ordner '" + i.path("etc") + "/welka2000' des Benutzers " +
                    QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name) +
                    ", den auch andere Benutzer ändern dürfen. Wer dort etwas ändern darf, könnte die Einstellungen "
                    "gegen seine tauschen, mit seinem Datenordner und Kennwort. Ein Verwalter prüft die "
                    "Einstellungen und legt sie als Datei von root in einen Ordner, der root gehört und den kein "
                    "anderer Benutzer ändern darf. [3051] in main ";
         }},
        // Root alone holds the way to the test's file as root: the command is his.
        {"a file others may write", false,
         [](TestInstallation& i) {
             ::chmod(QFile::encodeName(i.path("etc") + "/welka2000/machine.conf").constData(), 0666);
             // Here the folder is left as it was and the file itself gets mode 0666. The message
             // therefore speaks of the file and of taking rights away, not of moving it.
             return i.path("etc");
         },
         [](TestInstallation& i) {
             // The one row whose message may contain a chmod command, and then only when the test
             // runs as root. For an ordinary user the text says instead that no command is given.
             return "die Datei '" + i.path("etc") + "/welka2000/machine.conf' des Benutzers " +
                    QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name) +
                    " dürfen auch andere ändern: jeder Benutzer. Wer sie ändern darf, könnte seine Einstellungen "
                    "hineinschreiben, mit seinem Datenordner und Kennwort. Ein Verwalter prüft, was sie enthält, und "
                    "nimmt allen außer ihrem Besitzer das Recht, sie zu ändern" +
                    (::geteuid() == 0 ? ": chmod 600 '" + i.path("etc") + "/welka2000/machine.conf' [3051] in main "
                                      : QStringLiteral(". Einen Befehl dafür nennt das Programm nicht"));
         }},
        {"a file of another user", true,
         [](TestInstallation& i) {
             ::chown(QFile::encodeName(i.path("etc") + "/welka2000/machine.conf").constData(), 65534, 65534);
             return i.path("etc");
         },
         [](TestInstallation& i) {
             // The text stops at the words where the comparison below cuts it, so this row checks
             // the file and its owner but not the advice that follows.
             return "die Datei '" + i.path("etc") + "/welka2000/machine.conf' gehört dem Benutzer nobody. Wer dort";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Passes over a single row instead of skipping the test, so that an ordinary user still
        // gets the rows that need no change of owner.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        MessageBoxScript::ClearShown();
        TestInstallation local;
        // A good database is in place and its lock file removed, so a lock file afterwards would
        // show that the start went on to open it.
        local.createDatabase(local.programDir());
        const QString database = DataFiles::DatabaseFile(local.programDir());
        QFile::remove(database + ".lock");
        // arrange runs while the variable still has the value the installation gave it, and its
        // result replaces that value before Startup reads it.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(c.arrange(local)));

        EXPECT_FALSE(mdMain::Startup());
        const auto& shown = MessageBoxScript::ShownBoxes();
        ASSERT_EQ(shown.size(), 1u);
        // MachineSettingsFile() is asked after the variable has changed, so the expected path
        // follows the row's first entry.
        const QString expected = opening.arg(settings::MachineSettingsFile()) + c.told(local);
        // section keeps what stands before the first " Wer dort". For the folder others may write,
        // the comparison ends after the sentence naming the folder; texts without these words are
        // compared whole.
        EXPECT_TRUE(shown[0].prompt.startsWith(expected.section(" Wer dort", 0, 0)))
            << shown[0].prompt.toStdString() << "\n" << expected.toStdString();
        EXPECT_TRUE(settings::MachineSettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_DIRS").section(u':', 0, 0) + file));
        EXPECT_TRUE(shown[0].prompt.endsWith("[3051] in main ")) << shown[0].prompt.toStdString();
        // The other rows cannot be put right by changing a mode or group as the message could word
        // it, so a command there would mislead. chgrp is ruled out for all rows, chmod for all but
        // one.
        EXPECT_FALSE(shown[0].prompt.contains("chgrp") ||
                     (shown[0].prompt.contains("chmod") && QByteArray(c.what) != "a file others may write"));
        EXPECT_FALSE(QFileInfo::exists(database + ".lock")) << "the database was opened";
        frmSplash::Unload();
    }
}

// User settings reached through another user's folder or link would be his
// to set and would take root's to him: start-up goes on with the defaults,
// says so, and shutdown writes nothing there.
TEST_F(Startup, UserSettingsInAnotherUsersHandsAreLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root";
    install.createDatabase(install.programDir());
    const QString his = install.path("his");
    ASSERT_TRUE(QDir().mkpath(his));
    // The variable is set before the setting is stored, so user.conf is created below this folder.
    // Changing the owner first would already make it another user's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(his));
    install.setUserSetting("Calculation Roundoff", "250");
    // Only the folder changes hands; welka2000 and user.conf below it keep their owner. One folder
    // of another user on the way is enough for the settings to be left alone.
    ASSERT_EQ(::chown(QFile::encodeName(his).constData(), 65534, 65534), 0);
    const QString file = his + "/welka2000/user.conf";
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The raw bytes are kept, not the values, so that a rewrite with equal settings in another
    // form would show as a difference.
    const QByteArray content = before.readAll();

    ASSERT_TRUE(mdMain::Startup());
    // The stored 250 was not read, so the default is in use. Startup still succeeds: unlike the
    // machine-wide settings, the user's own are not needed to open the database.
    EXPECT_EQ(mdConst::CalculationRoundoff, 100);
    const auto& shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt.toStdString(),
              ("Die Benutzereinstellungen '" + file + "' werden weder gelesen noch geschrieben: der Weg dorthin führt "
               "durch den Ordner '" + his + "' des Benutzers nobody. Das Programm verwendet die Standardwerte und "
               "speichert beim Beenden nichts dorthin. Wer das Programm startet, legt seine Einstellungen in einen "
               "eigenen Ordner (XDG_CONFIG_HOME, sonst ~/.config), auf dessen Weg kein Ordner und keine Verknüpfung "
               "eines anderen Benutzers liegt, und entfernt, was an ihrer Stelle steht.").toStdString());
    // Gives Shutdown a value that differs from both the file and the default, so that an attempt
    // to save would change the file.
    mdConst::CalculationRoundoff = 50;
    mdMain::Shutdown();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), content);
    // Hidden files are listed as well, so a temporary or lock file left beside user.conf would be
    // noticed.
    EXPECT_EQ(QDir(his + "/welka2000").entryList(QDir::Files | QDir::Hidden), QStringList{"user.conf"});
}

// A data folder's name is shown escaped, so that no part of it reads as a
// line of its own.
TEST_F(Startup, ANetPathIsShownEscaped) {
    // The name contains a real line break and a real tab. The message must show each as a
    // backslash and a letter, which the doubled backslashes in the expected text stand for.
    install.setMachineValue("NetPath", install.path("gone") + "\nnext\tx");
    EXPECT_FALSE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].prompt.toStdString(),
              ("'" + install.path("gone") + "\\nnext\\tx' ist kein gültiger Pfad. [3044] in main ").toStdString());
}

// What a save cut short by a crash left in Drawings is removed; a save
// another program has in progress, and every other name, stay.
TEST_F(Startup, RemovesWhatSavesCutShortLeftInDrawings) {
    const QString shared = install.path("server/welka");
    install.createDatabase(shared);
    install.setMachineValue("NetPath", shared);
    const QString drawings = shared + "/Drawings";
    ASSERT_TRUE(QDir().mkpath(drawings));
    // A user's copies, and what older versions' saves left, are never ours to remove.
    const QStringList kept{"QD000007.QMV",        "QD000001.QMV.231216", "QP000002.QMV.backup",
                           "QD000003.QMV.orig01", "QD000004.QMV.bak",    "QD000007.QMV.a1B2c3",
                           ".welka-saving-Zz9yX8"};
    // The two names added here have the program's prefix and no lock, so they alone must
    // disappear. The last name in kept has the same form and stays because it is locked below.
    for (const QString& name : kept + QStringList{".welka-saving-a1B2c3", ".welka-saving-000000"}) {
        QFile file(drawings + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cut short");
    }
    // The link, the pipe and the folder fit the pattern of a temporary name but are no regular
    // files, and all three must stay. The pipe also shows that the clean-up does not hang: opening
    // one plainly waits for a partner at its other end.
    ASSERT_TRUE(QFile::link(install.path("elsewhere"), drawings + "/.welka-saving-link00"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(drawings + "/.welka-saving-pipe00").constData(), 0600), 0);
    ASSERT_TRUE(QDir(drawings).mkdir(".welka-saving-dir000"));
    // The save in progress holds the lock on its temporary file.
    const int running = ::open(QFile::encodeName(drawings + "/.welka-saving-Zz9yX8").constData(), O_RDWR);
    // Starting from zeros makes the lock cover the whole file, and F_OFD_SETLK requires l_pid to
    // be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    // This kind of lock belongs to the open file, not to the process. An ordinary fcntl lock would
    // not conflict with one taken by the same process, so the program under test would not notice
    // it here.
    ASSERT_EQ(::fcntl(running, F_OFD_SETLK, &lock), 0);

    // The folder is examined after both steps, Startup and FinishStartup. The descriptor stays
    // open until both have returned, since closing it would release the lock and make the file
    // look abandoned.
    ASSERT_TRUE(mdMain::Startup());
    mdMain::FinishStartup();
    ::close(running);
    QStringList expected =
        kept + QStringList{".welka-saving-link00", ".welka-saving-pipe00", ".welka-saving-dir000"};
    // Sorted because entryList returns its names in order, while the list was put together by
    // kind.
    expected.sort();
    // System brings in the pipe and the link whose target does not exist, and Hidden the names
    // that begin with a dot. Without them the list would miss entries that are still there.
    EXPECT_EQ(QDir(drawings).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                                       QDir::Name),
              expected);
}

TEST_F(Startup, AnEmptyNetPathMeansTheProgramFolder) {
    install.createDatabase(install.programDir());
    install.setMachineValue("NetPath", "");
    ASSERT_TRUE(mdMain::Startup());
    EXPECT_EQ(mdMain::DataPath, install.programDir());
    // Exclusive opening confirms that the program folder is treated as a single user's
    // installation, not as a shared one that happens to have the same path.
    EXPECT_TRUE(mdMain::MainDatabase->Exclusive());
}

TEST_F(Startup, FailuresShowOneMessageAndWriteNothing) {
    struct Case {
        const char* what;
        // Runs on a new installation, which has settings but no database. A row that is meant to
        // get as far as opening one has to create it itself, as the wrong-password row does.
        std::function<void(TestInstallation&)> arrange;
        QString prompt;  // whole text, or the end of a general message
        int buttons;
        QString title;
        // Where set, the prompt's end that follows `prompt` and the tool's
        // command (or its words) for the folder, which it names.
        const char* then = nullptr;
    };
    const QString notFound = QString::fromUtf8(
        "Kann die Database nicht finden. Stellen Sie sicher, daß sich die WELKA.MDB im gleichen Verzeichnis wie die "
        "WELKA.EXE befindet");
    const Case cases[] = {
        {"no database", [](TestInstallation&) {}, notFound, vb::vbExclamation, "Database Pfad fehlerhaft"},
        {"NetPath without database",
         [](TestInstallation& i) {
             // The folder exists but holds no database, so the message is that of a missing
             // database. A folder that does not exist gives 3044 in the next row.
             QDir().mkpath(i.path("empty"));
             i.setMachineValue("NetPath", i.path("empty"));
         },
         notFound, vb::vbExclamation, "Database Pfad fehlerhaft"},
        {"NetPath missing", [](TestInstallation& i) { i.setMachineValue("NetPath", i.path("gone")); },
         "ist kein gültiger Pfad. [3044] in main ", vb::vbOKOnly, "Welka 2000"},
        {"no settings file",
         [](TestInstallation&) { QFile::remove(settings::MachineSettingsFile()); },
         "/welka2000/machine.conf'. Ein Verwalter legt die Einstellungen an (das Werkzeug welka_sampledata mit --create-password --set-netpath) oder nennt "
         "ihren Ordner in XDG_CONFIG_DIRS. [3051] in main ",
         vb::vbOKOnly, "Welka 2000"},
        {"a settings file holding no settings",
         [](TestInstallation&) {
             // Opening with Truncate empties the file and the QFile closes it at the end of the
             // lambda. The file is present and readable, which sets this row apart from the one
             // that removes it.
             QFile file(settings::MachineSettingsFile());
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
         },
         "enthält keine Einstellungen: keiner der Einträge, die das Programm liest (NetPath, DatabasePassword, "
         "DetectV1), steht darin. Ein Verwalter prüft, was sie enthält, und legt die Einstellungen dieser Installation "
         "an ihre Stelle. [3051] in main ",
         vb::vbOKOnly, "Welka 2000"},
        {"wrong password",
         [](TestInstallation& i) {
             i.createDatabase(i.programDir());
             i.setMachineValue("DatabasePassword", "87654321");
         },
         "[3031] in main ", vb::vbOKOnly, "Welka 2000"},
        // The engine's journal as a member's link, met at the opening's first write.
        {"journal planted",
         [](TestInstallation& i) {
             // The link takes the name of the engine's rollback journal and points to something
             // that was never made. The database itself is good, so the refusal concerns the
             // journal alone.
             i.createDatabase(i.programDir());
             QFile::link(i.path("made"), QDir(i.programDir()).filePath("Welka2000.MDB-journal"));
         },
         "ist eine symbolische Verknüpfung. Das Programm öffnet und ändert sie so nicht. Ein Verwalter prüft, wer sie "
         "dorthin gelegt hat, und löscht sie, wenn niemand mit der Datenbank arbeitet; das Programm legt sie dann neu "
         "an. ",
         vb::vbOKOnly, "Welka 2000", "/program' [3051] in main "},
    };
    for (const Case& c : cases) {
        TestInstallation local;
        c.arrange(local);
        // Read before the start and compared after it, so that a failed start which stored
        // defaults over the user's settings would be noticed.
        const QString roundoff = local.userSetting("Calculation Roundoff");
        EXPECT_FALSE(mdMain::Startup()) << c.what;
        const auto& shown = MessageBoxScript::ShownBoxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        // Such a message has a part in the middle that depends on the folder and its group, so the
        // fixed text, the option and the ending are checked separately. The other rows need just
        // the ending.
        if (c.then)
            EXPECT_TRUE(shown[0].prompt.contains(c.prompt) &&
                        shown[0].prompt.contains(QStringLiteral("--group")) &&
                        shown[0].prompt.endsWith(QString::fromUtf8(c.then)))
                << c.what << ": " << shown[0].prompt.toStdString();
        else
            EXPECT_TRUE(shown[0].prompt.endsWith(c.prompt)) << c.what << ": " << shown[0].prompt.toStdString();
        EXPECT_EQ(shown[0].buttons, c.buttons) << c.what;
        EXPECT_EQ(shown[0].title, c.title) << c.what;
        EXPECT_EQ(local.userSetting("Calculation Roundoff"), roundoff) << c.what;  // stored text unchanged
        // Checked for all rows, including those whose message speaks of the password setting: the
        // message may name the setting, but not show the password.
        EXPECT_FALSE(shown[0].prompt.contains(TestInstallation::kPassword));
        frmSplash::Unload();
    }
}

// The program begins opening the database before start-up reaches it, on a
// worker thread. Whatever the opening meets, start-up ends as when it opens
// the database itself: the same messages in the same order, the same result.
TEST_F(Startup, AnOpeningBegunEarlyEndsAsOneMadeInTurn) {
    struct Case {
        const char* what;
        std::function<void(TestInstallation&)> arrange;
    };
    // Shared by the rows below that need a good database to start from. They capture it by
    // reference, which holds because the table is used within the same function.
    const auto database = [](TestInstallation& i) { i.createDatabase(i.programDir()); };
    const Case cases[] = {
        {"a good database", database},
        {"a shared installation",
         [](TestInstallation& i) {
             // A database outside the program folder, reached by NetPath, so that the early
             // opening has to arrive at the same shared mode as the one made in turn.
             i.createDatabase(i.path("server"));
             i.setMachineValue("NetPath", i.path("server"));
         }},
        {"no database", [](TestInstallation&) {}},
        {"NetPath missing", [](TestInstallation& i) { i.setMachineValue("NetPath", i.path("gone")); }},
        {"no password setting",
         [&](TestInstallation& i) {
             database(i);
             i.setMachineValue("DatabasePassword", "");
         }},
        {"wrong password after an unreadable setting",
         [&](TestInstallation& i) {
             // Two things go wrong here, a setting that cannot be read and a password that does
             // not fit. Their messages must come in the same order whether or not the opening has
             // failed on the worker before the settings are read.
             database(i);
             i.setMachineValue("DatabasePassword", "87654321");
             i.setUserSetting("Print Language", "x");
         }},
        {"damaged file",
         [&](TestInstallation& i) {
             database(i);
             QFile file(QDir(i.programDir()).filePath("Welka2000.MDB"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Shortens the file to 1500 bytes, which ends inside its second page of 1024 bytes.
             file.resize(1500);
         }},
    };
    struct Outcome {
        std::vector<MessageBoxScript::Shown> boxes;
        bool started = false;
        QString dataPath;
        bool exclusive = false;
    };
    // Makes one whole start and records what came of it, then puts the global state back so that
    // the next start meets the same conditions. The parameter decides whether the opening is begun
    // beforehand.
    const auto start = [](bool early) {
        if (early)
            mdMain::BeginOpeningDatabase();
        Outcome out;
        out.started = mdMain::Startup();
        // Called in both runs, so it must do no harm where nothing was begun. If Startup ended
        // before it took the early opening, this closes what was left.
        mdMain::DropEarlyOpening();
        // Copied before the boxes are cleared below, as the outcome is compared after a second
        // start has filled the list again.
        out.boxes = MessageBoxScript::ShownBoxes();
        out.dataPath = mdMain::DataPath;
        if (out.started) {
            out.exclusive = mdMain::MainDatabase->Exclusive();
            // Closed explicitly, because the second start opens the same file and an exclusive
            // handle would refuse it. Shutdown is not used: it would store defaults over the
            // unreadable setting that the second run has to meet too.
            mdMain::MainDatabase->Close();
        }
        mdMain::MainDatabase.reset();
        mdMain::DataPath.clear();
        frmSplash::Unload();
        MessageBoxScript::ClearShown();
        return out;
    };
    for (const Case& c : cases) {
        TestInstallation local;
        c.arrange(local);
        // Both starts use one installation, arranged once, so any difference between the outcomes
        // comes from the way the database was opened.
        const Outcome inTurn = start(false);
        const Outcome early = start(true);
        EXPECT_EQ(early.started, inTurn.started) << c.what;
        EXPECT_EQ(early.dataPath, inTurn.dataPath) << c.what;
        EXPECT_EQ(early.exclusive, inTurn.exclusive) << c.what;
        // An assertion, since the loop below uses the index of one list in the other and would
        // read past its end if the counts differed.
        ASSERT_EQ(early.boxes.size(), inTurn.boxes.size()) << c.what;
        for (size_t i = 0; i < early.boxes.size(); ++i) {
            EXPECT_EQ(early.boxes[i].prompt, inTurn.boxes[i].prompt) << c.what;
            EXPECT_EQ(early.boxes[i].buttons, inTurn.boxes[i].buttons) << c.what;
            EXPECT_EQ(early.boxes[i].title, inTurn.boxes[i].title) << c.what;
        }
    }

    // Another copy holds the database: the early opening is refused as the
    // one in turn is, and the holder keeps it.
    TestInstallation held;
    held.createDatabase(held.programDir());
    const QString file = QDir(held.programDir()).filePath("Welka2000.MDB");
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    // Opened exclusively through a workspace of its own, to play the other copy. It is held across
    // the start and must still be open afterwards.
    auto holder = workspace.OpenDatabase(file, true, false, TestInstallation::connectString());
    mdMain::BeginOpeningDatabase();
    EXPECT_FALSE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].prompt.endsWith("[3045] in main ")) << boxes()[0].prompt.toStdString();
    EXPECT_TRUE(holder->IsOpen());
    holder->Close();
    MessageBoxScript::ClearShown();

    // An opening that start-up never took is closed again: the file is free.
    mdMain::BeginOpeningDatabase();
    mdMain::DropEarlyOpening();
    // An exclusive opening succeeds just when nobody else has the file, so it shows that dropping
    // the early one released it. The handle is closed at once for the same reason.
    EXPECT_NO_THROW(workspace.OpenDatabase(file, true, false, TestInstallation::connectString())->Close());
}

// A setting that is no 16-bit number is named with its value and file, the
// program starts with the default, and the default is stored at exit.
TEST_F(Startup, UnreadableUserSettingsAreNamedAndReplacedByTheirDefaults) {
    install.createDatabase(install.programDir());
    // Two ways to fail: abc is no number at all, and 40000 is a number above 32767. Each gets its
    // own message, in the order roundoff, then language.
    install.setUserSetting("Calculation Roundoff", "abc");
    install.setUserSetting("Print Language", "40000");
    ASSERT_TRUE(mdMain::Startup());
    EXPECT_EQ(mdConst::CalculationRoundoff, 100);
    EXPECT_EQ(mdConst::PrintLanguage, 1);
    ASSERT_EQ(boxes().size(), 2u);
    const QString file = settings::UserSettingsFile();
    EXPECT_EQ(boxes()[0].prompt,
              "Die Einstellung \"Calculation Roundoff\" hat den Wert \"abc\", der keine Zahl von -32768 bis 32767 "
              "ist (Datei " + file + "). Das Programm verwendet den Standardwert 100 und speichert ihn beim Beenden.");
    EXPECT_EQ(boxes()[0].buttons, vb::vbExclamation);
    EXPECT_EQ(boxes()[0].title, "Welka 2000");
    EXPECT_TRUE(boxes()[1].prompt.startsWith("Die Einstellung \"Print Language\" hat den Wert \"40000\""));
    // The blank after the 1 is part of the check: without it the text would also match a default
    // of 100, which belongs to the other setting.
    EXPECT_TRUE(boxes()[1].prompt.contains("Standardwert 1 "));
    // The bad text is still stored after the start, so a user who is warned can look at it. It is
    // replaced at Shutdown, as the checks below show.
    EXPECT_EQ(install.userSetting("Calculation Roundoff"), "abc");  // not yet written

    mdMain::Shutdown();
    EXPECT_EQ(install.userSetting("Calculation Roundoff"), "100");
    EXPECT_EQ(install.userSetting("Print Language"), "1");
}

// What the user is told about a database file that was damaged after it was
// made: damage whenever the file does not show the password to be wrong.
TEST_F(Startup, ADamagedDatabaseIsReportedAsDamage) {
    // Endings of the two messages. The second begins with the quotation mark that closes the
    // file's path, so that the full text can be put together from it at the end of the test.
    const QString damage = "ist beschädigt oder keine Datenbank dieses Programms. [3343] in main ";
    const QString password = "', oder die Datei ist keine Datenbank dieses Programms oder ist beschädigt. [3031] in main ";
    // Returns a function that changes a single bit of the byte at the offset. The size of the file
    // stays the same, so the damage can be noticed by its content alone.
    const auto flip = [](qint64 offset) {
        return [offset](QByteArray& bytes) { bytes[offset] = static_cast<char>(bytes[offset] ^ 0x10); };
    };
    const auto cut = [](qint64 size) { return [size](QByteArray& bytes) { bytes.truncate(size); }; };
    // Overwrites a range with zeros of the same length, so later pages keep their place. Blanking
    // 1024 bytes from 1024 on clears exactly the second page.
    const auto blank = [](qint64 from, qint64 size) {
        return [from, size](QByteArray& bytes) { bytes.replace(from, size, QByteArray(size, '\0')); };
    };
    // Offsets count from 0 in pages of 1024 bytes. So 1024 - 40 = 984 still lies in page 1, and 2
    // * 1024 + 500 = 2548 in page 3, which covers 2048 to 3071. Cutting to 1500 leaves one page
    // and 476 bytes, cutting to 2048 two whole pages.
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        QString shown;
    } cases[] = {
        {"page 1 cipher text", flip(100), damage},
        {"page 1 IV", flip(1024 - 40), damage},
        {"page 1 seal", flip(1024 - 20), damage},
        {"page 1 header", flip(16), damage},
        {"page 3", flip(2 * 1024 + 500), damage},
        {"last page", [](QByteArray& b) { b[b.size() - 600] = static_cast<char>(b[b.size() - 600] ^ 1); }, damage},
        {"cut inside a page", cut(1500), damage},
        {"cut to two pages", cut(2048), damage},
        {"cut to one page", cut(1024), damage},
        {"empty file", cut(0), damage},
        {"page 1 blanked", blank(0, 1024), damage},
        {"page 2 blanked", blank(1024, 1024), damage},
        {"all zero", [](QByteArray& b) { b.fill('\0'); }, damage},
        {"plain database file", [](QByteArray& b) { b.replace(0, 16, QByteArray("SQLite format 3", 16)); }, damage},
        // The salt keys every page: a flip there fails them all, as a wrong
        // key does, and the text says that the file may be damaged.
        {"salt", flip(3), password},
    };
    for (const auto& c : cases) {
        TestInstallation local;
        local.createDatabase(local.programDir());
        QFile file(QDir(local.programDir()).filePath("Welka2000.MDB"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The rows change page 3 and cut the file to two pages, so it must be longer than that.
        // With more than four pages, each row damages what its name says.
        ASSERT_GT(bytes.size(), 4 * 1024);
        c.damage(bytes);
        // Emptied and written from the start, since a shortened content written over the old one
        // would leave the old tail behind it. Closing then puts the bytes in the file before
        // Startup opens it.
        file.resize(0);
        file.seek(0);
        file.write(bytes);
        file.close();

        EXPECT_FALSE(mdMain::Startup()) << c.what;
        ASSERT_EQ(boxes().size(), 1u) << c.what;
        EXPECT_TRUE(boxes()[0].prompt.endsWith(c.shown)) << c.what << ": " << boxes()[0].prompt.toStdString();
        // The row with the changed salt ends in the password text, whose full wording with both
        // file names is compared once below.
        if (c.shown == damage) {
            EXPECT_TRUE(boxes()[0].prompt.contains(file.fileName())) << c.what;
        }
        frmSplash::Unload();
        MessageBoxScript::ClearShown();
    }

    // The right file with a wrong password.
    TestInstallation local;
    local.createDatabase(local.programDir());
    // The database is good and was made with the right password; just the stored setting changes
    // afterwards. The message ends like the one for the changed salt, because the two cannot be
    // told apart from the file.
    local.setMachineValue("DatabasePassword", "87654321");
    EXPECT_FALSE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 1u);
    // Both files the administrator looks at: where the password is kept,
    // and the database it does not open.
    EXPECT_EQ(boxes()[0].prompt, "Das Datenbankkennwort dieser Installation (Einstellung DatabasePassword in " +
                                     settings::MachineSettingsFile() + ") passt nicht zur Datenbank '" +
                                     QDir(local.programDir()).filePath("Welka2000.MDB") + password);
}

// An early opening checks the file's header at once and the whole file
// beside the main window: start-up goes on, and damage found there ends it
// with the message of damage found at once; nothing is written.
TEST_F(Startup, DamageFoundBesideTheWindowEndsStartUpAsDamageFoundAtOnce) {
    install.createDatabase(install.programDir());
    // The returned bytes are the file's content with the damage in it. They are compared at the
    // end, to show that neither the opening nor the failed check wrote to the file. An empty
    // result means that the damage could not be made.
    const QByteArray bytes = install.damageDatabaseBeyondItsHeader();
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(QDir(install.programDir()).filePath("Welka2000.MDB"));

    // Begun early, so Startup accepts the database after the look at its header and shows no
    // message, although a later page is damaged. Without this call the same file is refused by
    // Startup itself, as the end of the test shows.
    mdMain::BeginOpeningDatabase();
    ASSERT_TRUE(mdMain::Startup());
    // Startup has taken the opening by now, so dropping must leave it and its running check alone.
    // FinishStartup still has the result to report.
    mdMain::DropEarlyOpening();
    EXPECT_TRUE(boxes().empty());
    // The result of the whole check arrives here. A caller that goes by Startup alone would go on
    // with a damaged database, so the result of this call decides as well whether the program may
    // continue.
    EXPECT_FALSE(mdMain::FinishStartup());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].prompt.endsWith("ist beschädigt oder keine Datenbank dieses Programms. [3343] in main "))
        << boxes()[0].prompt.toStdString();
    EXPECT_TRUE(boxes()[0].prompt.contains(file.fileName()));
    EXPECT_EQ(boxes()[0].buttons, vb::vbOKOnly);
    EXPECT_EQ(boxes()[0].title, "Welka 2000");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The start did succeed in its first part, yet the late failure must not store any user
    // settings.
    EXPECT_FALSE(install.userSettingsWritten());
    MessageBoxScript::ClearShown();

    // The whole file checked in turn, as before.
    EXPECT_FALSE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].prompt.endsWith("ist beschädigt oder keine Datenbank dieses Programms. [3343] in main "));
}

// Of the failures the views' first reads meet, start-up tells damage to
// the database as its own, as found at the opening; the rest it leaves to
// the main window, unshown.
TEST_F(Startup, TellsOnlyDamageMetByTheViewsAsItsOwnFailure) {
    const std::string damage = "Die Datenbankdatei '/daten/Welka2000.MDB' ist beschädigt oder keine Datenbank dieses "
                               "Programms.";
    const struct {
        const char* what;
        // Throws the error of the row, so that it reaches StartupFailure as a caught exception,
        // the way a view's failed read would.
        std::function<void()> raise;
        bool told;
    } cases[] = {
        {"damage", [&] { throw rt::Error(3343, damage); }, true},
        {"held by another user", [] { throw rt::Error(3045, "Die Datei wird bereits verwendet."); }, false},
        {"locked", [] { throw rt::Error(3260, "Gesperrt."); }, false},
        {"overflow", [] { throw rt::Error(6, "Überlauf"); }, false},
        {"other exception", [] { throw std::runtime_error("3343"); }, false},
    };
    for (const auto& c : cases) {
        MessageBoxScript::ClearShown();
        try {
            // Caught as the common base class, so StartupFailure has to find out for itself
            // whether the error is an rt::Error and which number it has. The last row throws
            // another class whose text is 3343, and that must not count.
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(mdMain::StartupFailure(e), c.told) << c.what;
        }
        // For an error that is not its own, start-up shows nothing and returns false. The caller
        // still has it to report, and a box here would tell the user twice.
        if (!c.told) {
            EXPECT_TRUE(boxes().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(boxes().size(), 1u) << c.what;
        // The error's own text comes first and its number and place are added, so the message
        // reads like the one for damage found at the opening.
        EXPECT_EQ(boxes()[0].prompt.toStdString(), damage + " [3343] in main ");
        EXPECT_EQ(boxes()[0].buttons, vb::vbOKOnly);
        EXPECT_EQ(boxes()[0].title, "Welka 2000");
    }
    EXPECT_FALSE(install.userSettingsWritten());
}

// A message of the start-up stands on top of the splash, over its middle
// and whole on the screen.
TEST_F(Startup, StartUpMessagesStandAboveTheSplash) {
    install.createDatabase(install.programDir());
    // A setting that cannot be read is used because it brings up a message without ending the
    // start, so Startup can still be expected to succeed.
    install.setUserSetting("Print Language", "x");
    // Ends the scripted answers. Startup then shows a real message box and waits in it until it is
    // answered, which the timer below has to do.
    MessageBoxScript::End();
    bool seen = false;
    // The splash may turn the event loop before the box is shown: wait for it.
    QTimer poll;
    poll.setInterval(10);
    // Runs inside the event loop of the open box, while Startup has not yet returned. Each tick
    // looks for a visible modal message box and does nothing until there is one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        // Stopped before the checks, so that no further tick finds the same box while the click
        // below is being handled.
        poll.stop();
        QMessageBox& box = *shown;
        seen = true;
        frmSplash* splash = frmSplash::Instance();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(box.parentWidget(), splash);   // the window manager keeps it above its owner
        EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(box.isVisible());
        // The middle of the box must lie within the splash, while the box as a whole may stick out
        // of it. It must not stick out of the usable part of the screen.
        EXPECT_TRUE(splash->frameGeometry().contains(box.frameGeometry().center()));
        EXPECT_TRUE(box.screen()->availableGeometry().contains(box.frameGeometry()));
        EXPECT_TRUE(box.text().contains("Print Language"));
        // Closes the box and lets Startup go on. Without the click, the call that waits for the
        // box would not return.
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start();
    ASSERT_TRUE(mdMain::Startup());
    // The checks are in the timer's function, so without this line the test would pass if no box
    // had come up.
    EXPECT_TRUE(seen);
}

TEST_F(Startup, OnlyDetectV1OfExactlyOneOffersTheImport) {
    install.createDatabase(install.programDir());
    // Records an installed version 1, without which a missing offer would prove nothing about
    // DetectV1.
    settings::SetMachineValue(QString::fromLatin1(mdMain::kVersion1Key), "Installed", "1");
    // Values close to 1, which a comparison as numbers would partly accept: "1 " and "01" both
    // read as 1. The setting is compared as text, and each value must be stored unchanged after
    // the start.
    for (const char* value : {"1 ", "01", "-1", ""}) {
        install.setMachineValue("DetectV1", value);
        ASSERT_TRUE(mdMain::Startup()) << value;
        EXPECT_TRUE(boxes().empty()) << value;
        EXPECT_EQ(install.machineValue("DetectV1"), value);
        // The next pass opens the same file exclusively, so this one has to let go of it first.
        mdMain::MainDatabase->Close();
    }
    // "1": the offer comes; declined twice, it is settled and start-up goes on.
    install.setMachineValue("DetectV1", "1");
    // Two answers are laid ready because declining brings a second question. The boxes counted
    // below are these two.
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    EXPECT_TRUE(mdMain::Startup());
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].title, "Welka Version 1 detected");
    // The stored -1 settles the matter: it is one of the values in the loop above for which no
    // offer is made.
    EXPECT_EQ(install.machineValue("DetectV1"), "-1");
}

// A user made for these tests, listed in a group made for them too, both
// named for this run, and removed with them. His primary group is his own,
// so a process of his has the second group only once he logs in after being
// given it.
class ThrowawayUser {
public:
    ThrowawayUser()
        : name_("welkamsg" + std::to_string(::getpid())), group_(name_ + "g") {
        // Each flag is set only after its command has succeeded, and the destructor goes by the
        // flags. If useradd fails, the group is still removed, but no attempt is made to delete a
        // user.
        if (!run("groupadd", {group_}))
            return;
        madeGroup_ = true;
        // No home folder is made, the user gets a group of his own as the primary one, and the
        // group made above as a further one. The shell allows no login, since the tests merely
        // take on his ids.
        if (!run("useradd", {"-M", "-U", "-G", group_, "-s", "/usr/sbin/nologin", name_}))
            return;
        madeUser_ = true;
        // Both lookups return storage of the C library that later calls overwrite, so the numbers
        // are copied into ids_ at once. If either fails, ids_ stays empty and made() is false.
        const passwd* user = ::getpwnam(name_.c_str());
        const struct group* second = ::getgrnam(group_.c_str());
        if (user != nullptr && second != nullptr)
            ids_ = Ids{user->pw_uid, user->pw_gid, second->gr_gid};
    }
    // Only what this one made: another run's accounts are left alone.
    ~ThrowawayUser() {
        // The user goes before the second group, so that the group has no member left when it is
        // deleted. userdel may already have removed his own group, hence the look before deleting
        // it.
        if (madeUser_) {
            run("userdel", {name_});
            // Where userdel left his own group.
            if (::getgrnam(name_.c_str()) != nullptr)
                run("groupdel", {name_});
        }
        if (madeGroup_)
            run("groupdel", {group_});
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    // To be checked before uid(), group() or a Session is used: they read ids_ without asking
    // whether it has a value.
    bool made() const { return ids_.has_value(); }
    uid_t uid() const { return ids_->uid; }
    gid_t group() const { return ids_->group; }
    QString name() const { return QString::fromStdString(name_); }
    QString groupName() const { return QString::fromStdString(group_); }

    // The whole test process acts as him while this lives: with the groups
    // a login gives him, or, before his next login, with his primary group
    // only. Root's saved ids bring root back.
    class Session {
    public:
        // Takes on the user's groups and ids. initgroups reads the group database, so it includes
        // the second group and any he was added to since; setgroups with one entry leaves him his
        // primary group alone.
        Session(const ThrowawayUser& user, bool loggedInAgain) {
            // The first call gives the number of groups and the second fills the list and says how
            // many it wrote. The list is needed to give root its own groups back.
            saved_.resize(static_cast<size_t>(::getgroups(0, nullptr)));
            saved_.resize(static_cast<size_t>(::getgroups(static_cast<int>(saved_.size()), saved_.data())));
            const gid_t primary = user.ids_->primary;
            const bool grouped =
                loggedInAgain ? ::initgroups(user.name_.c_str(), primary) == 0 : ::setgroups(1, &primary) == 0;
            // The order matters: groups first, then the group id, the user id last, because
            // without root's effective id the process may no longer change its groups. The 0 in
            // each third place keeps root as the saved id, which makes the way back possible.
            active_ = grouped && ::setresgid(primary, primary, 0) == 0 && ::setresuid(user.uid(), user.uid(), 0) == 0;
        }
        ~Session() {
            // Goes back in the opposite order: the user id first, since its rights are needed to
            // restore the group id and the list of groups. It runs also where the constructor got
            // just part of the way, so a failed Session leaves nothing changed.
            if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
                ::setgroups(saved_.size(), saved_.data()) != 0)
                std::abort();   // the other tests must not run as him
        }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        // False if any of the steps was refused. The caller has to ask, because the process would
        // otherwise go on with other rights than the test is about.
        bool active() const { return active_; }

    private:
        std::vector<gid_t> saved_;
        bool active_ = false;
    };

private:
    struct Ids {
        uid_t uid;
        gid_t primary;
        gid_t group;   // the second group
    };
    // Tried again while another program holds the lock of the account files.
    static bool run(const char* program, const std::vector<std::string>& arguments) {
        QStringList words;
        for (const std::string& word : arguments)
            words << QString::fromStdString(word);
        // At most ten attempts with a second's pause after each one that met the lock. Any other
        // failure, such as a name that is already taken, ends the loop at once, as waiting would
        // not change it.
        for (int attempt = 0; attempt < 10; ++attempt) {
            QProcess process;
            process.start(QString::fromLatin1(program), words);
            // A process that does not finish within the bound, crashes or returns another code
            // than 0 counts as failed.
            if (process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0)
                return true;
            if (!process.readAllStandardError().contains("lock"))
                return false;
            QThread::sleep(1);
        }
        return false;
    }
    // name_ has to stand before group_: members are initialised in the order of their declaration,
    // and the group's name is made from the user's.
    const std::string name_, group_;
    bool madeGroup_ = false, madeUser_ = false;
    std::optional<Ids> ids_;
};

// A group of no user, made for one test and removed after it.
class ThrowawayGroup {
public:
    // gid_ is set only when groupadd succeeded and the new group can be looked up. It serves as
    // the mark for made() and for the destructor, so a group of that name that was there before is
    // not deleted.
    ThrowawayGroup() : name_(QStringLiteral("welkanone%1").arg(::getpid())) {
        if (QProcess::execute(QStringLiteral("groupadd"), {name_}) == 0)
            if (const struct group* made = ::getgrnam(name_.toLocal8Bit().constData()))
                gid_ = made->gr_gid;
    }
    ~ThrowawayGroup() {
        if (gid_)
            QProcess::execute(QStringLiteral("groupdel"), {name_});
    }
    ThrowawayGroup(const ThrowawayGroup&) = delete;
    ThrowawayGroup& operator=(const ThrowawayGroup&) = delete;
    bool made() const { return gid_.has_value(); }
    gid_t gid() const { return *gid_; }
    const QString& name() const { return name_; }

private:
    QString name_;
    std::optional<gid_t> gid_;
};

// Gives the path to root and to the named group, then sets exactly this mode, since chmod is not
// subject to the umask. Owner root means that the other user of the test is judged by the group's
// rights or by those of others.
void setRights(const QString& path, mode_t mode, gid_t group = 0) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, group), 0) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A data folder this user may not enter or not write, or one on a
// read-only mount: start-up, and a change after it, name the folder or
// mount that is the cause and the file it keeps from being opened or made;
// the next step the message gives lets the start or the change through. A
// database that is not there is still told as missing.
TEST_F(Startup, AFolderOrMountThatRefusesTheUserIsNamedAsTheCause) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user and mounting need root";
    const ThrowawayUser user;
    if (!user.made())
        GTEST_SKIP() << "no throwaway user could be made (groupadd, useradd)";
    const QString name = user.name();
    const QString group = user.groupName();
    const ThrowawayGroup otherGroup;
    if (!otherGroup.made())
        GTEST_SKIP() << "no throwaway group could be made (groupadd)";
    // The three kinds of advice. This one is for a user who lacks the right altogether; the next
    // is for one who is in the folder's group already but whose process started before that, so
    // there is nothing for an administrator to do.
    const QString anyUser = QStringLiteral(" Ein Verwalter gibt dem Benutzer %1 das Recht dazu, etwa über die Gruppe "
                                           "des Ordners; eine neue Gruppenzugehörigkeit gilt erst ab der nächsten "
                                           "Anmeldung.")
                                .arg(name);
    const QString nextLogin = QStringLiteral(" Der Benutzer %1 ist Mitglied der Gruppe %2 des Ordners, doch das Programm "
                                             "läuft noch ohne sie: eine neue Gruppenzugehörigkeit gilt erst ab der "
                                             "nächsten Anmeldung. Er meldet sich ab und wieder an.")
                                  .arg(name, group);
    const QString createdThere = QStringLiteral(" Jeder Benutzer der Datenbank legt dort Dateien an und löscht sie wieder.");
    const QString remount = QStringLiteral(" Das Programm ändert die Datenbank und legt neben ihr Dateien an; ein "
                                           "Verwalter hängt das Dateisystem beschreibbar ein.");
    // User acts with his primary group alone, as before his next login, and UserLoggedInAgain with
    // all his groups. Root serves for the mounts, since a read-only mount refuses root too, while
    // missing rights would not.
    enum class Who { Root, User, UserLoggedInAgain };
    // The three ways to meet a refusal: at the start, at a change to the database, and at writing
    // a drawing's file. The last two need a start that succeeded before the refusal was arranged.
    enum class Path { StartUp, Change, DrawingSave };
    struct Place {
        TestInstallation& install;
        QString folder;     // the data folder
        // The path as the message will give it. Rows that set another NetPath also replace this
        // one, while folder keeps the real place.
        QString database;
        // Empty for rows without a mount. The Place is declared after its installation and so is
        // destroyed first, which ends the mount before the folders below it are cleared away.
        std::optional<ReadOnlyMount> mount;
        QString drawings() const { return DataFiles::DrawingsFolder(folder); }
        QString drawing() const { return DataFiles::LoadDrawingFile(folder, 1); }
    };
    struct Row {
        const char* what;
        Path path;
        Who who;
        // Called as root, and for the two later paths after a successful start. It brings about
        // the one refusal the row is about.
        std::function<void(Place&)> arrange;   // with the database made, 0666, in a folder 0777
        std::function<QString(const Place&)> told;
        // What is done next, in words for the failure report; act does it. act is empty where
        // logging in again is enough, and then whoNext makes the whole difference.
        const char* nextStep;
        std::function<void(Place&)> act;
        Who whoNext;
    };
    const auto rights = [](const QString& owner, const QString& in, const QString& mode) {
        // The mode is given as the message prints it, without a leading zero: 02770 in the code is
        // 2770 in the text.
        return QStringLiteral("(Besitzer %1, Gruppe %2, Rechte %3)").arg(owner, in, mode);
    };
    const auto closed = [&](const Place& p, const QString& folder, const QString& in, const QString& mode,
                            const QString& advice) {
        // All three values are put in by a single arg call, so a percent sign in a path is not
        // taken for a further place to fill.
        return QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: der Ordner '%2' %3 darf von diesem "
                              "Benutzer nicht betreten werden.")
                   .arg(p.database, folder, rights("root", in, mode)) +
               advice + " [3051] in main ";
    };
    const auto unwritable = [&](const QString& start, const QString& role, const QString& file, const Place& p,
                                const QString& in, const QString& mode, const QString& advice) {
        // The lead-in tells which of two messages is built. The one for an opening has already
        // named the database, so its name is added after the file just where the text begins with
        // the change that was not saved.
        return start + QStringLiteral("%1 '%2'%3 kann nicht angelegt werden, denn der Ordner '%4' %5 darf von diesem "
                                      "Benutzer nicht beschrieben werden.")
                           .arg(role, file, start.startsWith("Die Änderung") ? " der Datenbank '" + p.database + "'" : "",
                                p.folder, rights("root", in, mode)) +
               createdThere + advice;
    };
    const QString opening = "Die Datenbank '%1' kann nicht geöffnet werden: ihre ";
    const QString change = "Die Änderung wurde nicht gespeichert: die ";
    const auto toGroup = [&](mode_t mode) {
        // mode is captured by value, because the function returned here is called long after
        // toGroup has ended. user lives as long as the test and can be captured by reference.
        return [&, mode](Place& p) { setRights(p.folder, mode, user.group()); };
    };
    // NetPath := what `named` gives, a name that leads to the data folder.
    const auto aboveClosed = [&](const char* what, std::function<QString(Place&)> named) {
        return Row{what, Path::StartUp, Who::User,
                   [named](Place& p) {
                       // named is called first, as it makes the links the way needs. Only then is
                       // the folder above the data folder closed to others.
                       const QString netPath = named(p);
                       p.install.setMachineValue("NetPath", netPath);
                       // The message names the database by the way NetPath gives, which may run
                       // through a link, but the folder that refuses by its real path. For
                       // links/via/welka, the refusing folder is server.
                       p.database = QDir(netPath).filePath("Welka2000.MDB");
                       setRights(QFileInfo(p.folder).path(), 0700);
                   },
                   [&](const Place& p) { return closed(p, QFileInfo(p.folder).path(), "root", "700", anyUser); },
                   "an administrator opens the folder above to others",
                   [](Place& p) { setRights(QFileInfo(p.folder).path(), 0755); }, Who::User};
    };
    const Row rows[] = {
        {"data folder closed to others", Path::StartUp, Who::User,
         [](Place& p) { setRights(p.folder, 0700); },
         [&](const Place& p) { return closed(p, p.folder, "root", "700", anyUser); },
         "an administrator gives the folder to the user's group; he logs in again", toGroup(02770),
         Who::UserLoggedInAgain},
        {"data folder of a group given since the last login", Path::StartUp, Who::User, toGroup(02770),
         [&](const Place& p) { return closed(p, p.folder, group, "2770", nextLogin); }, "he logs in again", {},
         Who::UserLoggedInAgain},
        // The folder above the data folder is closed to others, on the way
        // that NetPath names, or behind a link on it.
        aboveClosed("NetPath below a folder closed to others", [](Place& p) { return p.folder; }),
        aboveClosed("NetPath a link to a folder below one closed to others",
                    [](Place& p) {
                        // The link itself lies where the user may go, and it leads to
                        // server/welka. What stops him is server, a folder that NetPath does not
                        // mention.
                        const QString link = p.install.path("welka-link");
                        EXPECT_TRUE(QFile::link(p.folder, link));
                        return link;
                    }),
        aboveClosed("NetPath through a relative link on the way to a folder closed to others",
                    [](Place& p) {
                        EXPECT_TRUE(QDir().mkpath(p.install.path("links")));
                        setRights(p.install.path("links"), 0755);
                        // The link's text counts from the folder links, so via is server and
                        // via/welka the data folder. The folder was made after rights were given
                        // to the rest, so it gets its own above.
                        EXPECT_TRUE(QFile::link("../server", p.install.path("links/via")));
                        return p.install.path("links/via/welka");
                    }),
        {"no database in a folder open to all", Path::StartUp, Who::User,
         [](Place& p) { QFile::remove(p.database); },
         [](const Place&) {
             return QString::fromUtf8("Kann die Database nicht finden. Stellen Sie sicher, daß sich die WELKA.MDB im "
                                      "gleichen Verzeichnis wie die WELKA.EXE befindet");
         },
         "the database is put in the folder",
         [](Place& p) {
             // Makes the same state as the loop below does for the other rows: no lock file left
             // from making the database, and a database that anyone may write.
             p.install.createDatabase(p.folder);
             QFile::remove(p.database + ".lock");
             setRights(p.database, 0666);
         },
         Who::User},
        {"data folder readable, not writable, with its lock file", Path::StartUp, Who::User,
         [](Place& p) {
             // With a lock file there that the user may write, the opening gets past the lock, and
             // the first file it cannot create is the journal. The next row has no lock file, and
             // there the lock file is the one named.
             QFile lock(p.database + ".lock");
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
             lock.close();
             setRights(lock.fileName(), 0666);
             setRights(p.folder, 0755);
         },
         [&](const Place& p) {
             return unwritable(opening.arg(p.database), "Journaldatei", p.database + "-journal", p, "root", "755",
                               anyUser) +
                    " [3051] in main ";
         },
         "an administrator gives the folder to the user's group, writable; he logs in again", toGroup(02775),
         Who::UserLoggedInAgain},
        {"data folder readable, not writable, without a lock file", Path::StartUp, Who::User,
         [](Place& p) { setRights(p.folder, 0755); },
         [&](const Place& p) {
             // Same folder mode as the row before, but the lock file is missing and cannot be
             // created, so the opening fails one step earlier.
             return unwritable(opening.arg(p.database), "Sperrdatei", p.database + ".lock", p, "root", "755", anyUser) +
                    " [3051] in main ";
         },
         "an administrator lets all write the folder", [](Place& p) { setRights(p.folder, 0777); }, Who::User},
        {"data folder writable by a group given since the last login", Path::StartUp, Who::User, toGroup(02775),
         [&](const Place& p) {
             // Others may read the folder and its group may write it. The user is in the group but
             // his process is not, so the advice is to log in again and not to ask for rights.
             return unwritable(opening.arg(p.database), "Sperrdatei", p.database + ".lock", p, group, "2775",
                               nextLogin) +
                    " [3051] in main ";
         },
         "he logs in again", {}, Who::UserLoggedInAgain},
        // The settings file is right for him already: no chgrp, he logs in again.
        {"settings file of a group given since the last login", Path::StartUp, Who::User,
         [&](Place&) { setRights(settings::MachineSettingsFile(), 0640, user.group()); },
         [&](const Place&) {
             // The error here is 75 and not 3051, since the settings file is read before there is
             // a database to speak of. The user's group is right, so no command is given.
             return QStringLiteral("Die Einstellungsdatei '%1' kann nicht gelesen werden: Zugriff verweigert. Sie "
                                   "enthält das Datenbankkennwort und ist der Gruppe %2 zu lesen gegeben. Der Benutzer "
                                   "%3 ist Mitglied der Gruppe %2, doch das Programm läuft noch ohne sie: eine neue "
                                   "Gruppenzugehörigkeit gilt erst ab der nächsten Anmeldung. Er meldet sich ab und "
                                   "wieder an. [75] in main ")
                 .arg(settings::MachineSettingsFile(), group, name);
         },
         "he logs in again", {}, Who::UserLoggedInAgain},
        // Another run of the set-up adds nobody: root adds him, he logs in again.
        {"settings file of a group the user is not in", Path::StartUp, Who::User,
         [&](Place&) { setRights(settings::MachineSettingsFile(), 0640, otherGroup.gid()); },
         [&](const Place&) {
             return QStringLiteral("Die Einstellungsdatei '%1' kann nicht gelesen werden: Zugriff verweigert. Sie "
                                   "enthält das Datenbankkennwort und ist der Gruppe %2 zu lesen gegeben, der der "
                                   "Benutzer %3 nicht angehört. Der Verwalter (root) nimmt ihn in die Gruppe %2 auf, "
                                   "und er meldet sich danach ab und wieder an; ein neuer Lauf des Werkzeugs "
                                   "welka_sampledata mit --group nimmt niemanden in die Gruppe auf. [75] in main ")
                 .arg(settings::MachineSettingsFile(), otherGroup.name(), name);
         },
         "root adds him to the group; he logs in again",
         [&](Place&) {
             // -a adds the group to those he has, where -G alone would replace them. The next
             // attempt reads the group database anew and so has this group.
             ASSERT_EQ(QProcess::execute(QStringLiteral("usermod"), {QStringLiteral("-aG"), otherGroup.name(), name}), 0);
         },
         Who::UserLoggedInAgain},
        {"data folder on a read-only mount", Path::StartUp, Who::Root,
         [](Place& p) { p.mount.emplace(p.folder); },
         [&](const Place& p) {
             // The database file itself cannot be opened for writing, so it is named before any
             // lock or journal file comes into play.
             return QStringLiteral("Die Datenbankdatei '%1' kann nicht zum Schreiben geöffnet werden (Das Dateisystem "
                                   "ist nur lesbar eingehängt).")
                        .arg(p.database) +
                    remount + " [3051] in main ";
         },
         "an administrator mounts it writable", [](Place& p) { ASSERT_TRUE(p.mount->makeWritable()); }, Who::Root},
        {"data folder no longer writable", Path::Change, Who::User, [](Place& p) { setRights(p.folder, 0755); },
         [&](const Place& p) {
             // The start went through while the folder was still open to all, so the lock file
             // exists. The change needs a new journal, and that is what the folder now refuses.
             return unwritable(change, "Journaldatei", p.database + "-journal", p, "root", "755", anyUser);
         },
         "an administrator lets all write the folder", [](Place& p) { setRights(p.folder, 0777); }, Who::User},
        {"data folder mounted read-only since the start", Path::Change, Who::Root,
         [](Place& p) { p.mount.emplace(p.folder); },
         [&](const Place& p) {
             // The database was opened before the mount became read-only and stays open. Just the
             // journal, which has to be created for the change, meets the refusal.
             return QStringLiteral("Die Änderung wurde nicht gespeichert: die Journaldatei '%1-journal' der Datenbank "
                                   "'%1' kann nicht angelegt werden (Das Dateisystem ist nur lesbar eingehängt).")
                        .arg(p.database) +
                    remount;
         },
         "an administrator mounts it writable", [](Place& p) { ASSERT_TRUE(p.mount->makeWritable()); }, Who::Root},
        // A drawing's files are written beside the database, not through
        // it: the folder of the drawings is named, in the file saves' words.
        {"drawings folder closed to others", Path::DrawingSave, Who::User,
         [](Place& p) { setRights(p.drawings(), 0700); },
         [](const Place& p) {
             // Mode 0700 keeps the user from opening the folder at all; with 0755 in the next row
             // he gets in and fails at making the new file. The two messages differ accordingly.
             return QStringLiteral("Die Zeichnungsdatei %1 kann nicht geschrieben werden: Der Ordner der Zeichnungen "
                                   "'%2' kann nicht geöffnet werden: Zugriff verweigert.")
                 .arg(p.drawing(), p.drawings());
         },
         "an administrator lets all write the folder", [](Place& p) { setRights(p.drawings(), 0777); }, Who::User},
        {"drawings folder readable, not writable", Path::DrawingSave, Who::User,
         [](Place& p) { setRights(p.drawings(), 0755); },
         [](const Place& p) {
             return QStringLiteral("Die Zeichnungsdatei %1 kann nicht geschrieben werden: Im Ordner „%2“ kann keine "
                                   "neue Datei angelegt werden: Zugriff verweigert")
                 .arg(p.drawing(), p.drawings());
         },
         "an administrator lets all write the folder", [](Place& p) { setRights(p.drawings(), 0777); }, Who::User},
        {"drawings folder on a read-only mount", Path::DrawingSave, Who::Root,
         [](Place& p) { p.mount.emplace(p.drawings()); },
         [](const Place& p) {
             // The mount covers just the drawings folder, so the database beside it can still be
             // written. The reason in the message is the mount, not a missing right.
             return QStringLiteral("Die Zeichnungsdatei %1 kann nicht geschrieben werden: Im Ordner „%2“ kann keine "
                                   "neue Datei angelegt werden: Das Dateisystem ist nur lesbar eingehängt")
                 .arg(p.drawing(), p.drawings());
         },
         "an administrator mounts it writable", [](Place& p) { ASSERT_TRUE(p.mount->makeWritable()); }, Who::Root},
    };

    // Starts the program as `who`; for a change, adds a load definition as
    // the load view does. The message shown, or empty.
    const auto attempt = [&](const Row& row, Who who) -> std::string {
        MessageBoxScript::ClearShown();
        // The folder of the temporary load pictures is root's to remove.
        mdMain::DeleteTempFiles();
        // Begun after the clean-up above, which needs root, and ended before the one below.
        std::optional<ThrowawayUser::Session> session;
        if (who != Who::Root) {
            session.emplace(user, who == Who::UserLoggedInAgain);
            // Returned as a text that matches no expected message, so the comparison fails with
            // the reason in view. Session's destructor restores root on this way out as well.
            if (!session->active())
                return "(could not act as the user)";
        }
        // Stays as it is when nothing is refused. Each of the three ways replaces it with the
        // message shown or with the error's text.
        std::string told = "(let through)";
        if (row.path == Path::StartUp) {
            if (!mdMain::Startup())
                told = boxes().empty() ? "(no message)" : boxes().front().prompt.toStdString();
        } else if (row.path == Path::DrawingSave) {
            // As the load view writes a drawing.
            try {
                const dao::FileShare share = mdMain::MainDatabase->Share();
                // The drawings folder is opened first and the save gets its handle for writing. A
                // folder the user may not enter therefore fails here, one he may not write in
                // SaveFile, and both end in the same catch.
                const auto drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath, share);
                const QString file = DataFiles::LoadDrawingFile(mdMain::DataPath, 1);
                mdraw::Drawing().SaveFile(file, mdraw::kFileWholeDrawing, DataFiles::ShareLikeDatabase(share),
                                          drawings.FolderFor(file, DataFiles::DrawingsHandle::Use::Write));
            } catch (const rt::Error& error) {
                told = error.description();
            }
        } else {
            try {
                // The new record is written at Update, and that is when the engine needs its
                // journal. No box is shown on this way; the text comes from the error and so has
                // no number or place behind it.
                auto loads = mdMain::MainDatabase->OpenRecordset(QStringLiteral("LoadDrawings"), dao::dbOpenDynaset);
                loads->AddNew();
                loads->Fields(QStringLiteral("ld-name")) = QStringLiteral("Kiste");
                loads->Update();
            } catch (const rt::Error& error) {
                told = error.description();
            }
        }
        frmSplash::Unload();
        // Back to root before the temporary files are removed and before the loop arranges the
        // next step, which changes owners and modes.
        session.reset();
        mdMain::DeleteTempFiles();
        return told;
    };
    // The rows that need a mount are left out where none can be made; the
    // others still run.
    std::string unmounted;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestInstallation local;
        // Only the installation and the folder are given; the database path follows below, and the
        // mount stays empty unless the row makes one.
        Place place{local, local.path("server/welka"), {}, {}};
        local.createDatabase(place.folder);
        local.setMachineValue("NetPath", place.folder);
        place.database = QDir(place.folder).filePath("Welka2000.MDB");
        // Making the database as root may leave a lock file of root's, and the user could then be
        // refused for that file instead of for what the row arranges.
        QFile::remove(place.database + ".lock");
        ASSERT_TRUE(QDir().mkpath(place.drawings()));
        // Everyone may read the settings, and the database, 0666 in a
        // folder 0777, is refused by nothing but what the row arranges.
        const QString root = QFileInfo(local.programDir()).path();
        // The folder above the program folder holds the whole installation. It has to let the
        // other user through, or each row would fail on the way in.
        setRights(root, 0755);
        QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString entry = all.next();
            // Folders need the right to enter as well as to read, files just to be read. The data
            // folder, the drawings folder and the database are opened further below, after this
            // pass, which would otherwise take the wider rights away again.
            setRights(entry, QFileInfo(entry).isDir() ? 0755 : 0644);
        }
        for (const QString& folder : {place.folder, place.drawings()})
            setRights(folder, 0777);
        setRights(place.database, 0666);
        if (row.path != Path::StartUp) {
            // Starts as the row's own user, with a row that has nothing to arrange, and leaves the
            // database open for the change or the drawing that follows. If this start fails, the
            // row has no footing and the test ends.
            ASSERT_EQ(attempt({row.what, Path::StartUp, row.who, {}, {}, "", {}, row.who}, row.who), "(let through)");
        }
        row.arrange(place);
        // A mount was asked for but is not read-only, so the refusal cannot happen here. The row
        // is noted and left out instead of failing.
        if (place.mount && !place.mount->readOnly()) {
            unmounted += std::string(unmounted.empty() ? "" : "; ") + row.what;
        } else {
            // told is asked after arrange has run, since that may have changed the path of the
            // database that the message names.
            EXPECT_EQ(attempt(row, row.who), row.told(place).toStdString());
            // What the message tells him to do lets it through.
            SCOPED_TRACE(row.nextStep);
            if (row.act)
                row.act(place);
            // The same action again, now as whoNext. For a change or a drawing, the database
            // opened before the refusal is still in use, so the program need not be started again.
            EXPECT_EQ(attempt(row, row.whoNext), "(let through)");
        }
        // Gives the file up before the row's installation is removed and before the next row
        // starts. After a start that was refused there may be no database to close.
        if (mdMain::MainDatabase)
            mdMain::MainDatabase->Close();
        mdMain::MainDatabase.reset();
    }
    // Skipped only at the end, when the rows that need no mount have been checked. The message
    // lists those left out.
    if (!unmounted.empty())
        GTEST_SKIP() << "a read-only bind mount cannot be made here: " << unmounted;
}

}  // namespace
