/*
 * Derives a tractor's wheelbase and front position first, because both kingpin limits are computed
 * from them.
 */
#include "model/TractorValues.h"

#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "runtime/Convert.h"

namespace eq = EquationsForTrekkerEnStandaardOpleggerModule;

TractorValues TractorValues::Of(const Truck& truck) {
    TractorValues v;
    v.Wheelbase = rt::CLng(eq::TractorTheoreticalWheelbase(truck));
    v.FrontPosition = eq::TractorFrontAxlePosition(truck);
    v.LimitRear = eq::KingpinLoadLimitRearAxles(truck, v.Wheelbase, v.FrontPosition);
    // Here 0 means no front limit, not zero capacity, and the equation is skipped.
    v.LimitFront = KingpinOverRearAxle(truck, v.Wheelbase, v.FrontPosition)
                       ? 0
                       : eq::KingpinLoadLimitFrontAxle(truck, v.Wheelbase, v.FrontPosition);
    return v;
}

bool TractorValues::KingpinOverRearAxle(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition) {
    // Exact to the mm: FrontPosition 1400 and Wheelbase 3600 match only VZHK 5000.
    return truck.VZHK == rt::Add32(FrontPosition, Wheelbase);
}
