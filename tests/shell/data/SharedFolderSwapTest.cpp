#include "ShellDataFixture.h"

#include "InstallationWay.h"
#include "RootHands.h"
#include "SampleData.h"
#include "SettingsMove.h"
#include "runtime/Text.h"
#include "shell/data/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A member racing --group: while armed, the first change of the owner of
// `aimed` (by that name, or through a descriptor of what lies there), or,
// where `call` is set, the first call of that kind of change, is preceded
// by the member's swap of the name with `swapIn`, as
// renameat2(RENAME_EXCHANGE) does it in one step. The tool has judged the
// entry by then, so only what it changes through shows the swap.
namespace {

struct MemberSwap {
    std::string aimed, swapIn;
    bool armed = false, done = false;
    int error = 0;
    const char* call = nullptr;   // "create", "rename", "unlink", "acl", "flags", "mode"
};
MemberSwap swap;

void swapNow() {
    swap.done = true;
    if (::renameat2(AT_FDCWD, swap.aimed.c_str(), AT_FDCWD, swap.swapIn.c_str(), RENAME_EXCHANGE) != 0)
        swap.error = errno;
}

void swapIfAimed(const std::string& path) {
    if (!swap.armed || swap.done || swap.call != nullptr || path != swap.aimed)
        return;
    swapNow();
}

void swapAtCall(const char* call) {
    if (swap.armed && !swap.done && swap.call != nullptr && std::strcmp(swap.call, call) == 0)
        swapNow();
}

std::string heldBy(int fd) {
    char path[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

extern "C" int chown(const char* path, uid_t owner, gid_t group) {
    swapIfAimed(path);
    static const auto real = reinterpret_cast<int (*)(const char*, uid_t, gid_t)>(::dlsym(RTLD_NEXT, "chown"));
    return real(path, owner, group);
}

extern "C" int fchownat(int folder, const char* path, uid_t owner, gid_t group, int flags) {
    if ((flags & AT_EMPTY_PATH) && *path == '\0')
        swapIfAimed(heldBy(folder));
    else
        swapIfAimed(folder == AT_FDCWD ? std::string(path) : heldBy(folder) + '/' + path);
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, uid_t, gid_t, int)>(::dlsym(RTLD_NEXT, "fchownat"));
    return real(folder, path, owner, group, flags);
}

// A user racing the first run's fill: while armed, at the fill's first
// change of the kind aimed at (the data folder's mode, the making of
// Drawings in it, or the engine's open of the database) the data folder's
// name is swapped for a link to another folder in one step. The fill has
// reached the folder by then, so only what it does by name shows the swap.
namespace {

struct FillSwap {
    enum class At { Mode, Drawings, EngineOpen };
    std::string folder, swapIn;
    At at = At::Mode;
    bool armed = false, done = false;
    int error = 0;
};
FillSwap fillSwap;

void fillSwapIf(FillSwap::At at, bool aimed) {
    if (!fillSwap.armed || fillSwap.done || fillSwap.at != at || !aimed)
        return;
    fillSwap.done = true;
    if (::renameat2(AT_FDCWD, fillSwap.folder.c_str(), AT_FDCWD, fillSwap.swapIn.c_str(), RENAME_EXCHANGE) != 0)
        fillSwap.error = errno;
}

// Whether `path` names the data folder itself, also as /proc/self/fd/N.
bool namesFillFolder(const std::string& path) {
    constexpr std::string_view descriptors = "/proc/self/fd/";
    if (path.compare(0, descriptors.size(), descriptors) == 0)
        return heldBy(std::atoi(path.c_str() + descriptors.size())) == fillSwap.folder;
    return path == fillSwap.folder;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
        swapAtCall("create");
    }
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

extern "C" int renameat(int from, const char* name, int to, const char* newName) noexcept {
    swapAtCall("rename");
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(::dlsym(RTLD_NEXT, "renameat"));
    return real(from, name, to, newName);
}

extern "C" int renameat2(int from, const char* name, int to, const char* newName, unsigned int flags) noexcept {
    if (!(flags & RENAME_EXCHANGE))   // the member's own swap is no change of the tool's
        swapAtCall("rename");
    static const auto real =
        reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(from, name, to, newName, flags);
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
    swapAtCall("unlink");
    static const auto real = reinterpret_cast<int (*)(int, const char*, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    return real(folder, name, flags);
}

extern "C" int acl_set_fd(int fd, acl_t acl) {
    swapAtCall("acl");
    static const auto real = reinterpret_cast<int (*)(int, acl_t)>(::dlsym(RTLD_NEXT, "acl_set_fd"));
    return real(fd, acl);
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == FS_IOC_SETFLAGS)
        swapAtCall("flags");
    static const auto real = reinterpret_cast<int (*)(int, unsigned long, ...)>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}

extern "C" int chmod(const char* path, mode_t mode) noexcept {
    swapAtCall("mode");
    if (fillSwap.armed)
        fillSwapIf(FillSwap::At::Mode, namesFillFolder(path));
    static const auto real = reinterpret_cast<int (*)(const char*, mode_t)>(::dlsym(RTLD_NEXT, "chmod"));
    return real(path, mode);
}

extern "C" int mkdir(const char* path, mode_t mode) {
    if (fillSwap.armed)
        fillSwapIf(FillSwap::At::Drawings, folderOf(path) == fillSwap.folder);
    static const auto real = reinterpret_cast<int (*)(const char*, mode_t)>(::dlsym(RTLD_NEXT, "mkdir"));
    return real(path, mode);
}

extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
    if (fillSwap.armed)
        fillSwapIf(FillSwap::At::Drawings, folder == AT_FDCWD ? folderOf(path) == fillSwap.folder
                                                              : heldBy(folder) == fillSwap.folder);
    static const auto real = reinterpret_cast<int (*)(int, const char*, mode_t)>(::dlsym(RTLD_NEXT, "mkdirat"));
    return real(folder, path, mode);
}

// The engine opens its files with open64.
extern "C" int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    if (fillSwap.armed) {
        const std::string name(path);
        constexpr std::string_view database = "/Welka2000.MDB";
        fillSwapIf(FillSwap::At::EngineOpen,
                   name.size() > database.size() && name.compare(name.size() - database.size(), database.size(), database) == 0);
    }
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(::dlsym(RTLD_NEXT, "open64"));
    return real(path, flags, mode);
}

namespace {

struct Rights {
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool operator==(const Rights&) const = default;
};
Rights rightsOf(const QString& path) {
    struct stat s {};
    ::lstat(QFile::encodeName(path).constData(), &s);
    return {s.st_mode, s.st_uid, s.st_gid};
}

// Whatever a member swaps in after the tool judged an entry, the tool
// changes only what it judged, and tells the name that no longer leads
// there in words; root's own file or folder behind the member's link keeps
// its owner, group and mode.
TEST_F(ShellData, GroupChangesOnlyTheEntriesItJudgedWhileAMemberSwapsThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tool gives files to a group it is not in and changes root's files only as root";
    const QString data = work_.filePath(QStringLiteral("welka data"));
    SampleData::CreateDataFolder(data, kConnect);
    const QString drawings = DataFiles::DrawingsFolder(data);
    const QString drawing = drawings + QStringLiteral("/QD000099.QMV");
    const QString own = work_.filePath(QStringLiteral("member's own"));
    const QString secretFile = work_.filePath(QStringLiteral("root secret"));
    const QString secretFolder = work_.filePath(QStringLiteral("root folder"));
    ASSERT_TRUE(QDir().mkpath(drawings) && QDir().mkpath(own) && QDir().mkpath(secretFolder));
    QFile file(secretFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("password") == 8);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(secretFile).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secretFolder).constData(), 0700), 0);
    constexpr uid_t kMember = 4242420;
    constexpr gid_t kGroup = 4242421;

    const struct {
        const char* what;
        QString aimed, target;
    } swaps[] = {
        {"a member's drawing", drawing, secretFile},
        {"Drawings", drawings, secretFolder},
    };
    for (const auto& row : swaps) {
        SCOPED_TRACE(row.what);
        if (!QFileInfo::exists(drawing)) {
            QFile made(drawing);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::chown(QFile::encodeName(drawing).constData(), kMember, kMember), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(drawing).constData(), 0666), 0);
        const QString link = own + QStringLiteral("/link");
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(row.target).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kMember, kMember), 0);
        const Rights before = rightsOf(row.target);

        InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(data);
        ASSERT_TRUE(resolved.refusal.isEmpty()) << resolved.refusal.toStdString();
        const InstallationWay::JudgedFolder judged = InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
        swap = {QFile::encodeName(row.aimed).toStdString(), QFile::encodeName(link).toStdString(), true};
        std::string refusal;
        try {
            InstallationWay::ShareDataFolder(judged, kGroup);
        } catch (const rt::Error& error) {
            refusal = error.description();
        }
        swap.armed = false;
        ASSERT_TRUE(swap.done) << "the tool never changed " << row.aimed.toStdString();
        if (swap.error == EINVAL || swap.error == ENOSYS)
            GTEST_SKIP() << "this file system swaps no names in one step: " << std::strerror(swap.error);
        ASSERT_EQ(swap.error, 0) << std::strerror(swap.error);

        EXPECT_EQ(rightsOf(row.target), before) << "root's " << row.target.toStdString() << " was changed";
        EXPECT_NE(refusal.find(InstallationWay::Shown(row.aimed).toStdString() +
                               " to the group: it is no longer the file or folder the tool judged"),
                  std::string::npos)
            << refusal;
        // The member's link goes back to his own folder; what he swapped out
        // returns to its place.
        ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(row.aimed).constData(), AT_FDCWD,
                              QFile::encodeName(link).constData(), RENAME_EXCHANGE),
                  0);
    }
}

