// Preloaded (LD_PRELOAD) into the sample-data tool, it plays a member who
// moves her files while root's run looks at them, and a member whose
// opens fail. Set by the environment:
//   WELKA_RACE_UNDER  a folder: root's opens of what lies in it (or is it) are counted
//   WELKA_RACE_LOG    each counted open is appended there, and what the swap met
//   WELKA_RACE_AT     N: right before the Nth counted open, WELKA_RACE_SWAP and
//   WELKA_RACE_WITH   are exchanged in one step (renameat2 RENAME_EXCHANGE)
//   WELKA_RACE_DENY   a file name: its opens fail with EACCES once the
//                     process is no longer root (the read-back's member child)
// A name is taken as the kernel would find it: relative to the folder's
// descriptor, and /proc/self/fd/N as what it holds.

// Its own open and open64 are defined here: neither may the headers
// redirect one to the other nor define them inline.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string linkTarget(const std::string& link) {
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

std::string reached(int folder, const char* path) {
    const std::string name(path != nullptr ? path : "");
    constexpr const char* kHeld = "/proc/self/fd/";
    if (name.rfind(kHeld, 0) == 0) {
        const std::size_t end = name.find('/', std::strlen(kHeld));
        return end == std::string::npos ? linkTarget(name) : linkTarget(name.substr(0, end)) + name.substr(end);
    }
    if (!name.empty() && name[0] == '/')
        return name;
    std::string base;
    if (folder == AT_FDCWD) {
        char cwd[4096];
        base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    } else {
        base = linkTarget(std::string(kHeld) + std::to_string(folder));
    }
    if (name.empty())
        return base;
    return base == "/" ? "/" + name : base + "/" + name;
}

bool inside(const std::string& path, const char* folder) {
    const std::size_t length = std::strlen(folder);
    return path.compare(0, length, folder) == 0 && (path.size() == length || path[length] == '/');
}

// Written with the system call itself: no open of the log is counted.
void note(const std::string& line) {
    const char* log = setting("WELKA_RACE_LOG");
    if (log == nullptr)
        return;
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

std::atomic<int> counted{0};

// Before an open: the swap where its turn has come; an error to fail with, or 0.
int before(int folder, const char* path) {
    const int saved = errno;
    int refused = 0;
    const char* under = setting("WELKA_RACE_UNDER");
    const char* deny = setting("WELKA_RACE_DENY");
    if (under != nullptr || deny != nullptr) {
        const std::string name = reached(folder, path);
        if (deny != nullptr && ::geteuid() != 0) {
            const std::string last = std::string("/") + deny;
            if (name.size() >= last.size() && name.compare(name.size() - last.size(), last.size(), last) == 0)
                refused = EACCES;
        }
        if (under != nullptr && ::geteuid() == 0 && inside(name, under)) {
            const int number = ++counted;
            note(std::to_string(number) + " " + name);
            const char* at = setting("WELKA_RACE_AT");
            const char* swap = setting("WELKA_RACE_SWAP");
            const char* with = setting("WELKA_RACE_WITH");
            if (at != nullptr && swap != nullptr && with != nullptr && std::atoi(at) == number)
                note(::renameat2(AT_FDCWD, swap, AT_FDCWD, with, RENAME_EXCHANGE) == 0
                         ? std::string("exchanged")
                         : std::string("exchange failed: ") + std::strerror(errno));
        }
    }
    errno = saved;
    return refused;
}

mode_t modeOf(int flags, va_list& rest) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

template <typename Real>
Real real(const char* name) {
    return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

using OpenReal = int (*)(const char*, int, ...);
using OpenAtReal = int (*)(int, const char*, int, ...);

int refuse(int error) {
    errno = error;
    return -1;
}

}  // namespace

// Every way in by name; the fortified ones (__open_2) take no mode.
#define WELKA_OPEN(symbol)                                                            \
    extern "C" int symbol(const char* path, int flags, ...) {                         \
        va_list rest;                                                                 \
        va_start(rest, flags);                                                        \
        const mode_t mode = modeOf(flags, rest);                                      \
        va_end(rest);                                                                 \
        if (const int error = before(AT_FDCWD, path); error != 0)                     \
            return refuse(error);                                                     \
        static const OpenReal next = real<OpenReal>(#symbol);                         \
        return next(path, flags, mode);                                               \
    }
#define WELKA_OPENAT(symbol)                                                          \
    extern "C" int symbol(int folder, const char* path, int flags, ...) {             \
        va_list rest;                                                                 \
        va_start(rest, flags);                                                        \
        const mode_t mode = modeOf(flags, rest);                                      \
        va_end(rest);                                                                 \
        if (const int error = before(folder, path); error != 0)                       \
            return refuse(error);                                                     \
        static const OpenAtReal next = real<OpenAtReal>(#symbol);                     \
        return next(folder, path, flags, mode);                                       \
    }
#define WELKA_OPEN_2(symbol)                                                          \
    extern "C" int symbol(const char* path, int flags) {                              \
        if (const int error = before(AT_FDCWD, path); error != 0)                     \
            return refuse(error);                                                     \
        static const auto next = real<int (*)(const char*, int)>(#symbol);            \
        return next(path, flags);                                                     \
    }
#define WELKA_OPENAT_2(symbol)                                                        \
    extern "C" int symbol(int folder, const char* path, int flags) {                  \
        if (const int error = before(folder, path); error != 0)                       \
            return refuse(error);                                                     \
        static const auto next = real<int (*)(int, const char*, int)>(#symbol);       \
        return next(folder, path, flags);                                             \
    }

WELKA_OPEN(open)
WELKA_OPEN(open64)
WELKA_OPENAT(openat)
WELKA_OPENAT(openat64)
WELKA_OPEN_2(__open_2)
WELKA_OPEN_2(__open64_2)
WELKA_OPENAT_2(__openat_2)
WELKA_OPENAT_2(__openat64_2)
