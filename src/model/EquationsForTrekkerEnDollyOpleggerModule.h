#pragma once

#include "model/Combination.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"

#include <cstdint>

// A tractor with a semi-trailer that has its own front axle group (types 12,
// 13 and 26). The kingpin and the front group form one front support, which
// shares every load between them in the ratio of their spare capacities.
// Positions are measured from the kingpin. The values that do not depend on
// the load (tractor values, group centres, the front support's capacity) are
// kept for the last vehicle state shared and computed again as soon as any
// value they follow from differs; the Truck's own cache is left to the
// standard module. A zero divisor fails with division by zero (11).
namespace EquationsForTrekkerEnDollyOpleggerModule {

// Does nothing unless the semi-trailer type is 12, 13 or 26 and the tractor
// type 1 to 8. Position comes back rounded. The kingpin and front-group
// shares are rounded separately, so the three trailer shares may differ from
// LoadWeight by a kilogram.
void CalcTractorDollySemiTrailerAxleLoads(const Combination& combination, std::int32_t LoadWeight,
                                          bool UseRatedPosition, std::int32_t& Position,
                                          std::int32_t& TractorFrontExtra, std::int32_t& TractorRearExtra,
                                          std::int32_t& TrailerFrontExtra, std::int32_t& TrailerRearExtra,
                                          std::int32_t& KingpinExtra);
void CalcTractorAxleLoadsForKingpinLoad(const Combination& combination, std::int32_t KingpinLoad,
                                        std::int32_t& FrontExtra, std::int32_t& RearExtra);

using EquationsForTrekkerEnStandaardOpleggerModule::KingpinLoadLimitFrontAxle;
using EquationsForTrekkerEnStandaardOpleggerModule::KingpinLoadLimitRearAxles;
using EquationsForTrekkerEnStandaardOpleggerModule::TractorFrontAxlePosition;
using EquationsForTrekkerEnStandaardOpleggerModule::TractorTheoreticalWheelbase;

float AvailableKingpinLoad(float LimitRear, float LimitFront, float KingpinLoaded, std::int32_t KingpinEmptyTotal);
// Mean distance of the counted front axles from the kingpin, plus Extended
// for type 26; 0 when no front axle counts.
float FrontGroupCentre(const Trailer& trailer, bool IncludeLifted);
// Mean distance of the counted rear axles from the kingpin plus Extended.
float RearGroupCentre(const Trailer& trailer, bool IncludeLifted);
// Where kingpin and front group act together, from the kingpin.
float EffectiveFrontSupportPosition(std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded,
                                    std::int32_t KingpinEmptyTotal, std::int32_t KingpinLoaded, float FrontCentre);
float FrontGroupLoadAtKingpinLimit(float KingpinCapacity, std::int32_t KingpinEmptyTotal, float KingpinLoaded,
                                   std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded);
float RatedLoadPosition(float EffectiveFrontPosition, float RearCapacity, float FrontSupportCapacity,
                        float RearCentre);
double SemiTrailerRearAxleLoad(std::int32_t RearEmptyTotal, std::int32_t LoadWeight, float Position,
                               float EffectiveFrontPosition, float RearCentre);
// The front group's total load when the front support takes FrontSupportLoad.
double FrontGroupLoad(std::int32_t FrontEmptyTotal, std::int32_t FrontLoaded, std::int32_t KingpinEmptyTotal,
                      std::int32_t KingpinLoaded, float FrontSupportLoad);
// The kingpin's total load when the front support takes FrontSupportLoad.
float KingpinLoad(std::int32_t KingpinEmptyTotal, std::int32_t KingpinLoaded, std::int32_t FrontEmptyTotal,
                  std::int32_t FrontLoaded, float FrontSupportLoad);
double TractorRearAxleLoad(std::int32_t TractorRearEmpty, float KingpinLoad, std::int32_t VZHK, float FrontPosition,
                           float Wheelbase);
double TractorFrontAxleLoad(std::int32_t TractorFrontEmpty, std::int32_t TractorRearEmpty, float KingpinLoad,
                            float TractorRearLoad);

}  // namespace EquationsForTrekkerEnDollyOpleggerModule
