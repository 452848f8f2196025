/*
 * Runs a cursor over the rows of a table, view or SELECT, with moves, finds, bookmarks and edits.
 * openSelect decides between two shapes: a dynaset, which holds rowids and reads a row from its
 * table when the cursor reaches it, and a snapshot, which holds all values and refuses edits.
 * Moves and finds compute a place in that list and hand it to positionAt, which reads the row
 * before it changes the position. AddNew or Edit fills a buffer that Update writes in one
 * transaction and CancelUpdate drops; Edit also takes a row lock that either of them gives back or
 * leaves owed to the session. Lists and flags in memory follow a write once it is committed.
 */
#include "platform/dao/DaoInternal.h"

#include "runtime/Convert.h"


#include <algorithm>
#include <chrono>
#include <unordered_map>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace dao {

using detail::ColumnInfo;
using detail::ColumnKind;
using detail::fail;
using detail::Statement;

namespace {

// Gives a reused statement's read back when a use of it ends.
struct ResetAfterUse {
    Statement& statement;
    ~ResetAfterUse() { statement.reset(); }
};

}  // namespace

// The code tells places from positions: a place indexes keys or rows and counts deleted rows,
// while a position counts live rows as the caller sees them. Deleting a row sets a flag and moves
// nothing, so places held in bookmarks of a snapshot, in keyPlaces and in matches keep their
// meaning until query reads the rows again.
struct Recordset::Impl {
    // Weak, so a record set does not keep its database alive; database() locks it at each use and
    // reports an error once it is gone or closed.
    std::weak_ptr<Database> db;
    // An empty name is also the test snapshot() makes, so openSelect must leave it empty for
    // whatever has no rowids to work with.
    QString table;                  // base table of a dynaset; empty for a snapshot
    QString keySql;                 // the keys of the rows, in order
    QString rest;                   // the source's WHERE and ORDER BY (dynaset)
    std::vector<Parameter> params;
    QString snapshotSql;
    std::vector<ColumnInfo> columns;
    // Index into columns, or -1 where no column was recognised as the integer key. autoNumber is
    // found separately, so code that treats the key column as given by the database tests both.
    int keyColumn = -1;
    bool autoNumber = false;

    std::vector<std::int64_t> keys;                  // dynaset
    std::vector<std::vector<QVariant>> rows;         // snapshot
    // Runs parallel to keys or rows, one flag for each place, and deletedCount is the number of
    // flags set. Whoever appends a key or sets a flag must keep all of them in step.
    std::vector<char> deleted;
    int deletedCount = 0;
    int pos = -1;                                    // -1 BOF, size() EOF

    // Built when first needed after the rows were read: the places of the
    // live rows, and the place of every key.
    std::vector<int> live;
    // Cleared whenever a row is added, deleted or read again, since each of these shifts
    // positions. placesValid has a different rule: a deletion leaves it alone, because the key
    // keeps its place, and an added row is entered into the existing map.
    bool liveValid = false;
    std::unordered_map<std::int64_t, int> keyPlaces;
    bool placesValid = false;

    // Statements prepared once per record set; each is reset after use, so
    // no read stays open between calls.
    sqlite3* preparedOn = nullptr;
    std::unique_ptr<Statement> keyStatement;
    std::unique_ptr<Statement> fetchStatement;
    std::unique_ptr<Statement> findStatement;
    QString findSql;

    // The rows that met the criteria of the last FindFirst, by place, while
    // nothing was changed through this connection since.
    struct Matches {
        bool valid = false;
        QString sql;
        std::vector<QVariant> values;
        // The connection's total change count when the places were read. A different count later
        // means that something was written through the connection, perhaps by another record set,
        // and the list is read again.
        int changes = 0;
        std::vector<int> places;   // ascending
    } matches;

    // Rows read together with the current one for the moves of a run
    // (MoveNext or MovePrevious in a row, FindNext after FindFirst), so a run
    // pays one read transaction per batch instead of one per row. They serve
    // only moves made soon after they were read and while nothing was
    // changed through this connection: a row shown is as fresh as when every
    // move read it.
    static constexpr std::chrono::milliseconds kAheadLifetime{50};
    static constexpr int kMaxBatch = 256;
    struct ReadAhead {
        std::unordered_map<int, std::vector<QVariant>> rows;   // by place
        std::chrono::steady_clock::time_point readAt;
        int changes = 0;
        // Rows asked for by the last read of a run, the current one included; 0 makes the next run
        // start with a single row.
        int batch = 0;
    } ahead;

    // A snapshot's places by number, per column whose values are all numbers
    // or Null, built at the first find on it: finds one type after another
    // in a large list each took a pass over every row.
    struct NumberIndex {
        bool usable = false;
        std::unordered_map<double, std::vector<int>> places;   // ascending
    };
    // Cleared only by query. That is enough because a snapshot is never updatable, so its rows and
    // values stay fixed between two queries.
    std::unordered_map<int, NumberIndex> numberIndexes;

    const NumberIndex& numberIndex(int column) {
        auto [it, made] = numberIndexes.try_emplace(column);
        NumberIndex& index = it->second;
        if (made) {
            // One pass sorts the rows by value, in ascending place because i ascends. Null rows
            // are left out, so a number never finds them. The first value that is not a number
            // makes the column unusable; the entry stays in the map with that answer, so later
            // finds go straight to the row by row comparison without this pass.
            index.usable = true;
            for (int i = 0; i < size() && index.usable; ++i) {
                const QVariant& value = rows[static_cast<size_t>(i)][static_cast<size_t>(column)];
                if (value.isNull())
                    continue;
                if (!detail::isNumericType(value))
                    index.usable = false;
                else
                    index.places[value.toDouble()].push_back(i);
            }
            if (!index.usable)
                index.places.clear();
        }
        return index;
    }

    // Values shown while no edit is running. currentGone marks a row that was in the list but no
    // longer in the table when it was read; its values are then empty, and ensureCurrent reports
    // it as deleted.
    std::vector<QVariant> current;
    bool currentGone = false;

    // The values being edited, one for each column, and beside them which ones the caller has set.
    // Both are meaningful only while an edit mode is set. An Edit writes just the dirty columns;
    // an AddNew also writes defaults that could be worked out.
    std::vector<QVariant> buffer;
    std::vector<char> dirty;
    std::int64_t newKey = 0;
    int posBeforeAdd = -1;

    bool snapshot() const { return table.isEmpty(); }
    int size() const { return static_cast<int>(snapshot() ? rows.size() : keys.size()); }

    Database& database() const {
        auto locked = db.lock();
        if (!locked || !locked->IsOpen())
            fail(kErrObjectClosed, QStringLiteral("Die Datenbank dieser Datensatzgruppe ist geschlossen."));
        return *locked;
    }
    sqlite3* conn() const { return database().session_->db; }
    Database::Session& session() const { return *database().session_; }

