/*
 * Puts a table's contents into lines of text and takes them apart again. The reader process writes
 * them with AnswerWriter: its constructor puts out the header, then Column, Row and finally End or
 * Refuse follow, and Flush tells whether it all went out. The program hands the collected bytes to
 * ParseAnswer, which takes nothing on trust and throws through malformed() at the first deviation.
 * Both directions share kHeader and kRefusals, so a change there changes both.
 */
#include "platform/jet/JetAnswer.h"

#include "runtime/Error.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>

namespace jet {

namespace {

constexpr char kHeader[] = "welka-jet 1";
constexpr int kMaxColumns = 255;          // the engine's own limit
// That is 1020 bytes, or 2040 hexadecimal digits; a longer name or text makes the whole answer
// malformed.
constexpr int kMaxTextBytes = 4 * 255;    // 255 characters of up to four UTF-8 bytes

struct RefusalWord {
    Refusal refusal;
    const char* word;
};
// Read in both directions: by word in ParseAnswer, by value in Refuse. A Refusal without an entry
// would be written as no line at all, and the answer would then fail as one without an end.
constexpr RefusalWord kRefusals[] = {
    {Refusal::NotVersion1, "not-version1"},
    {Refusal::NoTable, "no-table"},
    {Refusal::TableUnreadable, "table-unreadable"},
    {Refusal::TooManyRows, "too-many-rows"},
    {Refusal::PageUnreadable, "page-unreadable"},
};

[[noreturn]] void malformed(int line, const char* what) {
    throw rt::Error(0, "the reader's answer is malformed (line " + std::to_string(line) + ": " + what + ")");
}

QByteArray hex(const QString& text) { return text.toUtf8().toHex(); }

QString unhex(const QByteArray& digits, int line) {
    if (digits.isEmpty() || digits.size() % 2 != 0 || digits.size() > 2 * kMaxTextBytes)
        malformed(line, "text of a wrong length");
    // QByteArray::fromHex skips characters that are not digits, so they must be caught before it
    // runs.
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            malformed(line, "text not in hexadecimal digits");
    }
    const QByteArray bytes = QByteArray::fromHex(digits);
    // Stateless makes a sequence cut off at the end of the text an error instead of a remainder
    // kept for a next call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError() means something only after this
    // line.
    QString text = decode(bytes);
    if (decode.hasError())
        malformed(line, "text not in UTF-8");
    return text;
}

// strchr also finds the terminating zero of `allowed`, hence the separate test for a zero byte.
// Empty text fails too.
bool onlyOf(const QByteArray& text, const char* allowed) {
    for (const char c : text) {
        if (std::strchr(allowed, c) == nullptr || c == '\0')
            return false;
    }
    return !text.isEmpty();
}

// The first character gives the kind: "i-12" becomes the whole number -12, "s41" the text "A". An
// empty token, as two blanks in a row produce, ends in the default case.
QVariant valueOf(const QByteArray& token, int line) {
    if (token == "-")
        return {};
    const QByteArray body = token.mid(1);
    switch (token.isEmpty() ? '\0' : token[0]) {
    case 'i': {
        bool ok = false;
        const qlonglong number = body.toLongLong(&ok);
        if (!ok || !onlyOf(body, "-0123456789"))
            malformed(line, "not a whole number");
        return number;
    }
    case 'd': {
        bool ok = false;
        const double number = body.toDouble(&ok);
        if (!ok || !std::isfinite(number) || !onlyOf(body, "+-.0123456789e"))
            malformed(line, "not a decimal number");
        return number;
    }
    case 's':
        return unhex(body, line);
    default:
        malformed(line, "unknown kind of value");
    }
}

}  // namespace

