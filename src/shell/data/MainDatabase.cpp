#include "shell/data/MainDatabase.h"

#include "shell/data/MachineSettings.h"

namespace mdMain {

std::shared_ptr<dao::Workspace> MainWorkspace;
std::shared_ptr<dao::Database> MainDatabase;
QString DataPath;

std::shared_ptr<dao::Database> OpenMainDatabase(dao::Workspace& workspace,
                                                const DataFiles::DataFolder& folder,
                                                dao::Workspace::WholeCheck check) {
    return workspace.OpenDatabase(DataFiles::DatabaseFile(folder.path), !folder.shared, false,
                                  DatabaseConnectString(), check);
}

}  // namespace mdMain
