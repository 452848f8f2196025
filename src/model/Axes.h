#pragma once

#include "model/Ax.h"
#include "model/KeyedList.h"

#include <cstdint>
#include <string_view>

// One axle group (front or rear) of a vehicle, at most 15 axles.
class Axes : public KeyedList<Ax> {
public:
    std::int32_t ObjectNr = 0;  // the group's axle-load text in the drawing

    // Appends a lowered axle without drawing object.
    Ax& Add(std::int32_t Distance, std::string_view sKey = {});
    // The loaders' form; Size carries no meaning for the axle.
    Ax& Add(std::int32_t Size, std::int32_t Distance, std::string_view sKey);
};
