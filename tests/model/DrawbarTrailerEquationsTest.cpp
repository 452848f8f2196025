/*
 * Checks how a drawbar trailer's load is split between its front and rear axle groups. The helpers
 * build a trailer from axle positions and empty and laden group loads; the equations derive a
 * wheelbase and a front centre from the axles that count, and CalcDrawbarTrailerAxleLoads turns
 * weight and position into two shares. Position goes in by reference: with the rated flag it is
 * replaced by a computed one, otherwise it is plain input. The expected values pin down the
 * rounding, and the failure cases check that an error leaves position and shares as they were.
 */
#include "ModelTestSupport.h"
#include "model/EquationsForAanhangerModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

namespace eq = EquationsForAanhangerModule;
using modeltest::addAxles;
using modeltest::lift;

// One front axle at 0, rear axles at 6000 and 7310.
DrawbarTrailer exampleTrailer() {
    DrawbarTrailer trailer;
    trailer.VehicleType = 14;
    addAxles(trailer.FrontAxes, {0});
    addAxles(trailer.RearAxes, {6000, 7310});
    // Capacity is laden minus empty load: 6000 in front and 12500 at the rear, 18500 together.
    // RatedPosition relies on these sums.
    trailer.FrontAxLoadEmpty = 3000;
    trailer.FrontAxLoadLoaded = 9000;
    trailer.RearAxLoadEmpty = 3500;
    trailer.RearAxLoadLoaded = 16000;
    return trailer;
}

// The wheelbase is the mean position of the counted rear axles, minus that of the counted front
// axles, plus Extended. Front {0, 1310} and rear {6000, 7310} give 6655 - 655 = 6000 with all
// axles counted; with front axle 1 lifted the carrying centre moves to 1310 and the wheelbase
// shrinks to 5345.
TEST(DrawbarTrailerEquations, GroupGeometryCountsCarryingAxles) {
    struct Case {
        const char* what;
        // The arrays behind these lists live as long as the cases array, because it is initialized
        // directly from braces. A Case returned from a helper function would be left with dangling
        // lists.
        std::initializer_list<std::int32_t> front, rear, liftedFront, liftedRear;
        std::int32_t extended;
        double wheelbaseCarrying, wheelbaseAll, centreCarrying, centreAll;
    };
    const Case cases[] = {
        {"example", {0}, {6000, 7310}, {}, {}, 0, 6655, 6655, 0, 0},
        {"extended", {0}, {6000, 7310}, {}, {}, 1000, 7655, 7655, 0, 0},
        {"third rear lifted", {0}, {6000, 7310, 8620}, {}, {3}, 0, 6655, 7310, 0, 0},
        {"front axle 1 lifted", {0, 1310}, {6000, 7310}, {1}, {}, 0, 5345, 6000, 1310, 655},
        {"three rear, two front", {0, 1310}, {6000, 7310, 9000}, {}, {}, 0, 5345 + 4310.0 / 3, 5345 + 4310.0 / 3,
         655, 655},
        {"uneven front group", {0, 1000, 3001}, {8000}, {}, {}, 0, 8000 - 4001.0 / 3, 8000 - 4001.0 / 3,
         4001.0 / 3, 4001.0 / 3},
    };
    for (const Case& c : cases) {
        DrawbarTrailer trailer;
        addAxles(trailer.FrontAxes, c.front);
        addAxles(trailer.RearAxes, c.rear);
        // Lifting has to follow adding: the lists name existing axles by number, counted from 1.
        lift(trailer.FrontAxes, c.liftedFront);
        lift(trailer.RearAxes, c.liftedRear);
        trailer.Extended = c.extended;
        // Passing true counts lifted axles too. With the third rear axle lifted, the carrying
        // wheelbase is 13310 / 2 = 6655 and the full one 21930 / 3 = 7310.
        EXPECT_DOUBLE_EQ(eq::DrawbarTrailerWheelbase(trailer, false), c.wheelbaseCarrying) << c.what;
        EXPECT_DOUBLE_EQ(eq::DrawbarTrailerWheelbase(trailer, true), c.wheelbaseAll) << c.what;
        EXPECT_DOUBLE_EQ(eq::DrawbarTrailerFrontGroupCentre(trailer, false), c.centreCarrying) << c.what;
        EXPECT_DOUBLE_EQ(eq::DrawbarTrailerFrontGroupCentre(trailer, true), c.centreAll) << c.what;
    }
}

