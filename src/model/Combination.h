#pragma once

#include "model/Trailer.h"
#include "model/Truck.h"

// A tractor with its semi-trailer; both live exactly as long as the
// combination.
class Combination {
public:
    Truck FrontTruck;
    Trailer RearTrailer;
};
