/*
 * Runs the import of version 1 vehicles on sound and damaged files and checks the message shown,
 * the stored detection flag and the vehicles in the main database. The fixture makes that
 * database; a test then writes an old file, queues the answers to the boxes and calls the import,
 * in that order. Damage is done by patching or cutting at offsets that hold for the layout JetFile
 * writes. The reading happens in a process of its own, so some tests call jet::ReadTable directly
 * or start a helper program to watch it.
 */
#include "ShellDataFixture.h"

#include "HangBound.h"
#include "SampleData.h"
#include "Version1File.h"
#include "platform/dao/Dao.h"
#include "platform/jet/JetTable.h"
#include "shell/data/Schema.h"
#include "shell/data/Version1Import.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

#include <csignal>

#include <unistd.h>

namespace {

const QString kLoaded = QStringLiteral("Your Welka database Version 1 has been loaded");
// A failure's cause follows this text, so the tests compare its start; a cancelled dialog gives
// the text alone.
const QString kFailed = QStringLiteral("You did not select a Welka version 1 database");

using Version1File::Vehicle;

// A vehicle as version 1 stored it, with the axle counts of its type.
Vehicle old(int type, const QString& name, const QString& code, std::int64_t bak) {
    // Types count from 1 and the list from 0: type 17 is entry 16. The type must exist in the
    // list, so vehicles with a type such as 99 are written out as brace lists instead.
    const WelkaSchema::VehicleTypeRow& t = WelkaSchema::VehicleTypes()[static_cast<std::size_t>(type - 1)];
    return {type, name, code, t.frontAxles, t.rearAxles, bak};
}

// Holds a main database with the sample vehicles and the path of an old file that the test makes
// itself. The helpers write or damage that file, run the import with scripted answers and read the
// result back through the open main database.
class Import : public ShellData {
protected:
    void SetUp() override {
        ShellData::SetUp();
        setMachine(mdMain::kDatabasePassword, kPassword);
        setMachine(mdMain::kDetectV1, "1");
        // The import takes this entry as the sign that version 1 is installed. Without it no
        // question is asked, and the answers queued by run() would have no box to go to.
        ASSERT_TRUE(settings::SetMachineValue(QString::fromLatin1(mdMain::kVersion1Key), "Installed", "1"));
        SampleData::CreateDataFolder(work_.path(), kConnect);
        // The data folder must be there before its database can be opened. The same open database
        // is handed to the import and read by the checks afterwards.
        main_ = workspace_.OpenDatabase(work_.filePath("Welka2000.MDB"), true, false, kConnect);
        // This sets the path alone: there is no old file until a test makes one.
        oldPath_ = QDir(old_.path()).filePath("Welka.MDB");
    }

public:
    void makeOld(const std::vector<Vehicle>& vehicles, JetFile::Version version = JetFile::Version::Jet4) {
        Version1File::Write(oldPath_, version, vehicles);
    }

