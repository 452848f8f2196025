/*
 * Splits one load between the front and rear axles of a lorry, with the vehicle type choosing the
 * axle geometry. CalcLorryAxleLoads takes the wheelbase and front position first, then the rated
 * position if asked for, the rear total by leverage and the front total as the remainder.
 * Subtracting the empty loads from both totals leaves the shares of the load.
 */
#include "model/EquationsForBakwagenModule.h"

#include "model/WholeVehicleType.h"
#include "runtime/Convert.h"

namespace EquationsForBakwagenModule {

namespace {

std::int32_t FrontSpacing(const Lorry& lorry, std::int32_t k) { return lorry.FrontAxes.Item(k).Distance; }
std::int32_t RearSpacing(const Lorry& lorry, std::int32_t k) { return lorry.RearAxes.Item(k).Distance; }

}  // namespace

float LorryTheoreticalWheelbase(const Lorry& lorry) {
    // Each factor is formed as a quotient first, then multiplied by the spacing.
    double wheelbase = 0;
    switch (WholeVehicleType(lorry.VehicleType)) {
    case 17:
        wheelbase = RearSpacing(lorry, 1);
        break;
    // Types 18 and 19 weight the second rear axle differently: spacings of 4000 and 1900 give 4750
    // here and 5150 for type 19.
    case 18:
        wheelbase = (7.5 / 19) * RearSpacing(lorry, 2) + RearSpacing(lorry, 1);
        break;
    case 19:
        wheelbase = (11.5 / 19) * RearSpacing(lorry, 2) + RearSpacing(lorry, 1);
        break;
    // Measured from the middle of the two front axles: a front spacing of 1800 and a rear one of
    // 4000 give 4900.
    case 20:
        wheelbase = FrontSpacing(lorry, 2) / 2.0 + RearSpacing(lorry, 1);
        break;
    case 21:
        wheelbase = RearSpacing(lorry, 2) / 2.0 + RearSpacing(lorry, 1);
        break;
    // Equals a centre with weights 1/4, 3/8 and 3/8 on the three rear axles; spacings of 4000,
    // 1400 and 1400 give 4000 + 1050 + 525 = 5575.
    case 22:
    case 24:
        wheelbase = ((3.0 / 4) * RearSpacing(lorry, 2) + RearSpacing(lorry, 1)) + (3.0 / 8) * RearSpacing(lorry, 3);
        break;
    case 23:
    case 25:
        wheelbase = (FrontSpacing(lorry, 2) / 2.0 + RearSpacing(lorry, 1)) + RearSpacing(lorry, 2) / 2.0;
        break;
    // An unlisted type keeps a wheelbase of 0, on which the division in RearAxleLoad fails.
    default:
        break;
    }
    return rt::CSng(wheelbase);
}

// The types that add half the front spacing here must be the same ones whose wheelbase starts at
// the middle of the front axles, or the lever and the wheelbase would use different origins.
float LorryFrontAxlePosition(const Lorry& lorry) {
    switch (WholeVehicleType(lorry.VehicleType)) {
    case 17:
    case 18:
    case 19:
    case 21:
    case 22:
    case 24:
        return rt::CSng(lorry.VO);
    case 20:
    case 23:
    case 25:
        return rt::CSng(FrontSpacing(lorry, 2) / 2.0 + lorry.VO);
    default:
        return 0;
    }
}

std::int32_t RatedLoadPosition(const Lorry& lorry, float Wheelbase, float FrontPosition) {
    const std::int32_t deltaRear = rt::Sub32(lorry.RearAxLoadLoaded, lorry.RearAxLoadEmpty);
    const std::int32_t deltaFront = rt::Sub32(lorry.FrontAxLoadLoaded, lorry.FrontAxLoadEmpty);
    const double x = rt::Divide(static_cast<double>(Wheelbase) * deltaRear, rt::Add32(deltaRear, deltaFront));
    // VZBak is taken off here and added back in RearAxleLoad. With a quotient of 4000, a front
    // position of 1400 and VZBak 2400 the result is 3000, and the lever there is again 4000.
    return rt::CLng(x + FrontPosition - lorry.VZBak);
}

double RearAxleLoad(const Lorry& lorry, std::int32_t LoadWeight, std::int32_t Position, float Wheelbase,
                    float FrontPosition) {
    const double lever = rt::Add32(lorry.VZBak, Position) - static_cast<double>(FrontPosition);
    return rt::Divide(lever * LoadWeight, Wheelbase) + lorry.RearAxLoadEmpty;
}

std::int32_t FrontAxleLoad(const Lorry& lorry, std::int32_t LoadWeight, std::int32_t RearLoad) {
    // Taking the remainder after the rounded rear total makes the two extras add up to LoadWeight
    // exactly.
    return rt::Sub32(rt::Add32(rt::Add32(lorry.FrontAxLoadEmpty, lorry.RearAxLoadEmpty), LoadWeight), RearLoad);
}

void CalcLorryAxleLoads(const Lorry& lorry, std::int32_t LoadWeight, bool UseRatedPosition, std::int32_t& Position,
                        std::int32_t& FrontExtra, std::int32_t& RearExtra) {
    const float wheelbase = LorryTheoreticalWheelbase(lorry);
    const float frontPosition = LorryFrontAxlePosition(lorry);
    std::int32_t position = Position;
    if (UseRatedPosition)
        position = RatedLoadPosition(lorry, wheelbase, frontPosition);
    // The total is rounded, not the share alone.
    const std::int32_t rearLoad = rt::CLng(RearAxleLoad(lorry, LoadWeight, position, wheelbase, frontPosition));
    const std::int32_t frontLoad = FrontAxleLoad(lorry, LoadWeight, rearLoad);
    const std::int32_t rearExtra = rt::Sub32(rearLoad, lorry.RearAxLoadEmpty);
    const std::int32_t frontExtra = rt::Sub32(frontLoad, lorry.FrontAxLoadEmpty);
    Position = position;
    RearExtra = rearExtra;
    FrontExtra = frontExtra;
}

}  // namespace EquationsForBakwagenModule
