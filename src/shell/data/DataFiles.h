#pragma once

#include "runtime/WholeFile.h"

#include <QString>

#include <cstdint>
#include <optional>

// Names of the files in the data folder.
namespace DataFiles {

inline constexpr const char* kDatabaseFileName = "Welka2000.MDB";
inline constexpr const char* kDrawingsFolderName = "Drawings";
inline constexpr const char* kCabPictureFileName = "QPTruck.QMV";

// The data folder and whether the installation is shared: the machine-wide
// NetPath when it is not empty (shared), else the program's folder.
struct DataFolder {
    QString path;
    bool shared = false;
};
DataFolder ChooseDataFolder();

QString DatabaseFile(const QString& dataPath);      // <DataPath>/Welka2000.MDB
QString DrawingsFolder(const QString& dataPath);    // <DataPath>/Drawings
QString CabPictureFile(const QString& dataPath);    // <DataPath>/QPTruck.QMV
// The definition's number as six digits: 7 gives "000007".
QString LoadFileNumber(int ldNumber);
// Whether a definition's number has file names of its own: from 1000000 on
// the six digits would repeat those of an earlier definition.
inline constexpr qint64 kLastLoadFileNumber = 999999;
inline bool FitsLoadFileNumber(qint64 ldNumber) { return ldNumber >= 0 && ldNumber <= kLastLoadFileNumber; }
QString LoadDrawingFile(const QString& dataPath, int ldNumber);   // Drawings/QD000007.QMV
QString LoadPictureFile(const QString& dataPath, int ldNumber);   // Drawings/QP000007.QMV
// Which file a drawing's name stands for at one moment: any save, by this
// program or another, gives it another identity.
struct DrawingFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const DrawingFileIdentity&) const = default;
};
// The identity of the definition's drawing file; nothing when it does not
// exist or cannot be looked at.
std::optional<DrawingFileIdentity> DrawingIdentity(const QString& dataPath, int ldNumber);
// Run on a file written anew in the data folder before it takes its place:
// gives it the permissions of the database, so every user who may change
// the database may change it too.
rt::PrepareNewFile ShareLikeDatabase(const QString& dataPath);
// Makes the folder Drawings again, shared like the database.
void MakeDrawingsFolder(const QString& dataPath);
// Start-up: removes what drawing saves that never ended (a crash) left in
// Drawings, "QD000007.QMV." and six letters or digits and the like, unless
// a running save still holds it.
void RemoveUnfinishedSaves(const QString& dataPath);

}  // namespace DataFiles