// The fill works in the folder it reached: whatever the data folder's name
// leads to once it has begun, the mode, Drawings, the database with its lock
// file and every picture land in that folder, and the folder the name was
// swapped to stays as it was.
TEST_F(ShellData, TheFirstFillWorksInTheFolderItReachedWhileItsNameIsSwapped) {
    const std::string other = QFile::encodeName(work_.filePath(QStringLiteral("root folder"))).toStdString();
    const std::string link = QFile::encodeName(work_.filePath(QStringLiteral("swapped in"))).toStdString();
    const struct {
        const char* what;
        FillSwap::At at;
        bool made;   // the tool makes the folder, else it finds it empty
    } rows[] = {
        {"the mode of a folder found empty", FillSwap::At::Mode, false},
        {"Drawings", FillSwap::At::Drawings, false},
        {"the engine's open", FillSwap::At::EngineOpen, false},
        {"the engine's open in a folder it made", FillSwap::At::EngineOpen, true},
    };
    int row = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString data = work_.filePath(QStringLiteral("welka %1").arg(++row));
        const std::string name = QFile::encodeName(data).toStdString();
        QDir(QFile::decodeName(other.c_str())).removeRecursively();
        ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(other.c_str(), 0755), 0);
        if (!r.made) {
            ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
        }
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(other.c_str(), link.c_str()), 0);

        fillSwap = {name, link, r.at, true};
        std::string failure;
        try {
            SampleData::CreateDataFolder(data, kConnect);
        } catch (const rt::Error& error) {
            failure = error.description();
        }
        fillSwap.armed = false;
        ASSERT_TRUE(fillSwap.done) << "the fill never reached the change aimed at";
        if (fillSwap.error == EINVAL || fillSwap.error == ENOSYS)
            GTEST_SKIP() << "this file system swaps no names in one step: " << std::strerror(fillSwap.error);
        ASSERT_EQ(fillSwap.error, 0) << std::strerror(fillSwap.error);
        EXPECT_EQ(failure, "");

        // The other folder is untouched; the folder reached, now named by
        // the link's old name, holds everything, closed to others.
        EXPECT_EQ(QDir(QFile::decodeName(other.c_str()))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                      .join(QStringLiteral(", "))
                      .toStdString(),
                  "");
        EXPECT_EQ(rightsOf(QFile::decodeName(other.c_str())).mode & 07777, 0755u);
        const QString held = QFile::decodeName(link.c_str());
        EXPECT_EQ(rightsOf(held).mode & 07777, 0700u);
        for (const QString& file : {DataFiles::DatabaseFile(held), DataFiles::DatabaseFile(held) + QStringLiteral(".lock"),
                                    DataFiles::CabPictureFile(held), DataFiles::LoadDrawingFile(held, 1),
                                    DataFiles::LoadPictureFile(held, 1)})
            EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();

        ASSERT_EQ(::unlink(name.c_str()), 0);   // the link now
        ASSERT_EQ(::rename(link.c_str(), name.c_str()), 0);
    }
}

}  // namespace

