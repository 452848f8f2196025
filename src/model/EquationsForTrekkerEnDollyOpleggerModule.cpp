/*
 * Shares one load over a tractor and a semi-trailer that rests on both its kingpin and its own
 * front group. The moment about the combined front support gives the rear group's part, spare
 * capacities split the rest between front group and kingpin, and the kingpin load then goes on to
 * the tractor. What does not depend on the load is kept per thread and matched against the vehicle
 * before use. Loads are rounded between steps, so moving a conversion changes results.
 */
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"

#include "model/CountedAxles.h"
#include "model/TractorValues.h"
#include "model/WholeVehicleType.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace EquationsForTrekkerEnDollyOpleggerModule {

namespace {

// The fraction of the front support's capacity that `own` stands for; the
// capacities are whole numbers, the fraction double.
double CapacityShare(std::int32_t own, std::int32_t other) { return rt::Divide(own, rt::Add32(own, other)); }

// A whole number held as a single: always in range, rounded to the nearest
// single like any other conversion.
float Single(std::int32_t value) { return static_cast<float>(value); }

}  // namespace

float AvailableKingpinLoad(float LimitRear, float LimitFront, float KingpinLoaded, std::int32_t KingpinEmptyTotal) {
    // The limits are total kingpin loads, so the empty load comes off once, after the smallest is
    // found: 12000, 15000 and 11000 with 3500 empty leave 7500. An empty load above the smallest
    // limit gives a negative result.
    const float least = std::min({LimitRear, LimitFront, KingpinLoaded});
    return rt::CSng(static_cast<double>(least) - KingpinEmptyTotal);
}

float FrontGroupCentre(const Trailer& trailer, bool IncludeLifted) {
    const CountedAxles front(trailer.FrontAxes, IncludeLifted);
    // A group without counted axles is placed at the kingpin, which puts the effective front
    // support there too.
    if (front.Count() == 0)
        return 0;
    // The mean is formed as an offset from the first counted axle: two axles 1300 apart give 650,
    // so a first axle at 3350 puts the centre at 4000.
    const double fromFirst = rt::Divide(front.SpacingSumFromFirst(), front.Count());
    // Only the compensating gooseneck's front group moves with the extension.
    if (WholeVehicleType(trailer.VehicleType) == 26)
        return rt::CSng(fromFirst + rt::Add32(front.Distance(1), trailer.Extended));
    return rt::CSng(fromFirst + front.Distance(1));
}

float RearGroupCentre(const Trailer& trailer, bool IncludeLifted) {
    const CountedAxles rear(trailer.RearAxes, IncludeLifted);
    // There is no fallback position as for the front group, because the semi-trailer's lever needs
    // its far support.
    if (rear.Count() == 0)
        rt::raise(rt::kDivisionByZero);
    const std::int32_t first = rt::Add32(rear.Distance(1), trailer.Extended);
    return rt::CSng(first + rt::Divide(rear.SpacingSumFromFirst(), rear.Count()));
}

float EffectiveFrontSupportPosition(std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded,
                                    std::int32_t KingpinEmptyTotal, std::int32_t KingpinLoaded, float FrontCentre) {
    // The kingpin is the zero point, so the weighted mean of both supports is just the front
    // group's share times its centre. Spare capacities of 6000 in front and 9000 at the kingpin
    // give 0.4, and a centre at 4000 puts the support at 1600.
    const double share =
        CapacityShare(rt::Sub32(FrontLoaded, FrontEmptyTotal), rt::Sub32(KingpinLoaded, KingpinEmptyTotal));
    return rt::CSng(share * FrontCentre);
}

float FrontGroupLoadAtKingpinLimit(float KingpinCapacity, std::int32_t KingpinEmptyTotal, float KingpinLoaded,
                                   std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded) {
    // Both parts fill in the ratio of their spare capacities: 6000 / 9000 of an available 7500 is
    // 5000, not counting the front group's empty load. A kingpin without spare capacity fails
    // here, even where the effective position can still be computed.
    const double ratio =
        rt::Divide(rt::Sub32(FrontLoaded, FrontEmptyTotal), static_cast<double>(KingpinLoaded) - KingpinEmptyTotal);
    return rt::CSng(ratio * KingpinCapacity);
}

float RatedLoadPosition(float EffectiveFrontPosition, float RearCapacity, float FrontSupportCapacity,
                        float RearCentre) {
    const double ep = EffectiveFrontPosition;
    // A load equal to both capacities together must put exactly RearCapacity on the rear group.
    // With supports at 1600 and 7600 and capacities of 18750 rear and 12500 front, the arm is 6000
    // * 18750 / 31250 = 3600, so the position is 5200.
    const double moment = (static_cast<double>(RearCentre) - ep) * RearCapacity;
    return rt::CSng(ep + rt::Divide(moment, static_cast<double>(RearCapacity) + FrontSupportCapacity));
}

