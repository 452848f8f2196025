/*
 * Picks the data folder, builds the names of the files in it and opens its Drawings folder as a
 * descriptor. The path functions only join names and touch no disk. DrawingsHandle::Open does the
 * real work: it opens Drawings, makes it or follows an administrator's link to it, and keeps
 * either a descriptor or an error with a refusal text. DrawingIdentity and RemoveUnfinishedSaves
 * each open such a handle for one call and work relative to its descriptor, so test IsOpen before
 * using Fd, or go through FolderFor, which throws.
 */
#include "shell/data/DataFiles.h"

#include "platform/dao/SharedFiles.h"
#include "platform/dialogs/App.h"
#include "platform/settings/Settings.h"
#include "shell/data/MachineSettings.h"

#include "platform/strings/ResStrings.h"
#include "runtime/AdministratorsLinks.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFiles {

DataFolder ChooseDataFolder() {
    // A NetPath that is not set reads as the empty default, so it counts like an empty one: the
    // program's own folder, not shared.
    const QString netPath =
        mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey), QString::fromLatin1(mdMain::kNetPath), {});
    if (!netPath.isEmpty())
        return {netPath, true};
    return {App::Path(), false};
}

QString ForeignLinkOnTheWay(const QString& dataPath) {
    constexpr int kForeignLink = 8960;
    const rt::FileFailure refused = rt::OthersLinkOnTheWay(QFile::encodeName(dataPath).toStdString());
    if (refused.part != rt::FileFailure::Part::OthersLink)
        return {};
    return LoadResString(kForeignLink)
        .arg(mdMain::Shown(dataPath), mdMain::Shown(settings::MachineSettingsFile()),
             mdMain::Shown(QFile::decodeName(refused.link.c_str())),
             QString::fromStdString(rt::UserName(refused.owner)));
}

QString DatabaseFile(const QString& dataPath) {
    return QDir(dataPath).filePath(QString::fromLatin1(kDatabaseFileName));
}

QString DrawingsFolder(const QString& dataPath) {
    return QDir(dataPath).filePath(QString::fromLatin1(kDrawingsFolderName));
}

QString CabPictureFile(const QString& dataPath) {
    return QDir(dataPath).filePath(QString::fromLatin1(kCabPictureFileName));
}

QString LoadFileNumber(int ldNumber) {
    // Adding 1000000 supplies the leading zeros: 7 becomes 1000007, whose last six digits are
    // "000007". The sum is 64-bit so that a number near the top of int does not overflow. Outside
    // the range of FitsLoadFileNumber names collide: 1000007 also gives "000007", and -1 gives
    // "999999".
    return QString::number(static_cast<qint64>(ldNumber) + 1000000).right(6);
}

QString LoadDrawingFile(const QString& dataPath, int ldNumber) {
    return QDir(DrawingsFolder(dataPath)).filePath(QStringLiteral("QD") + LoadFileNumber(ldNumber) + QStringLiteral(".QMV"));
}

QString LoadPictureFile(const QString& dataPath, int ldNumber) {
    return QDir(DrawingsFolder(dataPath)).filePath(QStringLiteral("QP") + LoadFileNumber(ldNumber) + QStringLiteral(".QMV"));
}

