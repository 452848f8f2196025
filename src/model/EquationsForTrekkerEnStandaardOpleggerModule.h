#pragma once

#include "model/Combination.h"

#include <cstdint>

// A tractor with a standard semi-trailer (types 9 to 11): one load is shared
// between the semi-trailer's rear axle group and the kingpin, and the kingpin
// load between the tractor's axle groups. Positions are measured from the
// kingpin. The tractor's derived values are cached in the Truck (Recalculate,
// CalcWB, CalcVO, CalcKD_B1, CalcKD_B2). A zero divisor fails with division by
// zero (11), whole numbers outside 32 bits with overflow (6).
namespace EquationsForTrekkerEnStandaardOpleggerModule {

// Does nothing for a semi-trailer type outside 9 to 11. Position comes back
// rounded (the rated position with UseRatedPosition); the shares belong to the
// unrounded position. TrailerRearExtra + KingpinExtra equals LoadWeight.
void CalcTractorSemiTrailerAxleLoads(Combination& combination, std::int32_t LoadWeight, bool UseRatedPosition,
                                     std::int32_t& Position, std::int32_t& TractorFrontExtra,
                                     std::int32_t& TractorRearExtra, std::int32_t& TrailerRearExtra,
                                     std::int32_t& KingpinExtra);
// The tractor's group loads, less its empty loads, for a total kingpin load.
void CalcTractorAxleLoadsForKingpinLoad(Combination& combination, std::int32_t KingpinLoad,
                                        std::int32_t& FrontExtra, std::int32_t& RearExtra);

// The kingpin's fraction of the spare capacity of kingpin plus front group.
float KingpinShareOfFrontSupport(const Trailer& trailer);
// 0 for a type outside 1 to 8.
float TractorTheoreticalWheelbase(const Truck& truck);
// 0 for a type outside 1 to 8.
std::int32_t TractorFrontAxlePosition(const Truck& truck);
// Kingpin load at which the tractor's rear group reaches its laden value.
std::int32_t KingpinLoadLimitRearAxles(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition);
// Kingpin load at which the tractor's front group reaches its laden value.
std::int32_t KingpinLoadLimitFrontAxle(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition);
std::int32_t AvailableKingpinLoad(std::int32_t LimitRear, std::int32_t LimitFront, std::int32_t KingpinLoaded,
                                  std::int32_t KingpinEmptyTotal);
// Kingpin to the centre of the counted rear axles, plus Extended, rounded.
std::int32_t SemiTrailerWheelbase(const Trailer& trailer, bool IncludeLifted);
float RatedLoadPosition(std::int32_t RearCapacity, std::int32_t KingpinCapacity, std::int32_t Wheelbase);
std::int32_t SemiTrailerRearAxleLoad(const Trailer& trailer, std::int32_t LoadWeight, float Position,
                                     std::int32_t Wheelbase);
std::int32_t SemiTrailerKingpinLoad(const Trailer& trailer, std::int32_t LoadWeight, std::int32_t RearGroupLoad);
std::int32_t TractorRearAxleLoad(const Combination& combination, std::int32_t KingpinLoad,
                                 std::int32_t FrontPosition, std::int32_t Wheelbase);
std::int32_t TractorFrontAxleLoad(const Combination& combination, std::int32_t KingpinLoad,
                                  std::int32_t TractorRearLoad);

}  // namespace EquationsForTrekkerEnStandaardOpleggerModule