    // Overwrites one byte in place and leaves the file's length as it is. The file is opened with
    // ReadWrite because WriteOnly alone would empty it.
    void patchOld(qint64 offset, char byte) {
        QFile file(oldPath_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_EQ(file.write(&byte, 1), 1);
    }

    // Vehicles enough for several data pages.
    static std::vector<Vehicle> fleet(int count) {
        // Vehicle i has the code A-i and the length i, so a single row can be checked by its
        // number: A-120 must arrive with Voe-LenBak 120.
        std::vector<Vehicle> vehicles;
        for (int i = 1; i <= count; ++i)
            vehicles.push_back(old(9, QStringLiteral("Auflieger %1").arg(i), QStringLiteral("A-%1").arg(i), i));
        return vehicles;
    }

    // Pages of the writer's Jet 4 file: 0 header, 1 usage maps, 2 and 3 the
    // catalog, 4 the table's definition, its data pages from 5 on.
    static constexpr int kPage = 4096;
    static constexpr int kDefinitionPage = 4;
    // Page n begins at n * kPage: the second data page, number 6, at 6 * 4096 = 24576.
    static constexpr int kFirstDataPage = 5;

    // A file that keeps libmdb reading without end.
    void makeEndless();

    // Answers: first question, then the file (empty = cancel).
    void run(const QString& file) {
        // Both answers must be queued before the call, because the boxes come up inside it.
        MessageBoxScript::SetNextAnswer(vb::vbYes);
        if (file.isEmpty())
            CommonDialogScript::SetNextCancel();
        else
            CommonDialogScript::SetNextFile(file);
        mdConst::ImportVersion1Vehicles(*main_);
    }

protected:
    // Gives an empty text when no box was shown, so that a check fails on its comparison and
    // back() is not called on an empty list.
    QString lastMessage() const {
        const auto& shown = MessageBoxScript::ShownBoxes();
        return shown.empty() ? QString() : shown.back().prompt;
    }

    int vehicleCount() { return main_->OpenRecordset("Voertuig")->RecordCount(); }

    // For an unknown code the result is an invalid QVariant, which turns into 0 or an empty text.
    // A check against 0 therefore needs another one that shows the vehicle is there.
    QVariant field(const QString& code, const char* column) {
        auto rows = main_->OpenRecordset("Voertuig");
        rows->FindFirst(dao::Criteria{{"voe-IDCode", code}});
        return rows->NoMatch() ? QVariant() : rows->Fields(column).Value();
    }

public:
    // The old file has a folder of its own, apart from the main database. These members and the
    // helpers above are public because the case lambdas reach them through an Import&, which gives
    // a derived test no access to protected members.
    QTemporaryDir old_;
    QString oldPath_;

protected:
    // Declared before main_ and so destroyed after it: the fixture lets go of the database before
    // its workspace.
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
    std::shared_ptr<dao::Database> main_;
};

TEST_F(Import, WithoutThePreviousVersionNothingIsAsked) {
    // Removing the file drops the Installed entry made in SetUp. The password and the flag are put
    // back so that neither of them is what the import misses.
    QFile::remove(settings::MachineSettingsFile());
    setMachine(mdMain::kDatabasePassword, kPassword);
    setMachine(mdMain::kDetectV1, "1");
    mdConst::ImportVersion1Vehicles(*main_);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    // The flag went from 1 to -1 without a question, the same value that a refused offer leaves
    // behind.
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
}

TEST_F(Import, DecliningAsksWhetherToOfferItAgain) {
    // The first No declines the import, the second box asks about a later offer. Yes keeps the
    // flag at 1; in the round further down No sets it to -1.
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    mdConst::ImportVersion1Vehicles(*main_);
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].title, "Welka Version 1 detected");
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].buttons, vb::vbYesNo | vb::vbExclamation);
    EXPECT_EQ(machine(mdMain::kDetectV1), "1");

    MessageBoxScript::SetNextAnswer(vb::vbNo);
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    mdConst::ImportVersion1Vehicles(*main_);
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
    // Declining ends the import before the file dialog in both rounds.
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 0);
}

// The file for a trial by hand adds its vehicles beside the sample's and
// replaces none of them.
TEST_F(Import, TheTrialFileLeavesTheSampleVehiclesAlone) {
    QProcess tool;
    tool.start(QStringLiteral(WELKA_MAKE_VERSION1_FILE), {oldPath_});
    ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const int before = vehicleCount();
    run(oldPath_);
    EXPECT_EQ(lastMessage(), kLoaded);
    // The count must grow by the full number of vehicles, so no code in the tool's file may equal
    // a sample's. EveryType itself does not qualify: its ZM-4X2-01 would overwrite the sample
    // tractor.
    EXPECT_EQ(vehicleCount(), before + static_cast<int>(Version1File::EveryType().size()));
    for (const SampleData::Vehicle& v : SampleData::Vehicles())
        EXPECT_EQ(field(QString::fromUtf8(v.code), "voe-naam").toString().toStdString(), v.name);
}

