#include "runtime/WholeFile.h"

#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"
#include "runtime/WholeFileCalls.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace wholefile {

namespace {

int reserveSpace(int fd, off_t size) {
    while (::fallocate(fd, 0, 0, size) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace

DiskCalls diskCalls{reserveSpace, ::write, ::close};

}  // namespace wholefile

namespace {

using Part = FileFailure::Part;
using Old = FileFailure::Old;

FileFailure notRegular(mode_t kind, bool viaLink) {
    FileFailure failure = FileFailure::Of(Part::NotRegular, 0);
    failure.kind = kind & S_IFMT;
    failure.viaLink = viaLink;
    return failure;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string lastName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `leaf` in the folder of `path`.
std::string besideName(const std::string& path, const std::string& leaf) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? leaf : path.substr(0, slash + 1) + leaf;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A lock on the whole file, taken without waiting: 0, or the errno.
int lockWhole(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool heldByOther(int error) { return error == EAGAIN || error == EACCES; }

// Opened without waiting for the other end of a pipe; the descriptor then
// blocks as usual.
int openNow(int dir, const std::string& path, int flags) {
    const int fd = ::openat(dir, path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// `done` counts the bytes that reached the file.
int writeAll(int fd, std::string_view data, std::size_t* done = nullptr) {
    while (!data.empty()) {
        const ssize_t written = wholefile::diskCalls.write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
        if (done != nullptr)
            *done += static_cast<std::size_t>(written);
    }
    return 0;
}

int closeChecked(int fd, int error) {
    if (wholefile::diskCalls.close(fd) != 0 && error == 0)
        return errno;
    return error;
}

// On the disk, and as long as what was written.
int flushAndCheck(int fd, std::size_t size) {
    if (::fsync(fd) != 0)
        return errno;
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        return errno;
    return written.st_size == static_cast<off_t>(size) ? 0 : EIO;
}

// A device or a pipe the user named: it takes the bytes as they come. A
// pipe nobody reads refuses (ENXIO) instead of making the program wait.
int writeDirect(int dir, const std::string& path, std::string_view data) {
    const int fd = openNow(dir, path, O_WRONLY);
    if (fd < 0)
        return errno;
    return closeChecked(fd, writeAll(fd, data));
}

// Room for `size` bytes from the start of the file, taken before its first
// byte changes, so that a full disk, a quota or a size limit refuses the
// write while the file is whole. A file system that cannot reserve (a
// network mount, FAT) is not risked: the C library's stand-in there would
// write into the file, and the disk's answer would come only after it.
// A failed reservation leaves the file at its old size.
int reserveInPlace(int fd, off_t oldSize, std::size_t size, FileFailure& failure) {
    if (size == 0)
        return 0;
    // The room an old file already has passes the reservation, but not a
    // size limit (ulimit -f) below the new size.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    const int error = wholefile::diskCalls.reserve(fd, static_cast<off_t>(size));
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
        failure.unreserved = true;
    struct stat now {};
    if (error != 0 && ::fstat(fd, &now) == 0 && now.st_size != oldSize && ::ftruncate(fd, oldSize) != 0)
        failure.old = Old::Incomplete;
    return error;
}

// For a file the user may write in a folder that will not take its
// replacement: the file itself is written. Returns 0, or the errno with
// `failure.old` telling whether the file was kept or is now incomplete.
int writeInPlace(int dir, const std::string& path, std::string_view data, FileFailure& failure) {
    failure.old = Old::Kept;
    const int fd = openNow(dir, path, O_WRONLY | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    struct stat opened {};
    int error = ::fstat(fd, &opened) != 0 ? errno : S_ISREG(opened.st_mode) ? 0 : EINVAL;
    if (error == 0)
        error = reserveInPlace(fd, opened.st_size, data.size(), failure);
    if (error != 0)
        return closeChecked(fd, error);
    std::size_t written = 0;
    error = writeAll(fd, data, &written);
    if (error != 0 && written == 0) {
        // Nothing changed but the room reserved behind the old end.
        if (::ftruncate(fd, opened.st_size) != 0)
            failure.old = Old::Incomplete;
        return closeChecked(fd, error);
    }
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(data.size())) != 0)
        error = errno;
    if (error == 0)
        error = flushAndCheck(fd, data.size());
    // Once flushed and checked, the file holds the new bytes whatever the
    // close says.
    wholefile::diskCalls.close(fd);
    if (error != 0)
        failure.old = Old::Incomplete;
    return error;
}

// After the folder refused the file's replacement (`failure`): the file
// itself is written, or the failure tells why not and what became of it.
FileFailure writtenInPlace(int dir, const std::string& path, std::string_view data, FileFailure failure,
                           Part part) {
    failure.fileError = writeInPlace(dir, path, data, failure);
    if (failure.fileError == 0)
        return {};
    failure.part = part;
    return failure;
}

// `path` as the user named it (or the link's target).
FileFailure refusedFolder(const std::string& path, int error) {
    FileFailure failure = FileFailure::Of(Part::Folder, error);
    failure.folder = folderOf(path);
    return failure;
}

constexpr std::size_t kRandomLetters = 6;

std::string randomLetters() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLetters];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    std::string letters;
    for (unsigned char byte : bytes)
        letters += kLetters[byte % (sizeof kLetters - 1)];
    return letters;
}

struct Temporary {
    int fd = -1;
    std::string path;
};

// A new file beside `target` under a name of the writer's own, made
// exclusively (never through anything already there) with the umask's
// mode, and locked until it is renamed or removed, so that a start-up
// cleaning up after crashed writes leaves it alone. Returns 0 or the errno.
int makeTemporary(int dir, const std::string& target, Temporary& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = besideName(target, std::string(kUnfinishedWriteMark) + randomLetters());
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // A clean-up may have taken the file between its making and the
        // lock: then it is gone, or about to be, and another name is tried.
        // Where the file system has no locks, the clean-up takes none either.
        struct stat own {};
        struct stat there {};
        if (heldByOther(lockWhole(fd, F_WRLCK)) || ::fstat(fd, &own) != 0 ||
            ::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(own, there)) {
            ::close(fd);
            continue;
        }
        temporary = {fd, name};
        return 0;
    }
    return EEXIST;
}

struct KindName {
    const char* nominative;
    const char* dative;
};

KindName kindName(mode_t kind) {
    switch (kind) {
    case S_IFLNK: return {"eine symbolische Verknüpfung", "einer symbolischen Verknüpfung"};
    case S_IFIFO: return {"eine benannte Pipe (FIFO)", "einer benannten Pipe (FIFO)"};
    case S_IFCHR:
    case S_IFBLK: return {"eine Gerätedatei", "einer Gerätedatei"};
    case S_IFDIR: return {"ein Verzeichnis", "einem Verzeichnis"};
    case S_IFSOCK: return {"ein Socket", "einem Socket"};
    default: return {"eine besondere Datei", "einer besonderen Datei"};
    }
}

// What became of a file written in place that failed, after ", und ".
std::string inPlaceCause(const FileFailure& failure) {
    if (failure.unreserved)
        return "die Datei selbst wird nicht beschrieben, weil das Dateisystem den Platz dafür nicht im Voraus "
               "reservieren kann; sie bleibt unverändert";
    if (failure.old == Old::Incomplete)
        return "beim Beschreiben der Datei selbst trat ein Fehler auf (" + SystemCause(failure.fileError) +
               "); die Datei ist jetzt unvollständig";
    return "die Datei selbst kann nicht beschrieben werden (" + SystemCause(failure.fileError) +
           "); sie bleibt unverändert";
}

// After the cause of a write that left the old file as it was.
std::string keptNote(const FileFailure& failure) {
    return failure.old == Old::Kept ? "; die Datei bleibt unverändert" : "";
}

}  // namespace

std::string KindName(mode_t kind) { return kindName(kind).nominative; }

std::string FailureCause(const FileFailure& failure) {
    switch (failure.part) {
    case Part::None: return {};
    case Part::File: return SystemCause(failure.error) + keptNote(failure);
    case Part::Folder:
        return "Im Ordner „" + failure.folder + "“ kann keine neue Datei angelegt werden: " + SystemCause(failure.error) +
               keptNote(failure);
    case Part::FolderAndFile:
        return "Im Ordner „" + failure.folder + "“ kann keine neue Datei angelegt werden (" +
               SystemCause(failure.error) + "), und " + inPlaceCause(failure);
    case Part::ReplaceAndFile:
        return "Im Ordner „" + failure.folder + "“ darf die Datei nicht ersetzt werden (" + SystemCause(failure.error) +
               "), und " + inPlaceCause(failure);
    case Part::NotRegular:
        if (!failure.viaLink)
            return std::string("Das ist keine gewöhnliche Datei, sondern ") + kindName(failure.kind).nominative +
                   (failure.kind == S_IFIFO && failure.error == ENXIO ? ", die niemand liest" : "");
        if (failure.kind == 0)
            return "Die Verknüpfung führt zu keiner vorhandenen Datei";
        return std::string("Die Verknüpfung führt nicht zu einer gewöhnlichen Datei, sondern zu ") +
               kindName(failure.kind).dative;
    case Part::OthersLink:
        return (failure.viaLink ? "Die Verknüpfung führt über die symbolische Verknüpfung „" + failure.link +
                                      "“ des Benutzers "
                                : std::string("Das ist eine symbolische Verknüpfung des Benutzers ")) +
               UserName(failure.owner) +
               "; das Programm folgt einer Verknüpfung nur, wenn sie dem Verwalter (root) oder dem Benutzer selbst "
               "gehört, und hat nichts geschrieben";
    }
    return {};
}

bool IsUnfinishedWriteName(std::string_view name) {
    if (name.size() != kUnfinishedWriteMark.size() + kRandomLetters ||
        name.substr(0, kUnfinishedWriteMark.size()) != kUnfinishedWriteMark)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kUnfinishedWriteMark.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

FileFailure WriteWholeFile(const std::string& path, std::string_view data, Links links,
                           const PrepareNewFile& prepare, int dir) {
    const std::string name = dir == AT_FDCWD ? path : lastName(path);
    // The folder and the name written there: the path's own, or those a
    // followed link leads to.
    int at = dir;
    std::string target = name;
    bool viaLink = false;
    OpenFolder linked;
    struct stat seen {};
    const bool exists = ::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return FileFailure::OfFile(errno);
    if (exists && S_ISLNK(seen.st_mode)) {
        if (links == Links::Refuse)
            return notRegular(S_IFLNK, false);
        linked.reset(dir == AT_FDCWD ? ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                                     : ::fcntl(dir, F_DUPFD_CLOEXEC, 0));
        if (linked.fd() < 0)
            return FileFailure::OfFile(errno);
        target = lastName(name);
        if (const FileFailure refused = FollowAdministratorsLinks(linked, target, seen, path))
            return refused.part == Part::File && refused.error == ENOENT ? notRegular(0, true) : refused;
        if (!S_ISREG(seen.st_mode))
            return notRegular(seen.st_mode, true);
        // Written beside the link's target, which the link keeps showing.
        at = linked.fd();
        viaLink = true;
    }
    if (exists && S_ISDIR(seen.st_mode))
        return FileFailure::OfFile(EISDIR);
    if (exists && !S_ISREG(seen.st_mode)) {
        if (links == Links::Refuse)
            return notRegular(seen.st_mode, false);
        const int error = writeDirect(dir, target, data);
        // A pipe nobody reads and a socket refuse to be opened (ENXIO):
        // told by what they are, not by the system's word for it.
        if (error == ENXIO && (S_ISFIFO(seen.st_mode) || S_ISSOCK(seen.st_mode))) {
            FileFailure failure = notRegular(seen.st_mode, false);
            failure.error = error;
            return failure;
        }
        return FileFailure::OfFile(error);
    }
    const auto kept = [exists](FileFailure failure) {
        if (exists)
            failure.old = Old::Kept;
        return failure;
    };
    // A file the user may not write is kept, as the owner meant it.
    if (exists && ::faccessat(at, target.c_str(), W_OK, AT_EACCESS) != 0)
        return kept(FileFailure::OfFile(errno));
    // A file someone made writable for the user where he may not replace it
    // is written in place: in a folder he may not write (an output file an
    // administrator prepared), or another user's file in a sticky folder.
    const bool inPlaceAllowed = exists && links == Links::FollowToRegular;
    const auto refusesReplacing = [](int error) { return error == EACCES || error == EPERM; };
    const std::string shown = viaLink ? PathInFolder(at, target) : path;

    Temporary temporary;
    if (const int error = makeTemporary(at, target, temporary)) {
        if (inPlaceAllowed && refusesReplacing(error))
            return writtenInPlace(at, target, data, refusedFolder(shown, error), Part::FolderAndFile);
        return kept(refusedFolder(shown, error));
    }
    // Mode and group before the first byte, so that what a killed write
    // leaves is already the shared folder's to clean up.
    int error = exists && ::fchmod(temporary.fd, seen.st_mode & 0777) != 0 ? errno : 0;
    if (error == 0 && prepare)
        prepare(temporary.fd);
    if (error == 0)
        error = writeAll(temporary.fd, data);
    if (error == 0)
        error = flushAndCheck(temporary.fd, data.size());
    // Renamed and removed while still locked.
    const bool renamed = error == 0 && ::renameat(at, temporary.path.c_str(), at, target.c_str()) == 0;
    bool renameRefused = false;
    if (error == 0 && !renamed) {
        error = errno;
        renameRefused = refusesReplacing(error);
    }
    if (!renamed)
        ::unlinkat(at, temporary.path.c_str(), 0);
    // Flushed and checked before the rename: a close that fails after it
    // takes nothing back, and one that fails after a failure adds nothing.
    wholefile::diskCalls.close(temporary.fd);
    if (renamed)
        return {};
    if (inPlaceAllowed && renameRefused)
        return writtenInPlace(at, target, data, refusedFolder(shown, error), Part::ReplaceAndFile);
    return kept(FileFailure::OfFile(error));
}

FileFailure ReadFileStart(const std::string& path, Links links, std::size_t limit, std::string& data, bool& more,
                          int folder) {
    data.clear();
    more = false;
    const std::string name = folder == AT_FDCWD ? path : lastName(path);
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return FileFailure::OfFile(errno);
    const bool viaLink = S_ISLNK(seen.st_mode);
    if (viaLink) {
        if (links == Links::Refuse)
            return notRegular(S_IFLNK, false);
        if (::fstatat(folder, name.c_str(), &seen, 0) != 0)
            return errno == ENOENT ? notRegular(0, true) : FileFailure::OfFile(errno);
    }
    if (S_ISDIR(seen.st_mode))
        return FileFailure::OfFile(EISDIR);
    if (!S_ISREG(seen.st_mode))
        return notRegular(seen.st_mode, viaLink);
    // Checked again on what was opened, which may have been swapped meanwhile.
    const int fd = openNow(folder, name, O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return errno == ELOOP && links == Links::Refuse ? notRegular(S_IFLNK, false) : FileFailure::OfFile(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return FileFailure::OfFile(error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notRegular(opened.st_mode, viaLink);
    }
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
        return FileFailure::OfFile(error);
    }
    more = data.size() > limit;
    data.resize(std::min(data.size(), limit));
    return {};
}

bool RemoveUnfinishedWrite(const std::string& path, int folder) {
    const std::string name = folder == AT_FDCWD ? path : lastName(path);
    if (!IsUnfinishedWriteName(lastName(path)))
        return false;
    const int fd = openNow(folder, name, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The lock shuts out a write that is still going (or has only just
    // made the file); the file is removed only as the one that was locked.
    struct stat opened {};
    struct stat there {};
    const bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockWhole(fd, F_RDLCK) == 0 &&
                         ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                         sameFile(opened, there) && ::unlinkat(folder, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace rt
