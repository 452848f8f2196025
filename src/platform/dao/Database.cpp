#include "platform/dao/DaoInternal.h"
#include "platform/dao/SharedFiles.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"
#include "runtime/WholeFile.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace dao {

using detail::fail;
using detail::failDamaged;
using detail::Statement;

namespace {

constexpr int kMaxSessions = 4096;
constexpr qint64 kPageSize = 1024;

// From exit() on, a database still open is left as a killed process leaves
// it: another thread may still be using it, and a close would race with
// that thread's transaction and could destroy the file. The next opening
// rolls back what was in progress, and the row locks end with the slot's
// lock in the lock file.
std::atomic<bool> processEnding{false};

void markProcessEnding() { processEnding = true; }

// The crypto library is kept from tearing itself down at exit: a thread
// still inside the engine, or a whole-file check beside an opening, would
// use its freed state and crash the process. Asked before the engine first
// keys a file: the first initialisation decides.
void prepareForExit() {
    static const bool prepared = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        return std::atexit(markProcessEnding) == 0;
    }();
    (void)prepared;
}

// Byte 0 of the lock file is the opening mode (shared readers, one
// exclusive writer); byte n is held by the session in slot n for as long
// as it is open, so its row locks count only while it lives. The locks
// belong to the open file, so they end with the process however it ends.
bool setLock(int fd, short type, off_t start) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool heldByOther(int fd, off_t start) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return true;   // cannot tell: count the holder as alive
    return lock.l_type != F_UNLCK;
}

QString passwordOf(const QString& connect) {
    // The first "pwd=" that opens the text or follows a ";", blanks allowed
    // before it; the password runs to the next ";".
    for (QStringView part : QStringView(connect).split(u';')) {
        const qsizetype i = detail::skipBlanks(part, 0);
        if (part.mid(i).startsWith(u"pwd=", Qt::CaseInsensitive))
            return part.mid(i + 4).toString();
    }
    return {};
}

void applyKey(sqlite3* db, const QString& password) {
    if (password.isEmpty())
        return;
    QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    key.fill('\0');
}

// The key the engine would derive from the password and the file's salt,
// in the engine's form of a raw key (x'<hex>'), or empty when the file
// gives no salt. The engine's own derivation goes through the crypto
// library's general interface, which makes each of its tens of thousands
// of rounds several times dearer than the hashing itself; the key, and so
// the file, are the same.
QByteArray rawFileKey(const QString& path, const QString& password) {
    QByteArray key = detail::FileKey(path, password);
    if (key.isEmpty())
        return {};
    // Written in place so that no copy of the key is left behind.
    static const char digits[] = "0123456789abcdef";
    QByteArray raw(2 * key.size() + 3, '\'');
    raw[0] = 'x';
    for (qsizetype i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(key[i]);
        raw[2 + 2 * i] = digits[byte >> 4];
        raw[3 + 2 * i] = digits[byte & 15];
    }
    key.fill('\0');
    return raw;
}

void applyFileKey(sqlite3* db, const QByteArray& raw, const QString& password) {
    if (raw.isEmpty())
        applyKey(db, password);
    else
        sqlite3_key(db, raw.constData(), static_cast<int>(raw.size()));
}

