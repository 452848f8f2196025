/*
 * Appends axles to a group; the form taking a size drops it and forwards.
 */
#include "model/Axes.h"

Ax& Axes::Add(std::int32_t Distance, std::string_view sKey) {
    Ax& axle = Append(sKey);
    axle.Distance = Distance;
    return axle;
}

Ax& Axes::Add(std::int32_t /*Size*/, std::int32_t Distance, std::string_view sKey) {
    return Add(Distance, sKey);
}
