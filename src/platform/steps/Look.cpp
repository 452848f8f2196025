/*
 * Resolves a full path to one entry inside a folder that is held open, starting from the deepest
 * folder kept in a process-wide map. Hold fills that map, ReleaseHeld empties it, and one mutex
 * guards it. Look drives a Walk from there, following links and entering folders until the last
 * name is reached, and hands over the folder, the name in it and its stat. The functions after
 * Look build on that result; where they need the kernel again, they ask relative to the folder
 * held and not by the whole path.
 */
#include "platform/steps/Look.h"

#include "platform/steps/Walk.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace steps {

namespace {

std::mutex& heldLock() {
    static std::mutex lock;
    return lock;
}

// Callers take heldLock() first and keep it while they use an entry, since a Hold or ReleaseHeld
// in another thread could drop the descriptor under them.
std::map<std::string, rt::OpenFolder>& held() {
    static std::map<std::string, rt::OpenFolder> folders;
    return folders;
}

// "/a/b/c" as the walk names it: no empty names, no "." and no "..", which
// a held folder could not stand for.
bool plain(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    for (const std::string& name : rt::PathNames(path))
        if (name == "." || name == "..")
            return false;
    return true;
}

// With the names a, b and c, a count of 2 gives "/a/b" and a count of 0 gives "/". Walk spells its
// folder paths the same way, so both fit as keys of held().
std::string joined(const std::vector<std::string>& names, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path.append(1, '/').append(names[i]);
    if (path.empty())
        path.assign(1, '/');   // not = "/": GCC 12 warns wrongly on that
    return path;
}

// The walk to `path`, from the deepest folder held on it.
Walk walkTo(const std::string& path) {
    if (plain(path)) {
        const std::vector<std::string> names = rt::PathNames(path);
        const std::lock_guard<std::mutex> guard(heldLock());
        // The longest prefix is tried first: "/a/b/c", then "/a/b", "/a" and "/". The count starts
        // one too high because the loop test lowers it before the body runs.
        for (std::size_t count = names.size() + 1; count-- > 0;) {
            const auto found = held().find(joined(names, count));
            if (found == held().end())
                continue;
            // The walk gets its own duplicate, which stays open when the map entry is replaced or
            // released. The lock ends with this block and must not be held during the walk:
            // Walk::Enter takes it again through HeldElsewhere, and std::mutex is not recursive.
            rt::OpenFolder start(::fcntl(found->second.fd(), F_DUPFD_CLOEXEC, 0));
            struct stat seen {};
            // A held folder that cannot be copied or looked at is passed over, and the walk starts
            // from "/" instead.
            if (start.fd() < 0 || ::fstat(start.fd(), &seen) != 0)
                break;
            return Walk(std::move(start), seen, found->first,
                        std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(count), names.end()));
        }
    }
    return Walk(path);
}

// The folder the walk stands in, as the entry looked at.
Looked folderItself(Walk& walk) {
    // The name "." lets a later openat in the folder reach the folder itself, and AttributeOf
    // tests for it. The walk is spent afterwards, as its folder has moved into the result.
    Looked looked;
    looked.reached = walk.FolderPath();
    looked.seen = walk.FolderSeen();
    looked.name.assign(1, '.');   // not = ".": GCC 12 warns wrongly on that
    looked.folder = walk.TakeFolder();
    return looked;
}

}  // namespace

// The copy is independent of `fd`, which the caller still owns and may close. If the copy fails or
// the path is not plain, nothing is stored, an earlier entry stays, and the caller is not told.
void Hold(const std::string& path, int fd) {
    rt::OpenFolder copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (copy.fd() < 0 || !plain(path))
        return;
    const std::lock_guard<std::mutex> guard(heldLock());
    held()[path] = std::move(copy);
}

// Device and inode number identify the folder; the open descriptor keeps its inode number from
// being reused meanwhile. The answer is also false where nothing is held under `path` or the held
// folder cannot be looked at.
bool HeldElsewhere(const std::string& path, const struct stat& seen) {
    const std::lock_guard<std::mutex> guard(heldLock());
    const auto found = held().find(path);
    struct stat kept {};
    return found != held().end() && ::fstat(found->second.fd(), &kept) == 0 &&
           (kept.st_dev != seen.st_dev || kept.st_ino != seen.st_ino);
}

void ReleaseHeld() {
    const std::lock_guard<std::mutex> guard(heldLock());
    held().clear();
}

