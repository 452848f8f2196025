/*
 * Checks the text format that jet::AnswerWriter writes and jet::ParseAnswer reads. An answer is a
 * header line, C lines for columns, R lines for rows, and an E line with counts or an F line with
 * a reason. A well-formed refusal, or more rows than the caller allows, comes back in the Answer,
 * while malformed text throws rt::Error. The tests cover the round trip, the row limit, broken
 * answers and the saved fuzz inputs.
 */
#include "Corpus.h"

#include "platform/jet/JetAnswer.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Lets the callback write into a FILE in memory and returns the bytes.
QByteArray written(const std::function<void(jet::AnswerWriter&)>& write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream allocates the buffer itself and keeps buffer and size up to date only on a
    // flush or close.
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The inner block ends the writer's life before the FILE it writes to is closed.
        jet::AnswerWriter writer(out);
        write(writer);
        EXPECT_TRUE(writer.Flush());
    }
    std::fclose(out);
    // The bytes are copied here, so the buffer can be freed, which is the caller's duty with
    // open_memstream.
    QByteArray bytes(buffer, static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

TEST(JetAnswer, WhatTheReaderWritesIsReadBackExactly) {
    // The name mixes quotes with characters of one to four UTF-8 bytes.
    const QString name = QString::fromUtf8("Zugmaschine \"Bär\" 'O Neil' \u00e9\u20ac \xf0\x9f\x9a\x9a");
    const QByteArray bytes = written([&](jet::AnswerWriter& w) {
        w.Column(QStringLiteral("voe-nummer"));
        w.Column(QStringLiteral("voe-naam"));
        w.Column(QStringLiteral("Voe-Gewicht"));
        w.Row({QVariant(qlonglong{-2147483647}), QVariant(name), QVariant(12.5)});
        // The second row holds the edge cases: Null, an empty text and a number that is not
        // finite.
        w.Row({QVariant(), QVariant(QString()), QVariant(std::numeric_limits<double>::quiet_NaN())});
        w.End(2, 2);
    });
    // Texts and names travel as hexadecimal digits, so even this name leaves only printable ASCII
    // and line feeds.
    for (const char c : bytes)
        EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 0x7f)) << int(c);

    const jet::Answer answer = jet::ParseAnswer(bytes, 10);
    EXPECT_FALSE(answer.refusal);
    EXPECT_EQ(answer.statedRows, 2u);
    EXPECT_EQ(answer.contents.columns, (QStringList{"voe-nummer", "voe-naam", "Voe-Gewicht"}));
    ASSERT_EQ(answer.contents.rows.size(), 2u);
    EXPECT_EQ(answer.contents.rows[0][0], QVariant(qlonglong{-2147483647}));
    EXPECT_EQ(answer.contents.rows[0][1].toString(), name);
    EXPECT_EQ(answer.contents.rows[0][2], QVariant(12.5));
    EXPECT_TRUE(answer.contents.rows[1][0].isNull());
    EXPECT_TRUE(answer.contents.rows[1][1].isNull());   // an empty text is Null, as libmdb gives it
    EXPECT_EQ(answer.contents.rows[1][2].toString(), "nan");   // kept as text, refused by the value checks

    for (const jet::Refusal refusal : {jet::Refusal::NotVersion1, jet::Refusal::NoTable,
                                       jet::Refusal::TableUnreadable, jet::Refusal::TooManyRows,
                                       jet::Refusal::PageUnreadable}) {
        // A column is written before the refusal to show that the reader drops what came before
        // it.
        const jet::Answer refused = jet::ParseAnswer(written([&](jet::AnswerWriter& w) {
            w.Column(QStringLiteral("a"));
            w.Refuse(refusal);
        }), 10);
        EXPECT_EQ(refused.refusal, refusal);
        EXPECT_TRUE(refused.contents.columns.isEmpty());
    }
}

TEST(JetAnswer, MoreRowsThanAskedForAreRefusedNotRead) {
    // 61 is the hexadecimal form of "a", and i1 is the whole number 1. The E line gives the number
    // of rows written and the number stated.
    const QByteArray bytes = "welka-jet 1\nC 61\nR i1\nR i2\nR i3\nE 3 3\n";
    EXPECT_FALSE(jet::ParseAnswer(bytes, 3).refusal);
    // A limit of 3 takes the three rows; a limit of 2 gives a refusal and not the first two rows.
    const jet::Answer answer = jet::ParseAnswer(bytes, 2);
    EXPECT_EQ(answer.refusal, jet::Refusal::TooManyRows);
}