    // Steps over deleted rows and stops at -1 or size() when none is left that way. With places 1
    // and 2 of four deleted, a step of 1 from place 0 gives 3, and another gives 4, the end. From
    // may itself be -1 or size(), which is how MoveFirst and MoveLast start.
    int liveStep(int from, int direction) const {
        int i = from + direction;
        while (i >= 0 && i < size() && deleted[static_cast<size_t>(i)])
            i += direction;
        return i;
    }
    int liveCount() const { return size() - deletedCount; }

    const std::vector<int>& livePlaces() {
        if (!liveValid) {
            live.clear();
            live.reserve(static_cast<size_t>(liveCount()));
            for (int i = 0; i < size(); ++i)
                if (!deleted[static_cast<size_t>(i)])
                    live.push_back(i);
            liveValid = true;
        }
        return live;
    }
    // The place of the live row at 0-based `position`, or -1.
    int placeOfPosition(int position) {
        // With five rows and place 1 deleted, the live places are 0, 2, 3, 4, so position 1 is
        // place 2 and position 4 is refused. Without deletions place and position are equal and no
        // list is built.
        if (position < 0 || position >= liveCount())
            return -1;
        return deletedCount == 0 ? position : livePlaces()[static_cast<size_t>(position)];
    }
    // The 0-based position among the live rows of the live row at `place`.
    int positionOfPlace(int place) {
        if (deletedCount == 0)
            return place;
        // The search counts the live places below this one: with live places 0, 2, 3, 4, place 3
        // is position 2. The place must be live, or the answer is that of the next live row.
        const std::vector<int>& places = livePlaces();
        return static_cast<int>(std::lower_bound(places.begin(), places.end(), place) - places.begin());
    }
    // The place of the row with `key` in a dynaset, or -1.
    int placeOfKey(std::int64_t key) {
        // Deleted rows stay in the map, so a caller has to check the deleted flag of the place it
        // gets. Should a key occur twice, emplace keeps its first place.
        if (!placesValid) {
            keyPlaces.clear();
            keyPlaces.reserve(keys.size());
            for (size_t i = 0; i < keys.size(); ++i)
                keyPlaces.emplace(keys[i], static_cast<int>(i));
            placesValid = true;
        }
        const auto it = keyPlaces.find(key);
        return it == keyPlaces.end() ? -1 : it->second;
    }

    // Prepares at the first use and hands out the same statement afterwards. The sql is ignored
    // while the slot is filled, so a caller whose text changes, as find's does, must empty the
    // slot first. The caller also resets the statement after use, or its read stays open.
    Statement& prepared(std::unique_ptr<Statement>& slot, const QString& sql) {
        sqlite3* handle = conn();
        if (preparedOn != handle) {
            dropStatements();
            preparedOn = handle;
        }
        if (!slot)
            slot = std::make_unique<Statement>(handle, sql);
        return *slot;
    }
    void dropStatements() {
        keyStatement.reset();
        fetchStatement.reset();
        findStatement.reset();
        findSql.clear();
        preparedOn = nullptr;
        // Rows read ahead carry a change count of the old connection, which says nothing about a
        // new one.
        forgetAhead();
    }

    // Counts rows written through this connection since it was opened, whichever record set wrote
    // them. Changes by other users do not show in it, which is why rows read ahead also have a
    // time limit.
    int changes() const { return sqlite3_total_changes(conn()); }

    // Converts each value to the declared type before binding, since SQLite compares by storage
    // class and a number given as text may not match a number. Types not named here are bound as
    // they are. A value the conversion refuses, such as one out of range, is reported under the
    // parameter's name.
    void bindParams(Statement& statement) const {
        for (const Parameter& parameter : params) {
            QVariant value = parameter.Value();
            const QString type = parameter.Type().toLower();
            try {
                if (type == u"integer" || type == u"short")
                    value = static_cast<qlonglong>(rt::CInt(value.toDouble()));
                else if (type == u"long")
                    value = static_cast<qlonglong>(rt::CLng(value.toDouble()));
                else if (type == u"text")
                    value = value.toString();
            } catch (const rt::Error&) {
                fail(kErrTypeConversion,
                     QStringLiteral("Datentypen unverträglich im Parameter '%1'.").arg(parameter.Name()));
            }
            statement.bindNamed(parameter.Name(), value);
        }
    }

