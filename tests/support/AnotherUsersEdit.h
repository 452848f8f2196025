#pragma once

#include "ErrorNumber.h"

#include "platform/dao/Dao.h"

#include <QString>

// Another workstation's Ändern of the row of `table` whose `keyColumn` is
// `key`, on its own connection: 0 when it could take the row (the edit is
// dropped at once), else the error it got.
inline int anotherUsersEdit(dao::Database& other, const QString& table, const QString& keyColumn, qint64 key) {
    auto row = other.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE [%2] = %3").arg(table, keyColumn).arg(key));
    const int error = errorOf([&] { row->Edit(); });
    if (error == 0)
        row->CancelUpdate();
    return error;
}
