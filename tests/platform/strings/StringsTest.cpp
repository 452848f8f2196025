/*
 * Checks the string table compiled into the program, its lookup by number, and how the parser
 * treats good and faulty lines. Parsing goes on past a faulty line, so the errors are collected
 * beside the entries that could be read.
 */
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(Strings, TheCompiledTableParsesWithoutFaults) {
    QFile file(":/strings.tsv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList errors;
    const auto table = ResStrings::Parse(file.readAll(), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_GT(table.size(), 50);
}

TEST(Strings, LoadByIdAndFailForMissingIds) {
    EXPECT_EQ(LoadResString(2000), "OK");
    EXPECT_EQ(LoadResString(1065), QString::fromUtf8("Achslast &berechnung"));
    EXPECT_EQ(LoadResString(4003), "Welka 2000 - ");  // the trailing blank belongs to it
    EXPECT_EQ(LoadResString(6302), QString::fromUtf8("Totale Kombinationslänge inklusive der Ladung:"));
    EXPECT_FALSE(HasResString(1));
    try {
        LoadResString(1);
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), ResStrings::kResourceNotFound);
    }
}

TEST(Strings, ParseEscapesAndRefusesBadLines) {
    QStringList errors;
    // The empty line is skipped without an error. The five errors are the second 20, which leaves
    // "x" in place, then "abc", the missing tab, the unknown escape \q and the number 0.
    const auto t = ResStrings::Parse("10\ta\\nb\\tc\\\\\r\n\n20\tx\n20\ty\nabc\tz\n30 no tab\n40\tbad\\q\n0\tzero\n",
                                     &errors);
    EXPECT_EQ(t.value(10), "a\nb\tc\\");
    EXPECT_EQ(t.value(20), "x");
    EXPECT_EQ(t.size(), 2);
    EXPECT_EQ(errors.size(), 5);
}

}  // namespace
