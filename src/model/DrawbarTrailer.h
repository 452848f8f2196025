#pragma once

#include "model/Axes.h"
#include "model/LoadMasses.h"

#include <cstdint>
#include <string>

// A drawbar trailer, vehicle types 14 to 16. Lengths in mm, masses in kg.
// The axle-group loads are working values, which lifting an axle changes;
// their "Org" twins keep the values as read from the database.
class DrawbarTrailer {
public:
    Axes FrontAxes;             // Ax.Distance: position behind front axle 1
    Axes RearAxes;
    LoadMasses FrontLoadMass;   // item i: share of placed load i
    LoadMasses RearLoadMass;

    std::string VehicleCode;
    std::string VehicleName;
    float VehicleType = 0;      // whole type number

    std::int32_t FrontAxLoadEmpty = 0;
    std::int32_t FrontAxLoadLoaded = 0;
    std::int32_t RearAxLoadEmpty = 0;     // retracted
    std::int32_t RearAxLoadLoaded = 0;
    std::int32_t RearAxLoadExtended = 0;  // empty, fully extended

    std::int32_t FrontAxLoadOrgEmpty = 0;
    std::int32_t FrontAxLoadOrgLoaded = 0;
    std::int32_t RearAxLoadOrgEmpty = 0;
    std::int32_t RearAxLoadOrgLoaded = 0;
    std::int32_t RearAxLoadOrgExtended = 0;

    std::int32_t VO = 0;        // front of the load floor to front axle 1
    std::int32_t HKAV = 0;      // drawbar coupling centre to front axle 1
    std::int32_t HKAZMin = 0;   // coupling centre to the rear end, retracted
    std::int32_t HKAZMax = 0;   // the same, fully extended
    std::int32_t Neck = 0;
    std::int32_t Bed = 0;
    std::int32_t XLoadStartPosition = 0;  // start of the load floor behind the coupling

    std::int32_t Extended = 0;      // 0 to HKAZMax - HKAZMin
    std::int32_t AddFrontLoad = 0;  // extra empty loads caused by the extension
    std::int32_t AddRearLoad = 0;

    std::int32_t ObjectNr = 0;      // the trailer's (front) group in the drawing
    std::int32_t ObjectEnd = 0;     // the rear end that moves with the extension
    std::int32_t ExtendObject = 0;  // the telescoping middle part
    std::int32_t LoadLevel = 0;     // drawing y of the load floor
    std::int16_t ExtendGridRow = 0; // legend row of the extension
};
