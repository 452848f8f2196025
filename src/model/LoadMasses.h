#pragma once

#include "model/KeyedList.h"
#include "model/LoadMass.h"

#include <cstdint>
#include <string_view>

// The shares of one support, item i belonging to placed load i.
class LoadMasses : public KeyedList<LoadMass> {
public:
    LoadMass& Add(std::int32_t ExtraMass, std::string_view sKey = {});
};
