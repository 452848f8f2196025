/*
 * Exercises the database layer on an encrypted sample file: opening and checking it, finding and
 * moving through rows, editing, parameter queries, transactions and row locks. Tests open the file
 * through the fixture, work through record sets and compare values, error numbers or the file's
 * raw bytes. Tests of shared use open the file twice, so that one connection changes or holds what
 * the other reads. Helpers begin a hold right after a chosen statement or make the disk fail for
 * the length of a scope. The later tests follow a row lock that could not be given back until a
 * later write or a timed retry removes it.
 */
#include "AnotherUsersEdit.h"
#include "DaoTestSupport.h"
#include "FailingDisk.h"
#include "HangBound.h"
#include "HoldBetweenStatements.h"

#include "platform/dao/DaoErrors.h"
#include "platform/dao/DaoInternal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QStringList>

namespace {

using dao::Criteria;

// Adds nothing to the fixture; it gives the tests their suite name and inherits path_ and
// workspace_ for them.
class Dao : public SampleFolder {};

// Reads one column from the first row to the last and leaves the record set at Eof, so a caller
// that goes on with it must move to a row first. The count is tested beforehand because MoveFirst
// on an empty set raises an error.
QStringList column(dao::Recordset& rows, const QString& name) {
    QStringList values;
    if (rows.RecordCount() == 0)
        return values;
    rows.MoveFirst();
    while (!rows.Eof()) {
        values << rows.Fields(name).Value().toString();
        rows.MoveNext();
    }
    return values;
}

TEST_F(Dao, FileIsEncryptedAndNeedsItsPassword) {
    const QByteArray before = fileBytes();
    ASSERT_GT(before.size(), 1024);
    EXPECT_FALSE(before.startsWith("SQLite format 3"));

    // Caught by hand because the message is examined as well as the number: it must not repeat the
    // password that was tried.
    try {
        workspace_.OpenDatabase(path_, false, false, QStringLiteral(";pwd=27182818"));
        FAIL() << "opened with a wrong password";
    } catch (const rt::Error& error) {
        EXPECT_EQ(error.number(), dao::kErrBadPassword);
        EXPECT_FALSE(QString::fromStdString(error.description()).contains(QStringLiteral("27182818")));
    }
    EXPECT_EQ(errorOf([&] { workspace_.OpenDatabase(path_, false, false, QString()); }), dao::kErrBadPassword);
    // Refused openings must not write, so the bytes are compared with those read before the first
    // attempt.
    EXPECT_EQ(fileBytes(), before);

    EXPECT_EQ(errorOf([&] { open(); }), 0);
    EXPECT_EQ(errorOf([&] { workspace_.OpenDatabase(path_ + "x", false, false, kConnect); }), dao::kErrFileNotFound);

    // The password is the first "pwd=" at the start or after a ";".
    struct Connect { const char* text; std::int32_t error; };
    // The keyword is matched in either case and blanks before it are skipped, but a blank after
    // the value belongs to the password. The first match counts even when a later one would be
    // right, and neither xpwd nor a pwd inside another entry's value is a match.
    const Connect connects[] = {
        {"pwd=31415926", 0}, {"ODBC; \tPWD=31415926;uid=x", 0}, {"xpwd=1;pwd=31415926", 0},
        {"pwd=31415926 ", dao::kErrBadPassword}, {"pwd=2;pwd=31415926", dao::kErrBadPassword},
        {"uid=pwd=31415926", dao::kErrBadPassword},
    };
    for (const Connect& c : connects) {
        EXPECT_EQ(errorOf([&] { workspace_.OpenDatabase(path_, false, false, QString::fromLatin1(c.text))->Close(); }),
                  c.error)
            << c.text;
    }
}

// Files are keyed with the key the engine derives from the password
// itself (PBKDF2-HMAC-SHA1, 64,000 rounds over the file's salt): the
// derivation gives the standard's results, and a file written through the
// program opens with the engine's own derivation from the password.
TEST_F(Dao, FilesAreKeyedAsTheEngineKeysThem) {
    // The cases cover the edges of the derivation. 25 bytes need a second block, since one SHA-1
    // result has 20. Passwords of 64 and 65 bytes lie on either side of the HMAC block size, above
    // which the key is hashed first. The inputs with a zero byte give their length explicitly, or
    // the text would end at that byte.
    const struct {
        QByteArray password, salt;
        int rounds, length;
        const char* hex;
    } cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
        {QByteArray(64, 'X'), "pass phrase equals block size", 1200, 32,
         "139c30c0966bc32ba55fdbf212530ac9c5ec59f1a452f5cc9ad940fea0598ed1"},
        {QByteArray(65, 'X'), "pass phrase exceeds block size", 1200, 32,
         "9ccad6d468770cd51b10e6a68721be611a8b4d282601db3b36be9246915ec82a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dao::detail::Pbkdf2Sha1(c.password, c.salt, c.rounds, c.length).toHex(), QByteArray(c.hex))
            << c.password.toStdString() << " " << c.rounds;

    auto db = open(true);
    db->Execute(QStringLiteral("CREATE TABLE Probe (x TEXT); INSERT INTO Probe VALUES ('written here')"));
    // The engine reads the file from another process, so this connection is closed first and the
    // engine finds the finished file without a session beside it.
    db->Close();
    QProcess engine;
    engine.start(QStringLiteral("sqlcipher"), {path_});
    ASSERT_TRUE(engine.waitForStarted(kHangBoundMs));
    // The key must be set before the first statement that reads the file, as the engine cannot
    // decrypt a page without it.
    engine.write("PRAGMA key = '31415926';\nSELECT x FROM Probe;\n");
    // The end of the input is what makes the engine's shell quit; with the channel left open the
    // wait below would run into its bound.
    engine.closeWriteChannel();
    ASSERT_TRUE(engine.waitForFinished(kHangBoundMs));
    EXPECT_EQ(engine.readAllStandardOutput().trimmed(), "written here") << engine.readAllStandardError().toStdString();
}

TEST_F(Dao, DamagedFilesAreRefusedAndLeftAsTheyWere) {
    const QByteArray good = fileBytes();
    // The length of 16 takes in the terminating zero, which is part of the header of an
    // unencrypted SQLite file. Zeros then fill it up to 2048 bytes.
    QByteArray plain("SQLite format 3", 16);
    plain.append(QByteArray(2048 - 16, '\0'));
    // A page of the schema that no longer decrypts: the engine tells the
    // table missing with its plain error, not as damage.
    QByteArray schema = good;
    // Flips a single bit at offset 7680 and leaves the length and the beginning of the file as
    // they were, so the damage is not visible in the header.
    schema[7 * 1024 + 512] = static_cast<char>(schema[7 * 1024 + 512] ^ 0x10);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(1500)},
        {"garbage inside", good.left(3000) + QByteArray(500, 'x') + good.mid(3500)},
        {"plain, not encrypted", plain},
        {"a schema page damaged", schema},
    };
    for (const auto& c : cases) {
        QFile file(path_);
        // Each case replaces the whole file, so the cases do not build on one another. Comparing
        // the bytes after the failed opening shows that nothing was repaired or overwritten.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(errorOf([&] { open(); }), dao::kErrDatabaseDamaged) << c.what;
        EXPECT_EQ(fileBytes(), c.bytes) << c.what;
    }
}

