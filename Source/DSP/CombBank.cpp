#include "CombBank.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "VectorUnits.h"

namespace QVDSP {
namespace {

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
  } else if constexpr (W == 16) {
    using V = VecT<T, W>;
    // Pairs of rows interleaved element by element, then pairs of those
    // two elements at a time: each 16-byte block k of u[q][j] holds column
    // 4k + j of the rows 4q to 4q + 3.
    V u[4][4];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const V* const x = r + 4 * q;
      const V t0 = __builtin_shufflevector(x[0], x[1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
      const V t1 = __builtin_shufflevector(x[0], x[1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
      const V t2 = __builtin_shufflevector(x[2], x[3], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
      const V t3 = __builtin_shufflevector(x[2], x[3], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
      u[q][0] = __builtin_shufflevector(t0, t2, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
      u[q][1] = __builtin_shufflevector(t0, t2, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
      u[q][2] = __builtin_shufflevector(t1, t3, 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
      u[q][3] = __builtin_shufflevector(t1, t3, 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    }
    // Then the 16-byte blocks, a 4 x 4 transpose for each j: row 4k + j
    // gathers block k of u[0..3][j].
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const V w0 = __builtin_shufflevector(u[0][j], u[1][j], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
      const V w1 = __builtin_shufflevector(u[0][j], u[1][j], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
      const V w2 = __builtin_shufflevector(u[2][j], u[3][j], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
      const V w3 = __builtin_shufflevector(u[2][j], u[3][j], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
      r[j] = __builtin_shufflevector(w0, w2, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
      r[4 + j] = __builtin_shufflevector(w0, w2, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
      r[8 + j] = __builtin_shufflevector(w1, w3, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
      r[12 + j] = __builtin_shufflevector(w1, w3, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
    }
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

template <typename T>
using Cursor = CombCursor<T>;

// A comb's kernel state (CComb::KernelState).
template <typename T>
using Kernel = typename CComb<T>::KernelState;

// Runs a comb's cursor over `len` samples in pieces that end at a wrap of the
// loop buffer or of the ring, calling piece(offset, pos, rd, count).
template <typename T, typename Piece>
QV_ALWAYS_INLINE void Walk(const Kernel<T>& c, Cursor<T>& at, long len, Piece&& piece) {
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

// The stretches of a comb's loop buffer that one chunk reads and then
// writes: a chunk is no longer than any loop delay and much shorter than the
// rings, so it wraps the loop buffer and the ring at most once each.
template <typename T>
struct Pieces {
  static constexpr int kMost = 3;
  T* pos[kMost];
  long offset[kMost];
  long run[kMost];
  int count;
};

// How far ahead of a comb's loop position and ring read the loop asks for
// the lines: a short block touches a few lines of each of some fifty
// stretches, too briefly for the processor to fetch ahead on its own (64
// measured best: 32 comes too late for 32-frame blocks). Offset gives the
// address that far on, as an address only: it may lie past the buffer,
// where asking does nothing. The ring's lines are asked for only as far as
// the second-level cache (locality 2): in the first they push out, between
// short blocks, lines the rest of the engine and the loop buffers need
// (measured 2 to 3 % less CPU for the engine at 32- and 64-frame blocks,
// none at 512; the loop buffers' lines there too, or the ring's only into
// the third level, or farther ahead, cost more).
constexpr long kAhead = 64;
template <typename T>
QV_ALWAYS_INLINE const void* Offset(const T* p, long k) {
  return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) +
                                       static_cast<std::uintptr_t>(k) * sizeof(T));
}

// One stretch of one comb in which neither its loop buffer nor its ring
// wraps: adds the loop output y (from pos) to o and writes the loop input
// x * gain + y (x read down the ring from rd; formed in double) to u.
// `Whole`: run is a positive multiple of W (no sample by sample rest).
template <typename T, int W, bool Whole = false>
QV_ALWAYS_INLINE void LoopPiece(const T* pos, const T* rd, double gain, T* o, T* u, long run) {
  using V = VecT<T, W>;
  using VD = typename Vec<double, W>::type;
  const auto step = [&](long s) QV_ALWAYS_INLINE_LAMBDA {
    __builtin_prefetch(Offset(pos + s, kAhead), 1, 3);
    __builtin_prefetch(Offset(rd - s, -kAhead), 0, 2);
    const V y = LoadU<V>(pos + s);
    StoreU(o + s, LoadU<V>(o + s) + y);
    const V x = Reverse<W>(LoadU<V>(rd - s - (W - 1)));
    if constexpr (sizeof(T) == sizeof(double)) {
      StoreU(u + s, x * gain + y);
    } else {
      const VD sum = __builtin_convertvector(x, VD) * gain + __builtin_convertvector(y, VD);
      if constexpr (W >= 8) {
        // The sum's halves narrowed and stored apart: no lane move joins
        // them (the bank's loop waits most on the unit that moves and
        // converts lanes).
        typedef T HalfV __attribute__((vector_size(sizeof(V) / 2)));
        typedef double HalfD __attribute__((vector_size(sizeof(V))));
        HalfD half[2];
        std::memcpy(half, &sum, sizeof sum);
        StoreU(u + s, __builtin_convertvector(half[0], HalfV));
        StoreU(u + s + W / 2, __builtin_convertvector(half[1], HalfV));
      } else {
        StoreU(u + s, __builtin_convertvector(sum, V));
      }
    }
  };
  if constexpr (Whole) {
    // At least one vector: no test before the first.
    long s = 0;
    do {
      step(s);
      s += W;
    } while (s < run);
    return;
  }
  long s = 0;
  for (; s + W <= run; s += W) step(s);
  for (; s < run; ++s) {
    const T y = pos[s];
    o[s] += y;
    u[s] = static_cast<T>(static_cast<double>(rd[-s]) * gain + static_cast<double>(y));
  }
}

// One comb over one chunk that wraps its loop buffer or its ring: LoopPiece
// for each stretch between the wraps; moves the comb's cursor on and notes
// the stretches of the loop buffer for StoreLoop.
template <typename T, int W>
QV_ALWAYS_INLINE void LoopInputs(const Kernel<T>& c, Cursor<T>& at, double gain, T* out, T* u, long len,
                                 Pieces<T>& pieces) {
  pieces.count = 0;
  Walk(c, at, len, [&](long j, T* pos, T* rd, long run) QV_ALWAYS_INLINE_LAMBDA {
    const int p = pieces.count++;
    pieces.pos[p] = pos;
    pieces.offset[p] = j;
    pieces.run[p] = run;
    LoopPiece<T, W>(pos, rd, gain, out + j, u + j, run);
  });
}

// Stores the chunk's new loop values where LoopInputs read the old ones.
template <typename T, int W>
QV_ALWAYS_INLINE void StoreLoop(const Pieces<T>& pieces, const T* w) {
  using V = VecT<T, W>;
  for (int p = 0; p < pieces.count; ++p) {
    const T* const from = w + pieces.offset[p];
    T* const to = pieces.pos[p];
    const long run = pieces.run[p];
    long s = 0;
    for (; s + W <= run; s += W) {
      V v = LoadU<V>(from + s);
      // Kept a loop of vector moves: as a library call the copy of a short
      // chunk costs more than the copy itself. (clang refuses a 32-byte
      // register operand outside an AVX function, and keeps the loop anyway.)
#if !defined(__clang__)
      __asm__("" : "+x"(v));
#endif
      StoreU(to + s, v);
    }
    for (; s < run; ++s) to[s] = from[s];
  }
}

// Tiny damping states to zero, lane by lane as CComb::StoreKernelState
// flushes them (so that storing the result there changes nothing). In place:
// a 64-byte vector passed by value to a function without AVX-512 would take
// the compiler's note on the calling convention.
template <typename V>
QV_ALWAYS_INLINE void FlushTinyLanes(V& v) {
  using E = decltype(v[0] + v[0]);
  if constexpr (sizeof(V) == 64) {
    // In halves: a 64-byte vector's comparison gives a mask register, which
    // the compiler turns back into lanes one at a time.
    typedef E Half __attribute__((vector_size(32)));
    Half h[2];
    std::memcpy(h, &v, sizeof v);
    FlushTinyLanes(h[0]);
    FlushTinyLanes(h[1]);
    std::memcpy(&v, h, sizeof v);
  } else {
    const V tiny = V{} + static_cast<E>(1e-34);
    const auto inside = (v > -tiny) & (v < tiny);
    std::remove_const_t<decltype(inside)> bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= ~inside;
    std::memcpy(&v, &bits, sizeof v);
  }
}

// The samples a lane runs from `at` before its loop buffer or its ring wraps,
// less one: a chunk of up to this many samples wraps neither.
template <typename T>
QV_ALWAYS_INLINE long Room(const Kernel<T>& c, const Cursor<T>& at) {
  return std::min(at.left - 1, static_cast<long>(at.rd - c.ring));
}

// A position as a number, to compare it with a limit without forming a
// pointer past the buffer.
template <typename T>
QV_ALWAYS_INLINE std::uintptr_t Address(const T* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// The samples from a loop position until it returns to the buffer start.
template <typename T>
QV_ALWAYS_INLINE long Left(const Kernel<T>& c, const T* pos) {
  return static_cast<long>(c.buffer + c.delay - pos);
}

// Gives the combs lent to a group's lanes their moving part back.
template <typename T>
QV_ALWAYS_INLINE void ReturnLent(CombGroupKeep<T>& k) {
  for (int g = 0; g < k.count; ++g) k.comb[g]->ReturnMovingState(&k.lane[g].pos);
}

// Whether `keep` holds the group of these lanes as the combs stand now.
template <typename T>
QV_ALWAYS_INLINE bool Kept(const CombGroupKeep<T>& keep, const CombLane<T>* lanes, int count) {
  if (keep.count != count) return false;
  for (int g = 0; g < count; ++g) {
    if (keep.comb[g] != lanes[g].comb || keep.out[g] != lanes[g].out ||
        keep.revision[g] != lanes[g].comb->get_Revision())
      return false;
  }
  return true;
}

// Up to P x W combs over n samples (P vectors of W lanes). With `keep` the
// group's lane-order state comes from there when it still holds (known when
// `unchanged`: no comb changed since the block that kept it), and goes there
// at the end.
template <typename T, int W, int P>
QV_ALWAYS_INLINE void RunGroup(const CombLane<T>* lanes, int count, long n, CombGroupKeep<T>* keep,
                              bool unchanged) {
  using V = VecT<T, W>;
  constexpr int L = P * W;
  static_assert(L <= CombGroupKeep<T>::kLanes, "a group fits what the bank keeps");
  static_assert(L <= 32, "a lane's bit in `split`");
  alignas(64) T S[L][kChunk];
  Pieces<T> pieces[L];
  CombGroupKeep<T> local;
  CombGroupKeep<T>& k = keep ? *keep : local;
  // A kept group's kernels and lanes are used where they are kept.
  const Kernel<T>** const kernel = k.kernel;
  CombLaneRun<T>* const lane = k.lane;
  // Idle lanes run on silence; a chunk reads no further than n.
  for (int g = count; g < L; ++g) std::fill(S[g], S[g] + std::min(n, kChunk), T(0));
  long shortest;
  const bool kept = keep && (unchanged ? k.count == count : Kept(k, lanes, count));
  if (kept) {
    shortest = k.shortest;
  } else {
    // The combs lent to this group's lanes take their moving part back
    // before the lanes hold other combs.
    if (keep) ReturnLent(k);
    // Coefficients and states lane by lane (idle lanes zero), then as
    // vectors that stay in registers.
    shortest = kChunk;
    for (int g = 0; g < L; ++g) {
      if (g >= count) {
        k.k0[g] = k.k1[g] = k.k2[g] = k.e1[g] = k.e2[g] = k.s1[g] = k.s2[g] = T(0);
        continue;
      }
      const Kernel<T>& c = *(kernel[g] = &lanes[g].comb->LoadKernelState());
      const Cursor<T> at{c.position, c.remaining, c.ringRead};
      lane[g] = {at.pos, at.rd, at.pos + Room(c, at), lanes[g].out, c.inputGain};
      k.k0[g] = c.c0;
      k.k1[g] = c.c1;
      k.k2[g] = c.c2;
      k.e1[g] = c.d1;
      k.e2[g] = c.d2;
      k.s1[g] = c.state1;
      k.s2[g] = c.state2;
      k.comb[g] = lanes[g].comb;
      k.out[g] = lanes[g].out;
      shortest = std::min<long>(shortest, c.delay);
    }
    shortest = std::max(shortest, 1L);
    k.shortest = shortest;
    k.count = 0;  // filled in at the end
  }
  V k0[P], k1[P], k2[P], e1[P], e2[P], s1[P], s2[P];
#pragma GCC unroll 4
  for (int p = 0; p < P; ++p) {
    k0[p] = LoadU<V>(k.k0 + p * W);
    k1[p] = LoadU<V>(k.k1 + p * W);
    k2[p] = LoadU<V>(k.k2 + p * W);
    e1[p] = LoadU<V>(k.e1 + p * W);
    e2[p] = LoadU<V>(k.e2 + p * W);
    s1[p] = LoadU<V>(k.s1 + p * W);
    s2[p] = LoadU<V>(k.s2 + p * W);
  }

  // Where the recursion stores each lane's new loop values: straight into
  // the loop buffer when the chunk's stretch of it is one piece, else the
  // scratch, which StoreLoop then copies out (idle lanes: the scratch).
  T* dst[L];
  for (int g = count; g < L; ++g) dst[g] = S[g];
  for (long i = 0; i < n;) {
    const long len = std::min(n - i, shortest);
    // Mostly a chunk lies before both wraps of a comb: its new loop values
    // then go straight where the old ones were read.
    unsigned split = 0;  // the lanes whose chunk wraps
    const std::uintptr_t lenBytes = static_cast<std::uintptr_t>(len) * sizeof(T);
    const auto inputs = [&](auto whole) QV_ALWAYS_INLINE_LAMBDA {
      for (int g = 0; g < count; ++g) {
        CombLaneRun<T>& r = lane[g];
        if (Address(r.pos) + lenBytes <= Address(r.limit)) {
          LoopPiece<T, W, decltype(whole)::value>(r.pos, r.rd, r.gain, r.out + i, S[g], len);
          dst[g] = r.pos;
          r.pos += len;
          r.rd -= len;
        } else {
          const Kernel<T>& c = *kernel[g];
          Cursor<T> at{r.pos, Left(c, r.pos), r.rd};
          LoopInputs<T, W>(c, at, r.gain, r.out + i, S[g], len, pieces[g]);
          r.pos = at.pos;
          r.rd = at.rd;
          r.limit = at.pos + Room(c, at);
          dst[g] = S[g];
          split |= 1u << g;
        }
      }
    };
    if (len % W == 0) {
      inputs(std::true_type{});
    } else {
      inputs(std::false_type{});
    }
    // The damping recursion, one comb per lane.
    long t = 0;
    for (; t + W <= len; t += W) {
      V r[P][W];
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
#pragma GCC unroll 16
        for (int e = 0; e < W; ++e) r[p][e] = LoadU<V>(&S[p * W + e][t]);
        Transpose<T, W>(r[p]);
      }
#pragma GCC unroll 16
      for (int e = 0; e < W; ++e) {
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) {
          const V v = r[p][e] - e1[p] * s1[p] - e2[p] * s2[p];
          r[p][e] = -(k0[p] * v + k1[p] * s1[p] + k2[p] * s2[p]);
          s2[p] = s1[p];
          s1[p] = v;
        }
      }
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
        Transpose<T, W>(r[p]);
#pragma GCC unroll 16
        for (int e = 0; e < W; ++e) StoreU(dst[p * W + e] + t, r[p][e]);
      }
    }
    for (; t < len; ++t) {
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) {
        V u;
#pragma GCC unroll 16
        for (int e = 0; e < W; ++e) u[e] = S[p * W + e][t];
        const V v = u - e1[p] * s1[p] - e2[p] * s2[p];
        const V w = -(k0[p] * v + k1[p] * s1[p] + k2[p] * s2[p]);
        s2[p] = s1[p];
        s1[p] = v;
#pragma GCC unroll 16
        for (int e = 0; e < W; ++e) dst[p * W + e][t] = w[e];
      }
    }
    for (int g = 0; split; ++g, split >>= 1) {
      if (split & 1u) StoreLoop<T, W>(pieces[g], S[g]);
    }
    i += len;
  }

#pragma GCC unroll 4
  for (int p = 0; p < P; ++p) {
    FlushTinyLanes(s1[p]);
    FlushTinyLanes(s2[p]);
    StoreU(k.s1 + p * W, s1[p]);
    StoreU(k.s2 + p * W, s2[p]);
  }
  if (!keep) {
    for (int g = 0; g < count; ++g)
      lanes[g].comb->StoreMovingState(lane[g].pos, Left(*kernel[g], lane[g].pos), lane[g].rd, k.s1[g], k.s2[g]);
  } else if (!kept) {
    // The moving part stays here while the group stays kept: the combs read
    // it from here (lending leaves a comb's revision as it was).
    for (int g = 0; g < count; ++g) {
      CComb<T>& c = *lanes[g].comb;
      c.LendMovingState({&lane[g].pos, nullptr, &lane[g].rd, &k.s1[g], &k.s2[g]});
      k.revision[g] = c.get_Revision();
    }
  }
  k.count = count;
}

// Vectors per group in the widest form. clang spends minutes on the
// two-vector groups of 64-byte vectors (their unrolled recursion holds 32
// rows), so builds with clang run one vector a group there; the result is
// the same either way.
#if defined(__clang__)
constexpr int kWidestPacks = 1;
#else
constexpr int kWidestPacks = kPacks;
#endif

// The combs in groups of P x W; a last group that fills one vector alone
// runs as one vector, without an idle second one.
template <typename T, int W>
QV_ALWAYS_INLINE void RunGroups(const CombLane<T>* lanes, int count, long n, CombBankKeep<T>* keep, bool unchanged) {
  constexpr int P = W * sizeof(T) == 64 ? kWidestPacks : kPacks;
  int index = 0;
  for (int k = 0; k < count; k += P * W, ++index) {
    const int group = std::min(count - k, P * W);
    CombGroupKeep<T>* const kept = keep && index < CombBankKeep<T>::kGroups ? &keep->group[index] : nullptr;
    if (group <= W) {
      RunGroup<T, W, 1>(lanes + k, group, n, kept, unchanged);
    } else {
      RunGroup<T, W, P>(lanes + k, group, n, kept, unchanged);
    }
  }
}

template <typename T>
void RunGroupsSSE2(const CombLane<T>* lanes, int count, long n, CombBankKeep<T>* keep, bool unchanged) {
  constexpr int W = 16 / sizeof(T);
  RunGroups<T, W>(lanes, count, n, keep, unchanged);
}

template <typename T>
QV_TARGET_AVX2 void RunGroupsAVX2(const CombLane<T>* lanes, int count, long n, CombBankKeep<T>* keep,
                                  bool unchanged) {
  constexpr int W = 32 / sizeof(T);
  RunGroups<T, W>(lanes, count, n, keep, unchanged);
}

// Measured with the engine's default program (46 combs: two groups, the
// second of 14 combs in one vector): groups of three vectors, or a last
// group run as two vectors of 8 floats, cost the same.
template <typename T>
QV_TARGET_AVX512 void RunGroupsAVX512(const CombLane<T>* lanes, int count, long n, CombBankKeep<T>* keep,
                                      bool unchanged) {
  constexpr int W = 64 / sizeof(T);
  RunGroups<T, W>(lanes, count, n, keep, unchanged);
}

}  // namespace

template <typename T>
void RunCombBank(const CombLane<T>* lanes, int count, long n, CombLane<T>* active, CombBankKeep<T>* keep) {
  if (n <= 0) {
    // Only what a comb's block function does before its loop.
    for (int k = 0; k < count; ++k) lanes[k].comb->Do3BandComb(lanes[k].out, n);
    return;
  }
  const VectorLevel level = ActiveVectorLevel();
  if (keep && keep->level != static_cast<int>(level)) {
    // Groups of another width: nothing kept applies.
    for (CombGroupKeep<T>& g : keep->group) {
      ReturnLent(g);
      g.count = 0;
    }
    keep->laneCount = -1;
    keep->level = static_cast<int>(level);
  }
  // While no comb changed and the lanes are the last block's, the sounding
  // lanes are too, and every group's kept state holds.
  static_assert(sizeof(CombLane<T>) == sizeof(CComb<T>*) + sizeof(T*), "lanes compare as bytes");
  const auto sameLanes = [&] {
    if (keep->lanesRevision != 0) return keep->keptLanesRevision == keep->lanesRevision && keep->keptLanesAt == lanes;
    return std::memcmp(lanes, keep->lanes, static_cast<std::size_t>(count) * sizeof(CombLane<T>)) == 0;
  };
  const bool unchanged =
      keep && keep->laneCount == count && keep->changes == CComb<T>::get_Changes() && sameLanes();
  const CombLane<T>* sounding = active;
  int m;
  if (unchanged) {
    sounding = keep->active;
    m = keep->activeCount;
  } else {
    m = CollectActiveCombs(lanes, count, active);
  }
  if (level >= VectorLevel::kAVX512) {
    RunGroupsAVX512(sounding, m, n, keep, unchanged);
  } else if (level >= VectorLevel::kAVX2) {
    RunGroupsAVX2(sounding, m, n, keep, unchanged);
  } else {
    RunGroupsSSE2(sounding, m, n, keep, unchanged);
  }
  if (keep && !unchanged) {
    if (count <= CombBankKeep<T>::kCombs) {
      std::copy(lanes, lanes + count, keep->lanes);
      std::copy(active, active + m, keep->active);
      keep->laneCount = count;
      keep->activeCount = m;
      keep->keptLanesRevision = keep->lanesRevision;
      keep->keptLanesAt = lanes;
    } else {
      keep->laneCount = -1;
    }
  }
  // Taken after the block: the changes the block made itself (a pending
  // input taken over) are in what the groups kept.
  if (keep) keep->changes = CComb<T>::get_Changes();
}

template void RunCombBank<float>(const CombLane<float>*, int, long, CombLane<float>*, CombBankKeep<float>*);
template void RunCombBank<double>(const CombLane<double>*, int, long, CombLane<double>*, CombBankKeep<double>*);

}  // namespace QVDSP
