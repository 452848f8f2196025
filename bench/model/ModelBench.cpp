// Sharing one load at the rated position among the supports, for each of
// the four vehicle kinds. Re-sharing all placed loads goes through the
// calculation view's routine: bench/calcview.
#include "model/EquationsForAanhangerModule.h"
#include "model/EquationsForBakwagenModule.h"
#include "model/EquationsForTrekkerEnDollyOpleggerModule.h"
#include "model/EquationsForTrekkerEnStandaardOpleggerModule.h"

#include "BenchVehicles.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace benchvehicles;

// Times how fast one load is shared among the supports of a lorry, a drawbar trailer and two
// tractor combinations. Each benchmark builds its vehicle once, outside the timed loop, then calls
// the routine of one equations module and reads the answers from the variables it passed in. The
// four benchmarks share no state, so they can run alone or in any order.
void BM_LorryRatedShare(benchmark::State& state) {
    const Lorry lorry = makeLorry();
    std::int32_t weight = 0;
    for (auto _ : state) {
        // Set anew in every pass, so that a pass starts from 15000 whatever the call before it
        // did.
        weight = 15000;
        // Hides the constant from the optimizer, which could otherwise work out part of the split
        // at compile time.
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
        // One sum that depends on all three outputs keeps the compiler from dropping the call, or
        // part of it, as unused.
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
        // front is the output this routine has beyond those of the standard semi-trailer; all six
        // go into the sum below, so none can be optimized away.
        std::int32_t position = 0, tf = 0, tr = 0, front = 0, rear = 0, kingpin = 0;
        EquationsForTrekkerEnDollyOpleggerModule::CalcTractorDollySemiTrailerAxleLoads(
            c, weight, true, position, tf, tr, front, rear, kingpin);
        benchmark::DoNotOptimize(tf + tr + front + rear + kingpin + position);
    }
}
BENCHMARK(BM_DollySemiTrailerRatedShare);

}  // namespace
