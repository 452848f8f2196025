#pragma once

#include <QString>

#include <array>
#include <vector>

namespace dao {
class Database;
}
namespace InstallationWay {
struct DataFolderName;
}

// Sample data: realistic vehicles of every type 1-26 that pass the vehicle
// editor's checks, and a small load library. Used by the sample-data tool
// and by tests that need a data folder.
namespace SampleData {

struct Vehicle {
    int type;
    const char* name;
    const char* code;
    // Voertuig's 34 data columns in exchange-file order (places 3 to 36).
    std::array<int, 34> data;
};
const std::vector<Vehicle>& Vehicles();

struct StoredLoad {
    const char* name;
    int width;    // length along the vehicle, mm
    int height;   // mm
    int weight;   // kg
    int middle;   // centre of gravity behind the front end, mm
};
struct LoadDefinition {
    const char* name;
    const char* memo;
    std::vector<StoredLoad> loads;
};
const std::vector<LoadDefinition>& LoadLibrary();

void AddVehicles(dao::Database& db);
// Adds `count` more vehicles made from the sample vehicles, with names and
// codes numbered in shuffled order (so adding order is not name order):
// spread over every type when `type` is 0, else all of that type (1..26).
void AddGeneratedVehicles(dao::Database& db, int count, int type = 0);
// Returns the ld-number of each definition, in LoadLibrary() order.
std::vector<int> AddLoadLibrary(dao::Database& db);

// Fills the data folder `resolved` holds (as InstallationWay::ResolveDataFolder
// left it): its Drawings folder and a new Welka2000.MDB keyed with `connect`
// (";pwd=..."), holding the schema, the vehicles and the load library with
// its drawing files, and the cab picture. Where it is missing, it is made
// in the folder held above it, for its owner only (0700), and `resolved`
// holds it afterwards. A folder it finds empty is closed as one it makes;
// true when it did that. Everything is made through the folders held, none
// by a name looked up again: whatever the name leads to meanwhile, the
// files land in the folder reached. Fails when a file it makes exists, or
// when such a folder cannot be closed (another user's).
bool FillDataFolder(InstallationWay::DataFolderName& resolved, const QString& connect, int generated = 0,
                    int generatedType = 0);
// The same for the folder the name `folder` leads to now, with
// `generated` vehicles added by AddGeneratedVehicles.
bool CreateDataFolder(const QString& folder, const QString& connect);
bool CreateDataFolder(const QString& folder, const QString& connect, int generated, int generatedType);

}  // namespace SampleData
