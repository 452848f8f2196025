#pragma once

#include "model/Axes.h"
#include "model/LoadMasses.h"

#include <cstdint>
#include <string>

// A semi-trailer, vehicle types 9 to 13 and 26. Lengths in mm, masses in kg.
// Every Ax.Distance is measured from the kingpin (for type 12, the coupling
// of the jeep dolly on the fifth wheel). Types 9 to 11 have no front axle
// group: FrontAxes stays empty and the FrontLoadMass items stay 0.
// The support loads are working values, which lifting an axle changes; their
// "Org" twins keep the values as read from the database.
class Trailer {
public:
    Axes FrontAxes;
    Axes RearAxes;
    LoadMasses FrontLoadMass;       // item i: share of placed load i
    LoadMasses RearLoadMass;
    LoadMasses FifthWheelLoadMass;  // shares on the kingpin

    std::string VehicleCode;
    std::string VehicleName;
    float VehicleType = 0;          // whole type number

    std::int32_t FrontAxLoadEmpty = 0;
    std::int32_t FrontAxLoadLoaded = 0;
    std::int32_t RearAxLoadEmpty = 0;      // retracted
    std::int32_t RearAxLoadLoaded = 0;
    std::int32_t RearAxLoadExtended = 0;   // empty, fully extended
    std::int32_t FifthWheelLoadEmpty = 0;  // retracted
    std::int32_t FifthWheelLoadLoaded = 0;

    std::int32_t FrontAxLoadOrgEmpty = 0;
    std::int32_t FrontAxLoadOrgLoaded = 0;
    std::int32_t RearAxLoadOrgEmpty = 0;
    std::int32_t RearAxLoadOrgLoaded = 0;
    std::int32_t RearAxLoadOrgExtended = 0;
    std::int32_t FifthWheelLoadOrgEmpty = 0;
    std::int32_t FifthWheelLoadOrgLoaded = 0;

    std::int32_t VO = 0;        // front end to the kingpin
    std::int32_t VAS = 0;       // length of the front running gear
    std::int32_t HKAZMin = 0;   // kingpin to the rear end, retracted
    std::int32_t HKAZMax = 0;   // the same, fully extended
    std::int32_t Neck = 0;
    std::int32_t Bed = 0;
    std::int32_t XLoadStartPosition = 0;  // start of the load floor behind the tractor front

    std::int32_t Extended = 0;           // 0 to HKAZMax - HKAZMin
    std::int32_t AddFrontLoad = 0;       // extra empty loads caused by the extension
    std::int32_t AddRearLoad = 0;
    std::int32_t AddFifthWheelLoad = 0;

    std::int32_t ObjectNr = 0;      // the trailer's (front) group in the drawing
    std::int32_t ObjectEnd = 0;     // the rear end that moves with the extension
    std::int32_t ExtendObject = 0;  // the telescoping middle part
    std::int32_t LoadLevel = 0;     // drawing y of the load floor
    std::int16_t ExtendGridRow = 0; // legend row of the extension
};
