#include "platform/dao/DaoInternal.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

// The engine opens its journal (and any other file it makes beside the
// database) by name at each transaction, following links and waiting on
// pipes, and as root gives a new journal the database's owner and mode. A
// member of the data folder's group may plant anything under those names, so
// every open the engine makes of a database we opened, or of a file named
// after it, goes through here: no link is followed in the last name, and only
// a regular file is used; beside the database only one with a single name.
// A session whose name has come to lead to another file (replaced by a copy,
// or a restore) looks for, opens and deletes nothing beside that name: what
// lies there belongs to the users of the other file.
namespace dao::detail {

namespace {

using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using StatCall = int (*)(const char*, struct stat*);
using UnlinkCall = int (*)(const char*);

OpenCall engineOpen = nullptr;
AccessCall engineAccess = nullptr;
StatCall engineStat = nullptr;
StatCall engineLstat = nullptr;
UnlinkCall engineUnlink = nullptr;
// What the last refused open on this thread was. Plain pointers, never
// destroyed with the thread's objects: another thread may still be inside
// the engine while the process ends.
thread_local PlantedFile* lastPlanted = nullptr;
thread_local RefusedFile* lastRefused = nullptr;
thread_local NamesRefusal* lastNames = nullptr;
thread_local UnmadeFile* lastUnmade = nullptr;
thread_local MovedRefusal* lastMoved = nullptr;
// The journal beside a database with several names that an opening has
// found to be one this program made while the file had one name.
thread_local FileId allowedJournal{};
// The database file the engine opened last on this thread.
thread_local FileId openedDatabase{};

template <typename Record>
void remember(Record*& last, Record record) {
    delete last;
    last = new Record(std::move(record));
}

template <typename Record>
std::optional<Record> takeOnce(Record*& last) {
    std::optional<Record> taken;
    if (last != nullptr)
        taken = std::move(*last);
    delete last;
    last = nullptr;
    return taken;
}

// What tells a journal from a file given its number after it was deleted:
// its birth time, or else its generation, where the file system keeps one.
// A file's time of change and size move while it is written.
struct Birth {
    char kind = '-';   // 'b' birth time, 'g' generation, '-' neither
    unsigned long long first = 0, second = 0;
};

// Of the open file `fd`, or, without one, of the file `path` names.
Birth birthOf(int fd, const char* path) {
    struct statx seen {};
    const int looked = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &seen)
                               : ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &seen);
    if (looked == 0 && (seen.stx_mask & STATX_BTIME) != 0)
        return {'b', static_cast<unsigned long long>(seen.stx_btime.tv_sec), seen.stx_btime.tv_nsec};
    // The system writes an int where its declaration says long.
    long generation = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        return {'g', static_cast<unsigned int>(generation), 0};
    return {};
}

// One line of fixed length, so that a new one covers the last. The line of
// an earlier version, without the journal's birth, is shorter.
std::string journalRecord(const FileId& database, const FileId& journal, const Birth& birth) {
    char line[160];
    std::snprintf(line, sizeof line, "welka-journal2 %016llx %016llx %016llx %016llx %c %016llx %016llx\n",
                  static_cast<unsigned long long>(database.device), static_cast<unsigned long long>(database.inode),
                  static_cast<unsigned long long>(journal.device), static_cast<unsigned long long>(journal.inode),
                  birth.kind, birth.first, birth.second);
    return line;
}

std::string earlierJournalRecord(const FileId& database, const FileId& journal) {
    char line[96];
    std::snprintf(line, sizeof line, "welka-journal %016llx %016llx %016llx %016llx\n",
                  static_cast<unsigned long long>(database.device), static_cast<unsigned long long>(database.inode),
                  static_cast<unsigned long long>(journal.device), static_cast<unsigned long long>(journal.inode));
    return line;
}

