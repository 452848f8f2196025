#include "runtime/Error.h"
#include "runtime/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, ValReadsTheLeadingNumber) {
    struct Case { const char* in; double out; };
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
    const Case cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {12000, "12,000"}, {1234567, "1,234,567"},
        {-9000, "-9,000"}, {2.5, "3"}, {-0.4, "0"}, {999999.5, "1,000,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::FormatThousands(c.in), c.out) << c.in;

    rt::SetGroupSeparator(".");
    EXPECT_EQ(rt::FormatThousands(40000), "40.000");
    rt::SetGroupSeparator(",");
}

TEST(Text, TrimRemovesSpacesOnly) {
    EXPECT_EQ(rt::Trim("  DAF XF \t "), "DAF XF \t");
    EXPECT_EQ(rt::Trim("   "), "");
}

}  // namespace
