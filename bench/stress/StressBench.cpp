// Three processes editing one shared data folder at random for a while (300
// s each unless WELKA_STRESS_SECONDS says otherwise), as three workstations
// on one network folder: lists of one type read in runs, rows edited under
// their row locks (held a few ms, as a user holds them), added and deleted,
// lists opened again. A row locked (3260) or deleted (3167) by another
// process is an answer the program handles; every other failure is an
// error and is listed with the operation and how long it waited.
#include "BenchInstallation.h"

#include "platform/dao/DaoErrors.h"
#include "runtime/Error.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Forks worker processes that edit one database file at random until a deadline, and adds up what
// they report. Each worker opens the database for itself after the fork and writes text lines to a
// pipe of its own: one for each error, then a tally. The parent reads the pipes to their end,
// passes the error lines on to stderr and turns the sums into counters. The line formats are thus
// a contract between work and the benchmark: a change to one side needs the same change in the
// other.
constexpr int kProcesses = 3;
constexpr int kVehicles = 2000;

using Clock = std::chrono::steady_clock;

struct Tally {
    long operations = 0;
    long answered = 0;   // 3260, 3167, 3021: the program's own answers
    long errors = 0;
};

// One worker: random operations until the deadline; one line per error and
// a last line with the tally, written to `out`.
void work(const QString& file, double seconds, unsigned seed, FILE* out) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Tally tally;
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    std::shared_ptr<dao::Database> db;
    try {
        db = workspace.OpenDatabase(file, false, false, mdMain::DatabaseConnectString());
    } catch (const rt::Error& e) {
        // Written in the form of the other error lines, with 0 ms waited; the tally after it makes
        // the parent count one error and no operations.
        std::fprintf(out, "error %d open 0 %s\n", e.number(), e.description().c_str());
        std::fprintf(out, "tally 0 0 1\n");
        return;
    }
    auto query = db->CreateQueryDef(QString(), QStringLiteral("PARAMETERS pVoertuigType Integer;SELECT * FROM "
                                                              "Voertuig WHERE [vty-nummer] = [pVoertuigType] "
                                                              "ORDER BY [voe-naam]"));
    const int types[] = {1, 9, 10};
    std::shared_ptr<dao::Recordset> rows;
    const auto reopen = [&] {
        if (rows)
            rows->Close();
        query->Close();
        query->Parameters(QStringLiteral("pVoertuigType")) = types[pick(3)];
        rows = query->OpenRecordset();
    };
    // Throws on an empty list before pick could be called with 0. The error thrown is one of those
    // counted as answered.
    const auto toRandomRow = [&] {
        if (rows->RecordCount() == 0)
            throw rt::Error(dao::kErrNoCurrentRecord, "empty list");
        rows->SetAbsolutePosition(pick(rows->RecordCount()));
    };
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long serial = 0;
    while (Clock::now() < end) {
        const int r = pick(100);
        // Out of 100 draws about 40 read, 35 edit, 10 add, 10 delete and 5 reopen. The limits are
        // repeated in the branches below and must change together with them, or errors are listed
        // under the wrong operation.
        const char* what = r < 40 ? "read-run" : r < 75 ? "edit" : r < 85 ? "add" : r < 95 ? "delete" : "reopen";
        const Clock::time_point start = Clock::now();
        try {
            // No list is open before the first pass, so that pass opens one whatever r is.
            if (!rows || r >= 95) {
                reopen();
            } else if (r < 40) {
                rows->MoveFirst();
                for (int i = 0; i < 30 && !rows->Eof(); ++i) {
                    (void)rows->Fields(QStringLiteral("voe-naam")).Value();
                    rows->MoveNext();
                }
            } else if (r < 75) {
                toRandomRow();
                rows->Edit();
                rows->Fields(QStringLiteral("Voe-LenBak")).SetValue(10000 + pick(5000));
                // Waits 0 to 4 ms between Edit and Update, which gives the other workers time to
                // run into the row while it is being edited.
                std::this_thread::sleep_for(std::chrono::milliseconds(pick(5)));
                rows->Update();
            } else if (r < 85) {
                rows->AddNew();
                rows->Fields(QStringLiteral("vty-nummer")).SetValue(types[pick(3)]);
                // serial goes up here and is used again for the code below, so both carry one
                // number: "Stress 2-7" and "S2-7". The seed differs between workers and keeps
                // their names apart.
                rows->Fields(QStringLiteral("voe-naam")).SetValue(QStringLiteral("Stress %1-%2").arg(seed).arg(++serial));
                rows->Fields(QStringLiteral("voe-IDCode")).SetValue(QStringLiteral("S%1-%2").arg(seed).arg(serial));
                rows->Update();
            } else {
                toRandomRow();
                // Only what the runs added: the list must not run dry.
                if (rows->Fields(QStringLiteral("voe-naam")).Value().toString().startsWith(QLatin1String("Stress")))
                    rows->Delete();
            }
        } catch (const rt::Error& e) {
            if (e.number() == dao::kErrRecordLocked || e.number() == dao::kErrRecordDeleted ||
                e.number() == dao::kErrNoCurrentRecord) {
                ++tally.answered;
            } else {
                ++tally.errors;
                // Counted from the start of the operation, so for an edit it includes the pause
                // made on purpose.
                const double waited = std::chrono::duration<double>(Clock::now() - start).count();
                std::fprintf(out, "error %d %s %.0f %s\n", e.number(), what, waited * 1000, e.description().c_str());
            }
            // A failed Update can leave the edit or the new row pending. It is dropped here so
            // that the next operation starts clean, and a failure to drop it is not counted.
            try {
                if (rows && rows->EditMode() != dao::dbEditNone)
                    rows->CancelUpdate();
            } catch (const rt::Error&) {
            }
        }
        ++tally.operations;
    }
    if (rows)
        rows->Close();
    db->Close();
    std::fprintf(out, "tally %ld %ld %ld\n", tally.operations, tally.answered, tally.errors);
}

