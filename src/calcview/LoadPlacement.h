#pragma once

#include <cstdint>
#include <vector>

class Combination;
class DrawbarTrailer;
class Lorry;
class LoadMasses;
class VehicleLoad;
class VehicleLoads;

// Where loads stand on the current vehicle and how each one is shared among
// its supports. All lengths are mm; R, S and F count from the vehicle front
// (the tractor front for a combination), E from R.
namespace LoadPlacement {

// The calculation view's current vehicle: at most one of the three is set,
// tested in this order.
struct CurrentVehicle {
    Lorry* lorry = nullptr;
    DrawbarTrailer* drawbar = nullptr;
    Combination* combination = nullptr;

    bool Any() const { return lorry || drawbar || combination; }
    bool HasTrailer() const { return !lorry && (drawbar || combination); }

    std::int32_t LeverReference() const;  // R: where the equations measure from
    std::int32_t FloorStart() const;      // S
    std::int32_t FloorEnd() const;        // E, behind R
    std::int32_t FloorLength() const;     // F, before telescoping
    std::int32_t LoadLevel() const;       // drawing y of the load floor

    // The trailer's telescoping members; null/0 without a trailer.
    std::int32_t* Extended() const;
    std::int32_t MaxExtension() const;    // HKAZMax - HKAZMin
    std::int32_t ObjectEnd() const;
    std::int32_t ExtendObject() const;

    // The share lists in the order items are appended to them.
    std::vector<LoadMasses*> ShareLists() const;
};

// p: the load's centre of gravity behind R.
std::int32_t Position(const CurrentVehicle& vehicle, const VehicleLoad& load);

// Shares load i by the equations of the vehicle kind and stores the results
// as item i of the share lists. With `rated` the rated position is returned
// (and the shares belong to it); otherwise the load's own position is used
// and returned. Nothing happens without a vehicle.
std::int32_t ShareLoad(const CurrentVehicle& vehicle, const VehicleLoads& loads, std::int32_t i, bool rated);

// Shares every placed load again, as after an extension or lift changed the
// vehicle.
void ShareAllLoads(const CurrentVehicle& vehicle, const VehicleLoads& loads);

// Removes item i from every list.
void RemoveFromLists(const CurrentVehicle& vehicle, std::int32_t i);

// Floor rule of the first load: the Xpos that keeps a load whose centre of
// gravity is at p on the floor as far as the floor allows; `moved` tells
// whether it differs from the rated place.
std::int32_t FirstLoadX(const CurrentVehicle& vehicle, std::int32_t p, const VehicleLoad& load, bool& moved);
// How far a first load of this length telescopes the trailer (0 when it
// fits, the trailer has no movable rear end, or there is no trailer).
std::int32_t TelescopeFor(const CurrentVehicle& vehicle, std::int32_t length);

}  // namespace LoadPlacement
