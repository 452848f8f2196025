#include "shell/data/DataFiles.h"

#include "platform/dao/SharedFiles.h"
#include "platform/dialogs/App.h"
#include "shell/data/MachineSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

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
    struct stat st {};
    if (::stat(QFile::encodeName(LoadDrawingFile(dataPath, ldNumber)).constData(), &st) != 0)
        return std::nullopt;
    return DrawingFileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                               static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

rt::PrepareNewFile ShareLikeDatabase(const QString& dataPath) {
    return [database = DatabaseFile(dataPath)](int fd) { dao::ShareLikeDatabase(fd, database); };
}

void MakeDrawingsFolder(const QString& dataPath) {
    dao::MakeFolderBesideDatabase(DrawingsFolder(dataPath), DatabaseFile(dataPath));
}

void RemoveUnfinishedSaves(const QString& dataPath) {
    // Only names the program itself gives: a drawing's or picture's name
    // and the six letters or digits the writer adds.
    static const QRegularExpression unfinished(QStringLiteral("^Q[DP][0-9]{6}\\.QMV\\.[A-Za-z0-9]{6}$"));
    const QDir folder(DrawingsFolder(dataPath));
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (unfinished.match(name).hasMatch())
            rt::RemoveUnfinishedWrite(QFile::encodeName(folder.filePath(name)).toStdString());
    }
}

}  // namespace DataFiles
