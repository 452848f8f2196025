#include "platform/steps/StepWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Fault injector: a swap armed by a test runs once, right when the walk
// first looks into the folder `into` after looking at it as an entry, by
// a name below it (or by its own name again) or through a descriptor that
// holds it. `into` and `with` are exchanged in one step.
namespace {

struct SwapInto {
    std::string into, with;
    bool armed = false, taken = false, done = false;
    int error = 0;
};
SwapInto swapInto;

std::string heldBy(int fd) {
    char path[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A look at `name` in `folder` (AT_FDCWD: by its path).
void look(int folder, const char* name) {
    if (!swapInto.armed || swapInto.done)
        return;
    const std::string held = folder == AT_FDCWD ? std::string() : heldBy(folder);
    const std::string path = folder == AT_FDCWD || name[0] == '/' ? std::string(name)
                             : held == "/"                        ? "/" + std::string(name)
                                                                  : held + '/' + name;
    if (!swapInto.taken) {
        swapInto.taken = path == swapInto.into;
        return;
    }
    if (held == swapInto.into || path == swapInto.into || below(path, swapInto.into)) {
        swapInto.done = true;
        if (::renameat2(AT_FDCWD, swapInto.into.c_str(), AT_FDCWD, swapInto.with.c_str(), RENAME_EXCHANGE) != 0)
            swapInto.error = errno;
    }
}

template <typename Real>
Real next(const char* name) {
    return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int lstat(const char* path, struct stat* seen) noexcept {
    look(AT_FDCWD, path);
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, seen);
}

extern "C" int lstat64(const char* path, struct stat64* seen) noexcept {
    look(AT_FDCWD, path);
    static const auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    return real(path, seen);
}

extern "C" int fstatat(int folder, const char* path, struct stat* seen, int flags) noexcept {
    look(folder, path);
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(folder, path, seen, flags);
}

extern "C" int fstatat64(int folder, const char* path, struct stat64* seen, int flags) noexcept {
    look(folder, path);
    static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return real(folder, path, seen, flags);
}

namespace {

constexpr uid_t kNobody = 65534;

// A way walked is judged on the folders the walk holds: a folder swapped
// for another between the step that took it and the step that looks into
// it is judged as the one taken, whichever of the two its name shows now.
TEST(Walk, ASwapBetweenTwoStepsIsJudgedOnTheFolderHeld) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of another user need root";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = QFileInfo(scratch.path()).canonicalFilePath();
    const struct {
        const char* name;
        uid_t taken, swappedIn;   // the owners of the folder walked into and of the one put in its place
        bool doubted;
    } cases[] = {
        {"another user's folder taken, root's put in its name", kNobody, 0, true},
        {"root's folder taken, another user's put in its name", 0, kNobody, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& top : {QStringLiteral("a"), QStringLiteral("other")}) {
            const QString folder = base + u'/' + top;
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/b")));
            QFile file(folder + QStringLiteral("/b/conf"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const uid_t owner = top == QStringLiteral("a") ? c.taken : c.swappedIn;
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner, owner), 0);
        }
        swapInto = {QFile::encodeName(base + QStringLiteral("/a")).toStdString(),
                    QFile::encodeName(base + QStringLiteral("/other")).toStdString()};
        swapInto.armed = true;
        const steps::Doubt doubt = steps::Judge(base + QStringLiteral("/a/b/conf"), steps::Use::Kept, steps::Trusted{{0}});
        swapInto.armed = false;

        ASSERT_TRUE(swapInto.done) << "the walk never looked into the folder it took";
        ASSERT_EQ(swapInto.error, 0) << std::strerror(swapInto.error);
        if (!c.doubted) {
            EXPECT_FALSE(doubt) << steps::WhyNot(doubt).toStdString();
            continue;
        }
        EXPECT_EQ(doubt.kind, steps::Doubt::Kind::ForeignFolder) << steps::WhyNot(doubt).toStdString();
        EXPECT_EQ(doubt.folder, base + QStringLiteral("/a"));
        EXPECT_EQ(doubt.in.st_uid, kNobody);
    }
}

}  // namespace
