/*
 * Writes a vehicle row only if its code is still free, by handing the record set a check to run as
 * part of the update.
 */
#include "vehicles/VehicleCodes.h"

namespace VehicleCodes {

namespace {

bool usedElsewhere(dao::Database& db, const QString& code, const QVariant& self) {
    auto query = db.CreateQueryDef(QString(), QStringLiteral("PARAMETERS pCode Text, pSelf Long;"
                                                             "SELECT [voe-nummer] FROM Voertuig "
                                                             "WHERE [voe-IDCode] = [pCode] AND [voe-nummer] <> [pSelf]"));
    query->Parameters(QStringLiteral("pCode")) = code;
    // A new vehicle has no number yet. Comparing with Null would match no row and make each code
    // look free, so -1 stands in.
    query->Parameters(QStringLiteral("pSelf")) = self.isNull() || !self.isValid() ? QVariant(-1) : self;
    auto rows = query->OpenRecordset(dao::dbOpenSnapshot);
    const bool used = !rows->Eof();
    rows->Close();
    query->Close();
    return used;
}

}  // namespace

bool UpdateIfFree(dao::Database& db, dao::Recordset& vehicles, const QString& code, const QVariant& self) {
    return vehicles.UpdateIf([&] { return !usedElsewhere(db, code, self); });
}

}  // namespace VehicleCodes
