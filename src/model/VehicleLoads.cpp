/*
 * Appends a placed load and fills in its numbers; names, flags and legend row keep their defaults.
 */
#include "model/VehicleLoads.h"

#include "runtime/Convert.h"

VehicleLoad& VehicleLoads::Add(std::int32_t ImageNr, std::int32_t LoadWidth, std::int32_t LoadHeight,
                               std::int32_t LoadWeight, std::int32_t LoadMiddle, std::int32_t Xpos,
                               std::int32_t Ypos, std::int32_t ObjectNr, std::string_view sKey) {
    // Narrow before adding, so a refused number leaves the list unchanged.
    const std::int16_t imageFileNr = rt::CInt(ImageNr);
    // A duplicate key raises here, before any field is set, so nothing is added.
    VehicleLoad& load = Append(sKey);
    load.ImageFileNr = imageFileNr;
    load.LoadWidth = LoadWidth;
    // Every int32 fits a double exactly; 0 or less passes through and still means "derive".
    load.LoadHeight = LoadHeight;
    load.LoadWeight = LoadWeight;
    load.LoadMiddle = LoadMiddle;
    load.Xpos = Xpos;
    load.Ypos = Ypos;
    load.ObjectNr = ObjectNr;
    return load;
}
