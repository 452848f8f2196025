#include "AclList.h"
#include "HangBound.h"

#include "platform/settings/Settings.h"
#include "platform/steps/StepWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Fault injectors: a swap armed by a test runs once, right at the first
// create of a name holding "machine.conf" (the store's own files: a lock,
// a temporary, the file).
namespace {
std::function<void()> atFirstCreate;

void beforeOpen(const char* path, int flags) {
    if ((flags & O_CREAT) && atFirstCreate && std::string_view(path).find("machine.conf") != std::string_view::npos)
        std::exchange(atFirstCreate, nullptr)();
}

template <typename Real>
Real next(const char* name) {
    return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    beforeOpen(path, flags);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    beforeOpen(path, flags);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    beforeOpen(path, flags);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    beforeOpen(path, flags);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return real(folder, path, flags, mode);
}

namespace {

const QString kKey = QStringLiteral("Software\\Harbelund BV\\Welka 2000\\User Settings");

// Everything in `folder` removed, the folder kept, for a table's next case.
void emptyFolder(const QString& folder) {
    for (const QString& left : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        if (!QFile::remove(folder + u'/' + left))
            QDir(folder + u'/' + left).removeRecursively();
}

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
// file keeps its owner and mode. Giving a file to another owner needs root;
// the machine-wide file stays root's, as only then is it read.
TEST_F(Settings, WritingKeepsTheFilesOwnerGroupAndMode) {
    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "1"));
    ASSERT_TRUE(settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "3"));
    const group* users = ::getgrnam("nogroup");
    if (::geteuid() != 0 || users == nullptr)
        GTEST_SKIP() << "giving a file to another owner and group needs root and the group nogroup";
    const auto ownerOf = [](const QString& file) -> uid_t {
        return file == settings::MachineSettingsFile() ? 0 : 65534;   // nobody
    };
    for (const QString& file : {settings::MachineSettingsFile(), settings::UserSettingsFile()}) {
        const QByteArray path = file.toLocal8Bit();
        ASSERT_EQ(::chown(path.constData(), ownerOf(file), users->gr_gid), 0);
        ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    }

    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    ASSERT_TRUE(settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "4"));
    EXPECT_EQ(settings::MachineValue(kKey, "DetectV1").value_or(""), "-1");
    EXPECT_EQ(settings::GetSetting("Welka 2000", "User Settings", "Print Language", "1"), "4");
    for (const QString& file : {settings::MachineSettingsFile(), settings::UserSettingsFile()}) {
        struct stat s {};
        ASSERT_EQ(::stat(file.toLocal8Bit().constData(), &s), 0);
        EXPECT_EQ(s.st_uid, ownerOf(file)) << file.toStdString();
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
        emptyFolder(base);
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

// Runs `read` on a thread and waits for it a bounded time; a read that
// blocks on one of the pipes is let go by opening their other ends.
template <typename Read>
bool endsWithoutWaiting(Read read, const QStringList& fifos) {
    std::packaged_task<void()> task(read);
    std::future<void> done = task.get_future();
    std::thread reader(std::move(task));
    const bool ended = done.wait_for(std::chrono::milliseconds(kHangBoundMs)) == std::future_status::ready;
    for (const QString& fifo : fifos) {
        const int writer = ended ? -1 : ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    return ended;
}

// What stands on the machine-wide file's way that no settings can be taken
// from: each is named as what it is and nothing blocks. Where no settings
// file stands (a pipe, a loop, a file as a folder, a file far too large)
// the reads give nothing and a write is refused and leaves the file as it
// was; a folder others may write is the start's to refuse. A sticky folder
// passes an entry of this user's.
// Lets the user `user` read and write `path` by an entry of its access
// control list, as setfacl -m u:<user>:rw would: 0 or the system's error.
int letWrite(const QString& path, uid_t user) {
    return SetAclList(path, "system.posix_acl_access", {{0x01, 6}, {0x02, 6, user}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
}

TEST_F(Settings, MachineSettingsOnlyFromARegularFileOnATrustedWay) {
    constexpr uid_t kOther = 4243;
    using Cause = settings::Refusal::Cause;
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    const QString real = base + QStringLiteral("/real");
    const QString file = real + QStringLiteral("/welka2000/machine.conf");
    const QByteArray content = "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/ours\n";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    const auto link = [&](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(base + u'/' + at).constData()), 0);
    };
    const auto mode = [&](const QString& at, mode_t m) {
        ASSERT_EQ(::chmod(QFile::encodeName(base + u'/' + at).constData(), m), 0);
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        QString dirs;                  // XDG_CONFIG_DIRS below `base`
        std::optional<Cause> refused;  // nothing: read
        QString at;                    // below `base`
        mode_t kind = 0;
        bool read = false;             // by the plain readers all the same
    } cases[] = {
        {"a regular file", [] {}, QStringLiteral("real"), {}, {}},
        {"a sticky folder others may write, with root's entry", [&] { mode(QStringLiteral("real"), 01777); },
         QStringLiteral("real"), {}, {}},
        {"a folder others may write", [&] { mode(QStringLiteral("real/welka2000"), 0777); }, QStringLiteral("real"),
         Cause::OpenFolder, QStringLiteral("real/welka2000"), 0, true},
        // A umask of 002 with a group per user: the owner's own group is no one else.
        {"a folder its owner's own group may write", [&] { mode(QStringLiteral("real"), 0775); },
         QStringLiteral("real"), {}, {}},
        {"a folder a shared group may write",
         [&] {
             mode(QStringLiteral("real"), 0775);
             ASSERT_EQ(::chown(QFile::encodeName(real).constData(), static_cast<uid_t>(-1), 65534), 0);
         },
         QStringLiteral("real"), Cause::OpenFolder, QStringLiteral("real"), 0, true},
        {"a pipe as the file",
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
         },
         QStringLiteral("real"), Cause::NotRegular, QStringLiteral("real/welka2000/machine.conf"), S_IFIFO},
        {"root's link to a pipe",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(base + QStringLiteral("/pipe")).constData(), 0644), 0);
             ASSERT_TRUE(QFile::remove(file));
             link(base + QStringLiteral("/pipe"), QStringLiteral("real/welka2000/machine.conf"));
         },
         QStringLiteral("real"), Cause::NotRegular, QStringLiteral("pipe"), S_IFIFO},
        {"a folder as the file",
         [&] {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkdir(file));
         },
         QStringLiteral("real"), Cause::NotRegular, QStringLiteral("real/welka2000/machine.conf"), S_IFDIR},
        {"a loop of links",
         [&] {
             link(base + QStringLiteral("/loop2"), QStringLiteral("loop1"));
             link(base + QStringLiteral("/loop1"), QStringLiteral("loop2"));
         },
         QStringLiteral("loop1:real"), Cause::Loop, QStringLiteral("loop1")},
        {"the settings file named as the folder", [] {}, QStringLiteral("real/welka2000/machine.conf:real"),
         Cause::NotFolder, QStringLiteral("real/welka2000/machine.conf"), S_IFREG},
        {"a file far beyond any real size",
         [&] { ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 100 << 20), 0); }, QStringLiteral("real"),
         Cause::TooLarge, QStringLiteral("real/welka2000/machine.conf")},
        // The file itself by the rule of the folders: a slip for 0640, also
        // while the group has nobody in it yet.
        {"a file a group without members may write",
         [&] {
             mode(QStringLiteral("real/welka2000/machine.conf"), 0660);
             ASSERT_EQ(::chown(QFile::encodeName(file).constData(), static_cast<uid_t>(-1), 65534), 0);
         },
         QStringLiteral("real"), Cause::OpenFile, QStringLiteral("real/welka2000/machine.conf"), 0, true},
        {"a file everyone may write", [&] { mode(QStringLiteral("real/welka2000/machine.conf"), 0666); },
         QStringLiteral("real"), Cause::OpenFile, QStringLiteral("real/welka2000/machine.conf"), 0, true},
        {"a file another user may write by its access control list",
         [&] {
             mode(QStringLiteral("real/welka2000/machine.conf"), 0600);
             ASSERT_EQ(letWrite(file, kOther), 0);
         },
         QStringLiteral("real"), Cause::OpenFile, QStringLiteral("real/welka2000/machine.conf"), 0, true},
    };
    const bool listsCanBeSet = [&] {
        emptyFolder(base);
        const QString probe = base + QStringLiteral("/probe");
        write(probe, {});
        return letWrite(probe, kOther) == 0;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name).contains("access control list") && !listsCanBeSet) {
            std::puts("skipped: no access control list can be set here");
            continue;
        }
        emptyFolder(base);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        write(file, content);
        c.plant();
        QStringList dirs;
        for (const QString& dir : c.dirs.split(u':'))
            dirs << base + u'/' + dir;
        setenv("XDG_CONFIG_DIRS", QFile::encodeName(dirs.join(u':')).constData(), 1);

        std::optional<settings::Refusal> refusal;
        std::optional<QString> netPath;
        bool written = false;
        ASSERT_TRUE(endsWithoutWaiting(
            [&] {
                refusal = settings::MachineSettingsRefusal();
                netPath = settings::MachineValue(kKey, "NetPath");
                written = settings::SetMachineValue(kKey, "DetectV1", "-1");
            },
            {file, base + QStringLiteral("/pipe")}));
        if (!c.refused || c.read) {
            EXPECT_EQ(netPath.value_or(""), "/srv/ours");
        }
        // Written only where nobody but root and this user may change the way.
        EXPECT_EQ(written, !c.refused);
        if (!c.refused) {
            EXPECT_FALSE(refusal.has_value()) << refusal->at.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->cause, *c.refused);
        EXPECT_EQ(refusal->at, base + u'/' + c.at);
        EXPECT_EQ(refusal->file, settings::MachineSettingsFile());
        EXPECT_TRUE(refusal->file.startsWith(dirs.first())) << refusal->file.toStdString();
        if (c.kind != 0) {
            EXPECT_EQ(refusal->kind, c.kind);
        }
        if (*c.refused == Cause::TooLarge) {
            EXPECT_EQ(refusal->size, 100 << 20);
        }
        if (*c.refused == Cause::OpenFile) {
            EXPECT_EQ(refusal->everyone, c.name == std::string("a file everyone may write"));
            EXPECT_EQ(refusal->group, c.name == std::string("a file a group without members may write"));
            EXPECT_EQ(refusal->users, c.name == std::string("a file another user may write by its access control list")
                                          ? std::vector<uid_t>{kOther}
                                          : std::vector<uid_t>{});
        }
        if (!c.read) {
            EXPECT_FALSE(netPath.has_value());
        }
        if (QFileInfo(file).isFile() && *c.refused != Cause::TooLarge) {
            QFile settingsFile(file);
            ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
            EXPECT_EQ(settingsFile.readAll(), content);
        }
    }
}

