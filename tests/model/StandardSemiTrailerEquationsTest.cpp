/*
 * Checks the axle load equations for a tractor with a semi-trailer against loads worked out by
 * hand. The shared example has a tractor wheelbase of 3600, a kingpin 600 ahead of the rear axle
 * and a trailer wheelbase of 8311. Several tests alter a fresh copy of it, pass it through share
 * and compare the results. The equations cache the tractor's geometry and kingpin limits, divide
 * the load between trailer axles and kingpin, then divide the kingpin load between the tractor's
 * axle groups. The cached figures stay in force until Recalculate is set again.
 */
#include "ModelTestSupport.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

namespace eq = EquationsForTrekkerEnStandaardOpleggerModule;
using modeltest::addAxles;
using modeltest::lift;

// Tractor 4x2 with a flat semi-trailer whose three rear axles stand at 7001,
// 8311 and 9621 (wheelbase 8311).
Combination exampleCombination() {
    // The trailer can take 24000 - 6000 = 18000 more on its rear group and 12000 - 5000 = 7000
    // more on its kingpin. The tractor allows only 10200 - 5000 = 5200 there, so its rear limit
    // binds unless a test changes the data.
    Combination c;
    c.FrontTruck = modeltest::tractor4x2();
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 9;
    addAxles(trailer.RearAxes, {7001, 8311, 9621});
    trailer.FifthWheelLoadEmpty = 5000;
    trailer.FifthWheelLoadLoaded = 12000;
    trailer.RearAxLoadEmpty = 6000;
    trailer.RearAxLoadLoaded = 24000;
    return c;
}

// Spacings F2 1900, R1 3600, R2 1350, R3 1310, VO 1400.
Truck tractorOfType(float type) {
    // Tractor distances count from the axle before, so with type 4 the middle of the two rear
    // axles lies at 3600 + 1350 / 2 = 4275. The same axles are set for each type, and the type
    // decides which of them enter the result.
    Truck truck;
    truck.VehicleType = type;
    addAxles(truck.FrontAxes, {0, 1900});
    addAxles(truck.RearAxes, {3600, 1350, 1310});
    truck.VO = 1400;
    return truck;
}

// A value of -1 marks an output the call did not write. The position has no default because it is
// an input for unrated loads and a result for rated ones.
struct Outputs {
    std::int32_t position, tractorFront = -1, tractorRear = -1, trailerRear = -1, kingpin = -1;
};

// The position comes in by value and its copy goes on by reference, so o.position holds either the
// caller's figure or the rated one that replaced it. The combination is changed in place: the
// tractor keeps its cached figures after the call.
Outputs share(Combination& c, std::int32_t weight, bool rated, std::int32_t position) {
    Outputs o{position};
    eq::CalcTractorSemiTrailerAxleLoads(c, weight, rated, o.position, o.tractorFront, o.tractorRear, o.trailerRear,
                                        o.kingpin);
    return o;
}

TEST(StandardSemiTrailerEquations, TractorGeometryByType) {
    struct Case { float type; float wheelbase; std::int32_t front; };
    const Case cases[] = {
        {1, 3600, 1400}, {2, 4132.89453125f, 1400}, {3, 4417.10546875f, 1400}, {4, 4275, 1400},
        {5, 5103.75f, 1400}, {6, 5225, 2350}, {7, 5103.75f, 1400}, {8, 5225, 2350},
        {0, 0, 0}, {9, 0, 0}, {17, 0, 0},
    };
    for (const Case& c : cases) {
        const Truck truck = tractorOfType(c.type);
        // With type 6 the middle of the front group lies 1900 / 2 = 950 ahead of its second axle,
        // so the wheelbase is 3600 + 950 + 675 = 5225 and the front position 1400 + 950 = 2350.
        // Types 0, 9 and 17 give 0 for both.
        EXPECT_EQ(eq::TractorTheoreticalWheelbase(truck), c.wheelbase) << "type " << c.type;
        EXPECT_EQ(eq::TractorFrontAxlePosition(truck), c.front) << "type " << c.type;
    }
    // Half a millimetre of front position goes to the even neighbour.
    Truck odd = tractorOfType(6);
    // 1400 + 950.5 = 2350.5 goes down to 2350, and with VO 1401 the sum 2351.5 goes up to 2352.
    // Rounding halves in one fixed direction would miss one of the two.
    odd.FrontAxes.Item(2).Distance = 1901;
    EXPECT_EQ(eq::TractorFrontAxlePosition(odd), 2350);
    odd.VO = 1401;
    EXPECT_EQ(eq::TractorFrontAxlePosition(odd), 2352);
}

