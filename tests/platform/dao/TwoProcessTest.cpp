#include "DaoTestSupport.h"
#include "FailingDisk.h"
#include "HangBound.h"
#include "RestoreAtJournalCall.h"

#include "platform/dao/DaoErrors.h"
#include "platform/dao/DaoInternal.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace {

using dao::Criteria;

// The helper as another account may run it: a copy in a folder of the
// system's temporary folder open to all, wherever the build lies. The
// build's own where no such copy can be made.
QString helperProgram() {
    static const QString program = [] {
        static QTemporaryDir copies;
        const QString copy = copies.filePath(QStringLiteral("dao_test_helper"));
        if (!copies.isValid() || ::chmod(QFile::encodeName(copies.path()).constData(), 0755) != 0 ||
            !QFile::copy(QStringLiteral(DAO_TEST_HELPER), copy) ||
            ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return QStringLiteral(DAO_TEST_HELPER);
        return copy;
    }();
    return program;
}

// The other user: a helper process on the same database file.
class OtherUser {
public:
    // `setUp` runs in the other process before it starts: a limit, another user.
    // `launcher` (a program and its options) starts the helper.
    OtherUser(const QString& path, const QStringList& command, std::function<void()> setUp = {},
              QStringList launcher = {}) {
        if (setUp)
            process_.setChildProcessModifier(setUp);
        const QStringList arguments = launcher.mid(1) + QStringList{helperProgram(), path} + command;
        if (launcher.isEmpty())
            process_.start(helperProgram(), arguments.mid(1));
        else
            process_.start(launcher.first(), arguments);
        process_.waitForStarted(kHangBoundMs);
        // The password goes through the pipe, never the command line.
        process_.write(QByteArray("31415926\n"));
        // Sent now, not when its answer is first awaited: several users run at once.
        process_.waitForBytesWritten(kHangBoundMs);
    }
    ~OtherUser() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kHangBoundMs);
        }
    }
    // "ready", "ok" or "error <n>".
    QString answer() {
        while (!process_.canReadLine() && process_.waitForReadyRead(kHangBoundMs)) {
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void release() {
        process_.write(QByteArray("\n"));
        process_.waitForFinished(kHangBoundMs);
    }
    void die() {
        process_.kill();
        process_.waitForFinished(kHangBoundMs);
    }
    bool running() {
        process_.waitForFinished(0);
        return process_.state() != QProcess::NotRunning;
    }
    // -1 when it crashed, -2 when it did not end.
    int exitCode() {
        process_.waitForFinished(kHangBoundMs);
        if (process_.state() != QProcess::NotRunning)
            return -2;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
};

// Where a refusal of a file with several names gives this folder's step.
const QString kStep = QStringLiteral("für diesen Ordner: ");

class TwoProcesses : public SampleFolder {};

TEST_F(TwoProcesses, ExclusiveOpeningRefusesEveryOtherOpening) {
    {
        auto mine = open(true);
        EXPECT_EQ(OtherUser(path_, {"open-shared"}).answer(), "error 3045");
        EXPECT_EQ(OtherUser(path_, {"open-exclusive"}).answer(), "error 3045");
        EXPECT_EQ(errorOf([&] { open(false); }), dao::kErrFileInUse);
    }
    OtherUser holder(path_, {"hold-exclusive"});
    ASSERT_EQ(holder.answer(), "ready");
    EXPECT_EQ(errorOf([&] { open(false); }), dao::kErrFileInUse);
    EXPECT_EQ(errorOf([&] { open(true); }), dao::kErrFileInUse);
    holder.release();
    EXPECT_EQ(errorOf([&] { open(false); }), 0);

    // Shared users share; an exclusive opening then waits for them all.
    auto shared = open(false);
    EXPECT_EQ(OtherUser(path_, {"open-shared"}).answer(), "ok");
    EXPECT_EQ(OtherUser(path_, {"open-exclusive"}).answer(), "error 3045");
}

TEST_F(TwoProcesses, RowLockedByAnotherGives3260UntilReleasedOrItsHolderDies) {
    auto db = open();
    auto rows = db->OpenRecordset("Voertuig");
    rows->FindFirst(Criteria{{"voe-nummer", 1}});

    {
        OtherUser other(path_, {"lock", "Voertuig", "voe-nummer", "1"});
        ASSERT_EQ(other.answer(), "ready");
        EXPECT_EQ(errorOf([&] { rows->Edit(); }), dao::kErrRecordLocked);
        EXPECT_EQ(errorOf([&] { rows->Delete(); }), dao::kErrRecordLocked);
        EXPECT_EQ(rows->EditMode(), dao::dbEditNone);
        rows->MoveNext();
        EXPECT_EQ(errorOf([&] { rows->Edit(); }), 0);   // other rows stay free
        rows->CancelUpdate();
        other.release();
    }
    rows->MoveFirst();
    ASSERT_EQ(errorOf([&] { rows->Edit(); }), 0);
    rows->CancelUpdate();

    OtherUser crashed(path_, {"lock", "Voertuig", "voe-nummer", "1"});
    ASSERT_EQ(crashed.answer(), "ready");
    EXPECT_EQ(errorOf([&] { rows->Edit(); }), dao::kErrRecordLocked);
    crashed.die();
    EXPECT_EQ(errorOf([&] { rows->Edit(); }), 0);
    rows->Fields("voe-naam") = "Nach Absturz geändert";
    rows->Update();

    // My lock holds against the other process in turn.
    rows->Edit();
    EXPECT_EQ(OtherUser(path_, {"lock", "Voertuig", "voe-nummer", "1"}).answer(), "error 3260");
    EXPECT_EQ(OtherUser(path_, {"delete", "Voertuig", "voe-nummer", "1"}).answer(), "error 3260");
    rows->Update();
}

// An administrator may put a link in place of the database; the engine
// works on the file it leads to. Users reaching that file through the link
// and by its own name, or through a link to its folder, hold their locks
// against each other.
TEST_F(TwoProcesses, LocksHoldBetweenEveryNameOfTheDatabase) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("Welka2000.MDB"));
    const QString folder = elsewhere.filePath(QStringLiteral("data"));
    ASSERT_EQ(::symlink(QFile::encodeName(path_).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir_.path()).constData(), QFile::encodeName(folder).constData()), 0);
    const QString viaFolder = folder + QStringLiteral("/Welka2000.MDB");
    struct Names {
        const char* what;
        QString mine;
        QString others;
    };
    for (const Names& names : {Names{"link here, own name there", link, path_},
                               Names{"own name here, link there", path_, link},
                               Names{"folder link here, own name there", viaFolder, path_}}) {
        SCOPED_TRACE(names.what);
        {
            auto mine = workspace_.OpenDatabase(names.mine, true, false, kConnect);
            EXPECT_EQ(OtherUser(names.others, {"open-shared"}).answer(), "error 3045");
        }
        auto mine = workspace_.OpenDatabase(names.mine, false, false, kConnect);
        auto rows = mine->OpenRecordset("Voertuig");
        rows->FindFirst(Criteria{{"voe-nummer", 1}});
        {
            OtherUser other(names.others, {"lock", "Voertuig", "voe-nummer", "1"});
            ASSERT_EQ(other.answer(), "ready");
            EXPECT_EQ(errorOf([&] { rows->Edit(); }), dao::kErrRecordLocked);
            other.release();
        }
        rows->Edit();
        EXPECT_EQ(OtherUser(names.others, {"lock", "Voertuig", "voe-nummer", "1"}).answer(), "error 3260");
        rows->CancelUpdate();
    }
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral(".lock")));
}

// A second name made while a session runs refuses its next change, which
// stays pending. The copy step then done under the session's own name gives
// that name another file: the session writes nothing into the file the
// other folder keeps. Done under the other name, it leaves the session's
// name the file's only one, and the session works on.
TEST_F(TwoProcesses, ASecondNameMadeWhileASessionRunsRefusesItsChanges) {
    for (const bool ownName : {true, false}) {
        SCOPED_TRACE(ownName ? "the copy step under the session's name" : "the copy step under the other name");
        auto db = open();
        auto rows = db->OpenRecordset("VoertuigGroep");
        QTemporaryDir top;
        const QString other = top.filePath(QStringLiteral("Welka2000.MDB"));
        ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(other).constData()), 0);
        rows->MoveFirst();
        const std::string refused = messageOf([&] { rows->Edit(); });
        EXPECT_EQ(refused.substr(0, refused.find(" Eine Änderung über")),
                  "Die Änderung wurde nicht gespeichert: die Datenbankdatei '" + path_.toStdString() +
                      "' hat 2 Namen (harte Verknüpfungen, wie cp -al sie anlegt).");
        EXPECT_EQ(partOf(refused, kStep), partOf(severalNames(path_, 2), kStep));
        EXPECT_EQ(rows->EditMode(), dao::dbEditNone);

        const QString renamed = ownName ? path_ : other;
        int exit = -1;
        runPrinted(QStringLiteral("cp -p '%1' '%1.neu' && mv '%1.neu' '%1'").arg(renamed), &exit);
        ASSERT_EQ(exit, 0);
        QFile kept(ownName ? other : path_);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QByteArray before = kept.readAll();
        if (ownName) {
            EXPECT_EQ(messageOf([&] { rows->Edit(); }),
                      "Die Änderung wurde nicht gespeichert: der Name '" + path_.toStdString() +
                          "' führt nicht mehr zu der Datei, die das Programm geöffnet hat; sie wurde ersetzt oder "
                          "entfernt. Das Programm schreibt nicht in eine Datei, die ein anderer Ordner führt. Das "
                          "Programm beenden und neu starten.");
            kept.seek(0);
            EXPECT_EQ(kept.readAll(), before) << "written into the other folder's file";
        } else {
            rows->Edit();
            rows->Fields("vgr-naam") = "Weiter";
            rows->Update();
            QFile copy(other);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_NE(copy.readAll(), fileBytes());
        }
        rows->Close();
        db->Close();
        QFile::remove(path_ + QStringLiteral(".lock"));
    }
}

