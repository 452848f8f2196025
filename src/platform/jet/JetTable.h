#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// Reading a table of a database file of the old platform's engine (Jet 3
// or Jet 4, as the previous program version wrote them), read-only and
// without the engine: the file is decoded by libmdb. The engine's database
// password only guards the engine's own opening of the file; the file
// itself is not encrypted by it, so it is not asked for.
namespace jet {

struct TableContents {
    QStringList columns;                       // in the table's order
    std::vector<std::vector<QVariant>> rows;   // Null, qlonglong, double or QString per column
};

// Reads every row of `table` (its name compared without regard to case).
// Throws rt::Error (number 0) when the file is not a Jet 3 or Jet 4
// database ("not a database of version 1"), has no such table, or holds
// more than `maxRows` rows.
TableContents ReadTable(const QString& path, const QString& table, int maxRows);

}  // namespace jet
