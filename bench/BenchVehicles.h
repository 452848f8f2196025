/*
 * Builds vehicle models from fixed figures, so that repeated runs work on the same data. The lorry
 * and the drawbar trailer each come complete from one function. The two combinations share one
 * tractor routine, set their own trailer figures and then append the share lists. A caller that
 * uses makeTractor alone gets no share lists and has to provide them itself.
 */
#pragma once

// The vehicles the benchmarks share loads on: one of each kind, with share
// lists for 50 placed loads.
#include "model/Combination.h"
#include "model/DrawbarTrailer.h"
#include "model/Lorry.h"

#include <cstdint>

namespace benchvehicles {

// Each share list gets one zero entry per load, so code that places loads on these vehicles has to
// use this same count.
inline constexpr std::int32_t kPlacedLoads = 50;

inline Lorry makeLorry() {
    Lorry lorry;
    lorry.VehicleType = 22;
    lorry.FrontAxes.Add(0);
    lorry.RearAxes.Add(3600);
    lorry.RearAxes.Add(1350);
    lorry.RearAxes.Add(1310);
    lorry.VO = 1300;
    lorry.VZBak = 900;
    lorry.FrontAxLoadEmpty = 6000;
    lorry.FrontAxLoadLoaded = 8000;
    lorry.RearAxLoadEmpty = 5000;
    lorry.RearAxLoadLoaded = 18000;
    for (std::int32_t i = 0; i < kPlacedLoads; ++i) {
        lorry.FrontLoadMass.Add(0);
        lorry.RearLoadMass.Add(0);
    }
    return lorry;
}

inline DrawbarTrailer makeDrawbarTrailer() {
    DrawbarTrailer trailer;
    trailer.VehicleType = 14;
    trailer.FrontAxes.Add(0);
    trailer.FrontAxes.Add(1310);
    for (std::int32_t d : {6000, 7310, 8620})
        trailer.RearAxes.Add(d);
    // Three axles were added and Item counts from 1, so this marks the last one, 8620. It has to
    // follow the loop.
    trailer.RearAxes.Item(3).Lifted = true;
    trailer.HKAV = 2500;
    trailer.FrontAxLoadEmpty = 3000;
    trailer.FrontAxLoadLoaded = 14000;
    trailer.RearAxLoadEmpty = 3500;
    trailer.RearAxLoadLoaded = 16000;
    for (std::int32_t i = 0; i < kPlacedLoads; ++i) {
        trailer.FrontLoadMass.Add(0);
        trailer.RearLoadMass.Add(0);
    }
    return trailer;
}

// Fills a truck in place, because a combination already holds its own as a member. Add appends, so
// the truck must come with empty axle lists.
inline void makeTractor(Truck& truck) {
    truck.VehicleType = 2;
    truck.FrontAxes.Add(0);
    truck.RearAxes.Add(3600);
    truck.RearAxes.Add(1350);
    truck.VO = 1400;
    truck.VZHK = 4400;
    truck.FrontAxLoadEmpty = 5000;
    truck.FrontAxLoadLoaded = 7500;
    truck.RearAxLoadEmpty = 3000;
    truck.RearAxLoadLoaded = 19000;
}

// Covers the trailer's front list for both combinations, even though the standard one adds no
// front axles.
inline void addShareLists(Combination& c) {
    for (std::int32_t i = 0; i < kPlacedLoads; ++i) {
        c.FrontTruck.FrontLoadMass.Add(0);
        c.FrontTruck.RearLoadMass.Add(0);
        c.RearTrailer.FrontLoadMass.Add(0);
        c.RearTrailer.RearLoadMass.Add(0);
        c.RearTrailer.FifthWheelLoadMass.Add(0);
    }
}

inline Combination makeStandardCombination() {
    Combination c;
    makeTractor(c.FrontTruck);
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 9;
    for (std::int32_t d : {7001, 8311, 9621})
        trailer.RearAxes.Add(d);
    trailer.FifthWheelLoadEmpty = 5000;
    trailer.FifthWheelLoadLoaded = 12000;
    trailer.RearAxLoadEmpty = 6000;
    trailer.RearAxLoadLoaded = 24000;
    addShareLists(c);
    return c;
}

inline Combination makeDollyCombination() {
    Combination c;
    makeTractor(c.FrontTruck);
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 13;
    // These two front axles set this trailer apart from the standard one, whose FrontAxes stays
    // empty; the front axle load pair below belongs with them.
    trailer.FrontAxes.Add(1200);
    trailer.FrontAxes.Add(2510);
    for (std::int32_t d : {9000, 10310, 11620})
        trailer.RearAxes.Add(d);
    trailer.FrontAxLoadEmpty = 4000;
    trailer.FrontAxLoadLoaded = 10000;
    trailer.FifthWheelLoadEmpty = 3000;
    trailer.FifthWheelLoadLoaded = 9000;
    trailer.RearAxLoadEmpty = 5000;
    trailer.RearAxLoadLoaded = 24000;
    addShareLists(c);
    return c;
}

}  // namespace benchvehicles