// Each store is taken only from hands the program trusts, and what is
// refused is named with its owner. The machine-wide file (the data folder
// and the database key): not from another user's folder or file, also in a
// sticky folder. The user's own: not through another user's folder or link
// (root's settings would go to him), and nothing is read or written there;
// his file in the user's own folder is read.
TEST_F(Settings, NeitherStoreIsTakenFromAnotherUsersHands) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder, file or link of another user needs root";
    using Cause = settings::Refusal::Cause;
    constexpr uid_t kNobody = 65534;
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    const QString real = base + QStringLiteral("/real");
    const QByteArray machine = "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/his\n";
    const QByteArray user = "[Welka%202000]\nUser%20Settings\\Print%20Language=3\n";
    const auto give = [&](const QString& at) {
        ASSERT_EQ(::lchown(QFile::encodeName(base + u'/' + at).constData(), kNobody, kNobody), 0);
    };
    enum class Store { Machine, User };
    const struct {
        const char* name;
        Store store;
        std::function<void()> plant;
        QString named;                 // XDG_CONFIG_DIRS or XDG_CONFIG_HOME below `base`
        std::optional<Cause> refused;  // nothing: read
        QString at;                    // below `base`
    } cases[] = {
        {"machine: its folder another user's", Store::Machine, [&] { give("real/welka2000"); }, "real",
         Cause::OthersFolder, "real/welka2000"},
        {"machine: the folder named another user's", Store::Machine, [&] { give("real"); }, "real",
         Cause::OthersFolder, "real"},
        {"machine: the file another user's", Store::Machine, [&] { give("real/welka2000/machine.conf"); }, "real",
         Cause::OthersFile, "real/welka2000/machine.conf"},
        {"machine: another user's folder in a sticky one", Store::Machine,
         [&] {
             ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 01777), 0);
             give("real/welka2000");
         },
         "real", Cause::OthersFolder, "real/welka2000"},
        {"user: the folder named another user's", Store::User, [&] { give("real"); }, "real", Cause::OthersFolder,
         "real"},
        {"user: another user's link to the folder", Store::User,
         [&] {
             ASSERT_TRUE(QFile::link(real, base + QStringLiteral("/his")));
             give("his");
         },
         "his", Cause::OthersLink, "his"},
        {"user: another user's folder without settings yet", Store::User,
         [&] {
             ASSERT_TRUE(QDir(real + QStringLiteral("/welka2000")).removeRecursively());
             give("real");
         },
         "real", Cause::OthersFolder, "real"},
        {"user: his file in the user's folder", Store::User, [&] { give("real/welka2000/user.conf"); }, "real", {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolder(base);
        const bool isMachine = c.store == Store::Machine;
        const QString file = real + (isMachine ? QStringLiteral("/welka2000/machine.conf") : QStringLiteral("/welka2000/user.conf"));
        const QByteArray content = isMachine ? machine : user;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        c.plant();
        setenv(isMachine ? "XDG_CONFIG_DIRS" : "XDG_CONFIG_HOME", QFile::encodeName(base + u'/' + c.named).constData(), 1);

        const std::optional<settings::Refusal> refusal =
            isMachine ? settings::MachineSettingsRefusal() : settings::UserSettingsRefusal();
        if (isMachine) {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->cause, *c.refused);
            EXPECT_EQ(refusal->at, base + u'/' + c.at);
            EXPECT_EQ(refusal->owner, kNobody);
            continue;
        }
        const QString read = settings::GetSetting("Welka 2000", "User Settings", "Print Language", "");
        const bool written = settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "4");
        if (!c.refused) {
            EXPECT_FALSE(refusal.has_value()) << refusal->at.toStdString();
            EXPECT_EQ(read, "3");
            EXPECT_TRUE(written);
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->cause, *c.refused);
        EXPECT_EQ(refusal->at, base + u'/' + c.at);
        EXPECT_EQ(refusal->owner, kNobody);
        EXPECT_EQ(read, "");
        EXPECT_FALSE(written);
        if (!QDir(real).exists(QStringLiteral("welka2000"))) {
            EXPECT_TRUE(QDir(real).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
            continue;
        }
        QFile settingsFile(file);
        ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(settingsFile.readAll(), content);
    }
}