// As the program holds its database in a static: a process that ends with
// it open, a row lock still held, ends without a crash and leaves it as a
// killed process does: its lock is still written but counts no more.
TEST_F(TwoProcesses, AProcessEndingWithItsDatabaseOpenLeavesItAsAKilledOneDoes) {
    const QStringList command{"exit-holding-lock", "Voertuig", "voe-nummer", "1"};
    OtherUser ending(path_, command);
    EXPECT_EQ(ending.answer(), "ok");
    EXPECT_EQ(ending.exitCode(), 0);
    {
        // Read-only: an opening that writes clears what its slot left.
        auto reader = workspace_.OpenDatabase(path_, false, true, kConnect);
        auto locks = reader->OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM welka_row_locks"));
        EXPECT_EQ(locks->Fields(0).Value().toInt(), 1);
    }
    auto db = open();
    auto rows = db->OpenRecordset("Voertuig");
    rows->FindFirst(Criteria{{"voe-nummer", 1}});
    EXPECT_EQ(errorOf([&] { rows->Edit(); }), 0);
    rows->CancelUpdate();

    // Nothing at the end may touch the thread's own objects, already gone:
    // only a memory checker sees it.
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::puts("skipped: no valgrind to check the end");
        return;
    }
    OtherUser checked(path_, command, {}, {valgrind, "-q", "--error-exitcode=99"});
    EXPECT_EQ(checked.answer(), "ok");
    EXPECT_EQ(checked.exitCode(), 0);
}

// A second thread writes while the first calls exit(): the end must leave
// its transaction to be rolled back, not close the database under it.
TEST_F(TwoProcesses, AProcessEndingWhileAnotherThreadWritesLosesNothing) {
    OtherUser rounds(path_, {"exit-while-writing", "30"});
    EXPECT_EQ(rounds.answer(), "ok");
    EXPECT_EQ(rounds.exitCode(), 0);
    auto db = open();
    auto rows = db->OpenRecordset("Voertuig");
    EXPECT_FALSE(rows->Eof());
}

TEST_F(TwoProcesses, RowDeletedByAnotherGives3167) {
    auto db = open();
    auto rows = db->OpenRecordset("Voertuig");
    rows->FindFirst(Criteria{{"voe-nummer", 2}});
    ASSERT_FALSE(rows->NoMatch());
    EXPECT_EQ(OtherUser(path_, {"delete", "Voertuig", "voe-nummer", "2"}).answer(), "ok");

    EXPECT_EQ(errorOf([&] { rows->Edit(); }), dao::kErrRecordDeleted);
    EXPECT_EQ(errorOf([&] { rows->Delete(); }), dao::kErrRecordDeleted);
    rows->MoveNext();
    rows->MovePrevious();
    EXPECT_EQ(errorOf([&] { rows->Fields("voe-naam").Value(); }), dao::kErrRecordDeleted);

    // Deleted while I was changing it: my Update fails and changes nothing.
    rows->MoveNext();
    const qlonglong key = rows->Fields("voe-nummer").Value().toLongLong();
    rows->Edit();
    rows->Fields("voe-naam") = "verloren";
    rows->CancelUpdate();
    EXPECT_EQ(OtherUser(path_, {"delete", "Voertuig", "voe-nummer", QString::number(key)}).answer(), "ok");
    rows->Requery();
    rows->FindFirst(Criteria{{"voe-nummer", key}});
    EXPECT_TRUE(rows->NoMatch());
}

TEST_F(TwoProcesses, DuplicateStoredLoadNameGives3022) {
    auto db = open();
    EXPECT_EQ(OtherUser(path_, {"add-load", "1", "Gitterbox"}).answer(), "ok");
    EXPECT_EQ(OtherUser(path_, {"add-load", "1", "GITTERBOX"}).answer(), "error 3022");
    EXPECT_EQ(OtherUser(path_, {"add-load", "2", "Gitterbox"}).answer(), "ok");

    auto rows = db->OpenRecordset("RealLoads");
    rows->AddNew();
    rows->Fields("ld-number") = 1;
    rows->Fields("rld-name") = "gitterbox";
    EXPECT_EQ(errorOf([&] { rows->Update(); }), dao::kErrDuplicateKey);
    EXPECT_EQ(rows->EditMode(), dao::dbEditAdd);   // still pending: the user may rename it
    rows->Fields("rld-name") = "Gitterbox 2";
    EXPECT_EQ(errorOf([&] { rows->Update(); }), 0);
}

// Three users doing locked increments on the same two rows at once: every
// increment must be kept (a lost update shows as a smaller sum).
TEST_F(TwoProcesses, LockedIncrementsFromThreeProcessesAreAllKept) {
    const auto values = [&] {
        auto db = open();
        auto rows = db->OpenRecordset("RealLoads");
        std::vector<qlonglong> read;
        for (const qlonglong key : {1, 2}) {
            rows->FindFirst(Criteria{{"rld-number", key}});
            EXPECT_FALSE(rows->NoMatch());
            read.push_back(rows->Fields("rld-height").Value().toLongLong());
        }
        return read;
    };
    constexpr int kEach = 40;
    const std::vector<qlonglong> before = values();
    std::vector<std::unique_ptr<OtherUser>> users;
    for (int i = 0; i < 3; ++i)
        users.push_back(std::make_unique<OtherUser>(
            path_, QStringList{"increment", "RealLoads", "rld-number", "rld-height", QString::number(kEach), "1", "2"}));
    for (auto& user : users)
        ASSERT_EQ(user->answer(), QStringLiteral("ok %1").arg(kEach));
    const std::vector<qlonglong> after = values();
    EXPECT_EQ((after[0] - before[0]) + (after[1] - before[1]), 3 * kEach);
}

// A table large enough that a change to all of it spills into the file
// before its end, and reaches past the first pages.
class HotJournal : public TwoProcesses {
protected:
    void SetUp() override {
        TwoProcesses::SetUp();
        journal_ = path_ + QStringLiteral("-journal");
        auto db = open();
        db->Execute(QStringLiteral("CREATE TABLE filler (x TEXT)"));
        db->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                   "INSERT INTO filler SELECT substr(hex(zeroblob(250)), 1, 500) || i FROM n"));
        db->Close();
    }
    static QString change() { return QStringLiteral("UPDATE filler SET x = replace(x, '0', '7')"); }
    // A program killed in the middle of the change.
    void killMidChange() {
        const QByteArray before = fileBytes();
        OtherUser killed(path_, {QStringLiteral("die-in-transaction"), change()});
        ASSERT_EQ(killed.answer(), QStringLiteral("ok"));
        killed.release();
        ASSERT_GT(QFileInfo(journal_).size(), 0);
        ASSERT_NE(fileBytes(), before);   // the change reached the file
    }
    // The rows as before the change, and the journal gone, once a start
    // has rolled it back.
    void expectRolledBack() {
        auto db = open();
        auto rows = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n, sum(x LIKE '7%') AS changed FROM filler"));
        EXPECT_EQ(rows->Fields(0).Value().toInt(), 300);
        EXPECT_EQ(rows->Fields(1).Value().toInt(), 0);
        rows->Close();
        db->Close();
        EXPECT_FALSE(QFileInfo::exists(journal_));
    }
    void prepareReplacement(const QTemporaryDir& elsewhere, QByteArray& interrupted);

    QString journal_;
};

// The next opening puts the file back.
TEST_F(HotJournal, OfAKilledProgramIsRolledBack) {
    killMidChange();
    expectRolledBack();
}

// A copy of the data folder made with hard links gives the journal a second
// name. The start is refused; the journal holds the only way back to the
// rows as they were, so the advice keeps it, and the step it gives lets the
// next start roll the change back.
TEST_F(HotJournal, WithASecondNameIsKeptAndRolledBackAfterTheAdvisedStep) {
    killMidChange();
    QTemporaryDir copy;
    ASSERT_EQ(::link(QFile::encodeName(journal_).constData(),
                     QFile::encodeName(copy.filePath(QStringLiteral("Welka2000.MDB-journal"))).constData()), 0);
    const QByteArray cut = fileBytes();
    const std::string journal = journal_.toStdString();
    const std::string step = "cp -p '" + journal + "' '" + journal + ".neu' && mv '" + journal + ".neu' '" + journal + "'";
    EXPECT_EQ(messageOf([&] { open(); }),
              "Die Datenbank '" + path_.toStdString() + "' kann nicht geöffnet werden: ihre Journaldatei '" + journal +
                  "' ist ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen. Das Programm öffnet und ändert "
                  "sie so nicht. Die Journaldatei nicht löschen: sie enthält eine unterbrochene Änderung, ohne sie "
                  "bliebe die Datenbank halb geändert. Ein Verwalter ersetzt sie, wenn niemand mit der Datenbank "
                  "arbeitet, durch eine Kopie ihrer selbst: " +
                  step + ". Der nächste Start nimmt die Änderung dann zurück.");
    EXPECT_EQ(fileBytes(), cut);
    ASSERT_TRUE(QFileInfo::exists(journal_));

    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(step)}), 0);
    expectRolledBack();
}

