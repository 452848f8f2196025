#pragma once

#include "model/Axes.h"
#include "model/LoadMasses.h"

#include <cstdint>
#include <string>

// A rigid lorry, vehicle types 17 to 25. Lengths in mm, masses in kg.
class Lorry {
public:
    Axes FrontAxes;             // Ax.Distance: spacing to the previous axle
    Axes RearAxes;
    LoadMasses FrontLoadMass;   // item i: share of placed load i
    LoadMasses RearLoadMass;

    std::string VehicleCode;
    std::string VehicleName;
    float VehicleType = 0;      // whole type number

    std::int32_t FrontAxLoadEmpty = 0;
    std::int32_t FrontAxLoadLoaded = 0;
    std::int32_t RearAxLoadEmpty = 0;
    std::int32_t RearAxLoadLoaded = 0;

    std::int32_t VO = 0;        // vehicle front to front axle 1
    std::int32_t VZBak = 0;     // vehicle front to the front of the load platform
    std::int32_t Bak = 0;       // platform length

    std::int32_t ObjectNr = 0;  // the lorry's group in the drawing
    std::int32_t LoadLevel = 0; // drawing y of the load floor
};