// Waits for a lock another process holds, trying again every half
// millisecond for up to kBusyTimeoutMs. The engine's own wait backs off to a
// try every 100 ms: while other processes write one transaction after the
// next, such a waiter rarely finds the lock free when it looks and gives up
// after the whole wait, though the lock was free between their transactions.
int waitForLock(void*, int tries) {
    if (processEnding)
        return 0;
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(detail::kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 1;
}

[[noreturn]] void fileInUse(const QString& path) {
    fail(kErrFileInUse,
         QStringLiteral("'%1' kann nicht verwendet werden; die Datei wird bereits von einem anderen Benutzer verwendet.").arg(path));
}

// The lock file carries the locks of every running copy, so it is never
// replaced: its owner or an administrator gives it the database's group and mode.
[[noreturn]] void lockFileRefused(const QString& path, const QString& lockPath, const SharedFile& lock,
                                  const FileShare& database) {
    // Someone put a link or another file in its place: it is neither
    // opened nor touched, and an administrator looks into it.
    if (lock.kind != S_IFREG || lock.names != 1)
        detail::failPlanted(path, {lockPath, lock.kind, lock.names});
    // A file system that takes no write gives no right to put in order.
    detail::failIfReadOnlyMount(path, lock.error);
    const QString cause = QString::fromStdString(rt::SystemCause(lock.error));
    if (QFileInfo::exists(lockPath) && (lock.error == EACCES || lock.error == EPERM)) {
        fail(kErrCannotOpen,
             QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre Sperrdatei '%2' darf nicht "
                            "beschrieben werden (%3). Die Sperrdatei nicht löschen, sie trägt die Sperren der "
                            "Benutzer, die gerade arbeiten. ")
                     .arg(steps::Shown(path), steps::Shown(lockPath), cause) +
                 detail::GiveToUsersStep(lockPath, database.group, database.mode & 0666));
    }
    if (QFileInfo::exists(lockPath))
        fail(kErrCannotOpen, QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre Sperrdatei '%2' kann "
                                            "nicht geöffnet werden (%3).")
                                 .arg(steps::Shown(path), steps::Shown(lockPath), cause));
    detail::failIfFolderRefuses(path, QStringLiteral("Sperrdatei"), lockPath, lock.error);
    fail(kErrCannotOpen, QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre Sperrdatei '%2' kann "
                                        "nicht angelegt werden (%3).")
                             .arg(steps::Shown(path), steps::Shown(lockPath), cause));
}

[[noreturn]] void wrongPassword(const QString& path) {
    fail(kErrBadPassword, QStringLiteral("Kein gültiges Kennwort für die Datenbank '%1', oder die Datei ist keine "
                                         "Datenbank dieses Programms oder ist beschädigt.")
                              .arg(path));
}

// A link in place of the database is taken only from the administrator or
// from the user himself; one of another member of the folder's group may
// lead anywhere.
void refuseOthersLink(const QString& path) {
    struct stat named {};
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 || !S_ISLNK(named.st_mode))
        return;
    if (rt::IsAdministratorsLink(named))
        return;
    detail::failPlanted(path, {path, S_IFLNK, 1});
}

// The file the engine is to open, looked at once, without following a link
// in its name (an administrator's link in place of the database has led
// there): what a name leads to later changes nothing.
struct stat engineFileOf(const QString& path, const QString& engineName) {
    struct stat opened {};
    const int fd = ::open(QFile::encodeName(engineName).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool seen = fd >= 0 && ::fstat(fd, &opened) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!seen)
        fail(kErrCannotOpen, QStringLiteral("Die Datenbankdatei '%1' kann nicht geöffnet werden: %2.")
                                 .arg(steps::Shown(path), QString::fromStdString(rt::SystemCause(error))));
    // Swapped for a link or something else since it was looked at.
    if (!S_ISREG(opened.st_mode))
        detail::failPlanted(path, {path, opened.st_mode & S_IFMT, 1});
    return opened;
}

bool looksDamaged(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0 || size % kPageSize != 0)
        return true;
    // A plain, unencrypted file is not one of ours.
    return file.read(16) == QByteArray("SQLite format 3", 16);
}

// Reads and decrypts every page: 0 when the file is whole, else the error
// number of the failure; one that is no damage nor a busy file is
// described in `why`.
int wholeFileCheck(sqlite3* db, QString* why) {
    try {
        Statement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.column(0).toString() != QStringLiteral("ok"))
            return kErrDatabaseDamaged;
    } catch (const rt::Error& error) {
        if (error.number() == kErrCouldNotUpdateLocked)
            return kErrFileInUse;
        *why = QString::fromStdString(error.description());
        return error.number();
    }
    return 0;
}

