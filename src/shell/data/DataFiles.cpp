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

rt::PrepareNewFile ShareLikeDatabase(const dao::FileShare& database) {
    return [database](int fd) { dao::ShareLikeDatabase(fd, database); };
}

namespace {

constexpr int kPlantedLink = 8955;
constexpr int kNoFolder = 8956;
constexpr int kPlantedOnTheWay = 8957;
constexpr int kCannotOpen = 8958;
constexpr int kCannotMake = 8959;
constexpr std::int32_t kFileAccess = 75;
// As the kernel's own limit on links met in one path.
constexpr int kMaxLinkHops = 40;

// How far following an administrator's link got.
struct Walk {
    QString path;   // Drawings, for the messages
    int hops = 0;
    int error = 0;
    QString refusal;   // the administrator's message, when a member's link stopped it
};

// The text of an administrator's link: root's or this user's, whom nothing
// needs guarding against. It is read while the link is known to be the one
// looked at, links never being changed in place. Nothing, with the walk's
// error (and for a member's link its message `planted`) set, otherwise.
std::optional<std::string> administratorsLinkText(int dir, const char* name, const struct stat& link, Walk& walk,
                                                  int planted) {
    if (!dao::IsAdministratorsLink(link)) {
        walk.error = ELOOP;
        walk.refusal = LoadResString(planted).arg(walk.path, QString::fromStdString(rt::UserName(link.st_uid)));
        return std::nullopt;
    }
    std::vector<char> text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
    const ssize_t length = ::readlinkat(dir, name, text.data(), text.size());
    struct stat again {};
    if (length < 0 || static_cast<std::size_t>(length) >= text.size() ||
        ::fstatat(dir, name, &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != link.st_ino ||
        again.st_dev != link.st_dev || again.st_uid != link.st_uid) {
        walk.error = length < 0 ? errno : EAGAIN;
        return std::nullopt;
    }
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// The folder an administrator's link `name` in `dir` leads to, taken one
// name at a time and never through a link the kernel would follow on its
// own: a link on the way is followed by the same rule, so a member cannot
// put one behind the administrator's. A name swapped for a link between
// the look and the open fails the open and is refused.
int followAdministratorsLink(int dir, const char* name, const struct stat& link, Walk& walk, int planted) {
    if (++walk.hops > kMaxLinkHops) {
        walk.error = ELOOP;
        return -1;
    }
    const std::optional<std::string> text = administratorsLinkText(dir, name, link, walk, planted);
    if (!text)
        return -1;
    if (text->empty()) {
        walk.error = ENOENT;
        return -1;
    }
    int at = text->front() == '/' ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (at < 0) {
        walk.error = errno;
        return -1;
    }
    std::size_t begin = 0;
    while (begin <= text->size()) {
        std::size_t slash = text->find('/', begin);
        if (slash == std::string::npos)
            slash = text->size();
        const std::string part = text->substr(begin, slash - begin);
        begin = slash + 1;
        if (part.empty() || part == ".")
            continue;
        int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            walk.error = errno;
            struct stat seen {};
            if (::fstatat(at, part.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(seen.st_mode))
                next = followAdministratorsLink(at, part.c_str(), seen, walk, kPlantedOnTheWay);
        }
        ::close(at);
        if (next < 0)
            return -1;
        at = next;
    }
    return at;
}

// A new Drawings, given the database's group and mode; one that exists is
// left alone. Returns why it could not be made, else 0.
int makeFolder(int data, const dao::FileShare& database) {
    if (::mkdirat(data, kDrawingsFolderName, 0777) != 0)
        return errno == EEXIST ? 0 : errno;
    const int fd = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    for (int attempt = 0; data >= 0 && attempt < 2 && handle.fd_ < 0; ++attempt) {
        handle.fd_ = ::openat(data, kDrawingsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle.fd_ >= 0)
            break;
        handle.error_ = errno;
        struct stat seen {};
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
            Walk walk;
            walk.path = path;
            handle.fd_ = followAdministratorsLink(data, kDrawingsFolderName, seen, walk, kPlantedLink);
            handle.error_ = walk.error;
            handle.refusal_ = walk.refusal;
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
        handle.error_ = 0;
        handle.refusal_.clear();
    } else if (handle.refusal_.isEmpty()) {
        // A sentence of its own: start-up shows it alone.
        handle.refusal_ = LoadResString(kCannotOpen).arg(path, QString::fromStdString(rt::SystemCause(handle.error_)));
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