// Front axles at 0 (lifted) and 1310: front centre 1310, wheelbase 5345.
DrawbarTrailer frontAxle1Lifted() {
    DrawbarTrailer trailer = exampleTrailer();
    trailer.FrontAxes.Add(1310);
    // Items count from 1, so this is the axle at 0, and the one just added at 1310 is left to
    // carry the front alone.
    trailer.FrontAxes.Item(1).Lifted = true;
    return trailer;
}

TEST(DrawbarTrailerEquations, Shares) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below must stay without captures to convert to
        // it. Each case gets a fresh trailer.
        DrawbarTrailer (*vehicle)();
        std::int32_t addFront, addRear, weight, position;
        std::int32_t front, rear;
    };
    // What gets rounded, half to even, is the rear total: share plus empty load plus AddRearLoad.
    // The rear share is that total less the same two loads, and the front share is the weight less
    // the rear share. In "total rounded" the share is 500.5; rounded alone it would give 500, but
    // the total 4001.5 goes to 4002 and leaves 501.
    const Case cases[] = {
        {"example", exampleTrailer, 0, 0, 10000, 3000, 5492, 4508},        // rear total 8007.889 -> 8008
        {"extension loads", exampleTrailer, 600, -600, 10000, 3000, 5492, 4508},  // 7407.889 -> 7408
        {"over the front axle", exampleTrailer, 0, 0, 777, 0, 777, 0},
        {"ahead of the front axle", exampleTrailer, 0, 0, 6655, -6655, 13310, -6655},
        {"behind the rear group", exampleTrailer, 0, 0, 6655, 13310, -6655, 13310},
        {"front axle 1 lifted", frontAxle1Lifted, 0, 0, 10000, 3000, 6838, 3162},  // 1690 * 10000 / 5345 + 3500
        // Wheelbase 6656, rear empty 3501: the total 4001.5 rounds to 4002.
        {"total rounded", [] {
             DrawbarTrailer t = exampleTrailer();
             t.Extended = 1;
             return t;
         }, 0, 1, 1001, 3328, 500, 501},
        // Wheelbase 6781.666... is held as 6781.6665: the total 11045.50006
        // rounds to 11046 (with the double wheelbase 11045.49988 to 11045).
        {"single wheelbase", [] {
             DrawbarTrailer t = exampleTrailer();
             t.FrontAxes.Add(1310);
             t.RearAxes.Add(9000);
             return t;
         }, 0, 0, 11777, 5000, 4231, 7546},
    };
    for (const Case& c : cases) {
        DrawbarTrailer trailer = c.vehicle();
        trailer.AddFrontLoad = c.addFront;
        trailer.AddRearLoad = c.addRear;
        // The call takes the position by reference and the case is const, so it works on a copy.
        // Without the rated flag the copy must come back unchanged.
        std::int32_t position = c.position, front = 0, rear = 0;
        eq::CalcDrawbarTrailerAxleLoads(trailer, c.weight, false, position, front, rear);
        EXPECT_EQ(front, c.front) << c.what;
        EXPECT_EQ(rear, c.rear) << c.what;
        EXPECT_EQ(position, c.position) << c.what;
    }
}

TEST(DrawbarTrailerEquations, TheThreeTypesShareTheEquations) {
    // Type 14 is what exampleTrailer sets; these two must give the same shares as the first case
    // of Shares.
    for (float type : {15.0f, 16.0f}) {
        DrawbarTrailer trailer = exampleTrailer();
        trailer.VehicleType = type;
        std::int32_t position = 3000, front = 0, rear = 0;
        eq::CalcDrawbarTrailerAxleLoads(trailer, 10000, false, position, front, rear);
        EXPECT_EQ(rear, 4508) << type;
        EXPECT_EQ(front, 5492) << type;
    }
}

TEST(DrawbarTrailerEquations, RatedPosition) {
    DrawbarTrailer trailer = exampleTrailer();
    // The rated position is wheelbase * rear capacity / total capacity, plus the front centre
    // passed as third argument. It is returned unrounded.
    EXPECT_DOUBLE_EQ(eq::RatedLoadPosition(trailer, 6655, 0), 6655.0 * 12500 / 18500);
    std::int32_t position = 99, front = 0, rear = 0;
    // The position is rounded before the shares are worked out from it, so they can miss the
    // capacities by a kilogram: the rear gets 12501 against 12500, the front 5999 against 6000.
    eq::CalcDrawbarTrailerAxleLoads(trailer, 18500, true, position, front, rear);
    EXPECT_EQ(position, 4497);  // 4496.62...
    EXPECT_EQ(rear, 12501);     // 4497 * 18500 / 6655 = 12501.05...
    EXPECT_EQ(front, 5999);

    // The extension loads come off the capacities: dR 12000, dF 5400.
    trailer.AddFrontLoad = 600;
    trailer.AddRearLoad = 500;
    EXPECT_DOUBLE_EQ(eq::RatedLoadPosition(trailer, 6655, 100), 6655.0 * 12000 / 17400 + 100);
}

