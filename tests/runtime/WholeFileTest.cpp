#include "runtime/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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
    EXPECT_EQ(failure.part, Part::File);
    EXPECT_EQ(failure.error, ENXIO);
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const rt::FileFailure written = rt::WriteWholeFile(path("fifo"), "new", rt::Links::FollowToRegular);
    EXPECT_FALSE(written) << rt::FailureCause(written);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "new");
    ::close(reader);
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