    std::vector<QVariant> readRow(Statement& statement) const {
        // Values are matched by index, so the statement must return its columns in the order of
        // columns. The SELECT * of fetch relies on the table still having the columns openSelect
        // found.
        std::vector<QVariant> row(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            row[i] = detail::readAs(columns[i], statement.column(static_cast<int>(i)));
        return row;
    }

    // Reads the row with `key` from the table; false when it is gone.
    bool fetch(std::int64_t key, std::vector<QVariant>& row) {
        Statement& select = prepared(fetchStatement, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1")
                                                         .arg(detail::quoteIdentifier(table)));
        const ResetAfterUse done{select};
        select.bind(1, static_cast<qlonglong>(key));
        if (!select.step())
            return false;
        row = readRow(select);
        return true;
    }

    // Refuses a row another user deleted (3167) or holds locked (3260).
    void ensureRowFree(std::int64_t key);

    bool rowExists(std::int64_t key) const {
        Statement select(conn(), QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?1")
                                     .arg(detail::quoteIdentifier(table)));
        select.bind(1, static_cast<qlonglong>(key));
        return select.step();
    }

    // Reads the rows again and the first of them; nothing is replaced until
    // both were read, so a refused read leaves the rows and the current row
    // as they were, for the next command.
    void query() {
        // All reading goes into locals, and the members are replaced only after the last step that
        // touches the database. The parameters are bound anew each time, so a repeated query uses
        // their values held in params.
        std::vector<std::int64_t> readKeys;
        std::vector<std::vector<QVariant>> readRows;
        std::vector<QVariant> first(columns.size());
        bool firstGone = false;
        if (snapshot()) {
            Statement select(conn(), snapshotSql);
            bindParams(select);
            while (select.step())
                readRows.push_back(readRow(select));
            if (!readRows.empty())
                first = readRows.front();
        } else {
            {
                // The inner block resets the key statement before the first row is fetched, so its
                // read is not left open beside the next one.
                Statement& select = prepared(keyStatement, keySql);
                const ResetAfterUse done{select};
                bindParams(select);
                while (select.step())
                    readKeys.push_back(select.column(0).toLongLong());
            }
            if (!readKeys.empty())
                firstGone = !fetch(readKeys.front(), first);
        }
        // keys and rows must be replaced before deleted is sized, because size() looks at them.
        // Everything derived from places is then dropped, since a place may now mean another row.
        keys = std::move(readKeys);
        rows = std::move(readRows);
        deleted.assign(static_cast<size_t>(size()), 0);
        deletedCount = 0;
        liveValid = false;
        placesValid = false;
        matches.valid = false;
        numberIndexes.clear();
        forgetAhead();
        pos = 0;   // the first row, or the end where there is none
        current = std::move(first);
        currentGone = firstGone;
    }

    void forgetAhead() {
        ahead.rows.clear();
        ahead.batch = 0;
    }

    bool aheadFresh() const {
        // The age counts from the end of the read and is not renewed when a row is used. A run too
        // slow to use up its batch within the lifetime therefore reads the rest again.
        return std::chrono::steady_clock::now() - ahead.readAt < kAheadLifetime && ahead.changes == changes();
    }

    // The row at `place` if it was read ahead and may still be used.
    bool takeAhead(int place, std::vector<QVariant>& row) {
        // A row is moved out and erased, so it serves one move; coming back to the same place
        // reads it from the table again. Stale rows are all dropped at the first attempt to use
        // one.
        const auto it = ahead.rows.find(place);
        if (it == ahead.rows.end())
            return false;
        if (!aheadFresh()) {
            ahead.rows.clear();
            return false;
        }
        row = std::move(it->second);
        ahead.rows.erase(it);
        return true;
    }

    // The live places a run reaches after `place`, at most `count`.
    std::vector<int> following(int place, int count, Recordset::Run run) const {
        std::vector<int> places;
        if (run == Recordset::Run::Find) {
            // Without a valid list of matches there is no telling where the next find will land,
            // so nothing is read ahead.
            if (!matches.valid)
                return places;
            // The places are ascending, so upper_bound starts behind the current one. Rows deleted
            // since the list was made are passed over.
            for (auto it = std::upper_bound(matches.places.begin(), matches.places.end(), place);
                 it != matches.places.end() && static_cast<int>(places.size()) < count; ++it)
                if (!deleted[static_cast<size_t>(*it)])
                    places.push_back(*it);
            return places;
        }
        const int direction = run == Recordset::Run::Backward ? -1 : 1;
        for (int i = liveStep(place, direction); i >= 0 && i < size() && static_cast<int>(places.size()) < count;
             i = liveStep(i, direction))
            places.push_back(i);
        return places;
    }

    // Reads the row at `place` into `row` (false when it is gone) and, for a
    // run, the rows it reaches next, all in one read transaction. The batch
    // doubles while the run keeps pace and starts again at one row when it
    // does not, so moves made one at a time by hand read no more than before.
    bool readCurrent(int place, std::vector<QVariant>& row, Recordset::Run run) {
        if (run == Recordset::Run::None) {
            // A move outside a run ends it, so the next run starts with one row again.
            forgetAhead();
            return fetch(keys[static_cast<size_t>(place)], row);
        }
        if (takeAhead(place, row))
            return true;
        // In a quick run from the first row, the first move reads 1 row, the second reads 2 and
        // the fourth reads 4; the third, and the fifth to seventh, are served from memory. The
        // batch grows this way up to 256. It falls back to 1 when the last read is too old or
        // something was changed meanwhile.
        ahead.batch = ahead.batch > 0 && aheadFresh() ? std::min(2 * ahead.batch, kMaxBatch) : 1;
        ahead.rows.clear();
        const std::vector<int> next = following(place, ahead.batch - 1, run);
        sqlite3* handle = conn();
        // A transaction is opened only when more than one row is to be read and none is running on
        // the connection; SQLite refuses a BEGIN inside another, and ending the caller's
        // transaction here would commit its work early.
        const bool own = !next.empty() && sqlite3_get_autocommit(handle) != 0;
        if (own)
            detail::execute(handle, QStringLiteral("BEGIN"));
        struct EndRead {
            sqlite3* handle;
            bool own;
            // Ends the read also when a fetch throws. The autocommit test covers the case where
            // SQLite has already rolled the transaction back, and the result is ignored because a
            // destructor must not throw.
            ~EndRead() {
                if (own && sqlite3_get_autocommit(handle) == 0)
                    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
            }
        } end{handle, own};
        const bool found = fetch(keys[static_cast<size_t>(place)], row);
        for (int p : next) {
            std::vector<QVariant> other;
            // A row found missing is not stored, so the move that reaches it reads for itself and
            // reports it as gone.
            if (fetch(keys[static_cast<size_t>(p)], other))
                ahead.rows.emplace(p, std::move(other));
        }
        ahead.readAt = std::chrono::steady_clock::now();
        ahead.changes = changes();
        return found;
    }

    // The values of the row at `place` (empty outside the rows and for a
    // deleted one); true when another user deleted it. Throws with nothing
    // changed.
    bool readPlace(int place, std::vector<QVariant>& row, Recordset::Run run) {
        // The row is sized first, so every outcome, also the end of the rows or a deleted row,
        // leaves one value for each column and fields can be indexed without a check.
        row.assign(columns.size(), QVariant());
        if (place < 0 || place >= size() || deleted[static_cast<size_t>(place)])
            return false;
        if (snapshot()) {
            row = rows[static_cast<size_t>(place)];
            return false;
        }
        return !readCurrent(place, row, run);
    }

    int columnIndex(const QString& name) const {
        // Ignores case, and where a SELECT returns the same name twice the first column is the one
        // found.
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The next key of an AutoNumber column, taken at once so it is never
    // given twice, even when the new row is cancelled.
    std::int64_t reserveKey() {
        // Takes the higher of the stored sequence and the largest rowid, plus one: with a sequence
        // of 7 and a largest rowid of 5 the key is 8. The sequence is then set to 8 in the same
        // transaction, so a cancelled row leaves a gap and the next key is 9. On an empty table
        // without an entry the first key is 1.
        sqlite3* handle = conn();
        Database::Session::Write txn(session());
        Statement next(handle, QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence "
                                          "WHERE name = ?1), 0), coalesce((SELECT max(rowid) FROM %1), 0)) + 1")
                               .arg(detail::quoteIdentifier(table)));
        next.bind(1, table);
        next.step();
        const std::int64_t key = next.column(0).toLongLong();
        Statement update(handle, QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1"));
        update.bind(1, table);
        update.bind(2, static_cast<qlonglong>(key));
        update.step();
        // SQLite adds a table's entry in sqlite_sequence at its first insert, so the UPDATE may
        // meet no row. sqlite3_changes then gives 0 and the entry is made here.
        if (sqlite3_changes(handle) == 0) {
            Statement insert(handle, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
            insert.bind(1, table);
            insert.bind(2, static_cast<qlonglong>(key));
            insert.step();
        }
        txn.commit();
        return key;
    }
};

namespace {

// Turns the text of a DEFAULT clause into a value: ((5)) becomes 5 and 'it''s' becomes it's. Whole
// numbers are tried before reals, so 5 stays an integer. Anything else, such as CURRENT_TIMESTAMP,
// gives Null; UpdateIf then leaves an untouched column out of the INSERT and SQLite applies the
// default itself.
QVariant defaultFromSql(const QVariant& literal) {
    if (literal.isNull())
        return {};
    QString text = literal.toString().trimmed();
    while (text.startsWith(u'(') && text.endsWith(u')'))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    return {};
}

[[noreturn]] void noCurrentRecord() {
    fail(kErrNoCurrentRecord, QStringLiteral("Kein aktueller Datensatz."));
}

[[noreturn]] void recordDeleted() {
    fail(kErrRecordDeleted, QStringLiteral("Der Datensatz ist gelöscht: ein anderer Benutzer hat ihn gelöscht."));
}

[[noreturn]] void recordLocked() {
    fail(kErrRecordLocked, QStringLiteral("Aktualisieren nicht möglich; derzeit von einem anderen Benutzer gesperrt."));
}

}  // namespace

// Belongs inside the Write that goes on to lock or delete the row, as in Edit and Delete, so that
// the check and the change are one transaction. Marking the row as gone first makes later field
// reads report the deletion too.
void Recordset::Impl::ensureRowFree(std::int64_t key) {
    if (!rowExists(key)) {
        currentGone = true;
        recordDeleted();
    }
    if (session().lockedByOther(table, key))
        recordLocked();
}

namespace {

// "SELECT" and a blank open the text.
bool opensWithSelect(QStringView sql) {
    // The blank matters: a table named Selection also starts with these six letters and must be
    // looked up as a name. Testing for more than 6 characters keeps sql[6] in range.
    return sql.size() > 6 && sql.startsWith(u"SELECT", Qt::CaseInsensitive) && detail::isAsciiSpace(sql[6]);
}

// "SELECT * FROM source" with nothing or a blank and more after the source:
// the source as written (a name, "[name]" or a quoted name) and the rest
// from that blank on.
bool selectStarFrom(QStringView sql, QString* source, QString* rest) {
    // For "SELECT * FROM Kunden WHERE Nr = 5" the source is "Kunden" and the rest is " WHERE Nr =
    // 5", its leading blank kept so that it can be appended to other SQL as it is. A column list,
    // or a comma directly after the source, gives false, and the caller runs the text as a
    // snapshot.
    qsizetype i = 0;
    const auto word = [&](QStringView w) {
        if (!sql.mid(i).startsWith(w, Qt::CaseInsensitive))
            return false;
        i += w.size();
        return true;
    };
    const auto blanks = [&] {
        const qsizetype from = i;
        i = detail::skipBlanks(sql, i);
        return i > from;
    };
    if (!word(u"SELECT") || !blanks() || !word(u"*") || !blanks() || !word(u"FROM") || !blanks() || i >= sql.size())
        return false;
    const qsizetype start = i;
    const QChar first = sql[i];
    if (first == u'[' || first == u'"') {
        const qsizetype close = sql.indexOf(first == u'[' ? u']' : u'"', i + 1);
        // Covers both a missing closing mark, where indexOf gives -1, and an empty name such as
        // [].
        if (close <= i + 1)
            return false;
        i = close + 1;
    } else {
        if (!detail::isNameStart(first))
            return false;
        while (i < sql.size() && detail::isNameChar(sql[i]))
            ++i;
    }
    if (i < sql.size() && !detail::isAsciiSpace(sql[i]))
        return false;
    *source = sql.mid(start, i - start).toString();
    *rest = sql.mid(i).toString();
    return true;
}

}  // namespace

std::shared_ptr<Recordset> Database::openSelect(const QString& sql,
                                                const std::vector<Parameter>& params, int type,
                                                int options) {
    if (!IsOpen())
        fail(kErrObjectClosed, QStringLiteral("Die Datenbank ist geschlossen."));
    sqlite3* db = session_->db;
    auto impl = std::make_unique<Recordset::Impl>();
    impl->db = weak_from_this();
    impl->params = params;

    // Finds a table or view whatever the case of its name and returns the name as stored, which
    // later lookups by exact name need. Names starting with sqlite_ or welka_ are treated as not
    // found; the escape is there because a bare underscore matches any character in LIKE.
    auto lookUp = [&](const QString& name, QString* kind) -> QString {
        Statement find(db, QStringLiteral("SELECT name, type FROM sqlite_master WHERE "
                                          "type IN ('table', 'view') AND name = ?1 COLLATE NOCASE "
                                          "AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                                          "AND name NOT LIKE 'welka!_%' ESCAPE '!'"));
        find.bind(1, name);
        if (!find.step())
            return {};
        *kind = find.column(1).toString();
        return find.column(0).toString();
    };
    auto stripQuotes = [](QString name) {
        if ((name.startsWith(u'[') && name.endsWith(u']')) ||
            (name.startsWith(u'"') && name.endsWith(u'"')))
            name = name.mid(1, name.size() - 2);
        return name;
    };

    const QString source = sql.trimmed();
    QString kind;
    QString baseTable;
    QString rest;
    // Text that is no SELECT is taken as the name of a table or view. A view gives a snapshot, as
    // it has no rowid by which a row could be read again or changed.
    if (!opensWithSelect(source)) {
        const QString name = lookUp(stripQuotes(source), &kind);
        if (name.isEmpty())
            fail(kErrNoSuchSource,
                 QStringLiteral("Die Eingabetabelle oder -abfrage '%1' wurde nicht gefunden.").arg(source));
        if (kind == u"table")
            baseTable = name;
        else
            impl->snapshotSql = QStringLiteral("SELECT * FROM %1").arg(detail::quoteIdentifier(name));
    } else {
        QString written;
        QString after;
        if (selectStarFrom(source, &written, &after)) {
            const QString name = lookUp(stripQuotes(written), &kind);
            if (name.isEmpty())
                fail(kErrNoSuchSource,
                     QStringLiteral("Die Eingabetabelle oder -abfrage '%1' wurde nicht gefunden.").arg(stripQuotes(written)));
            // A view behind SELECT * leaves baseTable empty and, like any other SELECT, runs as
            // written.
            if (kind == u"table") {
                baseTable = name;
                rest = after;
            }
        }
        if (baseTable.isEmpty())
            impl->snapshotSql = source;
    }

    // A snapshot asked for on a table is built from the table's stored name and the rest. Clearing
    // baseTable sends it through the snapshot branch below and keeps impl->table empty.
    if (!baseTable.isEmpty() && type == dbOpenSnapshot) {
        impl->snapshotSql = QStringLiteral("SELECT * FROM %1%2").arg(detail::quoteIdentifier(baseTable), rest);
        baseTable.clear();
    }

    if (!baseTable.isEmpty()) {
        impl->table = baseTable;
        impl->rest = rest;
        // Reads rowids with the source's own condition and order, so the list of keys fixes both
        // the membership and the order of the rows until the next Requery.
        impl->keySql = QStringLiteral("SELECT rowid FROM %1%2").arg(detail::quoteIdentifier(baseTable), rest);
        Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(detail::quoteIdentifier(baseTable)));
        while (info.step()) {
            ColumnInfo column;
            column.name = info.column(1).toString();
            column.kind = detail::kindOfDeclaredType(info.column(2).toString(), &column.maxLength);
            column.defaultValue = detail::readAs(column, defaultFromSql(info.column(4)));
            column.key = info.column(5).toInt() == 1 &&
                         info.column(2).toString().compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
            if (column.key)
                impl->keyColumn = static_cast<int>(impl->columns.size());
            impl->columns.push_back(column);
        }
        // sqlite_master keeps the text of the CREATE TABLE, and LIKE ignores the case of ASCII
        // letters, so the keyword is found however it was written. The answer decides whether
        // AddNew reserves a key and whether the key column refuses values.
        Statement autoIncrement(db, QStringLiteral("SELECT sql LIKE '%AUTOINCREMENT%' FROM sqlite_master "
                                                   "WHERE type = 'table' AND name = ?1"));
        autoIncrement.bind(1, baseTable);
        impl->autoNumber = autoIncrement.step() && autoIncrement.column(0).toInt() == 1;
    } else {
        // The statement is prepared for its column names and types and never stepped, so the query
        // does not run here; Requery below runs it.
        Statement probe(db, impl->snapshotSql);
        for (int i = 0; i < probe.columnCount(); ++i) {
            ColumnInfo column;
            column.name = probe.columnName(i);
            column.kind = detail::kindOfDeclaredType(probe.columnDeclaredType(i), &column.maxLength);
            impl->columns.push_back(column);
        }
    }

    // Read before impl is moved into the record set on the next line.
    const bool updatable = !impl->snapshot() && !(options & dbReadOnly) && !readOnly_;
    auto recordset = std::shared_ptr<Recordset>(new Recordset(std::move(impl)));
    recordset->updatable_ = updatable;
    recordset->Requery();
    return recordset;
}

std::shared_ptr<Recordset> Database::OpenRecordset(const QString& source, int type, int options) {
    return openSelect(source, {}, type, options);
}

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {
    // A Field holds its owner's plain address and an index, no value of its own. It therefore
    // shows whichever row is current and must not be used after the record set is gone.
    for (size_t i = 0; i < d->columns.size(); ++i)
        fields_.push_back(std::unique_ptr<Field>(new Field(this, static_cast<int>(i))));
}

Recordset::~Recordset() {
    // An exception leaving a destructor would end the program, so whatever Close still throws is
    // dropped.
    try {
        Close();
    } catch (...) {
    }
}

void Recordset::ensureOpen() const {
    if (!open_)
        fail(kErrObjectClosed, QStringLiteral("Die Datensatzgruppe ist geschlossen."));
    d->database();
}

void Recordset::ensureCurrent() const {
    // Two different errors: before the first or behind the last row there is no record, while a
    // row deleted here or found missing in the table is reported as deleted. The range test must
    // come first, as pos indexes the flags.
    if (d->pos < 0 || d->pos >= d->size())
        noCurrentRecord();
    if (d->deleted[static_cast<size_t>(d->pos)] || d->currentGone)
        recordDeleted();
}

Field& Recordset::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        fail(kErrItemNotFound, QStringLiteral("Das Element %1 ist in dieser Auflistung nicht vorhanden.").arg(index));
    return *fields_[static_cast<size_t>(index)];
}

Field& Recordset::Fields(const QString& name) {
    const int index = d->columnIndex(name);
    if (index < 0)
        fail(kErrItemNotFound, QStringLiteral("Das Element '%1' ist in dieser Auflistung nicht vorhanden.").arg(name));
    return *fields_[static_cast<size_t>(index)];
}

int Recordset::FieldCount() const { return static_cast<int>(d->columns.size()); }

QStringList Recordset::FieldNames() const {
    QStringList names;
    for (const ColumnInfo& column : d->columns)
        names << column.name;
    return names;
}

QString Field::Name() const { return owner_->d->columns[static_cast<size_t>(index_)].name; }
QVariant Field::Value() const { return owner_->fieldValue(index_); }
void Field::SetValue(const QVariant& value) { owner_->setFieldValue(index_, value); }

QVariant Recordset::fieldValue(int index) const {
    ensureOpen();
    // The buffer is used without asking for a current row, because AddNew also works on an empty
    // record set.
    if (editMode_ != dbEditNone)
        return d->buffer[static_cast<size_t>(index)];
    ensureCurrent();
    return d->current[static_cast<size_t>(index)];
}

void Recordset::setFieldValue(int index, const QVariant& value) {
    ensureOpen();
    if (editMode_ == dbEditNone)
        fail(kErrNotEditing, QStringLiteral("Update oder CancelUpdate ohne AddNew oder Edit."));
    const ColumnInfo& column = d->columns[static_cast<size_t>(index)];
    if (column.key && d->autoNumber)
        fail(kErrReadOnly, QStringLiteral("Das Feld '%1' kann nicht aktualisiert werden.").arg(column.name));
    // The conversion comes before both assignments, so a value it refuses by throwing leaves the
    // field and its dirty mark as they were.
    d->buffer[static_cast<size_t>(index)] = detail::convertForColumn(column, value);
    d->dirty[static_cast<size_t>(index)] = 1;
}

void Recordset::loadCurrent(Run run) { positionAt(d->pos, false, run); }

void Recordset::positionAt(int position, bool emitSignal, Run run) {
    // Read before anything moves: a read the database refuses leaves the
    // record set on the row it stood on, with that row's values.
    std::vector<QVariant> row;
    const bool gone = d->readPlace(position, row, run);
    // From here nothing can be refused by the database. The signal comes last, so a receiver that
    // reads fields sees the new row.
    d->pos = position;
    d->current = std::move(row);
    d->currentGone = gone;
    if (emitSignal)
        emit Repositioned();
}

void Recordset::MoveFirst() {
    ensureOpen();
    // Cancelling an AddNew goes back to the place held before it, so each move settles the edit
    // first and looks at pos afterwards.
    if (editMode_ != dbEditNone)
        CancelUpdate();
    const int first = d->liveStep(-1, 1);
    if (first >= d->size())
        noCurrentRecord();
    positionAt(first);
}

void Recordset::MoveLast() {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    const int last = d->liveStep(d->size(), -1);
    if (last < 0)
        noCurrentRecord();
    positionAt(last);
}

void Recordset::MoveNext() {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // Stepping off the last row is allowed and leads to the end: with three rows, a move from
    // place 2 gives 3, and the next one raises the error. MovePrevious mirrors this at -1.
    if (d->pos >= d->size() || d->liveCount() == 0)
        noCurrentRecord();
    positionAt(std::min(d->liveStep(d->pos, 1), d->size()), true, Run::Forward);
}

void Recordset::MovePrevious() {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    if (d->pos < 0 || d->liveCount() == 0)
        noCurrentRecord();
    positionAt(std::max(d->liveStep(d->pos, -1), -1), true, Run::Backward);
}

// Without live rows both Bof and Eof are true wherever pos stands, so a loop that runs until Eof
// ends also after the last row was deleted.
bool Recordset::Bof() const { return d->pos < 0 || d->liveCount() == 0; }
bool Recordset::Eof() const { return d->pos >= d->size() || d->liveCount() == 0; }
int Recordset::RecordCount() const { return d->liveCount(); }

int Recordset::AbsolutePosition() const {
    if (d->pos < 0 || d->pos >= d->size() || d->deleted[static_cast<size_t>(d->pos)])
        return -1;
    return d->positionOfPlace(d->pos);
}

void Recordset::SetAbsolutePosition(int position) {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    const int place = d->placeOfPosition(position);
    if (place < 0)
        noCurrentRecord();
    positionAt(place);
}

QVariant Recordset::ValueAt(int position, int column) {
    ensureOpen();
    if (column < 0 || column >= FieldCount())
        fail(kErrItemNotFound, QStringLiteral("Das Element %1 ist in dieser Auflistung nicht vorhanden.").arg(column));
    // Reads a row without moving the cursor. A position outside the live rows, or a row missing
    // from the table, gives Null instead of an error. The row under Edit shows its buffer; a row
    // being added is not in the list until it is stored.
    const int place = d->placeOfPosition(position);
    if (place < 0)
        return {};
    if (place == d->pos && editMode_ == dbEditInProgress)
        return d->buffer[static_cast<size_t>(column)];
    if (d->snapshot())
        return d->rows[static_cast<size_t>(place)][static_cast<size_t>(column)];
    std::vector<QVariant> row;
    if (!d->fetch(d->keys[static_cast<size_t>(place)], row))
        return {};
    return row[static_cast<size_t>(column)];
}

std::vector<std::vector<QVariant>> Recordset::ColumnValues(const std::vector<int>& columns) {
    ensureOpen();
    for (int column : columns)
        if (column < 0 || column >= FieldCount())
            fail(kErrItemNotFound, QStringLiteral("Das Element %1 ist in dieser Auflistung nicht vorhanden.").arg(column));
    // Picks the wanted columns out of a complete row; the rows of the single pass below are
    // already reduced and skip it.
    const auto pick = [&](const std::vector<QVariant>& row) {
        std::vector<QVariant> values;
        values.reserve(columns.size());
        for (int column : columns)
            values.push_back(row[static_cast<size_t>(column)]);
        return values;
    };
    std::vector<std::vector<QVariant>> result;
    result.reserve(static_cast<size_t>(d->liveCount()));
    if (d->snapshot()) {
        for (int i = 0; i < d->size(); ++i)
            if (!d->deleted[static_cast<size_t>(i)])
                result.push_back(pick(d->rows[static_cast<size_t>(i)]));
        return result;
    }

    // One pass over the source's rows; a row that no longer meets the
    // source's condition (changed by another user) is read on its own.
    QStringList names;
    for (int column : columns)
        names << detail::quoteIdentifier(d->columns[static_cast<size_t>(column)].name);
    // The rowid stands in column 0, so wanted column c is read from c + 1. The comma is left out
    // when no columns are wanted. Column order follows the caller's list, which may name a column
    // twice.
    Statement select(d->conn(), QStringLiteral("SELECT rowid%1%2 FROM %3%4")
                                    .arg(names.isEmpty() ? QString() : QStringLiteral(", "),
                                         names.join(QStringLiteral(", ")), detail::quoteIdentifier(d->table),
                                         d->rest));
    d->bindParams(select);
    std::unordered_map<std::int64_t, std::vector<QVariant>> byKey;
    byKey.reserve(d->keys.size());
    while (select.step()) {
        std::vector<QVariant> values;
        values.reserve(columns.size());
        for (size_t c = 0; c < columns.size(); ++c)
            values.push_back(detail::readAs(d->columns[static_cast<size_t>(columns[c])],
                                            select.column(static_cast<int>(c + 1))));
        byKey.emplace(select.column(0).toLongLong(), std::move(values));
    }
    // Goes by the list of keys and not by the order of the SELECT, so the result has one entry for
    // each live row at its position. Rows other users added since the last query are ignored, and
    // a row missing from the table gives Nulls, so later entries do not shift.
    for (int i = 0; i < d->size(); ++i) {
        if (d->deleted[static_cast<size_t>(i)])
            continue;
        if (i == d->pos && editMode_ == dbEditInProgress) {
            result.push_back(pick(d->buffer));
            continue;
        }
        const auto it = byKey.find(d->keys[static_cast<size_t>(i)]);
        if (it != byKey.end()) {
            result.push_back(std::move(it->second));
            continue;
        }
        std::vector<QVariant> row;
        result.push_back(d->fetch(d->keys[static_cast<size_t>(i)], row)
                             ? pick(row)
                             : std::vector<QVariant>(columns.size()));
    }
    return result;
}

Bookmark Recordset::GetBookmark() const {
    ensureOpen();
    ensureCurrent();
    // A snapshot's bookmark is a place and fits only the rows read last. A dynaset's is the rowid,
    // which SetBookmark can still find after a Requery if the row is in the list again.
    return d->snapshot() ? d->pos : d->keys[static_cast<size_t>(d->pos)];
}

void Recordset::SetBookmark(Bookmark bookmark) {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    int found = -1;
    if (d->snapshot()) {
        if (bookmark >= 0 && bookmark < d->size())
            found = static_cast<int>(bookmark);
    } else {
        found = d->placeOfKey(bookmark);
    }
    if (found < 0 || d->deleted[static_cast<size_t>(found)])
        fail(kErrNoCurrentRecord, QStringLiteral("Kein gültiges Lesezeichen."));
    positionAt(found);
}

void Recordset::FindFirst(const QString& criteria) { find(ParseCriteria(criteria), true); }
void Recordset::FindNext(const QString& criteria) { find(ParseCriteria(criteria), false); }
void Recordset::FindFirst(const Criteria& criteria) { find(criteria, true); }
void Recordset::FindNext(const Criteria& criteria) { find(criteria, false); }

void Recordset::find(const Criteria& criteria, bool fromStart) {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // Names are resolved before the search, so an unknown column stops the find with the position
    // unchanged, though a running edit has already been cancelled.
    std::vector<int> columns;
    for (const Criterion& criterion : criteria) {
        const int index = d->columnIndex(criterion.column);
        if (index < 0)
            fail(kErrSyntaxInCriteria,
                 QStringLiteral("'%1' ist keine Spalte dieser Datensatzgruppe.").arg(criterion.column));
        columns.push_back(index);
    }
    // The search begins strictly behind start; -1 therefore includes place 0. For a FindNext from
    // place 5 with matches at 2, 5 and 9 the result is 9.
    const int start = fromStart ? -1 : std::min(d->pos, d->size());
    int found = -1;
    const Impl::NumberIndex* index = nullptr;
    if (d->snapshot() && criteria.size() == 1 && !criteria[0].value.isNull() &&
        detail::isNumericType(criteria[0].value))
        index = &d->numberIndex(columns[0]);
    if (index && index->usable) {
        // Equal numbers are the rows valuesEqual would find, in order.
        const auto it = index->places.find(criteria[0].value.toDouble());
        if (it != index->places.end()) {
            for (auto p = std::upper_bound(it->second.begin(), it->second.end(), start); p != it->second.end(); ++p) {
                if (!d->deleted[static_cast<size_t>(*p)]) {
                    found = *p;
                    break;
                }
            }
        }
    } else if (d->snapshot()) {
        // The slow way for a snapshot, used for several criteria, a value that is not a number, or
        // a column that mixes numbers with other types.
        for (int i = d->liveStep(start, 1); i < d->size() && found < 0; i = d->liveStep(i, 1)) {
            bool all = true;
            for (size_t c = 0; c < criteria.size() && all; ++c)
                all = detail::valuesEqual(d->rows[static_cast<size_t>(i)][static_cast<size_t>(columns[c])],
                                          criteria[c].value);
            if (all)
                found = i;
        }
    } else {
        QStringList terms;
        for (size_t c = 0; c < criteria.size(); ++c)
            terms << QStringLiteral("%1 = ?%2")
                         .arg(detail::quoteIdentifier(d->columns[static_cast<size_t>(columns[c])].name))
                         .arg(c + 1);
        // Searches the whole table without the record set's own condition; matches outside the set
        // drop out below, where placeOfKey gives -1 for their keys.
        const QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2")
                                .arg(detail::quoteIdentifier(d->table), terms.join(QStringLiteral(" AND ")));
        std::vector<QVariant> values;
        for (const Criterion& criterion : criteria)
            values.push_back(criterion.value);
        // FindFirst reads the matching rows; the FindNext calls that follow
        // with the same criteria go on over them (each found row is still
        // read afresh) until something is changed through this connection.
        Impl::Matches& m = d->matches;
        // The list is reused when the columns, the values and the change count are all the same.
        // It is marked invalid before the read, so a read that throws halfway leaves no partial
        // list for the next FindNext.
        if (fromStart || !m.valid || m.sql != sql || m.values != values || m.changes != d->changes()) {
            m.valid = false;
            if (d->findSql != sql)
                d->findStatement.reset();
            Statement& select = d->prepared(d->findStatement, sql);
            // Set after prepared(), which clears findSql when the connection has changed.
            d->findSql = sql;
            const ResetAfterUse done{select};
            for (size_t c = 0; c < criteria.size(); ++c)
                select.bind(static_cast<int>(c + 1), criteria[c].value);
            m.places.clear();
            while (select.step()) {
                const int place = d->placeOfKey(select.column(0).toLongLong());
                if (place >= 0)
                    m.places.push_back(place);
            }
            // The rows arrive in whatever order SQLite reads the table, while the searches by
            // upper_bound here and in following need ascending places.
            std::sort(m.places.begin(), m.places.end());
            m.sql = sql;
            m.values = std::move(values);
            m.changes = d->changes();
            m.valid = true;
        }
        for (auto it = std::upper_bound(m.places.begin(), m.places.end(), start); it != m.places.end(); ++it) {
            if (!d->deleted[static_cast<size_t>(*it)]) {
                found = *it;
                break;
            }
        }
    }
    // Without a match the cursor stays where it is and only noMatch_ tells the caller.
    if (found >= 0)
        positionAt(found, true, fromStart ? Run::None : Run::Find);
    noMatch_ = found < 0;
}

void Recordset::AddNew() {
    ensureOpen();
    if (!updatable_)
        fail(kErrReadOnly, QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt."));
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // Comes before any change to the buffer or the edit mode, because it writes to the database
    // and may fail; the record set is then simply not editing.
    d->newKey = d->autoNumber ? d->reserveKey() : 0;
    d->buffer.assign(d->columns.size(), QVariant());
    d->dirty.assign(d->columns.size(), 0);
    for (size_t i = 0; i < d->columns.size(); ++i)
        d->buffer[i] = d->columns[i].defaultValue;
    if (d->keyColumn >= 0 && d->autoNumber)
        d->buffer[static_cast<size_t>(d->keyColumn)] = static_cast<qlonglong>(d->newKey);
    d->posBeforeAdd = d->pos;
    editMode_ = dbEditAdd;
}

void Recordset::Edit() {
    ensureOpen();
    if (!updatable_)
        fail(kErrReadOnly, QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt."));
    if (editMode_ != dbEditNone)
        CancelUpdate();
    ensureCurrent();
    const std::int64_t key = d->keys[static_cast<size_t>(d->pos)];
    std::vector<QVariant> row;
    {
        Database::Session::Write txn(d->session());
        d->ensureRowFree(key);
        d->session().lockRow(d->table, key);
        // Read in the lock's transaction: a read refused after it would keep
        // the lock with no edit to give it back.
        d->readPlace(d->pos, row, Run::None);
        txn.commit();
    }
    // An owed lock of this row is this edit's now, also when the write above
    // was one inside the caller's and gave nothing back.
    d->session().keepLock(d->table, key);
    // Done after the commit: a lock or read that was refused leaves the shown row and the edit
    // mode alone. The shown values are replaced too, since the row may have changed since the
    // cursor reached it.
    d->current = row;
    d->currentGone = false;
    d->buffer = std::move(row);
    d->dirty.assign(d->columns.size(), 0);
    editMode_ = dbEditInProgress;
}

void Recordset::Update() { UpdateIf([] { return true; }); }

bool Recordset::UpdateIf(const std::function<bool()>& allowed) {
    // allowed is asked inside the write that would store the change, so its answer and the change
    // belong to one transaction. When it says no, the method returns false with the buffer and
    // edit mode untouched, and the caller may try again or cancel.
    ensureOpen();
    if (editMode_ == dbEditNone)
        fail(kErrNotEditing, QStringLiteral("Update oder CancelUpdate ohne AddNew oder Edit."));
    sqlite3* db = d->conn();
    if (editMode_ == dbEditAdd) {
        QStringList names;
        QStringList marks;
        std::vector<QVariant> values;
        // An untouched Null column is left out so that SQLite can apply its own default; a Null
        // the caller set is written as Null. Marks are numbered by the values kept: with columns 0
        // and 2 of three kept, they are ?1 and ?2.
        for (size_t i = 0; i < d->columns.size(); ++i) {
            const bool isNewKey = static_cast<int>(i) == d->keyColumn && d->autoNumber;
            if (!isNewKey && !d->dirty[i] && d->buffer[i].isNull())
                continue;
            names << detail::quoteIdentifier(d->columns[i].name);
            values.push_back(d->buffer[i]);
            marks << QStringLiteral("?%1").arg(values.size());
        }
        std::int64_t key = d->newKey;
        const int back = d->posBeforeAdd;
        // With three rows and pos 3 at the end, pos becomes 4 after the append; if it stayed 3 the
        // cursor would stand on the new row. From any other place it stays where it was.
        const bool atEnd = back >= d->size();   // stays at the end, behind the new row
        std::vector<QVariant> row;
        bool gone = false;
        {
            Database::Session::Write txn(d->session());
            if (!allowed())
                return false;
            Statement insert(db, names.isEmpty()
                                     ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(detail::quoteIdentifier(d->table))
                                     : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(detail::quoteIdentifier(d->table), names.join(u','), marks.join(u',')));
            for (size_t i = 0; i < values.size(); ++i)
                insert.bind(static_cast<int>(i + 1), values[i]);
            insert.step();
            // Without a reserved key, SQLite chooses the rowid or takes it from the integer key
            // the caller set.
            if (!d->autoNumber)
                key = sqlite3_last_insert_rowid(db);
            // The row current before is read with the change: a read refused
            // after the commit would report a stored row as failed.
            gone = d->readPlace(back, row, Run::None);
            txn.commit();
        }
        // Appended behind the existing rows whatever the source's ORDER BY or WHERE says; a
        // Requery puts the row where it belongs. This must follow readPlace, which for a cursor at
        // the end would otherwise find the new row at that place.
        d->keys.push_back(key);
        d->deleted.push_back(0);
        if (d->placesValid)
            d->keyPlaces.emplace(key, d->size() - 1);
        d->liveValid = false;
        editMode_ = dbEditNone;
        d->pos = atEnd ? d->size() : back;
        d->current = std::move(row);
        d->currentGone = gone;
        emit RowsChanged();
        emit Repositioned();
        return true;
    }

    const std::int64_t key = d->keys[static_cast<size_t>(d->pos)];
    std::vector<QVariant> stored;
    bool gone = false;
    QStringList sets;
    std::vector<QVariant> values;
    // Writing only the columns set by the caller leaves what another user stored in the others
    // meanwhile.
    for (size_t i = 0; i < d->columns.size(); ++i) {
        if (!d->dirty[i])
            continue;
        values.push_back(d->buffer[i]);
        sets << QStringLiteral("%1 = ?%2").arg(detail::quoteIdentifier(d->columns[i].name)).arg(values.size());
    }
    {
        Database::Session::Write txn(d->session());
        if (!allowed())
            return false;
        // The row vanished despite the edit. The edit ends first, whatever happens next, then the
        // lock is given back and committed before the error is raised, since an error thrown
        // earlier would skip the commit. If giving it back fails, the lock is noted as owed to the
        // session.
        if (!d->rowExists(key)) {
            editMode_ = dbEditNone;
            try {
                d->session().unlockRow(d->table, key);
                txn.commit();
            } catch (const rt::Error&) {
                d->session().oweUnlock(d->table, key);
                throw;
            }
            d->currentGone = true;
            recordDeleted();
        }
        // With no column set there is nothing to write, but the lock still has to go. With two
        // columns set the values are ?1 and ?2, and the rowid is ?3.
        if (!sets.isEmpty()) {
            Statement update(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                     .arg(detail::quoteIdentifier(d->table), sets.join(QStringLiteral(", ")))
                                     .arg(values.size() + 1));
            for (size_t i = 0; i < values.size(); ++i)
                update.bind(static_cast<int>(i + 1), values[i]);
            update.bind(static_cast<int>(values.size() + 1), static_cast<qlonglong>(key));
            update.step();
        }
        d->session().unlockRow(d->table, key);
        // Read with the change, for the same reason as a new row.
        gone = d->readPlace(d->pos, stored, Run::None);
        txn.commit();
    }
    // Reached only after the commit. A write refused before that leaves the buffer and the edit
    // mode in place, so the same Update can be tried again.
    editMode_ = dbEditNone;
    d->current = std::move(stored);
    d->currentGone = gone;
    emit RowsChanged();
    return true;
}

void Recordset::CancelUpdate() {
    ensureOpen();
    if (editMode_ == dbEditNone)
        fail(kErrNotEditing, QStringLiteral("Update oder CancelUpdate ohne AddNew oder Edit."));
    const int mode = editMode_;
    // Must come before the reload, and happens even if the database refuses what follows.
    editMode_ = dbEditNone;
    // Dropping the edit needs nothing from the database: a row that cannot
    // be read again stays as read before the edit (a refused read changes
    // nothing).
    try {
        if (mode == dbEditInProgress) {
            // pos still names the edited row, because every move cancels the edit before it
            // changes the position.
            const std::int64_t key = d->keys[static_cast<size_t>(d->pos)];
            try {
                Database::Session::Write txn(d->session());
                d->session().unlockRow(d->table, key);
                txn.commit();
            } catch (const rt::Error&) {
                // The session's next write gives the lock back; the row it
                // kept stays as read.
                d->session().oweUnlock(d->table, key);
                return;
            }
            loadCurrent();
        } else {
            positionAt(d->posBeforeAdd);
        }
    } catch (const rt::Error&) {
    }
}

void Recordset::Delete() {
    ensureOpen();
    if (!updatable_)
        fail(kErrReadOnly, QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt."));
    if (editMode_ != dbEditNone)
        CancelUpdate();
    ensureCurrent();
    // Taken after the possible CancelUpdate, which can change pos when a row was being added.
    const std::int64_t key = d->keys[static_cast<size_t>(d->pos)];
    {
        Database::Session::Write txn(d->session());
        d->ensureRowFree(key);
        Statement remove(d->conn(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1")
                                        .arg(detail::quoteIdentifier(d->table)));
        remove.bind(1, static_cast<qlonglong>(key));
        remove.step();
        d->session().unlockRow(d->table, key);
        txn.commit();
    }
    // The cursor stays on the deleted place with empty values: fields report a deleted record
    // there, while MoveNext and MovePrevious go on from it to the neighbouring live rows.
    d->deleted[static_cast<size_t>(d->pos)] = 1;
    ++d->deletedCount;
    d->liveValid = false;
    d->current.assign(d->columns.size(), QVariant());
    emit RowsChanged();
}

void Recordset::Requery() {
    ensureOpen();
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // If this throws, the old rows and position remain and no signal is sent, so listeners do not
    // reload for nothing.
    d->query();
    emit RowsChanged();
    emit Repositioned();
}

void Recordset::Close() {
    if (!open_ || detail::ProcessEnding())
        return;
    if (editMode_ != dbEditNone) {
        try {
            CancelUpdate();
        } catch (const rt::Error&) {
        }
    }
    d->dropStatements();
    // Set last, because CancelUpdate above needs the record set open. A second Close returns at
    // once.
    open_ = false;
}

}  // namespace dao
