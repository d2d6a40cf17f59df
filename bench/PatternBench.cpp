// Early-reflection unit per sample: the diffusion stages and the pattern taps,
// for the 32-bit and the 64-bit engine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Pattern.h"

namespace {

// Arguments: room type, density (percent). Pattern 4 has 20 rows, pattern 7
// one; density 100 runs all three diffusion stages, 0 none.
template <typename T>
void BM_PatternTaps(benchmark::State& state) {
  constexpr long kBlock = 256;
  auto unit = std::make_unique<CPattern<T>>();
  unit->set_ReflectionPattern(static_cast<int>(state.range(0)));
  unit->set_RoomSize(0.6);
  unit->set_Density(state.range(1) / 100.0);
  unit->set_BlockSize(kBlock);
  std::vector<T> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  for (long i = 0; i < kBlock; ++i) {
    inL[i] = static_cast<T>(std::sin(0.05 * i));
    inR[i] = static_cast<T>(std::cos(0.07 * i));
  }
  for (auto _ : state) {
    unit->DoPattern(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);  // samples (stereo frames)
}

void patternArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"type", "density"});
  b->Args({4, 100});
  b->Args({4, 0});
  b->Args({0, 100});
  b->Args({7, 100});
}

BENCHMARK_TEMPLATE(BM_PatternTaps, float)->Apply(patternArgs);
BENCHMARK_TEMPLATE(BM_PatternTaps, double)->Apply(patternArgs);

}  // namespace

BENCHMARK_MAIN();
