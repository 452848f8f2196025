#pragma once

#include "platform/dao/SharedFiles.h"
#include "runtime/Error.h"
#include "runtime/WholeFile.h"

#include <QString>

#include <cerrno>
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
// Why the program does not take the way to a shared data folder: a link on
// it, or in a link's text, that neither root nor this user owns, which its
// owner could point at data of his. Empty when there is none; what is
// missing or closed is left for the opening to tell.
QString ForeignLinkOnTheWay(const QString& dataPath);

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
// gives it the group and mode the database file had when it was opened
// (dao::Database::Share()), so every user who may change the database may
// change it too.
rt::PrepareNewFile ShareLikeDatabase(const dao::FileShare& database);

// The folder Drawings of a data folder, open: the one way into it. Every
// drawing and picture is read, written and removed relative to it, so that
// a folder swapped for a link after it was opened redirects nothing. Its
// own name is opened without following a link; a link there is followed
// only when root or the user running the program owns it (an
// administrator's), never a link another member of the group put there,
// neither in its place nor on the way to where an administrator's leads.
class DrawingsHandle {
public:
    // With `makeLike`, a missing Drawings is made, shared like the database
    // with that group and mode.
    static DrawingsHandle Open(const QString& dataPath, std::optional<dao::FileShare> makeLike = std::nullopt);
    DrawingsHandle(DrawingsHandle&& other) noexcept;
    DrawingsHandle& operator=(DrawingsHandle&& other) noexcept;
    DrawingsHandle(const DrawingsHandle&) = delete;
    DrawingsHandle& operator=(const DrawingsHandle&) = delete;
    ~DrawingsHandle();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    bool Missing() const { return error_ == ENOENT; }
    // Why it is not open, in German, as a sentence naming the folder: the
    // administrator's message for a planted link, else the system's cause.
    // Empty when open.
    const QString& Refusal() const { return refusal_; }
    enum class Use { Read, Write, Remove };
    // The folder descriptor for `use` of `file` in it; fails with Refused
    // when the folder is not open.
    int FolderFor(const QString& file, Use use) const;
    // The error naming `file`: 53 when the folder is missing and the file
    // is to be read, else 75.
    rt::Error Refused(const QString& file, Use use) const;

private:
    DrawingsHandle() = default;
    int fd_ = -1;
    int error_ = 0;
    QString refusal_;
};

// Start-up: removes what drawing saves that never ended (a crash) left in
// Drawings, the writer's own temporary files only, unless a running save
// still holds it. Returns the refusal when Drawings is there but cannot be
// used (a member's link, no folder, no access), else an empty text.
QString RemoveUnfinishedSaves(const QString& dataPath);

}  // namespace DataFiles
