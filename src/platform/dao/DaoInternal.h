#pragma once

// Internal pieces shared by the database and record-set sources.

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "platform/steps/StepWriter.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

struct sqlite3_stmt;

namespace dao::detail {

[[noreturn]] void fail(std::int32_t number, const QString& description);
// How long a statement waits for another user's hold on the file.
inline constexpr int kBusyTimeoutMs = 5000;
// How often a session tries by itself to give back the row locks it owes:
// another user waits about this long after the cause ended.
inline constexpr int kOwedRetryMs = 2000;
// True once exit() has begun: from then on nothing touches the engine or
// the lock file, whichever thread still holds a database; what is left is
// left as a killed process leaves it.
bool ProcessEnding();
// Raises 3343 for a damaged file, or one that is not a database of ours.
[[noreturn]] void failDamaged(const QString& path);
// Raises the engine error that matches the SQLite result code, naming the
// database `file` (by default as the engine names it).
[[noreturn]] void failFromSqlite(sqlite3* db, int rc);
[[noreturn]] void failFromSqlite(sqlite3* db, int rc, const QString& file);

QString quoteIdentifier(const QString& name);

// A name beside the database that leads to something else than a file the
// program may use: a link, a special file, or a second name of a file.
struct PlantedFile {
    QString path;
    mode_t kind = S_IFREG;
    nlink_t names = 1;
};
// What a planted name is, in German ("eine symbolische Verknüpfung").
QString PlantedKind(mode_t kind, nlink_t names);
// Makes every open the engine makes of the database `path`, or of a file
// named after it (its journal), refuse links, special files and, beside it,
// second names. Returns the name the engine gives the file.
QString GuardEngineFiles(const QString& path);
// The last file an open of the engine refused on this thread, once.
std::optional<PlantedFile> TakePlantedFile();
// A file beside the database that the system did not let this user open.
struct RefusedFile {
    QString path;
    struct stat named {};
};
// The last such file on this thread, once.
std::optional<RefusedFile> TakeRefusedFile();
// A file beside the database that the engine could not make (its journal),
// and the system's reason.
struct UnmadeFile {
    QString path;
    int error = 0;
};
// The last such file on this thread, once.
std::optional<UnmadeFile> TakeUnmadeFile();
// A file as the system knows it, whatever its names.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// The identity of the database file the engine opened last on this thread,
// once; empty when it opened none.
FileId TakeOpenedDatabase();
// Watches the session `db` on the file `file` it opened as `engineName`.
void WatchFile(sqlite3* db, const QString& engineName, const FileId& file);
void UnwatchFile(sqlite3* db);
// While it lives, the engine touches no name beside the session's database
// on this thread once that name leads to another file than the one opened.
// A statement's start, a commit's too, first raises failMoved for such a
// session; one that goes on a running statement, or rolls back, does not.
class EngineCall {
public:
    enum class Start { Read, Change, Continues };
    EngineCall(sqlite3* db, Start start);
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

private:
    void* outer_;
};
// The database whose name led elsewhere when the engine last touched a name
// beside it on this thread, and whether in a change; once.
struct MovedRefusal {
    QString database;
    bool change = false;
};
std::optional<MovedRefusal> TakeMovedRefusal();
// Refuses a read, or a `change`, of the session on `file`: the name leads
// to another file than the one it opened.
[[noreturn]] void failMoved(const QString& file, bool change);
// A change refused at its start: the database file has several names.
struct NamesRefusal {
    QString database;   // as the engine names it
    nlink_t names = 2;
};
// The last such refusal on this thread, once.
std::optional<NamesRefusal> TakeNamesRefusal();
// Whether the lock file beside `database` records the journal `journalPath`
// (`journal` as it was looked at) as the journal this program made for the
// database file `file`, while it had one name: by its number and its birth.
bool JournalRecorded(const QString& database, const struct stat& file, const QString& journalPath,
                     const struct stat& journal);
// While it lives, the engine may open `journal` on this thread to roll it
// back, though it has several names.
class RolledBackJournal {
public:
    explicit RolledBackJournal(const struct stat& journal);
    ~RolledBackJournal();
    RolledBackJournal(const RolledBackJournal&) = delete;
    RolledBackJournal& operator=(const RolledBackJournal&) = delete;
};
enum class JournalMark { Held, Absent, Unreadable };
// Whether the file `path` beside `database` starts as the engine starts a
// journal that holds a change, as the engine reads it; Unreadable when this
// user may not read it and it is a journal of the database's users.
JournalMark JournalMarkOf(const QString& path, const QString& database);
// A command line word for the shell.
QString ShellQuoted(const QString& text);
// The name of `group` as a word for the shell: bare where it is plain.
QString ShellGroup(gid_t group);
// A command shown for root, word by word. It is shown only where the rule
// for such commands vouches for every name in it, trusting root alone: a
// member's program trusts no member, the one running it included.
class RootStep {
public:
    // `path` as one quoted word; empty, and the command not shown, where
    // the rule does not vouch for it.
    QString Path(const QString& path, steps::Use use = steps::Use::Kept);
    QString Group(gid_t group);
    bool Vouched() const { return why_.isEmpty(); }
    // Why not, as sentences' parts joined.
    QString Why() const { return why_.join(QStringLiteral("; ")); }
    // Where it is not: why, and the command by which root has the
    // sample-data tool judge the data folder `folder` and print its own
    // steps (in words where the tool is not found). Sentences; one that
    // ends with that command has no full stop, so that it runs as printed.
    QString Instead(const QString& folder) const;
    // The sentence by which root has the tool judge the data folder
    // `folder` and give it to `group` (by default the folder's own): its
    // command where root alone holds every folder on its way and on the
    // settings' way, else in words why not (`also`: after a command
    // withheld).
    static QString ToolCommand(const QString& folder, gid_t group = static_cast<gid_t>(-1), bool also = false);

private:
    QStringList why_;
};
// The sentence by which the owner of `file`, or an administrator, gives it
// to the database's users: their `group` and `mode`.
QString GiveToUsersStep(const QString& file, gid_t group, mode_t mode);
// Refuses the opening of `path` (the engine's name `file`), or the change
// where no opening runs on this thread: the file has `names` names.
[[noreturn]] void failSeveralNames(const QString& path, const QString& file, nlink_t names);
// Refuses the opening of `path` for a journal beside the name `file`, with
// `names` names, that this program did not make while the file had one.
[[noreturn]] void failOlderJournal(const QString& path, const QString& file, const QString& journal, nlink_t names);
// Refuses the opening of `database`, or the edit when no opening runs on
// this thread, for the planted file, with a message an administrator acts on.
[[noreturn]] void failPlanted(const QString& database, const PlantedFile& planted);
// Raises 3051 for a database that a folder on its way keeps this user out
// of, naming that folder; returns when nothing hides it.
void failIfClosedOnTheWay(const QString& database);
// Raises 3051 for a database on a file system mounted read-only, or one
// that refused a write with `error` EROFS (ext4 after an error it found,
// while the mount still counts as writable).
void failIfReadOnlyMount(const QString& database, int error = 0);
// Refuses the opening of `database`, which this user may not read or
// write: names its owner, group and mode and the step that gives it to the
// users of its folder's group.
enum class Access { Read, Write };
[[noreturn]] void failAccessRefused(const QString& database, Access access);
// Raises 3051 where the `file` beside the database, in its `role`
// ("Journaldatei"), cannot be made because the file system is read-only or
// the folder takes no new file from this user, or for the system's `error`
// of its making where there is one; returns otherwise.
void failIfFolderRefuses(const QString& database, const QString& role, const QString& file, int error = 0);
// Marks the opening of a database on this thread while it lives.
class Opening {
public:
    Opening();
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
};

// The text order of every text column: letters compare without regard to
// case and accents first, then by their case-folded form, so two texts are
// equal exactly when they differ only in letter case.
int compareText(const QString& a, const QString& b);
inline constexpr const char* kTextCollation = "WELKA_TEXT";
void registerCollation(sqlite3* db);

// Reading statement texts by hand: blanks are space, tab and the line
// breaks; a plain name is a letter or "_" followed by letters, digits and "_".
inline bool isAsciiSpace(QChar c) { return rt::IsAsciiSpace(c.unicode()); }
inline bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool isNameStart(QChar c) { return isAsciiLetter(c) || c == u'_'; }
inline bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }
// The first position from `at` on that holds no blank.
inline qsizetype skipBlanks(QStringView text, qsizetype at) {
    while (at < text.size() && isAsciiSpace(text[at]))
        ++at;
    return at;
}

