#include "CombBank.h"

#include <algorithm>
#include <cstdint>

#include "VectorUnits.h"

namespace QVDSP {
namespace {

constexpr double kTinyState = 1e-34;

template <typename T>
inline T FlushTinyState(T v) {
  return (v > T(-kTinyState) && v < T(kTinyState)) ? T(0) : v;
}

// Samples per chunk at most (the scratch holds one chunk per comb).
constexpr long kChunk = 128;
// Vectors of combs whose recursions run side by side, so that one vector's
// recursion does not wait on its own previous step alone.
constexpr int kPacks = 2;

template <typename T, int W>
using VecT = typename Vec<T, W>::type;

// A list of lane indices for __builtin_shufflevector (GCC and clang alike),
// which takes its indices as constants.
template <int... I>
struct Lanes {};

// Exchanges the off-diagonal blocks of size h of the rows a and a + h.
template <typename T, int W, int... Lo, int... Hi>
QV_ALWAYS_INLINE void SwapBlocks(VecT<T, W>& a, VecT<T, W>& b, Lanes<Lo...>, Lanes<Hi...>) {
  const VecT<T, W> x = __builtin_shufflevector(a, b, Lo...);
  const VecT<T, W> y = __builtin_shufflevector(a, b, Hi...);
  a = x;
  b = y;
}

// Transposes a W x W block held as W row vectors.
template <typename T, int W>
QV_ALWAYS_INLINE void Transpose(VecT<T, W>* r) {
  if constexpr (W == 2) {
    SwapBlocks<T, W>(r[0], r[1], Lanes<0, 2>{}, Lanes<1, 3>{});
  } else if constexpr (W == 4) {
    using lo2 = Lanes<0, 1, 4, 5>;
    using hi2 = Lanes<2, 3, 6, 7>;
    SwapBlocks<T, W>(r[0], r[2], lo2{}, hi2{});
    SwapBlocks<T, W>(r[1], r[3], lo2{}, hi2{});
    using lo1 = Lanes<0, 4, 2, 6>;
    using hi1 = Lanes<1, 5, 3, 7>;
    SwapBlocks<T, W>(r[0], r[1], lo1{}, hi1{});
    SwapBlocks<T, W>(r[2], r[3], lo1{}, hi1{});
  } else {
    using lo4 = Lanes<0, 1, 2, 3, 8, 9, 10, 11>;
    using hi4 = Lanes<4, 5, 6, 7, 12, 13, 14, 15>;
    SwapBlocks<T, W>(r[0], r[4], lo4{}, hi4{});
    SwapBlocks<T, W>(r[1], r[5], lo4{}, hi4{});
    SwapBlocks<T, W>(r[2], r[6], lo4{}, hi4{});
    SwapBlocks<T, W>(r[3], r[7], lo4{}, hi4{});
    using lo2 = Lanes<0, 1, 8, 9, 4, 5, 12, 13>;
    using hi2 = Lanes<2, 3, 10, 11, 6, 7, 14, 15>;
    SwapBlocks<T, W>(r[0], r[2], lo2{}, hi2{});
    SwapBlocks<T, W>(r[1], r[3], lo2{}, hi2{});
    SwapBlocks<T, W>(r[4], r[6], lo2{}, hi2{});
    SwapBlocks<T, W>(r[5], r[7], lo2{}, hi2{});
    using lo1 = Lanes<0, 8, 2, 10, 4, 12, 6, 14>;
    using hi1 = Lanes<1, 9, 3, 11, 5, 13, 7, 15>;
    SwapBlocks<T, W>(r[0], r[1], lo1{}, hi1{});
    SwapBlocks<T, W>(r[2], r[3], lo1{}, hi1{});
    SwapBlocks<T, W>(r[4], r[5], lo1{}, hi1{});
    SwapBlocks<T, W>(r[6], r[7], lo1{}, hi1{});
  }
}

// Where a comb stands in its loop buffer and its ring.
template <typename T>
struct Cursor {
  T* pos;
  long left;
  T* rd;
};

// Runs a comb's cursor over `len` samples in pieces that end at a wrap of the
// loop buffer or of the ring, calling piece(offset, pos, rd, count).
template <typename T, typename Piece>
QV_ALWAYS_INLINE void Walk(const CComb<T>& c, Cursor<T>& at, long len, Piece&& piece) {
  long j = 0;
  while (j < len) {
    if (at.left <= 0) {
      at.pos = c.buffer;
      at.left = c.delay;
    }
    const long ringLeft = static_cast<long>(at.rd - c.ring) + 1;
    const long run = std::min(std::min(at.left, ringLeft), len - j);
    piece(j, at.pos, at.rd, run);
    j += run;
    at.pos += run;
    at.left -= run;
    at.rd -= run;
    if (at.rd < c.ring) at.rd += c.ringLength;
    if (at.left == 0) {
      at.pos = c.buffer;
      at.left = c.delay;
    }
  }
}

// One comb over one chunk: adds the loop output y to out and writes the loop
// input x * gain + y (formed in double) to u, along time.
template <typename T, int W>
QV_ALWAYS_INLINE void LoopInputs(const CComb<T>& c, Cursor<T> at, double gain, T* out, T* u, long len) {
  using V = VecT<T, W>;
  using VD = typename Vec<double, W>::type;
  Walk(c, at, len, [&](long j, T* pos, T* rd, long run) QV_ALWAYS_INLINE_LAMBDA {
    T* const o = out + j;
    T* const uj = u + j;
    long s = 0;
    for (; s + W <= run; s += W) {
      const V y = LoadU<V>(pos + s);
      StoreU(o + s, LoadU<V>(o + s) + y);
      const V x = Reverse<W>(LoadU<V>(rd - s - (W - 1)));
      if constexpr (sizeof(T) == sizeof(double)) {
        StoreU(uj + s, x * gain + y);
      } else {
        const VD sum = __builtin_convertvector(x, VD) * gain + __builtin_convertvector(y, VD);
        StoreU(uj + s, __builtin_convertvector(sum, V));
      }
    }
    for (; s < run; ++s) {
      const T y = pos[s];
      o[s] += y;
      uj[s] = static_cast<T>(static_cast<double>(rd[-s]) * gain + static_cast<double>(y));
    }
  });
}

// Stores the chunk's new loop values and moves the comb's cursor on.
template <typename T>
QV_ALWAYS_INLINE void StoreLoop(const CComb<T>& c, Cursor<T>& at, const T* w, long len) {
  Walk(c, at, len, [&](long j, T* pos, T*, long run) QV_ALWAYS_INLINE_LAMBDA { std::copy(w + j, w + j + run, pos); });
}

// Up to kPacks x W combs over n samples.
template <typename T, int W>
QV_ALWAYS_INLINE void RunGroup(const CombLane<T>* lanes, int count, long n) {
  using V = VecT<T, W>;
  constexpr int L = kPacks * W;
  alignas(64) T S[L][kChunk];
  Cursor<T> at[L];
  // Coefficients and states lane by lane (idle lanes zero), then as vectors
  // that stay in registers.
  alignas(64) T ck0[L] = {}, ck1[L] = {}, ck2[L] = {}, ce1[L] = {}, ce2[L] = {}, cs1[L] = {}, cs2[L] = {};
  long shortest = kChunk;
  for (int g = 0; g < L; ++g) {
    if (g >= count) {
      std::fill(S[g], S[g] + kChunk, T(0));  // idle lanes run on silence
      continue;
    }
    const CComb<T>& c = *lanes[g].comb;
    at[g] = {c.position, c.remaining, c.ringRead};
    ck0[g] = c.c0;
    ck1[g] = c.c1;
    ck2[g] = c.c2;
    ce1[g] = c.d1;
    ce2[g] = c.d2;
    cs1[g] = c.state1;
    cs2[g] = c.state2;
    shortest = std::min<long>(shortest, c.delay);
  }
  V k0[kPacks], k1[kPacks], k2[kPacks], e1[kPacks], e2[kPacks], s1[kPacks], s2[kPacks];
#pragma GCC unroll 4
  for (int p = 0; p < kPacks; ++p) {
    k0[p] = LoadU<V>(ck0 + p * W);
    k1[p] = LoadU<V>(ck1 + p * W);
    k2[p] = LoadU<V>(ck2 + p * W);
    e1[p] = LoadU<V>(ce1 + p * W);
    e2[p] = LoadU<V>(ce2 + p * W);
    s1[p] = LoadU<V>(cs1 + p * W);
    s2[p] = LoadU<V>(cs2 + p * W);
  }
  shortest = std::max(shortest, 1L);

  for (long i = 0; i < n;) {
    const long len = std::min(n - i, shortest);
    for (int g = 0; g < count; ++g) {
      const CComb<T>& c = *lanes[g].comb;
      LoopInputs<T, W>(c, at[g], c.inputGain, lanes[g].out + i, S[g], len);
    }
    // The damping recursion, one comb per lane.
    long t = 0;
    for (; t + W <= len; t += W) {
      V r[kPacks][W];
#pragma GCC unroll 4
      for (int p = 0; p < kPacks; ++p) {
#pragma GCC unroll 8
        for (int e = 0; e < W; ++e) r[p][e] = LoadU<V>(&S[p * W + e][t]);
        Transpose<T, W>(r[p]);
      }
#pragma GCC unroll 8
      for (int e = 0; e < W; ++e) {
#pragma GCC unroll 4
        for (int p = 0; p < kPacks; ++p) {
          const V v = r[p][e] - e1[p] * s1[p] - e2[p] * s2[p];
          r[p][e] = -(k0[p] * v + k1[p] * s1[p] + k2[p] * s2[p]);
          s2[p] = s1[p];
          s1[p] = v;
        }
      }
#pragma GCC unroll 4
      for (int p = 0; p < kPacks; ++p) {
        Transpose<T, W>(r[p]);
#pragma GCC unroll 8
        for (int e = 0; e < W; ++e) StoreU(&S[p * W + e][t], r[p][e]);
      }
    }
    for (; t < len; ++t) {
#pragma GCC unroll 4
      for (int p = 0; p < kPacks; ++p) {
        V u;
#pragma GCC unroll 8
        for (int e = 0; e < W; ++e) u[e] = S[p * W + e][t];
        const V v = u - e1[p] * s1[p] - e2[p] * s2[p];
        const V w = -(k0[p] * v + k1[p] * s1[p] + k2[p] * s2[p]);
        s2[p] = s1[p];
        s1[p] = v;
#pragma GCC unroll 8
        for (int e = 0; e < W; ++e) S[p * W + e][t] = w[e];
      }
    }
    for (int g = 0; g < count; ++g) StoreLoop(*lanes[g].comb, at[g], S[g], len);
    i += len;
  }

#pragma GCC unroll 4
  for (int p = 0; p < kPacks; ++p) {
    StoreU(cs1 + p * W, s1[p]);
    StoreU(cs2 + p * W, s2[p]);
  }
  for (int g = 0; g < count; ++g) {
    CComb<T>& c = *lanes[g].comb;
    c.position = at[g].pos;
    c.remaining = at[g].left;
    c.ringRead = at[g].rd;
    c.state1 = FlushTinyState<T>(cs1[g]);
    c.state2 = FlushTinyState<T>(cs2[g]);
    c.cleared = false;
  }
}

template <typename T>
void RunGroupsSSE2(const CombLane<T>* lanes, int count, long n) {
  constexpr int W = 16 / sizeof(T);
  for (int k = 0; k < count; k += kPacks * W) RunGroup<T, W>(lanes + k, std::min(count - k, kPacks * W), n);
}

template <typename T>
QV_TARGET_AVX2 void RunGroupsAVX2(const CombLane<T>* lanes, int count, long n) {
  constexpr int W = 32 / sizeof(T);
  for (int k = 0; k < count; k += kPacks * W) RunGroup<T, W>(lanes + k, std::min(count - k, kPacks * W), n);
}

}  // namespace

template <typename T>
void RunCombBank(const CombLane<T>* lanes, int count, long n, CombLane<T>* active) {
  if (n <= 0) {
    // Only what a comb's block function does before its loop.
    for (int k = 0; k < count; ++k) lanes[k].comb->Do3BandComb(lanes[k].out, n);
    return;
  }
  const int m = CollectActiveCombs(lanes, count, active);
  if (ActiveVectorLevel() == VectorLevel::kAVX2) {
    RunGroupsAVX2(active, m, n);
  } else {
    RunGroupsSSE2(active, m, n);
  }
}

template void RunCombBank<float>(const CombLane<float>*, int, long, CombLane<float>*);
template void RunCombBank<double>(const CombLane<double>*, int, long, CombLane<double>*);

}  // namespace QVDSP
