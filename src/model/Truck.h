#pragma once

#include "model/Axes.h"
#include "model/LoadMasses.h"

#include <cstdint>
#include <string>

// A tractor unit, vehicle types 1 to 8. Lengths in mm, masses in kg.
// Its share lists follow the placed loads but every item stays 0: its axle
// loads follow from the summed kingpin load.
class Truck {
public:
    Axes FrontAxes;             // Ax.Distance: spacing to the previous axle
    Axes RearAxes;
    LoadMasses FrontLoadMass;
    LoadMasses RearLoadMass;

    std::string VehicleCode;
    std::string VehicleName;
    float VehicleType = 0;      // whole type number

    std::int32_t FrontAxLoadEmpty = 0;
    std::int32_t FrontAxLoadLoaded = 0;
    std::int32_t RearAxLoadEmpty = 0;
    std::int32_t RearAxLoadLoaded = 0;
    // Never assigned; the printout reads them as 0.
    std::int32_t AddFrontLoad = 0;
    std::int32_t AddRearLoad = 0;

    std::int32_t VO = 0;        // tractor front to front axle 1
    std::int32_t VZHK = 0;      // tractor front to the kingpin centre

    // Derived tractor values kept by the standard semi-trailer equations.
    bool Recalculate = true;
    std::int32_t CalcWB = 0;      // theoretical wheelbase
    std::int32_t CalcVO = 0;      // theoretical front axle from the tractor front
    std::int32_t CalcKD_B1 = 0;   // kingpin load at which the rear group is full
    std::int32_t CalcKD_B2 = 0;   // kingpin load at which the front group is full

    std::int32_t ObjectNr = 0;            // the tractor's group in the drawing
    std::int32_t FifthWheelObjectNr = 0;  // the kingpin-load text in the drawing
};
