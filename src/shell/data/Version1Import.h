#pragma once

namespace dao {
class Database;
}  // namespace dao

namespace mdConst {

// The one-time import of the previous version's vehicles, offered at
// start-up when DetectV1 is "1". Shows its own questions and messages,
// lets the user choose the old database (a Jet 3 or Jet 4 file) through
// CommonDialog, and never fails towards its caller. The old file is only
// read, its columns are matched by name, every value is checked, and all
// rows are written in one transaction, so a failure leaves `mainDatabase`
// as it was; the failure message then names the cause.
void ImportVersion1Vehicles(dao::Database& mainDatabase);

}  // namespace mdConst
