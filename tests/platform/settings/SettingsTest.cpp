#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Software\\Harbelund BV\\Welka 2000\\User Settings");

// Both stores in temporary folders, never the real ones.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid() && system_.isValid());
        setenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_DIRS", (system_.path() + QStringLiteral(":/nonexistent")).toLocal8Bit().constData(), 1);
    }
    QTemporaryDir home_;
    QTemporaryDir system_;
};

TEST_F(Settings, PerUserValuesDefaultAndSurvive) {
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Print Language", "1"), "1");
    ASSERT_TRUE(settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "3"));
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Print Language", "1"), "3");
    EXPECT_EQ(settings::GetSetting("Welka 2000", "Other", "Print Language", "x"), "x");
    EXPECT_TRUE(settings::UserSettingsFile().startsWith(home_.path()));
}

TEST_F(Settings, MachineValuesReadFromAHandWrittenFile) {
    EXPECT_FALSE(settings::MachineKeyExists(kKey));
    EXPECT_FALSE(settings::MachineValue(kKey, "NetPath").has_value());

    // The form an installer writes by hand.
    QDir(system_.path()).mkpath("welka2000");
    QFile file(system_.path() + "/welka2000/machine.conf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Software]\n"
               "Harbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=\"/srv/welka, data\"\n"
               "Harbelund%20BV\\Welka\\Installed=1\n");
    file.close();

    EXPECT_TRUE(settings::MachineKeyExists(kKey));
    EXPECT_TRUE(settings::MachineKeyExists("Software\\Harbelund BV\\Welka"));
    EXPECT_FALSE(settings::MachineKeyExists("Software\\Harbelund BV\\Other"));
    EXPECT_EQ(settings::MachineValue(kKey, "NetPath").value_or(""), "/srv/welka, data");
    EXPECT_FALSE(settings::MachineValue(kKey, "DetectV1").has_value());

    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    EXPECT_EQ(settings::MachineValue(kKey, "DetectV1").value_or(""), "-1");
    EXPECT_EQ(settings::MachineValue(kKey, "NetPath").value_or(""), "/srv/welka, data");
}

TEST_F(Settings, StoreThatCannotBeMadeRefusesWrites) {
    QFile blocker(system_.path() + "/welka2000");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    EXPECT_FALSE(settings::MachineValue(kKey, "DetectV1").has_value());
    EXPECT_FALSE(settings::MachineKeyExists(kKey));
}

TEST_F(Settings, RefusedMachineWriteChangesNothing) {
    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "1"));
    const QString folder = system_.path() + "/welka2000";
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder + "/machine.conf", QFileDevice::ReadOwner);
    if (QFileInfo(folder + "/machine.conf").isWritable())
        GTEST_SKIP() << "running with rights that ignore file modes";

    EXPECT_FALSE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    EXPECT_EQ(settings::MachineValue(kKey, "DetectV1").value_or(""), "1");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The machine-wide file given to the users' group (it holds the database
// key) stays theirs when the program writes a value into it, and a user
// file keeps its mode. Giving a file to another owner needs root.
TEST_F(Settings, WritingKeepsTheFilesOwnerGroupAndMode) {
    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "1"));
    ASSERT_TRUE(settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "3"));
    const group* users = ::getgrnam("nogroup");
    if (::geteuid() != 0 || users == nullptr)
        GTEST_SKIP() << "giving a file to another owner and group needs root and the group nogroup";
    const uid_t owner = 65534;   // nobody
    for (const QString& file : {settings::MachineSettingsFile(), settings::UserSettingsFile()}) {
        const QByteArray path = file.toLocal8Bit();
        ASSERT_EQ(::chown(path.constData(), owner, users->gr_gid), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    }

    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    ASSERT_TRUE(settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "4"));
    EXPECT_EQ(settings::MachineValue(kKey, "DetectV1").value_or(""), "-1");
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Print Language", "1"), "4");
    for (const QString& file : {settings::MachineSettingsFile(), settings::UserSettingsFile()}) {
        struct stat s {};
        ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &s), 0);
        EXPECT_EQ(s.st_uid, owner) << file.toStdString();
        EXPECT_EQ(s.st_gid, users->gr_gid) << file.toStdString();
        EXPECT_EQ(s.st_mode & 07777, 0640u) << file.toStdString();
    }
}

TEST_F(Settings, AFileThatCannotBeReadIsToldApart) {
    EXPECT_EQ(settings::MachineSettingsReadError(), 0);   // no file: nothing to read
    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "1"));
    EXPECT_EQ(settings::MachineSettingsReadError(), 0);
    QFile::setPermissions(settings::MachineSettingsFile(), QFileDevice::WriteOwner);
    if (QFileInfo(settings::MachineSettingsFile()).isReadable())
        GTEST_SKIP() << "running with rights that ignore file modes";
    EXPECT_EQ(settings::MachineSettingsReadError(), EACCES);
}

}  // namespace
