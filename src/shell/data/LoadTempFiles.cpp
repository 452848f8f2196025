#include "shell/data/LoadTempFiles.h"

#include "runtime/Error.h"
#include "runtime/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>
#include <limits>
#include <memory>
#include <string>
#include <signal.h>
#include <unistd.h>

namespace LoadTempFiles {

namespace {

constexpr std::int32_t kMaxCopies = 32767;
constexpr const char* kPrefix = "welka-";
// Inside each folder: the id of the process that made it.
constexpr const char* kPidFile = "pid";

struct State {
    std::int32_t counter = 1;
    std::unique_ptr<QTemporaryDir> folder;
};

State& state() {
    static State s;
    return s;
}

bool copyExclusively(const QString& source, int folder, const QString& target) {
    // The source lies in the data folder: read only as a regular file, never
    // through a link or from a pipe someone put there. A file beyond the
    // drawings' own size limit would be refused when drawn anyway.
    constexpr std::size_t kLargestPicture = std::size_t{64} << 20;
    std::string bytes;
    bool more = false;
    if (rt::ReadFileStart(QFile::encodeName(source).toStdString(), rt::Links::Refuse, kLargestPicture, bytes, more,
                          folder) ||
        more)
        return false;
    QFile out(target);
    // NewOnly: never write through a file or link someone else put there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool ok = out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
                    out.flush();
    out.close();
    if (!ok)
        out.remove();
    return ok;
}

}  // namespace

void Reset() {
    DeleteAll();
    state().counter = 1;
}

std::int32_t TempFileCounter() { return state().counter; }

QString Folder() {
    State& s = state();
    if (!s.folder) {
        // QTemporaryDir makes the folder with mode 0700.
        auto folder = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QString::fromLatin1(kPrefix) + QStringLiteral("XXXXXX")));
        QFile pid(folder->filePath(QString::fromLatin1(kPidFile)));
        if (!folder->isValid() || !pid.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            pid.write(QByteArray::number(QCoreApplication::applicationPid())) <= 0 || !pid.flush())
            throw rt::Error(rt::kFileNotFound,
                            "Der Ordner für die vorübergehenden Ladungsbilder kann nicht angelegt werden (" +
                                QDir::tempPath().toStdString() + ").");
        s.folder = std::move(folder);
    }
    return s.folder->path();
}

QString LoadTempFile(std::int32_t n) {
    return QDir(Folder()).filePath(QStringLiteral("wlk") + QString::number(static_cast<qint64>(n) + 100000).right(5) +
                                   QStringLiteral(".tmp"));
}

QString MakeCopy(const QString& source, bool* ok, int folder) {
    State& s = state();
    if (s.counter > kMaxCopies)
        rt::raise(rt::kOverflow);
    const QString name = LoadTempFile(s.counter);
    ++s.counter;
    const bool copied = copyExclusively(source, folder, name);
    if (ok)
        *ok = copied;
    return name;
}

void RemoveLeftOvers() {
    const uint self = ::getuid();
    QDirIterator entries(QDir::tempPath(), {QString::fromLatin1(kPrefix) + QStringLiteral("??????")},
                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QFileInfo folder(entries.next());
        if (folder.isSymLink() || !folder.isDir() || folder.ownerId() != self)
            continue;
        QFile pidFile(QDir(folder.filePath()).filePath(QString::fromLatin1(kPidFile)));
        if (!pidFile.open(QIODevice::ReadOnly))
            continue;   // not made by this program, or still being made
        bool ok = false;
        const qint64 pid = pidFile.read(32).trimmed().toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;   // the process still runs (or belongs to someone else)
        QDir(folder.filePath()).removeRecursively();
    }
}

void DeleteAll() {
    State& s = state();
    if (!s.folder)
        return;
    for (std::int32_t i = 1; i < s.counter; ++i)
        QFile::remove(LoadTempFile(i));
    s.folder.reset();   // removes the folder with anything left in it
}

}  // namespace LoadTempFiles