// A session's file as it was opened, and the journal it made itself.
struct Watch {
    sqlite3* db = nullptr;
    std::string database;   // as the engine names it
    FileId file;
    FileId journal;
    bool change = false;   // the running statement is part of a change
};

struct Guarded {
    std::mutex mutex;
    std::vector<std::string> databases;   // as the engine names them
    std::vector<std::unique_ptr<Watch>> watches;
};

// The session whose statement runs on this thread.
thread_local Watch* current = nullptr;

// Never freed: another thread may still open a journal through here while
// the process ends and statics are destroyed.
Guarded& guarded() {
    static Guarded* const list = new Guarded;
    return *list;
}

enum class Role { Other, Database, Beside };

struct Named {
    Role role = Role::Other;
    std::string database;   // the database it is, or lies beside
};

Named roleOf(const char* path) {
    const std::string_view name(path);
    Guarded& list = guarded();
    const std::lock_guard<std::mutex> lock(list.mutex);
    for (const std::string& database : list.databases) {
        if (name == database)
            return {Role::Database, database};
        // The journal, -wal, -shm and super-journals are all named so.
        if (name.size() > database.size() + 1 && name.substr(0, database.size()) == database &&
            name[database.size()] == '-')
            return {Role::Beside, database};
    }
    return {};
}

FileId idOf(const struct stat& file) { return {file.st_dev, file.st_ino}; }

// Whether the name still leads to the file the session opened.
bool leadsToOpened(const Watch& watch) {
    struct stat now {};
    return engineStat(watch.database.c_str(), &now) == 0 && idOf(now) == watch.file;
}

// Whether `path` is the current session's database, or a name beside it,
// while that name leads to another file; remembered for the message.
bool besideMoved(const char* path) {
    if (current == nullptr)
        return false;
    const std::string_view name(path);
    const std::string& database = current->database;
    const bool beside = name == database || (name.size() > database.size() + 1 &&
                                             name.substr(0, database.size()) == database && name[database.size()] == '-');
    if (!beside || leadsToOpened(*current))
        return false;
    remember(lastMoved, MovedRefusal{QString::fromStdString(database), current->change});
    return true;
}

// The engine's look at `path` (access, stat, lstat), which finds nothing
// beside a name that leads elsewhere.
template <auto& engineCall, typename Argument>
int lookUnlessMoved(const char* path, Argument argument) {
    if (besideMoved(path)) {
        errno = ENOENT;
        return -1;
    }
    return engineCall(path, argument);
}

// The session's own journal goes when its transaction ends, whatever the
// name of the database leads to now; any other is another file's.
int unlinkUnlessMoved(const char* path) {
    if (current != nullptr && current->journal != FileId{}) {
        struct stat named {};
        if (engineLstat(path, &named) == 0 && idOf(named) == current->journal) {
            // Once gone its number may come to another user's journal.
            current->journal = {};
            return engineUnlink(path);
        }
    }
    if (besideMoved(path)) {
        errno = EPERM;
        return -1;
    }
    return engineUnlink(path);
}

bool isJournal(const char* path, const Named& named) {
    return named.role == Role::Beside && std::string_view(path) == named.database + "-journal";
}

// The engine makes the journal at the start of every change, before it
// writes anything into the database, and only once it has found that the
// name still leads to the file it opened. The change is refused when the
// file has more than one name.
bool refusedChange(const char* path, int flags, const Named& named) {
    if ((flags & O_CREAT) == 0 || !isJournal(path, named))
        return false;
    struct stat database {};
    if (::stat(named.database.c_str(), &database) != 0 || database.st_nlink == 1)
        return false;
    remember(lastNames, NamesRefusal{QString::fromStdString(named.database), database.st_nlink});
    return true;
}

std::string lockOf(const std::string& database) { return database + ".lock"; }

