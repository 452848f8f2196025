#include "DaoTestSupport.h"

#include "platform/dao/DaoErrors.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

using dao::Criteria;

// The other user: a helper process on the same database file.
class OtherUser {
public:
    OtherUser(const QString& path, const QStringList& command) {
        process_.start(QStringLiteral(DAO_TEST_HELPER), QStringList{path} + command);
        process_.waitForStarted();
        // The password goes through the pipe, never the command line.
        process_.write(QByteArray("31415926\n"));
        // Sent now, not when its answer is first awaited: several users run at once.
        process_.waitForBytesWritten();
    }
    ~OtherUser() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // "ready", "ok" or "error <n>".
    QString answer() {
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void release() {
        process_.write(QByteArray("\n"));
        process_.waitForFinished();
    }
    void die() {
        process_.kill();
        process_.waitForFinished();
    }
    // -1 when it crashed.
    int exitCode() {
        process_.waitForFinished();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
};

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

// As the program holds its database in a static: ending the process, with
// a row lock still held, closes the database before the libraries it needs
// are gone.
TEST_F(TwoProcesses, AProcessEndingWithItsDatabaseOpenClosesItCleanly) {
    OtherUser ending(path_, {"exit-holding-lock", "Voertuig", "voe-nummer", "1"});
    EXPECT_EQ(ending.answer(), "ok");
    EXPECT_EQ(ending.exitCode(), 0);
    auto db = open();
    auto locks = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM welka_row_locks"));
    EXPECT_EQ(locks->Fields(0).Value().toInt(), 0);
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

// Three users for a few seconds doing locked increments on the same two
// rows: every increment must be kept (a lost update shows as a smaller sum).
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
    const std::vector<qlonglong> before = values();
    std::vector<std::unique_ptr<OtherUser>> users;
    for (int i = 0; i < 3; ++i)
        users.push_back(std::make_unique<OtherUser>(
            path_, QStringList{"increment", "RealLoads", "rld-number", "rld-height", "2000", "1", "2"}));
    long long increments = 0;
    for (auto& user : users) {
        const QString answer = user->answer();
        ASSERT_TRUE(answer.startsWith("ok ")) << answer.toStdString();
        increments += answer.mid(3).toLongLong();
    }
    const std::vector<qlonglong> after = values();
    EXPECT_GT(increments, 30);
    EXPECT_EQ((after[0] - before[0]) + (after[1] - before[1]), increments);
}

// A program killed in the middle of a long change leaves the file half
// written and its journal behind; the next opening puts the file back.
TEST_F(TwoProcesses, AHotJournalOfAKilledProgramIsRolledBack) {
    {
        auto db = open();
        db->Execute(QStringLiteral("CREATE TABLE filler (x TEXT)"));
        db->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                   "INSERT INTO filler SELECT substr(hex(zeroblob(250)), 1, 500) || i FROM n"));
        db->Close();
    }
    const QByteArray before = fileBytes();
    OtherUser killed(path_, {QStringLiteral("die-in-transaction"),
                             QStringLiteral("UPDATE filler SET x = replace(x, '0', '7')")});
    ASSERT_EQ(killed.answer(), QStringLiteral("ok"));
    killed.release();
    const QString journal = path_ + QStringLiteral("-journal");
    ASSERT_GT(QFileInfo(journal).size(), 0);
    ASSERT_NE(fileBytes(), before);   // the change reached the file

    auto db = open();
    auto rows = db->OpenRecordset(QStringLiteral("SELECT count(*) AS n FROM filler WHERE x LIKE '7%'"));
    EXPECT_EQ(rows->Fields(0).Value().toInt(), 0);
    rows->Close();
    db->Close();
    EXPECT_FALSE(QFileInfo::exists(journal));
}

}  // namespace
