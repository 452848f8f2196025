#pragma once

#include "platform/dao/Dao.h"
#include "shell/data/DataFiles.h"

#include <QString>

#include <memory>

// The program-wide database connection and data folder, set at start-up and
// used by every view.
namespace mdMain {

extern std::shared_ptr<dao::Workspace> MainWorkspace;
extern std::shared_ptr<dao::Database> MainDatabase;
extern QString DataPath;

// Opens <folder>/Welka2000.MDB: exclusively when the installation is not
// shared, for shared use when it is; keyed with the machine-wide
// DatabasePassword. Errors as Workspace::OpenDatabase (3024 missing file...)
// and 3031 when the password setting is missing.
std::shared_ptr<dao::Database> OpenMainDatabase(
    dao::Workspace& workspace, const DataFiles::DataFolder& folder,
    dao::Workspace::WholeCheck check = dao::Workspace::WholeCheck::AtOpen);

}  // namespace mdMain