// A folder, named with a quote and a blank, that a copy made with hard
// links (cp -al) fills: the database file, its lock file and, where asked,
// its journal under a second name each.
QString linkedCopy(const QTemporaryDir& top, const QString& database, bool journal) {
    const QString folder = top.filePath(QStringLiteral("O'Brien Daten"));
    const QString other = folder + QStringLiteral("/Welka2000.MDB");
    QStringList names{QString(), QStringLiteral(".lock")};
    if (journal)
        names << QStringLiteral("-journal");
    if (!QDir().mkpath(folder))
        return {};
    for (const QString& name : names) {
        if (::link(QFile::encodeName(database + name).constData(), QFile::encodeName(other + name).constData()) != 0)
            return {};
    }
    return other;
}

nlink_t namesOf(const QString& file) {
    struct stat named {};
    return ::stat(QFile::encodeName(file).constData(), &named) == 0 ? named.st_nlink : 0;
}

// Saves through the engine alone, as a version that let every name of the
// file open it did.
void savedByAnOlderVersion(const QString& database, const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, "31415926", 8), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close_v2(db);
}

// Every name of a database file with several is refused; the steps the
// refusals print, run as printed, end with every folder holding a file of
// its own, whole, the interrupted change rolled back there and every row
// committed before it kept, whichever folder is started first. The lock
// file's second name is no matter of its own.
TEST_F(HotJournal, AHardLinkedCopyEndsWithAFileForEveryFolderByThePrintedSteps) {
    const struct {
        const char* what;
        bool interrupted;
        bool journalLinked;
        bool copyFirst;
    } cases[] = {
        {"at rest, the data folder started first", false, false, false},
        {"at rest, the copy started first", false, false, true},
        {"a journal beside the data folder's name only, the data folder first", true, false, false},
        {"a journal beside the data folder's name only, the copy first", true, false, true},
        {"a journal beside both names, the data folder first", true, true, false},
        {"a journal beside both names, the copy first", true, true, true},
    };
    int kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto db = open();
            db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (x TEXT)"));
            db->Execute(QStringLiteral("INSERT INTO kept VALUES ('vor dem Abbruch')"));
            ++kept;
        }
        if (c.interrupted) {
            ASSERT_NO_FATAL_FAILURE(killMidChange());
        }
        QTemporaryDir top;
        const QString other = linkedCopy(top, path_, c.journalLinked);
        ASSERT_FALSE(other.isEmpty());
        const QString first = c.copyFirst ? other : path_;
        const QString second = c.copyFirst ? path_ : other;
        // Started once in each folder: each finishes what was interrupted
        // beside it, then refuses.
        const std::string refused = messageOf([&] { workspace_.OpenDatabase(first, false, false, kConnect); });
        EXPECT_EQ(refused, severalNames(first, 2));
        EXPECT_EQ(messageOf([&] { workspace_.OpenDatabase(second, false, false, kConnect); }), severalNames(second, 2));
        if (&c == &cases[0]) {
            const QStringList found =
                runPrinted(partOf(refused, QStringLiteral("Die anderen Namen zeigt: "), QStringLiteral(" (auf einem")))
                    .split(u'\n', Qt::SkipEmptyParts);
            EXPECT_TRUE(found.contains(path_) && found.contains(other)) << found.join(u' ').toStdString();
        }
        int exit = -1;
        runPrinted(partOf(refused, kStep), &exit);
        EXPECT_EQ(exit, 0);
        for (const QString& name : {path_, other}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(namesOf(name), 1u);
            auto db = workspace_.OpenDatabase(name, false, false, kConnect);   // checks the whole file
            auto rows = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n, sum(x LIKE '7%') AS changed FROM filler"));
            EXPECT_EQ(rows->Fields(0).Value().toInt(), 300);
            EXPECT_EQ(rows->Fields(1).Value().toInt(), 0);
            EXPECT_EQ(db->OpenRecordset(QStringLiteral("SELECT count(*) FROM kept"))->Fields(0).Value().toInt(), kept);
            EXPECT_FALSE(QFileInfo::exists(name + QStringLiteral("-journal")));
        }
    }
}

// PRAGMA integrity_check of the file as the engine reads it, after it rolled
// back a journal beside it; "ok" when whole.
QString integrityOf(const QString& database) {
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_key(db, "31415926", 8) == SQLITE_OK) {
        dao::detail::registerCollation(db);
        // A helper that answered may still be closing its session.
        sqlite3_busy_timeout(db, kHangBoundMs);
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(check);
    }
    sqlite3_close_v2(db);
    return result;
}

// A journal beside a file with several names that the lock file does not
// record as this version's: whether another name saved since is not known,
// so the refusal keeps everything and gives both ways, each followed here as
// printed: nobody saved since (an older version's journal, or a record of
// an older journal), or someone did. Each ends with whole files holding what
// was saved, and without the interrupted change where nobody saved since.
TEST_F(HotJournal, WithoutARecordBesideSeveralNamesEitherWayPrintedEndsWhole) {
    enum class Record { None, Stale };
    const struct {
        const char* what;
        Record record;
        bool savedSince;
    } cases[] = {
        {"an older version's journal, nobody saved since", Record::None, false},
        {"a record of an older journal, nobody saved since", Record::Stale, false},
        {"an older version's journal, saved through the other name since", Record::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto db = open();
            db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (x TEXT)"));
            db->Execute(QStringLiteral("DELETE FROM kept"));
            db->Execute(QStringLiteral("INSERT INTO kept VALUES ('vorher')"));
        }
        ASSERT_NO_FATAL_FAILURE(killMidChange());
        if (c.record == Record::Stale) {
            // The same journal under a new file: the record names the old one.
            ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("cp -p \"$0\" \"$0.neu\" && mv \"$0.neu\" \"$0\""),
                                         journal_}),
                      0);
        } else {
            ASSERT_TRUE(QFile::resize(path_ + QStringLiteral(".lock"), 0));
        }
        QTemporaryDir top;
        const QString other = linkedCopy(top, path_, false);
        ASSERT_FALSE(other.isEmpty());
        ASSERT_TRUE(QFile::remove(other + QStringLiteral(".lock")));
        QStringList expected{QStringLiteral("vorher")};
        if (c.savedSince) {
            ASSERT_NO_FATAL_FAILURE(savedByAnOlderVersion(other, "INSERT INTO kept VALUES ('seitdem')"));
            expected << QStringLiteral("seitdem");
        }
        const QByteArray cut = fileBytes();
        QFile journal(journal_);
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        const QByteArray interrupted = journal.readAll();
        journal.close();

        const std::string refused = messageOf([&] { open(); });
        EXPECT_EQ(refused.substr(0, refused.find(" Die Journaldatei nicht löschen.")),
                  QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: die Datenbankdatei '%1' hat 2 Namen "
                                 "(harte Verknüpfungen, wie cp -al sie anlegt), und neben diesem Namen liegt die "
                                 "Journaldatei '%2' einer unterbrochenen Änderung, die dieses Programm nicht angelegt "
                                 "hat, solange die Datei einen Namen hatte (eine frühere Version hat sie angelegt, oder "
                                 "ihr Eintrag in der Sperrdatei ging verloren). Ob seitdem über einen anderen Namen "
                                 "gespeichert wurde, kann das Programm nicht wissen; es ändert nichts und lässt die "
                                 "Journaldatei liegen.")
                      .arg(path_, journal_)
                      .toStdString());
        EXPECT_EQ(fileBytes(), cut);
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        EXPECT_EQ(journal.readAll(), interrupted);
        journal.close();

        int exit = -1;
        runPrinted(partOf(refused, QStringLiteral("die Datei und ihre Journaldatei: "), QStringLiteral(". Hat seit")), &exit);
        ASSERT_EQ(exit, 0);
        if (!c.savedSince) {
            const QStringList names =
                runPrinted(partOf(refused, QStringLiteral("Alle Namen zeigt: "), QStringLiteral(" (auf einem")), &exit)
                    .split(u'\n', Qt::SkipEmptyParts);
            EXPECT_TRUE(names.contains(path_) && names.contains(other)) << names.join(u' ').toStdString();
            for (const QString& name : names) {
                if (name != path_) {
                    ASSERT_TRUE(QFile::remove(name));
                }
            }
            open()->Close();   // rolls the change back
            ASSERT_TRUE(QFile::copy(path_, other));
        } else {
            runPrinted(partOf(refused, QStringLiteral("legt er die Journaldatei beiseite: "), QStringLiteral(". Der nächste")),
                       &exit);
            ASSERT_EQ(exit, 0);
            const std::string steps = messageOf([&] { open(); });
            EXPECT_EQ(steps, severalNames(path_, 2));
            runPrinted(partOf(steps, kStep), &exit);
            ASSERT_EQ(exit, 0);
        }
        for (const QString& name : {path_, other}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(namesOf(name), 1u);
            EXPECT_EQ(integrityOf(name), QStringLiteral("ok"));
            auto db = workspace_.OpenDatabase(name, false, false, kConnect);
            auto rows = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n, sum(x LIKE '7%') AS changed FROM filler"));
            EXPECT_EQ(rows->Fields(0).Value().toInt(), 300);
            if (!c.savedSince) {
                EXPECT_EQ(rows->Fields(1).Value().toInt(), 0);
            }
            auto kept = db->OpenRecordset(QStringLiteral("SELECT group_concat(x, ' ') FROM (SELECT x FROM kept ORDER BY x DESC)"));
            EXPECT_EQ(kept->Fields(0).Value().toString(), expected.join(u' '));
        }
        // The copy made first is a database with its own journal: opened on
        // its own, it comes back to the state before the interruption.
        const QString saved = path_ + QStringLiteral(".vorher");
        EXPECT_EQ(integrityOf(saved), QStringLiteral("ok"));
        QFile::remove(saved);
        QFile::remove(saved + QStringLiteral("-journal"));
        QFile::remove(journal_ + QStringLiteral(".alt"));
    }
}

