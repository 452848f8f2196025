/*
 * Tests how settings are read, written and refused, for the user's own settings and the
 * machine-wide ones. User settings are saved as text and read back through ReadUserSettings, which
 * replaces an unusable text by the default and reports it in the unreadable list. Machine settings
 * decide the data folder and the database password; there a bad password or another user's link
 * ends in an rt::Error, while a write that cannot be done passes without one.
 */
#include "Corpus.h"
#include "ShellDataFixture.h"
#include "UserSettingsCheck.h"

#include "platform/dao/DaoErrors.h"
#include "runtime/Error.h"
#include "shell/data/DataFiles.h"
#include "shell/data/UserSettings.h"

#include "platform/dialogs/App.h"
#include "platform/strings/ResStrings.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

using mdMain::ReadUserSettings;

TEST_F(ShellData, FirstRunUsesTheDefaultsAndStoresThem) {
    const mdMain::UserSettingValues values = ReadUserSettings();
    EXPECT_EQ(values.CalculationRoundoff, 100);
    EXPECT_EQ(values.PrintLanguage, 1);
    // Reading alone is not relied on to store anything; the defaults reach the settings through
    // this call.
    mdMain::WriteUserSettings(values);
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Calculation Roundoff", ""), "100");
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Print Language", ""), "1");
    // A negative roundoff is stored as given, not replaced by the default.
    mdMain::WriteUserSettings({-50, 4, {}, {}});
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Calculation Roundoff", ""), "-50");
}

TEST_F(ShellData, UserSettingTextsAreReadAsWholeNumbers) {
    // Blanks around a number are allowed and halves go to the even neighbour: 12.5 gives 12, 13.5
    // gives 14. The range is that of a 16-bit integer, so 32767 is read while 32768 falls back to
    // 100, as do texts that are only partly a number.
    const struct {
        const char* text;
        bool readable;
        int value;
    } cases[] = {
        {"250", true, 250},   {" 12.5 ", true, 12}, {"13.5", true, 14},   {"-3", true, -3},
        {"32767", true, 32767}, {"abc", false, 100}, {"", false, 100},    {"12abc", false, 100},
        {"32768", false, 100}, {"-40000", false, 100}, {"1e400", false, 100},
    };
    for (const auto& c : cases) {
        settings::SaveSetting("Welka 2000", "User Settings", "Calculation Roundoff", QString::fromLatin1(c.text));
        const mdMain::UserSettingValues values = ReadUserSettings();
        EXPECT_EQ(values.CalculationRoundoff, c.value) << c.text;
        // An unreadable roundoff must not disturb the other setting, which was never saved here
        // and keeps its default.
        EXPECT_EQ(values.PrintLanguage, 1) << c.text;
        if (c.readable) {
            EXPECT_TRUE(values.unreadable.empty()) << c.text;
        } else {
            ASSERT_EQ(values.unreadable.size(), 1u) << c.text;
            EXPECT_EQ(values.unreadable[0].key, "Calculation Roundoff");
            EXPECT_EQ(values.unreadable[0].text, QString::fromLatin1(c.text));
            EXPECT_EQ(values.unreadable[0].used, 100);
        }
        // Reading never rewrites the stored text.
        EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Calculation Roundoff", "?"),
                  QString::fromLatin1(c.text));
    }
}

// The fuzzer's corpus: every file keeps the reading rules.
TEST_F(ShellData, UserSettingsCorpusKeepsTheReadingRules) {
    const auto files = testsupport::CorpusFiles(QStringLiteral(USER_SETTINGS_CORPUS_DIR));
    // Without this floor, a wrong or empty corpus folder would let the loop below pass without
    // checking anything.
    ASSERT_GE(files.size(), 10u);
    // The check returns a text, and an empty one means that the file kept the rules.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(CheckUserSettingsBytes(bytes, work_.filePath(name)), QString()) << name.toStdString();
}

