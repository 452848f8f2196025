/*
 * Shares one load between a semi-trailer's rear group and its kingpin, then the kingpin load
 * between the tractor's groups. Each stage takes the rear load from a moment and gives the front
 * the remainder, so nothing is lost to rounding. The tractor's wheelbase, front position and
 * kingpin limits live in the Truck and are refilled only while Recalculate is set, so they follow
 * a changed tractor only after that flag is raised. Results are assigned once all steps have
 * succeeded.
 */
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"

#include "model/CountedAxles.h"
#include "model/TractorValues.h"
#include "model/WholeVehicleType.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <algorithm>

namespace EquationsForTrekkerEnStandaardOpleggerModule {

namespace {

std::int32_t FrontSpacing(const Truck& truck, std::int32_t k) { return truck.FrontAxes.Item(k).Distance; }
std::int32_t RearSpacing(const Truck& truck, std::int32_t k) { return truck.RearAxes.Item(k).Distance; }

// KE: the kingpin's present empty load.
std::int32_t KingpinEmptyTotal(const Trailer& trailer) {
    return rt::Add32(trailer.FifthWheelLoadEmpty, trailer.AddFifthWheelLoad);
}

// RE: the rear group's present empty load.
std::int32_t RearEmptyTotal(const Trailer& trailer) { return rt::Add32(trailer.RearAxLoadEmpty, trailer.AddRearLoad); }

void FillCache(Truck& truck) {
    // Formed completely before the first assignment, so a failure leaves the old cache whole.
    // Clearing Recalculate is left to the callers.
    const TractorValues v = TractorValues::Of(truck);
    truck.CalcWB = v.Wheelbase;
    truck.CalcVO = v.FrontPosition;
    truck.CalcKD_B1 = v.LimitRear;
    truck.CalcKD_B2 = v.LimitFront;
}

}  // namespace

float TractorTheoreticalWheelbase(const Truck& truck) {
    // The factors are formed first; the sums run left to right as bracketed.
    double wheelbase = 0;
    switch (WholeVehicleType(truck.VehicleType)) {
    case 1:
        wheelbase = RearSpacing(truck, 1);
        break;
    case 2:
        // Places the theoretical axle 7.5/19 of the spacing behind the first rear axle: about 513
        // for a spacing of 1300. Type 3 mirrors this with 11.5/19, about 787.
        wheelbase = RearSpacing(truck, 1) + RearSpacing(truck, 2) * (7.5 / 19);
        break;
    case 3:
        wheelbase = RearSpacing(truck, 1) + RearSpacing(truck, 2) * (11.5 / 19);
        break;
    case 4:
        wheelbase = RearSpacing(truck, 1) + RearSpacing(truck, 2) / 2.0;
        break;
    case 5:
    case 7:
        // Equals a weighted mean of the three axle positions with weights 1/4, 3/8 and 3/8: the
        // second spacing counts for both axles behind it, the third for the last axle alone.
        wheelbase = (RearSpacing(truck, 2) * (3.0 / 4) + RearSpacing(truck, 1)) + RearSpacing(truck, 3) * (3.0 / 8);
        break;
    case 6:
    case 8:
        // Half the front spacing leads from the middle of the two front axles to the second one.
        // TractorFrontAxlePosition adds the same half to VO, so the two must change together.
        wheelbase = (FrontSpacing(truck, 2) / 2.0 + RearSpacing(truck, 1)) + RearSpacing(truck, 2) / 2.0;
        break;
    default:
        break;
    }
    return rt::CSng(wheelbase);
}

std::int32_t TractorFrontAxlePosition(const Truck& truck) {
    switch (WholeVehicleType(truck.VehicleType)) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return truck.VO;
    case 6:
    case 8:
        return rt::CLng(FrontSpacing(truck, 2) / 2.0 + truck.VO);
    default:
        return 0;
    }
}

std::int32_t KingpinLoadLimitRearAxles(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition) {
    // TractorRearAxleLoad solved for the kingpin load: 7500 spare on a wheelbase of 3600 with an
    // arm of 3000 allows 9000. A kingpin at the front group's centre leaves a zero divisor.
    const std::int32_t moment = rt::Mul32(rt::Sub32(truck.RearAxLoadLoaded, truck.RearAxLoadEmpty), Wheelbase);
    return rt::CLng(rt::Divide(moment, rt::Sub32(truck.VZHK, FrontPosition)));
}