// What the engine's own tools read from a file, so a fixture the import
// reads wrongly cannot pass for right.
QString mdbTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // A tool that does not start, hangs, crashes or reports an error gives a text in angle
    // brackets in place of its output. The caller's comparison then fails and, where it prints the
    // text, shows the cause.
    if (!process.waitForFinished(kHangBoundMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(Import, ReadsEveryVehicleTypeFromJet3AndJet4Files) {
    // Jet 3 has to come first: its pass adds 25 of the 26 vehicles, and the Jet 4 pass then finds
    // all 26 codes present and adds none.
    for (const JetFile::Version version : {JetFile::Version::Jet3, JetFile::Version::Jet4}) {
        const char* what = version == JetFile::Version::Jet3 ? "Jet 3" : "Jet 4";
        const std::vector<Vehicle> vehicles = Version1File::EveryType();
        makeOld(vehicles, version);

        EXPECT_EQ(mdbTool("mdb-ver", {oldPath_}).trimmed(), version == JetFile::Version::Jet3 ? "JET3" : "JET4");
        const QString schema = mdbTool("mdb-schema", {oldPath_});
        EXPECT_TRUE(schema.contains("CREATE TABLE [Voertuig]")) << what << schema.toStdString();
        EXPECT_TRUE(schema.contains("[Voe-Asafstand15]")) << what;
        const QStringList exported = mdbTool("mdb-export", {oldPath_, "Voertuig"}).split('\n', Qt::SkipEmptyParts);
        // One header line and 26 rows, so exported[n] is the vehicle with the number n.
        ASSERT_EQ(exported.size(), 27) << what;
        EXPECT_TRUE(exported[1].startsWith(QString::fromUtf8("1,1,\"Zugmaschine \"\"Bär\"\"\",\"ZM-4X2-01\",1,1,")))
            << what << exported[1].toStdString();
        EXPECT_TRUE(exported[17].startsWith("17,17,\"Typ 17 M")) << what;
        EXPECT_TRUE(exported[17].contains(",\"O'Neil 1\",1,1,")) << what;

        // Taken before the import to show that an overwritten vehicle keeps its number in the main
        // database and does not take the one from the old file.
        const QVariant number = field("ZM-4X2-01", "voe-nummer");
        const int before = vehicleCount();
        // Without this the success message of the Jet 3 pass could pass for that of the Jet 4
        // pass.
        MessageBoxScript::ClearShown();
        run(oldPath_);
        EXPECT_EQ(lastMessage(), kLoaded) << what;
        // The sample tractor's code is there already; the second file
        // overwrites the vehicles the first one added.
        EXPECT_EQ(vehicleCount(), before + (version == JetFile::Version::Jet3 ? 25 : 0)) << what;
        EXPECT_EQ(field("ZM-4X2-01", "voe-nummer"), number) << what;
        for (const Vehicle& v : vehicles) {
            EXPECT_EQ(field(v.code, "voe-naam").toString(), v.name) << what << " " << v.code.toStdString();
            EXPECT_EQ(field(v.code, "vty-nummer").toInt(), v.type) << what;
            EXPECT_EQ(field(v.code, "Voe-AantalAchterassen").toInt(), v.rear) << what;
            EXPECT_EQ(field(v.code, "Voe-LenBak").toInt(), v.bak) << what;
        }
        // Type 6 has four axles and thus three distances, 1310, 1320 and 1330. The fourth column
        // must still hold the 0 it was written with.
        EXPECT_EQ(field("V1-6", "Voe-Asafstand3").toInt(), 1330) << what;
        EXPECT_EQ(field("V1-6", "Voe-Asafstand4").toInt(), 0) << what;
    }
}

// libmdb's own conversion gives "??" for a character outside the Basic
// Multilingual Plane; the names and codes arrive as they were written.
TEST_F(Import, TextsOutsideTheBasicPlaneArriveExactly) {
    const QString name = QString::fromUtf8("Sattel \xf0\x9f\x9a\x9a Bär ?? \xf0\x9d\x94\xb8");
    const QString code = QString::fromUtf8("\xf0\x9f\x9a\x9a-1");
    makeOld({old(9, name, code, 1), old(9, "Fragen?", "F?", 2)});
    run(oldPath_);
    EXPECT_EQ(lastMessage(), kLoaded);
    EXPECT_EQ(field(code, "voe-naam").toString(), name);
    EXPECT_EQ(field(code, "Voe-LenBak").toInt(), 1);
    EXPECT_EQ(field("F?", "voe-naam").toString(), "Fragen?");
}

// A usage map of an unknown kind sends libmdb through every page of the
// file, and a damaged file may claim a terabyte: reading it does not end.
// The reader is stopped by its limits while the program goes on painting.
void Import::makeEndless() {
    makeOld({old(1, "Gut", "NEU", 1)});
    QFile file(oldPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const int usageMaps = 4096;   // page 1; the table's map is its third row
    // The row offsets begin 14 bytes into the page and take two bytes each, so the third is at
    // 4096 + 14 + 4 = 4114. The mask keeps the lower 13 bits, the row's place within its page; the
    // page's start is added to get the place in the file.
    const int mapRow = usageMaps + (qFromLittleEndian<quint16>(bytes.constData() + usageMaps + 14 + 2 * 2) & 0x1fff);
    // The first byte of the map tells its kind, and 7 is none that libmdb knows.
    patchOld(mapRow, '\x07');
    // 2^40 bytes are one terabyte. The shift needs a 64-bit number, as an int has no bit 40.
    ASSERT_TRUE(QFile::resize(oldPath_, qint64{1} << 40));   // sparse: nothing is written
}

TEST_F(Import, AReaderThatDoesNotEndIsStoppedWhileTheProgramPaints) {
    makeEndless();

    // Each case sets one of the first two limits to 1 and the other to 60, so that the limit it is
    // named after is the one that stops the reader. The limits for memory and answer keep their
    // defaults.
    const struct {
        const char* what;
        jet::ReaderLimits limits;
        QString cause;
    } cases[] = {
        {"processor time", {1, 60, jet::ReaderLimits{}.memoryBytes, jet::ReaderLimits{}.answerBytes},
         "kann nicht gelesen werden: das Lesen dauert zu lange, die Datei ist beschädigt oder zu groß."},
        {"kill timer", {60, 1, jet::ReaderLimits{}.memoryBytes, jet::ReaderLimits{}.answerBytes},
         "kann nicht gelesen werden: das Lesen dauert zu lange, die Datei ist beschädigt oder zu groß."},
    };
    for (const auto& c : cases) {
        // The timer counts only while ReadTable lets the event loop run. More than 10 ticks of 20
        // ms mean that it ran for over 200 ms; a call that blocked would leave the count near 0.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        try {
            jet::ReadTable(oldPath_, QStringLiteral("Voertuig"), 100, c.limits);
            ADD_FAILURE() << c.what << ": the file was read";
        } catch (const rt::Error& error) {
            const QString message = QString::fromStdString(error.description());
            EXPECT_TRUE(message.startsWith("Die Datei '" + oldPath_ + "'")) << message.toStdString();
            EXPECT_TRUE(message.endsWith(c.cause)) << c.what << ": " << message.toStdString();
        }
        EXPECT_LT(clock.elapsed(), 30000) << c.what;
        // The event loop ran while the reader worked: about every 20 ms.
        EXPECT_GT(ticks, 10) << c.what;
    }
}

TEST_F(Import, VehiclesAreAddedOrOverwrittenByCode) {
    makeOld({old(9, "Alter Auflieger", "zm-4x2-01", 111),    // the sample tractor's code in other case
             old(17, "Irischer Wagen", "O'Neil 1", 222),
             old(18, "Erster", "DUP", 333),
             old(18, "Zweiter", "dup", 444)});
    QFile oldFile(oldPath_);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    const QVariant number = field("ZM-4X2-01", "voe-nummer");
    const int before = vehicleCount();

    run(oldPath_);
    EXPECT_EQ(lastMessage(), kLoaded);
    // Box 0 is the question whether to import, box 1 asks for the file, and the last one tells the
    // result.
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[1].prompt, "Please select your Welka version 1 database (Welka.MDB)  ");
    // Success turns the offer off; after a failure the flag stays at 1.
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
    // Four vehicles make two new rows: the first overwrites the sample tractor, and the fourth
    // overwrites the third, since codes are compared without regard to case.
    EXPECT_EQ(vehicleCount(), before + 2);
    EXPECT_EQ(field("ZM-4X2-01", "voe-nummer"), number);
    EXPECT_EQ(field("ZM-4X2-01", "voe-naam").toString(), "Alter Auflieger");
    EXPECT_EQ(field("ZM-4X2-01", "vty-nummer").toInt(), 9);
    EXPECT_EQ(field("O'Neil 1", "Voe-LenBak").toInt(), 222);
    // The later of two vehicles with the same code wins, with all its values: 444 and not 333.
    EXPECT_EQ(field("DUP", "voe-naam").toString(), "Zweiter");
    EXPECT_EQ(field("DUP", "Voe-LenBak").toInt(), 444);

    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oldFile.readAll(), oldBytes);   // read-only: the old file is untouched
}