namespace {

// The other names of a file may lie anywhere on its file system, so their
// search starts at the top of it, not at the folder the file is in.
TEST_F(ShellData, TheOtherNamesOfAFileAreSearchedFromTheTopOfItsFileSystem) {
    const QString data = work_.filePath(QStringLiteral("welka data"));
    SampleData::CreateDataFolder(data, kConnect);
    const QString file = DataFiles::DrawingsFolder(data) + QStringLiteral("/QD000001.QMV");
    const QString other = work_.filePath(QStringLiteral("elsewhere.QMV"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    QProcess mountPoint;
    mountPoint.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%m"), file});
    ASSERT_TRUE(mountPoint.waitForFinished(60000));
    const QString top = QString::fromLocal8Bit(mountPoint.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(top.isEmpty());

    const InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(data);
    const InstallationWay::JudgedFolder judged = InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
    const InstallationWay::Installation installation{data, data, work_.filePath(QStringLiteral("machine.conf")),
                                                     ::getgid()};
    InstallationWay::Plan plan;
    ASSERT_FALSE(InstallationWay::WhyFilesRefused(installation, judged, plan).Refused());
    ASSERT_EQ(plan.changes.size(), 1u);
    const QString why = plan.changes.front().why;
    const QString search = QStringLiteral("find %1 -xdev -samefile %2")
                               .arg(QString::fromStdString(rt::ShellQuoted(top.toStdString())),
                                    QString::fromStdString(rt::ShellQuoted(file.toStdString())));
    EXPECT_TRUE(why.contains(QStringLiteral("it had 2 names (hard links, as cp -al makes them; the others: ") + search +
                             u')'))
        << why.toStdString();
}

}  // namespace

namespace {

// Owner, group, mode, access list, flags and content of `path` itself.
std::string printOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat s {};
    if (::lstat(name.constData(), &s) != 0)
        return "missing";
    std::string print = std::to_string(s.st_mode) + " " + std::to_string(s.st_uid) + " " + std::to_string(s.st_gid);
    char list[1024];
    const ssize_t size = ::lgetxattr(name.constData(), "system.posix_acl_access", list, sizeof list);
    print += " acl:" + std::string(list, size > 0 ? static_cast<std::size_t>(size) : 0);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        print += " flags:" + std::to_string(flags);
    if (fd >= 0)
        ::close(fd);
    QFile file(path);
    if (S_ISREG(s.st_mode) && file.open(QIODevice::ReadOnly))
        print += " " + file.readAll().toHex().toStdString();
    return print;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool setFlags(const QString& path, int add) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= add, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0)
        ::close(fd);
    return set;
}

bool addListEntry(const QString& path) {
    const acl_t acl = acl_from_text("u::rw-,u:4242422:rwx,g::r--,m::rwx,o::---");
    const bool set = acl != nullptr && acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return set;
}

// Each kind of change --group makes itself inside the data folder, with a
// member swapping the name right at it for his link to root's file or
// folder elsewhere: the tool changes only what it judged, through the
// descriptor it holds, and root's file or folder keeps its owner, group,
// mode, access list, flags and content.
TEST_F(ShellData, EachChangeInsideTheShareReachesOnlyWhatWasJudgedWhileAMemberSwapsTheName) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tool gives files to a group and changes other users' files only as root";
    constexpr uid_t kMember = 4242420;
    const QString secretFile = work_.filePath(QStringLiteral("root secret"));
    const QString secretFolder = work_.filePath(QStringLiteral("root folder"));
    const QString own = work_.filePath(QStringLiteral("member's own"));
    ASSERT_TRUE(writeFile(secretFile, "password") && QDir().mkpath(secretFolder) && QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(secretFile).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secretFolder).constData(), 0700), 0);
    const bool lists = addListEntry(secretFile);
    setFlags(secretFile, FS_NODUMP_FL);   // where the file system takes it: kept as it is

    const QString drawing = QStringLiteral("/Drawings/QD000099.QMV");
    // `plant` makes, in the data folder, the entry the change is made on.
    const struct {
        const char* what;
        const char* call;
        QString aimed;   // below the data folder
        std::function<bool(const QString& data)> plant;
        bool toFolder = false;   // the member's link leads to root's folder
        bool needsLists = false;
    } rows[] = {
        {"another user's link removed", "unlink", drawing,
         [&](const QString& data) {
             const QByteArray link = QFile::encodeName(data + drawing);
             return ::symlink("elsewhere", link.constData()) == 0 && ::lchown(link.constData(), kMember, kMember) == 0;
         }},
        {"a file with two names: its copy made", "create", drawing,
         [&](const QString& data) {
             return writeFile(data + drawing, "his") &&
                    ::link(QFile::encodeName(data + drawing).constData(),
                           QFile::encodeName(own + "/second of " + QFileInfo(data).fileName()).constData()) == 0 &&
                    ::chown(QFile::encodeName(data + drawing).constData(), kMember, kMember) == 0;
         }},
        {"... its copy renamed over the name", "rename", drawing,
         [&](const QString& data) {
             return writeFile(data + drawing, "his") &&
                    ::link(QFile::encodeName(data + drawing).constData(),
                           QFile::encodeName(own + "/second of " + QFileInfo(data).fileName()).constData()) == 0;
         }},
        {"an access list removed", "acl", drawing,
         [&](const QString& data) { return writeFile(data + drawing, "his") && addListEntry(data + drawing); }, false,
         true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsLists && !lists) {
            std::printf("skipped \"%s\": the file system here takes no access control list\n", row.what);
            continue;
        }
        const QString data = work_.filePath(QStringLiteral("data %1").arg(++number));
        SampleData::CreateDataFolder(data, kConnect);
        ASSERT_TRUE(row.plant(data));
        const QString link = own + QStringLiteral("/link %1").arg(number);
        ASSERT_EQ(::symlink(QFile::encodeName(row.toFolder ? secretFolder : secretFile).constData(),
                            QFile::encodeName(link).constData()),
                  0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kMember, kMember), 0);
        const std::string before = printOf(secretFile) + "|" + printOf(secretFolder);

        const InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(data);
        ASSERT_TRUE(resolved.refusal.isEmpty()) << resolved.refusal.toStdString();
        const InstallationWay::JudgedFolder judged = InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
        const InstallationWay::Installation installation{data, data, work_.filePath(QStringLiteral("machine.conf")),
                                                         ::getgid()};
        InstallationWay::Plan plan;
        ASSERT_FALSE(InstallationWay::WhyAccessLists(installation, &judged, plan).Refused());
        ASSERT_FALSE(InstallationWay::WhyFilesRefused(installation, judged, plan).Refused());
        ASSERT_FALSE(plan.Empty());

        const QString aimed = data + row.aimed;
        swap = {QFile::encodeName(aimed).toStdString(), QFile::encodeName(link).toStdString(), true, false, 0, row.call};
        RootHands::Hands hands;
        std::string refusal;
        try {
            std::vector<InstallationWay::JudgedEntry> placed;
            InstallationWay::ActInside(judged, plan, hands, placed);
        } catch (const rt::Error& error) {
            refusal = error.description();
            hands.PutBack();
        }
        swap.armed = false;
        ASSERT_TRUE(swap.done) << "the tool never made the change";
        if (swap.error == EINVAL || swap.error == ENOSYS)
            GTEST_SKIP() << "this file system swaps no names in one step: " << std::strerror(swap.error);
        ASSERT_EQ(swap.error, 0) << std::strerror(swap.error);
        EXPECT_EQ(printOf(secretFile) + "|" + printOf(secretFolder), before) << refusal;
    }
    setFlags(secretFile, 0);
}

