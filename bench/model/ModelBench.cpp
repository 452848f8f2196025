// Sharing loads among the supports: one load at the rated position, and
// re-sharing 50 placed loads as after a vehicle choice or an axle lift, for
// each of the four vehicle kinds.
#include "model/EquationsForAanhangerModule.h"
#include "model/EquationsForBakwagenModule.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"
#include "model/VehicleLoads.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr std::int32_t kDrawingFrontX = 750;
constexpr std::int32_t kPlacedLoads = 50;

Lorry makeLorry() {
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

DrawbarTrailer makeDrawbarTrailer() {
    DrawbarTrailer trailer;
    trailer.VehicleType = 14;
    trailer.FrontAxes.Add(0);
    trailer.FrontAxes.Add(1310);
    for (std::int32_t d : {6000, 7310, 8620})
        trailer.RearAxes.Add(d);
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

void makeTractor(Truck& truck) {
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

void addShareLists(Combination& c) {
    for (std::int32_t i = 0; i < kPlacedLoads; ++i) {
        c.FrontTruck.FrontLoadMass.Add(0);
        c.FrontTruck.RearLoadMass.Add(0);
        c.RearTrailer.FrontLoadMass.Add(0);
        c.RearTrailer.RearLoadMass.Add(0);
        c.RearTrailer.FifthWheelLoadMass.Add(0);
    }
}

Combination makeStandardCombination() {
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

Combination makeDollyCombination() {
    Combination c;
    makeTractor(c.FrontTruck);
    Trailer& trailer = c.RearTrailer;
    trailer.VehicleType = 13;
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

VehicleLoads makePlacedLoads() {
    VehicleLoads loads;
    for (std::int32_t i = 0; i < kPlacedLoads; ++i)
        loads.Add(1, 1200, 1000, 300 + 7 * i, 600, kDrawingFrontX + 1000 + 97 * i, 8000, 100 + i);
    return loads;
}

void BM_LorryRatedShare(benchmark::State& state) {
    const Lorry lorry = makeLorry();
    std::int32_t weight = 0;
    for (auto _ : state) {
        weight = 15000;
        benchmark::DoNotOptimize(weight);
        std::int32_t position = 0, front = 0, rear = 0;
        EquationsForBakwagenModule::CalcLorryAxleLoads(lorry, weight, true, position, front,
                                                      rear);
        benchmark::DoNotOptimize(front + rear + position);
    }
}
BENCHMARK(BM_LorryRatedShare);

void BM_DrawbarTrailerRatedShare(benchmark::State& state) {
    const DrawbarTrailer trailer = makeDrawbarTrailer();
    std::int32_t weight = 0;
    for (auto _ : state) {
        weight = 15000;
        benchmark::DoNotOptimize(weight);
        std::int32_t position = 0, front = 0, rear = 0;
        EquationsForAanhangerModule::CalcDrawbarTrailerAxleLoads(trailer, weight, true,
                                                                position, front, rear);
        benchmark::DoNotOptimize(front + rear + position);
    }
}
BENCHMARK(BM_DrawbarTrailerRatedShare);

void BM_StandardSemiTrailerRatedShare(benchmark::State& state) {
    Combination c = makeStandardCombination();
    std::int32_t weight = 0;
    for (auto _ : state) {
        weight = 20000;
        benchmark::DoNotOptimize(weight);
        std::int32_t position = 0, tf = 0, tr = 0, rear = 0, kingpin = 0;
        EquationsForTrekkerEnStandaardOpleggerModule::CalcTractorSemiTrailerAxleLoads(
            c, weight, true, position, tf, tr, rear, kingpin);
        benchmark::DoNotOptimize(tf + tr + rear + kingpin + position);
    }
}
BENCHMARK(BM_StandardSemiTrailerRatedShare);

void BM_DollySemiTrailerRatedShare(benchmark::State& state) {
    const Combination c = makeDollyCombination();
    std::int32_t weight = 0;
    for (auto _ : state) {
        weight = 20000;
        benchmark::DoNotOptimize(weight);
        std::int32_t position = 0, tf = 0, tr = 0, front = 0, rear = 0, kingpin = 0;
        EquationsForTrekkerEnDollyOpleggerModule::CalcTractorDollySemiTrailerAxleLoads(
            c, weight, true, position, tf, tr, front, rear, kingpin);
        benchmark::DoNotOptimize(tf + tr + front + rear + kingpin + position);
    }
}
BENCHMARK(BM_DollySemiTrailerRatedShare);

// Re-sharing every placed load, as the calculation view does: position from
// the drawing, shares into item i of each share list.
void BM_LorryReshare50(benchmark::State& state) {
    Lorry lorry = makeLorry();
    const VehicleLoads loads = makePlacedLoads();
    for (auto _ : state) {
        for (std::int32_t i = 1; i <= loads.Count(); ++i) {
            const VehicleLoad& load = loads.Item(i);
            std::int32_t position = load.Xpos + load.LoadMiddle - kDrawingFrontX - lorry.VZBak;
            EquationsForBakwagenModule::CalcLorryAxleLoads(lorry, load.LoadWeight, false, position,
                                                          lorry.FrontLoadMass.Item(i).ExtraMass,
                                                          lorry.RearLoadMass.Item(i).ExtraMass);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LorryReshare50);

void BM_DrawbarTrailerReshare50(benchmark::State& state) {
    DrawbarTrailer trailer = makeDrawbarTrailer();
    const VehicleLoads loads = makePlacedLoads();
    for (auto _ : state) {
        for (std::int32_t i = 1; i <= loads.Count(); ++i) {
            const VehicleLoad& load = loads.Item(i);
            std::int32_t position = load.Xpos + load.LoadMiddle - kDrawingFrontX - trailer.HKAV;
            EquationsForAanhangerModule::CalcDrawbarTrailerAxleLoads(trailer, load.LoadWeight, false, position,
                                                                    trailer.FrontLoadMass.Item(i).ExtraMass,
                                                                    trailer.RearLoadMass.Item(i).ExtraMass);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawbarTrailerReshare50);

void BM_StandardSemiTrailerReshare50(benchmark::State& state) {
    Combination c = makeStandardCombination();
    const VehicleLoads loads = makePlacedLoads();
    for (auto _ : state) {
        for (std::int32_t i = 1; i <= loads.Count(); ++i) {
            const VehicleLoad& load = loads.Item(i);
            std::int32_t position = load.Xpos + load.LoadMiddle - kDrawingFrontX - c.FrontTruck.VZHK;
            std::int32_t tf = 0, tr = 0;
            EquationsForTrekkerEnStandaardOpleggerModule::CalcTractorSemiTrailerAxleLoads(
                c, load.LoadWeight, false, position, tf, tr, c.RearTrailer.RearLoadMass.Item(i).ExtraMass,
                c.RearTrailer.FifthWheelLoadMass.Item(i).ExtraMass);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StandardSemiTrailerReshare50);

void BM_DollySemiTrailerReshare50(benchmark::State& state) {
    Combination c = makeDollyCombination();
    const VehicleLoads loads = makePlacedLoads();
    for (auto _ : state) {
        for (std::int32_t i = 1; i <= loads.Count(); ++i) {
            const VehicleLoad& load = loads.Item(i);
            std::int32_t position = load.Xpos + load.LoadMiddle - kDrawingFrontX - c.FrontTruck.VZHK;
            std::int32_t tf = 0, tr = 0;
            Trailer& trailer = c.RearTrailer;
            EquationsForTrekkerEnDollyOpleggerModule::CalcTractorDollySemiTrailerAxleLoads(
                c, load.LoadWeight, false, position, tf, tr, trailer.FrontLoadMass.Item(i).ExtraMass,
                trailer.RearLoadMass.Item(i).ExtraMass, trailer.FifthWheelLoadMass.Item(i).ExtraMass);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DollySemiTrailerReshare50);

}  // namespace
