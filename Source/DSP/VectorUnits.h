// The processor's vector units as the engine's block functions use them.
//
// SSE2 is the baseline of every x86-64 processor; AVX2 versions of the hot
// block functions are chosen at run time when the processor (and the system)
// supports them. Both give the same results to the bit: they do the same IEEE
// operations in the same order, only more lanes at a time, and never a fused
// multiply-add.
#pragma once

#include <cstring>

// The vector helpers below are always inlined into the block function that
// uses them, whose target they take on; no vector crosses a call, so the
// note on the AVX calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define QV_ALWAYS_INLINE inline __attribute__((always_inline))
#define QV_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#define QV_TARGET_AVX2 __attribute__((target("avx2")))

namespace QVDSP {

enum class VectorLevel : int {
  kSSE2 = 0,
  kAVX2 = 1,
};

// The widest level this processor runs.
VectorLevel ProcessorVectorLevel();
// The level the block functions use now: the processor's, or the one a test
// forced (never above the processor's). A relaxed atomic read: safe on the
// audio thread.
VectorLevel ActiveVectorLevel();
// For tests: run the block functions at `level` (held at the processor's
// level when that is lower).
void ForceVectorLevelForTesting(VectorLevel level);
// For tests: back to the processor's level.
void ClearVectorLevelForTesting();

// A vector of `Lanes` elements of T (GCC's generic vectors: element-wise IEEE
// operations that the compiler maps onto the target's vector unit).
template <typename T, int Lanes>
struct Vec {
  typedef T type __attribute__((vector_size(Lanes * sizeof(T))));
};

template <typename V, typename T>
QV_ALWAYS_INLINE V LoadU(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename V, typename T>
QV_ALWAYS_INLINE void StoreU(T* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace QVDSP
