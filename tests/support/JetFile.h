#pragma once

#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// Writes small database files of the old platform's engine (Jet 3, the
// format of 1997, and Jet 4, of 2000), as the previous program version
// kept its vehicles in: page 0 with its masked header and database
// password, the catalog MSysObjects on page 2, and per table a definition
// page, its usage maps and data pages. Only what a reader needs to list
// the tables and read every row: no indexes, no long values, no
// properties. For test fixtures only.
namespace JetFile {

enum class Version { Jet3, Jet4 };

enum class Type : std::uint8_t {
    Integer = 0x03,   // 16-bit
    Long = 0x04,      // 32-bit
    Text = 0x0A,      // up to 255 characters
    Ole = 0x0B,       // long binary; only Null here
};

struct Column {
    QString name;
    Type type = Type::Long;
    int length = 50;           // characters, Text only
    bool autoNumber = false;   // Long only
};

using Value = std::variant<std::monostate, std::int64_t, QString>;   // monostate: Null

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// Writes the file (replacing one of that name); throws std::runtime_error
// when a row does not fit a page or a value does not fit its column.
void Write(const QString& path, Version version, const std::vector<Table>& tables, const QString& password);

}  // namespace JetFile
