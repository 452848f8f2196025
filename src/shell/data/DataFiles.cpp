#include "shell/data/DataFiles.h"

#include "platform/dao/SharedFiles.h"
#include "platform/dialogs/App.h"
#include "shell/data/MachineSettings.h"

#include <QDir>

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

void ShareLikeDatabase(const QString& dataPath, const QString& file) {
    dao::ShareLikeDatabase(file, DatabaseFile(dataPath));
}

}  // namespace DataFiles
