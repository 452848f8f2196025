/*
 * Works out where a load stands on the current vehicle and has the matching equations module share
 * its weight. CurrentVehicle hides which of the three kinds is set: its getters test lorry,
 * drawbar trailer and combination in that order and give 0, null or an empty list when none is.
 * Position turns a drawing x into the lever p that ShareLoad passes to the equations. FirstLoadX
 * and TelescopeFor only calculate; moving the load or extending the trailer is left to the caller.
 */
#include "calcview/LoadPlacement.h"

#include "drawing/Layout.h"
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/EquationsForAanhangerModule.h"
#include "model/EquationsForBakwagenModule.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/Lorry.h"
#include "model/VehicleLoads.h"
#include "runtime/Convert.h"

#include <algorithm>

namespace LoadPlacement {

using rt::Add32;
using rt::Sub32;

// For a lorry this is also the start of the floor. For a combination it is a measure of the
// tractor while the floor belongs to the trailer, so R and S must not be mixed up.
std::int32_t CurrentVehicle::LeverReference() const {
    if (lorry)
        return lorry->VZBak;
    if (drawbar)
        return drawbar->HKAV;
    if (combination)
        return combination->FrontTruck.VZHK;
    return 0;
}

std::int32_t CurrentVehicle::FloorStart() const {
    if (lorry)
        return lorry->VZBak;
    if (drawbar)
        return drawbar->XLoadStartPosition;
    if (combination)
        return combination->RearTrailer.XLoadStartPosition;
    return 0;
}

std::int32_t CurrentVehicle::FloorEnd() const {
    if (lorry)
        return lorry->Bak;
    // Without a Bed the end comes from HKAZMin, which for a drawbar trailer counts from the
    // vehicle front: 9000 with HKAV 1000 lies 8000 behind R.
    if (drawbar)
        return drawbar->Bed > 0 ? Add32(drawbar->Neck, drawbar->Bed) : Sub32(drawbar->HKAZMin, drawbar->HKAV);
    if (combination) {
        const Trailer& t = combination->RearTrailer;
        // Here HKAZMin already counts from R, so nothing is taken off.
        return t.Bed > 0 ? Add32(Add32(t.Neck, t.VAS), t.Bed) : t.HKAZMin;
    }
    return 0;
}

std::int32_t CurrentVehicle::FloorLength() const {
    if (lorry)
        return lorry->Bak;
    if (drawbar)
        return drawbar->Bed > 0 ? drawbar->Bed : Sub32(drawbar->HKAZMin, drawbar->XLoadStartPosition);
    if (combination) {
        const Trailer& t = combination->RearTrailer;
        // Without a Bed, HKAZMin is first brought from R to the vehicle front, where
        // XLoadStartPosition counts from: 12000 + 3500 - 4000 gives a floor of 11500.
        return t.Bed > 0 ? t.Bed : Sub32(Add32(t.HKAZMin, combination->FrontTruck.VZHK), t.XLoadStartPosition);
    }
    return 0;
}

std::int32_t CurrentVehicle::LoadLevel() const {
    if (lorry)
        return lorry->LoadLevel;
    if (drawbar)
        return drawbar->LoadLevel;
    if (combination)
        return combination->RearTrailer.LoadLevel;
    return 0;
}

// Points at the vehicle's own member, so writing through it changes the vehicle. It is null for a
// lorry too, so test it first.
std::int32_t* CurrentVehicle::Extended() const {
    if (lorry)
        return nullptr;
    if (drawbar)
        return &drawbar->Extended;
    if (combination)
        return &combination->RearTrailer.Extended;
    return nullptr;
}

std::int32_t CurrentVehicle::MaxExtension() const {
    if (lorry)
        return 0;
    if (drawbar)
        return Sub32(drawbar->HKAZMax, drawbar->HKAZMin);
    if (combination)
        return Sub32(combination->RearTrailer.HKAZMax, combination->RearTrailer.HKAZMin);
    return 0;
}

std::int32_t CurrentVehicle::ObjectEnd() const {
    if (lorry)
        return 0;
    if (drawbar)
        return drawbar->ObjectEnd;
    if (combination)
        return combination->RearTrailer.ObjectEnd;
    return 0;
}

std::int32_t CurrentVehicle::ExtendObject() const {
    if (lorry)
        return 0;
    if (drawbar)
        return drawbar->ExtendObject;
    if (combination)
        return combination->RearTrailer.ExtendObject;
    return 0;
}

std::vector<LoadMasses*> CurrentVehicle::ShareLists() const {
    if (lorry)
        return {&lorry->FrontLoadMass, &lorry->RearLoadMass};
    if (drawbar)
        return {&drawbar->FrontLoadMass, &drawbar->RearLoadMass};
    if (combination)
        return {&combination->FrontTruck.FrontLoadMass, &combination->FrontTruck.RearLoadMass,
                &combination->RearTrailer.FifthWheelLoadMass, &combination->RearTrailer.FrontLoadMass,
                &combination->RearTrailer.RearLoadMass};
    return {};
}

// A load with Xpos 5000 past DrawingFrontX, LoadMiddle 1500 and R 2500 is at p = 4000. FirstLoadX
// starts from the same sum turned round.
std::int32_t Position(const CurrentVehicle& vehicle, const VehicleLoad& load) {
    return Sub32(Sub32(Add32(load.LoadMiddle, load.Xpos), Layout::DrawingFrontX), vehicle.LeverReference());
}

std::int32_t ShareLoad(const CurrentVehicle& vehicle, const VehicleLoads& loads, std::int32_t i, bool rated) {
    // The last branch below uses the combination without testing it, and relies on this check.
    if (!vehicle.Any())
        return 0;
    const VehicleLoad& load = loads.Item(i);
    // With `rated` the 0 is just a starting value: p is handed to the equations, which put the
    // rated position into it.
    std::int32_t p = rated ? 0 : Position(vehicle, load);
    if (vehicle.lorry) {
        Lorry& l = *vehicle.lorry;
        std::int32_t front = 0, rear = 0;
        EquationsForBakwagenModule::CalcLorryAxleLoads(l, load.LoadWeight, rated, p, front, rear);
        l.FrontLoadMass.Item(i).ExtraMass = front;
        l.RearLoadMass.Item(i).ExtraMass = rear;
    } else if (vehicle.drawbar) {
        DrawbarTrailer& t = *vehicle.drawbar;
        std::int32_t front = 0, rear = 0;
        EquationsForAanhangerModule::CalcDrawbarTrailerAxleLoads(t, load.LoadWeight, rated, p, front, rear);
        t.FrontLoadMass.Item(i).ExtraMass = front;
        t.RearLoadMass.Item(i).ExtraMass = rear;
    } else {
        Combination& c = *vehicle.combination;
        Trailer& t = c.RearTrailer;
        std::int32_t tractorFront = 0, tractorRear = 0, front = 0, rear = 0, kingpin = 0;
        // Types 9 to 11 have no front share on the trailer; 12, 13 and 26 have one. For another
        // type nothing is stored and p is returned as it was, so 0 with `rated`.
        switch (rt::CLng(t.VehicleType)) {
        case 9:
        case 10:
        case 11:
            EquationsForTrekkerEnStandaardOpleggerModule::CalcTractorSemiTrailerAxleLoads(
                c, load.LoadWeight, rated, p, tractorFront, tractorRear, rear, kingpin);
            t.RearLoadMass.Item(i).ExtraMass = rear;
            t.FifthWheelLoadMass.Item(i).ExtraMass = kingpin;
            break;
        case 12:
        case 13:
        case 26:
            EquationsForTrekkerEnDollyOpleggerModule::CalcTractorDollySemiTrailerAxleLoads(
                c, load.LoadWeight, rated, p, tractorFront, tractorRear, front, rear, kingpin);
            t.FrontLoadMass.Item(i).ExtraMass = front;
            t.RearLoadMass.Item(i).ExtraMass = rear;
            t.FifthWheelLoadMass.Item(i).ExtraMass = kingpin;
            break;
        default:
            break;
        }
    }
    return p;
}

void ShareAllLoads(const CurrentVehicle& vehicle, const VehicleLoads& loads) {
    for (std::int32_t i = 1; i <= loads.Count(); ++i)
        ShareLoad(vehicle, loads, i, false);
}

// Item i belongs to load i in each list, so it has to leave them all together. The loads
// themselves are not touched here.
void RemoveFromLists(const CurrentVehicle& vehicle, std::int32_t i) {
    for (LoadMasses* list : vehicle.ShareLists())
        list->Remove(i);
}

std::int32_t FirstLoadX(const CurrentVehicle& vehicle, std::int32_t p, const VehicleLoad& load, bool& moved) {
    const std::int32_t R = vehicle.LeverReference();
    const std::int32_t S = vehicle.FloorStart();
    const std::int32_t E = vehicle.FloorEnd();
    std::int32_t x = Sub32(Add32(Add32(R, Layout::DrawingFrontX), p), load.LoadMiddle);
    moved = false;
    // How far the load can move forward until its front edge meets the floor's start; negative
    // when it already stands out in front. With R 3500, S 4000, p 200 and LoadMiddle 1000 it is
    // -1300, and the load is put at S.
    const std::int32_t room = Sub32(Add32(Sub32(R, S), p), load.LoadMiddle);
    const std::int32_t rear = Add32(Sub32(p, load.LoadMiddle), load.LoadWidth);
    if (room < 0) {
        x = Add32(S, Layout::DrawingFrontX);
        moved = true;
    } else if (rear > E) {
        const std::int32_t over = Sub32(rear, E);
        // Moves forward by the overhang, but no further than the floor's start. With E 12000, an
        // overhang of 2600 and room for 100, the load moves by 100 and still stands out 2500 at
        // the rear.
        x = Sub32(x, std::min(room, over));
        moved = true;
    }
    return x;
}

std::int32_t TelescopeFor(const CurrentVehicle& vehicle, std::int32_t length) {
    if (!vehicle.HasTrailer() || vehicle.ObjectEnd() <= 0)
        return 0;
    // The floor before telescoping, so the result counts from the closed trailer and is not an
    // addition to the present extension.
    const std::int32_t F = vehicle.FloorLength();
    if (F >= length)
        return 0;
    // With a floor of 12500 and 1000 of extension, a load of 13000 needs 500; one of 14000 gets
    // the full 1000 and overhangs by 500.
    return std::min(Sub32(length, F), vehicle.MaxExtension());
}

}  // namespace LoadPlacement