// A journal of a killed change beside a file with several names is rolled
// back where the lock file records it as this program's: as this version
// records it, and as an earlier one did, by the journal's number alone.
TEST_F(HotJournal, ARecordedJournalBesideSeveralNamesIsRolledBackInEitherForm) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a record of the earlier version" : "a record of this version");
        ASSERT_NO_FATAL_FAILURE(killMidChange());
        if (earlier) {
            struct stat file {};
            struct stat journal {};
            ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &file), 0);
            ASSERT_EQ(::stat(QFile::encodeName(journal_).constData(), &journal), 0);
            char line[96];
            std::snprintf(line, sizeof line, "welka-journal %016llx %016llx %016llx %016llx\n",
                          static_cast<unsigned long long>(file.st_dev), static_cast<unsigned long long>(file.st_ino),
                          static_cast<unsigned long long>(journal.st_dev),
                          static_cast<unsigned long long>(journal.st_ino));
            QFile lock(path_ + QStringLiteral(".lock"));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(line);
        }
        QTemporaryDir top;
        const QString other = linkedCopy(top, path_, false);
        ASSERT_FALSE(other.isEmpty());
        EXPECT_EQ(messageOf([&] { open(); }), severalNames(path_, 2));
        EXPECT_FALSE(QFileInfo::exists(journal_));
        ASSERT_TRUE(QFile::remove(other) && QFile::remove(other + QStringLiteral(".lock")));
        expectRolledBack();
    }
}

// The journal this program made last is deleted, and a journal an older
// version makes beside a file with two names gets its number, as a quiet
// file system gives it: the start does not take it for this program's, and
// leaves it and the file as they are.
TEST_F(HotJournal, AnOlderVersionsJournalUnderTheNumberOfTheLastRecordedIsNotRolledBack) {
    ASSERT_NO_FATAL_FAILURE(killMidChange());
    QFile journal(journal_);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QByteArray interrupted = journal.readAll();
    journal.close();
    expectRolledBack();

    bool sameNumber = false;
    for (int attempt = 0; attempt < 20 && !sameNumber; ++attempt) {
        QFile::remove(journal_);
        {
            auto db = open();
            db->BeginTrans();
            db->Execute(QStringLiteral("UPDATE filler SET x = x WHERE rowid = 1"));
            struct stat own {};
            ASSERT_EQ(::stat(QFile::encodeName(journal_).constData(), &own), 0);
            db->CommitTrans();
            db->Close();
            ASSERT_FALSE(QFileInfo::exists(journal_));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            ASSERT_EQ(journal.write(interrupted), interrupted.size());
            journal.close();
            struct stat older {};
            ASSERT_EQ(::stat(QFile::encodeName(journal_).constData(), &older), 0);
            sameNumber = older.st_dev == own.st_dev && older.st_ino == own.st_ino;
        }
    }
    if (!sameNumber)
        GTEST_SKIP() << "this file system gave a deleted journal's number to no file made after it";
    QTemporaryDir top;
    const QString other = linkedCopy(top, path_, false);
    ASSERT_FALSE(other.isEmpty());
    const QByteArray before = fileBytes();
    const std::string refused = messageOf([&] { open(); });
    EXPECT_NE(refused.find("die dieses Programm nicht angelegt hat"), std::string::npos) << refused;
    EXPECT_EQ(fileBytes(), before);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly)) << "the older version's journal was rolled back";
    EXPECT_EQ(journal.readAll(), interrupted);
}

// A writer killed just after a start's first read leaves its journal for the
// whole-file check beside the start, whose connection only reads and cannot
// roll it back. Its journal, set aside, comes back exactly as the check opens
// the file.
QByteArray checkedFile, asideJournal, besideJournal;
int (*openBeforeCheck)(const char*, int, int) = nullptr;
std::atomic<bool> journalBack{false};

int openBringingTheJournalBack(const char* path, int flags, int mode) {
    if ((flags & O_ACCMODE) == O_RDONLY && checkedFile == path && !journalBack)
        journalBack = ::rename(asideJournal.constData(), besideJournal.constData()) == 0;
    return openBeforeCheck(path, flags, mode);
}

// The start rolls the journal back itself and opens.
TEST_F(HotJournal, AJournalLeftAsTheWholeFileIsCheckedBesideIsRolledBackByTheStart) {
    ASSERT_NO_FATAL_FAILURE(killMidChange());
    checkedFile = QFile::encodeName(QFileInfo(path_).canonicalFilePath());
    besideJournal = checkedFile + "-journal";
    asideJournal = besideJournal + ".beiseite";
    ASSERT_EQ(::rename(besideJournal.constData(), asideJournal.constData()), 0);
    journalBack = false;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    openBeforeCheck = reinterpret_cast<int (*)(const char*, int, int)>(vfs->xGetSystemCall(vfs, "open"));
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(openBringingTheJournalBack));
    std::string told;
    {
        auto db = workspace_.OpenDatabase(path_, false, false, kConnect, dao::Workspace::WholeCheck::Beside);
        told = messageOf([&] { db->FinishCheck(); });
        db->Close();
    }
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(openBeforeCheck));
    ASSERT_TRUE(journalBack);
    EXPECT_EQ(told, "(no error)");
    expectRolledBack();
}

// A workstation left running while an administrator replaces the file by
// its name. The new file's users work beside it, one is killed inside a
// change that reached the file: the old session reads and changes nothing,
// each try told once, and touches none of their journals, so every change
// they were told saved is in the file, the killed one is rolled back by the
// next start, and the file is whole.
TEST_F(HotJournal, ASessionWhoseFileWasReplacedLeavesTheNewFilesJournalsAlone) {
    const struct {
        const char* what;
        bool restore;
    } cases[] = {{"replaced by the printed copy step", false}, {"replaced by a restore from a backup", true}};
    QTemporaryDir backups;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto db = open();
            db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept (x TEXT)"));
            db->Execute(QStringLiteral("DELETE FROM kept"));
        }
        const QString backup = backups.filePath(QStringLiteral("Welka2000.MDB"));
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(path_, backup));
        auto old = open();
        auto rows = old->OpenRecordset(QStringLiteral("VoertuigGroep"));
        rows->MoveFirst();

        const QString source = c.restore ? backup : path_;
        int exit = -1;
        runPrinted(QStringLiteral("cp -p %1 %2 && mv %2 %3 && rm -f %4")
                       .arg(shellQuoted(source), shellQuoted(path_ + QStringLiteral(".neu")), shellQuoted(path_),
                            shellQuoted(path_ + QStringLiteral(".lock"))),
                   &exit);
        ASSERT_EQ(exit, 0);

        const std::string moved = "der Name '" + path_.toStdString() +
                                  "' führt nicht mehr zu der Datei, die das Programm geöffnet hat; sie wurde ersetzt "
                                  "oder entfernt.";
        const std::string notRead = "Die Daten wurden nicht gelesen: " + moved + " Das Programm beenden und neu starten.";
        const std::string notSaved = "Die Änderung wurde nicht gespeichert: " + moved +
                                     " Das Programm schreibt nicht in eine Datei, die ein anderer Ordner führt. Das "
                                     "Programm beenden und neu starten.";
        int tries = 0;
        const auto tryOldSession = [&] {
            ++tries;
            EXPECT_EQ(messageOf([&] { old->OpenRecordset(QStringLiteral("VoertuigGroep")); }), notRead);
            EXPECT_EQ(messageOf([&] { rows->Edit(); }), notSaved);
            EXPECT_EQ(rows->EditMode(), dao::dbEditNone);
            EXPECT_EQ(messageOf([&] { old->Execute(QStringLiteral("INSERT INTO kept VALUES ('alt')")); }), notSaved);
        };

        // Writers on the new file while the old session keeps trying.
        std::vector<std::unique_ptr<OtherUser>> writers;
        for (int i = 0; i < 2; ++i)
            writers.push_back(std::make_unique<OtherUser>(
                path_, QStringList{"increment", "RealLoads", "rld-number", "rld-height", "200", "1", "2"}));
        QElapsedTimer writing;
        writing.start();
        while (std::any_of(writers.begin(), writers.end(), [](const auto& w) { return w->running(); }) &&
               writing.elapsed() < kHangBoundMs)
            tryOldSession();
        long long increments = 0;
        for (auto& writer : writers) {
            const QString answer = writer->answer();
            ASSERT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
            increments += answer.mid(3).toLongLong();
        }
        OtherUser saved(path_, {QStringLiteral("execute"), QStringLiteral("INSERT INTO kept VALUES ('vorher')")});
        EXPECT_EQ(saved.answer(), QStringLiteral("ok"));
        // Its closing still writes: the file is checked once it has ended.
        EXPECT_EQ(saved.exitCode(), 0);

        // Killed inside a change: its journal waits beside the new file.
        ASSERT_NO_FATAL_FAILURE(killMidChange());
        tryOldSession();
        EXPECT_TRUE(QFileInfo::exists(journal_)) << "the old session took the new file's journal for its own";
        OtherUser after(path_, {QStringLiteral("execute"), QStringLiteral("INSERT INTO kept VALUES ('nachher')")});
        EXPECT_EQ(after.answer(), QStringLiteral("ok"));
        EXPECT_EQ(after.exitCode(), 0);
        tryOldSession();

        EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
        auto now = open();
        auto changed = now->OpenRecordset(QStringLiteral("SELECT count(*) AS n, sum(x LIKE '7%') AS changed FROM filler"));
        EXPECT_EQ(changed->Fields(0).Value().toInt(), 300);
        EXPECT_EQ(changed->Fields(1).Value().toInt(), 0);
        auto kept = now->OpenRecordset(QStringLiteral("SELECT group_concat(x, ' ') AS x FROM (SELECT x FROM kept ORDER BY x)"));
        EXPECT_EQ(kept->Fields(0).Value().toString(), QStringLiteral("nachher vorher"));
        auto heights = now->OpenRecordset(QStringLiteral("SELECT sum([rld-height]) FROM RealLoads WHERE [rld-number] IN (1, 2)"));
        auto backedUp = workspace_.OpenDatabase(backup, false, true, kConnect);
        auto before = backedUp->OpenRecordset(QStringLiteral("SELECT sum([rld-height]) FROM RealLoads WHERE [rld-number] IN (1, 2)"));
        EXPECT_EQ(heights->Fields(0).Value().toLongLong() - before->Fields(0).Value().toLongLong(), increments);
        EXPECT_GT(tries, 2);
        rows->Close();
        old->Close();
        now->Close();
    }
}

