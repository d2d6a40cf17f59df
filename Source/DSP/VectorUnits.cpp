#include "VectorUnits.h"

#include <atomic>

namespace QVDSP {
namespace {

VectorLevel Detect() {
  __builtin_cpu_init();
  // The checks include the system's support of the registers' state.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2")) return VectorLevel::kAVX512;
  return __builtin_cpu_supports("avx2") ? VectorLevel::kAVX2 : VectorLevel::kSSE2;
}

// Found once when the library loads, so that the audio thread never runs the
// detection (nor a guarded static initialisation).
const VectorLevel gProcessorLevel = Detect();
std::atomic<int> gActiveLevel{static_cast<int>(gProcessorLevel)};

}  // namespace

VectorLevel ProcessorVectorLevel() { return gProcessorLevel; }

VectorLevel ActiveVectorLevel() { return static_cast<VectorLevel>(gActiveLevel.load(std::memory_order_relaxed)); }

void ForceVectorLevelForTesting(VectorLevel level) {
  const int wanted = static_cast<int>(level);
  const int limit = static_cast<int>(gProcessorLevel);
  gActiveLevel.store(wanted < limit ? wanted : limit, std::memory_order_relaxed);
}

void ClearVectorLevelForTesting() { gActiveLevel.store(static_cast<int>(gProcessorLevel), std::memory_order_relaxed); }

}  // namespace QVDSP