// The same swap at a mode the share sets: root's file keeps its mode, and
// what the tool changed before it stopped is put back.
TEST_F(ShellData, AShareThatStopsPutsBackTheModesItChanged) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the tool gives files to a group it is not in only as root";
    const QString data = work_.filePath(QStringLiteral("data"));
    SampleData::CreateDataFolder(data, kConnect);
    const QString drawing = DataFiles::DrawingsFolder(data) + QStringLiteral("/QD000001.QMV");
    const QString secretFile = work_.filePath(QStringLiteral("root secret"));
    const QString link = work_.filePath(QStringLiteral("member's link"));
    ASSERT_TRUE(writeFile(secretFile, "password"));
    ASSERT_EQ(::chmod(QFile::encodeName(secretFile).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(secretFile, link));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    const std::string folderBefore = printOf(data), secretBefore = printOf(secretFile);
    const std::string drawingBefore = printOf(drawing);

    const InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(data);
    const InstallationWay::JudgedFolder judged = InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
    // The data folder's mode is set first, the drawing's later.
    swap = {QFile::encodeName(drawing).toStdString(), QFile::encodeName(link).toStdString(), true, false, 0, nullptr};
    std::string refusal;
    try {
        InstallationWay::ShareDataFolder(judged, 4242421);
    } catch (const rt::Error& error) {
        refusal = error.description();
    }
    swap.armed = false;
    ASSERT_TRUE(swap.done);
    ASSERT_EQ(swap.error, 0) << std::strerror(swap.error);
    EXPECT_NE(refusal.find("it is no longer the file or folder the tool judged"), std::string::npos) << refusal;
    EXPECT_EQ(printOf(secretFile), secretBefore);
    EXPECT_EQ(printOf(data), folderBefore);
    EXPECT_EQ(printOf(link), drawingBefore);   // the drawing judged, now under the member's name
}

}  // namespace
