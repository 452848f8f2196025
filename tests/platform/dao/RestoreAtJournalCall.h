#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

// A restore that falls exactly as the engine makes the journal beside
// `database` (an open that creates it) or deletes it: `backup`, and the
// journal beside it where one lies there, take the database's names first,
// once, while this lives. Made after the process's first opening of a
// database, so that it runs ahead of the program's own look at each call.
class RestoreAtJournalCall {
public:
    enum class Call { Make, Delete };

    RestoreAtJournalCall(Call call, const QString& backup, const QString& database) {
        call_ = call;
        backup_ = QFile::encodeName(backup);
        database_ = QFile::encodeName(database);
        done_ = false;
        if (call == Call::Make) {
            realOpen = reinterpret_cast<OpenCall>(vfs()->xGetSystemCall(vfs(), "open"));
            vfs()->xSetSystemCall(vfs(), "open", reinterpret_cast<sqlite3_syscall_ptr>(open));
        } else {
            realUnlink = reinterpret_cast<UnlinkCall>(vfs()->xGetSystemCall(vfs(), "unlink"));
            vfs()->xSetSystemCall(vfs(), "unlink", reinterpret_cast<sqlite3_syscall_ptr>(unlink));
        }
    }
    ~RestoreAtJournalCall() {
        // Back to the calls found, never the engine's bare ones.
        if (call_ == Call::Make)
            vfs()->xSetSystemCall(vfs(), "open", reinterpret_cast<sqlite3_syscall_ptr>(realOpen));
        else
            vfs()->xSetSystemCall(vfs(), "unlink", reinterpret_cast<sqlite3_syscall_ptr>(realUnlink));
    }
    RestoreAtJournalCall(const RestoreAtJournalCall&) = delete;
    RestoreAtJournalCall& operator=(const RestoreAtJournalCall&) = delete;

    static bool done() { return done_; }

private:
    using OpenCall = int (*)(const char*, int, int);
    using UnlinkCall = int (*)(const char*);
    static inline OpenCall realOpen = nullptr;
    static inline UnlinkCall realUnlink = nullptr;
    static inline Call call_ = Call::Make;
    static inline QByteArray backup_, database_;
    static inline bool done_ = false;

    static sqlite3_vfs* vfs() { return sqlite3_vfs_find(nullptr); }

    static void restoreIfJournal(const char* path) {
        if (done_ || std::strcmp(path, (database_ + "-journal").constData()) != 0)
            return;
        done_ = true;
        std::rename(backup_.constData(), database_.constData());
        struct stat journal {};
        if (::lstat((backup_ + "-journal").constData(), &journal) == 0)
            std::rename((backup_ + "-journal").constData(), (database_ + "-journal").constData());
    }
    static int open(const char* path, int flags, int mode) {
        if ((flags & O_CREAT) != 0)
            restoreIfJournal(path);
        return realOpen(path, flags, mode);
    }
    static int unlink(const char* path) {
        restoreIfJournal(path);
        return realUnlink(path);
    }
};