TEST(StandardSemiTrailerEquations, SemiTrailerWheelbaseIsTheRoundedMeanOfCarryingAxles) {
    struct Case {
        std::initializer_list<std::int32_t> rear, lifted;
        std::int32_t extended, carrying, all;
    };
    // Lifted axles drop out of the carrying mean but stay in the mean of all axles. With axle 1
    // lifted, (8310 + 9620) / 2 = 8965 plus the extension of 500 gives 9465, while all three give
    // 8310 + 500 = 8810.
    const Case cases[] = {
        {{7001, 8310}, {}, 0, 7656, 7656},  // 7655.5 -> 7656
        {{7001, 8312}, {}, 0, 7656, 7656},  // 7656.5 -> 7656
        {{7000, 8310, 9620}, {3}, 0, 7655, 8310},
        {{7000, 8310, 9620}, {1}, 500, 9465, 8810},
        {{9000}, {}, 0, 9000, 9000},
    };
    for (const Case& c : cases) {
        Trailer trailer;
        addAxles(trailer.RearAxes, c.rear);
        lift(trailer.RearAxes, c.lifted);
        trailer.Extended = c.extended;
        EXPECT_EQ(eq::SemiTrailerWheelbase(trailer, false), c.carrying);
        EXPECT_EQ(eq::SemiTrailerWheelbase(trailer, true), c.all);
    }
}

TEST(StandardSemiTrailerEquations, KingpinLimitsOnEitherSideOfTheRearAxle) {
    struct Case { std::int32_t vzhk, limitRear, limitFront; };
    const Case cases[] = {
        {4400, 10200, 15000},  // 600 ahead of the rear axle
        {5600, 7286, 15000},   // 600 behind it: 7285.7
        {5000, 8500, 0},       // right over it: the front group sets no limit
    };
    for (const Case& c : cases) {
        Combination combination = exampleCombination();
        combination.FrontTruck.VZHK = c.vzhk;
        std::int32_t front = 0, rear = 0;
        // A kingpin load of 0 will do, as the call is made for the figures it caches. At 4400 the
        // rear limit is 8500 * 3600 / 3000 = 10200 and the front limit 2500 * 3600 / 600 = 15000.
        // Behind the rear axle the distance of 600 counts without its sign.
        eq::CalcTractorAxleLoadsForKingpinLoad(combination, 0, front, rear);
        const Truck& truck = combination.FrontTruck;
        EXPECT_FALSE(truck.Recalculate);
        EXPECT_EQ(truck.CalcWB, 3600);
        EXPECT_EQ(truck.CalcVO, 1400);
        EXPECT_EQ(truck.CalcKD_B1, c.limitRear) << c.vzhk;
        EXPECT_EQ(truck.CalcKD_B2, c.limitFront) << c.vzhk;
    }
    EXPECT_EQ(eq::KingpinLoadLimitFrontAxle(exampleCombination().FrontTruck, 3600, 1400), 15000);
}

TEST(StandardSemiTrailerEquations, RatedPositionFillsTrailerAndKingpinTogether) {
    Combination c = exampleCombination();
    // Available kingpin load min(10200, 15000, 12000) - 5000 = 5200, rear capacity 18000.
    const Outputs o = share(c, 23200, true, -1);
    EXPECT_EQ(o.position, 6448);  // 18000 * 8311 / 23200 = 6448.19
    // The shares must come from the position before rounding: 23200 * 6448 / 8311 is 17999.47,
    // which would show 17999 instead of the full capacity.
    EXPECT_EQ(o.trailerRear, 18000);
    EXPECT_EQ(o.kingpin, 5200);
    // The tractor carries the kingpin's empty load too: 5200 + 5000 = 10200, of which 600 / 3600
    // goes to the front group and the rest, 8500, fills the rear group.
    EXPECT_EQ(o.tractorFront, 1700);
    EXPECT_EQ(o.tractorRear, 8500);
    EXPECT_FALSE(c.FrontTruck.Recalculate);

    // The tractor's front group sets the limit: 6 * (6500 - 5000) = 9000, available 4000.
    Combination frontLimited = exampleCombination();
    frontLimited.FrontTruck.FrontAxLoadLoaded = 6500;
    const Outputs f = share(frontLimited, 22000, true, -1);
    EXPECT_EQ(f.position, 6800);  // 18000 * 8311 / 22000 = 6799.9
    EXPECT_EQ(f.trailerRear, 18000);
    EXPECT_EQ(f.kingpin, 4000);
    EXPECT_EQ(f.tractorFront, 1500);  // the front group at its laden value

    EXPECT_EQ(eq::RatedLoadPosition(20000, 10000, 7500), 5000.0f);
    Trailer empty;
    EXPECT_EQ(eq::SemiTrailerRearAxleLoad(empty, 30000, 5000, 7500), 20000);
    // A negative available load is used as it stands.
    EXPECT_EQ(eq::RatedLoadPosition(18000, -2000, 8311), 9349.875f);
}