double SemiTrailerRearAxleLoad(std::int32_t RearEmptyTotal, std::int32_t LoadWeight, float Position,
                               float EffectiveFrontPosition, float RearCentre) {
    const double ep = EffectiveFrontPosition;
    // Moments about the front support: 10000 at 5200, between supports at 1600 and 7600, puts 3600
    // * 10000 / 6000 = 6000 on the rear group. A load ahead of the front support makes the moment
    // negative and relieves the rear group.
    const double moment = (static_cast<double>(Position) - ep) * LoadWeight;
    return rt::Divide(moment, static_cast<double>(RearCentre) - ep) + RearEmptyTotal;
}

double FrontGroupLoad(std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded, std::int32_t KingpinEmptyTotal,
                      std::int32_t KingpinLoaded, float FrontSupportLoad) {
    const double share =
        CapacityShare(rt::Sub32(FrontLoaded, FrontEmptyTotal), rt::Sub32(KingpinLoaded, KingpinEmptyTotal));
    return share * FrontSupportLoad + FrontEmptyTotal;
}

float KingpinLoad(std::int32_t KingpinEmptyTotal, std::int32_t KingpinLoaded, std::int32_t FrontEmptyTotal,
                  std::int32_t FrontLoaded, float FrontSupportLoad) {
    const double share =
        CapacityShare(rt::Sub32(KingpinLoaded, KingpinEmptyTotal), rt::Sub32(FrontLoaded, FrontEmptyTotal));
    return rt::CSng(share * FrontSupportLoad + KingpinEmptyTotal);
}

double TractorRearAxleLoad(std::int32_t TractorRearEmpty, float KingpinLoad, std::int32_t VZHK, float FrontPosition,
                           float Wheelbase) {
    // The lever arm runs from the front group's centre to the kingpin: an arm of 3000 on a
    // wheelbase of 3600 puts 7500 of a 9000 kingpin load on the rear group.
    const double moment = (VZHK - static_cast<double>(FrontPosition)) * KingpinLoad;
    return rt::Divide(moment, Wheelbase) + TractorRearEmpty;
}

double TractorFrontAxleLoad(std::int32_t TractorFrontEmpty, std::int32_t TractorRearEmpty, float KingpinLoad,
                            float TractorRearLoad) {
    return (KingpinLoad + static_cast<double>(rt::Add32(TractorFrontEmpty, TractorRearEmpty))) - TractorRearLoad;
}

namespace {

// One axle as far as the equations look at it.
struct AxleKey {
    std::int32_t distance = 0;
    bool lifted = false;
    bool operator==(const AxleKey&) const = default;
};

bool SameAxles(const std::vector<AxleKey>& kept, const Axes& axes) {
    // With equal lengths established first, k cannot run past the end in the loop.
    if (kept.size() != static_cast<std::size_t>(axes.Count()))
        return false;
    auto k = kept.begin();
    for (const Ax& axle : axes) {
        if (k->distance != axle.Distance || k->lifted != axle.Lifted)
            return false;
        ++k;
    }
    return true;
}

void KeepAxles(std::vector<AxleKey>& kept, const Axes& axes) {
    kept.clear();
    for (const Ax& axle : axes)
        kept.push_back({axle.Distance, axle.Lifted});
}

// Every vehicle value the load-independent part reads.
struct Inputs {
    float truckType = 0;
    std::int32_t truckVO = 0, VZHK = 0;
    std::int32_t truckFrontEmpty = 0, truckFrontLoaded = 0, truckRearEmpty = 0, truckRearLoaded = 0;
    float trailerType = 0;
    std::int32_t extended = 0;
    std::int32_t frontEmpty = 0, addFront = 0, frontLoaded = 0;
    std::int32_t rearEmpty = 0, addRear = 0, rearLoaded = 0;
    std::int32_t kingpinEmpty = 0, addKingpin = 0, kingpinLoaded = 0;
    bool operator==(const Inputs&) const = default;

    // The list fills the members by position, so it has to follow their declaration order. A
    // member left out of it stays 0 on both sides of the comparison, and a change in its value
    // would go unnoticed.
    static Inputs Of(const Truck& truck, const Trailer& trailer) {
        return {truck.VehicleType,          truck.VO,
                truck.VZHK,                 truck.FrontAxLoadEmpty,
                truck.FrontAxLoadLoaded,    truck.RearAxLoadEmpty,
                truck.RearAxLoadLoaded,     trailer.VehicleType,
                trailer.Extended,           trailer.FrontAxLoadEmpty,
                trailer.AddFrontLoad,       trailer.FrontAxLoadLoaded,
                trailer.RearAxLoadEmpty,    trailer.AddRearLoad,
                trailer.RearAxLoadLoaded,   trailer.FifthWheelLoadEmpty,
                trailer.AddFifthWheelLoad,  trailer.FifthWheelLoadLoaded};
    }
};

// The values that do not depend on the load, computed in the order (and
// with the failures) of a call without them, for one vehicle state. A
// re-share of every placed load then computes them once instead of per load.
struct VehicleState {
    Inputs inputs;
    std::vector<AxleKey> truckFront, truckRear, trailerFront, trailerRear;
    bool known = false;