// Checked beside the caller: the header at once, the whole file while the
// caller reads. Nothing is written before the check has passed, and damage
// it finds is refused as damage found at the opening is.
TEST_F(Dao, TheWholeFileIsCheckedBesideTheFirstReads) {
    const QByteArray good = fileBytes();
    // The file must reach well beyond its first pages, or the header check would leave nothing for
    // the check that runs beside the reads.
    ASSERT_GT(good.size(), 4 * 1024);
    const auto openBeside = [&] {
        return workspace_.OpenDatabase(path_, false, false, kConnect, dao::Workspace::WholeCheck::Beside);
    };
    {
        auto db = openBeside();
        // Reading is allowed while the check is pending, but the file must stay byte for byte as
        // it was. FinishCheck ends the pending state, and only then does the session write its own
        // entry, which is why the bytes differ afterwards.
        EXPECT_TRUE(db->CheckPending());
        EXPECT_GT(db->OpenRecordset(QStringLiteral("Voertuig"))->RecordCount(), 0);
        EXPECT_EQ(fileBytes(), good) << "written before the check passed";
        db->FinishCheck();
        EXPECT_FALSE(db->CheckPending());
        EXPECT_NE(fileBytes(), good) << "the session did not join the file";
        db->Close();
    }

    // Read anew because the session above has changed the file; the bytes in good are no longer
    // its current state.
    QByteArray damaged = fileBytes();
    // 600 bytes before the end is far from the header, so opening beside the check succeeds and
    // the damage comes to light in FinishCheck. That call then closes the database, while an
    // ordinary open refuses the same file at once.
    damaged[damaged.size() - 600] = static_cast<char>(damaged[damaged.size() - 600] ^ 1);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    auto db = openBeside();
    EXPECT_EQ(errorOf([&] { db->FinishCheck(); }), dao::kErrDatabaseDamaged);
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(fileBytes(), damaged);
    EXPECT_EQ(errorOf([&] { open(); }), dao::kErrDatabaseDamaged);
}

TEST_F(Dao, FieldsByIndexAndByNameIgnoringCase) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("Voertuig"));
    EXPECT_EQ(rows->FieldCount(), 38);
    // Field numbers start at 0, unlike the axle items of the model, and the name comes back in the
    // table's own spelling.
    EXPECT_EQ(rows->Fields(0).Name(), "voe-nummer");
    EXPECT_EQ(rows->Fields("VOE-NAAM").Value(), rows->Fields("Voe-Naam").Value());
    EXPECT_EQ(rows->Fields("voe-asafstand1").Value(), rows->Fields("Voe-Asafstand1").Value());
    EXPECT_EQ(errorOf([&] { rows->Fields("voe-unknown"); }), dao::kErrItemNotFound);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("NoSuchTable"); }), dao::kErrNoSuchSource);
}

TEST_F(Dao, FindTakesQuotesCaseAndUmlautsAsPlainValues) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("Voertuig"));
    // The three codes contain a quote, an umlaut and text that reads like a condition, which are
    // the values that would go wrong if criteria were pasted into SQL.
    const QStringList codes = {"O'Brien-1", "ÄBC-2", "x' OR '1'='1"};
    for (const QString& code : codes) {
        rows->AddNew();
        rows->Fields("vty-nummer") = 17;
        rows->Fields("voe-naam") = "Test";
        rows->Fields("voe-IDCode") = code;
        rows->Update();
    }
    rows->Requery();
    const int count = rows->RecordCount();

    // Inside a quoted value two quotes stand for one, so this looks for o'brien-1 and finds the
    // row stored with capitals.
    rows->FindFirst(QStringLiteral("[voe-IDCode] = 'o''brien-1'"));
    ASSERT_FALSE(rows->NoMatch());
    EXPECT_EQ(rows->Fields("voe-IDCode").Value().toString(), "O'Brien-1");
    // Criteria given as pairs carry the value itself, so quotes need no doubling here.
    rows->FindFirst(Criteria{{"Voe-IDcode", QStringLiteral("äbc-2")}});
    ASSERT_FALSE(rows->NoMatch());
    EXPECT_EQ(rows->Fields("voe-IDCode").Value().toString(), "ÄBC-2");

    // SQL inside a value is only text: it matches its own row and no other.
    const dao::Bookmark before = rows->GetBookmark();
    // The criteria unfold to the single value zz' OR '1'='1, which no row holds. A failed find
    // sets NoMatch and leaves the record set on its row, so the bookmark is unchanged. The same
    // form with X finds the third code added above.
    rows->FindFirst(QStringLiteral("[voe-IDCode] = 'zz'' OR ''1''=''1'"));
    EXPECT_TRUE(rows->NoMatch());
    EXPECT_EQ(rows->GetBookmark(), before);
    rows->FindFirst(QStringLiteral("[voe-IDCode] = 'X'' OR ''1''=''1'"));
    EXPECT_FALSE(rows->NoMatch());
    EXPECT_EQ(rows->RecordCount(), count);

    rows->FindFirst(QStringLiteral("[vty-nummer] = 17"));
    ASSERT_FALSE(rows->NoMatch());
    // Starts at 1 for the row FindFirst has already found. The sample holds one vehicle of type 17
    // and the loop above added three, which makes 4.
    int found = 1;
    for (rows->FindNext(QStringLiteral("[vty-nummer] = 17")); !rows->NoMatch();
         rows->FindNext(QStringLiteral("[vty-nummer] = 17")))
        ++found;
    EXPECT_EQ(found, 4);

    auto loads = db->OpenRecordset(QStringLiteral("RealLoads"));
    // Both conditions must hold for the same row: the name matches with number 3 whatever its
    // case, and not with number 2.
    loads->FindFirst(QStringLiteral("[ld-number] = 3 And [rld-name] = 'COIL 25 T'"));
    EXPECT_FALSE(loads->NoMatch());
    loads->FindFirst(QStringLiteral("[ld-number] = 2 And [rld-name] = 'Coil 25 t'"));
    EXPECT_TRUE(loads->NoMatch());

    // The accepted form is narrow: a bracketed name, an equals sign and a value, joined by And. An
    // unclosed quote, a bare name, Or and a second statement are refused, and so is an unknown
    // column below, with the same error number.
    for (const char* bad : {"[voe-IDCode] = 'open", "voe-IDCode = 'a'", "[voe-IDCode] = 'a' Or [vty-nummer] = 1",
                            "[voe-IDCode] = 'a'; DROP TABLE Voertuig"})
        EXPECT_EQ(errorOf([&] { rows->FindFirst(QString::fromUtf8(bad)); }), dao::kErrSyntaxInCriteria) << bad;
    EXPECT_EQ(errorOf([&] { rows->FindFirst(QStringLiteral("[nope] = 1")); }), dao::kErrSyntaxInCriteria);
}

