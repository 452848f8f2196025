/*
 * Pins down the runtime's numeric conversions and checked arithmetic at the edges of their ranges.
 * A call that must fail is wrapped in a lambda for errorOf, whose result is compared with the rt
 * error constants. Integer conversions round first and check the range afterwards, so the rounded
 * value decides. The last test covers the texts of an Error.
 */
#include "ErrorNumber.h"

#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(Convert, CLngRoundsHalfToEven) {
    struct Case { double in; std::int32_t out; };
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2147483648.5 still lands on
    // the minimum.
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999999, 2}, {2.5000001, 3}, {1234.5, 1234}, {1235.5, 1236},
        {2147483647.0, 2147483647}, {2147483647.4, 2147483647}, {-2147483648.0, -2147483647 - 1},
        {-2147483648.5, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::CLng(c.in), c.out) << c.in;
}

TEST(Convert, NarrowingOutsideRangeIsOverflow) {
    EXPECT_EQ(errorOf([] { rt::CLng(2147483647.5); }), rt::kOverflow);  // rounds to 2^31
    EXPECT_EQ(errorOf([] { rt::CLng(-2147483649.0); }), rt::kOverflow);
    // NaN compares false with both limits, so a check for too small or too large alone would let
    // it through.
    EXPECT_EQ(errorOf([] { rt::CLng(std::nan("")); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::CLng(INFINITY); }), rt::kOverflow);
    // The tie goes to the even 32768, one too many, while 32766.5 below goes down to 32766.
    EXPECT_EQ(errorOf([] { rt::CInt(32767.5); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::CInt(-32769.0); }), rt::kOverflow);
    EXPECT_EQ(rt::CInt(32766.5), 32766);
    EXPECT_EQ(rt::CInt(-32768.4), -32768);
}

TEST(Convert, CSngHoldsSinglePrecision) {
    EXPECT_EQ(rt::CSng(0.1), 0.1f);
    EXPECT_NE(static_cast<double>(rt::CSng(0.1)), 0.1);
    EXPECT_EQ(rt::CSng(16777217.0), 16777216.0f);  // first whole number a float cannot hold
    EXPECT_EQ(errorOf([] { rt::CSng(1e39); }), rt::kOverflow);
}

TEST(Convert, DivisionByZeroIsAnError) {
    EXPECT_DOUBLE_EQ(rt::Divide(7.0, 2.0), 3.5);
    EXPECT_EQ(errorOf([] { rt::Divide(1.0, 0.0); }), rt::kDivisionByZero);
    EXPECT_EQ(errorOf([] { rt::Divide(0.0, 0.0); }), rt::kDivisionByZero);
    EXPECT_EQ(errorOf([] { rt::Divide(1e308, 1e-308); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::IntDiv32(5, 0); }), rt::kDivisionByZero);
    // -3.5 is cut toward zero, not floored to -4.
    EXPECT_EQ(rt::IntDiv32(-7, 2), -3);
}

TEST(Convert, IntegerArithmeticNeverWraps) {
    constexpr auto max32 = std::numeric_limits<std::int32_t>::max();
    constexpr auto min32 = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(rt::Add32(max32 - 1, 1), max32);
    EXPECT_EQ(errorOf([] { rt::Add32(max32, 1); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::Sub32(min32, 1); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::Mul32(65536, 32768); }), rt::kOverflow);
    // The quotient would be 2^31, and C++ leaves that signed division undefined.
    EXPECT_EQ(errorOf([] { rt::IntDiv32(min32, -1); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::Add16(32767, 1); }), rt::kOverflow);
    // 40000 fits the int that C++ multiplies in, so only a 16-bit limit catches it.
    EXPECT_EQ(errorOf([] { rt::Mul16(200, 200); }), rt::kOverflow);
    EXPECT_EQ(rt::Sub16(-32767, 1), -32768);
}

TEST(Error, CarriesNumberAndDescription) {
    const rt::Error e = rt::makeError(rt::kOverflow);
    EXPECT_EQ(e.number(), 6);
    EXPECT_EQ(e.description(), "Überlauf");
    EXPECT_EQ(e.message(), "Überlauf [6]");
    EXPECT_EQ(rt::Error(3024, "Could not find file").message(), "Could not find file [3024]");
}

}  // namespace
