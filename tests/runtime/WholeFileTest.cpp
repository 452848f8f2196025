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
// writer holds a lock on its temporary file until it is in place.
TEST_F(WholeFile, AnUnfinishedWriteIsRemovedUnlessItStillRuns) {
    put("d.QMV.abc123", "cut short");
    EXPECT_TRUE(rt::RemoveUnfinishedWrite(path("d.QMV.abc123")));
    EXPECT_EQ(lkind("d.QMV.abc123"), 0u);

    // Another program's save in progress.
    put("d.QMV.xyz789", "being written");
    const int running = ::open(path("d.QMV.xyz789").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(running, F_OFD_SETLK, &lock), 0);
    EXPECT_FALSE(rt::RemoveUnfinishedWrite(path("d.QMV.xyz789")));
    EXPECT_EQ(content("d.QMV.xyz789"), "being written");
    ::close(running);
    EXPECT_TRUE(rt::RemoveUnfinishedWrite(path("d.QMV.xyz789")));

    // A link by such a name is no left-over of ours.
    put("real", "kept");
    ASSERT_EQ(::symlink("real", path("d.QMV.link00").c_str()), 0);
    EXPECT_FALSE(rt::RemoveUnfinishedWrite(path("d.QMV.link00")));
    EXPECT_EQ(lkind("d.QMV.link00"), static_cast<mode_t>(S_IFLNK));

    // The writer's own temporary file, looked at while it is written.
    std::vector<std::string> temporaries;
    bool removed = true;
    EXPECT_FALSE(rt::WriteWholeFile(path("d.QMV"), "saved", rt::Links::Refuse, [&](int) {
        for (const std::string& name : names())
            if (name.rfind("d.QMV.", 0) == 0 && name != "d.QMV.link00") {
                temporaries.push_back(name);
                removed = rt::RemoveUnfinishedWrite(path(name));
            }
    }));
    EXPECT_EQ(temporaries.size(), 1u);
    EXPECT_FALSE(removed);
    EXPECT_EQ(content("d.QMV"), "saved");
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