// A run of FindNext goes on over the rows its FindFirst found; a change made
// through this connection meanwhile is seen at the next step.
// A snapshot finds by a number the rows a dynaset of the same rows finds,
// in the same order, whether the column holds only numbers and Null or
// texts as well.
TEST_F(Dao, SnapshotFindsByNumberMatchTheDynasets) {
    auto db = open();
    // A row without a type checks that Null is not taken for a number when the column is searched.
    db->Execute(QStringLiteral("INSERT INTO Voertuig ([vty-nummer], [voe-naam]) VALUES (NULL, 'Ohne Typ')"));
    const auto found = [](dao::Recordset& rows, const QString& criteria) {
        QStringList names;
        // Parsed once and used for the whole run, so that FindFirst and each FindNext look for the
        // same thing.
        const dao::Criteria parsed = dao::ParseCriteria(criteria);
        for (rows.FindFirst(parsed); !rows.NoMatch(); rows.FindNext(parsed))
            names << rows.Fields(QStringLiteral("voe-naam")).Value().toString();
        return names;
    };
    auto dynaset = db->OpenRecordset(QStringLiteral("SELECT * FROM Voertuig ORDER BY [voe-naam]"));
    // The second source adds a row with the text 'x' in the number column, so the snapshot's
    // column holds numbers, Null and text together. ORDER BY 2 sorts by the name, as the dynaset
    // does.
    for (const char* source : {"SELECT [vty-nummer], [voe-naam] FROM Voertuig ORDER BY [voe-naam]",
                               "SELECT [vty-nummer], [voe-naam] FROM Voertuig UNION ALL SELECT 'x', 'Text' "
                               "ORDER BY 2"}) {
        auto snapshot = db->OpenRecordset(QString::fromLatin1(source), dao::dbOpenSnapshot);
        for (const char* criteria : {"[vty-nummer] = 17", "[vty-nummer] = 9", "[vty-nummer] = 99"}) {
            EXPECT_EQ(found(*snapshot, QString::fromLatin1(criteria)), found(*dynaset, QString::fromLatin1(criteria)))
                << source << " " << criteria;
        }
        // Two empty lists would also compare equal, so this makes sure that the search for 17
        // really found something.
        EXPECT_FALSE(found(*snapshot, QStringLiteral("[vty-nummer] = 17")).isEmpty());
    }
}

TEST_F(Dao, FindNextFollowsChangesMadeThroughThisConnection) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("Select * from Voertuig ORDER BY [voe-naam]"));
    auto other = db->OpenRecordset(QStringLiteral("Voertuig"));
    const QString trailers = QStringLiteral("[vty-nummer] = 9");
    rows->FindFirst(trailers);
    ASSERT_FALSE(rows->NoMatch());
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "Sattelauflieger Plane 13,6 m");
    other->FindFirst(QStringLiteral("[voe-IDCode] = 'AL-TELE-01'"));
    other->Edit();
    // Takes the only other vehicle of type 9 out of the run after FindFirst has found its rows.
    // The next FindNext must therefore fail, and it must succeed once the type is back at 9,
    // although rows was not queried again.
    other->Fields("vty-nummer") = 10;
    other->Update();
    rows->FindNext(trailers);
    EXPECT_TRUE(rows->NoMatch());
    other->Edit();
    other->Fields("vty-nummer") = 9;
    other->Update();
    rows->FindNext(trailers);
    ASSERT_FALSE(rows->NoMatch());
    EXPECT_EQ(rows->Fields("voe-IDCode").Value().toString(), "AL-TELE-01");
}

// The grid's one-pass read gives what moving row by row reads, also with a
// deleted row and a pending edit.
TEST_F(Dao, ColumnValuesMatchTheRowsOneByOne) {
    auto db = open();
    auto query = db->CreateQueryDef(
        "", "PARAMETERS p Integer;SELECT * FROM Voertuig WHERE [vty-nummer] >= [p] ORDER BY [voe-naam]");
    query->Parameters("p") = 9;
    auto rows = query->OpenRecordset();
    // Deletes the second row and then moves on, which puts the following row in its place at
    // position 1. That row's pending name is what values[1] must show further down.
    rows->MoveFirst();
    rows->MoveNext();
    rows->Delete();
    rows->MoveNext();
    rows->Edit();
    rows->Fields("voe-naam") = "Noch nicht gespeichert";
    // ColumnValues takes field numbers and returns the values in the order in which the numbers
    // are given, hence name at 0 and code at 1.
    const int name = static_cast<int>(rows->FieldNames().indexOf("voe-naam"));
    const int code = static_cast<int>(rows->FieldNames().indexOf("voe-IDCode"));
    const auto values = rows->ColumnValues({name, code});
    ASSERT_EQ(static_cast<int>(values.size()), rows->RecordCount());
    for (int i = 0; i < rows->RecordCount(); ++i) {
        EXPECT_EQ(values[static_cast<size_t>(i)][0], rows->ValueAt(i, name)) << i;
        EXPECT_EQ(values[static_cast<size_t>(i)][1], rows->ValueAt(i, code)) << i;
    }
    EXPECT_EQ(values[1][0].toString(), "Noch nicht gespeichert");
    // With the edit dropped the stored name counts again, and the second comparison goes through
    // real moves instead of ValueAt.
    rows->CancelUpdate();
    QStringList names;
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
        names << rows->Fields("voe-naam").Value().toString();
    QStringList read;
    for (const auto& row : rows->ColumnValues({name}))
        read << row[0].toString();
    EXPECT_EQ(read, names);
}

TEST_F(Dao, TextSortsIgnoringCaseAndUmlauts) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("LoadDrawings"));
    for (const char* name : {"zebra", "Ärger", "banane", "äpfel", "Apfel"}) {
        rows->AddNew();
        rows->Fields("ld-name") = QString::fromUtf8(name);
        rows->Update();
    }
    auto sorted = db->OpenRecordset(QStringLiteral("Select * FROM LoadDrawings ORDER BY [ld-name]"));
    QStringList names = column(*sorted, "ld-name");
    // Leaves out the sample's own drawings. Sorting by bytes would put both words with umlauts
    // after zebra; here they stand beside Apfel, and the plain letter comes first where the words
    // are otherwise alike.
    names = names.filter(QRegularExpression(QStringLiteral("^(zebra|Ärger|banane|äpfel|Apfel)$")));
    EXPECT_EQ(names, (QStringList{"Apfel", "äpfel", "Ärger", "banane", "zebra"}));
}

TEST_F(Dao, NewRowsHaveTheirKeyAtOnceAndKeysAreNeverReused) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("Voertuig"));
    // Starts from the second row, so that returning to the row before AddNew can be told from
    // jumping to the first one.
    rows->MoveNext();
    const QVariant current = rows->Fields("voe-nummer").Value();

    rows->AddNew();
    // The key can be read before Update, so a caller can refer to the new row while it is still
    // being filled. It cannot be assigned. Numbers start at 0 and text at Null.
    const qlonglong first = rows->Fields("voe-nummer").Value().toLongLong();
    EXPECT_GT(first, 0);
    EXPECT_EQ(rows->Fields("Voe-LenBak").Value(), QVariant(0LL));
    EXPECT_EQ(rows->Fields("voe-naam").Value(), QVariant());
    EXPECT_EQ(errorOf([&] { rows->Fields("voe-nummer") = 5; }), dao::kErrReadOnly);
    rows->CancelUpdate();
    EXPECT_EQ(rows->Fields("voe-nummer").Value(), current);

    rows->AddNew();
    const qlonglong second = rows->Fields("voe-nummer").Value().toLongLong();
    // A cancelled AddNew uses up its key as well, so gaps in the numbers are normal and the next
    // key is larger.
    EXPECT_GT(second, first);
    rows->Fields("vty-nummer") = 1;
    rows->Fields("voe-naam") = "Neu";
    rows->Update();
    // Update of a new row goes back to the row that was current before AddNew. The new row is
    // reached by MoveLast, without a Requery.
    EXPECT_EQ(rows->Fields("voe-nummer").Value(), current);

    rows->MoveLast();
    EXPECT_EQ(rows->Fields("voe-nummer").Value().toLongLong(), second);
    EXPECT_EQ(rows->Fields("Voe-Asafstand15").Value(), QVariant(0LL));
    // Deleting the row with the highest key must not free that key, or references kept elsewhere
    // could come to mean another vehicle.
    rows->Delete();
    rows->AddNew();
    EXPECT_GT(rows->Fields("voe-nummer").Value().toLongLong(), second);
    rows->CancelUpdate();
}

