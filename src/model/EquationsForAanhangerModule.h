#pragma once

#include "model/DrawbarTrailer.h"

#include <cstdint>

// Shares of one load on the front and rear axle group of a drawbar trailer,
// by the lever rule about the centres of the carrying axles; the extension
// moves the rear group back. Positions are measured from front axle 1.
// A group without a counted axle, a zero wheelbase, or a zero payload sum for
// the rated position fails with division by zero (11).
namespace EquationsForAanhangerModule {

// With UseRatedPosition, Position is first replaced by the rated position.
// FrontExtra + RearExtra always equals LoadWeight.
void CalcDrawbarTrailerAxleLoads(const DrawbarTrailer& trailer, std::int32_t LoadWeight, bool UseRatedPosition,
                                 std::int32_t& Position, std::int32_t& FrontExtra, std::int32_t& RearExtra);

// Mean counted rear position plus Extended minus mean counted front position.
double DrawbarTrailerWheelbase(const DrawbarTrailer& trailer, bool IncludeLifted);
// Mean counted front position, measured from front axle 1 even when that
// axle is lifted.
double DrawbarTrailerFrontGroupCentre(const DrawbarTrailer& trailer, bool IncludeLifted);
// Not yet rounded.
double RatedLoadPosition(const DrawbarTrailer& trailer, float Wheelbase, float FrontCentre);
// The rear group's total load with this one load, not yet rounded.
double RearAxleLoad(const DrawbarTrailer& trailer, std::int32_t LoadWeight, std::int32_t Position, float Wheelbase,
                    float FrontCentre);
// The front group's total load with this one load.
std::int32_t FrontAxleLoad(const DrawbarTrailer& trailer, std::int32_t LoadWeight, std::int32_t RearLoad);

}  // namespace EquationsForAanhangerModule