TEST(StandardSemiTrailerEquations, TheThreeStandardTypesShareTheEquations) {
    for (float type : {10.0f, 11.0f}) {
        Combination c = exampleCombination();
        c.RearTrailer.VehicleType = type;
        const Outputs o = share(c, 23200, true, -1);
        EXPECT_EQ(o.position, 6448) << type;
        EXPECT_EQ(o.kingpin, 5200) << type;
    }
}

TEST(StandardSemiTrailerEquations, KingpinOverTheRearAxleUsesTheRearLimitTwice) {
    Combination c = exampleCombination();
    // 5000 is the front position 1400 plus the wheelbase 3600. The front limit is then cached as
    // 0, meaning no limit; taken as a real one it would leave 0 - 5000 available instead of 8500 -
    // 5000 = 3500.
    c.FrontTruck.VZHK = 5000;
    const Outputs o = share(c, 21500, true, 0);
    EXPECT_EQ(o.position, 6958);  // available 3500: 18000 * 8311 / 21500
    EXPECT_EQ(o.trailerRear, 18000);
    EXPECT_EQ(o.kingpin, 3500);
    EXPECT_EQ(o.tractorFront, 0);
    EXPECT_EQ(o.tractorRear, 8500);
}

TEST(StandardSemiTrailerEquations, Shares) {
    struct Case {
        const char* what;
        std::int32_t addRear, addKingpin, weight, position;
        std::int32_t trailerRear, kingpin, tractorFront, tractorRear;
    };
    // In the last case 12345 * 4321 / 8311 = 6418.3 goes to the rear group and 5927 to the
    // kingpin. The extension's 400 is not shown in the kingpin share but does reach the tractor:
    // 5927 + 5000 + 400 = 11327, split into 1888 and 9439.
    const Case cases[] = {
        {"empty load shows the kingpin's empty load", 0, 0, 0, 4000, 0, 0, 833, 4167},
        {"over the kingpin", 0, 0, 1000, 0, 0, 1000, 1000, 5000},
        {"over the rear group", 0, 0, 8311, 8311, 8311, 0, 833, 4167},
        {"extension loads", -400, 400, 12345, 4321, 6418, 5927, 1888, 9439},
    };
    for (const Case& c : cases) {
        Combination combination = exampleCombination();
        combination.RearTrailer.AddRearLoad = c.addRear;
        combination.RearTrailer.AddFifthWheelLoad = c.addKingpin;
        const Outputs o = share(combination, c.weight, false, c.position);
        EXPECT_EQ(o.position, c.position) << c.what;
        EXPECT_EQ(o.trailerRear, c.trailerRear) << c.what;
        EXPECT_EQ(o.kingpin, c.kingpin) << c.what;
        EXPECT_EQ(o.tractorFront, c.tractorFront) << c.what;
        EXPECT_EQ(o.tractorRear, c.tractorRear) << c.what;
        EXPECT_EQ(o.trailerRear + o.kingpin, c.weight) << c.what;
    }
}

TEST(StandardSemiTrailerEquations, TotalsAreRoundedNotShares) {
    Trailer trailer;
    struct Case { std::int32_t rearEmpty, expected; };
    // 1 kg at 1 with wheelbase 2: 0.5 on the rear group.
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{3, 4}}) {
        // The totals 0.5, 1.5, 2.5 and 3.5 round half to even, giving 0, 2, 2 and 4. Rounding the
        // share of 0.5 first would give 0, 1, 2 and 3.
        trailer.RearAxLoadEmpty = c.rearEmpty;
        EXPECT_EQ(eq::SemiTrailerRearAxleLoad(trailer, 1, 1.0f, 2), c.expected);
    }
}

TEST(StandardSemiTrailerEquations, OtherSemiTrailerTypesAreLeftAlone) {
    for (float type : {0.0f, 8.0f, 12.0f, 13.0f, 26.0f}) {
        Combination c = exampleCombination();
        c.RearTrailer.VehicleType = type;
        // Rated is true, so a handled type would have replaced the position 1234. Recalculate
        // still set and CalcWB still 0 show that the tractor's cache was not filled either.
        const Outputs o = share(c, 1000, true, 1234);
        EXPECT_EQ(o.position, 1234) << type;
        EXPECT_EQ(o.tractorFront, -1) << type;
        EXPECT_EQ(o.kingpin, -1) << type;
        EXPECT_TRUE(c.FrontTruck.Recalculate) << type;
        EXPECT_EQ(c.FrontTruck.CalcWB, 0) << type;
    }
}