TEST_F(Dao, NavigationDeleteAndEmptySets) {
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("Select * FROM LoadDrawings ORDER BY [ld-name]"));
    ASSERT_EQ(column(*rows, "ld-name"), (QStringList{"Container", "Europaletten", "Kettenbagger", "Stahlcoils"}));
    rows->MoveFirst();
    EXPECT_FALSE(rows->Bof());
    // Bof is a place before the first row, with no current record. A further MovePrevious fails
    // there, while MoveNext leads back to position 0, so that the second one reaches position 1.
    rows->MovePrevious();
    EXPECT_TRUE(rows->Bof());
    EXPECT_EQ(errorOf([&] { rows->Fields(0).Value(); }), dao::kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rows->MovePrevious(); }), dao::kErrNoCurrentRecord);
    rows->MoveNext();
    rows->MoveNext();
    EXPECT_EQ(rows->AbsolutePosition(), 1);
    const dao::Bookmark mark = rows->GetBookmark();
    // The deleted row leaves a gap with no current record until the next move. The count drops
    // from 4 to 3 at once, MoveNext reaches the row that followed, and the old bookmark no longer
    // leads anywhere.
    rows->Delete();
    EXPECT_EQ(errorOf([&] { rows->Fields("ld-name").Value(); }), dao::kErrRecordDeleted);
    EXPECT_EQ(rows->RecordCount(), 3);
    rows->MoveNext();
    EXPECT_EQ(rows->Fields("ld-name").Value().toString(), "Kettenbagger");
    EXPECT_EQ(errorOf([&] { rows->SetBookmark(mark); }), dao::kErrNoCurrentRecord);
    rows->MoveLast();
    rows->MoveNext();
    EXPECT_TRUE(rows->Eof());

    auto none = db->CreateQueryDef("", "PARAMETERS pLoadNum Integer;SELECT * FROM RealLoads WHERE [ld-number] = [pLoadNum]");
    none->Parameters("pLoadNum") = 999;
    auto empty = none->OpenRecordset();
    // An empty set is at Bof and Eof together, and even MoveFirst fails on it, so callers have to
    // test before they move.
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), dao::kErrNoCurrentRecord);
}

// The statement shapes the engine layer reads itself: parameter lists, and
// "SELECT * FROM" a table (the rows stay editable) or something else.
TEST_F(Dao, StatementShapesAreReadAsWritten) {
    auto db = open();
    struct Query { const char* sql; int rows; };
    // Names may stand in brackets, differ in case between list and use, and occur more than once.
    // Each query expects 2 because the sample holds two vehicles of type 9.
    const Query queries[] = {
        {"PARAMETERS p Integer;SELECT * FROM Voertuig WHERE [vty-nummer] = [p]", 2},
        {"  parameters\n [p]  Integer ; SELECT * FROM Voertuig WHERE [vty-nummer] = [P] OR [vty-nummer] = [p]", 2},
        {"PARAMETERS p Integer, q_2 Long;SELECT * FROM Voertuig WHERE [vty-nummer] = [p] AND [vty-nummer] = [Q_2]", 2},
    };
    for (const Query& q : queries) {
        auto query = db->CreateQueryDef("", q.sql);
        for (const char* name : {"p", "q_2"}) {
            // Sets only the parameters a query declares; q_2 occurs in the last one alone.
            if (QString(q.sql).contains(name, Qt::CaseInsensitive))
                query->Parameters(name) = 9;
        }
        EXPECT_EQ(query->OpenRecordset()->RecordCount(), q.rows) << q.sql;
    }
    // In turn: a name that begins with a digit, a missing type, a word after the type, and no
    // blank between a bracketed name and its type.
    for (const char* bad : {"PARAMETERS 1p Integer;SELECT 1", "PARAMETERS p;SELECT 1", "PARAMETERS p Integer x;SELECT 1",
                            "PARAMETERS [p]Integer;SELECT 1"})
        EXPECT_EQ(errorOf([&] { db->CreateQueryDef("", bad); }), dao::kErrSyntaxInCriteria) << bad;
    // Without a blank after the keyword or a ";" it is no parameter list.
    EXPECT_EQ(errorOf([&] { db->CreateQueryDef("", "PARAMETERSp Integer;SELECT 1"); }), 0);

    struct Source { const char* sql; bool editable; };
    // Rows can be edited when all columns of a single table are selected, whatever the blanks,
    // quotes or brackets around its name. A second table or a list of columns makes the result
    // read-only, even when a dynaset is asked for.
    const Source sources[] = {
        {"SELECT * FROM Voertuig", true},
        {"select  *\tfrom [Voertuig] WHERE [vty-nummer] = 9", true},
        {"SELECT * FROM \"Voertuig\"\nORDER BY [voe-naam]", true},
        {"SELECT * FROM Voertuig,VoertuigType", false},
        {"SELECT [voe-naam] FROM Voertuig", false},
    };
    for (const Source& source : sources) {
        auto rows = db->OpenRecordset(source.sql, dao::dbOpenDynaset);
        // Edit needs a current row, so the move rules out that cause and a refusal speaks for the
        // statement's form.
        rows->MoveFirst();
        const bool edited = errorOf([&] { rows->Edit(); }) == 0;
        EXPECT_EQ(edited, source.editable) << source.sql;
        if (edited)
            rows->CancelUpdate();
    }
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("SELECT * FROM [Nirgends] WHERE 1", dao::dbOpenDynaset); }),
              dao::kErrNoSuchSource);
}