// The file put in place between two statements of one command, as a restore
// may fall: the second statement's look for a journal finds the new file's,
// of a change killed midway. The session takes nothing of it.
QString replacement;   // the new file, with its journal beside it
QString replaced;      // the name it takes

bool putReplacementInPlace() {
    return ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(replaced).constData()) == 0 &&
           ::rename(QFile::encodeName(replacement + QStringLiteral("-journal")).constData(),
                    QFile::encodeName(replaced + QStringLiteral("-journal")).constData()) == 0;
}

void replaceNow(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, putReplacementInPlace() ? 1 : 0); }

void addReplaceNow(sqlite3* db, const char**, const void*) {
    sqlite3_create_function(db, "replace_now", 0, SQLITE_UTF8, nullptr, replaceNow, nullptr, nullptr);
}

// A copy of the database, made as `replacement` to take its name, with the
// journal of a change killed midway beside it; what that journal holds.
void HotJournal::prepareReplacement(const QTemporaryDir& elsewhere, QByteArray& interrupted) {
    replacement = elsewhere.filePath(QStringLiteral("Welka2000.MDB"));
    replaced = path_;
    ASSERT_TRUE(QFile::copy(path_, replacement));
    {
        OtherUser killed(replacement, {QStringLiteral("die-in-transaction"), change()});
        ASSERT_EQ(killed.answer(), QStringLiteral("ok"));
        killed.release();
    }
    QFile journal(replacement + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    interrupted = journal.readAll();
    ASSERT_GT(interrupted.size(), 0);
}

TEST_F(HotJournal, AFileReplacedInsideACommandKeepsItsJournalFromTheSession) {
    QTemporaryDir elsewhere;
    QByteArray interrupted;
    ASSERT_NO_FATAL_FAILURE(prepareReplacement(elsewhere, interrupted));

    const auto entry = reinterpret_cast<void (*)()>(addReplaceNow);
    sqlite3_auto_extension(entry);
    auto old = open();
    sqlite3_cancel_auto_extension(entry);
    old->Execute(QStringLiteral("SELECT replace_now(); SELECT count(*) FROM filler"));

    QFile left(journal_);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the session took the new file's journal for its own";
    EXPECT_EQ(left.readAll(), interrupted);
    left.close();
    QFile::remove(path_ + QStringLiteral(".lock"));
    expectRolledBack();
    EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
}

// A transaction of the caller's that gave back only owed locks is refused
// its commit once the file was replaced (a restore puts the file and its
// journal in place): rolling it back, the session removes no journal of
// the new file's.
TEST_F(HotJournal, ACommitRefusedForAReplacedFileLeavesTheNewFilesJournal) {
    QTemporaryDir elsewhere;
    QByteArray interrupted;
    ASSERT_NO_FATAL_FAILURE(prepareReplacement(elsewhere, interrupted));
    auto old = open();
    auto rows = old->OpenRecordset(QStringLiteral("VoertuigGroep"));
    rows->Edit();
    {
        const FailingDisk failing(path_);
        rows->CancelUpdate();
    }
    old->BeginTrans();
    ASSERT_TRUE(putReplacementInPlace());
    old->CommitTrans();

    QFile left(journal_);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the session removed the new file's journal";
    EXPECT_EQ(left.readAll(), interrupted);
    left.close();
    rows->Close();
    old->Close();
    QFile::remove(path_ + QStringLiteral(".lock"));
    expectRolledBack();
    EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
}

// A restore from a backup falls just as another workstation's change makes
// its journal, after the engine's own last look at the name. The change is
// refused and leaves nothing beside the restored file: once that
// workstation dies, no start rolls its rows into the restored file.
TEST_F(HotJournal, AChangeWhoseFileIsRestoredAsItMakesItsJournalLeavesNoneBesideTheRestoredFile) {
    QTemporaryDir elsewhere;
    const QString backup = elsewhere.filePath(QStringLiteral("Welka2000.MDB"));
    ASSERT_TRUE(QFile::copy(path_, backup));
    // Saved since the backup, in every row.
    open()->Execute(QStringLiteral("UPDATE filler SET x = replace(x, '0', '5')"));

    OtherUser restored(path_, {QStringLiteral("die-in-restored-transaction"), backup,
                               QStringLiteral("UPDATE filler SET x = replace(x, '5', '7')")});
    EXPECT_EQ(restored.answer(), QStringLiteral("error 3051"));
    EXPECT_EQ(restored.exitCode(), 1);
    EXPECT_FALSE(QFileInfo::exists(journal_)) << "the change made its journal beside the restored file";

    QFile::remove(path_ + QStringLiteral(".lock"));
    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n, sum(x LIKE '0%') AS backedUp FROM filler"));
    EXPECT_EQ(rows->Fields(0).Value().toInt(), 300);
    EXPECT_EQ(rows->Fields(1).Value().toInt(), 300);
    rows->Close();
    db->Close();
    EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
}

// A workstation rolls back the change of a user killed midway, and just as
// it deletes that journal a restore puts a file and its journal in place,
// the journal written anew under the number the workstation's own last
// journal had before it deleted it. The workstation leaves it to the
// restored file, whose next start rolls it back.
TEST_F(HotJournal, AJournalRestoredUnderTheNumberOfTheSessionsLastOneIsNotTakenForItsOwn) {
    const QString backup = path_ + QStringLiteral(".neu");
    const QString backupJournal = backup + QStringLiteral("-journal");
    ASSERT_TRUE(QFile::copy(path_, backup));
    QByteArray interrupted;
    {
        OtherUser killed(backup, {QStringLiteral("die-in-transaction"), change()});
        ASSERT_EQ(killed.answer(), QStringLiteral("ok"));
        killed.release();
        QFile journal(backupJournal);
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        interrupted = journal.readAll();
        ASSERT_GT(interrupted.size(), 0);
    }

    auto old = open();
    // A file system gives the number of a deleted file to the next it makes
    // nearby, most often; another process may take it first.
    bool sameNumber = false;
    for (int attempt = 0; attempt < 20 && !sameNumber; ++attempt) {
        QFile::remove(backupJournal);
        old->BeginTrans();
        old->Execute(QStringLiteral("UPDATE filler SET x = x WHERE rowid = 1"));
        struct stat own {};
        ASSERT_EQ(::stat(QFile::encodeName(journal_).constData(), &own), 0);
        old->CommitTrans();
        ASSERT_FALSE(QFileInfo::exists(journal_));
        QFile journal(backupJournal);
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        ASSERT_EQ(journal.write(interrupted), interrupted.size());
        journal.close();
        struct stat restored {};
        ASSERT_EQ(::stat(QFile::encodeName(backupJournal).constData(), &restored), 0);
        sameNumber = restored.st_dev == own.st_dev && restored.st_ino == own.st_ino;
    }
    if (!sameNumber)
        GTEST_SKIP() << "this file system gave a deleted journal's number to no file made after it";

    ASSERT_NO_FATAL_FAILURE(killMidChange());
    {
        const RestoreAtJournalCall restore(RestoreAtJournalCall::Call::Delete, backup, path_);
        raisedBy([&] { old->OpenRecordset(QStringLiteral("SELECT count(*) FROM filler")); });
        ASSERT_TRUE(RestoreAtJournalCall::done());
    }
    old->Close();

    QFile left(journal_);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the session took the restored file's journal for its own";
    EXPECT_EQ(left.readAll(), interrupted);
    left.close();
    QFile::remove(path_ + QStringLiteral(".lock"));
    expectRolledBack();
    EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
}

// A change of the session's own is still running when a restore puts the
// file and its journal in place; the session ends it by closing or by
// rolling back: it takes its change back in the file it opened and removes
// no journal of the new file's.
TEST_F(HotJournal, AChangeEndedAfterItsFileWasReplacedLeavesTheNewFilesJournal) {
    const struct {
        const char* how;
        void (*end)(dao::Database&);
    } cases[] = {
        {"closed", [](dao::Database& db) { db.Close(); }},
        {"rolled back",
         [](dao::Database& db) {
             raisedBy([&] { db.Rollback(); });
             db.Close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir elsewhere;
        QByteArray interrupted;
        ASSERT_NO_FATAL_FAILURE(prepareReplacement(elsewhere, interrupted));
        auto old = open();
        old->BeginTrans();
        old->Execute(QStringLiteral("INSERT INTO filler VALUES ('alt')"));
        ASSERT_TRUE(putReplacementInPlace());
        c.end(*old);

        QFile left(journal_);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the session removed the new file's journal";
        EXPECT_EQ(left.readAll(), interrupted);
        left.close();
        QFile::remove(path_ + QStringLiteral(".lock"));
        expectRolledBack();
        EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
    }
}

// The restore falls just as a start has opened the file, before its first
// read, which rolls back a journal it finds: the start takes nothing of the
// new file's journal and is refused.
int replaceAtOpen(sqlite3*, char**, const sqlite3_api_routines*) {
    putReplacementInPlace();
    return SQLITE_OK;
}

TEST_F(HotJournal, AFileReplacedAsAStartOpensItKeepsItsJournalFromTheStart) {
    QTemporaryDir elsewhere;
    QByteArray interrupted;
    ASSERT_NO_FATAL_FAILURE(prepareReplacement(elsewhere, interrupted));

    const auto entry = reinterpret_cast<void (*)()>(replaceAtOpen);
    sqlite3_auto_extension(entry);
    const int refused = errorOf([&] { open(); });
    sqlite3_cancel_auto_extension(entry);
    EXPECT_EQ(refused, dao::kErrCannotOpen);

    QFile left(journal_);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the start took the new file's journal for its own";
    EXPECT_EQ(left.readAll(), interrupted);
    left.close();
    QFile::remove(path_ + QStringLiteral(".lock"));
    expectRolledBack();
    EXPECT_EQ(integrityOf(path_), QStringLiteral("ok"));
}

// Under a file-size limit (ulimit -f) a change fails midway, and its
// journal cannot be rolled back under the same limit: the start tells the
// cause, not a damaged file, and one without the limit rolls it back.
TEST_F(HotJournal, ThatASizeLimitKeepsFromRollingBackIsToldWithItsCause) {
    const auto limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8192;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    // Its last rows: the journal stays below the limit, the file's pages
    // changed are above it.
    OtherUser changing(path_, {QStringLiteral("execute"), change() + QStringLiteral(" WHERE rowid > 295")}, limited);
    EXPECT_EQ(changing.answer(), QStringLiteral("error 3049"));
    changing.release();
    ASSERT_TRUE(QFileInfo::exists(journal_));
    OtherUser starting(path_, {QStringLiteral("open-shared")}, limited);
    EXPECT_EQ(starting.answer(), QStringLiteral("error 3049"));
    EXPECT_EQ(starting.answer(), QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: beim Zurücknehmen "
                                                "einer unterbrochenen Änderung aus ihrer Journaldatei '%2' trat ein "
                                                "Datenträger- oder Netzwerkfehler auf (Die Datei ist zu groß). Die "
                                                "Journaldatei nicht löschen; ein Start ohne diesen Fehler nimmt die "
                                                "Änderung zurück.")
                                     .arg(path_, journal_));
    starting.release();
    expectRolledBack();
}

// A disk that fails the roll-back at the opening: told with the disk's own
// cause, whatever calls the engine made after the failure; the journal is
// kept, and a start on a working disk rolls the change back.
TEST_F(HotJournal, ThatAFailingDiskKeepsFromRollingBackIsToldWithItsCause) {
    const struct {
        int error;
        const char* cause;
    } disks[] = {{EIO, "Ein-/Ausgabefehler"}, {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"}};
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.cause);
        killMidChange();
        {
            const FailingDisk failing(path_, disk.error);
            EXPECT_EQ(messageOf([&] { open(); }),
                      QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: beim Zurücknehmen einer "
                                     "unterbrochenen Änderung aus ihrer Journaldatei '%2' trat ein Datenträger- oder "
                                     "Netzwerkfehler auf (%3). Die Journaldatei nicht löschen; ein Start ohne diesen "
                                     "Fehler nimmt die Änderung zurück.")
                          .arg(path_, journal_, QString::fromUtf8(disk.cause))
                          .toStdString());
        }
        ASSERT_TRUE(QFileInfo::exists(journal_));
        expectRolledBack();
    }
}

// A killed program of another member left its journal 0600: only root, or
// a user the journal's mode lets in, can roll it back.
// Two members of the data folder's group: the one whose killed program
// left its journal 0600, and another who starts next.
struct Members {
    uid_t owner = 0;
    uid_t member = 0;
    gid_t group = 0;
    std::function<void()> asMember;   // in the helper process, before it starts
};

// Empty where no two such users are there, or when not root.
std::optional<Members> twoMembers() {
    // Each lookup overwrites the last one's record.
    const passwd* member = ::getpwnam("daemon");
    const uid_t memberUid = member ? member->pw_uid : 0;
    const passwd* owner = ::getpwnam("nobody");
    if (::geteuid() != 0 || memberUid == 0 || owner == nullptr)
        return std::nullopt;
    Members members{owner->pw_uid, memberUid, owner->pw_gid, {}};
    members.asMember = [uid = members.member, gid = members.group] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            std::_Exit(97);
    };
    return members;
}

