// The other user in the two-process tests.
//   dao_test_helper <database> <command> [arguments]
// reads the password from its first input line, reports on its output one
// line: "ready", "ok" ("ok <count>" for "increment"), or "error <number>"
// followed by a line with the error's description, and for "lock" and
// "hold-exclusive" keeps its hold until the next input line;
// "die-in-transaction" ends without committing or closing;
// "die-in-restored-transaction" too, with a restore falling as its change
// makes its journal;
// "exit-holding-lock" returns from main with the database and a row lock
// still held in statics, as the program holds its database, and a failed
// statement just before;
// "exit-while-writing <rounds>" starts, round after round, a helper that
// calls exit() while a second thread of it writes to the database, and
// then opens the database: "ok", or "error <number>" of the opening, or
// "ended <code>" (-1: crashed) or "hung" with the round.

#include "HangBound.h"
#include "RestoreAtJournalCall.h"
#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "runtime/Error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

void say(const std::string& line) {
    std::cout << line << std::endl;
}

void waitForLine() {
    std::string line;
    std::getline(std::cin, line);
}

std::shared_ptr<dao::Database> heldDatabase;
std::shared_ptr<dao::Recordset> heldRows;

// Transactions of a few pages each, one after the other, for as long as
// the process lives; the main thread, holding a row lock, calls exit()
// after `before` of them.
[[noreturn]] void exitWhileWriting(const std::shared_ptr<dao::Database>& db, int before) {
    heldDatabase = db;
    db->Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS churn (n INTEGER PRIMARY KEY, body BLOB)"));
    heldRows = db->OpenRecordset(QStringLiteral("Voertuig"));
    heldRows->Edit();
    static std::atomic<int> committed{0};
    std::thread([db] {
        for (;;) {
            try {
                db->BeginTrans();
                db->Execute(QStringLiteral("INSERT INTO churn (body) VALUES (randomblob(20000))"));
                db->Execute(QStringLiteral("DELETE FROM churn WHERE n < (SELECT max(n) FROM churn) - 8"));
                db->Execute(QStringLiteral("UPDATE Voertuig SET [voe-naam] = [voe-naam]"));
                db->CommitTrans();
                ++committed;
            } catch (const rt::Error&) {
                try {
                    db->Rollback();
                } catch (const rt::Error&) {
                }
            }
        }
    }).detach();
    while (committed < before)
        std::this_thread::yield();
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    std::string password;
    std::getline(std::cin, password);
    const QString connect = QStringLiteral(";pwd=") + QString::fromStdString(password);
    const QString path = args[1];
    const QString command = args[2];
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    try {
        if (command == u"hold-exclusive") {
            auto db = workspace.OpenDatabase(path, true, false, connect);
            say("ready");
            waitForLine();
            return 0;
        }
        if (command == u"exit-while-writing") {   // exit-while-writing <rounds>
            for (int round = 1; round <= args[3].toInt(); ++round) {
                QProcess writer;
                writer.start(QCoreApplication::applicationFilePath(), {path, QStringLiteral("exit-while-writing-once")});
                writer.write(QByteArray::fromStdString(password + "\n"));
                // Half the test's wait for the answer, so that it hears which round hung.
                if (!writer.waitForFinished(kHangBoundMs / 2)) {
                    say("hung in round " + std::to_string(round));
                    return 1;
                }
                const int code = writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1;
                if (code != 0) {
                    say("ended " + std::to_string(code) + " in round " + std::to_string(round));
                    return 1;
                }
                // Damage or a lost key fail the opening's check of every page.
                workspace.OpenDatabase(path, false, false, connect);
            }
            say("ok");
            return 0;
        }
        if (command == u"open-shared" || command == u"open-exclusive") {
            auto db = workspace.OpenDatabase(path, command == u"open-exclusive", false, connect);
            say("ok");
            return 0;
        }
        auto db = workspace.OpenDatabase(path, false, false, connect);
        if (command == u"exit-while-writing-once")
            exitWhileWriting(db, 3);
        if (command == u"exit-holding-lock") {   // exit-holding-lock <table> <key column> <key>
            heldDatabase = db;
            heldRows = db->OpenRecordset(args[3]);
            heldRows->FindFirst(dao::Criteria{{args[4], args[5].toLongLong()}});
            heldRows->Edit();
            // A connection that has failed a statement is left as it is too.
            try {
                db->Execute(QStringLiteral("SELECT * FROM no_such_table"));
            } catch (const rt::Error&) {
            }
            say("ok");
            return 0;
        }
        if (command == u"lock") {   // lock <table> <key column> <key>
            auto rows = db->OpenRecordset(args[3]);
            rows->FindFirst(dao::Criteria{{args[4], args[5].toLongLong()}});
            rows->Edit();
            say("ready");
            waitForLine();
            rows->CancelUpdate();
            return 0;
        }
        if (command == u"increment") {   // increment <table> <key column> <column> <count> <key>...
            auto rows = db->OpenRecordset(args[3]);
            const QString key = args[4], column = args[5];
            const long long count = args[6].toLongLong();
            long long done = 0;
            for (qsizetype i = 0; done < count; ++i) {
                rows->FindFirst(dao::Criteria{{key, args[7 + i % (args.size() - 7)].toLongLong()}});
                try {
                    rows->Edit();
                } catch (const rt::Error& error) {
                    if (error.number() == dao::kErrRecordLocked)
                        continue;   // the other user holds it: try the next
                    throw;
                }
                rows->Fields(column) = rows->Fields(column).Value().toLongLong() + 1;
                QThread::msleep(2);   // as a user would: the row stays locked meanwhile
                rows->Update();
                ++done;
            }
            say("ok " + std::to_string(done));
            return 0;
        }
        if (command == u"die-in-transaction") {   // die-in-transaction <statement>
            // A cache of two pages spills the change into the file before
            // the end, as a long transaction does; then the process dies.
            db->Execute(QStringLiteral("PRAGMA cache_size = 2"));
            db->BeginTrans();
            db->Execute(args[3]);
            say("ok");
            std::_Exit(0);
        }
        if (command == u"die-in-restored-transaction") {   // die-in-restored-transaction <backup> <statement>
            db->Execute(QStringLiteral("PRAGMA cache_size = 2"));
            const RestoreAtJournalCall restore(RestoreAtJournalCall::Call::Make, args[3], path);
            db->BeginTrans();
            db->Execute(args[4]);
            say("ok");
            std::_Exit(0);
        }
        if (command == u"execute") {   // execute <statement>
            db->Execute(args[3]);
            say("ok");
            return 0;
        }
        if (command == u"delete") {   // delete <table> <key column> <key>
            auto rows = db->OpenRecordset(args[3]);
            rows->FindFirst(dao::Criteria{{args[4], args[5].toLongLong()}});
            rows->Delete();
            say("ok");
            return 0;
        }
        if (command == u"add-load") {   // add-load <ld-number> <name>
            auto rows = db->OpenRecordset(QStringLiteral("RealLoads"));
            rows->AddNew();
            rows->Fields(QStringLiteral("ld-number")) = args[3].toInt();
            rows->Fields(QStringLiteral("rld-name")) = args[4];
            rows->Fields(QStringLiteral("rld-width")) = 1000;
            rows->Update();
            say("ok");
            return 0;
        }
    } catch (const rt::Error& error) {
        say("error " + std::to_string(error.number()));
        say(error.description());
        return 1;
    }
    return 2;
}