TEST_F(Dao, ParameterQueriesAndTheStoredQuery) {
    auto db = open();
    auto query = db->CreateQueryDef(
        "", "PARAMETERS pVoertuigType Integer;SELECT * FROM Voertuig WHERE [vty-nummer] = [pVoertuigType] ORDER BY [voe-naam]");
    // Opening with a parameter not yet set is an error and does not count as a search for Null.
    // The query stays usable, and its parameter is then set under a name in other case.
    EXPECT_EQ(errorOf([&] { query->OpenRecordset(); }), dao::kErrTooFewParameters);
    query->Parameters("pvoertuigtype") = 9;
    auto semi = query->OpenRecordset(dao::dbOpenDynaset);
    EXPECT_EQ(column(*semi, "voe-naam"),
              (QStringList{"Sattelauflieger Plane 13,6 m", "Sattelauflieger Plateau teleskopierbar"}));
    // Reading the column left the record set at Eof, so it has to return to a row before Edit.
    semi->MoveFirst();
    semi->Edit();
    semi->Fields("Voe-LenVooroverbouw") = 1700;
    semi->Update();
    EXPECT_EQ(semi->Fields("Voe-LenVooroverbouw").Value(), QVariant(1700LL));
    // After Close the query still takes a new parameter value and opens again with it.
    query->Close();
    query->Parameters("pVoertuigType") = 17;
    EXPECT_EQ(query->OpenRecordset()->RecordCount(), 1);

    // A stored query is opened by its name like a table. Its rows can be searched but not edited.
    auto types = db->OpenRecordset("VehicleTypeGroupQuery");
    EXPECT_EQ(types->RecordCount(), 26);
    types->FindFirst("[vty-nummer] = 14");
    EXPECT_EQ(types->Fields("vgr-naam").Value().toString(), "Anhänger");
    EXPECT_EQ(types->Fields("VTY-NAAM").Value().toString(), "Flache Anhänger");
    EXPECT_EQ(errorOf([&] { types->Edit(); }), dao::kErrReadOnly);
    auto readOnly = db->OpenRecordset("Voertuig", dao::dbOpenDynaset, dao::dbReadOnly);
    EXPECT_EQ(errorOf([&] { readOnly->Edit(); }), dao::kErrReadOnly);
}

TEST_F(Dao, WrittenValuesAreCheckedAgainstTheColumn) {
    auto db = open();
    auto rows = db->OpenRecordset("Voertuig");
    rows->Edit();
    // Limits follow the column: 40000 is too large for vty-nummer, and 51 characters are too many
    // for the name. Length counts characters, so 50 umlauts fit although they take 100 bytes in
    // UTF-8. Halves go to the even neighbour, 12.5 to 12 and 13.5 to 14, and blanks around a
    // number in text are ignored.
    const struct {
        const char* column;
        QVariant value;
        int error;
        QVariant stored;
    } cases[] = {
        {"vty-nummer", 40000, dao::kErrNumericOverflow, {}},
        {"Voe-LenBak", 3.0e10, dao::kErrNumericOverflow, {}},
        {"voe-naam", QString(51, u'x'), dao::kErrFieldTooSmall, {}},
        {"Voe-LenBak", QStringLiteral("abc"), dao::kErrTypeConversion, {}},
        {"Voe-LenBak", QStringLiteral(" 1234 "), 0, 1234LL},
        {"Voe-LenBak", 12.5, 0, 12LL},
        {"Voe-LenBak", 13.5, 0, 14LL},
        {"voe-naam", QString(50, u'ä'), 0, QString(50, u'ä')},
    };
    for (const auto& c : cases) {
        // The cases share one edit. A refused value does not end it, so the accepted ones that
        // follow can still be stored by the Update below.
        EXPECT_EQ(errorOf([&] { rows->Fields(c.column) = c.value; }), c.error) << c.column;
        if (c.error == 0) {
            EXPECT_EQ(rows->Fields(c.column).Value(), c.stored) << c.column;
        }
    }
    rows->Update();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), QString(50, u'ä'));
    // Update has ended the edit, so neither a value nor a second Update is accepted until Edit is
    // called again.
    EXPECT_EQ(errorOf([&] { rows->Fields("voe-naam") = "x"; }), dao::kErrNotEditing);
    EXPECT_EQ(errorOf([&] { rows->Update(); }), dao::kErrNotEditing);
}

TEST_F(Dao, DynasetSeesOthersChangesAndTheirNewRowsAfterRequery) {
    auto mine = open();
    auto theirs = open();
    auto rows = mine->OpenRecordset("Select * from Voertuig ORDER BY [voe-naam]");
    const int count = rows->RecordCount();
    rows->MoveFirst();
    const qlonglong firstKey = rows->Fields("voe-nummer").Value().toLongLong();

    auto other = theirs->OpenRecordset("Voertuig");
    other->FindFirst(Criteria{{"voe-nummer", firstKey}});
    other->Edit();
    other->Fields("voe-naam") = "Umbenannt";
    other->Update();
    other->AddNew();
    other->Fields("voe-naam") = "AAA neu";
    other->Update();

    // Leaving the row and coming back reads it again, which shows the new name. Which rows belong
    // to the set and their order stay as they were until Requery; only then does the new row
    // appear, and the set stands on it as the first.
    rows->MoveNext();
    rows->MovePrevious();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "Umbenannt");
    EXPECT_EQ(rows->RecordCount(), count);
    rows->Requery();
    EXPECT_EQ(rows->RecordCount(), count + 1);
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "AAA neu");
}

// A run of moves reads rows in batches. A row read ahead is not used by
// Edit, nor by a move made after a pause, so another user's change is seen
// as when every move read its row; forwards, backwards and finding, every
// row of a run is the one moving row by row reaches.
TEST_F(Dao, RowsReadAheadAreNeitherEditedNorShownOnceOld) {
    auto mine = open();
    auto theirs = open();
    auto rows = mine->OpenRecordset("Select * from Voertuig ORDER BY [voe-naam]");
    const int count = rows->RecordCount();
    // A run must be long enough for rows to be read ahead, and the steps below go to position 9.
    ASSERT_GE(count, 20);
    const int name = static_cast<int>(rows->FieldNames().indexOf("voe-naam"));
    const int type = static_cast<int>(rows->FieldNames().indexOf("vty-nummer"));
    std::vector<QString> names;
    std::vector<int> types;
    for (int i = 0; i < count; ++i) {
        // ValueAt takes a position and does not move the record set, so these lists serve as the
        // reference for the runs of moves.
        names.push_back(rows->ValueAt(i, name).toString());
        types.push_back(rows->ValueAt(i, type).toInt());
    }

    QStringList forward;
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext())
        forward << rows->Fields("voe-naam").Value().toString();
    QStringList backward;
    for (rows->MoveLast(); !rows->Bof(); rows->MovePrevious())
        backward.prepend(rows->Fields("voe-naam").Value().toString());
    const QStringList expected(names.begin(), names.end());
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    for (const int wanted : {9, 10, 1}) {
        QStringList found;
        const QString criteria = QStringLiteral("[vty-nummer] = %1").arg(wanted);
        for (rows->FindFirst(criteria); !rows->NoMatch(); rows->FindNext(criteria))
            found << rows->Fields("voe-naam").Value().toString();
        QStringList byHand;
        for (int i = 0; i < count; ++i)
            if (types[static_cast<size_t>(i)] == wanted)
                byHand << names[static_cast<size_t>(i)];
        EXPECT_EQ(found, byHand) << wanted;
    }

    // Well into a run, so the rows after the current one are read ahead.
    rows->MoveFirst();
    for (int i = 0; i < 8; ++i)
        rows->MoveNext();
    // Changes the row at position 9, the next one after the eight moves, through the other
    // connection. The name is looked up in names and updated there, so that the second call finds
    // the row under its new name.
    const auto renameNext = [&](const QString& newName) {
        auto other = theirs->OpenRecordset("Voertuig");
        other->FindFirst(Criteria{{"voe-naam", names[9]}});
        ASSERT_FALSE(other->NoMatch());
        other->Edit();
        other->Fields("voe-naam") = newName;
        other->Update();
        names[9] = newName;
    };
    renameNext("Umbenannt beim Lesen");
    rows->MoveNext();
    // The move may have shown the value read ahead, so the name is not compared before this point.
    // Edit must read the row again, or the user would be editing old values.
    rows->Edit();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "Umbenannt beim Lesen");
    rows->Fields("voe-IDCode") = "NEU-1";
    rows->Update();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "Umbenannt beim Lesen");

    rows->MoveFirst();
    for (int i = 0; i < 8; ++i)
        rows->MoveNext();
    renameNext("Umbenannt in der Pause");
    // The pause outlasts the time for which a row read ahead may be used, so the next move has to
    // read the row itself. The code NEU-1, stored above, confirms that it is the same row.
    QThread::msleep(120);
    rows->MoveNext();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), "Umbenannt in der Pause");
    EXPECT_EQ(rows->Fields("voe-IDCode").Value().toString(), "NEU-1");
}

