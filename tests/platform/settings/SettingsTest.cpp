#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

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

// Another user's link on the way to the machine-wide file, met anywhere on
// it or inside a link's text, could lead to settings of his (his data
// folder, his password): nothing is read or written there, and the link is
// named. Root's link is followed as before, and so is the next folder's
// file where his link leads to none.
TEST_F(Settings, NothingIsReadOrWrittenThroughAnotherUsersLink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    const QString real = base + QStringLiteral("/real");
    const QString file = real + QStringLiteral("/welka2000/machine.conf");
    const QByteArray content = "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/his\n";
    const auto link = [&](const QString& target, const QString& at, uid_t owner) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(base + u'/' + at).path()));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(base + u'/' + at).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(base + u'/' + at).constData(), owner, owner), 0);
    };
    const auto folderWith = [&](const QString& folder, const QString& entry, const QString& target) {
        ASSERT_TRUE(QDir().mkpath(base + u'/' + folder));
        link(target, folder + u'/' + entry, kNobody);
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        QString dirs;     // XDG_CONFIG_DIRS below `base`, ':' between
        QString refused;  // the link named, below `base`; empty: read
    } cases[] = {
        {"root's link", [&] { link(real, QStringLiteral("etc"), 0); }, QStringLiteral("etc"), {}},
        {"the folder named is another user's link", [&] { link(real, QStringLiteral("etc"), kNobody); },
         QStringLiteral("etc"), QStringLiteral("etc")},
        {"a folder above it is another user's link",
         [&] { link(base, QStringLiteral("up"), kNobody); }, QStringLiteral("up/real"), QStringLiteral("up")},
        {"welka2000 is another user's link",
         [&] { folderWith(QStringLiteral("etc"), QStringLiteral("welka2000"), real + QStringLiteral("/welka2000")); },
         QStringLiteral("etc"), QStringLiteral("etc/welka2000")},
        {"machine.conf is another user's link",
         [&] { folderWith(QStringLiteral("etc/welka2000"), QStringLiteral("machine.conf"), file); },
         QStringLiteral("etc"), QStringLiteral("etc/welka2000/machine.conf")},
        {"another user's link inside root's",
         [&] {
             folderWith(QStringLiteral("pub"), QStringLiteral("m"), real);
             link(QStringLiteral("pub/m"), QStringLiteral("etc"), 0);
         },
         QStringLiteral("etc"), QStringLiteral("pub/m")},
        {"another user's link to no settings before the folder with them",
         [&] { link(base + QStringLiteral("/none"), QStringLiteral("etc"), kNobody); },
         QStringLiteral("etc:real"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            if (!QFile::remove(base + u'/' + left))
                QDir(base + u'/' + left).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        {
            QFile settingsFile(file);
            ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly));
            settingsFile.write(content);
        }
        c.plant();
        QStringList dirs;
        for (const QString& dir : c.dirs.split(u':'))
            dirs << base + u'/' + dir;
        setenv("XDG_CONFIG_DIRS", QFile::encodeName(dirs.join(u':')).constData(), 1);

        const std::optional<settings::OthersLink> others = settings::MachineSettingsOthersLink();
        if (c.refused.isEmpty()) {
            EXPECT_FALSE(others.has_value()) << others->link.toStdString();
            EXPECT_EQ(settings::MachineValue(kKey, "NetPath").value_or(""), "/srv/his");
            EXPECT_TRUE(settings::MachineKeyExists(kKey));
            continue;
        }
        ASSERT_TRUE(others.has_value());
        EXPECT_EQ(others->link, base + u'/' + c.refused);
        EXPECT_EQ(others->owner, kNobody);
        EXPECT_FALSE(settings::MachineValue(kKey, "NetPath").has_value());
        EXPECT_FALSE(settings::MachineKeyExists(kKey));
        EXPECT_FALSE(settings::SetMachineValue(kKey, "NetPath", "/srv/ours"));
        QFile settingsFile(file);
        ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(settingsFile.readAll(), content);
    }
}

}  // namespace
