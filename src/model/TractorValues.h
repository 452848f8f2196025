#pragma once

#include "model/Truck.h"

#include <cstdint>

// The tractor's derived values that both semi-trailer modules use: the
// standard module keeps them in the Truck, the dolly module with its other
// load-independent values.
struct TractorValues {
    std::int32_t Wheelbase = 0;      // theoretical, rounded
    std::int32_t FrontPosition = 0;  // theoretical front axle from the tractor front
    std::int32_t LimitRear = 0;      // kingpin load that fills the rear group
    std::int32_t LimitFront = 0;     // kingpin load that fills the front group; 0 when unlimited

    static TractorValues Of(const Truck& truck);
    // The kingpin stands exactly over the theoretical rear axle, so the front
    // group sets no limit.
    static bool KingpinOverRearAxle(const Truck& truck, std::int32_t Wheelbase, std::int32_t FrontPosition);
};
