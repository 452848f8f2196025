/*
 * Checks how raising axles moves load between a trailer's axle groups and its kingpin. The
 * builders return trailers whose current loads equal their Org loads. A test sets Lifted or
 * Extended, calls the recompute function for that kind of trailer and reads the loads back from
 * the same object. Expected empty loads come from a moment balance about the centres of the
 * carrying axles, while expected loaded values shrink with the share of a group's axles still
 * down.
 */
#include "calcview/TrailerLiftValues.h"

#include "model/DrawbarTrailer.h"
#include "model/Trailer.h"
#include "runtime/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

void addAxles(Axes& group, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        group.Add(d, "");
}

// Type 10 with three rear axles whose centre lies 8000 behind the kingpin;
// without the first one the centre is 8655.
Trailer standardSemiTrailer() {
    Trailer t;
    t.VehicleType = 10;
    addAxles(t.RearAxes, {6690, 8000, 9310});
    // Current and Org fields start equal. Recomputing works from the Org fields, which is why
    // lowering a raised axle can restore the figures.
    t.RearAxLoadEmpty = t.RearAxLoadOrgEmpty = 6000;
    t.RearAxLoadLoaded = t.RearAxLoadOrgLoaded = 27000;
    t.RearAxLoadExtended = t.RearAxLoadOrgExtended = 6000;
    t.FifthWheelLoadEmpty = t.FifthWheelLoadOrgEmpty = 4000;
    t.FifthWheelLoadLoaded = t.FifthWheelLoadOrgLoaded = 12000;
    t.HKAZMin = t.HKAZMax = 10500;
    return t;
}

// Type 13 with two dolly axles and three rear axles, telescoping by 3000.
Trailer dollySemiTrailer() {
    Trailer t;
    t.VehicleType = 13;
    addAxles(t.FrontAxes, {1500, 2800});
    addAxles(t.RearAxes, {10000, 11310, 12620});
    t.FrontAxLoadEmpty = t.FrontAxLoadOrgEmpty = 4000;
    t.FrontAxLoadLoaded = t.FrontAxLoadOrgLoaded = 16000;
    t.RearAxLoadEmpty = t.RearAxLoadOrgEmpty = 8000;
    t.RearAxLoadLoaded = t.RearAxLoadOrgLoaded = 24000;
    t.RearAxLoadExtended = t.RearAxLoadOrgExtended = 9200;
    t.FifthWheelLoadEmpty = t.FifthWheelLoadOrgEmpty = 6000;
    t.FifthWheelLoadLoaded = t.FifthWheelLoadOrgLoaded = 12000;
    t.HKAZMin = 12000;
    t.HKAZMax = 15000;
    return t;
}

DrawbarTrailer drawbarTrailer() {
    DrawbarTrailer t;
    t.VehicleType = 14;
    // The group centres are 655 and 6655, so the wheelbase is 6000 with all axles down.
    addAxles(t.FrontAxes, {0, 1310});
    addAxles(t.RearAxes, {6000, 7310});
    t.FrontAxLoadEmpty = t.FrontAxLoadOrgEmpty = 2600;
    t.FrontAxLoadLoaded = t.FrontAxLoadOrgLoaded = 18000;
    t.RearAxLoadEmpty = t.RearAxLoadOrgEmpty = 2400;
    t.RearAxLoadLoaded = t.RearAxLoadOrgLoaded = 18000;
    t.RearAxLoadExtended = t.RearAxLoadOrgExtended = 3000;
    t.HKAZMin = 9000;
    t.HKAZMax = 11000;
    return t;
}

TEST(TrailerLiftValues, StandardSemiTrailerLiftingTheFirstRearAxle) {
    Trailer t = standardSemiTrailer();
    // Item counts from 1, so this is the axle at 6690.
    t.RearAxes.Item(1).Lifted = true;
    TrailerLiftValues::RecomputeSemiTrailer(t);
    EXPECT_EQ(t.RearAxLoadEmpty, 5546);        // 48,000,000 / 8,655
    EXPECT_EQ(t.FifthWheelLoadEmpty, 4454);    // the kingpin gains 454
    // Two of three axles still carry: 27000 * 2 / 3 = 18000. After the second lift one axle is
    // left with 9000.
    EXPECT_EQ(t.RearAxLoadLoaded, 18000);
    t.RearAxes.Item(2).Lifted = true;
    TrailerLiftValues::RecomputeSemiTrailer(t);
    EXPECT_EQ(t.RearAxLoadLoaded, 9000);
    EXPECT_EQ(t.FifthWheelLoadLoaded, 12000);  // never changed
}