TEST(DrawbarTrailerEquations, RatedPositionIsRoundedHalfToEven) {
    // Wheelbase 5001, capacities 1 and 1: 2500.5 -> 2500; with 5003: 2501.5 -> 2502.
    struct Case { std::int32_t rearAxle, expected; };
    // With the front axle at 0 the wheelbase equals rearAxle, and equal capacities put the rated
    // position halfway. Rounding halves up would give 2501 in the first case.
    for (const Case c : {Case{5001, 2500}, Case{5003, 2502}}) {
        DrawbarTrailer trailer;
        addAxles(trailer.FrontAxes, {0});
        addAxles(trailer.RearAxes, {c.rearAxle});
        trailer.FrontAxLoadLoaded = 1;
        trailer.RearAxLoadLoaded = 1;
        std::int32_t position = 0, front = 0, rear = 0;
        eq::CalcDrawbarTrailerAxleLoads(trailer, 2, true, position, front, rear);
        EXPECT_EQ(position, c.expected);
    }
}

TEST(DrawbarTrailerEquations, MissingGroupsAndZeroDivisorsFailWithDivisionByZero) {
    struct Case { const char* what; void (*change)(DrawbarTrailer&); bool rated; };
    // The first five cases fail on geometry: a group without a counted axle has no mean, or the
    // wheelbase is 0. The last two have sound geometry but a total capacity of 0, which is a
    // divisor only for the rated position.
    const Case cases[] = {
        {"no rear axles", [](DrawbarTrailer& t) { t.RearAxes = Axes(); }, false},
        {"no front axles", [](DrawbarTrailer& t) { t.FrontAxes = Axes(); }, false},
        {"every front axle lifted", [](DrawbarTrailer& t) { t.FrontAxes.Item(1).Lifted = true; }, false},
        {"every rear axle lifted", [](DrawbarTrailer& t) { lift(t.RearAxes, {1, 2}); }, false},
        {"zero wheelbase", [](DrawbarTrailer& t) { t.RearAxes = Axes(); t.RearAxes.Add(0); }, false},
        {"no payload", [](DrawbarTrailer& t) {
             t.FrontAxLoadLoaded = t.FrontAxLoadEmpty;
             t.RearAxLoadLoaded = t.RearAxLoadEmpty;
         }, true},
        {"payload taken by the extension", [](DrawbarTrailer& t) {
             t.AddFrontLoad = t.FrontAxLoadLoaded - t.FrontAxLoadEmpty;
             t.AddRearLoad = t.RearAxLoadLoaded - t.RearAxLoadEmpty;
         }, true},
    };
    for (const Case& c : cases) {
        DrawbarTrailer trailer = exampleTrailer();
        c.change(trailer);
        // Starting values that differ from each other and from 0 reveal any output written before
        // the error.
        std::int32_t position = 3000, front = 1, rear = 2;
        EXPECT_EQ(errorOf([&] { eq::CalcDrawbarTrailerAxleLoads(trailer, 1000, c.rated, position, front, rear); }),
                  rt::kDivisionByZero)
            << c.what;
        EXPECT_EQ(position, 3000) << c.what;
        EXPECT_EQ(front, 1) << c.what;
        EXPECT_EQ(rear, 2) << c.what;
    }
}

TEST(DrawbarTrailerEquations, AGroupHoldsAtMostFifteenCountedAxles) {
    DrawbarTrailer trailer = exampleTrailer();
    // Two axles from the example plus fourteen make sixteen, one more than a group can count.
    for (int i = 0; i < 14; ++i)
        trailer.RearAxes.Add(8000 + 100 * i);
    EXPECT_EQ(errorOf([&] { eq::DrawbarTrailerWheelbase(trailer, true); }), rt::kSubscriptOutOfRange);
    // The limit applies to counted axles, not to the length of the list: with number 16 lifted and
    // lifted axles left out, fifteen remain and no error is raised.
    trailer.RearAxes.Item(16).Lifted = true;  // fifteen carry
    EXPECT_EQ(errorOf([&] { eq::DrawbarTrailerWheelbase(trailer, false); }), 0);
}

}  // namespace
