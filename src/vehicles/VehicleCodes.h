#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <QVariant>

// Vehicle codes are unique without regard to case (the text columns' own
// comparison). Another workstation may store a code after a dialog checked
// it, so the last check runs in the transaction that writes the row.
namespace VehicleCodes {

// Writes the begun or edited row of `vehicles` (a record set of `db`)
// unless a vehicle other than `self` (its voe-nummer) has `code`; then it
// writes nothing, leaves the row in edit mode and returns false.
bool UpdateIfFree(dao::Database& db, dao::Recordset& vehicles, const QString& code, const QVariant& self);

}  // namespace VehicleCodes