// The owner's killed program left its journal 0600, in a folder open to
// both members, beside a database and lock file of the installation's group.
void leftByOwner(const Members& members, const QString& folder, const QString& database, const QString& journal) {
    for (const QString& file : {folder, database, database + QStringLiteral(".lock")})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), QFileInfo(file).isDir() ? 0777 : 0666), 0);
    for (const QString& file : {database, database + QStringLiteral(".lock")})
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, members.group), 0);
    ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), members.owner, members.group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0600), 0);
}

TEST_F(HotJournal, ThatAnotherMemberMayNotOpenIsNamedWithItsOwnerAndMode) {
    const std::optional<Members> members = twoMembers();
    if (!members)
        GTEST_SKIP() << "needs root and the users 'daemon' and 'nobody' to act as the two members";
    const gid_t group = members->group;
    const auto& asMember = members->asMember;
    const struct group* own = ::getgrnam("bin");
    ASSERT_NE(own, nullptr);
    const gid_t ownGroup = own->gr_gid;
    const QString ownName = QString::fromLocal8Bit(own->gr_name);
    const QString groupName = QString::fromLocal8Bit(::getgrgid(group)->gr_name);
    // In a data folder without the set-group bit the owner's journal bears
    // a group of her own; the advice then gives it the database's group.
    for (const bool ownGroupOfTheOwner : {false, true}) {
        SCOPED_TRACE(ownGroupOfTheOwner ? "the journal bears a group of its owner's" : "the journal bears the database's group");
        killMidChange();
        ASSERT_NO_FATAL_FAILURE(leftByOwner(*members, dir_.path(), path_, journal_));
        if (ownGroupOfTheOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(journal_).constData(), members->owner, ownGroup), 0);
        }
        const QByteArray cut = fileBytes();

        const QString advice = (ownGroupOfTheOwner ? QStringLiteral("chgrp %1 '%2' && ").arg(groupName, journal_)
                                                   : QString()) +
                               QStringLiteral("chmod g+rw '%1'").arg(journal_);
        {
            OtherUser starting(path_, {QStringLiteral("open-shared")}, asMember);
            const QString answer = starting.answer();
            if (answer.isEmpty())
                GTEST_SKIP() << "the user 'daemon' cannot run the helper (a folder on its path is closed to others)";
            EXPECT_EQ(answer, QStringLiteral("error 3051"));
            // The journal is a member's, in a folder everyone may write: no
            // chgrp or chmod for root, but why not and the tool that judges.
            const QString refused = starting.answer();
            EXPECT_TRUE(refused.startsWith(
                QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre Journaldatei '%2' (Besitzer "
                               "nobody, Gruppe %3, Rechte 600) darf von diesem Benutzer nicht gelesen und "
                               "geschrieben werden. Sie enthält eine unterbrochene Änderung; die Journaldatei nicht "
                               "löschen. Ein Start durch den Verwalter (root) nimmt die Änderung zurück, ebenso ein "
                               "Start eines Benutzers der Gruppe, wenn die Gruppe sie lesen und schreiben darf. Einen "
                               "Befehl dafür nennt das Programm nicht, denn es kann nicht für jeden Namen darin "
                               "einstehen: in den Ordner '%4' darf außer seinem Besitzer jeder schreiben und an die "
                               "Stelle von '%2' etwas anderes legen.")
                    .arg(path_, journal_, ownGroupOfTheOwner ? ownName : groupName, dir_.path())))
                << refused.toStdString();
            EXPECT_TRUE(refused.contains(QStringLiteral("--group"))) << refused.toStdString();
            EXPECT_FALSE(refused.contains(QStringLiteral("chmod"))) << refused.toStdString();
            starting.release();
        }
        EXPECT_EQ(fileBytes(), cut);

        // The group's right, given by hand, lets the member roll it back.
        int exit = -1;
        runPrinted(advice, &exit);
        ASSERT_EQ(exit, 0);
        EXPECT_EQ(OtherUser(path_, {QStringLiteral("open-shared")}, asMember).answer(), QStringLiteral("ok"));
        expectRolledBack();
    }
}