// While another connection holds the whole database, a move whose read is
// refused leaves the record set on the row it stood on, with that row's
// values and its NoMatch, and a refused Requery keeps the rows read before:
// the next Edit works on the row the user sees. So also when the hold
// begins between the move's two reads. After a deletion a refused move
// leaves no current row.
TEST_F(Dao, AMoveTheDatabaseRefusesLeavesTheRowItStoodOn) {
    HoldBetweenStatements between;
    // The connection is opened under the watcher, which must see its statements to start a hold
    // right after one of them.
    auto mine = between.watch([&] { return open(); });
    auto theirs = open();
    auto rows = mine->OpenRecordset("Select * from Voertuig ORDER BY [voe-naam]");
    const int count = rows->RecordCount();
    const QString type = QStringLiteral("[vty-nummer] = 9");
    const QString nowhere = QStringLiteral("[voe-naam] = 'Gibt es nicht'");
    rows->MoveLast();
    const dao::Bookmark last = rows->GetBookmark();
    rows->FindFirst(type);
    const int at = rows->AbsolutePosition();
    const dao::Bookmark stoodOn = rows->GetBookmark();
    const QString name = rows->Fields("voe-naam").Value().toString();
    ASSERT_LT(at + 1, count);
    // Sorts before the other rows, so a Requery that had gone through would raise the count and
    // shift the positions. The unchanged count below shows that the old rows were kept.
    theirs->Execute("INSERT INTO Voertuig ([voe-naam], [vty-nummer]) VALUES ('AAA neu', 1)");

    // Held from before the move, or from right after its first read (the
    // rows found, the keys read) to before the row it moves to is read.
    enum class Held { Before, AfterTheFirstRead };
    const auto hold = [&] { theirs->Execute("BEGIN EXCLUSIVE"); };
    const struct {
        const char* move;
        std::function<void()> act;
        Held held = Held::Before;
        std::function<void()> before = [] {};
    } moves[] = {
        {"a click", [&] { rows->SetAbsolutePosition(at + 1); }},
        {"the arrow key", [&] { rows->MoveNext(); }},
        {"a bookmark", [&] { rows->SetBookmark(last); }},
        {"the next found", [&] { rows->FindNext(type); }},
        {"a requery", [&] { rows->Requery(); }},
        {"a requery", [&] { rows->Requery(); }, Held::AfterTheFirstRead},
        {"a find after one that found nothing", [&] { rows->FindFirst(type); }, Held::AfterTheFirstRead,
         [&] { rows->FindFirst(nowhere); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::string(m.move) + (m.held == Held::Before ? ", held before" : ", held after its first read"));
        m.before();
        // The last case enters with NoMatch set by a search that found nothing. The refused find
        // must leave it set, although its first read did find rows.
        const bool noMatch = rows->NoMatch();
        if (m.held == Held::Before)
            hold();
        else
            between.holdAfterNextStatement(hold);
        EXPECT_EQ(errorOf(m.act), dao::kErrCouldNotUpdateLocked);
        EXPECT_TRUE(m.held == Held::Before || between.fired());
        // Ends the hold before the checks, because reading the field may need the database, and
        // before the next case takes its own.
        theirs->Rollback();
        EXPECT_EQ(rows->AbsolutePosition(), at);
        EXPECT_EQ(rows->RecordCount(), count);
        EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), name);
        EXPECT_EQ(rows->GetBookmark(), stoodOn);
        EXPECT_EQ(rows->NoMatch(), noMatch);
    }
    rows->Edit();
    EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), name);
    rows->Fields("voe-IDCode") = "NACH-HALT";
    rows->Update();
    // Read through the other connection, so that the change is seen as stored in the file and on
    // the row the user had in view.
    auto stored = theirs->OpenRecordset("Voertuig");
    stored->FindFirst(Criteria{{"voe-IDCode", "NACH-HALT"}});
    EXPECT_EQ(stored->Fields("voe-naam").Value().toString(), name);

    // A deleted row cannot be returned to, so after the refused move the position is -1 and Edit
    // reports the deletion. Once the hold is gone, MoveNext reaches the row that has taken the old
    // place.
    rows->Delete();
    theirs->Execute("BEGIN EXCLUSIVE");
    EXPECT_EQ(errorOf([&] { rows->MoveNext(); }), dao::kErrCouldNotUpdateLocked);
    EXPECT_EQ(rows->AbsolutePosition(), -1);
    EXPECT_EQ(errorOf([&] { rows->Edit(); }), dao::kErrRecordDeleted);
    theirs->Execute("ROLLBACK");
    rows->MoveNext();
    EXPECT_EQ(rows->AbsolutePosition(), at);
}

