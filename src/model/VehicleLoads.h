#pragma once

#include "model/KeyedList.h"
#include "model/VehicleLoad.h"

#include <cstdint>
#include <string_view>

// The placed loads of the calculation view, in placing order.
class VehicleLoads : public KeyedList<VehicleLoad> {
public:
    // ImageNr outside the 16-bit range fails with overflow.
    VehicleLoad& Add(std::int32_t ImageNr, std::int32_t LoadWidth, std::int32_t LoadHeight,
                     std::int32_t LoadWeight, std::int32_t LoadMiddle, std::int32_t Xpos,
                     std::int32_t Ypos, std::int32_t ObjectNr, std::string_view sKey = {});
};