TEST_F(Import, FailuresChangeNothingAndNameTheirCause) {
    // In many cases a good vehicle stands before the bad one. If the import wrote rows before it
    // had checked the whole file, that vehicle would raise the count or, under the code ZM-4X2-01,
    // rename the sample tractor, and the checks after the run would show it.
    const struct {
        const char* what;
        std::function<void(Import&)> prepare;
        // Tells only whether a file is chosen: empty cancels the dialog, and any other text stands
        // for oldPath_.
        QString file;
        QString cause;
    } cases[] = {
        {"cancelled", [](Import&) {}, QString(), QString()},
        {"no vehicles", [](Import& t) { t.makeOld({}); }, "old", "enthält keine Fahrzeuge"},
        {"bad type", [](Import& t) { t.makeOld({old(1, "Gut", "ZM-4X2-01", 1), {99, "Schlecht", "X", 1, 1, 1}}); },
         "old", "vty-nummer"},
        {"blank code", [](Import& t) { t.makeOld({old(1, "Gut", "NEU", 1), old(1, "Leer", "  ", 1)}); }, "old",
         "voe-IDCode"},
        {"value too large", [](Import& t) { t.makeOld({old(1, "Gut", "NEU", 1), old(9, "Lang", "L", 10000000)}); },
         "old", "Voe-LenBak"},
        {"15 + 15 axles", [](Import& t) { t.makeOld({old(1, "Gut", "NEU", 1), {14, "Viele", "V", 15, 15, 1}}); },
         "old", "Voe-AantalAchterassen"},
        {"rear count beyond any sum", [](Import& t) { t.makeOld({{9, "Riesig", "R", 0, 2147483647, 1}}); }, "old",
         "Voe-AantalAchterassen"},
        {"lorry without front axle", [](Import& t) { t.makeOld({{17, "Ohne", "O", 0, 1, 1}}); }, "old",
         "Voe-AantalVoorassen"},
        {"lorry counts of another type", [](Import& t) { t.makeOld({{17, "Falsch", "F", 1, 2, 1}}); }, "old",
         "Voe-AantalAchterassen"},
        {"trailer without front axle", [](Import& t) { t.makeOld({{14, "Ohne", "O", 0, 2, 1}}); }, "old",
         "Voe-AantalVoorassen"},
        {"no Voertuig table", [](Import& t) {
             // The file is a proper Jet 4 database with the usual password, so that the missing
             // table is the one thing left to complain about.
             JetFile::Write(t.oldPath_, JetFile::Version::Jet4,
                            {{"Fahrzeug", {{"voe-naam", JetFile::Type::Text}}, {}}}, "31415926");
         }, "old", "enthält keine Tabelle Voertuig"},
        {"column missing", [](Import& t) {
             // The column and its value in each row must go together. Otherwise the values behind
             // it would no longer match their columns: Voe-LenBak moves from position 22 to 21 in
             // both.
             JetFile::Table table = Version1File::VoertuigTable({old(1, "Gut", "NEU", 1)});
             table.columns.erase(table.columns.begin() + 21);   // Voe-LenVoorzijdeBak
             for (auto& row : table.rows)
                 row.erase(row.begin() + 21);
             JetFile::Write(t.oldPath_, JetFile::Version::Jet4, {table}, "31415926");
         }, "old", "hat keine Spalte 'Voe-LenVoorzijdeBak'"},
        {"database of this program", [](Import& t) {
             WelkaSchema::CreateDatabaseFile(t.oldPath_, kConnect)->Close();
         }, "old", "ist keine Datenbank der Version 1"},
        {"not a database", [](Import& t) {
             // A full page of 4096 bytes, so that the content and not a short file is the reason
             // for the refusal.
             QFile f(t.oldPath_);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'z'));
         }, "old", "ist keine Datenbank der Version 1"},
        // One byte of the table's definition (its usage map's row) makes
        // libmdb follow a null pointer: the reader dies, the program not.
        {"reader crashes", [](Import& t) {
             t.makeOld({old(1, "Gut", "NEU", 1)});
             // The byte is at 4 * 4096 + 55 = 16439, and its new value asks for row 255 of the
             // usage maps.
             t.patchOld(4 * 4096 + 55, '\xff');
         }, "old", "kann nicht gelesen werden: die Datei ist beschädigt."},
        {"name longer than its column", [](Import& t) {
             // With its column widened to 255 the name of 51 characters is valid in the old file.
             // The refusal must come from the 50 that the main database can take.
             JetFile::Table table = Version1File::VoertuigTable(
                 {old(1, "Gut", "NEU", 1), old(9, QString(51, QLatin1Char('N')), "LANG", 1)});
             table.columns[2].length = 255;   // voe-naam
             JetFile::Write(t.oldPath_, JetFile::Version::Jet4, {table}, "31415926");
         }, "old", "Fahrzeug „LANG“: die Spalte 'voe-naam' enthält 51 Zeichen, höchstens 50 passen."},
        // The code is shown as it is, signs of a placeholder too.
        {"name longer than its column, code with a percent sign", [](Import& t) {
             // If the message were put together by one arg() call after another, a later call
             // would fill in the %1 or %2 that came with the code.
             JetFile::Table table = Version1File::VoertuigTable({old(9, QString(51, QLatin1Char('N')), "%1-%2", 1)});
             table.columns[2].length = 255;   // voe-naam
             JetFile::Write(t.oldPath_, JetFile::Version::Jet4, {table}, "31415926");
         }, "old", "Fahrzeug „%1-%2“: die Spalte 'voe-naam' enthält 51 Zeichen, höchstens 50 passen."},
        {"code longer than its column", [](Import& t) {
             // Here the code itself is at fault, so the message names the vehicle by its place in
             // the file.
             JetFile::Table table = Version1File::VoertuigTable({old(1, "Gut", QString(60, QLatin1Char('C')), 1)});
             table.columns[3].length = 255;   // voe-IDCode
             JetFile::Write(t.oldPath_, JetFile::Version::Jet3, {table}, "31415926");
         }, "old", "Das 1. Fahrzeug der Datei: die Spalte 'voe-IDCode' enthält 60 Zeichen, höchstens 50 passen."},
        // A copy cut short: the pages after the cut are missing, and libmdb
        // ends the table there as if it were whole.
        {"cut after the first data page", [](Import& t) {
             t.makeOld(fleet(120));
             // Pages 0 to 5 remain, 6 * 4096 = 24576 bytes, so the file still ends on a page
             // boundary.
             ASSERT_TRUE(QFile::resize(t.oldPath_, (kFirstDataPage + 1) * kPage));
         }, "old", "kann nicht gelesen werden: die Datei ist beschädigt, ein Teil der Tabelle Voertuig fehlt."},
        {"cut inside a data page", [](Import& t) {
             t.makeOld(fleet(120));
             // 7 * 4096 + 1000 = 29672 bytes: pages 0 to 6 are whole, and page 7 breaks off.
             ASSERT_TRUE(QFile::resize(t.oldPath_, (kFirstDataPage + 2) * kPage + 1000));
         }, "old", "kann nicht gelesen werden: die Datei ist beschädigt, ein Teil der Tabelle Voertuig fehlt."},
        // Three bad bytes in the header of a data page: libmdb passes the page by.
        {"a data page's header damaged", [](Import& t) {
             // The expected cause stops short of the number of rows read, because that depends on
             // how many fit on a page.
             t.makeOld(fleet(120));
             for (int i = 0; i < 3; ++i)
                 t.patchOld((kFirstDataPage + 1) * kPage + i, '\x5a');
         }, "old", "die Datei ist beschädigt, von den 120 Zeilen der Tabelle Voertuig sind nur "},
        {"a data page's row count damaged", [](Import& t) {
             t.makeOld(fleet(120));
             // The count has 16 bits, so both bytes are cleared. The page then claims to have no
             // rows, and the total falls short of the 120 in the table's definition.
             t.patchOld((kFirstDataPage + 1) * kPage + 12, '\0');   // Jet 4: rows at 12
             t.patchOld((kFirstDataPage + 1) * kPage + 13, '\0');
         }, "old", "die Datei ist beschädigt, von den 120 Zeilen der Tabelle Voertuig sind nur "},
        // Characters the editor cannot make come only from a damaged file.
        {"control character in a name", [](Import& t) {
             t.makeOld({old(1, "Gut", "NEU", 1), old(9, QStringLiteral("Auf\u0007lieger"), "AUF-1", 1)});
         }, "old", "Fahrzeug „AUF-1“: die Spalte 'voe-naam' enthält ein Steuerzeichen oder ein nicht vergebenes "
                   "Zeichen (U+0007); die Datei ist beschädigt."},
        {"unassigned code point in a code", [](Import& t) {
             t.makeOld({old(1, "Gut", "NEU", 1), old(9, "Auflieger", QString(QChar(0x0378)) + "-1", 1)});
         }, "old", "Das 2. Fahrzeug der Datei: die Spalte 'voe-IDCode' enthält ein Steuerzeichen oder ein nicht "
                   "vergebenes Zeichen (U+0378)"},
        {"line break in a code", [](Import& t) {
             t.makeOld({old(9, "Auflieger", "A\n1", 1)});
         }, "old", "Das 1. Fahrzeug der Datei: die Spalte 'voe-IDCode' enthält ein Steuerzeichen"},
        {"bad type named by the code", [](Import& t) {
             t.makeOld({old(1, "Gut", "NEU", 1), {99, "Schlecht", "SCHLECHT-1", 1, 1, 1}});
         }, "old", "Fahrzeug „SCHLECHT-1“: die Spalte 'vty-nummer' enthält '99'"},
        {"empty file", [](Import& t) {
             // Opening for writing creates the file with a length of 0; it is closed when the
             // QFile goes out of scope.
             QFile f(t.oldPath_);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }, "old", "ist keine Datenbank der Version 1"},
    };
    for (const auto& c : cases) {
        // No case may find the file of the one before it.
        QFile::remove(oldPath_);
        c.prepare(*this);
        const int before = vehicleCount();
        const QVariant name = field("ZM-4X2-01", "voe-naam");
        MessageBoxScript::ClearShown();
        run(c.file.isEmpty() ? QString() : oldPath_);

        EXPECT_TRUE(lastMessage().startsWith(kFailed)) << c.what;
        EXPECT_EQ(MessageBoxScript::ShownBoxes().back().buttons, vb::vbCritical) << c.what;
        if (!c.cause.isEmpty()) {
            EXPECT_TRUE(lastMessage().contains(c.cause)) << c.what << ": " << lastMessage().toStdString();
        } else {
            EXPECT_EQ(lastMessage(), kFailed);
        }
        // The flag stays at 1, so the import can be offered again after a failure.
        EXPECT_EQ(machine(mdMain::kDetectV1), "1") << c.what;
        EXPECT_EQ(vehicleCount(), before) << c.what;
        EXPECT_EQ(field("ZM-4X2-01", "voe-naam"), name) << c.what;
    }
}