// Another workstation may take the database the moment a change has
// committed: Edit and Update have read their row by then, so the edit is
// under way and a stored change is told as stored, with the row shown.
TEST_F(Dao, AChangeHasReadItsRowWhenItsTransactionEnds) {
    HoldBetweenStatements between;
    auto mine = between.watch([&] { return open(); });
    auto theirs = open();
    auto rows = mine->OpenRecordset("Select * from Voertuig ORDER BY [voe-naam]");
    rows->SetAbsolutePosition(2);
    const qlonglong key = rows->Fields("voe-nummer").Value().toLongLong();
    const QString name = rows->Fields("voe-naam").Value().toString();
    const auto stored = [&](const QString& where) {
        return theirs->OpenRecordset("SELECT count(*) FROM Voertuig WHERE " + where)->Fields(0).Value().toInt();
    };
    const auto othersEdit = [&] { return anotherUsersEdit(*theirs, "Voertuig", "voe-nummer", key); };
    // Each case has its preparation, the change during which the hold begins, the edit mode
    // expected afterwards and its own checks. Only the change itself runs with the hold armed.
    const struct {
        const char* change;
        std::function<void()> before;
        std::function<void()> act;
        int editMode;
        std::function<void()> after;
    } changes[] = {
        {"Edit", [] {}, [&] { rows->Edit(); }, dao::dbEditInProgress,
         [&] {
             EXPECT_EQ(othersEdit(), dao::kErrRecordLocked);
             // Ends the edit so that the next case starts without one. The test of the mode avoids
             // a second error if Edit had not begun.
             if (rows->EditMode() != dao::dbEditNone)
                 rows->CancelUpdate();
         }},
        {"Update of an edit",
         [&] {
             rows->Edit();
             rows->Fields("voe-IDCode") = "GEHALTEN";
         },
         [&] { rows->Update(); }, dao::dbEditNone,
         [&] {
             EXPECT_EQ(rows->Fields("voe-IDCode").Value().toString(), "GEHALTEN");
             EXPECT_EQ(stored(QStringLiteral("[voe-IDCode] = 'GEHALTEN'")), 1);
         }},
        {"Update of a new row",
         [&] {
             rows->AddNew();
             rows->Fields("voe-naam") = "Neu in der Pause";
             rows->Fields("vty-nummer") = 9;
         },
         [&] { rows->Update(); }, dao::dbEditNone,
         [&] { EXPECT_EQ(stored(QStringLiteral("[voe-naam] = 'Neu in der Pause'")), 1); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.before();
        between.holdAfterNextStatement([&] { theirs->Execute("BEGIN EXCLUSIVE"); });
        // The other connection holds the whole database as soon as the change has committed. A
        // read of the row after that point would fail, and the user would be told that a stored
        // change had failed.
        EXPECT_EQ(errorOf(c.act), 0);
        EXPECT_TRUE(between.fired());
        theirs->Rollback();
        EXPECT_EQ(rows->EditMode(), c.editMode);
        // The name is that of the row at position 2 in all three cases, since Update of a new row
        // goes back to the row that was current before it.
        EXPECT_EQ(rows->Fields("voe-naam").Value().toString(), name);
        c.after();
        EXPECT_EQ(othersEdit(), 0);
    }
}

// A row lock that could not be given back, the database held by another
// workstation or the disk failing, keeps the row from others only until
// the session's next write, whatever ended the edit and whatever the write.
TEST_F(Dao, ALockNotGivenBackIsGivenBackByTheSessionsNextWrite) {
    auto db = open();
    auto other = open();
    const auto keyAt = [&](int position) {
        // Looks the key up through a record set of its own, so the edits under test are not moved.
        // Positions shift when a case deletes a vehicle, so keys are looked up anew.
        auto all = db->OpenRecordset("Voertuig");
        all->SetAbsolutePosition(position);
        return all->Fields("voe-nummer").Value().toLongLong();
    };
    const auto vehicle = [](const std::shared_ptr<dao::Database>& on, qlonglong key) {
        return on->OpenRecordset(QStringLiteral("SELECT * FROM Voertuig WHERE [voe-nummer] = %1").arg(key));
    };
    const auto othersEdit = [&](qlonglong key) { return anotherUsersEdit(*other, "Voertuig", "voe-nummer", key); };
    // Seen also for a row that is gone.
    const auto locksOn = [&](qlonglong key) {
        return other
            ->OpenRecordset(QStringLiteral("SELECT count(*) FROM welka_row_locks WHERE tbl = 'Voertuig' AND rowkey = %1")
                                .arg(key))
            ->Fields(0)
            .Value()
            .toInt();
    };
    // Another row, in an edit begun before.
    auto elsewhere = vehicle(db, keyAt(0));
    enum class Obstacle { Held, FailingDisk };
    using Rows = std::shared_ptr<dao::Recordset>;
    const struct {
        const char* how;
        Obstacle obstacle;
        // Takes the pointer itself by reference, because one case ends the edit by releasing the
        // record set.
        std::function<void(Rows&)> end;
        const char* next;
        std::function<void()> write;
        bool rowDeleted = false;
    } cases[] = {
        {"CancelUpdate", Obstacle::Held, [](Rows& rows) { rows->CancelUpdate(); }, "another row's Edit",
         [&] { vehicle(db, keyAt(1))->Edit(); }},
        {"CancelUpdate", Obstacle::FailingDisk, [](Rows& rows) { rows->CancelUpdate(); }, "a new row",
         [&] {
             auto drawings = db->OpenRecordset("LoadDrawings");
             drawings->AddNew();
             drawings->Fields("ld-name") = "Neu";
             drawings->Update();
         }},
        {"Close", Obstacle::FailingDisk, [](Rows& rows) { rows->Close(); }, "another row's deletion",
         [&] { vehicle(db, keyAt(1))->Delete(); }},
        {"the record set's end", Obstacle::FailingDisk, [](Rows& rows) { rows.reset(); }, "another row's Update",
         [&] {
             elsewhere->Fields("voe-naam") = "Geändert";
             elsewhere->Update();
         }},
        {"an AddNew", Obstacle::FailingDisk, [](Rows& rows) { errorOf([&] { rows->AddNew(); }); },
         "another row's CancelUpdate", [&] { elsewhere->CancelUpdate(); }},
        {"an Update of the row deleted meanwhile", Obstacle::FailingDisk,
         [](Rows& rows) { errorOf([&] { rows->Update(); }); }, "another row's Edit",
         [&] { vehicle(db, keyAt(1))->Edit(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.obstacle == Obstacle::Held ? " while held" : " on a failing disk") +
                     ", then " + c.next);
        elsewhere->Edit();
        const qlonglong key = keyAt(2);
        Rows rows = vehicle(db, key);
        rows->Edit();
        // Execute changes the table directly and is not stopped by the row lock, which is how a
        // row can vanish under an open edit.
        if (c.rowDeleted)
            other->Execute(QStringLiteral("DELETE FROM Voertuig WHERE [voe-nummer] = %1").arg(key));
        if (c.obstacle == Obstacle::Held) {
            other->Execute("BEGIN EXCLUSIVE");
            c.end(rows);
            other->Execute("ROLLBACK");
        } else {
            // The disk fails only while this object lives. The scope therefore holds just the end
            // of the edit, and the checks after it run on a working disk.
            const FailingDisk failing(path_);
            c.end(rows);
        }
        if (rows) {
            EXPECT_EQ(rows->EditMode(), dao::dbEditNone);
        }
        // The edit is over for this session, yet its entry is still in the lock table. For a
        // deleted row that entry is the only evidence, as nobody else can try to edit the row.
        EXPECT_EQ(locksOn(key), 1);
        if (!c.rowDeleted) {
            EXPECT_EQ(othersEdit(key), dao::kErrRecordLocked);
        }
        c.write();
        EXPECT_EQ(locksOn(key), 0);
        if (!c.rowDeleted) {
            EXPECT_EQ(othersEdit(key), 0);
        }
        // Some of the writes end this edit themselves. In the other cases it is ended here, so
        // that the next round can begin it again.
        if (elsewhere->EditMode() != dao::dbEditNone)
            elsewhere->CancelUpdate();
    }
}

// An Edit of the row before that write takes the lock again: it is kept
// for that edit, in a transaction of the caller's too, and its end gives it back.
TEST_F(Dao, ALockNotGivenBackAndTakenAgainIsKeptForTheNewEdit) {
    auto db = open();
    auto other = open();
    auto otherRows = other->OpenRecordset("Voertuig");
    auto rows = db->OpenRecordset("Voertuig");
    auto elsewhere = db->OpenRecordset("Voertuig");
    // Stands on another row, so that its edits count as other writes of the session and do not
    // touch the lock under test.
    elsewhere->MoveLast();
    const qlonglong key = rows->Fields("voe-nummer").Value().toLongLong();
    otherRows->FindFirst(Criteria{{"voe-nummer", key}});
    for (const bool insideTransaction : {false, true}) {
        SCOPED_TRACE(insideTransaction ? "Edit inside a transaction" : "Edit");
        rows->Edit();
        {
            // Leaves the lock in the file while the edit is over, which is the debt the next Edit
            // of the same row has to take over.
            const FailingDisk failing(path_);
            rows->CancelUpdate();
        }
        if (insideTransaction)
            db->BeginTrans();
        rows->Edit();
        if (insideTransaction)
            db->CommitTrans();
        // This write would clear an owed lock. The lock must survive it, because it now belongs to
        // the edit begun above; if it were still listed as owed, another user could edit the row
        // at the same time.
        elsewhere->Edit();   // a write of the session's own
        elsewhere->CancelUpdate();
        EXPECT_EQ(errorOf([&] { otherRows->Edit(); }), dao::kErrRecordLocked);
        // The working end of the new edit gives the lock back directly, with no further write
        // needed.
        rows->CancelUpdate();
        EXPECT_EQ(errorOf([&] { otherRows->Edit(); }), 0);
        otherRows->CancelUpdate();
    }
}

// A transaction of the caller's gives the owed locks back as a record
// set's write does: its commit ends the debt, its roll-back keeps it; and
// where giving them back is all that fails, the commit fails nothing of the
// caller's.
TEST_F(Dao, AnOwedLockGoesBackWithTheCallersTransaction) {
    auto db = open();
    auto other = open();
    auto rows = db->OpenRecordset("Voertuig");
    auto elsewhere = db->OpenRecordset("Voertuig");
    elsewhere->MoveLast();
    const qlonglong key = rows->Fields("voe-nummer").Value().toLongLong();
    const auto othersEdit = [&] { return anotherUsersEdit(*other, "Voertuig", "voe-nummer", key); };
    const auto addDrawing = [&] {
        auto drawings = db->OpenRecordset("LoadDrawings");
        drawings->AddNew();
        drawings->Fields("ld-name") = "In der Transaktion";
        drawings->Update();
    };
    // othersEditAfter tells whether the debt is left: 0 when the row is free again, the lock error
    // when the lock is still owed. A roll-back also undoes the removal of the lock, so the debt
    // has to remain on the session's list.
    const struct {
        const char* transaction;
        std::function<void()> act;
        bool fails;
        int othersEditAfter;
    } cases[] = {
        {"committed", [&] { db->BeginTrans(), db->CommitTrans(); }, false, 0},
        {"with a change, committed",
         [&] {
             db->BeginTrans();
             addDrawing();
             db->CommitTrans();
         },
         false, 0},
        {"rolled back", [&] { db->BeginTrans(), db->Rollback(); }, false, dao::kErrRecordLocked},
        {"committed on a failing disk",
         [&] {
             // Nothing of the caller's is waiting to be written here, so the failed return of the
             // lock must not turn into an error of CommitTrans.
             const FailingDisk failing(path_);
             db->BeginTrans();
             db->CommitTrans();
         },
         false, dao::kErrRecordLocked},
        {"with a change, committed on a failing disk",
         [&] {
             const FailingDisk failing(path_);
             db->BeginTrans();
             addDrawing();
             // This time the caller's own change cannot be stored, so the error has to come
             // through. The roll-back closes the transaction, which would otherwise stay open for
             // the next case, and the error is then passed on to errorOf.
             try {
                 db->CommitTrans();
             } catch (const rt::Error&) {
                 db->Rollback();
                 throw;
             }
         },
         true, dao::kErrRecordLocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transaction);
        rows->Edit();
        {
            const FailingDisk failing(path_);
            rows->CancelUpdate();
        }
        // Makes sure the lock is really owed before the transaction begins; without that the cases
        // expecting 0 would prove nothing.
        ASSERT_EQ(othersEdit(), dao::kErrRecordLocked);
        EXPECT_EQ(errorOf(c.act) != 0, c.fails);
        EXPECT_EQ(othersEdit(), c.othersEditAfter);
        // Whatever is still owed goes with the session's next write.
        elsewhere->Edit();
        elsewhere->CancelUpdate();
        EXPECT_EQ(othersEdit(), 0);
    }
}

// While the user only reads, an owed lock is tried again by itself, each
// try without waiting for a hold, so the window goes on answering; another
// user gets the row soon after the cause has ended.
TEST_F(Dao, AnOwedLockIsGivenBackByItselfOnceTheCauseEnds) {
    // Qt keeps references to argc and argv, so they are local variables that outlive the
    // application object. The application is needed because the retries run from the event loop.
    int argc = 1;
    char name[] = "dao_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    auto db = open();
    auto other = open();
    auto rows = db->OpenRecordset("Voertuig");
    const qlonglong key = rows->Fields("voe-nummer").Value().toLongLong();
    const auto othersEdit = [&] { return anotherUsersEdit(*other, "Voertuig", "voe-nummer", key); };
    // The longest time the event loop did not answer while it ran for `ms`.
    const auto longestPause = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        while (clock.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            QThread::msleep(5);
        }
        return longest;
    };
    enum class Cause { Held, FailingDisk };
    for (const Cause cause : {Cause::Held, Cause::FailingDisk}) {
        SCOPED_TRACE(cause == Cause::Held ? "held" : "a failing disk");
        rows->Edit();
        // Declared outside the branch so that the failure lasts beyond it, until reset ends it at
        // a chosen point.
        std::optional<FailingDisk> failing;
        if (cause == Cause::Held)
            other->Execute("BEGIN EXCLUSIVE");
        else
            failing.emplace(path_);
        rows->CancelUpdate();
        // A try that waited for the hold would keep the loop for all of it.
        EXPECT_LT(longestPause(3 * dao::detail::kOwedRetryMs), dao::detail::kBusyTimeoutMs);
        other->Rollback();
        failing.reset();
        // No events have been handled since the cause ended, so no retry can have run yet and the
        // row is still locked.
        EXPECT_EQ(othersEdit(), dao::kErrRecordLocked);
        QElapsedTimer waited;
        waited.start();
        int error = othersEdit();
        while (error != 0 && waited.elapsed() < kHangBoundMs) {
            // The retry needs the event loop, so the wait handles events for 100 ms between
            // attempts; sleeping alone would not let it run. The bound ends the loop if the lock
            // never comes free.
            longestPause(100);
            error = othersEdit();
        }
        EXPECT_EQ(error, 0);
    }
}

TEST_F(Dao, RolledBackTransactionLeavesNoTrace) {
    auto db = open();
    auto rows = db->OpenRecordset("LoadDrawings");
    const int count = rows->RecordCount();
    db->BeginTrans();
    rows->AddNew();
    rows->Fields("ld-name") = "Vorübergehend";
    rows->Update();
    db->Rollback();
    // Counted through a new record set, so the number comes from the table after the roll-back and
    // not from rows, which took part in the transaction.
    EXPECT_EQ(db->OpenRecordset("LoadDrawings")->RecordCount(), count);
}

}  // namespace