// A write acts on the folders its way was judged on: the settings folder
// swapped for a link to another folder right at the store's first create
// leaves that folder untouched, whatever becomes of the write.
TEST_F(Settings, AWriteActsOnTheFolderItJudged) {
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    const QString etc = base + QStringLiteral("/etc");
    const QString other = base + QStringLiteral("/other");
    const QByteArray roots = "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/roots\n";
    ASSERT_TRUE(QDir().mkpath(other));
    {
        QFile file(other + QStringLiteral("/machine.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(roots);
    }
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(etc).constData(), 1);
    ASSERT_TRUE(settings::SetMachineValue(kKey, "NetPath", "/srv/ours"));

    bool swapped = false;
    atFirstCreate = [&] {
        swapped = QFile::rename(etc + QStringLiteral("/welka2000"), etc + QStringLiteral("/held")) &&
                  QFile::link(other, etc + QStringLiteral("/welka2000"));
    };
    const bool written = settings::SetMachineValue(kKey, "NetPath", "/srv/his");
    atFirstCreate = nullptr;

    ASSERT_TRUE(swapped) << "the store made no file";
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("machine.conf")});
    QFile file(other + QStringLiteral("/machine.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), roots);
    // Written, where at all, into the folder judged.
    if (written) {
        QFile held(etc + QStringLiteral("/held/machine.conf"));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        EXPECT_TRUE(held.readAll().contains("NetPath=/srv/his"));
    }
}

// Held, the settings are the file one walk reached: a folder swapped in
// at their name afterwards is neither read nor written, and a write goes
// to the folder held, whose new file is held from then on; a write cut off
// there leaves its temporary file, which is named.
TEST_F(Settings, HeldSettingsAreReadAndWrittenWhereTheWalkReachedThem) {
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    const QString etc = base + QStringLiteral("/etc");
    const QString other = base + QStringLiteral("/other");
    setenv("XDG_CONFIG_DIRS", QFile::encodeName(etc).constData(), 1);
    ASSERT_TRUE(settings::SetMachineValue(kKey, "NetPath", "/srv/ours"));
    const QString file = settings::MachineSettingsFile();
    settings::HoldMachineSettings(file);
    ASSERT_TRUE(QDir().mkpath(other));
    {
        QFile his(other + QStringLiteral("/machine.conf"));
        ASSERT_TRUE(his.open(QIODevice::WriteOnly));
        his.write("[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/his\n");
    }
    ASSERT_TRUE(QFile::rename(etc + QStringLiteral("/welka2000"), etc + QStringLiteral("/held")));
    ASSERT_TRUE(QFile::link(other, etc + QStringLiteral("/welka2000")));

    EXPECT_EQ(settings::MachineSettingsFile(), file);
    EXPECT_EQ(settings::MachineValue(kKey, "NetPath").value_or(""), "/srv/ours");
    ASSERT_TRUE(settings::SetMachineValue(kKey, "DetectV1", "-1"));
    EXPECT_EQ(settings::MachineValue(kKey, "DetectV1").value_or(""), "-1");
    QFile held(etc + QStringLiteral("/held/machine.conf"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(held.readAll().contains("DetectV1=-1"));
    QFile his(other + QStringLiteral("/machine.conf"));
    ASSERT_TRUE(his.open(QIODevice::ReadOnly));
    EXPECT_FALSE(his.readAll().contains("DetectV1"));

    QFile left(etc + QStringLiteral("/held/.machine.conf.k3x9"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    EXPECT_EQ(settings::HeldMachineSettingsLeftovers(), QStringList{etc + QStringLiteral("/welka2000/.machine.conf.k3x9")});
    settings::ReleaseMachineSettings();
    EXPECT_EQ(settings::MachineValue(kKey, "NetPath").value_or(""), "/srv/his");
}

// The judge of a start walks the user database (to tell a user's own
// group) at most once in a run, and not at all for folders whose group may
// not write. Each run is a fresh process that counts its walks.
TEST_F(Settings, TheUserDatabaseIsWalkedAtMostOncePerRun) {
    const QString base = QFileInfo(system_.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/etc/welka2000")));
    {
        QFile file(base + QStringLiteral("/etc/welka2000/machine.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/ours\n");
    }
    const QString closed = base + QStringLiteral("/closed");
    const QString open = base + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(closed) && QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0775), 0);
    const auto walks = [&](const QStringList& steps) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), base + QStringLiteral("/etc"));
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(WELKA_USER_DATABASE_WALKS), steps);
        if (!run.waitForFinished(kHangBoundMs) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            return -1;
        return run.readAllStandardOutput().trimmed().toInt();
    };
    const QString writers = QStringLiteral("writers");
    EXPECT_EQ(walks({writers, closed}), 0) << "a folder its group may not write";
    // The test's folder is its owner's, in the owner's group: whether that
    // group is his alone needs the walk.
    EXPECT_EQ(walks({writers, open}), 1);
    EXPECT_EQ(walks({writers, open, writers, open}), 1);
    EXPECT_LE(walks({writers, open, QStringLiteral("refusal"), QStringLiteral("refusal"), QStringLiteral("judge"),
                     base + QStringLiteral("/etc/welka2000/machine.conf")}),
              1)
        << "the program's and the tool's judges of one start";
}

namespace {

// A user made for one test, with a group of his own, and removed with it.
class ThrowawayUser {
public:
    ThrowawayUser() : name_(QStringLiteral("welkaset%1").arg(::getpid())) {
        if (!run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-s"),
                                             QStringLiteral("/usr/sbin/nologin"), name_}))
            return;
        made_ = true;
        if (const passwd* user = ::getpwnam(name_.toLocal8Bit().constData()))
            ids_ = {user->pw_uid, user->pw_gid};
    }
    ~ThrowawayUser() {
        if (made_)
            run(QStringLiteral("userdel"), {name_});
    }
    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool made() const { return ids_.has_value(); }
    uid_t uid() const { return ids_->first; }
    gid_t group() const { return ids_->second; }
    // Runs `act` with this process acting as him (root's saved ids bring root back).
    void As(const std::function<void()>& act) const {
        const gid_t own = group();
        if (::setgroups(1, &own) != 0 || ::setresgid(own, own, 0) != 0 || ::setresuid(uid(), uid(), 0) != 0)
            std::abort();
        act();
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(0, nullptr) != 0)
            std::abort();   // the other tests must not run as him
    }

private:
    static bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    const QString name_;
    bool made_ = false;
    std::optional<std::pair<uid_t, gid_t>> ids_;
};

}  // namespace