// The whole-file check on a read-only connection of its own, so that it
// runs beside the reads of the opening connection. Takes the raw key and
// blanks it. It stops at the process's end, leaving its connection.
int wholeFileCheckBeside(const QString& path, QByteArray raw, const QString& password, QString* why) {
    const detail::Opening opening;
    sqlite3* db = nullptr;
    int result = kErrDatabaseDamaged;
    if (!processEnding &&
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        applyFileKey(db, raw, password);
        detail::registerCollation(db);
        sqlite3_busy_handler(db, waitForLock, nullptr);
        sqlite3_progress_handler(db, 1000, [](void*) { return processEnding ? 1 : 0; }, nullptr);
        result = wholeFileCheck(db, why);
    }
    if (!processEnding)
        sqlite3_close_v2(db);
    raw.fill('\0');
    return result;
}

// A file planted after the opening's checks is told as the engine meets
// it, naming the database as the user gave it, after `close`.
void failIfPlanted(const QString& path, const QString& engineName, const std::function<void()>& close) {
    if (std::optional<detail::PlantedFile> planted = detail::TakePlantedFile()) {
        if (planted->path == engineName)
            planted->path = path;
        close();
        detail::failPlanted(path, *planted);
    }
}

// The engine's connection to `path`, with no refusal of an earlier opening
// left over; a refused one is told, naming a file planted since the checks.
sqlite3* openConnection(const QString& path, const QString& engineName, int flags) {
    detail::TakeOpenedDatabase();
    detail::TakePlantedFile();
    detail::TakeRefusedFile();
    detail::TakeNamesRefusal();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        failIfPlanted(path, engineName, [] {});
        fail(kErrCannotOpen, QStringLiteral("Die Datenbankdatei '%1' kann nicht geöffnet werden.").arg(steps::Shown(path)));
    }
    return db;
}

// From here on the session works only on the file the engine opened: a
// name that leads elsewhere later is another file's.
void watchOpenedFile(sqlite3* db, const QString& engineName) {
    detail::FileId opened = detail::TakeOpenedDatabase();
    // The engine took up a descriptor of this file it had kept open.
    struct stat named {};
    if (opened == detail::FileId{} && ::stat(QFile::encodeName(engineName).constData(), &named) == 0)
        opened = {named.st_dev, named.st_ino};
    detail::WatchFile(db, engineName, opened);
}

void prepareConnection(sqlite3* db, const QByteArray& raw, const QString& password) {
    sqlite3_extended_result_codes(db, 1);
    applyFileKey(db, raw, password);
    detail::registerCollation(db);
    sqlite3_busy_handler(db, waitForLock, nullptr);
}

// The engine takes any key at opening; the first read fails on a wrong
// one, but equally on a damaged first page. Only a key the file shows
// to be wrong counts as wrong. A schema the engine cannot read (a table's
// pages damaged) fails with its plain error. The first read also rolls
// back a journal left behind: a failure to read or write the files there
// is no damage. Whatever fails is raised after `close`.
void firstRead(sqlite3* db, const QString& path, const QString& engineName, const QString& password,
               const std::function<void()>& close) {
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    const int extended = sqlite3_extended_errcode(db);
    const int code = extended & 0xff;
    failIfPlanted(path, engineName, close);
    try {
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            fileInUse(path);
        if (code == SQLITE_NOTADB && detail::KeyShownWrong(path, password))
            wrongPassword(path);
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_ERROR)
            failDamaged(path);
        detail::failFromSqlite(db, extended, path);
    } catch (const rt::Error&) {
        close();
        throw;
    }
}