    TractorValues tractor;
    std::int32_t fe = 0, re = 0, ke = 0;  // present empty loads
    std::int32_t ep = 0, rc = 0;          // front support and rear group positions
    float fsc = 0;                        // what the front support can still take
    std::int32_t ra = 0;                  // what the rear group can still take
    double frontShare = 0, kingpinShare = 0;
    bool ratedKnown = false;
    float rated = 0;

    bool Matches(const Truck& truck, const Trailer& trailer) const {
        return known && inputs == Inputs::Of(truck, trailer) && SameAxles(trailerRear, trailer.RearAxes) &&
               SameAxles(trailerFront, trailer.FrontAxes) && SameAxles(truckRear, truck.RearAxes) &&
               SameAxles(truckFront, truck.FrontAxes);
    }

    void Compute(const Truck& truck, const Trailer& trailer) {
        // Cleared before the first step that can fail and set again after the last. A failure
        // halfway leaves fields of two vehicle states mixed, and Matches then refuses them.
        known = false;
        tractor = TractorValues::Of(truck);
        fe = rt::Add32(trailer.FrontAxLoadEmpty, trailer.AddFrontLoad);
        re = rt::Add32(trailer.RearAxLoadEmpty, trailer.AddRearLoad);
        ke = rt::Add32(trailer.FifthWheelLoadEmpty, trailer.AddFifthWheelLoad);
        const std::int32_t fl = trailer.FrontAxLoadLoaded;
        const std::int32_t rl = trailer.RearAxLoadLoaded;
        const std::int32_t kl = trailer.FifthWheelLoadLoaded;

        // With the kingpin over the theoretical rear axle the front group sets no limit.
        const std::int32_t limitFront =
            TractorValues::KingpinOverRearAxle(truck, tractor.Wheelbase, tractor.FrontPosition) ? tractor.LimitRear
                                                                                                : tractor.LimitFront;
        const std::int32_t ka = rt::CLng(AvailableKingpinLoad(Single(tractor.LimitRear), Single(limitFront),
                                                              Single(kl), ke));
        // Lifted axles are left out of both centres; the kept keys include Lifted, so raising or
        // lowering an axle leads to a new computation.
        const std::int32_t fc = rt::CLng(FrontGroupCentre(trailer, false));
        rc = rt::CLng(RearGroupCentre(trailer, false));
        ep = rt::CLng(EffectiveFrontSupportPosition(fe, fl, ke, kl, Single(fc)));
        const std::int32_t frontAtLimit =
            rt::CLng(FrontGroupLoadAtKingpinLimit(Single(ka), ke, Single(kl), fe, fl));
        // The support counts as full when the kingpin is at its limit and the front group is
        // loaded in proportion: 5000 + 7500 = 12500.
        fsc = rt::CSng(static_cast<double>(frontAtLimit) + ka);
        ra = rt::Sub32(rl, re);
        // The same operands succeeded in the effective position above.
        frontShare = CapacityShare(rt::Sub32(fl, fe), rt::Sub32(kl, ke));
        kingpinShare = CapacityShare(rt::Sub32(kl, ke), rt::Sub32(fl, fe));
        ratedKnown = false;

        inputs = Inputs::Of(truck, trailer);
        KeepAxles(truckFront, truck.FrontAxes);
        KeepAxles(truckRear, truck.RearAxes);
        KeepAxles(trailerFront, trailer.FrontAxes);
        KeepAxles(trailerRear, trailer.RearAxes);
        known = true;
    }

    // Only asked for, since it may fail where the shares do not.
    float RatedPosition() {
        if (!ratedKnown) {
            // If this fails, ratedKnown stays false and the next request tries again, while the
            // shares remain usable.
            rated = RatedLoadPosition(Single(ep), Single(ra), fsc, Single(rc));
            ratedKnown = true;
        }
        return rated;
    }
};

// One per thread, for the vehicle state last shared on it.
VehicleState& StateOf(const Truck& truck, const Trailer& trailer) {
    // Needs no lock, but the returned reference is the same object for each call on a thread: the
    // next call with another vehicle state overwrites it.
    thread_local VehicleState state;
    if (!state.Matches(truck, trailer))
        state.Compute(truck, trailer);
    return state;
}

}  // namespace