// What the lock file records of the journal this program made last, so
// that an opening can tell it from one of a version that let another name
// save beside it. A lock file that is not ours alone is left untouched.
void recordJournal(const std::string& database, int journalFd) {
    struct stat journal {};
    struct stat file {};
    if (::fstat(journalFd, &journal) != 0 || ::stat(database.c_str(), &file) != 0)
        return;
    const int fd = ::open(lockOf(database).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat lock {};
    if (::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_nlink == 1) {
        const std::string record = journalRecord(idOf(file), idOf(journal), birthOf(journalFd, nullptr));
        if (::pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
            // Without the record the journal counts as one of an older
            // version: the opening refuses rather than rolls it back.
        }
    }
    ::close(fd);
}

int openAndRecordJournal(const char* path, int flags, int mode) {
    const Named which = roleOf(path);
    const Role role = which.role;
    if (role == Role::Other)
        return engineOpen(path, flags, mode);
    if (besideMoved(path)) {
        errno = EPERM;
        return -1;
    }
    if (refusedChange(path, flags, which)) {
        errno = EPERM;
        return -1;
    }
    // Without waiting, in case someone put a pipe there.
    const int fd = engineOpen(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        const int error = errno;
        // A name this user may not open is told by what it is, where that
        // is no file of ours.
        struct stat named {};
        if (error == ELOOP)
            remember(lastPlanted, PlantedFile{QString::fromUtf8(path), S_IFLNK, 1});
        else if (error != ENOENT && ::lstat(path, &named) == 0 &&
                 (!S_ISREG(named.st_mode) || (role == Role::Beside && named.st_nlink != 1)))
            remember(lastPlanted, PlantedFile{QString::fromUtf8(path), named.st_mode & S_IFMT, named.st_nlink});
        // Another user's journal this one may not open: the engine takes
        // it for one to roll back, and fails.
        else if (error == EACCES && role == Role::Beside && ::lstat(path, &named) == 0)
            remember(lastRefused, RefusedFile{QString::fromUtf8(path), named});
        // The engine then tries to open it for reading, which tells only
        // that it is missing.
        if ((flags & O_CREAT) != 0 && role == Role::Beside)
            remember(lastUnmade, UnmadeFile{QString::fromUtf8(path), error});
        errno = error;
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // A second name of the database is refused by the opening; one of the
    // journal may be a file anywhere, but for the journal this program made,
    // which a copy of the folder made with hard links shares.
    const bool allowed = isJournal(path, which) && (flags & O_CREAT) == 0 && idOf(opened) == allowedJournal;
    if (!S_ISREG(opened.st_mode) || (role == Role::Beside && opened.st_nlink != 1 && !allowed)) {
        ::close(fd);
        remember(lastPlanted, PlantedFile{QString::fromUtf8(path), opened.st_mode & S_IFMT, opened.st_nlink});
        errno = EPERM;
        return -1;
    }
    if ((flags & O_CREAT) != 0 && isJournal(path, which)) {
        recordJournal(which.database, fd);
        if (current != nullptr)
            current->journal = idOf(opened);
    }
    if (role == Role::Database)
        openedDatabase = idOf(opened);
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

sqlite3_vfs* installGuard() {
    static sqlite3_vfs* const vfs = [] {
        sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
        const auto hook = [found](const char* name, auto& engine, auto replacement) {
            engine = reinterpret_cast<std::remove_reference_t<decltype(engine)>>(found->xGetSystemCall(found, name));
            found->xSetSystemCall(found, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
        };
        hook("open", engineOpen, openAndRecordJournal);
        hook("access", engineAccess, lookUnlessMoved<engineAccess, int>);
        hook("stat", engineStat, lookUnlessMoved<engineStat, struct stat*>);
        hook("lstat", engineLstat, lookUnlessMoved<engineLstat, struct stat*>);
        hook("unlink", engineUnlink, unlinkUnlessMoved);
        return found;
    }();
    return vfs;
}

}  // namespace

QString GuardEngineFiles(const QString& path) {
    sqlite3_vfs* vfs = installGuard();
    const QByteArray given = path.toUtf8();
    std::vector<char> full(static_cast<size_t>(vfs->mxPathname) + 1, '\0');
    if (vfs->xFullPathname(vfs, given.constData(), vfs->mxPathname + 1, full.data()) != SQLITE_OK)
        return path;
    const std::string name(full.data());
    {
        Guarded& list = guarded();
        const std::lock_guard<std::mutex> lock(list.mutex);
        if (std::find(list.databases.begin(), list.databases.end(), name) == list.databases.end())
            list.databases.push_back(name);
    }
    return QString::fromStdString(name);
}

std::optional<PlantedFile> TakePlantedFile() { return takeOnce(lastPlanted); }

std::optional<RefusedFile> TakeRefusedFile() { return takeOnce(lastRefused); }

std::optional<NamesRefusal> TakeNamesRefusal() { return takeOnce(lastNames); }

std::optional<UnmadeFile> TakeUnmadeFile() { return takeOnce(lastUnmade); }

std::optional<MovedRefusal> TakeMovedRefusal() { return takeOnce(lastMoved); }

FileId TakeOpenedDatabase() { return std::exchange(openedDatabase, FileId{}); }

void WatchFile(sqlite3* db, const QString& engineName, const FileId& file) {
    auto watch = std::make_unique<Watch>();
    watch->db = db;
    watch->database = engineName.toStdString();
    watch->file = file;
    Guarded& list = guarded();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.watches.push_back(std::move(watch));
}

void UnwatchFile(sqlite3* db) {
    Guarded& list = guarded();
    const std::lock_guard<std::mutex> lock(list.mutex);
    if (current != nullptr && current->db == db)
        current = nullptr;
    std::erase_if(list.watches, [db](const std::unique_ptr<Watch>& watch) { return watch->db == db; });
}

EngineCall::EngineCall(sqlite3* db, Start start) : outer_(current) {
    Watch* watch = nullptr;
    {
        Guarded& list = guarded();
        const std::lock_guard<std::mutex> lock(list.mutex);
        for (const std::unique_ptr<Watch>& each : list.watches) {
            if (each->db == db)
                watch = each.get();
        }
    }
    takeOnce(lastMoved);
    if (watch != nullptr && start != Start::Continues) {
        if (!leadsToOpened(*watch))
            failMoved(QString::fromStdString(watch->database), start == Start::Change);
        watch->change = start == Start::Change;
    }
    current = watch;
}

EngineCall::~EngineCall() { current = static_cast<Watch*>(outer_); }

bool JournalRecorded(const QString& database, const struct stat& file, const QString& journalPath,
                     const struct stat& journal) {
    const int fd = ::open(lockOf(database.toStdString()).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                                                      O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string found(160, '\0');
    const ssize_t read = ::pread(fd, found.data(), found.size(), 0);
    ::close(fd);
    if (read <= 0)
        return false;
    found.resize(static_cast<size_t>(read));
    // A record an earlier version wrote knows the journal by its number alone.
    const std::string earlier = earlierJournalRecord(idOf(file), idOf(journal));
    if (found.starts_with("welka-journal "))
        return found.starts_with(earlier);
    const QByteArray name = QFile::encodeName(journalPath);
    const int opened = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // One this user may not read is known by its birth time alone.
    Birth birth = birthOf(-1, name.constData());
    if (opened >= 0) {
        struct stat now {};
        const bool same = ::fstat(opened, &now) == 0 && idOf(now) == idOf(journal);
        if (same)
            birth = birthOf(opened, nullptr);
        ::close(opened);
        if (!same)
            return false;
    }
    return found.starts_with(journalRecord(idOf(file), idOf(journal), birth));
}

RolledBackJournal::RolledBackJournal(const struct stat& journal) { allowedJournal = idOf(journal); }

RolledBackJournal::~RolledBackJournal() { allowedJournal = {}; }

}  // namespace dao::detail
