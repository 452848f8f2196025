#pragma once

#include "ErrorNumber.h"

#include "model/Axes.h"
#include "model/Truck.h"
#include "runtime/Error.h"

#include <cstdint>
#include <initializer_list>

namespace modeltest {

// Appends axles at the given distances.
inline void addAxles(Axes& group, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        group.Add(d, "");
}

// Lifts the axles at the given 1-based item numbers.
inline void lift(Axes& group, std::initializer_list<std::int32_t> items) {
    for (std::int32_t i : items)
        group.Item(i).Lifted = true;
}

// Tractor 4x2: theoretical wheelbase 3600, front axle 1400 behind the front,
// kingpin 600 ahead of the rear axle.
inline Truck tractor4x2() {
    Truck truck;
    truck.VehicleType = 1;
    addAxles(truck.FrontAxes, {0});
    addAxles(truck.RearAxes, {3600});
    truck.VO = 1400;
    truck.VZHK = 4400;
    truck.FrontAxLoadEmpty = 5000;
    truck.FrontAxLoadLoaded = 7500;
    truck.RearAxLoadEmpty = 3000;
    truck.RearAxLoadLoaded = 11500;
    return truck;
}

}  // namespace modeltest