// A database file with more than one name is never worked on: each name has
// its own journal and lock file, so a change through one name is seen half
// done through another, and its row locks not at all. A change interrupted
// beside this name is rolled back first, where it is sure that nothing was
// saved through another name since: the journal is the one this program
// made while the file had one name, every name being refused since. One of
// an older version, which let other names open the file, is not. `file` is
// the database file as the opening looked at it.
void refuseSeveralNames(const QString& path, const QString& engineName, const struct stat& file,
                        const QString& password, bool readOnly) {
    if (file.st_nlink < 2)
        return;
    const QString journal = engineName + QStringLiteral("-journal");
    struct stat left {};
    const bool lies = ::lstat(QFile::encodeName(journal).constData(), &left) == 0 && S_ISREG(left.st_mode);
    if (lies && detail::JournalMarkOf(journal, engineName) != detail::JournalMark::Absent) {
        if (!detail::JournalRecorded(engineName, file, journal, left))
            detail::failOlderJournal(path, engineName, journal, file.st_nlink);
        if (!readOnly) {
            const detail::RolledBackJournal allowed(left);
            sqlite3* db = openConnection(path, engineName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            const auto close = [&] {
                sqlite3_close_v2(db);
                db = nullptr;
            };
            QByteArray raw = rawFileKey(path, password);
            prepareConnection(db, raw, password);
            raw.fill('\0');
            firstRead(db, path, engineName, password, close);
            close();
        }
    }
    detail::failSeveralNames(path, engineName, file.st_nlink);
}

}  // namespace

std::shared_ptr<Workspace> DBEngine::CreateWorkspace(const QString& name, const QString& user,
                                                     const QString&) {
    return std::make_shared<Workspace>(name, user);
}

namespace detail {

bool ProcessEnding() { return processEnding; }

}  // namespace detail

Database::Database() : session_(std::make_unique<Session>()) {}

Database::~Database() {
    try {
        Close();
    } catch (...) {
    }
}

bool Database::IsOpen() const { return session_ && session_->db; }