Looked Look(const std::string& path, bool followLast) {
    Looked looked;
    Walk walk = walkTo(path);
    if (!walk.Held()) {
        // An error of 0 would read as "seen" in Looked::Exists(), so a failure without a number
        // becomes ENOENT, here and below.
        looked.error = walk.Error() ? walk.Error() : ENOENT;
        return looked;
    }
    // No name is left before the first step when the path is "/" or is itself held.
    if (walk.Last())
        return folderItself(walk);
    while (walk.Next()) {
        if (!walk.Exists()) {
            looked.error = walk.Error();
            return looked;
        }
        const struct stat seen = walk.Seen();
        // A link in the middle is followed whatever `followLast` says, since the names after it
        // lie behind it. Follow puts the link's own names at the front, so the next pass takes up
        // the first of them.
        if (S_ISLNK(seen.st_mode) && (!walk.Last() || followLast)) {
            const Walk::Followed followed = walk.Follow();
            if (followed != Walk::Followed::Yes) {
                looked.error = followed == Walk::Followed::TooMany ? ELOOP : (errno ? errno : ENOENT);
                return looked;
            }
            // A link to "/" ends where the walk stands.
            if (walk.Last())
                return folderItself(walk);
            continue;
        }
        // A path that ends in "." or ".." names the folder that step reaches.
        if (walk.Last() && walk.Dot()) {
            if (!walk.Enter()) {
                looked.error = errno ? errno : ENOENT;
                return looked;
            }
            return folderItself(walk);
        }
        if (walk.Last()) {
            looked.reached = walk.EntryPath();
            looked.name = walk.Name();
            looked.seen = seen;
            looked.folder = walk.TakeFolder();
            return looked;
        }
        if (!S_ISDIR(seen.st_mode)) {
            looked.error = ENOTDIR;
            return looked;
        }
        if (!walk.Enter()) {
            looked.error = errno ? errno : ENOENT;
            return looked;
        }
    }
    looked.error = ENOENT;
    return looked;
}

int StatPath(const std::string& path, struct stat* seen, bool followLast) {
    const Looked looked = Look(path, followLast);
    if (!looked.Exists()) {
        errno = looked.error;
        return -1;
    }
    *seen = looked.seen;
    return 0;
}

rt::OpenFolder OpenPath(const std::string& path, bool followLast) {
    const Looked looked = Look(path, followLast);
    if (!looked.Exists()) {
        errno = looked.error;
        return rt::OpenFolder(-1);
    }
    // Look has already followed what was to be followed. O_NOFOLLOW with O_PATH opens a link
    // itself, so a link put there since is not followed either.
    return rt::OpenFolder(::openat(looked.folder.fd(), looked.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

std::string RealPath(const std::string& path) {
    const Looked looked = Look(path, true);
    return looked.Exists() ? looked.reached : std::string();
}

std::string LinkText(const std::string& path) {
    const Looked looked = Look(path, false);
    if (!looked.Exists() || !S_ISLNK(looked.seen.st_mode))
        return {};
    // The spare byte shows a cut text: a link of size 5 gets 6 bytes, and a result of 6 means it
    // may have grown, so the answer is empty. A reported size of 0 gets room for 4096.
    std::vector<char> text(static_cast<std::size_t>(looked.seen.st_size > 0 ? looked.seen.st_size : 4096) + 1);
    const ssize_t length = ::readlinkat(looked.folder.fd(), looked.name.c_str(), text.data(), text.size());
    return length > 0 && static_cast<std::size_t>(length) < text.size()
               ? std::string(text.data(), static_cast<std::size_t>(length))
               : std::string();
}

ssize_t AttributeOf(const std::string& path, const char* attribute, void* buffer, std::size_t size, bool followLast) {
    // This result must live until the attribute is read, because the path built below goes through
    // its open descriptor.
    const Looked looked = Look(path, followLast);
    if (!looked.Exists()) {
        errno = looked.error;
        return -1;
    }
    // The folder itself through its descriptor's own name, or one name
    // after it, not followed there.
    const std::string folder = rt::DescriptorPath(looked.folder.fd());
    if (looked.name == ".")
        return ::getxattr(folder.c_str(), attribute, buffer, size);
    const std::string entry = std::string(folder).append(1, '/').append(looked.name);
    return ::lgetxattr(entry.c_str(), attribute, buffer, size);
}

}  // namespace steps
