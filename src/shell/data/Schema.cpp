/*
 * Builds the schema of the vehicle database and holds the reference rows that go into it as fixed
 * tables in memory. CreateDatabaseFile makes the keyed file and passes it to Create, which defines
 * the tables, indexes and view and then copies the group and type rows in. CheckVehicleCounts
 * reads the same type rows from memory, so a changed row counts there at once but reaches only
 * newly created files: Upgrade adds one index and touches no rows.
 */
#include "shell/data/Schema.h"

#include "runtime/Error.h"

#include <QStringList>

namespace WelkaSchema {

const std::array<VehicleTypeRow, 26>& VehicleTypes() {
    // Row n must stand at index n - 1, because CheckVehicleCounts finds a type by position: type
    // 12 is read from index 11. Type 26 therefore stands last, although the other rows of its
    // group 2 are 9 to 13. Names repeat across groups ("4x2" is both 1 and 17), so only the number
    // identifies a type.
    static const std::array<VehicleTypeRow, 26> types{{
        {1, "4x2", 1, 1, 1},
        {2, "6x2", 1, 1, 2},
        {3, "6x2/4", 1, 1, 2},
        {4, "6x4", 1, 1, 2},
        {5, "8x2/4 1+3", 1, 1, 3},
        {6, "8x2/4 2+2", 1, 2, 2},
        {7, "8x4/4 1+3", 1, 1, 3},
        {8, "8x4/4 2+2", 1, 2, 2},
        {9, "Sattelplatten", 2, 0, 3},
        {10, "Semitieflader", 2, 0, 3},
        {11, "Tieflader", 2, 0, 3},
        {12, "Jeepdolly", 2, 2, 3},
        {13, "Interdolly/Module", 2, 2, 4},
        {14, "Flache Anhänger", 3, 1, 1},
        {15, "Semitieflader", 3, 2, 2},
        {16, "Tieflader", 3, 2, 3},
        {17, "4x2", 4, 1, 1},
        {18, "6x2", 4, 1, 2},
        {19, "6x2/4 1+2", 4, 1, 2},
        {20, "6x2/4 2+1", 4, 2, 1},
        {21, "6x4", 4, 1, 2},
        {22, "8x2/4 1+3", 4, 1, 3},
        {23, "8x2/4 2+2", 4, 2, 2},
        {24, "8x4/4 1+3", 4, 1, 3},
        {25, "8x4/4 2+2", 4, 2, 2},
        {26, "Semitieflader mit Ausgleichs-Schwanenhals", 2, 2, 3},
    }};
    return types;
}

const std::array<VehicleGroupRow, 4>& VehicleGroups() {
    static const std::array<VehicleGroupRow, 4> groups{{
        {1, "Zugmaschine"},
        {2, "Auflieger"},
        {3, "Anhänger"},
        {4, "Motorwagen"},
    }};
    return groups;
}

const std::array<const char*, 34>& VehicleDataColumns() {
    // Create declares these columns in this order, after the number, type, name and code. Index i
    // is place i + 3 of the exchange file: Voe-Asafstand1, at index 19, is place 22. Inserting or
    // moving a name shifts the places behind it.
    static const std::array<const char*, 34> columns{{
        "Voe-AantalVoorassen", "Voe-AantalAchterassen", "Voe-DrukVoorasLeeg", "Voe-DrukVoorasBeladen",
        "Voe-DrukAchterasLeeg", "Voe-DrukAchterasUitgeschoven", "Voe-DrukAchterasBeladen",
        "Voe-DrukKoppelLeeg", "Voe-DrukKoppelBeladen", "Voe-LenVooroverbouw",
        "Voe-LenVoorzijdeHartKoppel", "Voe-LenMinHartKoppelAchterzijde",
        "Voe-LenMaxHartKoppelAchterzijde", "Voe-LenNek", "Voe-LenKuil", "Voe-LenVoorasstel",
        "Voe-LenHartKoppelVooras", "Voe-LenVoorzijdeBak", "Voe-LenBak", "Voe-Asafstand1",
        "Voe-Asafstand2", "Voe-Asafstand3", "Voe-Asafstand4", "Voe-Asafstand5", "Voe-Asafstand6",
        "Voe-Asafstand7", "Voe-Asafstand8", "Voe-Asafstand9", "Voe-Asafstand10", "Voe-Asafstand11",
        "Voe-Asafstand12", "Voe-Asafstand13", "Voe-Asafstand14", "Voe-Asafstand15",
    }};
    return columns;
}

void Create(dao::Database& db) {
    QStringList vehicleColumns;
    // The brackets are needed because the names contain a hyphen, which SQL would otherwise read
    // as a minus sign.
    for (const char* column : VehicleDataColumns())
        vehicleColumns << QStringLiteral("[%1] INTEGER DEFAULT 0").arg(QString::fromLatin1(column));

    // Text columns compare and sort without regard to case; AutoNumber keys
    // are never given twice (AUTOINCREMENT).
    db.BeginTrans();
    // The group table comes first because the type table refers to it.
    db.Execute(QStringLiteral(
        "CREATE TABLE VoertuigGroep ("
        "[vgr-nummer] INTEGER PRIMARY KEY, [vgr-naam] TEXT(50) COLLATE WELKA_TEXT);"
        "CREATE TABLE VoertuigType ("
        "[vty-nummer] INTEGER PRIMARY KEY, [vty-naam] TEXT(50) COLLATE WELKA_TEXT, "
        "[vgr-nummer] INTEGER DEFAULT 0 REFERENCES VoertuigGroep([vgr-nummer]), "
        "[Vty-AantalVoorAssen] SMALLINT DEFAULT 0, [Vty-AantalAchterAssen] SMALLINT DEFAULT 0);"));
    // The first arg fills %1 with the whole column list, the second fills both %2 with the text
    // length. A column name must therefore hold no percent sign followed by a digit, or the second
    // arg would replace that too.
    db.Execute(QStringLiteral(
                   "CREATE TABLE Voertuig ("
                   "[voe-nummer] INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "[vty-nummer] SMALLINT DEFAULT 0, "
                   "[voe-naam] TEXT(%2) COLLATE WELKA_TEXT, "
                   "[voe-IDCode] TEXT(%2) COLLATE WELKA_TEXT, %1);"
                   "CREATE INDEX VoertuigNaam ON Voertuig([voe-naam]);"
                   "CREATE INDEX VoertuigCode ON Voertuig([voe-IDCode]);"
                   "CREATE INDEX VoertuigType_ ON Voertuig([vty-nummer]);"
                   "CREATE INDEX VoertuigTypeNaam ON Voertuig([vty-nummer], [voe-naam]);")
                   .arg(vehicleColumns.join(QStringLiteral(", ")))
                   .arg(kVehicleTextLength));
    // The unique index covers drawing and name together: a load name may occur once in a drawing
    // but again in another one. As names compare without case, "Kran" and "KRAN" clash within one
    // drawing. The view's inner join leaves out a type whose group row is missing.
    db.Execute(QStringLiteral(
        "CREATE TABLE LoadDrawings ("
        "[ld-number] INTEGER PRIMARY KEY AUTOINCREMENT, [ld-name] TEXT(80) COLLATE WELKA_TEXT, "
        "[ld-memo] MEMO);"
        "CREATE INDEX LoadDrawingsName ON LoadDrawings([ld-name]);"
        "CREATE TABLE RealLoads ("
        "[rld-number] INTEGER PRIMARY KEY AUTOINCREMENT, [ld-number] INTEGER DEFAULT 0, "
        "[rld-name] TEXT(50) COLLATE WELKA_TEXT, [rld-width] INTEGER DEFAULT 0, "
        "[rld-height] INTEGER DEFAULT 0, [rld-weight] INTEGER DEFAULT 0, "
        "[rld-middle] INTEGER DEFAULT 0, [rld-keepratio] YESNO DEFAULT 0);"
        "CREATE UNIQUE INDEX RealLoadsName ON RealLoads([ld-number], [rld-name]);"
        "CREATE VIEW VehicleTypeGroupQuery AS SELECT t.[vty-nummer] AS [vty-nummer], "
        "t.[vty-naam] AS [vty-naam], g.[vgr-naam] AS [vgr-naam] FROM VoertuigType t "
        "JOIN VoertuigGroep g ON g.[vgr-nummer] = t.[vgr-nummer] ORDER BY t.[vty-nummer];"));

    // Groups go in before types, so that the group each type row refers to is already there.
    auto groups = db.OpenRecordset(QStringLiteral("VoertuigGroep"));
    for (const VehicleGroupRow& group : VehicleGroups()) {
        groups->AddNew();
        groups->Fields(QStringLiteral("vgr-nummer")) = group.number;
        groups->Fields(QStringLiteral("vgr-naam")) = QString::fromUtf8(group.name);
        groups->Update();
    }
    auto types = db.OpenRecordset(QStringLiteral("VoertuigType"));
    for (const VehicleTypeRow& type : VehicleTypes()) {
        types->AddNew();
        types->Fields(QStringLiteral("vty-nummer")) = type.number;
        // The names are UTF-8 literals with umlauts ("Flache Anhänger"), which fromLatin1 would
        // garble.
        types->Fields(QStringLiteral("vty-naam")) = QString::fromUtf8(type.name);
        types->Fields(QStringLiteral("vgr-nummer")) = type.group;
        types->Fields(QStringLiteral("Vty-AantalVoorAssen")) = type.frontAxles;
        types->Fields(QStringLiteral("Vty-AantalAchterAssen")) = type.rearAxles;
        types->Update();
    }
    // Tables and reference rows become permanent together at this point.
    db.CommitTrans();
}

void Upgrade(dao::Database& db) {
    if (db.ReadOnly())
        return;
    // IF NOT EXISTS looks at the index name only. An index changed under the same name would not
    // reach files that already have it, so a different column list needs a new name, here and in
    // Create.
    try {
        // One statement, so the file has the index whole or not at all.
        db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS VoertuigTypeNaam ON Voertuig([vty-nummer], [voe-naam])"));
    } catch (const rt::Error&) {
        // A file that cannot take it now (held by another user, a read-only
        // medium) works as before, only slower; the next opening tries again.
    }
}

// Create expects an empty database, which the newly made file is; its plain CREATE statements fail
// on a table that already exists.
std::shared_ptr<dao::Database> CreateDatabaseFile(const QString& path, const QString& connect) {
    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    auto db = workspace.CreateDatabase(path, connect);
    Create(*db);
    return db;
}

}  // namespace WelkaSchema
