#pragma once

#include <QString>

#include <array>
#include <vector>

namespace dao {
class Database;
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

// Makes `folder` (when missing, for its owner only: 0700) with its Drawings
// folder and a new Welka2000.MDB keyed with `connect` (";pwd=..."), holding
// the schema, the vehicles and the load library with its drawing files, and
// the cab picture. A folder it finds empty is closed as one it makes; true
// when it did that. Fails when the database file exists, or when such a
// folder cannot be closed (another user's).
bool CreateDataFolder(const QString& folder, const QString& connect);
// The same with `generated` vehicles added by AddGeneratedVehicles.
bool CreateDataFolder(const QString& folder, const QString& connect, int generated, int generatedType);

// The folder a data folder's name (absolute) leads to: its links followed
// where they are root's, the running user's or the folder's owner's, so
// that no other user can put a folder of his behind it; `note` says where a
// link led. What is missing there is left for the tool to make. `refusal`
// says why the name is not followed: another user's link, a link that
// leads nowhere, or what stopped the look-up.
struct DataFolderName {
    QString path, note, refusal;
};
DataFolderName ResolveDataFolder(const QString& named);

// Why the group `group` could not be given the data folder as
// ShareDataFolder gives it: an access control list on it or anything in it
// (the mode bits then no longer say who may enter), or a folder above it
// that the members may not pass. Empty when there is none.
QString WhyNotShareable(const QString& folder, unsigned int group);

// Gives an existing data folder to the group `group` for several users, as
//   chgrp -R <group> <folder>
//   chmod g+rwxs,o-rwx <folder>
//   chmod g+rwxs <folder>/Drawings
//   chmod g+rw <every file in the folder and in Drawings>
// would: the database, its lock file, the cab picture and every drawing.
// Nothing is made, moved or deleted. Throws rt::Error 75 naming the first
// path it could not change, with the system's cause, or whose rights, read
// back, still let a member out or anyone else in.
void ShareDataFolder(const QString& folder, unsigned int group);

}  // namespace SampleData
