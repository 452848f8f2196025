#include "runtime/GroupName.h"
#include "runtime/WholeFile.h"
#include "runtime/WholeFileCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wholefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& content) {
        std::ofstream(dir_ + "/f", std::ios::binary) << content;
        return dir_ + "/f";
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string content(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    mode_t lkind(const std::string& name) const {
        struct stat s {};
        return ::lstat(path(name).c_str(), &s) == 0 ? (s.st_mode & S_IFMT) : 0;
    }
    mode_t mode(const std::string& name) const {
        struct stat s {};
        return ::stat(path(name).c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
    }
    std::string dir_;
};

using Part = rt::FileFailure::Part;

// What stands at the path "t" for a case; "real" is a regular file holding
// "old" and "fifo" a named pipe nobody reads.
struct PathCase {
    const char* name;
    std::function<void(const std::string& dir)> make;
    rt::Links links;
    Part part;          // None: written or read
    int error;          // for Part::File
    mode_t kind;        // for Part::NotRegular
    bool viaLink;
    const char* cause;  // FailureCause, "" when none is checked
};

void makeLink(const std::string& dir, const char* to) { ASSERT_EQ(::symlink(to, (dir + "/t").c_str()), 0); }

const PathCase kPathCases[] = {
    {"link to a regular file, named by the user", [](const std::string& d) { makeLink(d, "real"); },
     rt::Links::FollowToRegular, Part::None, 0, 0, false, ""},
    {"link to a regular file, named by the program", [](const std::string& d) { makeLink(d, "real"); },
     rt::Links::Refuse, Part::NotRegular, 0, S_IFLNK, false,
     "Das ist keine gewöhnliche Datei, sondern eine symbolische Verknüpfung"},
    {"link to a pipe, named by the user", [](const std::string& d) { makeLink(d, "fifo"); },
     rt::Links::FollowToRegular, Part::NotRegular, 0, S_IFIFO, true,
     "Die Verknüpfung führt nicht zu einer gewöhnlichen Datei, sondern zu einer benannten Pipe (FIFO)"},
    {"link to a pipe, named by the program", [](const std::string& d) { makeLink(d, "fifo"); }, rt::Links::Refuse,
     Part::NotRegular, 0, S_IFLNK, false, ""},
    {"link to a device, named by the user", [](const std::string& d) { makeLink(d, "/dev/null"); },
     rt::Links::FollowToRegular, Part::NotRegular, 0, S_IFCHR, true, ""},
    {"dangling link, named by the user", [](const std::string& d) { makeLink(d, "missing"); },
     rt::Links::FollowToRegular, Part::NotRegular, 0, 0, true, "Die Verknüpfung führt zu keiner vorhandenen Datei"},
    {"dangling link, named by the program", [](const std::string& d) { makeLink(d, "missing"); }, rt::Links::Refuse,
     Part::NotRegular, 0, S_IFLNK, false, ""},
    {"link loop, named by the user", [](const std::string& d) { makeLink(d, "t"); }, rt::Links::FollowToRegular,
     Part::File, ELOOP, 0, false, ""},
    {"pipe, named by the program", [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/t").c_str(), 0600), 0); },
     rt::Links::Refuse, Part::NotRegular, 0, S_IFIFO, false,
     "Das ist keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"},
    {"folder", [](const std::string& d) { ASSERT_EQ(::mkdir((d + "/t").c_str(), 0700), 0); },
     rt::Links::FollowToRegular, Part::File, EISDIR, 0, false, "Ist ein Verzeichnis"},
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class WholeFilePaths : public WholeFile, public ::testing::WithParamInterface<PathCase> {
protected:
    void SetUp() override {
        WholeFile::SetUp();
        put("real", "old");
        ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
        GetParam().make(dir_);
    }
    void expectFailure(const rt::FileFailure& failure) const {
        const PathCase& c = GetParam();
        EXPECT_EQ(failure.part, c.part);
        if (c.part == Part::File) {
            EXPECT_EQ(failure.error, c.error);
        }
        if (c.part == Part::NotRegular) {
            EXPECT_EQ(failure.kind, c.kind);
            EXPECT_EQ(failure.viaLink, c.viaLink);
        }
        if (*c.cause) {
            EXPECT_EQ(rt::FailureCause(failure), c.cause);
        }
    }
};

// Written through a link only to a regular file the user named, beside its
// target, the link kept; everything else refused, nothing outside changed,
// no pipe waited for, nothing left behind.
TEST_P(WholeFilePaths, Write) {
    const PathCase& c = GetParam();
    const mode_t before = lkind("t");
    expectFailure(rt::WriteWholeFile(path("t"), "new", c.links));
    EXPECT_EQ(lkind("t"), before);
    EXPECT_EQ(content("real"), c.part == Part::None ? "new" : "old");
    EXPECT_EQ(lkind("missing"), 0u);
    std::vector<std::string> expected{"fifo", "real", "t"};
    EXPECT_EQ(names(), expected);
}

TEST_P(WholeFilePaths, Read) {
    const PathCase& c = GetParam();
    std::string data = "left over";
    bool more = true;
    expectFailure(rt::ReadFileStart(path("t"), c.links, 100, data, more));
    EXPECT_EQ(data, c.part == Part::None ? "old" : "");
    EXPECT_FALSE(more);
}

INSTANTIATE_TEST_SUITE_P(Paths, WholeFilePaths, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A pipe the user named himself is written as it stands when someone reads
// it, and refused at once when nobody does.
TEST_F(WholeFile, APipeTheUserNamedIsNotWaitedFor) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const rt::FileFailure failure = rt::WriteWholeFile(path("fifo"), "new", rt::Links::FollowToRegular);
    EXPECT_EQ(failure.part, Part::NotRegular);
    EXPECT_EQ(rt::FailureCause(failure), "Das ist keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO), die niemand liest");
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const rt::FileFailure written = rt::WriteWholeFile(path("fifo"), "new", rt::Links::FollowToRegular);
    EXPECT_FALSE(written) << rt::FailureCause(written);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "new");
    ::close(reader);
}

// A socket refuses to be opened as a pipe nobody reads does: told by what it
// is. A device takes the bytes.
TEST_F(WholeFile, ASocketTheUserNamedIsToldByItsKind) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket").c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const rt::FileFailure failure = rt::WriteWholeFile(path("socket"), "new", rt::Links::FollowToRegular);
    EXPECT_EQ(rt::FailureCause(failure), "Das ist keine gewöhnliche Datei, sondern ein Socket");
    ::close(listener);
    EXPECT_FALSE(rt::WriteWholeFile("/dev/null", "new", rt::Links::FollowToRegular));
}

// The umask is the kernel's to apply: a new file gets it, a replaced one
// keeps its mode, and the caller's preparation comes last.
TEST_F(WholeFile, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
    const mode_t old = ::umask(027);
    EXPECT_FALSE(rt::WriteWholeFile(path("f"), "one", rt::Links::Refuse));
    EXPECT_EQ(mode("f"), 0640u);
    ASSERT_EQ(::chmod(path("f").c_str(), 0604), 0);
    EXPECT_FALSE(rt::WriteWholeFile(path("f"), "two", rt::Links::Refuse));
    EXPECT_EQ(mode("f"), 0604u);
    EXPECT_FALSE(rt::WriteWholeFile(path("f"), "three", rt::Links::Refuse, [](int fd) { ::fchmod(fd, 0660); }));
    EXPECT_EQ(mode("f"), 0660u);
    ::umask(old);
    EXPECT_EQ(content("f"), "three");
    EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

// What a crashed write leaves is removed, never a write still going: the
// writer holds a lock on its temporary file until it is in place. Only the
// writer's own names are looked at: a user's copies, whatever their
// suffix, and older versions' leftovers stay, as does a link, pipe or
// folder carrying the writer's mark.
TEST_F(WholeFile, AnUnfinishedWriteIsRemovedUnlessItStillRuns) {
    const std::string mark(rt::kUnfinishedWriteMark);
    put(mark + "abc123", "cut short");
    EXPECT_TRUE(rt::RemoveUnfinishedWrite(path(mark + "abc123")));
    EXPECT_EQ(lkind(mark + "abc123"), 0u);

    for (const char* copy : {"d.QMV.231216", "d.QMV.backup", "d.QMV.orig01", "d.QMV.bak", "d.QMV.abc123"}) {
        put(copy, "a user's copy");
        EXPECT_FALSE(rt::RemoveUnfinishedWrite(path(copy))) << copy;
        EXPECT_EQ(content(copy), "a user's copy") << copy;
    }
    for (const std::string& near : {mark + "abc12", mark + "abc1234", mark + "abc-12", std::string("welka-saving-abc123")}) {
        put(near, "kept");
        EXPECT_FALSE(rt::RemoveUnfinishedWrite(path(near))) << near;
    }

    // Another program's save in progress.
    put(mark + "xyz789", "being written");
    const int running = ::open(path(mark + "xyz789").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(running, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(rt::RemoveUnfinishedWrite(path(mark + "xyz789")));
    EXPECT_EQ(content(mark + "xyz789"), "being written");
    ::close(running);
    EXPECT_TRUE(rt::RemoveUnfinishedWrite(path(mark + "xyz789")));

    // Anything but a regular file by such a name is no left-over of ours.
    put("real", "kept");
    ASSERT_EQ(::symlink("real", path(mark + "link00").c_str()), 0);
    ASSERT_EQ(::mkfifo(path(mark + "pipe00").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path(mark + "dir000").c_str(), 0700), 0);
    for (const char* kept : {"link00", "pipe00", "dir000"}) {
        const mode_t kind = lkind(mark + kept);
        EXPECT_FALSE(rt::RemoveUnfinishedWrite(path(mark + kept))) << kept;
        EXPECT_EQ(lkind(mark + kept), kind) << kept;
    }
    EXPECT_EQ(content("real"), "kept");

    // The writer's own temporary file, looked at while it is written.
    std::vector<std::string> temporaries;
    bool removed = true;
    const std::vector<std::string> before = names();
    EXPECT_FALSE(rt::WriteWholeFile(path("d.QMV"), "saved", rt::Links::Refuse, [&](int) {
        for (const std::string& name : names())
            if (rt::IsUnfinishedWriteName(name) && std::find(before.begin(), before.end(), name) == before.end()) {
                temporaries.push_back(name);
                removed = rt::RemoveUnfinishedWrite(path(name));
            }
    }));
    EXPECT_EQ(temporaries.size(), 1u);
    EXPECT_FALSE(removed);
    EXPECT_EQ(content("d.QMV"), "saved");
}

// The caller's preparation (the shared folder's mode and group) comes
// before the first byte, so that what a write killed at any later point
// leaves is already any other user's to clean up, whatever the umask of the
// user who wrote it.
TEST_F(WholeFile, ThePreparationComesBeforeTheFirstByte) {
    const mode_t old = ::umask(077);
    off_t sizeWhenPrepared = -1;
    mode_t modeWhenPrepared = 0;
    EXPECT_FALSE(rt::WriteWholeFile(path("d.QMV"), "saved", rt::Links::Refuse, [&](int fd) {
        struct stat s {};
        ::fstat(fd, &s);
        sizeWhenPrepared = s.st_size;
        modeWhenPrepared = s.st_mode & 07777;
        ::fchmod(fd, 0664);
    }));
    ::umask(old);
    EXPECT_EQ(sizeWhenPrepared, 0);
    EXPECT_EQ(modeWhenPrepared, 0600u);
    EXPECT_EQ(mode("d.QMV"), 0664u);
    EXPECT_EQ(content("d.QMV"), "saved");
}

// Given an open folder, everything happens in that folder, even when its
// name leads elsewhere by then; the path only names the file.
TEST_F(WholeFile, InAnOpenFolderNothingFollowsTheFoldersName) {
    ASSERT_EQ(::mkdir(path("a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("other").c_str(), 0700), 0);
    put("other/f", "outside");
    const int folder = ::open(path("a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::rename(path("a").c_str(), path("b").c_str()), 0);
    ASSERT_EQ(::symlink("other", path("a").c_str()), 0);

    EXPECT_FALSE(rt::WriteWholeFile(path("a/f"), "inside", rt::Links::Refuse, {}, folder));
    EXPECT_EQ(content("b/f"), "inside");
    std::string data;
    bool more = false;
    EXPECT_FALSE(rt::ReadFileStart(path("a/f"), rt::Links::Refuse, 100, data, more, folder));
    EXPECT_EQ(data, "inside");
    const std::string leftover = std::string(rt::kUnfinishedWriteMark) + "abc123";
    put("b/" + leftover, "cut short");
    put("other/" + leftover, "outside");
    EXPECT_TRUE(rt::RemoveUnfinishedWrite(path("a/" + leftover), folder));
    EXPECT_EQ(lkind("b/" + leftover), 0u);
    EXPECT_EQ(content("other/" + leftover), "outside");
    EXPECT_EQ(content("other/f"), "outside");
    ::close(folder);

    // A failure still names the folder by its path.
    const int closed = ::open(path("b").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::chmod(path("b").c_str(), 0500), 0);
    if (::geteuid() != 0) {
        const rt::FileFailure failure = rt::WriteWholeFile(path("b/g"), "new", rt::Links::Refuse, {}, closed);
        EXPECT_EQ(failure.part, Part::Folder);
        EXPECT_EQ(failure.folder, path("b"));
    }
    ::chmod(path("b").c_str(), 0700);
    ::close(closed);
}

// The start of a file up to the limit, whether it goes on, and the system's
// cause where it cannot be read; reads that take several pieces join up.
TEST_F(WholeFile, ReadsTheStartUpToTheLimit) {
    std::string big(200 * 1024, 'x');
    big[150 * 1024] = 'y';
    const struct {
        const char* name;
        std::string content;
        std::size_t limit;
        std::string start;
        bool more;
    } cases[] = {
        {"empty", "", 10, "", false},
        {"shorter", "abc", 10, "abc", false},
        {"at the limit", "abcdefghij", 10, "abcdefghij", false},
        {"one beyond", "abcdefghijk", 10, "abcdefghij", true},
        {"several pieces", big, big.size(), big, false},
        {"several pieces, cut", big, 150 * 1024 + 1, big.substr(0, 150 * 1024 + 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = "left over";
        bool more = !c.more;
        EXPECT_FALSE(rt::ReadFileStart(file(c.content), rt::Links::Refuse, c.limit, data, more));
        EXPECT_EQ(data, c.start);
        EXPECT_EQ(more, c.more);
    }
    std::string data;
    bool more = false;
    EXPECT_EQ(rt::ReadFileStart(dir_ + "/missing", rt::Links::Refuse, 10, data, more).error, ENOENT);
    EXPECT_EQ(rt::ReadFileStart(dir_, rt::Links::Refuse, 10, data, more).error, EISDIR);
    EXPECT_TRUE(data.empty());
}

}  // namespace

// The writer's paths, each made to fail as a full disk, a disk that fills
// up part-way, a file-size limit or a file system that cannot reserve room
// would make it fail, with new content longer and shorter than the old: the
// file holds exactly its old bytes or exactly its new ones, or the result
// says it is incomplete, and nothing is left beside it. The write runs in
// a child as the user "nobody" where the tests run as root (root passes
// every permission); otherwise as oneself, without the cases that need a
// second user or a file system of their own.
namespace {
namespace writer {

enum class Where {
    NewFile,
    Replace,         // the user's folder: by rename
    LockedFolder,    // the user's file in a folder he may not write
    StickyFolder,    // another user's file, writable for all, in a 1777 folder
    StickyOwnFile,   // the user's own file there: still by rename
    StickyReadOnly,  // another user's file he may not write there
    StickyProgram,   // another user's file, writable for all, in a 1777 folder, named by the program
};
enum class Failing { Nothing, FullDisk, FullPartWay, SizeLimit, NoReservation, FailedClose };
enum class Left { New, Old, Nothing, Incomplete };

struct Case {
    Where where;
    Failing failing;
    Left longer;   // new content longer than the old
    Left shorter;
    Part part;     // None when written
    int error;     // `fileError` for a write in place, else `error`
};

constexpr int kOther = 65533;    // owns the other user's files
constexpr std::size_t kLong = 20000;
constexpr std::size_t kShort = 6000;

const Case kCases[] = {
    {Where::NewFile, Failing::Nothing, Left::New, Left::New, Part::None, 0},
    {Where::NewFile, Failing::FullDisk, Left::Nothing, Left::Nothing, Part::File, ENOSPC},
    {Where::NewFile, Failing::FullPartWay, Left::Nothing, Left::Nothing, Part::File, ENOSPC},
    {Where::NewFile, Failing::SizeLimit, Left::Nothing, Left::Nothing, Part::File, EFBIG},
    {Where::NewFile, Failing::NoReservation, Left::New, Left::New, Part::None, 0},
    {Where::Replace, Failing::Nothing, Left::New, Left::New, Part::None, 0},
    {Where::Replace, Failing::FullDisk, Left::Old, Left::Old, Part::File, ENOSPC},
    {Where::Replace, Failing::FullPartWay, Left::Old, Left::Old, Part::File, ENOSPC},
    {Where::Replace, Failing::SizeLimit, Left::Old, Left::Old, Part::File, EFBIG},
    {Where::Replace, Failing::NoReservation, Left::New, Left::New, Part::None, 0},
    {Where::LockedFolder, Failing::Nothing, Left::New, Left::New, Part::None, 0},
    // Shorter content fits in the room the old file already has.
    {Where::LockedFolder, Failing::FullDisk, Left::Old, Left::New, Part::FolderAndFile, ENOSPC},
    {Where::LockedFolder, Failing::FullPartWay, Left::Incomplete, Left::Incomplete, Part::FolderAndFile, ENOSPC},
    {Where::LockedFolder, Failing::SizeLimit, Left::Old, Left::Old, Part::FolderAndFile, EFBIG},
    {Where::LockedFolder, Failing::NoReservation, Left::Old, Left::Old, Part::FolderAndFile, EOPNOTSUPP},
    {Where::StickyFolder, Failing::Nothing, Left::New, Left::New, Part::None, 0},
    // The replacement fails before the rename is refused.
    {Where::StickyFolder, Failing::FullDisk, Left::Old, Left::Old, Part::File, ENOSPC},
    {Where::StickyFolder, Failing::FullPartWay, Left::Incomplete, Left::Incomplete, Part::ReplaceAndFile, ENOSPC},
    {Where::StickyFolder, Failing::SizeLimit, Left::Old, Left::Old, Part::File, EFBIG},
    {Where::StickyFolder, Failing::NoReservation, Left::Old, Left::Old, Part::ReplaceAndFile, EOPNOTSUPP},
    {Where::StickyOwnFile, Failing::Nothing, Left::New, Left::New, Part::None, 0},
    {Where::StickyOwnFile, Failing::NoReservation, Left::New, Left::New, Part::None, 0},
    {Where::StickyReadOnly, Failing::Nothing, Left::Old, Left::Old, Part::File, EACCES},
    // The rename is refused, and a file the program names is not written in place.
    {Where::StickyProgram, Failing::Nothing, Left::Old, Left::Old, Part::File, EPERM},
    // A close that fails once the bytes are flushed and checked.
    {Where::NewFile, Failing::FailedClose, Left::New, Left::New, Part::None, 0},
    {Where::Replace, Failing::FailedClose, Left::New, Left::New, Part::None, 0},
    {Where::LockedFolder, Failing::FailedClose, Left::New, Left::New, Part::None, 0},
    {Where::StickyFolder, Failing::FailedClose, Left::New, Left::New, Part::None, 0},
};

const char* name(Where where) {
    constexpr const char* kNames[] = {"new file",         "replace",           "locked folder", "sticky folder",
                                      "sticky, own file", "sticky, read-only", "sticky, program's"};
    return kNames[static_cast<int>(where)];
}
const char* name(Failing failing) {
    constexpr const char* kNames[] = {"nothing",    "full disk",      "full part-way",
                                      "size limit", "no reservation", "failed close"};
    return kNames[static_cast<int>(failing)];
}

// The disk that fills up after `budget` more bytes.
std::size_t budget = 0;
ssize_t writeWithinBudget(int fd, const void* bytes, std::size_t size) {
    if (budget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, bytes, std::min(size, budget));
    if (written > 0)
        budget -= static_cast<std::size_t>(written);
    return written;
}
int reserveNothing(int, off_t) { return EOPNOTSUPP; }
int closeFailing(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

struct Result {
    int part, error, fileError, old, unreserved;
    char cause[1024];
};

// Runs `write` in a child, as the user nobody where `asNobody`, and returns
// what it gave.
Result inChild(bool asNobody, const std::function<rt::FileFailure()>& write) {
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                         ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(3);
        const rt::FileFailure failure = write();
        Result result{static_cast<int>(failure.part), failure.error, failure.fileError,
                      static_cast<int>(failure.old), failure.unreserved, {}};
        std::snprintf(result.cause, sizeof result.cause, "%s", rt::FailureCause(failure).c_str());
        ::_exit(::write(channel[1], &result, sizeof result) == sizeof result ? 0 : 4);
    }
    ::close(channel[1]);
    Result result{};
    const bool got = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with " << status;
    EXPECT_TRUE(got);
    return result;
}

class WriterPaths : public ::testing::Test {
protected:
    void TearDown() override { cleanUp(); }
    void cleanUp() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
        mounted_ = false;
        dir_.clear();
        inode_ = 0;
    }

    bool asRoot() const { return ::geteuid() == 0; }

    // Sets up the folder and the old file; false (with the reason) when
    // this case cannot be had here.
    bool prepare(const Case& c, const std::string& old, std::string& reason) {
        char pattern[] = "/tmp/writerpaths-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            reason = "no temporary folder";
            return false;
        }
        dir_ = pattern;
        ::chmod(dir_.c_str(), 0755);
        folder_ = dir_ + "/f";
        ::mkdir(folder_.c_str(), 0755);
        const bool others = c.where == Where::StickyFolder || c.where == Where::StickyReadOnly ||
                            c.where == Where::StickyProgram;
        const bool sticky = others || c.where == Where::StickyOwnFile;
        if (!asRoot() && others) {
            reason = "another user's file needs root";
            return false;
        }
        if (c.failing == Failing::FullDisk) {
            if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") != 0) {
                reason = "a small tmpfs cannot be mounted here";
                return false;
            }
            mounted_ = true;
        }
        const uid_t user = asRoot() ? 65534 : ::geteuid();
        const gid_t group = asRoot() ? 65534 : ::getegid();
        if (c.where != Where::NewFile) {
            const std::string target = folder_ + "/t";
            std::ofstream(target, std::ios::binary) << old;
            if (asRoot() && ::chown(target.c_str(), others ? kOther : user, others ? kOther : group) != 0)
                return false;
            ::chmod(target.c_str(), others && c.where != Where::StickyReadOnly ? 0666 : 0644);
            struct stat s {};
            ::stat(target.c_str(), &s);
            inode_ = s.st_ino;
        }
        if (c.failing == Failing::FullDisk) {
            std::ofstream filler(folder_ + "/filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
                ;
        }
        // The folder is the user's own unless it is locked or shared.
        if (asRoot() && (c.where == Where::NewFile || c.where == Where::Replace))
            ::chown(folder_.c_str(), user, group);
        ::chmod(folder_.c_str(), sticky ? 01777 : c.where == Where::LockedFolder && !asRoot() ? 0555 : 0755);
        return true;
    }

    // Writes `data` to the file as the user, with the case's failure.
    Result write(const Case& c, const std::string& data) {
        return inChild(asRoot(), [&] {
            if (c.failing == Failing::SizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{data.size() / 2, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (c.failing == Failing::FullPartWay) {
                // Another user's file takes its replacement first, whole.
                budget = (c.where == Where::StickyFolder ? data.size() : 0) + 1000;
                rt::wholefile::diskCalls.write = writeWithinBudget;
            }
            if (c.failing == Failing::NoReservation)
                rt::wholefile::diskCalls.reserve = reserveNothing;
            if (c.failing == Failing::FailedClose)
                rt::wholefile::diskCalls.close = closeFailing;
            return rt::WriteWholeFile(folder_ + "/t", data,
                                      c.where == Where::StickyProgram ? rt::Links::Refuse : rt::Links::FollowToRegular);
        });
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename() != "filler")
                found.push_back(entry.path().filename().string());
        return found;
    }
    std::string target() const {
        std::ifstream in(folder_ + "/t", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ino_t inode() const {
        struct stat s {};
        return ::stat((folder_ + "/t").c_str(), &s) == 0 ? s.st_ino : 0;
    }

    std::string dir_, folder_;
    bool mounted_ = false;
    ino_t inode_ = 0;
};

TEST_F(WriterPaths, KeepTheOldFileOrSayItIsIncomplete) {
    int skipped = 0;
    for (const Case& c : kCases) {
        for (const bool longer : {true, false}) {
            SCOPED_TRACE(std::string(name(c.where)) + ", " + name(c.failing) + (longer ? ", longer" : ", shorter"));
            const std::string old(longer ? kShort : kLong, 'o');
            const std::string data(longer ? kLong : kShort, 'n');
            const Left left = longer ? c.longer : c.shorter;
            std::string reason;
            if (!prepare(c, old, reason)) {
                ++skipped;
                std::cout << "not here: " << name(c.where) << ", " << name(c.failing) << ": " << reason << "\n";
                cleanUp();
                continue;
            }
            const Result result = write(c, data);
            const bool inPlace = c.part == Part::FolderAndFile || c.part == Part::ReplaceAndFile;
            if (left == Left::New) {
                EXPECT_EQ(result.part, static_cast<int>(Part::None)) << result.cause;
            } else {
                EXPECT_EQ(result.part, static_cast<int>(c.part)) << result.cause;
                EXPECT_EQ(inPlace ? result.fileError : result.error, c.error) << result.cause;
            }
            switch (left) {
            case Left::New:
                EXPECT_EQ(target(), data);
                break;
            case Left::Old:
                EXPECT_EQ(target() == old, true) << "the file holds " << target().size() << " bytes";
                EXPECT_EQ(result.old, static_cast<int>(rt::FileFailure::Old::Kept));
                EXPECT_TRUE(std::string(result.cause).ends_with(inPlace ? "; sie bleibt unverändert"
                                                                        : "; die Datei bleibt unverändert"))
                    << result.cause;
                break;
            case Left::Nothing:
                EXPECT_EQ(inode(), 0u);
                EXPECT_EQ(result.old, static_cast<int>(rt::FileFailure::Old::None));
                EXPECT_EQ(std::string(result.cause).find("unverändert"), std::string::npos) << result.cause;
                break;
            case Left::Incomplete:
                EXPECT_EQ(result.old, static_cast<int>(rt::FileFailure::Old::Incomplete));
                EXPECT_NE(std::string(result.cause).find("; die Datei ist jetzt unvollständig"), std::string::npos)
                    << result.cause;
                break;
            }
            EXPECT_EQ(result.unreserved != 0, c.error == EOPNOTSUPP);
            // Replaced by rename only where the user may replace it.
            if (left == Left::New && c.where != Where::NewFile) {
                EXPECT_EQ(inode() != inode_, c.where == Where::Replace || c.where == Where::StickyOwnFile);
            }
            EXPECT_EQ(names(), left == Left::Nothing ? std::vector<std::string>{} : std::vector<std::string>{"t"});
            cleanUp();
        }
    }
    if (skipped > 0)
        std::cout << skipped << " of " << 2 * std::size(kCases) << " cases cannot be had here\n";
}

// A link in the last name of a file the user named, and every further link
// it leads through, is followed only when root or the user himself owns it:
// another user's, put where they both write, could lead to any file the
// user may write. It is refused before anything is written, naming the link
// and its owner; links on the path's own way to its folder are taken as
// they lead. Written by nobody (his own links, root's, another user's) and
// by root (nobody's), in the folder "f" of nobody's, beside root's 0640
// "secret".
namespace links {

struct Link {
    const char* at;
    const char* to;   // %F: the folder "f"
    uid_t owner;
};
struct LinkCase {
    const char* name;
    bool byRoot;
    std::vector<Link> links;   // made in this order
    const char* path;          // written
    const char* refused;       // the link named in the refusal; "" when written through to "real"
    uid_t owner;               // the refused link's
};

constexpr uid_t kNobody = 65534;

const LinkCase kCases[] = {
    {"the user's own link", false, {{"t", "real", kNobody}}, "t", "", 0},
    {"root's link", false, {{"t", "real", 0}}, "t", "", 0},
    {"another user's link", false, {{"t", "real", kOther}}, "t", "t", kOther},
    {"a member's link to root's file, written by root", true, {{"t", "../secret", kNobody}}, "t", "t", kNobody},
    {"a chain through another user's link", false, {{"hop", "real", kOther}, {"t", "hop", kNobody}}, "t", "hop", kOther},
    {"a chain through root's link", false, {{"hop", "real", 0}, {"t", "hop", kNobody}}, "t", "", 0},
    {"another user's folder link in the link's text", false, {{"sub", ".", kOther}, {"t", "sub/real", kNobody}}, "t",
     "sub", kOther},
    {"root's whole path, written by root", true, {{"t", "%F/real", 0}}, "t", "", 0},
    {"a member's folder link in root's whole path", true, {{"sub", ".", kNobody}, {"t", "%F/sub/real", 0}}, "t", "sub",
     kNobody},
    {"another user's folder link in the path itself", false, {{"via", ".", kOther}, {"t", "real", kNobody}}, "via/t", "",
     0},
};

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name below `dir` but "real", with a link's text or a file's content
// and a file's owner and mode.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string line = entry.path().string().substr(dir.size());
        if (entry.path().filename() == "real")
            continue;
        struct stat s {};
        ::lstat(entry.path().c_str(), &s);
        if (entry.is_symlink())
            line += " -> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += " " + std::to_string(s.st_uid) + " " + std::to_string(s.st_mode & 07777) + " " +
                    contentOf(entry.path());
        found.push_back(line);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(WriterLinks, AreFollowedOnlyWhenRootOrTheUserOwnsThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users need root";
    const std::string kNotFollowed = "; das Programm folgt einer Verknüpfung nur, wenn sie dem Verwalter (root) oder "
                                     "dem Benutzer selbst gehört, und hat nichts geschrieben";
    for (const LinkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/writerlinks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string dir = pattern;
        const std::string folder = dir + "/f";
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        std::ofstream(folder + "/real") << "old";
        ASSERT_EQ(::chown((folder + "/real").c_str(), kNobody, kNobody), 0);
        std::ofstream(dir + "/secret") << "root only";
        ASSERT_EQ(::chmod((dir + "/secret").c_str(), 0640), 0);
        for (const Link& link : c.links) {
            std::string to = link.to;
            if (to.starts_with("%F"))
                to.replace(0, 2, folder);
            const std::string at = folder + "/" + link.at;
            ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
            ASSERT_EQ(::lchown(at.c_str(), link.owner, link.owner), 0);
        }
        const std::vector<std::string> before = listing(dir);

        const std::string path = folder + "/" + c.path;
        const Result result =
            inChild(!c.byRoot, [&] { return rt::WriteWholeFile(path, "new", rt::Links::FollowToRegular); });
        if (*c.refused == '\0') {
            EXPECT_EQ(result.part, static_cast<int>(Part::None)) << result.cause;
            EXPECT_EQ(contentOf(folder + "/real"), "new");
        } else {
            const std::string link = folder + "/" + c.refused;
            const std::string owner = rt::UserName(c.owner);
            EXPECT_EQ(result.part, static_cast<int>(Part::OthersLink));
            EXPECT_EQ(result.cause, link == path ? "Das ist eine symbolische Verknüpfung des Benutzers " + owner + kNotFollowed
                                                 : "Die Verknüpfung führt über die symbolische Verknüpfung „" + link +
                                                       "“ des Benutzers " + owner + kNotFollowed);
            EXPECT_EQ(contentOf(folder + "/real"), "old");
        }
        EXPECT_EQ(listing(dir), before);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace links
}  // namespace writer
}  // namespace
