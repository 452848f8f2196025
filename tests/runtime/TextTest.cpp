/*
 * Checks how the runtime quotes text for the shell, escapes names for display, and reads and
 * formats numbers. Quoting is proved by a round trip through a real shell, the rest mostly by
 * tables of input and expected result. The number readers differ in strictness: Val takes what it
 * can from the front, while ParseNumber and IsNumberText judge the whole text. The group separator
 * and the C locale are process-wide, so the tests that change them put them back.
 */
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// What /bin/sh makes of `word` as the argument of printf.
std::string shellReads(const std::string& word) {
    // The word goes in unquoted, so the shell itself splits and expands whatever the quoting
    // failed to protect.
    FILE* shell = ::popen(("printf '%s' " + word).c_str(), "r");
    if (shell == nullptr)
        return "(no shell)";
    std::string read;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
        read.append(buffer, n);
    ::pclose(shell);
    return read;
}

// A word for the shell is read back as the text it was made of, whatever
// the text holds; a plain word stays bare.
TEST(Text, ShellWordsAreReadAsTheirText) {
    for (const std::string text : {"/tmp/O'Brien Daten/Welka2000.MDB", "''", "a b\tc", "$HOME `id` $(id) \\ \"x\"",
                                   "line\nbreak", "-rf", "*", "~root", "<Gruppe>", "", "domain users"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shellReads(rt::ShellQuoted(text)), text);
        EXPECT_EQ(shellReads(rt::ShellWord(text)), text);
    }
    // Reading back cannot tell a bare word from a quoted one, so the exact spelling is checked
    // here.
    EXPECT_EQ(rt::ShellWord("welka"), "welka");
    EXPECT_EQ(rt::ShellWord("nogroup-2.x"), "nogroup-2.x");
    EXPECT_EQ(rt::ShellQuoted("welka"), "'welka'");
}

// A shown name starts no line of its own and hides no character; what is
// printable, a blank and UTF-8 included, stays as it is, as `ls -b` shows it.
TEST(Text, ShownNamesEscapeControlCharacters) {
    // The backslash is doubled so that a name holding a backslash and an n differs from one
    // holding a line break. The NUL case passes its length, 5, because a plain C string would end
    // at the NUL.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"/srv/welka", "/srv/welka"},
        {"O'Brien Daten/Größe", "O'Brien Daten/Größe"},
        {"back\\slash", "back\\\\slash"},
        {"line\nbreak", "line\\nbreak"},
        {"tab\there\r", "tab\\there\\r"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"\x1b[2J\x7f", "\\033[2J\\177"},
        {"\a\b\v\f", "\\a\\b\\v\\f"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(rt::ShownName(name), shown);
        EXPECT_EQ(rt::ShownName(name).find_first_of("\n\r"), std::string::npos);
    }
}

TEST(Text, ValReadsTheLeadingNumber) {
    struct Case { const char* in; double out; };
    // Blanks are skipped even between digits, so "1 2 3" is 123. Reading stops at the first
    // character that cannot go on: "1,500" gives 1, and "3e" drops its unfinished exponent.
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"12", 12}, {"  12abc", 12}, {"1 2 3", 123}, {"-4.5kg", -4.5},
        {"+7", 7}, {".5", 0.5}, {"1e3", 1000}, {"2D2", 200}, {"3e", 3}, {"1,500", 1},
        {"&H1F", 31}, {"&o17", 15}, {"9000\r\n", 9000}, {"-", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rt::Val(c.in), c.out) << c.in;
}

TEST(Text, FormatThousandsGroupsAndRounds) {
    struct Case { double in; const char* out; };
    // Here 2.5 goes up to 3, unlike in CLng. Rounding comes before grouping, so 999999.5 gains a
    // digit and a second separator; -0.4 loses its sign with its value.
    const Case cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {12000, "12,000"}, {1234567, "1,234,567"},
        {-9000, "-9,000"}, {2.5, "3"}, {-0.4, "0"}, {999999.5, "1,000,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::FormatThousands(c.in), c.out) << c.in;

    rt::SetGroupSeparator(".");
    EXPECT_EQ(rt::FormatThousands(40000), "40.000");
    // Later tests expect the comma; EXPECT does not leave the test on failure, so this line is
    // still reached.
    rt::SetGroupSeparator(",");
}

TEST(Text, TrimRemovesSpacesOnly) {
    // The tab ends the trimming, so the blank before it stays too.
    EXPECT_EQ(rt::Trim("  DAF XF \t "), "DAF XF \t");
    EXPECT_EQ(rt::Trim("   "), "");
}

TEST(Text, WholeTextNumbers) {
    struct Case { const char* in; std::optional<double> out; };
    // An empty result keeps unreadable text apart from a real zero, which Val does not.
    const Case cases[] = {
        {"2000", 2000}, {" 12.5 ", 12.5}, {"-3", -3}, {"+7", 7}, {"1e3", 1000}, {".5", 0.5},
        {"", std::nullopt}, {"  ", std::nullopt}, {"abc", std::nullopt}, {"2000x", std::nullopt},
        {"1 0", std::nullopt}, {"1e", std::nullopt}, {"-", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::ParseNumber(c.in), c.out) << c.in;
}

TEST(Text, NumberTextAllowsLineBreaksAround) {
    struct Case { const char* in; bool number; };
    // The last case is a no-break space in UTF-8, which does not count as blank. Its literal is
    // split because the 5 would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"100", true}, {" \t7\r\n", true}, {"\v-1.5e+3\f", true}, {"1.", true}, {".5", true},
        {"", false}, {"\n", false}, {"1 2", false}, {"1e", false}, {".", false}, {"+", false},
        {"0x10", false}, {"1,5", false}, {"\xc2\xa0" "5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::IsNumberText(c.in), c.number) << c.in;
}

TEST(Text, CIntTextRoundsAndFails) {
    EXPECT_EQ(rt::CIntText("12.5"), 12);
    EXPECT_EQ(rt::CIntText("13.5"), 14);
    EXPECT_EQ(rt::CIntText(" -32768 "), -32768);
    try {
        rt::CIntText("abc");
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kTypeMismatch);
    }
    try {
        // This is a readable number, so it fails on the 16-bit range and not as a type mismatch.
        rt::CIntText("40000");
        FAIL();
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kOverflow);
    }
}

TEST(Text, NumbersIgnoreTheCLocale) {
    // The GUI library sets the C locale from the environment; a decimal comma
    // there must not change how numbers are read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the text the pointer leads to.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    // A reader that followed the locale would stop at the point and give 1.
    EXPECT_EQ(rt::Val("1.5"), 1.5);
    EXPECT_EQ(rt::ParseNumber("2.25"), 2.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
