#pragma once

#include "model/Lorry.h"

#include <cstdint>

// Shares of one load on the front and rear axle group of a rigid lorry, by
// the lever rule about the theoretical axle positions. Load positions are
// measured from the front of the load platform (VZBak behind the vehicle
// front) to the load's centre of gravity. A zero wheelbase, or a zero payload
// sum for the rated position, fails with division by zero (11); whole-number
// results outside 32 bits fail with overflow (6).
namespace EquationsForBakwagenModule {

// With UseRatedPosition, Position is first replaced by the rated position.
// FrontExtra + RearExtra always equals LoadWeight.
void CalcLorryAxleLoads(const Lorry& lorry, std::int32_t LoadWeight, bool UseRatedPosition,
                        std::int32_t& Position, std::int32_t& FrontExtra, std::int32_t& RearExtra);

// From the front group's centre to the rear group's theoretical axle; 0 for a
// type outside 17 to 25.
float LorryTheoreticalWheelbase(const Lorry& lorry);
// The front group's centre from the vehicle front; 0 for a type outside 17 to 25.
float LorryFrontAxlePosition(const Lorry& lorry);
// Where a load of the whole remaining payload fills both groups together,
// from the platform front.
std::int32_t RatedLoadPosition(const Lorry& lorry, float Wheelbase, float FrontPosition);
// The rear group's total load with this one load, not yet rounded.
double RearAxleLoad(const Lorry& lorry, std::int32_t LoadWeight, std::int32_t Position, float Wheelbase,
                    float FrontPosition);
// The front group's total load with this one load.
std::int32_t FrontAxleLoad(const Lorry& lorry, std::int32_t LoadWeight, std::int32_t RearLoad);

}  // namespace EquationsForBakwagenModule
