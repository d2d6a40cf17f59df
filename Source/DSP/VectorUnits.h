// The processor's vector units as the engine's block functions use them.
//
// SSE2 is the baseline of every x86-64 processor; AVX2 versions of the hot
// block functions, and AVX-512 versions of the hottest, are chosen at run
// time when the processor (and the system) supports them. All give the same
// results to the bit: they do the same IEEE operations in the same order,
// only more lanes at a time, and never a fused multiply-add. A block function
// without a version of a level runs the next level below it.
#pragma once

#include <cstring>

// The vector helpers below are always inlined into the block function that
// uses them, whose target they take on; no vector crosses a call, so the
// note on the AVX calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define QV_ALWAYS_INLINE inline __attribute__((always_inline))
#define QV_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#define QV_TARGET_AVX2 __attribute__((target("avx2")))
#define QV_TARGET_AVX512 __attribute__((target("avx512f")))

namespace QVDSP {

enum class VectorLevel : int {
  kSSE2 = 0,
  kAVX2 = 1,
  kAVX512 = 2,  // AVX-512 Foundation, with AVX2 beneath it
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

// Lane moves of a W-lane vector (W = 2, 4 or 8; Reverse and Deinterleave also 16), the index
// tables in one place for every block function.

// The lanes in reverse order.
template <int W, typename V>
QV_ALWAYS_INLINE V Reverse(const V& v) {
  if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 1, 0);
  } else if constexpr (W == 4) {
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
  } else if constexpr (W == 8) {
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
  } else {
    return __builtin_shufflevector(v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  }
}

// v moved up by one lane, the top lane of `last` in lane 0: each lane holds
// the element before it in the sequence last, v.
template <int W, typename V>
QV_ALWAYS_INLINE V ShiftInTop(const V& last, const V& v) {
  if constexpr (W == 2) {
    return __builtin_shufflevector(last, v, 1, 2);
  } else if constexpr (W == 4) {
    return __builtin_shufflevector(last, v, 3, 4, 5, 6);
  } else {
    return __builtin_shufflevector(last, v, 7, 8, 9, 10, 11, 12, 13, 14);
  }
}

// The even and the odd elements of the 2 W elements a, b (a first): the two
// channels of W interleaved frames.
template <int W, typename V>
QV_ALWAYS_INLINE void Deinterleave(const V& a, const V& b, V& even, V& odd) {
  if constexpr (W == 2) {
    even = __builtin_shufflevector(a, b, 0, 2);
    odd = __builtin_shufflevector(a, b, 1, 3);
  } else if constexpr (W == 4) {
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  } else if constexpr (W == 8) {
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
  } else {
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  }
}

}  // namespace QVDSP
