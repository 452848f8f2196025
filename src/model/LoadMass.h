#pragma once

#include <cstdint>

// One placed load's share of one support.
class LoadMass {
public:
    std::int32_t ExtraMass = 0;  // kg; negative when the load relieves the support
};