TEST(TrailerLiftValues, EveryAxleCarryingGivesTheDatabaseValues) {
    Trailer semi = standardSemiTrailer();
    // Lifting first moves the loads away from 6000 and 4000, so the checks after lowering prove a
    // real restore.
    semi.RearAxes.Item(1).Lifted = true;
    TrailerLiftValues::RecomputeSemiTrailer(semi);
    semi.RearAxes.Item(1).Lifted = false;
    TrailerLiftValues::RecomputeSemiTrailer(semi);
    EXPECT_EQ(semi.RearAxLoadEmpty, 6000);
    EXPECT_EQ(semi.FifthWheelLoadEmpty, 4000);
    EXPECT_EQ(semi.RearAxLoadLoaded, 27000);

    Trailer dolly = dollySemiTrailer();
    dolly.Extended = 1200;
    TrailerLiftValues::RecomputeSemiTrailer(dolly);
    EXPECT_EQ(dolly.Extended, 1200);
    EXPECT_NEAR(dolly.RearAxLoadEmpty, 8000, 1);
    EXPECT_NEAR(dolly.FrontAxLoadEmpty, 4000, 1);
    EXPECT_NEAR(dolly.FifthWheelLoadEmpty, 6000, 1);
    EXPECT_EQ(dolly.FrontAxLoadLoaded, 16000);
    EXPECT_NEAR(dolly.RearAxLoadExtended, 9200, 1);

    DrawbarTrailer drawbar = drawbarTrailer();
    TrailerLiftValues::RecomputeDrawbarTrailer(drawbar);
    EXPECT_EQ(drawbar.RearAxLoadEmpty, 2400);
    EXPECT_EQ(drawbar.FrontAxLoadEmpty, 2600);
    EXPECT_EQ(drawbar.RearAxLoadExtended, 3000);
    EXPECT_EQ(drawbar.FrontAxLoadLoaded, 18000);
}

TEST(TrailerLiftValues, DollyRaisedCompletely) {
    Trailer t = dollySemiTrailer();
    t.FrontAxes.Item(1).Lifted = true;
    t.FrontAxes.Item(2).Lifted = true;
    TrailerLiftValues::RecomputeSemiTrailer(t);
    EXPECT_EQ(t.FrontAxLoadEmpty, 0);
    EXPECT_EQ(t.FrontAxLoadLoaded, 0);
    // R = W * c / q with c the empty centre of gravity behind the kingpin.
    const double W = 18000;
    // Moments about the kingpin, with group centres at 11310 and 2150, give 99,080,000 / 18000,
    // about 5504.4. With the dolly up the rear axles carry 99,080,000 / 11310, about 8760, and the
    // kingpin the other 9240.
    const double c = static_cast<float>((8000.0 * 11310 + 4000.0 * 2150) / W);
    EXPECT_EQ(t.RearAxLoadEmpty, std::lround(W * c / 11310));
    EXPECT_EQ(t.FifthWheelLoadEmpty, 18000 - t.RearAxLoadEmpty);
}

TEST(TrailerLiftValues, DrawbarTrailerLiftedRearAxleMovesWeightForward) {
    DrawbarTrailer t = drawbarTrailer();
    t.RearAxes.Item(2).Lifted = true;
    TrailerLiftValues::RecomputeDrawbarTrailer(t);
    // Centre of gravity 2400 * 6000 / 5000 + 655 = 3535 behind axle 1; the
    // carrying wheelbase is 6000 - 655 = 5345.
    EXPECT_EQ(t.RearAxLoadEmpty, std::lround((3535.0 - 655) * 5000 / 5345));
    // The rear group takes 2880 * 5000 / 5345, about 2694, which leaves 2306 in front.
    EXPECT_EQ(t.FrontAxLoadEmpty, 5000 - t.RearAxLoadEmpty);
    EXPECT_EQ(t.RearAxLoadLoaded, 9000);
    EXPECT_EQ(t.FrontAxLoadLoaded, 18000);
}

TEST(TrailerLiftValues, ZeroDivisorLeavesTheTrailerAsItWas) {
    Trailer t = dollySemiTrailer();
    // Loaded less empty is now 4000 - 4000 = 0. The current loads keep their values, so the checks
    // at the end would reveal a partial update.
    t.FrontAxLoadOrgLoaded = t.FrontAxLoadOrgEmpty;  // no dolly reserve
    t.FrontAxes.Item(1).Lifted = true;
    t.Extended = 500;
    try {
        TrailerLiftValues::RecomputeSemiTrailer(t);
        // FAIL leaves the test at once, so the checks below run only after an error was caught.
        FAIL() << "expected division by zero";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), rt::kDivisionByZero);
    }
    EXPECT_EQ(t.RearAxLoadEmpty, 8000);
    EXPECT_EQ(t.FrontAxLoadEmpty, 4000);
    EXPECT_EQ(t.Extended, 500);
}

}  // namespace
