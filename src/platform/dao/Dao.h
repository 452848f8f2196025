#pragma once

#include "platform/dao/SharedFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

struct sqlite3;

// Our database engine: workspaces, databases, record sets and temporary
// queries with the members the views call, over an encrypted SQLCipher file.
//
// - Column names, text comparisons and ORDER BY ignore letter case (also of
//   umlauts and other accented letters).
// - Dynasets hold the keys of their rows and re-read a row whenever it
//   becomes current, so they see other users' changes to it, and their added
//   rows only after Requery.
// - Edit takes a pessimistic row lock that holds across processes until
//   Update or CancelUpdate; a lock left by a process that ended is ignored.
// - Failures are rt::Error with the engine numbers of DaoErrors.h.
//
// EOF and BOF are spelled Eof() and Bof(): EOF is a C library macro.
namespace dao {

class Database;
class Recordset;
class QueryDef;

enum RecordsetTypeEnum : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
};

enum RecordsetOptionEnum : int {
    dbReadOnly = 4,
};

enum EditModeEnum : int {
    dbEditNone = 0,
    dbEditInProgress = 1,
    dbEditAdd = 2,
};

// A row's position that survives moves: the row's key in a table, or its
// place in a read-only snapshot.
using Bookmark = std::int64_t;

// One condition of a find: the column equals the value. Text compares
// without regard to case; the value is always bound, never put into SQL.
struct Criterion {
    QString column;
    QVariant value;
};
using Criteria = std::vector<Criterion>;

// Reads the criteria the views write: "[col] = 12", "[col] = 'text'" with
// quotes inside doubled, and such terms joined by "And". Anything else
// fails with 3077.
Criteria ParseCriteria(const QString& text);

// True only when the pages of the database file `path` show `password` to be
// wrong (every page sealed, none with it); read without the engine, so it
// also answers for a file the engine refuses to open, such as one with
// several names.
bool PasswordShownWrong(const QString& path, const QString& password);

class Field {
public:
    QString Name() const;
    // Null is an invalid QVariant. Whole-number columns give qint64, Yes/No
    // columns bool, text columns QString.
    QVariant Value() const;
    // Only while AddNew or Edit is pending (else 3020). Values are checked
    // against the column's type and range (3421, 3349, 3163).
    void SetValue(const QVariant& value);
    Field& operator=(const QVariant& value) {
        SetValue(value);
        return *this;
    }

private:
    friend class Recordset;
    Field(Recordset* owner, int index) : owner_(owner), index_(index) {}
    Recordset* owner_;
    int index_;
};

class Parameter {
public:
    QString Name() const { return name_; }
    QString Type() const { return type_; }
    QVariant Value() const { return value_; }
    void SetValue(const QVariant& value) { value_ = value; }
    Parameter& operator=(const QVariant& value) {
        value_ = value;
        return *this;
    }

private:
    friend class QueryDef;
    friend class Database;
    QString name_;
    QString type_;
    QVariant value_;
};

class Recordset : public QObject {
    Q_OBJECT
public:
    ~Recordset() override;

    // Fields by 0-based index, or by name ignoring case (3265 when unknown).
    Field& Fields(int index);
    Field& Fields(const QString& name);
    int FieldCount() const;
    QStringList FieldNames() const;

    void MoveFirst();      // 3021 on an empty set
    void MoveLast();
    void MoveNext();       // 3021 at EOF
    void MovePrevious();   // 3021 at BOF
    bool Bof() const;
    bool Eof() const;
    int RecordCount() const;
    // 0-based place of the current row, -1 without one; setting moves there.
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);

    Bookmark GetBookmark() const;   // 3021 without a current row
    void SetBookmark(Bookmark bookmark);

    // Searches from the first row, or from the row after the current one.
    // A found row becomes current; otherwise NoMatch() and the current row
    // stays. FindFirst reads which rows meet the criteria; FindNext with the
    // same criteria goes on over those rows (each found row read afresh)
    // until something is changed through this database connection.
    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    void FindFirst(const Criteria& criteria);
    void FindNext(const Criteria& criteria);
    bool NoMatch() const { return noMatch_; }

    // A new row: its AutoNumber key is readable at once and never reused;
    // numeric columns start at 0. The current row does not change.
    void AddNew();
    // Locks the current row (3260 when another user holds it, 3167 when it
    // is gone) and re-reads it.
    void Edit();
    // Stores the pending row (3022 on a duplicate, the edit then stays
    // pending). After a new row the row current before AddNew is current.
    void Update();
    // Update when `allowed`, asked inside the same write, agrees; false and
    // nothing stored otherwise. A refusal or a failed write, its commit
    // included, leaves the row pending for the next try.
    bool UpdateIf(const std::function<bool()>& allowed);
    void CancelUpdate();
    // Removes the current row at once (3260 when locked, 3167 when gone);
    // no row is current until a move.
    void Delete();
    int EditMode() const { return editMode_; }
    bool Updatable() const { return updatable_; }

    // Reads the rows again; the first becomes current.
    void Requery();
    void Close();
    bool IsOpen() const { return open_; }

    // Reads a row without moving (for grids); Null for a deleted row.
    QVariant ValueAt(int position, int column);
    // The values of `columns` (0-based) of every row, in order, read in one
    // pass; the pending row of an Edit shows its pending values.
    std::vector<std::vector<QVariant>> ColumnValues(const std::vector<int>& columns);

