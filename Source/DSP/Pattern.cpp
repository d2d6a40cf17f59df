#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "VectorUnits.h"

namespace {

void copySamples(const void* from, void* to, long n, std::size_t sampleSize) {
  if (from != to && n > 0) {
    std::memmove(to, from, static_cast<std::size_t>(n) * sampleSize);
  }
}

}  // namespace

template <typename T>
void CPattern<T>::DoPattern(T* inL, T* inR, T* outL, T* outR, long n) {
  if (n <= 0) {
    return;
  }
  if (!isDiffusionPufferValid()) {
    copySamples(inL, outL, n, sizeof(T));
    copySamples(inR, outR, n, sizeof(T));
    return;
  }
  // A block longer than the diffusion buffers runs in buffer-sized pieces;
  // every step is sample by sample, so the result is the same.
  for (long done = 0; done < n;) {
    const long m = std::min(n - done, blockSize);
    processChunk(inL + done, inR + done, outL + done, outR + done, m);
    done += m;
  }
}

template <typename T>
void CPattern<T>::runDiffusion(T* inL, T* inR, long n) {
  // The allpasses of the stages that run go as one list; the list runs
  // before any copy, which may read what it writes.
  T* source[2] = {inL, inR};
  typename CAllpass<T>::Job jobs[kAllpassCount];
  int count = 0;
  for (int stage = 0; stage < 3; ++stage) {
    for (int side = 0; side < 2; ++side) {
      const int i = 2 * stage + side;
      T* target = diffusion[i].get();
      if (density > kStageOn[stage]) {
        jobs[count++] = {allpass[i].get(), source[side], target};
      } else {
        if (count > 0) CAllpass<T>::DoAllpassJobs(jobs, count, n);
        count = 0;
        copySamples(source[side], target, n, sizeof(T));
      }
      source[side] = target;
    }
  }
  if (count > 0) CAllpass<T>::DoAllpassJobs(jobs, count, n);
}