// The same journal with a second name besides: what it holds cannot be
// told, so the member is not told to delete it, and once the group may
// read it she is told how to keep it. The journal is a member's, in a
// folder everyone may write, so neither step is printed for root. In a data
// folder without the set-group bit the owner's journal bears a group of her
// own: it is still one of the database's users.
TEST_F(HotJournal, ThatAMemberMayNotReadWithASecondNameIsNeverToldToBeDeleted) {
    const std::optional<Members> members = twoMembers();
    if (!members)
        GTEST_SKIP() << "needs root and the users 'daemon' and 'nobody' to act as the two members";
    const group* own = ::getgrnam("bin");
    ASSERT_NE(own, nullptr);
    const gid_t ownGroup = own->gr_gid;
    const QString groupName = QString::fromLocal8Bit(::getgrgid(members->group)->gr_name);
    killMidChange();
    ASSERT_NO_FATAL_FAILURE(leftByOwner(*members, dir_.path(), path_, journal_));
    QTemporaryDir copy;
    ASSERT_EQ(::link(QFile::encodeName(journal_).constData(),
                     QFile::encodeName(copy.filePath(QStringLiteral("Welka2000.MDB-journal"))).constData()), 0);
    const QByteArray cut = fileBytes();
    const QString refused = QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: ihre Journaldatei '%2' ist "
                                           "ein weiterer Name (harte Verknüpfung) einer Datei mit 2 Namen. Das "
                                           "Programm öffnet und ändert sie so nicht.")
                                .arg(path_, journal_);
    for (const bool ownGroupOfTheOwner : {false, true}) {
        SCOPED_TRACE(ownGroupOfTheOwner ? "the journal bears a group of its owner's" : "the journal bears the database's group");
        ASSERT_EQ(::chown(QFile::encodeName(journal_).constData(), members->owner,
                          ownGroupOfTheOwner ? ownGroup : members->group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(journal_).constData(), 0600), 0);
        const QString advice = (ownGroupOfTheOwner ? QStringLiteral("chgrp %1 '%2' && ").arg(groupName, journal_)
                                                   : QString()) +
                               QStringLiteral("chmod g+r '%1'").arg(journal_);
        QString answer;
        {
            OtherUser starting(path_, {QStringLiteral("open-shared")}, members->asMember);
            answer = starting.answer();
            if (answer.isEmpty())
                GTEST_SKIP() << "the user 'daemon' cannot run the helper (a folder on its path is closed to others)";
            EXPECT_EQ(answer, QStringLiteral("error 3051"));
            // A member's journal in a folder everyone may write: no command
            // for root.
            const QString told = starting.answer();
            EXPECT_TRUE(told.startsWith(refused + QStringLiteral(" Dieser Benutzer darf sie nicht lesen. Sie kann eine "
                                                                 "unterbrochene Änderung enthalten; die Journaldatei "
                                                                 "nicht löschen. Ein Start durch den Verwalter (root), "
                                                                 "oder durch diesen Benutzer, wenn die Gruppe sie lesen "
                                                                 "darf, zeigt, wie sie zu erhalten ist. Einen Befehl "
                                                                 "dafür nennt das Programm nicht")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("chmod"))) << told.toStdString();
        }
        int exit = -1;
        runPrinted(advice, &exit);
        ASSERT_EQ(exit, 0);
        OtherUser again(path_, {QStringLiteral("open-shared")}, members->asMember);
        EXPECT_EQ(again.answer(), QStringLiteral("error 3051"));
        const QString kept = again.answer();
        EXPECT_TRUE(kept.contains(QStringLiteral("durch eine Kopie ihrer selbst. Einen Befehl dafür nennt das Programm "
                                                 "nicht")))
            << kept.toStdString();
        EXPECT_FALSE(kept.contains(QStringLiteral("cp -p"))) << kept.toStdString();
        EXPECT_EQ(fileBytes(), cut);
    }
}

// A database file of root's group that its members may not read: the
// program says so in words and, as the file lies in the members' folder,
// gives root no chgrp or chmod but the tool's command for the folder.
TEST_F(TwoProcesses, ADatabaseAMemberMayNotReadGetsWordsAndTheToolsCommand) {
    const std::optional<Members> members = twoMembers();
    if (!members)
        GTEST_SKIP() << "needs root and the users 'daemon' and 'nobody' to act as members";
    const QString folder = dir_.path();
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, members->group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path_).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0660), 0);
    // Root's tool beside the member's copy of the helper, where her
    // program finds it.
    const QString tool = QFileInfo(helperProgram()).path() + QStringLiteral("/welka_sampledata");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    QString refused;
    {
        OtherUser starting(path_, {QStringLiteral("open-shared")}, members->asMember);
        const QString answer = starting.answer();
        refused = starting.answer();
        QFile::remove(tool);
        if (answer.isEmpty())
            GTEST_SKIP() << "the user 'daemon' cannot run the helper (a folder on its path is closed to others)";
        EXPECT_EQ(answer, QStringLiteral("error 3051"));
    }
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Die Datenbankdatei '%1' kann nicht geöffnet werden: sie (Besitzer "
                                                  "root, Gruppe root, Rechte 660) darf von diesem Benutzer nicht "
                                                  "gelesen werden.")
                                       .arg(path_)))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("in den Ordner '%1' darf außer seinem Besitzer die Gruppe").arg(folder)))
        << refused.toStdString();
    const QString settings = QFileInfo(QFileInfo(settings::MachineSettingsFile()).path()).path();
    EXPECT_TRUE(refused.endsWith(QStringLiteral(" XDG_CONFIG_DIRS=%1 %2 --group %3 %4")
                                     .arg(shellQuoted(settings), shellQuoted(tool),
                                          shellQuoted(QString::fromLocal8Bit(::getgrgid(members->group)->gr_name)),
                                          shellQuoted(folder))))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("chgrp")) || refused.contains(QStringLiteral("chmod")))
        << refused.toStdString();
}

// A name with a control character is shown escaped in the refusal, which
// stays one line; the search for the file's other names, which would not
// find a name given escaped, is then left to root's hand in words.
TEST_F(TwoProcesses, ANameWithANewlineKeepsTheRefusalOnOneLineAndItsSearchInWords) {
    const QString folder = dir_.filePath(QStringLiteral("Daten\nneu"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString database = folder + QStringLiteral("/Welka2000.MDB");
    ASSERT_TRUE(QFile::copy(path_, database));
    ASSERT_EQ(::link(QFile::encodeName(database).constData(),
                     QFile::encodeName(folder + QStringLiteral("/zweiter.MDB")).constData()),
              0);
    const QString refused = QString::fromStdString(
        messageOf([&] { workspace_.OpenDatabase(database, false, false, kConnect)->Close(); }));
    const QString shown = dir_.path() + QStringLiteral("/Daten\\nneu/Welka2000.MDB");
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Die Datenbank '%1' kann nicht geöffnet werden: die Datenbankdatei "
                                                  "'%1' hat 2 Namen")
                                       .arg(shown)))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(u'\n')) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("find "))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("Die anderen Namen sucht ein Verwalter von Hand"))) << refused.toStdString();
}