signals:
    // The current row changed (move, find, bookmark, requery, delete).
    void Repositioned();
    // Rows were added, removed or changed through this record set.
    void RowsChanged();

private:
    friend class Database;
    friend class QueryDef;
    friend class Field;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);

    QVariant fieldValue(int index) const;
    void setFieldValue(int index, const QVariant& value);
    void find(const Criteria& criteria, bool fromStart);
    // How a move goes on from the one before: rows a run will reach next are
    // read with the current one.
    enum class Run { None, Forward, Backward, Find };
    void positionAt(int position, bool emitSignal = true, Run run = Run::None);
    void loadCurrent(Run run = Run::None);
    void ensureOpen() const;
    void ensureCurrent() const;

    std::unique_ptr<Impl> d;
    std::vector<std::unique_ptr<Field>> fields_;
    bool noMatch_ = false;
    int editMode_ = dbEditNone;
    bool updatable_ = false;
    bool open_ = true;
};

class QueryDef {
public:
    // Parameter by name, ignoring case (3265 when unknown).
    Parameter& Parameters(const QString& name);
    std::shared_ptr<Recordset> OpenRecordset(int type = dbOpenDynaset, int options = 0);
    void Close() {}
    QString SQL() const { return sql_; }

private:
    friend class Database;
    QueryDef() = default;
    std::weak_ptr<Database> db_;
    QString sql_;   // the SELECT with its parameters as :name
    std::vector<Parameter> parameters_;
};

class Database : public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A table name, a stored query's name, or a SELECT. "SELECT * FROM
    // table ..." gives an updatable dynaset unless dbReadOnly is given;
    // other sources are read-only snapshots.
    std::shared_ptr<Recordset> OpenRecordset(const QString& source, int type = dbOpenDynaset,
                                             int options = 0);
    // A temporary query: "PARAMETERS p Integer[, q Text];SELECT ..." where
    // [p] in the SELECT names the parameter. The name must be empty.
    std::shared_ptr<QueryDef> CreateQueryDef(const QString& name, const QString& sql);

    // Runs statements that take no values (creating the schema).
    void Execute(const QString& sql);

    // One transaction around the following changes, on this database.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Waits for a whole-file check that the opening left running beside
    // the caller and, once it has passed, does the opening's first writes.
    // 3343 when the file is damaged, 3045 when another user held it; the
    // database is then closed. Nothing to do after an opening that checked
    // the whole file itself.
    void FinishCheck();
    bool CheckPending() const { return check_.valid(); }

    // Does nothing once exit() has begun: the database is then left as a
    // killed process leaves it, for the next opening to roll back.
    void Close();
    bool IsOpen() const;
    QString Name() const { return path_; }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    // The group and mode of the database file when it was opened: the files
    // made beside it take these, whatever its name leads to later.
    FileShare Share() const { return share_; }

private:
    friend class Workspace;
    friend class Recordset;
    friend class QueryDef;
    struct Session;
    Database();
    std::shared_ptr<Recordset> openSelect(const QString& sql, const std::vector<Parameter>& params,
                                          int type, int options);
    // The whole-file check's result (0: passed): a failure closes the
    // database and is raised as 3045 or 3343, a pass lets the opening write.
    void afterCheck(int failure);
    void join();

    QString path_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    FileShare share_;
    std::unique_ptr<Session> session_;
    std::future<int> check_;   // the whole-file check, while it runs beside
};

class Workspace {
public:
    Workspace(QString name, QString user) : name_(std::move(name)), user_(std::move(user)) {}

    // The password is taken only from the connect string ";pwd=...": it is
    // handed to the engine's key call and never kept, logged or shown.
    // Exclusive: no other process may open the file meanwhile (3045).
    // Read-only: nothing is written, no lock file is made.
    // Errors: 3024 missing file, 3045 in use, 3051 no access, 3031 wrong
    // password, 3343 damaged or not a database of ours.
    // With WholeCheck::Beside only the header and the first pages are read
    // at once; the whole file is checked on a connection of its own beside
    // the caller, who reads meanwhile and calls FinishCheck before writing.
    enum class WholeCheck { AtOpen, Beside };
    std::shared_ptr<Database> OpenDatabase(const QString& path, bool exclusive, bool readOnly,
                                           const QString& connect, WholeCheck check = WholeCheck::AtOpen);
    // Makes a new, empty encrypted file (fails when the file exists) and
    // opens it exclusively.
    std::shared_ptr<Database> CreateDatabase(const QString& path, const QString& connect);

    QString Name() const { return name_; }
    QString UserName() const { return user_; }

private:
    QString name_;
    QString user_;
};

namespace DBEngine {
std::shared_ptr<Workspace> CreateWorkspace(const QString& name, const QString& user,
                                           const QString& password);
}

}  // namespace dao
