/*
 * Fills vehicle records with fixed dimensions and axle loads from which expected print positions
 * can be worked out by hand. Motor vehicles give each rear axle as a step from the axle before it,
 * while trailers give running distances from the kingpin. The functions add axles and set only the
 * fields they name, so they expect a freshly constructed vehicle.
 */
#pragma once

// Vehicles of the printout tests, also printed by the print benchmark.
#include "model/Combination.h"

#include <cstdint>
#include <initializer_list>

namespace printouttest {

// Appends in list order; axles already in the set stay, so filling the same vehicle twice would
// double them.
inline void addAxles(Axes& set, std::initializer_list<std::int32_t> distances) {
    for (std::int32_t d : distances)
        set.Add(d, "");
}

// Tractor 4x2: front axle group 2400 ahead of the kingpin, theoretical
// wheelbase 3750.
inline void tractor4x2(Truck& t) {
    t.VehicleCode = "TR-01";
    t.VehicleName = "Tractor 4x2";
    t.VehicleType = 1;
    addAxles(t.FrontAxes, {0});
    addAxles(t.RearAxes, {3750});
    t.VO = 1400;
    // Measured from the front end: 3800 less the overhang VO of 1400 gives the 2400 between front
    // axle and kingpin.
    t.VZHK = 3800;
    t.FrontAxLoadEmpty = 6000;
    t.FrontAxLoadLoaded = 7500;
    t.RearAxLoadEmpty = 3000;
    t.RearAxLoadLoaded = 11500;
}

// Flat semi-trailer, three rear axles centred 7500 behind the kingpin.
inline void flatSemiTrailer(Trailer& t) {
    t.VehicleCode = "SE-09";
    t.VehicleName = "Flat trailer";
    t.VehicleType = 9;
    // Behind this tractor the first axle stands 3800 + 6190 = 9990 from the front end.
    addAxles(t.RearAxes, {6190, 7500, 8810});
    t.VO = 1600;
    t.HKAZMin = 10000;
    // Equal minimum and maximum mean no telescoping, hence the same rear axle load empty and
    // extended.
    t.HKAZMax = 10000;
    t.FifthWheelLoadEmpty = 4000;
    t.FifthWheelLoadLoaded = 15000;
    t.RearAxLoadEmpty = 5000;
    t.RearAxLoadExtended = 5000;
    t.RearAxLoadLoaded = 27000;
}

// Interdolly semi-trailer that telescopes, tractor 6x2 in front.
inline void interdollyCombination(Combination& c) {
    Truck& t = c.FrontTruck;
    t.VehicleCode = "TR-02";
    t.VehicleName = "Tractor 6x2";
    t.VehicleType = 2;
    addAxles(t.FrontAxes, {0});
    // The last tractor axle stands 1400 + 3300 + 1350 = 6050 behind the front end.
    addAxles(t.RearAxes, {3300, 1350});
    t.VO = 1400;
    t.VZHK = 4900;
    t.FrontAxLoadEmpty = 6200;
    t.FrontAxLoadLoaded = 8000;
    t.RearAxLoadEmpty = 4400;
    t.RearAxLoadLoaded = 19000;
    Trailer& s = c.RearTrailer;
    s.VehicleCode = "SE-13";
    s.VehicleName = "Interdolly";
    s.VehicleType = 13;
    s.VO = 1600;
    s.Neck = 3000;
    s.VAS = 2800;
    s.Bed = 5000;
    s.HKAZMin = 16500;
    s.HKAZMax = 20500;
    // The trailer now ends 16500 + 2500 = 19000 behind the kingpin, 1500 short of its maximum.
    s.Extended = 2500;
    addAxles(s.FrontAxes, {3900, 5200});
    // Distances of the closed trailer; the extension comes on top, so the first rear axle stands
    // at 12500 + 2500 = 15000.
    addAxles(s.RearAxes, {12500, 13860, 15220});
    s.FrontAxLoadEmpty = 5000;
    s.FrontAxLoadLoaded = 18000;
    s.FifthWheelLoadEmpty = 4500;
    s.FifthWheelLoadLoaded = 15000;
    s.RearAxLoadEmpty = 5800;
    s.RearAxLoadExtended = 6600;
    s.RearAxLoadLoaded = 27000;
}

// Heavy 6x4 tractor with a low-bed semi-trailer on a jeep dolly (2 + 3
// axles), as the sample data have them.
inline void jeepDollyBehind6x4(Combination& c) {
    Truck& t = c.FrontTruck;
    t.VehicleCode = "TR-04";
    t.VehicleName = "Tractor 6x4";
    t.VehicleType = 4;
    addAxles(t.FrontAxes, {0});
    addAxles(t.RearAxes, {3200, 1400});
    t.VO = 1450;
    t.VZHK = 4400;
    t.FrontAxLoadEmpty = 7000;
    t.FrontAxLoadLoaded = 9000;
    t.RearAxLoadEmpty = 5000;
    t.RearAxLoadLoaded = 19000;
    Trailer& s = c.RearTrailer;
    s.VehicleCode = "SE-12";
    s.VehicleName = "Low bed on a jeep dolly";
    s.VehicleType = 12;
    s.VO = 1000;
    s.Neck = 4500;
    s.Bed = 6000;
    s.HKAZMin = 15000;
    // Fixed length; the last axle at 13320 leaves 1680 to the rear end.
    s.HKAZMax = 15000;
    addAxles(s.FrontAxes, {3000, 4400});
    addAxles(s.RearAxes, {10600, 11960, 13320});
    s.FrontAxLoadEmpty = 4500;
    s.FrontAxLoadLoaded = 18000;
    s.FifthWheelLoadEmpty = 1500;
    s.FifthWheelLoadLoaded = 8000;
    s.RearAxLoadEmpty = 7000;
    s.RearAxLoadExtended = 7000;
    s.RearAxLoadLoaded = 27000;
}

}  // namespace printouttest