Answer ParseAnswer(const QByteArray& answer, int maxRows) {
    // Without the final line break a cut-off count could pass for a whole one: "E 1 12" cut to "E
    // 1 1".
    if (!answer.endsWith('\n'))
        malformed(0, "incomplete");
    const QList<QByteArray> lines = answer.left(answer.size() - 1).split('\n');
    if (lines.first() != kHeader)
        malformed(1, "unknown header");
    Answer result;
    TableContents& contents = result.contents;
    for (int i = 1; i < lines.size(); ++i) {
        const int number = i + 1;
        const QByteArray& text = lines[i];
        if (text.size() < 2 || text[1] != ' ')
            malformed(number, "no kind");
        const QByteArray rest = text.mid(2);
        const bool last = i == lines.size() - 1;
        switch (text[0]) {
        case 'C':
            if (!contents.rows.empty() || contents.columns.size() >= kMaxColumns)
                malformed(number, "column out of place");
            contents.columns << unhex(rest, number);
            break;
        case 'R': {
            if (contents.columns.isEmpty())
                malformed(number, "row before the columns");
            // Tested before the row is taken apart: with maxRows 2 the third R line ends the
            // reading, whatever it or the lines after it hold.
            if (static_cast<int>(contents.rows.size()) >= maxRows) {
                result.refusal = Refusal::TooManyRows;
                return result;
            }
            const QList<QByteArray> tokens = rest.split(' ');
            if (tokens.size() != contents.columns.size())
                malformed(number, "row with a wrong number of values");
            std::vector<QVariant> row;
            row.reserve(static_cast<std::size_t>(tokens.size()));
            for (const QByteArray& token : tokens)
                row.push_back(valueOf(token, number));
            contents.rows.push_back(std::move(row));
            break;
        }
        case 'E': {
            // After three rows "E 3 5" is accepted with statedRows 5; only the first count must
            // match here, and ReadTable judges the second.
            const QList<QByteArray> counts = rest.split(' ');
            bool ok = counts.size() == 2 && onlyOf(counts[0], "0123456789") && onlyOf(counts[1], "0123456789");
            const qlonglong rows = ok ? counts[0].toLongLong(&ok) : 0;
            const qulonglong stated = ok ? counts[1].toULongLong(&ok) : 0;
            if (!last || !ok || contents.columns.isEmpty() || rows != static_cast<qlonglong>(contents.rows.size()) ||
                stated > std::numeric_limits<std::uint32_t>::max())
                malformed(number, "end that does not match the rows");
            result.statedRows = static_cast<std::uint32_t>(stated);
            return result;
        }
        case 'F':
            if (!last)
                malformed(number, "refusal not at the end");
            for (const RefusalWord& r : kRefusals) {
                if (rest == r.word) {
                    result.refusal = r.refusal;
                    // A refusal may come after rows were written; they are dropped so that no part
                    // of a table passes for the whole.
                    result.contents = {};
                    return result;
                }
            }
            malformed(number, "unknown refusal");
        default:
            malformed(number, "unknown kind");
        }
    }
    malformed(static_cast<int>(lines.size()), "no end");
}

AnswerWriter::AnswerWriter(std::FILE* out) : out_(out) { line(kHeader); }

// A failed write leaves the stream's error mark set, which Flush reads at the end.
void AnswerWriter::line(const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), out_);
    std::fputc('\n', out_);
}

void AnswerWriter::Column(const QString& name) { line("C " + hex(name)); }

// Null, 5 and "A" become "R - i5 s41".
void AnswerWriter::Row(const std::vector<QVariant>& values) {
    QByteArray text = "R";
    for (const QVariant& value : values) {
        text += ' ';
        if (value.isNull()) {
            text += '-';
        } else if (value.typeId() == QMetaType::LongLong) {
            text += 'i' + QByteArray::number(value.toLongLong());
        } else if (value.typeId() == QMetaType::Double && std::isfinite(value.toDouble())) {
            // 17 significant digits bring back exactly the same double; 0.1 is written as
            // d0.10000000000000001.
            text += 'd' + QByteArray::number(value.toDouble(), 'g', 17);
        } else {
            const QString s = value.toString();
            // Empty text is written as Null, since unhex refuses a text without digits.
            text += s.isEmpty() ? QByteArray("-") : 's' + hex(s);
        }
    }
    line(text);
}

void AnswerWriter::End(std::size_t rows, std::uint32_t statedRows) {
    line("E " + QByteArray::number(static_cast<qulonglong>(rows)) + ' ' + QByteArray::number(statedRows));
}

void AnswerWriter::Refuse(Refusal refusal) {
    for (const RefusalWord& r : kRefusals) {
        if (r.refusal == refusal)
            line(QByteArray("F ") + r.word);
    }
}

bool AnswerWriter::Flush() { return std::fflush(out_) == 0 && !std::ferror(out_); }

}  // namespace jet
