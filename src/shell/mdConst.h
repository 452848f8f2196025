#pragma once

#include <cstdint>

// The two per-user settings held in memory for the whole run.
namespace mdConst {

// Step in kg to which displayed axle loads and weights are rounded.
extern std::int16_t CalculationRoundoff;
// Print language: 0 English, 1 Dutch, 2 German, 3 French, 4 Spanish.
extern std::int16_t PrintLanguage;

}  // namespace mdConst