void Database::Close() {
    if (detail::ProcessEnding())
        return;
    if (check_.valid())
        check_.wait();
    if (session_)
        session_->owedRetry.reset();
    if (!IsOpen()) {
        if (session_ && session_->lockFd >= 0)
            ::close(session_->lockFd);
        if (session_)
            session_->lockFd = -1;
        return;
    }
    if (session_->tracksLocks) {
        try {
            Statement del(session_->db,
                          QStringLiteral("DELETE FROM welka_row_locks WHERE slot = ?1 AND token = ?2"));
            del.bind(1, session_->slot);
            del.bind(2, session_->token);
            del.step();
        } catch (const rt::Error&) {
            // The locks die with the session anyway.
        }
    }
    if (sqlite3_get_autocommit(session_->db) == 0) {
        const detail::EngineCall call(session_->db, detail::EngineCall::Start::Continues);
        sqlite3_exec(session_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    detail::UnwatchFile(session_->db);
    sqlite3_close_v2(session_->db);
    session_->db = nullptr;
    if (session_->lockFd >= 0)
        ::close(session_->lockFd);
    session_->lockFd = -1;
}

void Database::Execute(const QString& sql) {
    if (!IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    // May change what no count of rows shows (the schema).
    session_->callersChanges = -1;
    detail::execute(session_->db, sql);
}

void Database::BeginTrans() {
    if (!IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    Session& session = *session_;
    detail::execute(session.db, QStringLiteral("BEGIN IMMEDIATE"));
    // The locks the session owes go back with the caller's changes, as with
    // a record set's write; a failure to give them back fails none of them.
    session.payingUnlocks.clear();
    if (!session.owedUnlocks.empty()) {
        try {
            detail::WriteTransaction paying(session.db);
            session.payOwed();
            paying.commit();
        } catch (const rt::Error&) {
            session.payingUnlocks.clear();
            if (sqlite3_get_autocommit(session.db) != 0)
                detail::execute(session.db, QStringLiteral("BEGIN IMMEDIATE"));
        }
    }
    session.callersChanges = sqlite3_total_changes(session.db);
}

void Database::CommitTrans() {
    if (!IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    Session& session = *session_;
    try {
        detail::execute(session.db, QStringLiteral("COMMIT"));
    } catch (const rt::Error&) {
        // Nothing of the caller's was to be stored, only the locks given
        // back: nothing the caller did failed, and they stay owed.
        if (session.payingUnlocks.empty() || session.callersChanges != sqlite3_total_changes(session.db))
            throw;
        if (sqlite3_get_autocommit(session.db) == 0) {
            // Watched as every roll-back: it removes no journal but its own.
            const detail::EngineCall call(session.db, detail::EngineCall::Start::Continues);
            sqlite3_exec(session.db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        session.payingUnlocks.clear();
        return;
    }
    session.settlePaid();
}

void Database::Rollback() {
    if (!IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    session_->payingUnlocks.clear();
    if (sqlite3_get_autocommit(session_->db) == 0)
        detail::execute(session_->db, QStringLiteral("ROLLBACK"));
}

namespace {

// "name type" or "[name] type", blanks around: the name a plain name, the
// type letters only.
bool parseDeclaration(QStringView part, QString* name, QString* type) {
    qsizetype i = 0;
    const auto skipSpace = [&] {
        const qsizetype from = i;
        i = detail::skipBlanks(part, i);
        return i > from;
    };
    skipSpace();
    if (i < part.size() && part[i] == u'[')
        ++i;
    const qsizetype nameStart = i;
    if (i >= part.size() || !detail::isNameStart(part[i]))
        return false;
    while (i < part.size() && detail::isNameChar(part[i]))
        ++i;
    const qsizetype nameEnd = i;
    if (i < part.size() && part[i] == u']')
        ++i;
    if (!skipSpace())
        return false;
    const qsizetype typeStart = i;
    while (i < part.size() && detail::isAsciiLetter(part[i]))
        ++i;
    if (i == typeStart)
        return false;
    const qsizetype typeEnd = i;
    skipSpace();
    if (i != part.size())
        return false;
    *name = part.mid(nameStart, nameEnd - nameStart).toString();
    *type = part.mid(typeStart, typeEnd - typeStart).toString();
    return true;
}

}  // namespace

std::shared_ptr<QueryDef> Database::CreateQueryDef(const QString& name, const QString& sql) {
    if (!name.isEmpty())
        fail(kErrReadOnly, QStringLiteral("Gespeicherte Abfragen können nicht angelegt werden."));
    auto query = std::shared_ptr<QueryDef>(new QueryDef());
    query->db_ = weak_from_this();
    QString select = sql;
    // "PARAMETERS name type, ...;" ahead of the statement declares its
    // parameters; each "[name]" in the statement becomes ":name".
    const QStringView text(sql);
    const qsizetype at = detail::skipBlanks(text, 0);
    const QStringView keyword = u"PARAMETERS";
    const qsizetype semicolon = text.indexOf(u';', at + keyword.size());
    if (text.mid(at).startsWith(keyword, Qt::CaseInsensitive) && at + keyword.size() < text.size() &&
        detail::isAsciiSpace(text[at + keyword.size()]) && semicolon >= 0) {
        const qsizetype from = detail::skipBlanks(text, at + keyword.size());
        select = text.mid(semicolon + 1).toString();
        for (QStringView part : text.mid(from, semicolon - from).split(u',')) {
            Parameter parameter;
            if (!parseDeclaration(part, &parameter.name_, &parameter.type_))
                fail(kErrSyntaxInCriteria,
                     QStringLiteral("Syntaxfehler in der Parameterliste '%1'.").arg(part.trimmed().toString()));
            select.replace(u'[' + parameter.name_ + u']', u':' + parameter.name_, Qt::CaseInsensitive);
            query->parameters_.push_back(parameter);
        }
    }
    query->sql_ = select.trimmed();
    return query;
}

Parameter& QueryDef::Parameters(const QString& name) {
    for (Parameter& parameter : parameters_) {
        if (parameter.name_.compare(name, Qt::CaseInsensitive) == 0)
            return parameter;
    }
    fail(kErrItemNotFound, QStringLiteral("Das Element '%1' ist in dieser Auflistung nicht vorhanden.").arg(name));
}

std::shared_ptr<Recordset> QueryDef::OpenRecordset(int type, int options) {
    auto db = db_.lock();
    if (!db || !db->IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    int missing = 0;
    for (const Parameter& parameter : parameters_) {
        if (!parameter.value_.isValid())
            ++missing;
    }
    if (missing > 0)
        fail(kErrTooFewParameters, QStringLiteral("Zu wenige Parameter. %1 erwartet.").arg(missing));
    return db->openSelect(sql_, parameters_, type, options);
}

std::shared_ptr<Database> Workspace::CreateDatabase(const QString& path, const QString& connect) {
    prepareForExit();
    // A dangling link counts: the engine would make the file it leads to.
    struct stat existing {};
    if (::lstat(QFile::encodeName(path).constData(), &existing) == 0)
        fail(kErrDatabaseExists, QStringLiteral("Die Datenbankdatei '%1' existiert bereits.").arg(path));
    const QString password = passwordOf(connect);
    if (password.isEmpty())
        wrongPassword(path);
    detail::GuardEngineFiles(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc == SQLITE_OK) {
        applyKey(db, password);
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        fail(kErrCannotOpen,
             QStringLiteral("Die Datenbankdatei '%1' kann nicht angelegt werden: %2.").arg(steps::Shown(path), message));
    }
    sqlite3_close_v2(db);
    return OpenDatabase(path, true, false, connect);
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path, bool exclusive,
                                                  bool readOnly, const QString& connect, WholeCheck whole) {
    prepareForExit();
    const detail::Opening opening;
    refuseOthersLink(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        detail::failIfClosedOnTheWay(path);
        fail(kErrFileNotFound, QStringLiteral("Die Datei '%1' wurde nicht gefunden.").arg(path));
    }
    if (!info.isReadable())
        detail::failAccessRefused(path, detail::Access::Read);

    auto database = std::shared_ptr<Database>(new Database());
    database->path_ = path;
    database->exclusive_ = exclusive;
    database->readOnly_ = readOnly;
    Database::Session& session = *database->session_;

    if (!readOnly && !info.isWritable()) {
        detail::failIfReadOnlyMount(path);
        detail::failAccessRefused(path, detail::Access::Write);
    }

    // The engine follows an administrator's link in place of the database
    // and names its files after the file the link leads to; so is the lock
    // file named, so that users reaching the file through the link and by
    // its own name hold their locks in one lock file.
    const QString engineName = detail::GuardEngineFiles(path);
    const struct stat engineFile = engineFileOf(path, engineName);
    database->share_ = {engineFile.st_mode & 07777, engineFile.st_gid};
    refuseSeveralNames(path, engineName, engineFile, passwordOf(connect), readOnly);
    if (!readOnly) {
        const QString lockPath = engineName + QStringLiteral(".lock");
        // Every user who may write the database must be able to open the
        // lock file too, whoever made it first: one made here is shared.
        const SharedFile lock = OpenBesideDatabase(lockPath, database->share_);
        if (lock.fd < 0)
            lockFileRefused(path, lockPath, lock, database->share_);
        session.lockFd = lock.fd;
        if (!setLock(session.lockFd, exclusive ? F_WRLCK : F_RDLCK, 0))
            fileInUse(path);
        for (int slot = 1; slot <= kMaxSessions && session.slot == 0; ++slot) {
            if (setLock(session.lockFd, F_WRLCK, slot))
                session.slot = slot;
        }
        if (session.slot == 0)
            fileInUse(path);
        session.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    if (looksDamaged(path))
        failDamaged(path);

    // A connection is used by one thread at a time, so the engine need not
    // lock it around every call.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    session.db = openConnection(path, engineName, flags);
    // The name became a link to another file since it was looked at: the
    // engine followed it, or named the file before the link was put there.
    if (QString::fromUtf8(sqlite3_db_filename(session.db, "main")) != engineName) {
        database->Close();
        detail::failPlanted(path, {path, S_IFLNK, 1});
    }
    watchOpenedFile(session.db, engineName);
    try {
        refuseOthersLink(path);
    } catch (const rt::Error&) {
        database->Close();
        throw;
    }
    QByteArray raw = rawFileKey(path, passwordOf(connect));
    prepareConnection(session.db, raw, passwordOf(connect));
    {
        // The engine's first look at the file may roll back a journal it
        // finds beside the name: only while the name leads to the file opened.
        const detail::EngineCall call(session.db, detail::EngineCall::Start::Continues);
        firstRead(session.db, path, engineName, passwordOf(connect), [&] { database->Close(); });
        // Lists in name order read the table's pages out of order; with the
        // engine's 2 MB default every page of a large fleet is read and
        // decrypted again for each row. 64 MB holds 200,000 vehicles. Set
        // after the first read: the pragma reads the schema, a look of its own.
        sqlite3_exec(session.db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        // A change is told saved only once the deletion of its journal is on
        // the disk too: after a crash a journal that came back would take
        // the change back at the next opening.
        if (!readOnly)
            sqlite3_exec(session.db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    }
    if (whole == WholeCheck::Beside) {
        database->check_ = std::async(std::launch::async, wholeFileCheckBeside, path, raw, passwordOf(connect),
                                      &session.checkFailure);
        raw.fill('\0');
        return database;
    }
    raw.fill('\0');
    database->afterCheck(wholeFileCheck(session.db, &session.checkFailure));
    return database;
}

void Database::FinishCheck() {
    if (check_.valid())
        afterCheck(check_.get());
}

void Database::afterCheck(int failure) {
    const detail::Opening opening;
    // The check beside reads through a connection of its own that only
    // reads: a journal that a writer killed since the opening's first read
    // left behind is one it cannot roll back. The opening's own connection
    // rolls it back, or tells why not, as it checks the file again.
    if (failure == kErrReadOnly && IsOpen() && !readOnly_)
        failure = wholeFileCheck(session_->db, &session_->checkFailure);
    if (failure) {
        Close();
        if (failure == kErrFileInUse)
            fileInUse(path_);
        if (failure != kErrDatabaseDamaged)
            fail(failure, session_->checkFailure);
        failDamaged(path_);
    }
    if (IsOpen())
        join();
}

// The opening's first writes: the session joins the file's sessions and
// clears the row locks that a session of its slot left behind.
void Database::join() {
    if (readOnly_)
        return;
    Session& session = *session_;
    try {
        detail::WriteTransaction txn(session.db);
        detail::execute(session.db, QStringLiteral("CREATE TABLE IF NOT EXISTS welka_sessions ("
                                                   "slot INTEGER PRIMARY KEY, token TEXT NOT NULL);"
                                                   "CREATE TABLE IF NOT EXISTS welka_row_locks ("
                                                   "tbl TEXT NOT NULL, rowkey INTEGER NOT NULL, "
                                                   "slot INTEGER NOT NULL, token TEXT NOT NULL, "
                                                   "PRIMARY KEY (tbl, rowkey))"));
        Statement join(session.db, QStringLiteral("INSERT OR REPLACE INTO welka_sessions (slot, token) "
                                                  "VALUES (?1, ?2)"));
        join.bind(1, session.slot);
        join.bind(2, session.token);
        join.step();
        Statement stale(session.db, QStringLiteral("DELETE FROM welka_row_locks WHERE slot = ?1"));
        stale.bind(1, session.slot);
        // Locks left in this slot by a session that ended without closing.
        stale.step();
        txn.commit();
    } catch (const rt::Error& error) {
        Close();
        if (error.number() == kErrReadOnly)
            fail(kErrCannotOpen,
                 QStringLiteral("Die Datenbankdatei '%1' kann nicht zum Schreiben geöffnet werden: keine Berechtigung.")
                     .arg(steps::Shown(path_)));
        if (error.number() == kErrDatabaseDamaged)
            failDamaged(path_);
        throw;
    }
    session.tracksLocks = true;
}

bool Database::Session::sessionAlive(int otherSlot, const QString& otherToken) {
    Statement current(db, QStringLiteral("SELECT token FROM welka_sessions WHERE slot = ?1"));
    current.bind(1, otherSlot);
    if (!current.step() || current.column(0).toString() != otherToken)
        return false;
    return heldByOther(lockFd, otherSlot);
}

bool Database::Session::lockedByOther(const QString& table, std::int64_t key) {
    if (!tracksLocks)
        return false;
    Statement holder(db, QStringLiteral("SELECT slot, token FROM welka_row_locks "
                                        "WHERE tbl = ?1 AND rowkey = ?2"));
    holder.bind(1, table);
    holder.bind(2, static_cast<qlonglong>(key));
    if (!holder.step())
        return false;
    const int otherSlot = holder.column(0).toInt();
    const QString otherToken = holder.column(1).toString();
    if (otherSlot == slot && otherToken == token)
        return false;
    return sessionAlive(otherSlot, otherToken);
}

void Database::Session::lockRow(const QString& table, std::int64_t key) {
    if (!tracksLocks)
        return;
    Statement take(db, QStringLiteral("INSERT OR REPLACE INTO welka_row_locks "
                                      "(tbl, rowkey, slot, token) VALUES (?1, ?2, ?3, ?4)"));
    take.bind(1, table);
    take.bind(2, static_cast<qlonglong>(key));
    take.bind(3, slot);
    take.bind(4, token);
    take.step();
}

void Database::Session::unlockRow(const QString& table, std::int64_t key) {
    if (!tracksLocks)
        return;
    Statement give(db, QStringLiteral("DELETE FROM welka_row_locks WHERE tbl = ?1 AND rowkey = ?2 "
                                      "AND slot = ?3 AND token = ?4"));
    give.bind(1, table);
    give.bind(2, static_cast<qlonglong>(key));
    give.bind(3, slot);
    give.bind(4, token);
    give.step();
}

void Database::Session::oweUnlock(const QString& table, std::int64_t key) {
    if (std::find(owedUnlocks.begin(), owedUnlocks.end(), RowLock(table, key)) == owedUnlocks.end())
        owedUnlocks.emplace_back(table, key);
    // Tried again by itself only where an event loop runs the timer.
    if (!owedRetry && QAbstractEventDispatcher::instance()) {
        owedRetry = std::make_unique<QTimer>();
        owedRetry->setInterval(detail::kOwedRetryMs);
        QObject::connect(owedRetry.get(), &QTimer::timeout, [this] { retryOwed(); });
    }
    if (owedRetry)
        owedRetry->start();
}

void Database::Session::keepLock(const QString& table, std::int64_t key) {
    std::erase(owedUnlocks, RowLock(table, key));
    std::erase(payingUnlocks, RowLock(table, key));
}

void Database::Session::payOwed() {
    payingUnlocks.clear();
    for (const auto& [table, key] : owedUnlocks)
        unlockRow(table, key);
    payingUnlocks = owedUnlocks;
}

void Database::Session::settlePaid() {
    for (const RowLock& paid : payingUnlocks)
        std::erase(owedUnlocks, paid);
    payingUnlocks.clear();
}

void Database::Session::retryOwed() {
    if (owedUnlocks.empty() || !db || !tracksLocks || detail::ProcessEnding()) {
        owedRetry->stop();
        return;
    }
    // Inside the caller's transaction: its commit gives them back.
    if (sqlite3_get_autocommit(db) == 0)
        return;
    // A try never waits for another user's hold: the window stays
    // responsive, and the next tick tries again.
    sqlite3_busy_handler(db, nullptr, nullptr);
    try {
        Write write(*this);
        write.commit();
    } catch (const rt::Error&) {
    }
    sqlite3_busy_handler(db, waitForLock, nullptr);
    if (owedUnlocks.empty())
        owedRetry->stop();
}

Database::Session::Write::Write(Session& session)
    : session_(session), own_(sqlite3_get_autocommit(session.db) != 0), txn_(session.db) {
    // First: a lock the write takes again on one of the rows stays.
    if (own_)
        session_.payOwed();
}

Database::Session::Write::~Write() {
    if (own_ && !committed_)
        session_.payingUnlocks.clear();
}

void Database::Session::Write::commit() {
    txn_.commit();
    committed_ = true;
    if (own_)
        session_.settlePaid();
}

}  // namespace dao
