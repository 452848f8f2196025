#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdarg>

#include <sys/stat.h>
#include <sys/types.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

// A disk that fails every write to the database file with `error` while
// this lives: a change reaches its journal, and fails as the engine puts it
// into the file. The calls the engine makes after the failure may leave errno as
// they like, as the system's calls may when they succeed.
class FailingDisk {
public:
    explicit FailingDisk(const QString& database, int error = EIO) {
        failure = error;
        struct stat named {};
        ::stat(QFile::encodeName(database).constData(), &named);
        failingFile = named.st_ino;
        realWrite = reinterpret_cast<WriteCall>(vfs()->xGetSystemCall(vfs(), "pwrite64"));
        realFcntl = reinterpret_cast<FcntlCall>(vfs()->xGetSystemCall(vfs(), "fcntl"));
        vfs()->xSetSystemCall(vfs(), "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(write));
        vfs()->xSetSystemCall(vfs(), "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(fcntl));
    }
    ~FailingDisk() {
        vfs()->xSetSystemCall(vfs(), "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(realWrite));
        vfs()->xSetSystemCall(vfs(), "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(realFcntl));
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

private:
    using WriteCall = ssize_t (*)(int, const void*, size_t, off64_t);
    using FcntlCall = int (*)(int, int, ...);
    static inline WriteCall realWrite = nullptr;
    static inline FcntlCall realFcntl = nullptr;
    static inline ino_t failingFile = 0;
    static inline int failure = EIO;

    static sqlite3_vfs* vfs() { return sqlite3_vfs_find(nullptr); }
    static ssize_t write(int fd, const void* data, size_t size, off64_t at) {
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && opened.st_ino == failingFile) {
            errno = failure;
            return -1;
        }
        return realWrite(fd, data, size, at);
    }
    static int fcntl(int fd, int command, ...) {
        va_list rest;
        va_start(rest, command);
        void* argument = va_arg(rest, void*);
        va_end(rest);
        const int result = realFcntl(fd, command, argument);
        errno = EBADF;
        return result;
    }
};
