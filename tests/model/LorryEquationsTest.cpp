/*
 * Checks the axle load equations for lorries, where the vehicle type selects how axle spacings
 * combine into a theoretical wheelbase and a front axle position. CalcLorryAxleLoads uses both to
 * split a weight into front and rear shares, and with the rated flag it first replaces the
 * caller's position with the one that fills both groups. An unsupported type yields a wheelbase of
 * 0, which turns into a division error once loads are calculated. Overflow and missing axles are
 * errors too, and the division cases also check that the outputs stay untouched.
 */
#include "ModelTestSupport.h"
#include "model/EquationsForBakwagenModule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

namespace eq = EquationsForBakwagenModule;
using modeltest::addAxles;

// Type 17: R1 4000, VO 1200, VZBak 800: wheelbase 4000, front position 1200.
Lorry exampleLorry() {
    Lorry lorry;
    lorry.VehicleType = 17;
    addAxles(lorry.FrontAxes, {0});
    addAxles(lorry.RearAxes, {4000});
    lorry.VO = 1200;
    lorry.VZBak = 800;
    lorry.FrontAxLoadEmpty = 5000;
    // With the empty loads this leaves a capacity of 2100 in front and 8500 at the rear, 10600
    // together.
    lorry.FrontAxLoadLoaded = 7100;
    lorry.RearAxLoadEmpty = 3000;
    lorry.RearAxLoadLoaded = 11500;
    return lorry;
}

// Spacings F2 1900, R1 3600, R2 1350, R3 1310; each type uses what its
// layout has.
Lorry lorryOfType(float type) {
    Lorry lorry;
    lorry.VehicleType = type;
    addAxles(lorry.FrontAxes, {0, 1900});
    // Each rear value is the spacing to the axle before it, not a position along the vehicle: the
    // second rear axle lies 1350 behind the first.
    addAxles(lorry.RearAxes, {3600, 1350, 1310});
    lorry.VO = 1300;
    return lorry;
}

TEST(LorryEquations, WheelbaseAndFrontPositionByType) {
    struct Case { float type; float wheelbase; float front; };
    // Type 20 adds half the front spacing to both results: 3600 + 950 = 4550 and 1300 + 950 =
    // 2250. Type 23 also adds half of R2: 3600 + 950 + 675 = 5225. Types outside 17 to 25, and
    // fractions such as 20.5, give 0 for both.
    const Case cases[] = {
        {17, 3600, 1300},
        {18, 4132.89453125f, 1300},  // 3600 + 1350 * 7.5/19 in single precision
        {19, 4417.10546875f, 1300},
        {20, 4550, 2250},
        {21, 4275, 1300},
        {22, 5103.75f, 1300},
        {23, 5225, 2250},
        {24, 5103.75f, 1300},
        {25, 5225, 2250},
        {16, 0, 0},
        {26, 0, 0},
        {20.5f, 0, 0},
    };
    for (const Case& c : cases) {
        const Lorry lorry = lorryOfType(c.type);
        // The comparison is exact, so a result kept in double precision would fail for types 18
        // and 19.
        EXPECT_EQ(eq::LorryTheoreticalWheelbase(lorry), c.wheelbase) << "type " << c.type;
        EXPECT_EQ(eq::LorryFrontAxlePosition(lorry), c.front) << "type " << c.type;
    }
}

TEST(LorryEquations, OddFrontSpacingKeepsItsHalf) {
    Lorry lorry = lorryOfType(20);
    // Half of 1901 is 950.5; integer division would lose the half in both results.
    lorry.FrontAxes.Item(2).Distance = 1901;
    EXPECT_EQ(eq::LorryFrontAxlePosition(lorry), 2250.5f);
    EXPECT_EQ(eq::LorryTheoreticalWheelbase(lorry), 4550.5f);
}

TEST(LorryEquations, SharesRoundTheTotalHalfToEven) {
    struct Case { std::int32_t rearEmpty, weight, position, front, rear; };
    // The lever arm is VZBak + position - front position, here 800 + 2400 - 1200 = 2000 on a
    // wheelbase of 4000, so half the weight goes to the rear. The rear total including the empty
    // load is what gets rounded, which is why one more kilogram of empty load moves a kilogram of
    // the 1001 from front to rear.
    const Case cases[] = {
        {3000, 2000, 2400, 1000, 1000},
        {3000, 1001, 2400, 501, 500},   // rear total 3500.5 -> 3500
        {3001, 1001, 2400, 500, 501},   // rear total 3501.5 -> 3502
        {3000, 1500, 400, 1500, 0},     // over the front axle
        {3000, 1000, 0, 1100, -100},    // ahead of the front axle
        {3000, 1000, 4400, 0, 1000},    // over the rear axle
        {3000, 1000, 6400, -500, 1500}, // behind the rear axle
        {3000, 0, 2400, 0, 0},
    };
    for (const Case& c : cases) {
        Lorry lorry = exampleLorry();
        lorry.RearAxLoadEmpty = c.rearEmpty;
        std::int32_t position = c.position, front = -1, rear = -1;
        eq::CalcLorryAxleLoads(lorry, c.weight, false, position, front, rear);
        EXPECT_EQ(front, c.front) << c.weight << " kg at " << c.position;
        EXPECT_EQ(rear, c.rear) << c.weight << " kg at " << c.position;
        EXPECT_EQ(position, c.position);
        // The front share is what the rear leaves over, so rounding never loses a kilogram.
        EXPECT_EQ(front + rear, c.weight);
    }
}