void CalcTractorDollySemiTrailerAxleLoads(const Combination& combination, std::int32_t LoadWeight,
                                          bool UseRatedPosition, std::int32_t& Position,
                                          std::int32_t& TractorFrontExtra, std::int32_t& TractorRearExtra,
                                          std::int32_t& TrailerFrontExtra, std::int32_t& TrailerRearExtra,
                                          std::int32_t& KingpinExtra) {
    const Truck& truck = combination.FrontTruck;
    const Trailer& trailer = combination.RearTrailer;
    float p = Single(Position);
    const float trailerType = trailer.VehicleType;
    // A fractional type such as 12.5 passes the range, while 26 has to match exactly. Other types
    // return before StateOf and so leave the kept state alone.
    const bool dollyType = (trailerType >= 12 && trailerType <= 13) || trailerType == 26;
    if (!dollyType || !(truck.VehicleType >= 1 && truck.VehicleType <= 8))
        return;

    VehicleState& v = StateOf(truck, trailer);
    if (UseRatedPosition)
        p = v.RatedPosition();

    // Rounded first, because the front support gets the whole-number remainder. Of 10000 at 5200
    // the rear group takes 6000 and the support 4000, which shares of 0.4 and 0.6 turn into 1600
    // for the front group and 2400 for the kingpin.
    const std::int32_t r = rt::CLng(SemiTrailerRearAxleLoad(v.re, LoadWeight, p, Single(v.ep), Single(v.rc)));
    // The part of this load that the front support takes.
    const float t = Single(rt::Sub32(LoadWeight, rt::Sub32(r, v.re)));
    const std::int32_t f = rt::CLng(v.frontShare * t + v.fe);
    const std::int32_t k = rt::CLng(rt::CSng(v.kingpinShare * t + v.ke));
    const std::int32_t tr = rt::CLng(TractorRearAxleLoad(truck.RearAxLoadEmpty, Single(k), truck.VZHK,
                                                         Single(v.tractor.FrontPosition),
                                                         Single(v.tractor.Wheelbase)));
    const std::int32_t tf = rt::CLng(
        TractorFrontAxleLoad(truck.FrontAxLoadEmpty, truck.RearAxLoadEmpty, Single(k), Single(tr)));

    // The tractor's extras include the kingpin's empty load, since k is a total; the three
    // semi-trailer shares have their empty loads taken off. All results wait in locals so that a
    // failure leaves the caller's variables unchanged.
    const std::int32_t tractorFrontExtra = rt::Sub32(tf, truck.FrontAxLoadEmpty);
    const std::int32_t tractorRearExtra = rt::Sub32(tr, truck.RearAxLoadEmpty);
    const std::int32_t trailerFrontExtra = rt::Sub32(f, v.fe);
    const std::int32_t trailerRearExtra = rt::Sub32(r, v.re);
    const std::int32_t kingpinExtra = rt::Sub32(k, v.ke);
    const std::int32_t position = rt::CLng(p);

    TractorFrontExtra = tractorFrontExtra;
    TractorRearExtra = tractorRearExtra;
    TrailerFrontExtra = trailerFrontExtra;
    TrailerRearExtra = trailerRearExtra;
    KingpinExtra = kingpinExtra;
    Position = position;
}

void CalcTractorAxleLoadsForKingpinLoad(const Combination& combination, std::int32_t KingpinLoad,
                                        std::int32_t& FrontExtra, std::int32_t& RearExtra) {
    const Truck& truck = combination.FrontTruck;
    // Read from the truck afresh, without the kept state or the Truck's cache. No type test is
    // made: outside 1 to 8 the wheelbase is 0 and the division for the rear group fails.
    const std::int32_t wb = rt::CLng(TractorTheoreticalWheelbase(truck));
    const std::int32_t vo = TractorFrontAxlePosition(truck);
    const float kingpin = Single(KingpinLoad);
    const std::int32_t tr =
        rt::CLng(TractorRearAxleLoad(truck.RearAxLoadEmpty, kingpin, truck.VZHK, Single(vo), Single(wb)));
    const std::int32_t tf =
        rt::CLng(TractorFrontAxleLoad(truck.FrontAxLoadEmpty, truck.RearAxLoadEmpty, kingpin, Single(tr)));
    const std::int32_t frontExtra = rt::Sub32(tf, truck.FrontAxLoadEmpty);
    const std::int32_t rearExtra = rt::Sub32(tr, truck.RearAxLoadEmpty);
    FrontExtra = frontExtra;
    RearExtra = rearExtra;
}

}  // namespace EquationsForTrekkerEnDollyOpleggerModule