// PBKDF2-HMAC-SHA1 of length bytes.
QByteArray Pbkdf2Sha1(QByteArrayView password, QByteArrayView salt, int rounds, int length);
// The key the engine derives from the password for the file, from the salt
// the file starts with; empty without a password or a salt.
QByteArray FileKey(const QString& path, const QString& password);

// True only when the file shows the password to be wrong: it has at least
// two whole pages, each sealed, and no seal was made with this password
// (with none given, a sealed file needs one). A page sealed with it, a
// blanked page or a cut page give false.
bool KeyShownWrong(const QString& path, const QString& password);

enum class ColumnKind { Int16, Int32, Double, Text, Memo, Bool, Other };

struct ColumnInfo {
    QString name;
    ColumnKind kind = ColumnKind::Other;
    int maxLength = 0;          // Text only; 0 = no limit
    QVariant defaultValue;      // for a new row
    bool key = false;           // the AutoNumber / primary key column
};
ColumnKind kindOfDeclaredType(const QString& declared, int* maxLength);

// The stored value as the column's type: whole numbers qint64, Yes/No bool.
QVariant readAs(const ColumnInfo& column, const QVariant& stored);
// Checks and converts a value written into a column (3421, 3349, 3163).
QVariant convertForColumn(const ColumnInfo& column, const QVariant& value);
bool valuesEqual(const QVariant& a, const QVariant& b);
bool isNumericType(const QVariant& v);

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value);
    void bindNamed(const QString& name, const QVariant& value);   // ":name"
    bool hasParameter(const QString& name) const;
    // True while a row is there; raises the mapped engine error.
    bool step();
    QVariant column(int index) const;
    int columnCount() const;
    QString columnName(int index) const;
    QString columnDeclaredType(int index) const;
    void reset();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void execute(sqlite3* db, const QString& sql);