// A user's settings are written only into a folder of his own: root's
// folder, though he may write it, is read but not written (his file there
// could be taken for root's), while a folder he makes there is his.
TEST_F(Settings, AUsersSettingsAreWrittenOnlyInAFolderOfHisOwn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const ThrowawayUser user;
    if (!user.made())
        GTEST_SKIP() << "no throwaway user could be made (useradd)";
    const QString config = home_.path();
    const QString folder = config + QStringLiteral("/welka2000");
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0777), 0);
    const struct {
        const char* name;
        bool there, root;   // the settings folder is there, root's or his
        bool written;
    } cases[] = {
        {"root's folder he may write", true, true, false},
        {"his own folder", true, false, true},
        {"a folder he makes in root's", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        if (c.there) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.root ? 0 : user.uid(), c.root ? 0 : user.group()),
                      0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        }
        bool passes = false, written = false;
        QString read;
        user.As([&] {
            passes = ::access(QFile::encodeName(config).constData(), X_OK) == 0;
            written = settings::SaveSetting("Welka 2000", "User Settings", "Print Language", "4");
            read = settings::GetSetting("Welka 2000", "User Settings", "Print Language", "");
        });
        if (!passes)
            GTEST_SKIP() << "the user may not pass the folders above " << config.toStdString()
                         << ": set TMPDIR to a folder others may pass";
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(read, c.written ? QStringLiteral("4") : QString());
        struct stat made {};
        if (!c.written) {
            EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
            continue;
        }
        ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/user.conf")).constData(), &made), 0);
        EXPECT_EQ(made.st_uid, user.uid());
    }
}