TEST_F(ShellData, MachineSettingsAndTheDataFolder) {
    // With no net path stored, the program's own folder is the data folder, and it does not count
    // as shared.
    App::SetPathForTesting(work_.path());
    EXPECT_EQ(machine(mdMain::kDetectV1, "-1"), "-1");
    DataFiles::DataFolder folder = DataFiles::ChooseDataFolder();
    EXPECT_EQ(folder.path, work_.path());
    EXPECT_FALSE(folder.shared);

    // An empty net path must act like a missing one.
    setMachine(mdMain::kNetPath, "");
    EXPECT_FALSE(DataFiles::ChooseDataFolder().shared);
    setMachine(mdMain::kNetPath, "/srv/welka");
    folder = DataFiles::ChooseDataFolder();
    EXPECT_EQ(folder.path, "/srv/welka");
    EXPECT_TRUE(folder.shared);

    // A key that exists without the value gives the default.
    EXPECT_EQ(machine(mdMain::kDetectV1, "-1"), "-1");
    // The trailing blank shows that a machine setting comes back exactly as written, untrimmed.
    mdMain::RegSetString(QString::fromLatin1(mdMain::kSettingsKey), "DetectV1", "1 ");
    EXPECT_EQ(machine(mdMain::kDetectV1), "1 ");
    // The path outlives this test's fixture, so it is cleared for the tests that follow.
    App::SetPathForTesting({});
}

TEST_F(ShellData, RefusedMachineWriteIsSilent) {
    QDir(system_.path()).mkpath(".");
    // A plain file stands where the settings folder would have to be, which blocks the write even
    // for root, whom permission bits would not stop.
    QFile blocker(system_.path() + "/welka2000");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An exception here would fail the test; the default \"1\" read below shows that the \"-1\"
    // was not stored.
    mdMain::RegSetString(QString::fromLatin1(mdMain::kSettingsKey), "DetectV1", "-1");
    EXPECT_EQ(machine(mdMain::kDetectV1, "1"), "1");
}

TEST_F(ShellData, DatabasePasswordIsCheckedAndNeverShown) {
    // Apart from the empty one, each is a near miss: seven digits, nine digits, a letter in eighth
    // place, a leading blank.
    for (const char* bad : {"", "1234567", "123456789", "1234567a", " 12345678"}) {
        setMachine(mdMain::kDatabasePassword, QString::fromLatin1(bad));
        try {
            mdMain::DatabaseConnectString();
            FAIL() << bad;
        } catch (const rt::Error& error) {
            EXPECT_EQ(error.number(), dao::kErrBadPassword);
            // An empty text is found in any string at position 0, so the search makes sense only
            // for the others.
            if (*bad) {
                EXPECT_EQ(error.description().find(bad), std::string::npos);
            }
        }
    }
    setMachine(mdMain::kDatabasePassword, kPassword);
    EXPECT_EQ(mdMain::DatabaseConnectString(), kConnect);
}

}  // namespace

namespace {

// Another user's link on the way to the machine-wide settings could lead
// to his settings, his data folder and password: the program reads nothing
// there, opens no database, and names the link and its owner.
TEST_F(ShellData, AnotherUsersLinkToTheMachineSettingsIsNamedAndNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user is made only as root";
    const QString his = work_.filePath(QStringLiteral("his etc/welka2000"));
    ASSERT_TRUE(QDir().mkpath(his));
    QFile conf(his + QStringLiteral("/machine.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[General]\n");
    conf.close();
    const QString link = system_.filePath(QStringLiteral("welka2000"));
    ASSERT_TRUE(QFile::link(his, link));
    constexpr uid_t kNobody = 65534;
    // lchown changes the owner of the link itself; chown would follow it and change the folder
    // behind it.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kNobody, kNobody), 0);
    const QString file = link + QStringLiteral("/machine.conf");
    try {
        const QString connect = mdMain::DatabaseConnectString();
        ADD_FAILURE() << "read through the link: " << connect.toStdString();
    } catch (const rt::Error& error) {
        // A refused password gives kErrBadPassword, so this number tells the refused link apart
        // from a file that was read but held no usable password.
        EXPECT_EQ(error.number(), dao::kErrCannotOpen);
        // The account name behind 65534 is looked up because the expected message contains it.
        const struct passwd* nobody = ::getpwuid(kNobody);
        ASSERT_NE(nobody, nullptr);
        EXPECT_EQ(error.description(),
                  LoadResString(8961).arg(file, link, QString::fromLocal8Bit(nobody->pw_name)).toStdString());
    }
}

}  // namespace
