#pragma once

#include <cstdint>
#include <string>

// One load placed on the vehicle in the calculation drawing. Its centre of
// gravity lies at drawing x Xpos + LoadMiddle.
class VehicleLoad {
public:
    std::string sImageFile;  // temporary picture file; empty for a free block
    std::string LoadName;
    std::string Group;       // name of the load definition
    bool KeepRatio = false;
    bool Mirrored = false;
    // mm; a value of 0 or less means "derive from the picture's proportions",
    // which may give a fraction.
    double LoadHeight = 0;
    std::int16_t FirstLegendaRow = 0;
    std::int16_t ImageFileNr = 0;  // load definition number; below 1 for a free block
    std::int32_t ObjectNr = 0;
    std::int32_t Ypos = 0;        // top edge, drawing units
    std::int32_t Xpos = 0;        // front end, drawing units, DrawingFrontX included
    std::int32_t LoadMiddle = 0;  // mm behind the front end
    std::int32_t LoadWeight = 0;  // kg
    std::int32_t LoadWidth = 0;   // mm along the vehicle
};
