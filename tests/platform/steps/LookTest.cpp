#include "platform/steps/Look.h"
#include "platform/steps/Walk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A look walked one name at a time sees what the kernel's own walk of the
// whole name sees: the same entry, or the same error.
TEST(Look, SeesWhatTheKernelsWalkOfTheWholeNameSees) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string t = folder.path().toStdString();
    ASSERT_EQ(::mkdir((t + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((t + "/a/b").c_str(), 0755), 0);
    ASSERT_EQ(::close(::open((t + "/a/b/file").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    ASSERT_EQ(::symlink("a/b", (t + "/relative").c_str()), 0);
    ASSERT_EQ(::symlink((t + "/a").c_str(), (t + "/absolute").c_str()), 0);
    ASSERT_EQ(::symlink("../b/file", (t + "/a/b/up").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (t + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", (t + "/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (t + "/loop2").c_str()), 0);
    ASSERT_EQ(::symlink("/", (t + "/root").c_str()), 0);
    for (const std::string name :
         {"", "/a", "/a/b/file", "/relative", "/relative/file", "/absolute/b", "/a/b/up", "/a/./b/../b/file",
          "/dangling", "/dangling/x", "/loop1", "/loop1/x", "/a/b/file/x", "/missing", "/root", "/root/tmp", "/a/b/..", "/relative/.", "/root/.."}) {
        const std::string path = t + name;
        SCOPED_TRACE(path);
        for (const bool follow : {true, false}) {
            struct stat kernel {}, looked {};
            errno = 0;
            const int kernelSays = follow ? ::stat(path.c_str(), &kernel) : ::lstat(path.c_str(), &kernel);
            const int kernelError = kernelSays == 0 ? 0 : errno;
            errno = 0;
            const int lookSays = steps::StatPath(path, &looked, follow);
            EXPECT_EQ(lookSays, kernelSays) << (follow ? "stat" : "lstat");
            EXPECT_EQ(lookSays == 0 ? 0 : errno, kernelError) << (follow ? "stat" : "lstat");
            if (kernelSays == 0 && lookSays == 0) {
                EXPECT_TRUE(sameEntry(kernel, looked)) << (follow ? "stat" : "lstat");
            }
        }
        char real[PATH_MAX];
        EXPECT_EQ(steps::RealPath(path), ::realpath(path.c_str(), real) ? std::string(real) : std::string());
    }
    EXPECT_EQ(steps::LinkText(t + "/relative"), "a/b");
    EXPECT_EQ(steps::LinkText(t + "/a"), "");
}

// Once a folder is held, what lies below its name is looked at in the
// folder held, not in whatever the name leads to by now, and a walk that
// meets another folder at its name stops there.
TEST(Look, BelowAHeldFolderLooksInTheFolderHeld) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string t = folder.path().toStdString();
    ASSERT_EQ(::mkdir((t + "/data").c_str(), 0755), 0);
    ASSERT_EQ(::close(::open((t + "/data/judged").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    const rt::OpenFolder held(::open((t + "/data").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(held.fd(), 0);
    steps::Hold(t + "/data", held.fd());
    // Swapped for another folder, which holds a link where the file was.
    ASSERT_EQ(::rename((t + "/data").c_str(), (t + "/aside").c_str()), 0);
    ASSERT_EQ(::mkdir((t + "/data").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/etc/shadow", (t + "/data/judged").c_str()), 0);
    struct stat seen {}, judged {};
    ASSERT_EQ(::stat((t + "/aside/judged").c_str(), &judged), 0);
    ASSERT_EQ(steps::StatPath(t + "/data/judged", &seen, false), 0);
    EXPECT_TRUE(S_ISREG(seen.st_mode));
    EXPECT_TRUE(sameEntry(seen, judged));
    // A folder that only begins like it is no folder below it.
    ASSERT_EQ(::mkdir((t + "/database").c_str(), 0755), 0);
    EXPECT_EQ(steps::StatPath(t + "/database", &seen, false), 0);
    EXPECT_TRUE(S_ISDIR(seen.st_mode));
    // A walk of its own from "/" that meets the other folder there is no
    // longer on the way judged.
    steps::Walk walk(t + "/data/judged");
    bool refused = false;
    while (walk.Next() && !walk.Last())
        if (!walk.Enter()) {
            refused = errno == EAGAIN && walk.EntryPath() == t + "/data";
            break;
        }
    EXPECT_TRUE(refused);
    steps::ReleaseHeld();
    EXPECT_EQ(steps::StatPath(t + "/data/judged", &seen, false), 0);
    EXPECT_TRUE(S_ISLNK(seen.st_mode));
}

}  // namespace