void BM_ThreeProcessStress(benchmark::State& state) {
    static BenchInstallation install;
    const QString folder = install.dataFolder(kVehicles, 0);
    const QString file = DataFiles::DatabaseFile(folder);
    const double seconds = qEnvironmentVariableIsSet("WELKA_STRESS_SECONDS")
                               ? qEnvironmentVariable("WELKA_STRESS_SECONDS").toDouble()
                               : 300.0;
    for (auto _ : state) {
        std::vector<std::pair<pid_t, FILE*>> workers;
        for (int p = 0; p < kProcesses; ++p) {
            int fds[2];
            if (::pipe(fds) != 0) {
                state.SkipWithError("no pipe");
                return;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                FILE* out = ::fdopen(fds[1], "w");
                // The seeds are 1, 2 and 3 in every run, so the workers draw different sequences
                // from each other but the same generators each time.
                work(file, seconds, static_cast<unsigned>(p + 1), out);
                // Flushes the buffered lines into the pipe; _exit does not do that, nor does it
                // run the destructor of the static installation, which belongs to the parent.
                std::fclose(out);
                ::_exit(0);
            }
            ::close(fds[1]);
            // The parent has closed its own write end by now. Were it still open, the reading loop
            // below would never see the end of the file.
            workers.emplace_back(pid, ::fdopen(fds[0], "r"));
        }
        Tally all;
        std::map<int, long> byNumber;
        // One pipe is read to its end before the next, so the errors on stderr are grouped by
        // worker and not in order of time.
        for (auto& [pid, in] : workers) {
            char line[1024];
            while (std::fgets(line, sizeof line, in)) {
                if (std::strncmp(line, "tally ", 6) == 0) {
                    Tally t;
                    std::sscanf(line + 6, "%ld %ld %ld", &t.operations, &t.answered, &t.errors);
                    all.operations += t.operations;
                    all.answered += t.answered;
                    all.errors += t.errors;
                } else {
                    std::fputs(line, stderr);
                    int number = 0;
                    if (std::sscanf(line, "error %d", &number) == 1)
                        ++byNumber[number];
                }
            }
            std::fclose(in);
            ::waitpid(pid, nullptr, 0);
        }
        state.counters["operations"] = static_cast<double>(all.operations);
        state.counters["answered"] = static_cast<double>(all.answered);
        state.counters["errors"] = static_cast<double>(all.errors);
        // The lookup adds a zero for a number that never came up, so the counter is there in a run
        // without that error too.
        state.counters["errors_3218"] = static_cast<double>(byNumber[dao::kErrCouldNotUpdateLocked]);
    }
}
// One pass is a whole run. Wall time is used because the parent mostly waits while the workers do
// the work.
BENCHMARK(BM_ThreeProcessStress)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