// A command a program shows for root names only what root alone holds, in
// folders nobody else may write: a member could put a link of hers in
// place of any other name. In the shared folder a second name of the
// database, given by a member, and her ".neu" link to a root file get no
// cp or mv, whoever runs the program, but the command by which the tool
// judges the folder; in root's closed folder the copy is still printed,
// and run as printed it gives the database a name of its own. The tool's
// command is itself judged: it is given where the settings' folders are
// still to be made below root's (a fresh system has no /etc/xdg), and only
// in words where the settings' folder or the tool is another user's.
TEST_F(TwoProcesses, ACommandForRootIsShownOnlyWhereEveryNameInItIsRootsAlone) {
    const std::optional<Members> members = twoMembers();
    if (!members)
        GTEST_SKIP() << "needs root and the users 'daemon' and 'nobody' to act as members";
    const QString folder = dir_.path();
    const QString second = folder + QStringLiteral("/mine.MDB");
    const QString planted = path_ + QStringLiteral(".neu");
    QTemporaryDir roots;
    ASSERT_EQ(::chmod(QFile::encodeName(roots.path()).constData(), 0755), 0);
    const QString rootFile = roots.filePath(QStringLiteral("secret"));
    // Settings folders of the test's own: one still to be made below root's
    // folder, one of another user.
    const QString unmade = roots.filePath(QStringLiteral("etc/xdg"));
    const QString othersSettings = roots.filePath(QStringLiteral("hers"));
    ASSERT_TRUE(QDir().mkpath(othersSettings + QStringLiteral("/welka2000")));
    ASSERT_EQ(::chown(QFile::encodeName(othersSettings).constData(), members->member, members->group), 0);
    const QString groupName = QString::fromLocal8Bit(::getgrgid(members->group)->gr_name);
    // Beside the member's copy of the helper, where her program looks for
    // the tool first.
    const QString foreignTool = QFileInfo(helperProgram()).path() + QStringLiteral("/welka_sampledata");
    const auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto modeOf = [](const QString& path) {
        struct stat s {};
        return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_mode & 07777 : 0;
    };
    {
        QFile file(rootFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("root's own\n") == 11);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(rootFile).constData(), 0600), 0);
    const QString lock = path_ + QStringLiteral(".lock");
    ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
    for (const QString& file : {folder, path_, lock})
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 0, members->group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0660), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0660), 0);
    ASSERT_EQ(::link(QFile::encodeName(path_).constData(), QFile::encodeName(second).constData()), 0);
    const auto isHers = [&](const QString& path) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), members->member, members->group), 0);
    };
    enum class Tool { Words, Command };
    const struct {
        const char* name;
        mode_t folderMode;
        bool plantedLink, byMember, shown;
        QString settings;   // XDG_CONFIG_DIRS, where the test gives one
        bool foreignTool;
        std::optional<Tool> tool;   // how the tool is named, where it is checked
    } cases[] = {
        {"the group's folder, her program", 02770, true, true, false, {}, false, {}},
        {"... root's program", 02770, true, false, false, {}, false, Tool::Command},
        {"... settings still to be made", 02770, true, false, false, unmade, false, Tool::Command},
        {"... settings in another user's folder", 02770, true, false, false, othersSettings, false, Tool::Words},
        {"... her program finds another user's tool", 02770, true, true, false, {}, true, Tool::Words},
        {"root's closed folder, root's program", 0755, false, false, true, {}, false, {}},
    };
    const QByteArray settingsBefore = qgetenv("XDG_CONFIG_DIRS");
    const bool settingsSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        QFile::remove(planted);
        if (c.plantedLink) {
            ASSERT_TRUE(QFile::link(rootFile, planted));
            isHers(planted);
        }
        if (!c.settings.isEmpty())
            qputenv("XDG_CONFIG_DIRS", QFile::encodeName(c.settings));
        if (c.foreignTool) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), foreignTool));
            ASSERT_EQ(::chmod(QFile::encodeName(foreignTool).constData(), 0755), 0);
            isHers(foreignTool);
        }
        QString refused;
        if (c.byMember) {
            OtherUser starting(path_, {QStringLiteral("open-shared")}, members->asMember);
            const QString answer = starting.answer();
            if (answer.isEmpty())
                GTEST_SKIP() << "the user 'daemon' cannot run the helper (a folder on its path is closed to others)";
            EXPECT_EQ(answer, QStringLiteral("error 3051"));
            refused = starting.answer();
        } else {
            try {
                open();
            } catch (const rt::Error& error) {
                refused = QString::fromStdString(error.description());
            }
        }
        QFile::remove(foreignTool);
        if (settingsSet)
            qputenv("XDG_CONFIG_DIRS", settingsBefore);
        else
            qunsetenv("XDG_CONFIG_DIRS");
        ASSERT_TRUE(refused.contains(QStringLiteral("hat 2 Namen"))) << refused.toStdString();
        if (!c.shown) {
            EXPECT_FALSE(refused.contains(QStringLiteral("cp -p")) || refused.contains(QStringLiteral("mv ")) ||
                         refused.contains(QStringLiteral("rm -f")))
                << refused.toStdString();
            EXPECT_TRUE(refused.contains(QStringLiteral("in den Ordner '%1' darf außer seinem Besitzer die Gruppe")
                                             .arg(folder)))
                << refused.toStdString();
            const QString tool = c.foreignTool ? foreignTool : QStringLiteral(SAMPLEDATA_TOOL);
            if (c.tool == Tool::Command) {
                const QString settings = c.settings.isEmpty() ? QStringLiteral("/etc/xdg") : c.settings;
                EXPECT_TRUE(refused.endsWith(QStringLiteral(" XDG_CONFIG_DIRS=%1 %2 --group %3 %4")
                                                 .arg(shellQuoted(settings), shellQuoted(tool),
                                                      shellQuoted(groupName), shellQuoted(folder))))
                    << refused.toStdString();
            } else if (c.tool == Tool::Words) {
                EXPECT_TRUE(refused.contains(QStringLiteral("Auch den Aufruf des Werkzeugs %1").arg(tool)) &&
                            refused.contains(QStringLiteral("gehört dem Benutzer daemon")))
                    << refused.toStdString();
                EXPECT_FALSE(refused.contains(QStringLiteral("XDG_CONFIG_DIRS="))) << refused.toStdString();
            }
            if (c.settings == unmade) {
                // Run as printed, the command reaches the tool, which
                // judges the folder and tells what blocks the share; it makes
                // nothing while the folder and the database's settings are
                // not as a share needs them.
                QProcess shell;
                shell.start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), partOf(refused.toStdString(), QStringLiteral("einsteht: "))});
                ASSERT_TRUE(shell.waitForFinished(kHangBoundMs));
                const QString told = QString::fromLocal8Bit(shell.readAllStandardError());
                EXPECT_EQ(shell.exitCode(), 2) << told.toStdString();
                EXPECT_TRUE(told.startsWith(QStringLiteral("Cannot give %1 to the group %2.").arg(folder, groupName)))
                    << told.toStdString();
                EXPECT_FALSE(QFileInfo::exists(roots.filePath(QStringLiteral("etc"))));
            }
            continue;
        }
        ASSERT_TRUE(refused.contains(kStep)) << refused.toStdString();
        int exit = -1;
        runPrinted(partOf(refused.toStdString(), kStep), &exit);
        ASSERT_EQ(exit, 0);
        EXPECT_EQ(namesOf(path_), 1u);
        EXPECT_NO_THROW(open()->Close());
    }
    // Where the installation is set up with that settings folder, the tool
    // makes the folders still missing root's and open to all, whatever
    // root's umask, and the share ends with settings every member reads.
    const QString fresh = roots.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(QDir().mkdir(fresh));
    int exit = -1;
    const QString shared =
        runPrinted(QStringLiteral("umask 077 && XDG_CONFIG_DIRS=%1 %2 --create-password --set-netpath --group %3 %4")
                       .arg(shellQuoted(unmade), shellQuoted(QStringLiteral(SAMPLEDATA_TOOL)), shellQuoted(groupName),
                            shellQuoted(fresh)),
                   &exit);
    EXPECT_EQ(exit, 0) << shared.toStdString();
    EXPECT_TRUE(shared.endsWith(QStringLiteral("Shared data folder: %1\n").arg(fresh))) << shared.toStdString();
    for (const QString& made : {roots.filePath(QStringLiteral("etc")), unmade, unmade + QStringLiteral("/welka2000")}) {
        struct stat s {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &s), 0) << made.toStdString();
        EXPECT_EQ(s.st_uid, 0u) << made.toStdString();
        EXPECT_EQ(s.st_mode & 07777, 0755u) << made.toStdString();
    }
    // A slip since: the database is given back to root's group alone. Her
    // program tells it with the tool's command for that settings folder,
    // and run as printed the command ends in a share again.
    const QString freshDatabase = fresh + QStringLiteral("/Welka2000.MDB");
    ASSERT_EQ(::chown(QFile::encodeName(freshDatabase).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(freshDatabase).constData(), 0660), 0);
    const QString rootsTool = QFileInfo(helperProgram()).path() + QStringLiteral("/welka_sampledata");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), rootsTool));
    ASSERT_EQ(::chmod(QFile::encodeName(rootsTool).constData(), 0755), 0);
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(unmade));
    QString told;
    {
        OtherUser starting(freshDatabase, {QStringLiteral("open-shared")}, members->asMember);
        EXPECT_EQ(starting.answer(), QStringLiteral("error 3051"));
        told = starting.answer();
    }
    QFile::remove(rootsTool);
    if (settingsSet)
        qputenv("XDG_CONFIG_DIRS", settingsBefore);
    else
        qunsetenv("XDG_CONFIG_DIRS");
    const QString printed = partOf(told.toStdString(), QStringLiteral("einsteht: "));
    EXPECT_EQ(printed, QStringLiteral("XDG_CONFIG_DIRS=%1 %2 --group %3 %4")
                           .arg(shellQuoted(unmade), shellQuoted(rootsTool), shellQuoted(groupName), shellQuoted(fresh)))
        << told.toStdString();
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), rootsTool));
    ASSERT_EQ(::chmod(QFile::encodeName(rootsTool).constData(), 0755), 0);
    const QString again = runPrinted(printed, &exit);
    QFile::remove(rootsTool);
    EXPECT_EQ(exit, 0) << again.toStdString();
    EXPECT_TRUE(again.endsWith(QStringLiteral("Shared data folder: %1\n").arg(fresh))) << again.toStdString();
    struct stat regrouped {};
    ASSERT_EQ(::stat(QFile::encodeName(freshDatabase).constData(), &regrouped), 0);
    EXPECT_EQ(regrouped.st_gid, members->group);
    EXPECT_EQ(contentOf(rootFile), QByteArray("root's own\n"));
    EXPECT_EQ(modeOf(rootFile), 0600u);
}

}  // namespace
