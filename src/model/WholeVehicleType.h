#pragma once

#include <cstdint>

// The whole type number held in a vehicle's VehicleType, or 0 when it holds
// no whole number in range, which no type table lists.
inline std::int32_t WholeVehicleType(float VehicleType) {
    if (!(VehicleType >= 1.0f && VehicleType <= 1000.0f))
        return 0;
    const auto whole = static_cast<std::int32_t>(VehicleType);
    return static_cast<float>(whole) == VehicleType ? whole : 0;
}
