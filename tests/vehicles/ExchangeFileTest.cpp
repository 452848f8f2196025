/*
 * Tests the exchange file reader and writer from both sides: files on disk go through Write and
 * ReadFile, while tables of hand-made bytes go straight to Read. The tables pin down which
 * spellings of a number are accepted and which line a refusal names. The last test runs the
 * fuzzer's corpus through the same invariant check as the fuzzer.
 */
#include "Corpus.h"
#include "ErrorNumber.h"
#include "ExchangeFileInvariants.h"

#include "vehicles/VehicleExchangeFile.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

namespace {

using VehicleExchangeFile::Read;
using VehicleExchangeFile::Refusal;

// A file of a flat semi-trailer (group 2, type 9) with `lines` replacing
// the value lines from line 2 on.
QByteArray file(std::initializer_list<const char*> lines, const char* end = "\r\n") {
    QByteArray bytes = QByteArray(">Welka<") + end;
    for (const char* line : lines)
        bytes += QByteArray(line) + end;
    return bytes;
}

// Entry 0 of the values is not written: it stays 0 on both sides, so comparing the whole arrays
// still works.
TEST(ExchangeFile, WritesMarkerAnd36LinesAndReadsThemBack) {
    QTemporaryDir dir;
    VehicleExchangeFile::Values values{};
    values[1] = 2;
    values[2] = 9;
    values[3] = 0;
    values[4] = 3;
    values[12] = 250;
    // The largest value the reader takes; one more is refused in the table of damaged files below.
    values[36] = 9'999'999;
    const QString path = dir.filePath("v.wlk");
    VehicleExchangeFile::Write(path, values);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The marker and 36 values make 37 lines, the last of them ended as well.
    EXPECT_EQ(bytes.count("\r\n"), 37);
    EXPECT_TRUE(bytes.startsWith(">Welka<\r\n2\r\n9\r\n0\r\n3\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n9999999\r\n"));
    const auto back = VehicleExchangeFile::ReadFile(path);
    ASSERT_FALSE(back.refusal);
    EXPECT_EQ(back.values, values);
}

// A file that cannot be written or read is told in German with the
// system's cause, and a failed write leaves nothing behind.
TEST(ExchangeFile, AccessFailuresNameTheFileAndTheCause) {
    QTemporaryDir dir;
    // Runs one access and returns its error text. Without an error it returns a marker text, so
    // the comparison fails with a readable message instead of reading an empty optional.
    const auto description = [](const std::function<void()>& access) {
        const std::optional<rt::Error> error = raisedBy(access);
        if (!error)
            return QStringLiteral("(no error)");
        // The failures here share one number, so only the description tells the causes apart.
        EXPECT_EQ(error->number(), 75);
        return QString::fromStdString(error->description());
    };
    const VehicleExchangeFile::Values values{};
    // This Linux device can be opened, but writing to it fails as if the disk were full, so the
    // failure comes after the open.
    EXPECT_EQ(description([&] { VehicleExchangeFile::Write(QStringLiteral("/dev/full"), values); }),
              QString::fromUtf8("Fehler beim Zugriff auf Pfad/Datei /dev/full: Auf dem Gerät ist kein Speicherplatz "
                                "mehr verfügbar"));
    const QString missing = dir.filePath("fehlt/v.wlk");
    EXPECT_EQ(description([&] { VehicleExchangeFile::Write(missing, values); }),
              QString::fromUtf8("Fehler beim Zugriff auf Pfad/Datei ") + missing + QString::fromUtf8(": Im Ordner „") +
                  dir.filePath("fehlt") +
                  QString::fromUtf8("“ kann keine neue Datei angelegt werden: Datei oder Verzeichnis nicht gefunden"));
    // Neither the missing folder nor a partly written file may have appeared.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(description([&] { VehicleExchangeFile::ReadFile(dir.path()); }),
              QString::fromUtf8("Fehler beim Zugriff auf Pfad/Datei ") + dir.path() +
                  QString::fromUtf8(": Ist ein Verzeichnis"));
    // A pipe is refused before it is read, so nothing waits for a writer.
    const QString pipe = dir.filePath("pipe.wlk");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(description([&] { VehicleExchangeFile::ReadFile(pipe); }),
              QString::fromUtf8("Fehler beim Zugriff auf Pfad/Datei ") + pipe +
                  QString::fromUtf8(": Das ist keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"));
}

