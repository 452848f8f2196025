// Acts as a second user of a shared data folder: opens the database for
// shared use, changes a vehicle and rewrites a load drawing the way the
// program does. Usage: welka_shared_folder_user <data folder>; the database
// password comes in WELKA_TEST_PASSWORD. Prints the error and ends with 1
// when anything is refused.
#include "platform/dao/Dao.h"
#include "runtime/Error.h"
#include "shell/data/DataFiles.h"

#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const QString data = QString::fromLocal8Bit(argv[1]);
    const char* password = std::getenv("WELKA_TEST_PASSWORD");
    try {
        dao::Workspace workspace(QString(), QStringLiteral("admin"));
        auto db = workspace.OpenDatabase(DataFiles::DatabaseFile(data), false, false,
                                         QStringLiteral(";pwd=") + QString::fromLatin1(password ? password : ""));
        auto rows = db->OpenRecordset(QStringLiteral("VoertuigGroep"), dao::dbOpenDynaset);
        rows->Edit();
        rows->Fields(QStringLiteral("vgr-naam")) = QStringLiteral("Zweiter Benutzer");
        rows->Update();
        rows->Close();
        db->Close();

        const QString drawing = DataFiles::LoadDrawingFile(data, 1);
        QSaveFile file(drawing);
        if (!file.open(QIODevice::WriteOnly) || file.write("second user") < 0 || !file.commit())
            throw rt::Error(0, "Cannot write " + drawing.toStdString() + ": " + file.errorString().toStdString());
        DataFiles::ShareLikeDatabase(data, drawing);
    } catch (const rt::Error& error) {
        std::puts(error.message().c_str());
        return 1;
    }
    return 0;
}