// The old program could leave the count in the table's definition behind
// the rows: more rows than it counts are all taken.
TEST_F(Import, RowsBeyondTheTablesCountAreTaken) {
    makeOld(fleet(120));
    QFile file(oldPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The count is at 4 * 4096 + 16 = 16400 and is set to 5 for 120 rows. A count above the rows
    // found is refused as damage, while one below them is not.
    ASSERT_TRUE(file.seek(kDefinitionPage * kPage + 16));   // Jet 4: the count at 16, little-endian
    // The length is given because the text would otherwise end at its first zero byte.
    ASSERT_EQ(file.write(QByteArray("\x05\0\0\0", 4)), 4);
    file.close();
    const int before = vehicleCount();
    run(oldPath_);
    EXPECT_EQ(lastMessage(), kLoaded);
    EXPECT_EQ(vehicleCount(), before + 120);
    EXPECT_EQ(field("A-120", "Voe-LenBak").toInt(), 120);
}

// libmdb prints its dumps on its standard output; they do not reach the answer.
TEST_F(Import, WhatLibmdbPrintsDoesNotSpoilTheAnswer) {
    makeOld(fleet(30));
    // The reader inherits the environment of this process, so the variable must be set before it
    // starts. It is removed again because later tests in the same process would inherit it too.
    setenv("MDBOPTS", "debug_row", 1);   // a dump of every row it reads
    run(oldPath_);
    unsetenv("MDBOPTS");
    EXPECT_EQ(lastMessage(), kLoaded);
    EXPECT_EQ(field("A-30", "Voe-LenBak").toInt(), 30);
}

TEST_F(Import, AFileThatCannotBeOpenedIsToldWithTheSystemsCause) {
    ASSERT_TRUE(QFile::link(oldPath_, oldPath_));   // a link that leads round in a circle
    try {
        jet::ReadTable(oldPath_, QStringLiteral("Voertuig"), 100);
        ADD_FAILURE() << "the file was read";
    } catch (const rt::Error& error) {
        EXPECT_EQ(error.description(), "Die Datei '" + oldPath_.toStdString() +
                                           "' kann nicht gelesen werden: Zu viele Ebenen von symbolischen Verknüpfungen.");
    }
    // This removes the link itself. While it is there, the path leads nowhere and makeOld could
    // not write its file.
    QFile::remove(oldPath_);

    // A file the user may not read, in a folder he may pass through: the
    // reading program runs as "nobody" where the test runs as root.
    makeOld({old(1, "Gut", "NEU", 1)});
    ASSERT_TRUE(QFile::setPermissions(oldPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Others may pass through the folder but not list it, so that the refusal comes from the file
    // and not from the way to it.
    ASSERT_TRUE(QFile::setPermissions(old_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ExeOther));
    QStringList command{QStringLiteral(WELKA_VERSION1_READER_PARENT), oldPath_};
    // Permission bits do not stop root, so the helper is started under another user. Any other
    // user takes the right to read from his own file instead.
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        command = QStringList{setpriv, QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups")} + command;
    } else {
        ASSERT_TRUE(QFile::setPermissions(oldPath_, QFileDevice::WriteOwner));
    }
    QProcess program;
    // The list is passed by reference and takeFirst has run before start begins, so start sees the
    // arguments without the program's name.
    program.start(command.takeFirst(), command);
    ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
    // By convention 126 and 127 mean that a command could not be run or was not found. The file
    // was never tried then, so the test is skipped and does not fail.
    if (program.exitCode() == 126 || program.exitCode() == 127)
        GTEST_SKIP() << "the user 'nobody' cannot run the test's reading program";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).trimmed(),
              "Die Datei '" + oldPath_ + "' kann nicht gelesen werden: Zugriff verweigert.");
}

// The reader of a program killed mid-import ends with it.
TEST_F(Import, AKilledProgramLeavesNoReader) {
    // An endless file makes sure that the reader is still at work when its parent is killed.
    makeEndless();
    QProcess program;
    program.start(QStringLiteral(WELKA_VERSION1_READER_PARENT), {oldPath_});
    ASSERT_TRUE(program.waitForStarted(kHangBoundMs));
    const auto readerOf = [](qint64 parent) -> qint64 {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // The command name stands in brackets and may itself hold spaces and brackets, so the
            // fields are counted from behind the last one: 0 is the state, 1 the parent's process
            // number. Entries of /proc that are no process have no stat file and were passed over
            // above.
            const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
            // The parent alone is not enough: between fork and exec a child still shows its
            // parent's command line, without the reader's argument.
            if (fields.size() > 1 && fields[1].toLongLong() == parent && command.open(QIODevice::ReadOnly) &&
                command.readAll().contains(jet::kReaderArgument))
                return entry.toLongLong();
        }
        return 0;
    };
    // The state of a process, or 0 once it is gone; a zombie has ended too.
    const auto state = [](qint64 pid) -> char {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray rest = stat.readAll().split(')').last().trimmed();
        return rest.isEmpty() || rest[0] == 'Z' || rest[0] == 'X' ? 0 : rest[0];
    };
    qint64 reader = 0;
    QElapsedTimer waited;
    waited.start();
    // The helper has started, but its reader may not have yet. The reader must be found before the
    // kill, since an orphan gets a new parent and could no longer be found by the helper's number.
    while ((reader = readerOf(program.processId())) == 0 && waited.elapsed() < kHangBoundMs)
        QThread::msleep(20);
    ASSERT_NE(reader, 0) << "the reader did not start";

    // SIGKILL leaves the helper no chance to stop its reader itself.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
    // The reader's own limits would end it after a minute.
    waited.restart();
    // The wait of 20 seconds stays well below that minute, so that a reader ended by its limits
    // does not count as a success.
    while (state(reader) != 0 && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_EQ(state(reader), 0) << "reader " << reader << " still runs";
    // A reader that is left over would go on working after the failed test, so it is ended here.
    if (state(reader) != 0)
        ::kill(static_cast<pid_t>(reader), SIGKILL);
}

}  // namespace
