/*
 * Steps through a path name by name with calls relative to a folder held open. Next takes a name
 * from the queue and looks at its entry; the caller then picks Enter, Follow or Make, or stops.
 * Enter and Follow compare what they find with what Next saw and fail with EAGAIN if it was
 * replaced. Follow puts a link's names at the front of the queue, so the caller goes on with Next.
 */
#include "platform/steps/Walk.h"

#include "platform/steps/Look.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace steps {

namespace {

// As the kernel's own limit on links met in one path.
constexpr int kMaxLinkHops = 40;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "/a/b" gives "/a", and both "/a" and "/" give "/", so ".." at the root stays there.
std::string parentOf(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

}  // namespace

Walk::Walk(const std::string& path) {
    const std::vector<std::string> names = rt::PathNames(path);
    rest_.assign(names.begin(), names.end());
    if (path.empty() || path.front() != '/')
        error_ = ENOENT;
    else if (!toRoot())
        error_ = errno;
}

Walk::Walk(rt::OpenFolder from, const struct stat& seen, const std::string& fromPath, std::vector<std::string> rest)
    : rest_(rest.begin(), rest.end()), folder_(std::move(from)), folderSeen_(seen), folderPath_(fromPath) {
    if (!Held())
        error_ = EBADF;
}

bool Walk::toRoot() {
    folder_.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    folderPath_.assign(1, '/');   // not = "/": GCC 12 warns wrongly on that
    if (folder_.fd() >= 0 && ::fstat(folder_.fd(), &folderSeen_) == 0)
        return true;
    // With no folder held, Held() is false and Next stops, even if names are left.
    folder_.reset(-1);
    return false;
}

bool Walk::Next() {
    if (rest_.empty() || !Held())
        return false;
    name_ = rest_.front();
    rest_.pop_front();
    seen_ = {};
    exists_ = ::fstatat(folder_.fd(), name_.c_str(), &seen_, AT_SYMLINK_NOFOLLOW) == 0;
    error_ = exists_ ? 0 : errno;
    // A missing entry leaves a zeroed stat, which Doubt::EntryExists recognises by its mode of 0.
    // The step still counts, so the caller can judge the gap or fill it with Make.
    if (!exists_)
        seen_ = {};
    return true;
}

std::string Walk::EntryPath() const { return folderPath_ == "/" ? "/" + name_ : folderPath_ + "/" + name_; }

// The folder, its path and its stat change only after all checks have passed, so after a failure
// the walk still stands where it was.
bool Walk::Enter() {
    if (name_ == ".")
        return true;
    rt::OpenFolder next(::openat(folder_.fd(), name_.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {};
    if (next.fd() < 0 || ::fstat(next.fd(), &held) != 0)
        return false;
    if (!sameFile(seen_, held)) {
        errno = EAGAIN;
        return false;
    }
    // A folder the run holds under this name must be the one met here.
    const std::string path = name_ == ".." ? parentOf(folderPath_) : EntryPath();
    if (HeldElsewhere(path, held)) {
        errno = EAGAIN;
        return false;
    }
    folderPath_ = path;
    folder_ = std::move(next);
    folderSeen_ = held;
    return true;
}

// The new folder is looked at again because Enter compares against seen_; with the zeroed stat of
// a missing entry it would fail with EAGAIN.
bool Walk::Make(mode_t mode) {
    if (::mkdirat(folder_.fd(), name_.c_str(), mode) != 0 ||
        ::fstatat(folder_.fd(), name_.c_str(), &seen_, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    exists_ = true;
    error_ = 0;
    return true;
}

Walk::Followed Walk::Follow() {
    // Counts over the whole walk: the 40th link is followed, the 41st is refused.
    if (++hops_ > kMaxLinkHops)
        return Followed::TooMany;
    std::vector<char> text(static_cast<std::size_t>(seen_.st_size > 0 ? seen_.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(folder_.fd(), name_.c_str(), text.data(), text.size());
    struct stat again {};
    // A link is never changed in place, only replaced.
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size() ||
        ::fstatat(folder_.fd(), name_.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(again, seen_) ||
        again.st_uid != seen_.st_uid) {
        errno = length == 0 ? ENOENT : EAGAIN;
        return Followed::Unreadable;
    }
    const std::string target(text.data(), static_cast<std::size_t>(length));
    if (target.front() == '/' && !toRoot())
        return Followed::Unreadable;
    const std::vector<std::string> names = rt::PathNames(target);
    // With "c" left and a link to "../b" met in "/a", the queue becomes "..", "b", "c" and the
    // walk goes on to "/b/c". An absolute text has moved the walk to "/" first.
    rest_.insert(rest_.begin(), names.begin(), names.end());
    return Followed::Yes;
}

}  // namespace steps