TEST(StandardSemiTrailerEquations, TheCacheIsFilledOnceAndThenTrusted) {
    Combination c = exampleCombination();
    std::int32_t front = 0, rear = 0;
    eq::CalcTractorAxleLoadsForKingpinLoad(c, 10200, front, rear);
    EXPECT_EQ(front, 1700);
    EXPECT_EQ(rear, 8500);
    // Tractor data do not change while a combination is shown; the cache stays.
    c.FrontTruck.RearAxes.Item(1).Distance = 4000;
    eq::CalcTractorAxleLoadsForKingpinLoad(c, 10200, front, rear);
    EXPECT_EQ(rear, 8500);
    // Whoever changes tractor data must set this flag. Without it the old wheelbase of 3600 goes
    // on giving 8500, as the call before shows.
    c.FrontTruck.Recalculate = true;
    eq::CalcTractorAxleLoadsForKingpinLoad(c, 10200, front, rear);
    EXPECT_EQ(rear, 7650);  // 3000 * 10200 / 4000
    EXPECT_EQ(c.FrontTruck.CalcWB, 4000);
}

TEST(StandardSemiTrailerEquations, KingpinShareOfFrontSupport) {
    Trailer trailer;
    trailer.FifthWheelLoadEmpty = 3000;
    trailer.FifthWheelLoadLoaded = 9000;
    trailer.FrontAxLoadEmpty = 4000;
    trailer.FrontAxLoadLoaded = 10000;
    // The share is the kingpin's own capacity over both capacities: 6000 / (6000 + 6000) = 0.5,
    // and below, with 2000 left at the front axles, 6000 / 8000 = 0.75.
    EXPECT_EQ(eq::KingpinShareOfFrontSupport(trailer), 0.5f);
    trailer.FrontAxLoadLoaded = 6000;
    EXPECT_EQ(eq::KingpinShareOfFrontSupport(trailer), 0.75f);
    trailer.AddFifthWheelLoad = 1000;  // extension extras do not count here
    EXPECT_EQ(eq::KingpinShareOfFrontSupport(trailer), 0.75f);
    // Both capacities become 0, so the quotient has no value and the call raises an error instead
    // of returning a share.
    trailer.FrontAxLoadLoaded = trailer.FrontAxLoadEmpty;
    trailer.FifthWheelLoadLoaded = trailer.FifthWheelLoadEmpty;
    EXPECT_EQ(errorOf([&] { eq::KingpinShareOfFrontSupport(trailer); }), rt::kDivisionByZero);
}

TEST(StandardSemiTrailerEquations, BadVehicleDataFailWithoutChangingOutputs) {
    struct Case { const char* what; void (*change)(Combination&); bool rated; std::int32_t error; };
    // The divisors reach zero in different ways: VZHK 1400 equals the front axle position, type 0
    // has wheelbase 0, lifted or absent axles leave none to average, and without capacity the
    // rated position would be 0 / 0. That last case needs rated to be true, as the position is
    // otherwise given.
    const Case cases[] = {
        {"kingpin over the front axle", [](Combination& c) { c.FrontTruck.VZHK = 1400; }, false,
         rt::kDivisionByZero},
        {"unknown tractor type", [](Combination& c) { c.FrontTruck.VehicleType = 0; }, false, rt::kDivisionByZero},
        {"every rear axle lifted", [](Combination& c) { lift(c.RearTrailer.RearAxes, {1, 2, 3}); }, false,
         rt::kDivisionByZero},
        {"no rear axles", [](Combination& c) { c.RearTrailer.RearAxes = Axes(); }, false, rt::kDivisionByZero},
        {"no capacity left", [](Combination& c) {
             c.RearTrailer.RearAxLoadLoaded = c.RearTrailer.RearAxLoadEmpty;
             c.RearTrailer.FifthWheelLoadLoaded = c.RearTrailer.FifthWheelLoadEmpty;
         }, true, rt::kDivisionByZero},
        {"tractor without its second rear axle", [](Combination& c) { c.FrontTruck.VehicleType = 2; }, false,
         rt::kSubscriptOutOfRange},
        {"huge load", [](Combination&) {}, false, rt::kOverflow},
    };
    for (const Case& c : cases) {
        Combination combination = exampleCombination();
        c.change(combination);
        // 2147480000 still fits a 32-bit integer, whose largest value is 2147483647, so the
        // overflow arises inside the calculation and not in the argument.
        const std::int32_t weight = c.error == rt::kOverflow ? 2147480000 : 1000;
        Outputs o{3000};
        EXPECT_EQ(errorOf([&] {
                      eq::CalcTractorSemiTrailerAxleLoads(combination, weight, c.rated, o.position, o.tractorFront,
                                                          o.tractorRear, o.trailerRear, o.kingpin);
                  }),
                  c.error)
            << c.what;
        EXPECT_EQ(o.position, 3000) << c.what;
        EXPECT_EQ(o.trailerRear, -1) << c.what;
        EXPECT_EQ(o.kingpin, -1) << c.what;
    }
}

}  // namespace