TEST(LorryEquations, RatedPositionReplacesThePosition) {
    const Lorry lorry = exampleLorry();
    // 4000 * 8500 / 10600 = 3207.547, plus the front position 1200, less VZBak 800.
    EXPECT_EQ(eq::RatedLoadPosition(lorry, 4000, 1200), 3608);  // 3607.547...
    // An absurd starting position shows that the rated calculation ignores what was passed in.
    std::int32_t position = -12345, front = 0, rear = 0;
    eq::CalcLorryAxleLoads(lorry, 10600, true, position, front, rear);
    EXPECT_EQ(position, 3608);
    // At the rated position the payload fills both groups (to the kilogram).
    EXPECT_EQ(rear, 8501);  // 11501.2 - 3000
    EXPECT_EQ(front, 2099);
}

TEST(LorryEquations, ThreeRearAxleLorryFullCycle) {
    // Type 22 has a wheelbase of 5103.75. The capacities are 2000 in front and 13000 at the rear.
    Lorry lorry = lorryOfType(22);
    lorry.VZBak = 900;
    lorry.FrontAxLoadEmpty = 6000;
    lorry.FrontAxLoadLoaded = 8000;
    lorry.RearAxLoadEmpty = 5000;
    lorry.RearAxLoadLoaded = 18000;
    std::int32_t position = 0, front = 0, rear = 0;
    eq::CalcLorryAxleLoads(lorry, 15000, true, position, front, rear);
    EXPECT_EQ(position, 4823);  // 5103.75 * 13000 / 15000 + 1300 - 900 = 4823.25
    EXPECT_EQ(rear, 12999);     // 4423 * 15000 / 5103.75 + 5000 = 17999.26...
    EXPECT_EQ(front, 2001);
    // FrontAxleLoad returns the total on the front axles, not the share of the load: both empty
    // loads plus the weight, less the rear total, 6000 + 5000 + 15000 - 17999 = 8001. Less the
    // empty 6000 that is the 2001 above.
    EXPECT_EQ(eq::FrontAxleLoad(lorry, 15000, 17999), 8001);
}

TEST(LorryEquations, ZeroDivisorsFailWithDivisionByZeroAndLeaveOutputs) {
    struct Case { const char* what; float type; std::int32_t rearLoaded; bool rated; };
    const Case cases[] = {
        {"unknown type", 16, 11500, false},
        {"unknown type, rated", 0, 11500, true},
        {"no payload", 17, 3000, true},  // laden values equal to the empty values
    };
    for (const Case& c : cases) {
        Lorry lorry = exampleLorry();
        lorry.VehicleType = c.type;
        // The 3000 serves as a marker for the case without payload. Both groups have to lose their
        // capacity, since the front's 2100 alone would keep the divisor above 0.
        if (c.rearLoaded == 3000) {
            lorry.RearAxLoadLoaded = lorry.RearAxLoadEmpty;
            lorry.FrontAxLoadLoaded = lorry.FrontAxLoadEmpty;
        }
        std::int32_t position = 2400, front = 11, rear = 22;
        EXPECT_EQ(errorOf([&] { eq::CalcLorryAxleLoads(lorry, 1000, c.rated, position, front, rear); }),
                  rt::kDivisionByZero)
            << c.what;
        // This holds for the rated cases too, so the new position may be stored only after the
        // loads have been worked out.
        EXPECT_EQ(position, 2400) << c.what;
        EXPECT_EQ(front, 11) << c.what;
        EXPECT_EQ(rear, 22) << c.what;
    }
    // A lorry whose spacings are all 0.
    Lorry flat = exampleLorry();
    // Type 17 is supported, but its wheelbase is this one spacing, so the divisor is 0 here as
    // well.
    flat.RearAxes.Item(1).Distance = 0;
    std::int32_t position = 2400, front = 0, rear = 0;
    EXPECT_EQ(errorOf([&] { eq::CalcLorryAxleLoads(flat, 1000, false, position, front, rear); }),
              rt::kDivisionByZero);
}

TEST(LorryEquations, OverflowIsAnErrorNotAWrap) {
    Lorry lorry = exampleLorry();
    // Adding VZBak 800 gives 2147483800, past the 32-bit maximum of 2147483647.
    std::int32_t position = 2147483000, front = 0, rear = 0;  // VZBak + Position leaves 32 bits
    EXPECT_EQ(errorOf([&] { eq::CalcLorryAxleLoads(lorry, 1000, false, position, front, rear); }),
              rt::kOverflow);
    lorry.FrontAxLoadEmpty = 2147483000;
    EXPECT_EQ(errorOf([&] { eq::FrontAxleLoad(lorry, 1000, 0); }), rt::kOverflow);
    // A rounded rear total outside 32 bits.
    position = 2000000000;
    // Here VZBak + position still fits, but the rear share comes to about 5 * 10^11. A fresh lorry
    // is used because the front empty load of the other one was changed above.
    EXPECT_EQ(errorOf([&] { eq::CalcLorryAxleLoads(exampleLorry(), 1000000, false, position, front, rear); }),
              rt::kOverflow);
}

TEST(LorryEquations, MissingAxleForTheTypeIsASubscriptError) {
    Lorry lorry = exampleLorry();
    // The example has a single front axle, so reading the second one fails before any load is
    // calculated.
    lorry.VehicleType = 20;  // needs a second front axle
    std::int32_t position = 0, front = 0, rear = 0;
    EXPECT_EQ(errorOf([&] { eq::CalcLorryAxleLoads(lorry, 1000, false, position, front, rear); }),
              rt::kSubscriptOutOfRange);
}

}  // namespace
