#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

// Reading a table of a database file of the old platform's engine (Jet 3
// or Jet 4, as the previous program version wrote them), read-only and
// without the engine: the file is decoded by libmdb. The engine's database
// password only guards the engine's own opening of the file; the file
// itself is not encrypted by it, so it is not asked for.
//
// libmdb trusts the file it reads: a damaged one can crash it, make it loop
// or grow without end, or skip what it cannot read as if the table ended
// there. So it runs only in a child process, this program started again in
// its reader mode, under limits of processor time, memory and file size and
// a kill timer, and dies with the program; its messages and standard output
// go nowhere, and its answer (JetAnswer.h) is checked like any other outside
// input.
namespace jet {

struct TableContents {
    QStringList columns;                       // in the table's order
    std::vector<std::vector<QVariant>> rows;   // Null, qlonglong, double or QString per column
};

struct ReaderLimits {
    int cpuSeconds = 20;
    int wallSeconds = 60;                       // the reader is killed after that
    std::uint64_t memoryBytes = 1024ull << 20;  // address space of the reader
    int answerBytes = 64 << 20;                 // 9,999 rows of 255-character texts fit well
};

// Reads every row of `table` (its name compared without regard to case) in
// the reader process, letting the event loop paint (no user input) while it
// waits. Throws rt::Error (number 0) with a German message that names the
// file and a short cause when the file cannot be opened (the system's
// cause), is not a Jet 3 or Jet 4 database, has no such table, holds more
// than `maxRows` rows, or is damaged: fewer rows read than the table's
// definition counts, a page of the table that cannot be read, a reader that
// crashes, passes a limit or answers something malformed (the detail of
// these goes to the error output).
TableContents ReadTable(const QString& path, const QString& table, int maxRows, const ReaderLimits& limits = {});

// The argument that starts this program as the reader.
inline constexpr char kReaderArgument[] = "--read-version1-table";

// The reader's main: when `argv` asks for the reader, reads the table with
// libmdb, writes the answer to kAnswerDescriptor and returns the exit code;
// otherwise returns -1 at once. Every main() of a program that reads
// version-1 files calls it before anything else.
int RunReaderIfAsked(int argc, char** argv);

}  // namespace jet