std::optional<DrawingFileIdentity> DrawingIdentity(const QString& dataPath, int ldNumber) {
    // Opened without makeLike, so asking for an identity never creates the folder.
    const DrawingsHandle drawings = DrawingsHandle::Open(dataPath);
    const QByteArray name = QFile::encodeName(QFileInfo(LoadDrawingFile(dataPath, ldNumber)).fileName());
    struct stat st {};
    // The name is looked up relative to the open folder, and a link there is described itself, not
    // what it leads to.
    if (!drawings.IsOpen() || ::fstatat(drawings.Fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return DrawingFileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                               static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

rt::PrepareNewFile ShareLikeDatabase(const dao::FileShare& database) {
    // The share is captured by value, because the returned function may run after the caller's
    // reference has ended.
    return [database](int fd) { dao::ShareLikeDatabase(fd, database); };
}

namespace {

constexpr int kPlantedLink = 8955;
constexpr int kNoFolder = 8956;
constexpr int kPlantedOnTheWay = 8957;
constexpr int kCannotOpen = 8958;
constexpr int kCannotMake = 8959;
constexpr std::int32_t kFileAccess = 75;
// The folder an administrator's link `name` in `data` leads to, opened for
// reading; -1 with `error` set, and for a member's link on the way (or in
// place of Drawings) the administrator's message `refusal`, otherwise.
int followAdministratorsLink(int data, const char* name, const QString& path, int& error, QString& refusal) {
    // The walk gets a duplicate, so `data` stays the caller's to close.
    rt::OpenFolder folder(::fcntl(data, F_DUPFD_CLOEXEC, 0));
    if (folder.fd() < 0) {
        error = errno;
        return -1;
    }
    std::string reached = name;
    struct stat seen {};
    // Afterwards `folder` and `reached` belong together: the open below takes the name relative to
    // that folder, not to `data`.
    const rt::FileFailure refused =
        rt::FollowAdministratorsLinks(folder, reached, seen, QFile::encodeName(path).toStdString());
    if (refused.part == rt::FileFailure::Part::OthersLink) {
        // ELOOP rather than ENOENT, so that Missing() stays false and the planted link is reported
        // instead of passing for an absent folder.
        error = ELOOP;
        refusal = LoadResString(refused.viaLink ? kPlantedOnTheWay : kPlantedLink)
                      .arg(path, QString::fromStdString(rt::UserName(refused.owner)));
        return -1;
    }
    if (refused) {
        error = refused.error;
        return -1;
    }
    // A name swapped for a link since the walk fails here and is refused.
    const int fd = ::openat(folder.fd(), reached.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        error = errno;
    return fd;
}

// A new Drawings, given the database's group and mode; one that exists is
// left alone. Returns why it could not be made, else 0.
int makeFolder(int data, const dao::FileShare& database) {
    // The mode given here is cut by the umask; ShareLikeDatabase sets the final one. EEXIST means
    // another process made the folder first, which serves the caller as well.
    if (::mkdirat(data, kDrawingsFolderName, 0777) != 0)
        return errno == EEXIST ? 0 : errno;
    const int fd = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Not reported here: the caller's second attempt opens the folder again and records the cause
    // if that fails too.
    if (fd < 0)
        return 0;
    // Only a folder of this user can be the one just made.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_uid == ::geteuid())
        dao::ShareLikeDatabase(fd, database);
    ::close(fd);
    return 0;
}

}  // namespace

DrawingsHandle DrawingsHandle::Open(const QString& dataPath, std::optional<dao::FileShare> makeLike) {
    DrawingsHandle handle;
    const QString path = DrawingsFolder(dataPath);
    // The data folder itself may be reached through a link.
    const int data = ::open(QFile::encodeName(dataPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (data < 0)
        handle.error_ = errno;
    // Two attempts at most: the first may find Drawings missing and make it, the second opens what
    // was made. If `data` could not be opened the loop is skipped and its error stands, so a
    // missing data folder also counts as Missing().
    for (int attempt = 0; data >= 0 && attempt < 2 && handle.fd_ < 0; ++attempt) {
        handle.fd_ = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle.fd_ >= 0)
            break;
        handle.error_ = errno;
        struct stat seen {};
        // Without makeLike, or when the folder is missing again after it was made, ENOENT is
        // final.
        if (handle.error_ == ENOENT) {
            if (!makeLike || attempt > 0)
                break;
            if (const int cause = makeFolder(data, *makeLike); cause != 0) {
                handle.error_ = cause;
                handle.refusal_ = LoadResString(kCannotMake).arg(path, QString::fromStdString(rt::SystemCause(cause)));
                break;
            }
        } else if (::fstatat(data, kDrawingsFolderName, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            break;
        } else if (S_ISLNK(seen.st_mode)) {
            handle.fd_ = followAdministratorsLink(data, kDrawingsFolderName, path, handle.error_, handle.refusal_);
            break;
        } else if (!S_ISDIR(seen.st_mode)) {
            const QString what = S_ISREG(seen.st_mode) ? QStringLiteral("eine gewöhnliche Datei")
                                                       : QString::fromStdString(rt::KindName(seen.st_mode & S_IFMT));
            handle.refusal_ = LoadResString(kNoFolder).arg(path, what);
            break;
        }
    }
    if (data >= 0)
        ::close(data);
    if (handle.fd_ >= 0) {
        // An ENOENT from the first attempt may still be set after the folder was made; left there,
        // Missing() would be true for an open handle.
        handle.error_ = 0;
        handle.refusal_.clear();
    } else if (handle.refusal_.isEmpty()) {
        // A sentence of its own: start-up shows it alone.
        handle.refusal_ = LoadResString(kCannotOpen).arg(path, QString::fromStdString(rt::SystemCause(handle.error_)));
    }
    return handle;
}

// The source is left with -1, so its destructor does not close the descriptor now held here.
DrawingsHandle::DrawingsHandle(DrawingsHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), refusal_(std::move(other.refusal_)) {}

DrawingsHandle& DrawingsHandle::operator=(DrawingsHandle&& other) noexcept {
    // Without this test, assigning a handle to itself would close its own descriptor.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

DrawingsHandle::~DrawingsHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

// The descriptor still belongs to the handle: callers must not close it or use it after the handle
// is gone.
int DrawingsHandle::FolderFor(const QString& file, Use use) const {
    if (fd_ < 0)
        throw Refused(file, use);
    return fd_;
}

rt::Error DrawingsHandle::Refused(const QString& file, Use use) const {
    // Only reading turns a missing folder into "file not found"; writing or removing there gives
    // error 75 with the refusal text, which Open fills whenever it fails.
    if (Missing() && use == Use::Read)
        return rt::Error(rt::kFileNotFound, "Datei nicht gefunden: " + file.toStdString());
    const char* cannot = use == Use::Read    ? " kann nicht gelesen werden: "
                         : use == Use::Write ? " kann nicht geschrieben werden: "
                                             : " kann nicht gelöscht werden: ";
    return rt::Error(kFileAccess, "Die Zeichnungsdatei " + file.toStdString() + cannot + refusal_.toStdString());
}

QString RemoveUnfinishedSaves(const QString& dataPath) {
    const DrawingsHandle drawings = DrawingsHandle::Open(dataPath);
    if (!drawings.IsOpen())
        return drawings.Missing() ? QString() : drawings.Refusal();
    // Listed through a descriptor of its own, so that the handle stays open.
    const int copy = ::fcntl(drawings.Fd(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    // When fdopendir fails it has not taken over the copy, so the copy is closed here; otherwise
    // closedir closes it. The clean-up is then skipped without a message.
    if (listing == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return {};
    }
    // Names are copied first and removed after the listing is closed, since readdir may reuse its
    // entry and deleting during a listing can disturb it.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (rt::IsUnfinishedWriteName(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : names)
        rt::RemoveUnfinishedWrite(name, drawings.Fd());
    return {};
}

}  // namespace DataFiles