// The user chose the file: a link to an exchange file is read through.
TEST(ExchangeFile, ALinkToAnExchangeFileIsRead) {
    QTemporaryDir dir;
    QFile out(dir.filePath("v.wlk"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Only five values are given; the remaining lines are missing and read as 0, which is no
    // reason for a refusal.
    out.write(file({"2", "9", "0", "2", "1200"}));
    out.close();
    // The target is relative and so resolves against the folder of the link, not the working
    // directory.
    ASSERT_TRUE(QFile::link(QStringLiteral("v.wlk"), dir.filePath("link.wlk")));
    const VehicleExchangeFile::Contents read = VehicleExchangeFile::ReadFile(dir.filePath("link.wlk"));
    EXPECT_FALSE(read.refusal.has_value());
    EXPECT_EQ(read.values[5], 1200);
}

TEST(ExchangeFile, ReadsLinesAndNumbersAsTheFormatSays) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int index;
        std::int32_t value;
    };
    const Case cases[] = {
        {"lower-case marker", QByteArray(">welka<\r\n2\r\n9\r\n0\r\n2\r\n"), 2, 9},
        {"CR alone ends lines", file({"2", "9", "0", "3"}, "\r"), 4, 3},
        {"no end on the last line", QByteArray(">Welka<\r\n2\r\n9\r\n0\r\n3"), 4, 3},
        {"1.5 rounds to 2", file({"2", "9", "0", "2", "1.5"}), 5, 2},
        {"2.5 rounds to 2", file({"2", "9", "0", "2", "2.5"}), 5, 2},
        {"12abc reads 12", file({"2", "9", "0", "2", "12abc"}), 5, 12},
        {"blanks inside a number", file({"2", "9", "0", "2", "1 200"}), 5, 1200},
        {"exponent", file({"2", "9", "0", "2", "1e3"}), 5, 1000},
        {"missing lines stay 0", file({"2", "9", "0", "2"}), 36, 0},
        {"lines after 37 ignored", file({"2", "9", "0", "2", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
                                         "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28",
                                         "29", "30", "31", "32", "33", "34", "35", "36", "junk"}),
         36, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The assertion below leaves the whole test, so a refused case also stops those after it;
        // the trace tells which one it was.
        const auto contents = Read(c.bytes);
        ASSERT_FALSE(contents.refusal);
        EXPECT_EQ(contents.values[static_cast<size_t>(c.index)], c.value);
    }
}

TEST(ExchangeFile, DamagedFilesAreRefusedNamingTheLine) {
    struct Case {
        const char* what;
        QByteArray bytes;
        Refusal::Kind kind;
        int line;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), Refusal::NotExchangeFile, 1},
        {"blank before the marker", QByteArray(" >Welka<\r\n2\r\n"), Refusal::NotExchangeFile, 1},
        {"blank after the marker", QByteArray(">Welka< \r\n2\r\n"), Refusal::NotExchangeFile, 1},
        {"empty first line", QByteArray("\r\n>Welka<\r\n"), Refusal::NotExchangeFile, 1},
        {"LF line ends make one line", file({"2", "9"}, "\n"), Refusal::NotExchangeFile, 1},
        {"00", file({"2", "9", "00"}), Refusal::BadLine, 4},
        {"0.0", file({"2", "9", "0", "0.0"}), Refusal::BadLine, 5},
        {"-0", file({"2", "9", "-0"}), Refusal::BadLine, 4},
        {"0.4", file({"2", "9", "0", "2", "0.4"}), Refusal::BadLine, 6},
        {"blank before 0", file({"2", "9", " 0"}), Refusal::BadLine, 4},
        {"empty line", file({"2", "9", "0", "2", ""}), Refusal::BadLine, 6},
        {"text", file({"2", "9", "0", "x"}), Refusal::BadLine, 5},
        {"beyond 32 bits", file({"2", "9", "0", "2", "2147483648"}), Refusal::BadLine, 6},
        {"only the marker (no group)", QByteArray(">Welka<\r\n"), Refusal::BadLine, 2},
        {"group 5", file({"5", "9", "0", "2"}), Refusal::BadLine, 2},
        {"type 27", file({"2", "27", "0", "2"}), Refusal::BadLine, 3},
        {"type of another group", file({"1", "9", "0", "2"}), Refusal::BadLine, 3},
        // Vehicles no view can use.
        {"tractor 4x2 without its front axle", file({"1", "1", "0", "1"}), Refusal::BadLine, 4},
        {"tractor 8x2/4 2+2 as 1+3", file({"1", "6", "1", "3"}), Refusal::BadLine, 4},
        {"lorry 6x2 with three rear axles", file({"4", "18", "1", "3"}), Refusal::BadLine, 5},
        {"lorry 8x4/4 1+3 as 1+2", file({"4", "24", "1", "2"}), Refusal::BadLine, 5},
        {"flat semi-trailer with a front axle", file({"2", "9", "1", "2"}), Refusal::BadLine, 4},
        {"jeep dolly without front axle", file({"2", "12", "0", "3"}), Refusal::BadLine, 4},
        {"drawbar trailer without rear axle", file({"3", "14", "1", "0"}), Refusal::BadLine, 5},
        {"16 front axles", file({"2", "13", "16", "2"}), Refusal::BadLine, 4},
        {"negative rear count", file({"2", "9", "0", "-1"}), Refusal::BadLine, 5},
        {"16 axles in all", file({"2", "13", "7", "9"}), Refusal::BadLine, 5},
        {"2147483647 rear axles", file({"2", "13", "1", "2147483647"}), Refusal::BadLine, 5},
        {"load above 9,999,999", file({"2", "9", "0", "2", "10000000"}), Refusal::BadLine, 6},
        {"negative length", file({"2", "9", "0", "2", "0", "0", "0", "0", "0", "0", "0", "-250"}),
         Refusal::BadLine, 13},
        {"the first unusable line is named", file({"1", "1", "0", "1", "10000000"}), Refusal::BadLine, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto contents = Read(c.bytes);
        ASSERT_TRUE(contents.refusal.has_value());
        EXPECT_EQ(contents.refusal->kind, c.kind);
        if (c.kind == Refusal::BadLine) {
            EXPECT_EQ(contents.refusal->line, c.line);
        }
    }
}

TEST(ExchangeFile, OnlyTheStartOfAHugeFileIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.wlk");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(">Welka<\r\n2\r\n9\r\n0\r\n");
    f.write(QByteArray(VehicleExchangeFile::kMaxRead, '7'));   // line 5 longer than what is read
    f.close();
    const auto contents = VehicleExchangeFile::ReadFile(path);
    ASSERT_TRUE(contents.refusal.has_value());
    EXPECT_EQ(contents.refusal->line, 5);
}

// The fuzzer's corpus: each file is refused naming one of its lines, or
// read as a usable vehicle.
TEST(ExchangeFileCorpus, EveryFileIsReadOrRefused) {
    const auto files = testsupport::CorpusFiles(QStringLiteral(EXCHANGE_CORPUS_DIR));
    // A wrong or empty corpus folder would otherwise let the loop pass without checking anything.
    ASSERT_FALSE(files.empty());
    // An expectation rather than an assertion, so one bad file does not hide the others; the file
    // name is printed with the broken rule.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(test::ExchangeFileInvariantBroken(bytes), "") << name.toStdString();
}

}  // namespace
