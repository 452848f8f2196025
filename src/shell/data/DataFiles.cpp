#include "shell/data/DataFiles.h"

#include "platform/dao/SharedFiles.h"
#include "platform/dialogs/App.h"
#include "shell/data/MachineSettings.h"

#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFiles {

DataFolder ChooseDataFolder() {
    const QString netPath =
        mdMain::RegGetString(QString::fromLatin1(mdMain::kSettingsKey), QString::fromLatin1(mdMain::kNetPath), {});
    if (!netPath.isEmpty())
        return {netPath, true};
    return {App::Path(), false};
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
    return QString::number(static_cast<qint64>(ldNumber) + 1000000).right(6);
}

QString LoadDrawingFile(const QString& dataPath, int ldNumber) {
    return QDir(DrawingsFolder(dataPath)).filePath(QStringLiteral("QD") + LoadFileNumber(ldNumber) + QStringLiteral(".QMV"));
}

QString LoadPictureFile(const QString& dataPath, int ldNumber) {
    return QDir(DrawingsFolder(dataPath)).filePath(QStringLiteral("QP") + LoadFileNumber(ldNumber) + QStringLiteral(".QMV"));
}

std::optional<DrawingFileIdentity> DrawingIdentity(const QString& dataPath, int ldNumber) {
    const DrawingsHandle drawings = DrawingsHandle::Open(dataPath);
    const QByteArray name = QFile::encodeName(QFileInfo(LoadDrawingFile(dataPath, ldNumber)).fileName());
    struct stat st {};
    if (!drawings.IsOpen() || ::fstatat(drawings.Fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return DrawingFileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                               static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

rt::PrepareNewFile ShareLikeDatabase(const QString& dataPath) {
    return [database = DatabaseFile(dataPath)](int fd) { dao::ShareLikeDatabase(fd, database); };
}

namespace {

constexpr int kPlantedLink = 8955;
constexpr int kNoFolder = 8956;
constexpr std::int32_t kFileAccess = 75;

// An administrator's link: root's or this user's, whom nothing needs
// guarding against. Its text is read while the link is known to be the
// one looked at, links never being changed in place.
int openAdministratorsLink(int data, const struct stat& link, QString& refusal, const QString& path) {
    if (link.st_uid != 0 && link.st_uid != ::geteuid()) {
        refusal = LoadResString(kPlantedLink).arg(path, QString::fromStdString(rt::UserName(link.st_uid)));
        return -1;
    }
    std::vector<char> text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(data, kDrawingsFolderName, text.data(), text.size());
    struct stat again {};
    if (length < 0 || static_cast<std::size_t>(length) >= text.size() ||
        ::fstatat(data, kDrawingsFolderName, &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != link.st_ino ||
        again.st_dev != link.st_dev || again.st_uid != link.st_uid) {
        refusal = QString::fromStdString(rt::SystemCause(length < 0 ? errno : EAGAIN));
        return -1;
    }
    text[static_cast<std::size_t>(length)] = '\0';
    const int fd = ::openat(data, text.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        refusal = QString::fromStdString(rt::SystemCause(errno));
    return fd;
}

// A new Drawings, given the database's group and mode; one that exists or
// cannot be made is left alone.
void makeFolder(int data, const QString& dataPath) {
    if (::mkdirat(data, kDrawingsFolderName, 0777) != 0)
        return;
    const int fd = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Only a folder of this user can be the one just made.
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_uid == ::geteuid())
        dao::ShareLikeDatabase(fd, DatabaseFile(dataPath));
    ::close(fd);
}

}  // namespace

DrawingsHandle DrawingsHandle::Open(const QString& dataPath, IfMissing ifMissing) {
    DrawingsHandle handle;
    const QString path = DrawingsFolder(dataPath);
    // The data folder itself may be reached through a link.
    const int data = ::open(QFile::encodeName(dataPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (data < 0) {
        handle.error_ = errno;
        handle.refusal_ = QString::fromStdString(rt::SystemCause(handle.error_));
        return handle;
    }
    for (int attempt = 0; attempt < 2 && handle.fd_ < 0; ++attempt) {
        handle.fd_ = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle.fd_ >= 0)
            break;
        handle.error_ = errno;
        struct stat seen {};
        if (handle.error_ == ENOENT) {
            if (ifMissing == IfMissing::Leave || attempt > 0)
                break;
            makeFolder(data, dataPath);
        } else if (::fstatat(data, kDrawingsFolderName, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            break;
        } else if (S_ISLNK(seen.st_mode)) {
            handle.fd_ = openAdministratorsLink(data, seen, handle.refusal_, path);
            if (handle.fd_ < 0)
                handle.error_ = ELOOP;
            break;
        } else if (!S_ISDIR(seen.st_mode)) {
            const QString what = S_ISREG(seen.st_mode) ? QStringLiteral("eine gewöhnliche Datei")
                                                       : QString::fromStdString(rt::KindName(seen.st_mode & S_IFMT));
            handle.refusal_ = LoadResString(kNoFolder).arg(path, what);
            break;
        }
    }
    ::close(data);
    if (handle.fd_ >= 0) {
        handle.error_ = 0;
        handle.refusal_.clear();
    } else if (handle.refusal_.isEmpty()) {
        handle.refusal_ = QString::fromStdString(rt::SystemCause(handle.error_));
    }
    return handle;
}

DrawingsHandle::DrawingsHandle(DrawingsHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), refusal_(std::move(other.refusal_)) {}

DrawingsHandle& DrawingsHandle::operator=(DrawingsHandle&& other) noexcept {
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

int DrawingsHandle::FolderFor(const QString& file, Use use) const {
    if (fd_ < 0)
        throw Refused(file, use);
    return fd_;
}

rt::Error DrawingsHandle::Refused(const QString& file, Use use) const {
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
    if (listing == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return {};
    }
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
