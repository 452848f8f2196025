#pragma once

#include "platform/jet/JetTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

// The reader process's answer: the table's contents as lines of plain text
// on a descriptor of its own (kAnswerDescriptor), read back by the program as
// outside input. Its standard output is not used: libmdb prints its debug
// dumps there.
//
//   welka-jet 1
//   C <name>                     one line per column, in the table's order
//   R <value> <value> ...        one line per row, one value per column
//   E <number of rows> <number of rows the table's definition states>
//
// or, in place of the rest at any point after the first line, `F <refusal>`.
// A value is `-` (Null), `i` and a whole number, `d` and a decimal number,
// or `s` and a text; names and texts are their UTF-8 bytes in lower-case
// hexadecimal digits, so no line holds anything but letters, digits, blanks
// and signs.
namespace jet {

enum class Refusal {
    NotVersion1,      // not a Jet 3 or Jet 4 file, or its catalog cannot be read
    NoTable,          // no table of that name
    TableUnreadable,  // its definition or columns cannot be read
    TooManyRows,      // more rows than asked for
    PageUnreadable,   // a page its usage map lists cannot be read
};

// The reader's descriptor for its answer.
inline constexpr int kAnswerDescriptor = 3;

struct Answer {
    std::optional<Refusal> refusal;
    TableContents contents;
    std::uint32_t statedRows = 0;   // what the table's definition counts; a damaged file holds fewer
};

// Checks every line; throws rt::Error (number 0) with a short cause when the
// answer is not exactly of the form above, when a row has another number of
// values than there are columns, or when it holds more than `maxRows` rows
// (counted as TooManyRows, not as a fault).
Answer ParseAnswer(const QByteArray& answer, int maxRows);

// The reader's side.
class AnswerWriter {
public:
    explicit AnswerWriter(std::FILE* out);
    void Column(const QString& name);
    void Row(const std::vector<QVariant>& values);
    void End(std::size_t rows, std::uint32_t statedRows);
    void Refuse(Refusal refusal);
    bool Flush();   // false when the answer could not be written whole

private:
    void line(const QByteArray& text);
    std::FILE* out_;
};

}  // namespace jet
