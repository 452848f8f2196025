#pragma once

#include <cstdint>

class Combination;
class Trailer;
class Truck;
class VehicleLoad;

// The lever-rule values of the formula printout for a tractor with a
// semi-trailer and one load: arms D in mm, the load P and its shares in kg.
// Shares are rounded separately, halves to even, so a pair may miss the value
// it splits by a kilogram.
struct FormulaValues {
    bool DollyCarries = false;
    std::int32_t DollyCentre = 0;          // kingpin to the carrying dolly axles
    std::int32_t FrontSupportOffset = 0;   // kingpin to the combined support
    std::int32_t LoadCentreFromKingpin = 0;
    std::int32_t D1 = 0, D2 = 0, D11 = 0, D12 = 0, D111 = 0, D112 = 0;
    std::int32_t P = 0;
    std::int32_t P1 = 0, P2 = 0, P11 = 0, P12 = 0, P111 = 0, P112 = 0;
};

namespace FormulaMath {

// Semi-trailer types 12, 13 and 26 have a dolly (front axle group).
bool HasDolly(const Trailer& trailer);
// A dolly type with at least one front axle down.
bool DollyCarries(const Trailer& trailer);
// Number of axles of the group that are not lifted.
std::int16_t CarryingAxles(const Trailer& trailer, bool front);
// Centre of the carrying dolly axles and of the combined front support,
// behind the kingpin, rounded.
std::int32_t DollyCentre(const Trailer& trailer);
std::int32_t FrontSupportOffset(const Trailer& trailer, std::int32_t dollyCentre);
// Centre of the tractor's front axle group to its kingpin.
std::int32_t TractorFrontToKingpin(const Truck& truck);
// share = arm / (arm + other) * value, rounded.
std::int32_t Share(std::int32_t arm, std::int32_t sum1, std::int32_t sum2, std::int32_t value);

FormulaValues Compute(const Combination& combination, const VehicleLoad& load, std::int32_t drawingFrontX);

// The check table: per support from front to rear (tractor front, tractor
// rear, kingpin, [dolly,] semi-trailer rear) the empty and the cargo value.
struct CheckTable {
    std::int16_t Columns = 4;
    std::int32_t Empty[5] = {};
    std::int32_t Cargo[5] = {};
};
CheckTable Check(Combination& combination, const FormulaValues& values);

}  // namespace FormulaMath