TEST(JetAnswer, MalformedAnswersAreRefused) {
    // Most cases bend one detail of a valid answer such as header, C 61, R i1, E 1 1. Some sit
    // just past a limit: 9223372036854775808 is one more than a signed 64-bit number holds, and
    // 4294967296 is 2 to the power of 32. The bytes c3 28 are not UTF-8, because 28 cannot
    // continue a character begun by c3.
    const struct {
        const char* what;
        // A QByteArray and not a C string, since one answer contains a NUL and others are put
        // together from pieces.
        QByteArray answer;
    } cases[] = {
        {"nothing", ""},
        {"cut off", "welka-jet 1\nC 61\nR i1\nE 1 1"},
        {"no end", "welka-jet 1\nC 61\nR i1\n"},
        {"wrong header", "welka-jet 2\nC 61\nE 0 0\n"},
        {"no columns", "welka-jet 1\nE 0 0\n"},
        {"end count wrong", "welka-jet 1\nC 61\nR i1\nE 2 2\n"},
        {"end count not a number", "welka-jet 1\nC 61\nR i1\nE +1 1\n"},
        {"end without the stated count", "welka-jet 1\nC 61\nR i1\nE 1\n"},
        {"stated count not a number", "welka-jet 1\nC 61\nR i1\nE 1 -1\n"},
        {"stated count beyond 32 bits", "welka-jet 1\nC 61\nR i1\nE 1 4294967296\n"},
        {"lines after the end", "welka-jet 1\nC 61\nE 0 0\nR i1\n"},
        {"lines after a refusal", "welka-jet 1\nF no-table\nE 0 0\n"},
        {"unknown refusal", "welka-jet 1\nF crash\n"},
        {"row before columns", "welka-jet 1\nR i1\nC 61\nE 1 1\n"},
        {"column after rows", "welka-jet 1\nC 61\nR i1\nC 62\nE 1 1\n"},
        {"too few values", "welka-jet 1\nC 61\nC 62\nR i1\nE 1 1\n"},
        {"too many values", "welka-jet 1\nC 61\nR i1 i2\nE 1 1\n"},
        {"two blanks", "welka-jet 1\nC 61\nC 62\nR i1  i2\nE 1 1\n"},
        {"trailing blank", "welka-jet 1\nC 61\nR i1 \nE 1 1\n"},
        {"whole number too large", "welka-jet 1\nC 61\nR i9223372036854775808\nE 1 1\n"},
        {"whole number with blanks", "welka-jet 1\nC 61\nR i\t1\nE 1 1\n"},
        {"empty whole number", "welka-jet 1\nC 61\nR i\nE 1 1\n"},
        {"decimal not finite", "welka-jet 1\nC 61\nR dinf\nE 1 1\n"},
        {"decimal out of range", "welka-jet 1\nC 61\nR d1e999\nE 1 1\n"},
        {"decimal with a comma", "welka-jet 1\nC 61\nR d1,5\nE 1 1\n"},
        {"text of odd length", "welka-jet 1\nC 61\nR s616\nE 1 1\n"},
        {"text in upper-case digits", "welka-jet 1\nC 61\nR s4A\nE 1 1\n"},
        {"text not UTF-8", "welka-jet 1\nC 61\nR sc328\nE 1 1\n"},
        {"text too long", "welka-jet 1\nC 61\nR s" + QByteArray(2 * 1021, 'a') + "\nE 1 1\n"},
        {"empty name", "welka-jet 1\nC \nE 0 0\n"},
        {"unknown kind of value", "welka-jet 1\nC 61\nR x1\nE 1 1\n"},
        {"unknown kind of line", "welka-jet 1\nC 61\nX 1\nE 0 0\n"},
        {"NUL in a number", QByteArray("welka-jet 1\nC 61\nR i1\0 \nE 1 1\n", 29)},
        {"carriage return", "welka-jet 1\r\nC 61\nE 0 0\n"},
        {"256 columns", "welka-jet 1\n" + QByteArray("C 61\n").repeated(256) + "E 0 0\n"},
    };
    for (const auto& c : cases) {
        // Each case has its own try, so one failure does not hide the cases after it.
        try {
            jet::ParseAnswer(c.answer, 100);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const rt::Error& error) {
            // Another rt::Error would not do: the description must call the answer malformed.
            EXPECT_NE(error.description().find("malformed"), std::string::npos) << c.what << ": " << error.description();
        }
    }
}

// What the fuzz target found is read again here.
TEST(JetAnswer, TheFuzzCorpusIsReadWithoutFault) {
    const auto files = testsupport::CorpusFiles(QStringLiteral(JET_ANSWER_CORPUS_DIR));
    // An empty list would let the loop below pass without reading anything.
    EXPECT_FALSE(files.empty());
    for (const auto& [name, bytes] : files) {
        try {
            // Same limit and same row check as in the fuzz target; a thrown rt::Error is accepted
            // here too.
            const jet::Answer answer = jet::ParseAnswer(bytes, 100);
            for (const auto& row : answer.contents.rows)
                EXPECT_EQ(row.size(), static_cast<std::size_t>(answer.contents.columns.size())) << name.toStdString();
        } catch (const rt::Error&) {
        }
    }
}

}  // namespace
