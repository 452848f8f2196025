#include "shell/data/MainDatabase.h"

#include "platform/dao/DaoErrors.h"
#include "platform/settings/Settings.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "shell/data/MachineSettings.h"

namespace mdMain {

std::shared_ptr<dao::Workspace> MainWorkspace;
std::shared_ptr<dao::Database> MainDatabase;
QString DataPath;

std::shared_ptr<dao::Database> OpenMainDatabase(dao::Workspace& workspace,
                                                const DataFiles::DataFolder& folder,
                                                dao::Workspace::WholeCheck check) {
    const QString file = DataFiles::DatabaseFile(folder.path);
    // The program's own folder is no data folder to name to root: with the
    // settings unreadable, the installation's (NetPath) is not known.
    const QString connect = DatabaseConnectString(folder.shared ? folder.path : QString());
    try {
        return workspace.OpenDatabase(file, !folder.shared, false, connect, check);
    } catch (const rt::Error& error) {
        // The administrator looks for the password where it is kept.
        if (error.number() != dao::kErrBadPassword)
            throw;
        throw rt::Error(dao::kErrBadPassword,
                        LoadResString(8953).arg(Shown(file), Shown(settings::MachineSettingsFile())).toStdString());
    }
}

}  // namespace mdMain
