#pragma once

#include <cstdint>

// One axle. What Distance is measured from depends on the vehicle that owns
// the axle: the spacing to the previous axle on a Lorry or Truck (the first
// rear axle from the last front axle), the position behind front axle 1 on a
// DrawbarTrailer, the position behind the kingpin on a Trailer.
class Ax {
public:
    std::int32_t ObjectNr = 0;  // the axle's wheel group in the drawing
    bool Lifted = false;        // carries nothing; left out of centres and wheelbases
    std::int32_t Distance = 0;  // mm
};