std::int32_t KingpinLoadLimitFrontAxle(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition) {
    // The distance between kingpin and theoretical rear axle, positive on either side.
    const std::int32_t ahead = rt::Sub32(rt::Add32(Wheelbase, FrontPosition), truck.VZHK);
    // A spare 1500 in front, a wheelbase of 3600 and a distance of 600 allow 9000. Exactly over
    // the rear axle the distance is 0 and the division fails, so that case has to be ruled out
    // before the call.
    const std::int32_t distance =
        ahead > 0 ? ahead : rt::Sub32(rt::Sub32(truck.VZHK, Wheelbase), FrontPosition);
    const std::int32_t moment = rt::Mul32(Wheelbase, rt::Sub32(truck.FrontAxLoadLoaded, truck.FrontAxLoadEmpty));
    return rt::CLng(rt::Divide(moment, distance));
}

std::int32_t AvailableKingpinLoad(std::int32_t LimitRear, std::int32_t LimitFront, std::int32_t KingpinLoaded,
                                  std::int32_t KingpinEmptyTotal) {
    return rt::Sub32(std::min({LimitRear, LimitFront, KingpinLoaded}), KingpinEmptyTotal);
}

std::int32_t SemiTrailerWheelbase(const Trailer& trailer, bool IncludeLifted) {
    const CountedAxles rear(trailer.RearAxes, IncludeLifted);
    if (rear.Count() == 0)
        rt::raise(rt::kDivisionByZero);
    const std::int32_t first = rt::Add32(rear.Distance(1), trailer.Extended);
    // A first axle at 7000 with two more at 1310 and 2620 behind it gives 7000 + 3930 / 3 = 8310,
    // before any extension.
    return rt::CLng(first + rt::Divide(rear.SpacingSumFromFirst(), rear.Count()));
}

float RatedLoadPosition(std::int32_t RearCapacity, std::int32_t KingpinCapacity, std::int32_t Wheelbase) {
    // Moments about the kingpin: capacities of 18000 rear and 9000 at the kingpin on a wheelbase
    // of 7500 give 18000 * 7500 / 27000 = 5000.
    const std::int32_t moment = rt::Mul32(RearCapacity, Wheelbase);
    return rt::CSng(rt::Divide(moment, rt::Add32(RearCapacity, KingpinCapacity)));
}

std::int32_t SemiTrailerRearAxleLoad(const Trailer& trailer, std::int32_t LoadWeight, float Position,
                                     std::int32_t Wheelbase) {
    // The product is formed in double, so the fraction of a rated position counts and no 32-bit
    // limit applies to the moment.
    const double share = rt::Divide(static_cast<double>(Position) * LoadWeight, Wheelbase);
    return rt::CLng(share + RearEmptyTotal(trailer));
}

std::int32_t SemiTrailerKingpinLoad(const Trailer& trailer, std::int32_t LoadWeight, std::int32_t RearGroupLoad) {
    // Everything resting on both supports less the rounded rear load, which is why the two extras
    // add up to LoadWeight exactly.
    std::int32_t total = rt::Add32(LoadWeight, trailer.FifthWheelLoadEmpty);
    total = rt::Add32(total, trailer.AddFifthWheelLoad);
    total = rt::Add32(total, trailer.RearAxLoadEmpty);
    total = rt::Add32(total, trailer.AddRearLoad);
    return rt::Sub32(total, RearGroupLoad);
}

std::int32_t TractorRearAxleLoad(const Combination& combination, std::int32_t KingpinLoad,
                                 std::int32_t FrontPosition, std::int32_t Wheelbase) {
    const Truck& truck = combination.FrontTruck;
    // A kingpin behind the theoretical rear axle makes the arm longer than the wheelbase: 4000 on
    // 3600 turns 9000 into 10000 at the rear, and the front group is relieved of 1000.
    const std::int32_t moment = rt::Mul32(rt::Sub32(truck.VZHK, FrontPosition), KingpinLoad);
    return rt::CLng(rt::Divide(moment, Wheelbase) + truck.RearAxLoadEmpty);
}

std::int32_t TractorFrontAxleLoad(const Combination& combination, std::int32_t KingpinLoad,
                                  std::int32_t TractorRearLoad) {
    const Truck& truck = combination.FrontTruck;
    const std::int32_t total = rt::Add32(rt::Add32(truck.FrontAxLoadEmpty, truck.RearAxLoadEmpty), KingpinLoad);
    return rt::Sub32(total, TractorRearLoad);
}

