// Acts as a second user of a shared data folder: opens the database for
// shared use, changes a vehicle and rewrites a load drawing the way the
// program does. Usage: welka_shared_folder_user <data folder>
// [--installed | --plant-journal <target>], where a data folder "-" is the
// one the installation's settings name, reached as the program reaches it;
// with --plant-journal <target> it puts a link to <target> in place of the
// database's journal once the database is open, before the change;
// the database password comes in WELKA_TEST_PASSWORD, or with --installed
// from the installation's settings file as the program reads it, and then it
// also changes a vehicle, saves over both files of the first load drawing
// and makes a new load definition with its two files. Prints the error and
// ends with 1 when anything is refused. With --drawings it only does what
// start-up and a save do in Drawings: the clean-up, then the first load
// drawing saved; it prints what was refused.
#include "platform/dao/Dao.h"
#include "runtime/Error.h"
#include "runtime/WholeFile.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MachineSettings.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

// As the load view saves a drawing: in Drawings, made where it is missing,
// a new file given the database's group and mode, then put in place.
void saveDrawing(const QString& data, const dao::FileShare& database, const QString& file, const QByteArray& content) {
    const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(data, database);
    const int folder = drawings.FolderFor(file, DataFiles::DrawingsHandle::Use::Write);
    if (const rt::FileFailure failure =
            rt::WriteWholeFile(QFile::encodeName(file).toStdString(), content.toStdString(), rt::Links::Refuse,
                               DataFiles::ShareLikeDatabase(database), folder))
        throw rt::Error(0, "Cannot write " + file.toStdString() + ": " + rt::FailureCause(failure));
}

}  // namespace

// Start-up's clean-up and a save, as the program does them in Drawings;
// the database is opened only for the group and mode new files take.
int drawingsOnly(const QString& data, const QString& connect) {
    const QString refused = DataFiles::RemoveUnfinishedSaves(data);
    if (!refused.isEmpty())
        std::puts(refused.toLocal8Bit().constData());
    try {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        const dao::FileShare database =
            workspace.OpenDatabase(DataFiles::DatabaseFile(data), false, true, connect)->Share();
        const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(data, database);
        const QString file = DataFiles::LoadDrawingFile(data, 1);
        const int folder = drawings.FolderFor(file, DataFiles::DrawingsHandle::Use::Write);
        if (const rt::FileFailure failure = rt::WriteWholeFile(QFile::encodeName(file).toStdString(), "second user",
                                                               rt::Links::Refuse, DataFiles::ShareLikeDatabase(database),
                                                               folder))
            throw rt::Error(0, "Cannot write " + file.toStdString() + ": " + rt::FailureCause(failure));
    } catch (const rt::Error& error) {
        std::puts(error.message().c_str());
        return 1;
    }
    return refused.isEmpty() ? 0 : 1;
}

int main(int argc, char** argv) {
    const char* password = std::getenv("WELKA_TEST_PASSWORD");
    const QString given = QStringLiteral(";pwd=") + QString::fromLatin1(password ? password : "");
    if (argc == 3 && std::strcmp(argv[2], "--drawings") == 0)
        return drawingsOnly(QString::fromLocal8Bit(argv[1]), given);
    const bool planting = argc == 4 && std::strcmp(argv[2], "--plant-journal") == 0;
    if (argc < 2 || (argc > 3 && !planting) || (argc == 3 && std::strcmp(argv[2], "--installed") != 0))
        return 2;
    const bool installed = argc == 3;
    QString data = QString::fromLocal8Bit(argv[1]);
    try {
        bool known = true;
        if (data == QStringLiteral("-")) {
            const DataFiles::DataFolder chosen = DataFiles::ChooseDataFolder();
            data = chosen.path;
            known = chosen.shared;
            if (const QString why = DataFiles::ForeignLinkOnTheWay(data); !why.isEmpty())
                throw rt::Error(0, why.toStdString());
        }
        const QString connect = installed ? mdMain::DatabaseConnectString(known ? data : QString()) : given;
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(DataFiles::DatabaseFile(data), false, false, connect);
        // As a member may do while the program runs.
        if (planting && ::symlink(argv[3], QFile::encodeName(DataFiles::DatabaseFile(data) + "-journal").constData()) != 0)
            return 3;
        auto rows = db->OpenRecordset(installed ? QStringLiteral("Voertuig") : QStringLiteral("VoertuigGroep"),
                                      dao::dbOpenDynaset);
        rows->Edit();
        rows->Fields(installed ? QStringLiteral("voe-naam") : QStringLiteral("vgr-naam")) =
            QStringLiteral("Zweiter Benutzer");
        rows->Update();
        rows->Close();
        int added = 0;
        if (installed) {
            auto drawings = db->OpenRecordset(QStringLiteral("LoadDrawings"), dao::dbOpenDynaset);
            drawings->AddNew();
            added = drawings->Fields(QStringLiteral("ld-number")).Value().toInt();
            drawings->Fields(QStringLiteral("ld-name")) = QStringLiteral("Neu vom zweiten Benutzer");
            drawings->Update();
            drawings->Close();
        }
        db->Close();

        const dao::FileShare database = db->Share();
        saveDrawing(data, database, DataFiles::LoadDrawingFile(data, 1), "second user");
        if (installed) {
            saveDrawing(data, database, DataFiles::LoadPictureFile(data, 1), "second user");
            saveDrawing(data, database, DataFiles::LoadDrawingFile(data, added), "new definition");
            saveDrawing(data, database, DataFiles::LoadPictureFile(data, added), "new definition");
            std::printf("%d\n", added);
        }
    } catch (const rt::Error& error) {
        std::puts(error.message().c_str());
        return 1;
    }
    return 0;
}