// A write transaction of its own, or a savepoint inside the caller's.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db);
    ~WriteTransaction();
    void commit();

private:
    sqlite3* db_;
    bool savepoint_;
    bool done_ = false;
};

}  // namespace dao::detail

namespace dao {

// One open connection with its place in the lock file.
struct Database::Session {
    sqlite3* db = nullptr;
    int lockFd = -1;
    int slot = 0;
    QString token;
    bool tracksLocks = false;   // shared or exclusive read-write opening
    QString checkFailure;       // why the whole-file check failed, where no damage is found

    // Row locks: taken by Edit, given back by Update / CancelUpdate.
    // Raise 3260 when a live session of another holder has the row.
    void lockRow(const QString& table, std::int64_t key);
    void unlockRow(const QString& table, std::int64_t key);
    bool lockedByOther(const QString& table, std::int64_t key);
    bool sessionAlive(int slot, const QString& token);

    // Locks whose edit ended while they could not be given back (the
    // database held, a failing disk): else they would keep the rows from
    // everyone else until the session ends. The session's next write
    // transaction of its own gives them back, and so does a try of its own
    // every few seconds while the user only reads; an Edit that takes one
    // again keeps it.
    using RowLock = std::pair<QString, std::int64_t>;
    std::vector<RowLock> owedUnlocks;
    // Given back in the transaction now open: no longer owed once it
    // commits, still owed when it rolls back.
    std::vector<RowLock> payingUnlocks;
    // The count of changed rows when the caller's transaction began, -1
    // once it changed what that count does not show.
    long long callersChanges = 0;
    std::unique_ptr<QTimer> owedRetry;
    void oweUnlock(const QString& table, std::int64_t key);
    void keepLock(const QString& table, std::int64_t key);
    void payOwed();
    void settlePaid();
    void retryOwed();

    class Write;
};

// A write transaction of the session; one of its own, not one inside the
// caller's, gives back the locks the session owes.
class Database::Session::Write {
public:
    explicit Write(Session& session);
    ~Write();
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    void commit();

private:
    Session& session_;
    bool own_;
    detail::WriteTransaction txn_;
    bool committed_ = false;
};

}  // namespace dao
