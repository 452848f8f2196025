/*
 * Checks how a load on a semi-trailer with a front axle group is shared between kingpin, front
 * group, rear group and tractor. Builder functions make a fresh vehicle, `share` runs the
 * calculation on it, and an `Outputs` value carries all six results back for one comparison. The
 * expected numbers are exact, so they pin the order of rounding as well as the formulas. Further
 * tests cover the single formulas, vehicles changed in place, types the calculation passes over,
 * agreement with the standard module, and zero divisors. The tests share no state; only within a
 * test do steps build on each other.
 */
#include "ModelTestSupport.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>

namespace {

namespace eq = EquationsForTrekkerEnDollyOpleggerModule;
namespace standard = EquationsForTrekkerEnStandaardOpleggerModule;
using modeltest::addAxles;
using modeltest::lift;
using modeltest::tractor4x2;

// Interdolly semi-trailer whose kingpin and front group have the same spare
// capacity (6000 each): front group centre 1855, rear group centre 9655.
Combination interdolly() {
    Combination c;
    c.FrontTruck = tractor4x2();
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 13;
    addAxles(trailer.FrontAxes, {1200, 2510});
    addAxles(trailer.RearAxes, {9000, 10310});
    trailer.FrontAxLoadEmpty = 4000;
    trailer.FrontAxLoadLoaded = 10000;
    trailer.FifthWheelLoadEmpty = 3000;
    trailer.FifthWheelLoadLoaded = 9000;
    // The rear group can take 15000 more. With 6000 on the front group and 6000 on the kingpin,
    // 27000 is the load that fills every support at once, as the rated case uses.
    trailer.RearAxLoadEmpty = 5000;
    trailer.RearAxLoadLoaded = 20000;
    return c;
}

// Jeep dolly behind a 2+2 tractor with uneven values and extension extras.
Combination jeepDolly() {
    Combination c;
    Truck& truck = c.FrontTruck;
    truck.VehicleType = 6;
    addAxles(truck.FrontAxes, {0, 1901});
    // These are spacings, each counted from the axle before, while the trailer's distances all
    // count from one origin. The second value may therefore be smaller than the first.
    addAxles(truck.RearAxes, {3200, 1350});
    truck.VO = 1400;
    truck.VZHK = 4700;
    // The front group has only 2500 to spare and takes about 51 percent of the kingpin load. In
    // the rated cases it therefore limits the kingpin to about 4873, well below the trailer's own
    // 8000, which pushes the rated position back to 8491.
    truck.FrontAxLoadEmpty = 6500;
    truck.FrontAxLoadLoaded = 9000;
    truck.RearAxLoadEmpty = 4200;
    truck.RearAxLoadLoaded = 19000;
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 12;
    addAxles(trailer.FrontAxes, {1200, 2511});
    addAxles(trailer.RearAxes, {8000, 9310, 10620});
    trailer.FrontAxLoadEmpty = 3100;
    trailer.FrontAxLoadLoaded = 9000;
    trailer.FifthWheelLoadEmpty = 4000;
    trailer.FifthWheelLoadLoaded = 8000;
    trailer.RearAxLoadEmpty = 6500;
    trailer.RearAxLoadLoaded = 24000;
    // The extras count as empty load and so reduce the spare capacity: front 9000 - 3150 = 5850,
    // kingpin 8000 - 4100 = 3900. That gives the ratio 1.5 seen in the expected shares 4044 and
    // 2696; without the extras it would be 1.475.
    trailer.AddFrontLoad = 50;
    trailer.AddRearLoad = 100;
    trailer.AddFifthWheelLoad = 100;
    return c;
}

// The interdolly with its rear centre at 9655.5, which the sharing rounds to
// 9656, and an odd rear empty load.
Combination unevenRearInterdolly() {
    Combination c = interdolly();
    c.RearTrailer.RearAxes.Item(2).Distance = 10311;
    // With 5000 the total 5500.5 would round down to the even 5500; with 5001 the total 5501.5
    // rounds up to 5502, so the case shows that the total is rounded and not the added load.
    c.RearTrailer.RearAxLoadEmpty = 5001;
    return c;
}

// The members stand in the order in which the case tables list their numbers, so moving one would
// silently change the meaning of every expected row. -1 marks an output that was not written; the
// expected shares are all zero or more.
struct Outputs {
    std::int32_t position, tractorFront = -1, tractorRear = -1, trailerFront = -1, trailerRear = -1, kingpin = -1;
    bool operator==(const Outputs&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Outputs`. Without it a failed comparison would print raw bytes.
void PrintTo(const Outputs& o, std::ostream* os) {
    *os << "{position " << o.position << ", tractor " << o.tractorFront << "/" << o.tractorRear << ", trailer "
        << o.trailerFront << "/" << o.trailerRear << ", kingpin " << o.kingpin << "}";
}

// The position goes in and comes out: a rated calculation replaces it, otherwise the given one
// remains. The other outputs start at -1, so a call that writes nothing returns
// `Outputs{position}`.
Outputs share(const Combination& c, std::int32_t weight, bool rated, std::int32_t position) {
    Outputs o{position};
    eq::CalcTractorDollySemiTrailerAxleLoads(c, weight, rated, o.position, o.tractorFront, o.tractorRear,
                                             o.trailerFront, o.trailerRear, o.kingpin);
    return o;
}

TEST(DollySemiTrailerEquations, GroupCentres) {
    struct Case {
        float type;
        std::initializer_list<std::int32_t> front, liftedFront;
        std::int32_t extended;
        // `carrying` is the mean distance of the axles that are not lifted, `all` the mean over
        // lifted ones too. For 1200, 2510, 3820 with the first lifted that is (2510 + 3820) / 2 =
        // 3165 against 2510; axle numbers count from 1.
        float carrying, all;
    };
    const Case cases[] = {
        {13, {1200, 2510}, {}, 0, 1855, 1855},
        {13, {1200, 2511}, {}, 0, 1855.5f, 1855.5f},
        {13, {1200, 2511}, {}, 700, 1855.5f, 1855.5f},   // only type 26 moves its front group
        {26, {1200, 2511}, {}, 700, 2555.5f, 2555.5f},
        {13, {1200, 2510, 3820}, {1}, 0, 3165, 2510},
        {13, {1200, 2510}, {1, 2}, 0, 0, 1855},           // no carrying front axle
        {13, {}, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Trailer trailer;
        trailer.VehicleType = c.type;
        trailer.Extended = c.extended;
        addAxles(trailer.FrontAxes, c.front);
        lift(trailer.FrontAxes, c.liftedFront);
        EXPECT_EQ(eq::FrontGroupCentre(trailer, false), c.carrying) << c.type;
        EXPECT_EQ(eq::FrontGroupCentre(trailer, true), c.all) << c.type;
    }

    Trailer trailer;
    addAxles(trailer.RearAxes, {7001, 8310, 9620});
    // 24931 / 3 is held in single precision, so the expected value is the nearest float to
    // 8310.333 and is compared exactly.
    EXPECT_EQ(eq::RearGroupCentre(trailer, false), 8310.3330078125f);  // not rounded
    trailer.RearAxes.Item(3).Lifted = true;
    // The rear group moves with the extension although no vehicle type is set, unlike the front
    // group: (7001 + 8310) / 2 + 1000 = 8655.5.
    trailer.Extended = 1000;
    EXPECT_EQ(eq::RearGroupCentre(trailer, false), 8655.5f);
    EXPECT_EQ(eq::RearGroupCentre(trailer, true), 9310.3330078125f);
}

TEST(DollySemiTrailerEquations, FrontSupportFormulas) {
    // Equal capacities: the support acts halfway, the load is split evenly.
    EXPECT_EQ(eq::EffectiveFrontSupportPosition(4000, 10000, 3000, 9000, 1855), 927.5f);
    // The result includes the empty load: 4000 + 1001 * 6000 / 12000 = 4500.5. It comes back
    // unrounded; rounding is left to the full calculation.
    EXPECT_EQ(eq::FrontGroupLoad(4000, 10000, 3000, 9000, 1001), 4500.5);
    EXPECT_EQ(eq::KingpinLoad(3000, 9000, 4000, 10000, 1001), 3500.5f);
    // Capacities 2000 and 6000.
    EXPECT_EQ(eq::EffectiveFrontSupportPosition(8000, 10000, 3000, 9000, 2000), 500.0f);
    // The kingpin has 6000 of the 8000 spare capacity, so it takes three quarters of the 1000:
    // 3000 + 750.
    EXPECT_EQ(eq::KingpinLoad(3000, 9000, 8000, 10000, 1000), 3750.0f);
    // When the kingpin takes its available 6000, the front group takes load in the ratio of the
    // capacities: 6000 * 2000 / 6000 = 2000.
    EXPECT_EQ(eq::FrontGroupLoadAtKingpinLimit(6000, 3000, 9000, 8000, 10000), 2000.0f);
    // The smallest of the limits counts, here 9000, less the empty load of 3000.
    EXPECT_EQ(eq::AvailableKingpinLoad(10200, 15000, 9000, 3000), 6000.0f);
    // The mean of both support positions weighted by capacity: (928 * 12000 + 9655 * 15000) /
    // 27000. Loaded there, front and rear fill up together.
    EXPECT_EQ(eq::RatedLoadPosition(928, 15000, 12000, 9655), 5776.33349609375f);
    // A load standing right on the front support adds nothing to the rear, whatever its weight, so
    // only the empty 5000 remains.
    EXPECT_DOUBLE_EQ(eq::SemiTrailerRearAxleLoad(5000, 27000, 928, 928, 9655), 5000.0);
}

TEST(DollySemiTrailerEquations, Shares) {
    // `vehicle` is a function, so each case gets a newly built combination and none can inherit a
    // change from another.
    struct Case { const char* what; Combination (*vehicle)(); std::int32_t weight, position; bool rated; Outputs out; };
    // Trailer and kingpin numbers are the added load only, but the tractor's two include the empty
    // kingpin load. In the first case 1500 + 7500 = 3000 + 6000.
    const Case cases[] = {
        // Rated: every support reaches its laden value together.
        {"interdolly rated", interdolly, 27000, 0, true, {5776, 1500, 7500, 6000, 15000, 6000}},
        // At the effective front support (927.5 -> 928) the rear gets nothing and
        // 1001 kg splits as 500.5 + 500.5, each rounded to even.
        {"odd split", interdolly, 1001, 928, false, {928, 583, 2917, 500, 0, 500}},
        {"jeep dolly", jeepDolly, 17333, 6123, false, {6123, 3487, 3309, 4044, 10593, 2696}},
        {"jeep dolly rated", jeepDolly, 17333, 6123, true, {8491, 2459, 2334, 1040, 15600, 693}},
        // The front support's capacity takes the front group's part at the
        // kingpin limit rounded; the tractor takes the rounded kingpin load.
        {"jeep dolly rated, heavy", jeepDolly, 29011, 950, true, {8491, 2699, 2561, 1741, 26110, 1160}},
        // Front empty 4001: the total 4501.5 rounds to 4502, not 4001 + 500.
        {"front total rounded", [] {
             Combination c = interdolly();
             c.RearTrailer.FrontAxLoadEmpty = 4001;
             c.RearTrailer.FrontAxLoadLoaded = 10001;
             return c;
         }, 1001, 928, false, {928, 583, 2917, 501, 0, 500}},
        // Half way between the effective support (928) and the rear centre
        // (9656): the total 5001 + 500.5 rounds to 5502, and 20000 kg put
        // exactly 10000 on the rear group.
        {"rear total rounded", unevenRearInterdolly, 1001, 5292, false, {5292, 542, 2708, 250, 501, 250}},
        {"rear centre rounded", unevenRearInterdolly, 20000, 5292, false, {5292, 1333, 6667, 5000, 10000, 5000}},
        // Capacities 6000 and 6001: the kingpin total 3001.49996 becomes the
        // single 3001.5 and rounds to 3002; the front total 4000.50004 to 4001.
        {"kingpin load held in single", [] {
             // Kingpin and front total are rounded separately and both go up, so the outputs add
             // up to 2 for a load of 1. A change that forces the sum to match the weight would
             // break this case.
             Combination c = interdolly();
             c.RearTrailer.FifthWheelLoadEmpty = 3001;
             c.RearTrailer.FifthWheelLoadLoaded = 9001;
             c.RearTrailer.FrontAxLoadLoaded = 10001;
             return c;
         }, 1, 928, false, {928, 500, 2502, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(share(c.vehicle(), c.weight, c.rated, c.position), c.out) << c.what;
}

// The view changes its vehicle in place (lifts, extension, working loads)
// and shares again: every share must follow the vehicle as it is now, the
// same as on a copy shared after another vehicle, and a failure must not
// stick.
TEST(DollySemiTrailerEquations, SharesFollowEveryChangeOfTheSameVehicle) {
    // The changes pile up on one vehicle until a step replaces it, so the order of the steps
    // matters.
    struct Step { const char* what; void (*change)(Combination&); };
    const Step steps[] = {
        {"as built", [](Combination&) {}},
        {"rear axle lifted", [](Combination& c) { lift(c.RearTrailer.RearAxes, {3}); }},
        {"front axle lifted", [](Combination& c) { lift(c.RearTrailer.FrontAxes, {1}); }},
        {"front axle lowered", [](Combination& c) { c.RearTrailer.FrontAxes.Item(1).Lifted = false; }},
        {"extended", [](Combination& c) {
             c.RearTrailer.VehicleType = 26;
             c.RearTrailer.Extended = 700;
             c.RearTrailer.AddRearLoad = -300;
             c.RearTrailer.AddFrontLoad = 200;
             c.RearTrailer.AddFifthWheelLoad = 100;
         }},
        {"axle moved", [](Combination& c) { c.RearTrailer.RearAxes.Item(1).Distance += 10; }},
        {"axle added", [](Combination& c) { c.RearTrailer.RearAxes.Add(12000, ""); }},
        {"working loads", [](Combination& c) {
             c.RearTrailer.RearAxLoadLoaded -= 2000;
             c.RearTrailer.FifthWheelLoadLoaded += 500;
             c.RearTrailer.FrontAxLoadEmpty += 40;
         }},
        {"rear centre at the support (fails)", [](Combination& c) {
             c.RearTrailer.RearAxes = Axes();
             c.RearTrailer.RearAxes.Add(c.RearTrailer.FrontAxes.Item(2).Distance, "");
             lift(c.RearTrailer.FrontAxes, {1, 2});
         }},
        {"another vehicle", [](Combination& c) { c = jeepDolly(); }},
        {"tractor changed", [](Combination& c) {
             c.FrontTruck.VZHK += 100;
             c.FrontTruck.RearAxes.Item(2).Distance += 50;
         }},
        {"tractor type", [](Combination& c) { c.FrontTruck.VehicleType = 2; }},
    };
    const auto outcome = [](const Combination& c, bool rated) {
        Outputs o{6123};
        try {
            o = share(c, 17333, rated, 6123);
        } catch (const rt::Error& e) {
            // A failure is coded as a number at or below -1000, apart from real shares and from
            // the -1 of an unwritten output. An outcome that fails can then be compared like any
            // other.
            o.kingpin = -1000 - e.number();
        }
        return o;
    };
    Combination vehicle = jeepDolly();
    Outputs previous = outcome(interdolly(), false);
    for (const Step& step : steps) {
        step.change(vehicle);
        // Calculated straight after the change, with no other vehicle in between, so that a value
        // remembered from the step before would still be in use here.
        const Outputs kept = outcome(vehicle, false);
        // Every step changes the shares, so a value kept too long shows.
        EXPECT_NE(kept, previous) << step.what;
        previous = kept;
        const Combination fresh = vehicle;
        for (bool rated : {false, true}) {
            const Outputs now = outcome(vehicle, rated);
            // The different vehicle in between displaces whatever the calculation might remember,
            // so the copy below is worked out anew and can serve as the reference.
            outcome(interdolly(), rated);
            EXPECT_EQ(now, outcome(fresh, rated)) << step.what << (rated ? ", rated" : "");
        }
    }
}

TEST(DollySemiTrailerEquations, CompensatingGooseneckMovesBothGroupsWithTheExtension) {
    Combination c = jeepDolly();
    // Both centres move by 700, the front one from 1855.5 to 2555.5 and the rear one from 9310 to
    // 10010. The load stays at 6123 and so lies nearer to the front support: the rear share falls
    // from 10593 to 9384.
    c.RearTrailer.VehicleType = 26;
    c.RearTrailer.Extended = 700;
    EXPECT_EQ(share(c, 17333, false, 6123), (Outputs{6123, 3735, 3545, 4769, 9384, 3180}));
}

TEST(DollySemiTrailerEquations, WithoutCarryingFrontAxleTheKingpinTakesTheFrontPart) {
    Combination c = interdolly();
    lift(c.RearTrailer.FrontAxes, {1, 2});
    // Equal empty and loaded values leave the front group no capacity, so the kingpin takes the
    // whole front part: 5000 - 2071.47 = 2928.53, rounded to 2929.
    c.RearTrailer.FrontAxLoadEmpty = 0;
    c.RearTrailer.FrontAxLoadLoaded = 0;
    // The support acts at the kingpin: rear total 4000 * 5000 / 9655 + 5000 = 7071.47.
    const Outputs o = share(c, 5000, false, 4000);
    EXPECT_EQ(o.trailerFront, 0);
    EXPECT_EQ(o.trailerRear, 2071);
    EXPECT_EQ(o.kingpin, 2929);
}

TEST(DollySemiTrailerEquations, OtherTypesAreLeftAlone) {
    struct Case { float tractor, trailer; };
    // The first five vary the trailer around the accepted 12 to 13 and 26, the last three the
    // tractor around 1 to 8. 8.5 shows that the upper tractor limit is not rounded.
    const Case cases[] = {{1, 9}, {1, 11}, {1, 14}, {1, 25}, {1, 27}, {0, 13}, {9, 13}, {8.5f, 26}};
    for (const Case& c : cases) {
        Combination combination = interdolly();
        combination.FrontTruck.VehicleType = c.tractor;
        combination.RearTrailer.VehicleType = c.trailer;
        // Rated, because that way the position would be overwritten too; it must come back as
        // 4321.
        const Outputs o = share(combination, 1000, true, 4321);
        EXPECT_EQ(o, Outputs{4321}) << c.tractor << " + " << c.trailer;
    }
    // 12.5 lies within 12 to 13 and counts, as the range test is written.
    Combination combination = interdolly();
    combination.RearTrailer.VehicleType = 12.5f;
    combination.FrontTruck.VehicleType = 1;
    EXPECT_NE(share(combination, 1000, false, 4321).kingpin, -1);
}

TEST(DollySemiTrailerEquations, TractorLoadsEqualThoseOfTheStandardModule) {
    for (float type : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}) {
        Combination c;
        Truck& truck = c.FrontTruck;
        truck.VehicleType = type;
        addAxles(truck.FrontAxes, {0, 1901});
        addAxles(truck.RearAxes, {3301, 1351, 1311});
        truck.VO = 1401;
        truck.VZHK = 3950;
        truck.FrontAxLoadEmpty = 6100;
        truck.FrontAxLoadLoaded = 8000;
        truck.RearAxLoadEmpty = 3900;
        truck.RearAxLoadLoaded = 19000;
        // Zero, one and odd loads are where rounding two shares could lose or gain a kilogram.
        for (std::int32_t kingpin : {0, 1, 4999, 10001, 17777}) {
            std::int32_t front = 0, rear = 0, standardFront = 0, standardRear = 0;
            eq::CalcTractorAxleLoadsForKingpinLoad(c, kingpin, front, rear);
            standard::CalcTractorAxleLoadsForKingpinLoad(c, kingpin, standardFront, standardRear);
            EXPECT_EQ(front, standardFront) << type << " " << kingpin;
            EXPECT_EQ(rear, standardRear) << type << " " << kingpin;
            // The shares are the kingpin load alone: the tractor's empty loads of 6100 and 3900 do
            // not enter.
            EXPECT_EQ(front + rear, kingpin);
        }
    }
}

TEST(DollySemiTrailerEquations, ZeroDivisorsFailWithoutChangingOutputs) {
    struct Case { const char* what; void (*change)(Trailer&); bool rated; };
    const Case cases[] = {
        {"kingpin without capacity", [](Trailer& t) { t.FifthWheelLoadLoaded = t.FifthWheelLoadEmpty; }, false},
        {"front support without capacity", [](Trailer& t) {
             t.FifthWheelLoadLoaded = t.FifthWheelLoadEmpty;
             // Neither front support has spare capacity, so the effective position would divide by
             // 0 + 0.
             t.FrontAxLoadLoaded = t.FrontAxLoadEmpty;
         }, false},
        {"rear centre at the effective support", [](Trailer& t) {
             t.RearAxes = Axes();
             // The effective support 927.5 is rounded to 928, which leaves no distance between the
             // two supports to divide by.
             t.RearAxes.Add(928);
         }, false},
        {"no carrying rear axle", [](Trailer& t) { lift(t.RearAxes, {1, 2}); }, false},
        {"no capacity for the rated position", [](Trailer& t) {
             // Front support capacity 1000 (kingpin only), rear capacity -1000.
             t.FrontAxLoadLoaded = t.FrontAxLoadEmpty;
             // The capacities 1000 and -1000 add up to zero, the divisor of the weighted mean.
             // Only a rated calculation needs that mean, hence the flag.
             t.FifthWheelLoadLoaded = 4000;
             t.RearAxLoadLoaded = 4000;
         }, true},
    };
    for (const Case& c : cases) {
        Combination combination = interdolly();
        c.change(combination.RearTrailer);
        Outputs o{4000};
        EXPECT_EQ(errorOf([&] {
                      eq::CalcTractorDollySemiTrailerAxleLoads(combination, 1000, c.rated, o.position,
                                                               o.tractorFront, o.tractorRear, o.trailerFront,
                                                               o.trailerRear, o.kingpin);
                  }),
                  rt::kDivisionByZero)
            << c.what;
        // All divisions must be done before the first output is written. A share stored early
        // would show here as something other than -1, and a rated position as something other than
        // 4000.
        EXPECT_EQ(o, Outputs{4000}) << c.what;
    }
    EXPECT_EQ(errorOf([] { eq::KingpinLoad(3000, 3000, 4000, 4000, 100); }), rt::kDivisionByZero);
}

}  // namespace
