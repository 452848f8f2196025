#pragma once

#include "platform/dao/Dao.h"

#include <QString>

#include <array>
#include <memory>

// The tables, the unique index and the stored query of the program's
// database, and the reference rows of the vehicle types and groups.
namespace WelkaSchema {

// Characters (UTF-16 units, as the engine counts them) of voe-naam and voe-IDCode.
inline constexpr int kVehicleTextLength = 50;

struct VehicleTypeRow {
    int number;          // vty-nummer 1..26
    const char* name;    // vty-naam
    int group;           // vgr-nummer 1..4
    int frontAxles;      // Vty-AantalVoorAssen
    int rearAxles;       // Vty-AantalAchterAssen
};
const std::array<VehicleTypeRow, 26>& VehicleTypes();

struct VehicleGroupRow {
    int number;          // vgr-nummer
    const char* name;    // vgr-naam
};
const std::array<VehicleGroupRow, 4>& VehicleGroups();

// The 34 data columns of Voertuig in exchange-file order (places 3 to 36).
const std::array<const char*, 34>& VehicleDataColumns();

// Creates every table, index and the stored query in an empty database,
// with the rows of VoertuigType and VoertuigGroep.
void Create(dao::Database& db);

// Adds to a file made by an earlier version what Create makes since: the
// index on type and name that lists a type's vehicles in name order. A file
// that cannot be changed now is left as it was.
void Upgrade(dao::Database& db);

// Makes a new encrypted database file with the schema, keyed with the
// password of `connect` (";pwd=..."), and returns it opened exclusively.
std::shared_ptr<dao::Database> CreateDatabaseFile(const QString& path, const QString& connect);

}  // namespace WelkaSchema