void CalcTractorSemiTrailerAxleLoads(Combination& combination, std::int32_t LoadWeight, bool UseRatedPosition,
                                     std::int32_t& Position, std::int32_t& TractorFrontExtra,
                                     std::int32_t& TractorRearExtra, std::int32_t& TrailerRearExtra,
                                     std::int32_t& KingpinExtra) {
    Truck& truck = combination.FrontTruck;
    const Trailer& trailer = combination.RearTrailer;
    float p = rt::CSng(Position);
    if (trailer.VehicleType < 9 || trailer.VehicleType > 11)
        return;
    if (truck.Recalculate)
        FillCache(truck);

    const std::int32_t ke = KingpinEmptyTotal(trailer);
    const std::int32_t re = RearEmptyTotal(trailer);
    // With the kingpin over the theoretical rear axle the front group sets no limit.
    const std::int32_t limitFront =
        TractorValues::KingpinOverRearAxle(truck, truck.CalcWB, truck.CalcVO) ? truck.CalcKD_B1 : truck.CalcKD_B2;
    // This and the rear capacity are formed even when the caller supplies the position, so a
    // failure in them ends the call either way.
    const std::int32_t ka = AvailableKingpinLoad(truck.CalcKD_B1, limitFront, trailer.FifthWheelLoadLoaded, ke);
    const std::int32_t w = SemiTrailerWheelbase(trailer, false);
    const std::int32_t ra = rt::Sub32(rt::Sub32(trailer.RearAxLoadLoaded, trailer.AddRearLoad), trailer.RearAxLoadEmpty);
    if (UseRatedPosition)
        p = RatedLoadPosition(ra, ka, w);

    // The shares belong to the unrounded position.
    const std::int32_t r = SemiTrailerRearAxleLoad(trailer, LoadWeight, p, w);
    const std::int32_t k = SemiTrailerKingpinLoad(trailer, LoadWeight, r);
    const std::int32_t tr = TractorRearAxleLoad(combination, k, truck.CalcVO, truck.CalcWB);
    const std::int32_t tf = TractorFrontAxleLoad(combination, k, tr);

    const std::int32_t tractorFrontExtra = rt::Sub32(tf, truck.FrontAxLoadEmpty);
    const std::int32_t tractorRearExtra = rt::Sub32(tr, truck.RearAxLoadEmpty);
    const std::int32_t trailerRearExtra = rt::Sub32(r, re);
    const std::int32_t kingpinExtra = rt::Sub32(k, ke);
    const std::int32_t position = rt::CLng(p);

    TractorFrontExtra = tractorFrontExtra;
    TractorRearExtra = tractorRearExtra;
    TrailerRearExtra = trailerRearExtra;
    KingpinExtra = kingpinExtra;
    // Cleared only here, so a failure in a step above leaves the flag set and the next call fills
    // the cache again.
    truck.Recalculate = false;
    Position = position;
}

void CalcTractorAxleLoadsForKingpinLoad(Combination& combination, std::int32_t KingpinLoad,
                                        std::int32_t& FrontExtra, std::int32_t& RearExtra) {
    Truck& truck = combination.FrontTruck;
    if (truck.Recalculate) {
        FillCache(truck);
        // The cache is complete at this point, so a later failure over the given kingpin load need
        // not force a refill.
        truck.Recalculate = false;
    }
    const std::int32_t tr = TractorRearAxleLoad(combination, KingpinLoad, truck.CalcVO, truck.CalcWB);
    const std::int32_t tf = TractorFrontAxleLoad(combination, KingpinLoad, tr);
    const std::int32_t frontExtra = rt::Sub32(tf, truck.FrontAxLoadEmpty);
    const std::int32_t rearExtra = rt::Sub32(tr, truck.RearAxLoadEmpty);
    FrontExtra = frontExtra;
    RearExtra = rearExtra;
}

float KingpinShareOfFrontSupport(const Trailer& trailer) {
    // Uses the plain empty loads, without AddFifthWheelLoad and AddFrontLoad. Spare capacities of
    // 9000 at the kingpin and 6000 in front give 0.6.
    const std::int32_t kingpin = rt::Sub32(trailer.FifthWheelLoadLoaded, trailer.FifthWheelLoadEmpty);
    const std::int32_t front = rt::Sub32(trailer.FrontAxLoadLoaded, trailer.FrontAxLoadEmpty);
    return rt::CSng(rt::Divide(kingpin, rt::Add32(front, kingpin)));
}

}  // namespace EquationsForTrekkerEnStandaardOpleggerModule