namespace {

template <typename T>
using TapRun = PatternTapRun<T>;

// W elements of T holding W / 2 frames: each of e[0] .. e[W/2 - 1] twice.
template <typename T, int W>
QV_ALWAYS_INLINE typename QVDSP::Vec<T, W>::type Doubled(const T* e) {
  using V = typename QVDSP::Vec<T, W>::type;
  if constexpr (W == 2) {
    return V{} + e[0];
  } else {
    using H = typename QVDSP::Vec<T, W / 2>::type;
    const H h = QVDSP::LoadU<H>(e);
    if constexpr (W == 4) {
      return __builtin_shufflevector(h, h, 0, 0, 1, 1);
    } else if constexpr (W == 8) {
      return __builtin_shufflevector(h, h, 0, 0, 1, 1, 2, 2, 3, 3);
    } else {
      return __builtin_shufflevector(h, h, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    }
  }
}

// ring[2s] += toLeft x e[s], ring[2s + 1] += toRight x e[s] for s below n.
template <typename T, int W>
QV_ALWAYS_INLINE void AddTap(T* ring, const T* e, T toLeft, T toRight, long n) {
  using V = typename QVDSP::Vec<T, W>::type;  // W elements: W / 2 frames
  constexpr int F = W / 2;
  V gains;
  if constexpr (W == 2) {
    gains = V{toLeft, toRight};
  } else if constexpr (W == 4) {
    gains = V{toLeft, toRight, toLeft, toRight};
  } else if constexpr (W == 8) {
    gains = V{toLeft, toRight, toLeft, toRight, toLeft, toRight, toLeft, toRight};
  } else {
    for (int e = 0; e < W; e += 2) {
      gains[e] = toLeft;
      gains[e + 1] = toRight;
    }
  }
  // Two vectors a step (the frames of a step are apart from the next
  // step's), then one, then frame by frame.
  long s = 0;
  for (; s + 2 * F <= n; s += 2 * F) {
    T* const r = ring + 2 * s;
    const V a = QVDSP::LoadU<V>(r) + gains * Doubled<T, W>(e + s);
    const V b = QVDSP::LoadU<V>(r + W) + gains * Doubled<T, W>(e + s + F);
    QVDSP::StoreU(r, a);
    QVDSP::StoreU(r + W, b);
  }
  if (s + F <= n) {
    T* const r = ring + 2 * s;
    QVDSP::StoreU(r, QVDSP::LoadU<V>(r) + gains * Doubled<T, W>(e + s));
    s += F;
  }
  for (; s < n; ++s) {
    ring[2 * s] += toLeft * e[s];
    ring[2 * s + 1] += toRight * e[s];
  }
}

// The read-out: out = direct x in + ring (formed in double), the ring frames
// read set to zero.
template <typename T, int W>
QV_ALWAYS_INLINE void ReadOut(T* ring, const T* inL, const T* inR, T* outL, T* outR, double direct, long n) {
  using V = typename QVDSP::Vec<T, W>::type;
  using VD = typename QVDSP::Vec<double, W>::type;
  long s = 0;
  for (; s + W <= n; s += W) {
    T* const r = ring + 2 * s;
    const V a = QVDSP::LoadU<V>(r), b = QVDSP::LoadU<V>(r + W);
    V left, right;
    QVDSP::Deinterleave<W>(a, b, left, right);
    const V xl = QVDSP::LoadU<V>(inL + s), xr = QVDSP::LoadU<V>(inR + s);
    if constexpr (sizeof(T) == sizeof(double)) {
      QVDSP::StoreU(outL + s, direct * xl + left);
      QVDSP::StoreU(outR + s, direct * xr + right);
    } else {
      const VD yl = direct * __builtin_convertvector(xl, VD) + __builtin_convertvector(left, VD);
      const VD yr = direct * __builtin_convertvector(xr, VD) + __builtin_convertvector(right, VD);
      QVDSP::StoreU(outL + s, __builtin_convertvector(yl, V));
      QVDSP::StoreU(outR + s, __builtin_convertvector(yr, V));
    }
    QVDSP::StoreU(r, V{});
    QVDSP::StoreU(r + W, V{});
  }
  for (; s < n; ++s) {
    outL[s] = static_cast<T>(direct * static_cast<double>(inL[s]) + static_cast<double>(ring[2 * s]));
    outR[s] = static_cast<T>(direct * static_cast<double>(inR[s]) + static_cast<double>(ring[2 * s + 1]));
    ring[2 * s] = T(0);
    ring[2 * s + 1] = T(0);
  }
}

// One run in which neither a tap nor the read position reaches the end of
// the active part. The taps come sorted from the farthest ring index down:
// every ring element then receives its additions in the order of the samples
// that make them (and taps at one index in row order); the taps at or ahead
// of the read position add before it reads, those behind it (whose additions
// reach elements the read has already passed) after.
template <typename T, int W>
QV_ALWAYS_INLINE void RunTaps(T* ring, long pos, const TapRun<T>* taps, const int* order, int count, long at,
                              const T* inL, const T* inR, T* outL, T* outR, double direct, long run) {
  int k = 0;
  for (; k < count && taps[order[k]].index >= pos; ++k) {
    const TapRun<T>& t = taps[order[k]];
    AddTap<T, W>(ring + t.index, t.source + at, t.toLeft, t.toRight, run);
  }
  ReadOut<T, W>(ring + pos, inL + at, inR + at, outL + at, outR + at, direct, run);
  for (; k < count; ++k) {
    const TapRun<T>& t = taps[order[k]];
    AddTap<T, W>(ring + t.index, t.source + at, t.toLeft, t.toRight, run);
  }
}

template <typename T>
void RunTapsSSE2(T* ring, long pos, const TapRun<T>* taps, const int* order, int count, long at, const T* inL,
                 const T* inR, T* outL, T* outR, double direct, long run) {
  RunTaps<T, 16 / sizeof(T)>(ring, pos, taps, order, count, at, inL, inR, outL, outR, direct, run);
}

template <typename T>
QV_TARGET_AVX2 void RunTapsAVX2(T* ring, long pos, const TapRun<T>* taps, const int* order, int count, long at,
                                const T* inL, const T* inR, T* outL, T* outR, double direct, long run) {
  RunTaps<T, 32 / sizeof(T)>(ring, pos, taps, order, count, at, inL, inR, outL, outR, direct, run);
}

template <typename T>
QV_TARGET_AVX512 void RunTapsAVX512(T* ring, long pos, const TapRun<T>* taps, const int* order, int count, long at,
                                    const T* inL, const T* inR, T* outL, T* outR, double direct, long run) {
  RunTaps<T, 64 / sizeof(T)>(ring, pos, taps, order, count, at, inL, inR, outL, outR, direct, run);
}

}  // namespace

template <typename T>
void CPattern<T>::processChunk(T* inL, T* inR, T* outL, T* outR, long n) {
  runDiffusion(inL, inR, n);

  // Work on the kept copies (they cannot alias the ring), in runs during
  // which no tap and not the read position reaches the end of the active
  // part. Taps in row order: each row's left tap, then its right tap.
  const long end = activeEnd_;
  const int rows = rowCount;
  const int count = 2 * rows;
  TapRun<T>* const taps = tapRuns_;
  if (!tapRunsKept_) {
    // Rows below a third read stage 1, up to two thirds stage 2, the rest
    // stage 3; with fewer than three rows every row reads stage 2.
    for (int j = 0; j < rows; ++j) {
      const int stage = (third == 0) ? 1 : (j < third ? 0 : (j < twoThirds ? 1 : 2));
      taps[2 * j] = {leftTap[j] - ring, diffusion[2 * stage].get(), gainLL[j], gainLR[j]};
      taps[2 * j + 1] = {rightTap[j] - ring, diffusion[2 * stage + 1].get(), gainRL[j], gainRR[j]};
    }
    tapRunsKept_ = true;
  }
  long pos = position - ring;
  const double direct = directGain;
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();

  int* const order = tapOrder_;
  if (tapOrderCount_ != count) {
    for (int k = 0; k < count; ++k) order[k] = k;
    tapOrderCount_ = count;
    tapOrderSorted_ = false;
  }
  bool sorted = tapOrderSorted_;
  // Farthest index first; equal indices in row order.
  const auto before = [&](int a, int b) {
    return taps[a].index > taps[b].index || (taps[a].index == taps[b].index && a < b);
  };
  for (long i = 0; i < n;) {
    // The order of the last run, brought up to date by an insertion sort
    // (without the scratch memory of a library sort): only the taps that
    // wrapped since move; while none wrapped the order stands.
    if (!sorted) {
      for (int k = 1; k < count; ++k) {
        const int t = order[k];
        int at = k;
        while (at > 0 && before(t, order[at - 1])) {
          order[at] = order[at - 1];
          --at;
        }
        order[at] = t;
      }
      sorted = true;
    }
    // The first tap in the order is the nearest to the end.
    long run = std::min(n - i, (end - pos) / 2);
    if (count > 0) run = std::min(run, (end - taps[order[0]].index) / 2);
    if (level >= QVDSP::VectorLevel::kAVX512) {
      RunTapsAVX512(ring, pos, taps, order, count, i, inL, inR, outL, outR, direct, run);
    } else if (level >= QVDSP::VectorLevel::kAVX2) {
      RunTapsAVX2(ring, pos, taps, order, count, i, inL, inR, outL, outR, direct, run);
    } else {
      RunTapsSSE2(ring, pos, taps, order, count, i, inL, inR, outL, outR, direct, run);
    }
    i += run;
    pos += 2 * run;
    if (pos == end) pos = 0;
    for (int k = 0; k < count; ++k) taps[k].index += 2 * run;
    // Only the taps at the farthest index (the first ones in the order) can
    // have reached the end.
    for (int k = 0; k < count && taps[order[k]].index == end; ++k) {
      taps[order[k]].index = 0;
      sorted = false;
    }
  }

  tapOrderSorted_ = sorted;
  position = ring + pos;
  // leftTap and rightTap are brought up to date from the kept runs only when
  // the runs are dropped (forgetTapRuns) or a tap is asked for.
}

template <typename T>
void CPattern<T>::forgetTapRuns() {
  if (tapRunsKept_) {
    for (int j = 0; j < rowCount; ++j) {
      leftTap[j] = ring + tapRuns_[2 * j].index;
      rightTap[j] = ring + tapRuns_[2 * j + 1].index;
    }
    tapRunsKept_ = false;
  }
}

template <typename T>
const T* CPattern<T>::tapAt(int k, int side) const {
  if (tapRunsKept_ && k < rowCount) return ring + tapRuns_[2 * k + side].index;
  return side == 0 ? leftTap[k] : rightTap[k];
}

template class CPattern<float>;
template class CPattern<double>;
