#include "runtime/WholeFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int writeDirect(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, data);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The mode a newly created file gets, or the one the replaced file had.
mode_t modeFor(const struct stat* existing) {
    if (existing)
        return existing->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int WriteWholeFile(const std::string& path, std::string_view data) {
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode))
        return writeDirect(path, data);

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, data);
    if (error == 0 && ::fchmod(fd, modeFor(exists ? &target : nullptr)) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    struct stat written {};
    if (error == 0 && ::fstat(fd, &written) != 0)
        error = errno;
    if (error == 0 && written.st_size != static_cast<off_t>(data.size()))
        error = EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

int ReadFileStart(const std::string& path, std::size_t limit, std::string& data, bool& more) {
    data.clear();
    more = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Read in pieces, so that a small file costs no buffer of the limit's
    // size; one byte beyond the limit tells whether the file goes on.
    constexpr std::size_t kPiece = 64 * 1024;
    int error = 0;
    while (data.size() <= limit) {
        const std::size_t had = data.size();
        data.resize(had + std::min(kPiece, limit + 1 - had));
        const ssize_t n = ::read(fd, data.data() + had, data.size() - had);
        if (n < 0 && errno == EINTR) {
            data.resize(had);
            continue;
        }
        if (n <= 0) {
            data.resize(had);
            if (n < 0)
                error = errno;
            break;
        }
        data.resize(had + static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error != 0) {
        data.clear();
        return error;
    }
    more = data.size() > limit;
    data.resize(std::min(data.size(), limit));
    return 0;
}

}  // namespace rt
