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
void CPattern<T>::runDiffusion(T* inL, T* inR, long n) {
  // The allpasses of the stages that run go as one list; the list runs
  // before any copy, which may read what it writes.
  typename CAllpass<T>::Job jobs[kAllpassCount];
  if (density > kStageOn[2]) {
    // Every stage on (the thresholds rise): one list of all six.
    T* const d[kAllpassCount] = {diffusion[0].get(), diffusion[1].get(), diffusion[2].get(),
                                 diffusion[3].get(), diffusion[4].get(), diffusion[5].get()};
    jobs[0] = {allpass[0].get(), inL, d[0]};
    jobs[1] = {allpass[1].get(), inR, d[1]};
    jobs[2] = {allpass[2].get(), d[0], d[2]};
    jobs[3] = {allpass[3].get(), d[1], d[3]};
    jobs[4] = {allpass[4].get(), d[2], d[4]};
    jobs[5] = {allpass[5].get(), d[3], d[5]};
    CAllpass<T>::DoAllpassJobs(jobs, kAllpassCount, n);
    return;
  }
  T* source[2] = {inL, inR};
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

// The W frames of e[0] .. e[W - 1] as two vectors of W / 2 frames, each
// sample twice.
template <typename T, int W>
QV_ALWAYS_INLINE void Spread(const T* e, typename QVDSP::Vec<T, W>::type& lo, typename QVDSP::Vec<T, W>::type& hi) {
  using V = typename QVDSP::Vec<T, W>::type;
  const V x = QVDSP::LoadU<V>(e);
  if constexpr (W == 2) {
    lo = __builtin_shufflevector(x, x, 0, 0);
    hi = __builtin_shufflevector(x, x, 1, 1);
  } else if constexpr (W == 4) {
    lo = __builtin_shufflevector(x, x, 0, 0, 1, 1);
    hi = __builtin_shufflevector(x, x, 2, 2, 3, 3);
  } else if constexpr (W == 8) {
    lo = __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3);
    hi = __builtin_shufflevector(x, x, 4, 4, 5, 5, 6, 6, 7, 7);
  } else {
    lo = __builtin_shufflevector(x, x, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    hi = __builtin_shufflevector(x, x, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
  }
}

// ring[2s] += toLeft x e[s], ring[2s + 1] += toRight x e[s] for s below n;
// with kWhole, n is a whole number of steps (W frames) and above 0.
template <typename T, int W, bool kWhole>
QV_ALWAYS_INLINE void AddTap(T* ring, const T* e, const TapRun<T>& t, long n) {
  using V = typename QVDSP::Vec<T, W>::type;  // W elements: W / 2 frames
  constexpr int F = W / 2;
  const V gains = QVDSP::LoadU<V>(t.gains);
  // Two vectors a step (the frames of a step are apart from the next
  // step's), then one, then frame by frame.
  long s = 0;
  const auto step = [&]() QV_ALWAYS_INLINE_LAMBDA {
    T* const r = ring + 2 * s;
    V lo, hi;
    Spread<T, W>(e + s, lo, hi);
    const V a = QVDSP::LoadU<V>(r) + gains * lo;
    const V b = QVDSP::LoadU<V>(r + W) + gains * hi;
    QVDSP::StoreU(r, a);
    QVDSP::StoreU(r + W, b);
    s += 2 * F;
  };
  if constexpr (kWhole) {
    do {
      step();
    } while (s < n);
  } else {
    while (s + 2 * F <= n) step();
    if (s + F <= n) {
      T* const r = ring + 2 * s;
      QVDSP::StoreU(r, QVDSP::LoadU<V>(r) + gains * Doubled<T, W>(e + s));
      s += F;
    }
    for (; s < n; ++s) {
      ring[2 * s] += t.toLeft * e[s];
      ring[2 * s + 1] += t.toRight * e[s];
    }
  }
}

// The read-out: out = direct x in + ring (formed in double), the ring frames
// read set to zero; with kKeep, the input is also kept in keepL and keepR.
template <typename T, int W, bool kKeep = false>
QV_ALWAYS_INLINE void ReadOut(T* ring, const T* inL, const T* inR, T* outL, T* outR, double direct, long n,
                              T* keepL = nullptr, T* keepR = nullptr) {
  using V = typename QVDSP::Vec<T, W>::type;
  using VD = typename QVDSP::Vec<double, W>::type;
  long s = 0;
  for (; s + W <= n; s += W) {
    T* const r = ring + 2 * s;
    const V a = QVDSP::LoadU<V>(r), b = QVDSP::LoadU<V>(r + W);
    V left, right;
    QVDSP::Deinterleave<W>(a, b, left, right);
    const V xl = QVDSP::LoadU<V>(inL + s), xr = QVDSP::LoadU<V>(inR + s);
    if constexpr (kKeep) {
      QVDSP::StoreU(keepL + s, xl);
      QVDSP::StoreU(keepR + s, xr);
    }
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
    if constexpr (kKeep) {
      keepL[s] = inL[s];
      keepR[s] = inR[s];
    }
    outL[s] = static_cast<T>(direct * static_cast<double>(inL[s]) + static_cast<double>(ring[2 * s]));
    outR[s] = static_cast<T>(direct * static_cast<double>(inR[s]) + static_cast<double>(ring[2 * s + 1]));
    ring[2 * s] = T(0);
    ring[2 * s + 1] = T(0);
  }
}

// One run in which neither a tap nor the read position reaches the end of
// the active part; at is the read position's ring element. The taps come
// sorted from the farthest ring element down: every ring element then
// receives its additions in the order of the samples that make them (and taps
// at one element in row order); the taps at or ahead of the read position add
// before it reads, those behind it (whose additions reach elements the read
// has already passed) after.
template <typename T, int W, bool kWhole, bool kRead>
QV_ALWAYS_INLINE void RunTapsOf(T* at, const TapRun<T>* taps, int ahead, int count, long i, const T* inL,
                                const T* inR, T* outL, T* outR, double direct, long run) {
  for (int k = 0; k < ahead; ++k) {
    const TapRun<T>& t = taps[k];
    AddTap<T, W, kWhole>(at + t.ahead, t.source + i, t, run);
  }
  if constexpr (kRead) ReadOut<T, W>(at, inL + i, inR + i, outL + i, outR + i, direct, run);
  for (int k = ahead; k < count; ++k) {
    const TapRun<T>& t = taps[k];
    AddTap<T, W, kWhole>(at + t.ahead, t.source + i, t, run);
  }
}

// Runs of whole steps (the usual case: blocks of a power of two) go without
// the tails. Without read, only the taps add (inL to outR are not used).
template <typename T, int W>
QV_ALWAYS_INLINE void RunTaps(T* at, const TapRun<T>* taps, int ahead, int count, long i, const T* inL,
                              const T* inR, T* outL, T* outR, double direct, long run, bool read) {
  if (read) {
    if (run % W == 0) {
      RunTapsOf<T, W, true, true>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run);
    } else {
      RunTapsOf<T, W, false, true>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run);
    }
  } else {
    if (run % W == 0) {
      RunTapsOf<T, W, true, false>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run);
    } else {
      RunTapsOf<T, W, false, false>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run);
    }
  }
}

template <typename T>
__attribute__((noinline)) void RunTapsSSE2(T* at, const TapRun<T>* taps, int ahead, int count, long i, const T* inL,
                                           const T* inR, T* outL, T* outR, double direct, long run, bool read) {
  RunTaps<T, 16 / sizeof(T)>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
}

template <typename T>
QV_TARGET_AVX2 void RunTapsAVX2(T* at, const TapRun<T>* taps, int ahead, int count, long i, const T* inL,
                                const T* inR, T* outL, T* outR, double direct, long run, bool read) {
  RunTaps<T, 32 / sizeof(T)>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
}

template <typename T>
QV_TARGET_AVX512 void RunTapsAVX512(T* at, const TapRun<T>* taps, int ahead, int count, long i, const T* inL,
                                    const T* inR, T* outL, T* outR, double direct, long run, bool read) {
  RunTaps<T, 64 / sizeof(T)>(at, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
}

// The read-out alone, of n samples from ring element pos on (which it moves
// on), the input kept in keepL and keepR.
template <typename T, int W>
QV_ALWAYS_INLINE void ReadRuns(T* ring, long& pos, long end, const T* inL, const T* inR, T* outL, T* outR,
                               T* keepL, T* keepR, double direct, long n) {
  long at = pos;
  for (long i = 0; i < n;) {
    const long run = std::min(n - i, (end - at) / 2);
    ReadOut<T, W, true>(ring + at, inL + i, inR + i, outL + i, outR + i, direct, run, keepL + i, keepR + i);
    i += run;
    at += 2 * run;
    if (at == end) at = 0;
  }
  pos = at;
}

// Out of line like the wider forms, so that the dispatch around it stays light.
template <typename T>
__attribute__((noinline)) void ReadRunsSSE2(T* ring, long& pos, long end, const T* inL, const T* inR, T* outL,
                                            T* outR, T* keepL, T* keepR, double direct, long n) {
  ReadRuns<T, 16 / sizeof(T)>(ring, pos, end, inL, inR, outL, outR, keepL, keepR, direct, n);
}

template <typename T>
QV_TARGET_AVX2 void ReadRunsAVX2(T* ring, long& pos, long end, const T* inL, const T* inR, T* outL, T* outR,
                                 T* keepL, T* keepR, double direct, long n) {
  ReadRuns<T, 32 / sizeof(T)>(ring, pos, end, inL, inR, outL, outR, keepL, keepR, direct, n);
}

template <typename T>
QV_TARGET_AVX512 void ReadRunsAVX512(T* ring, long& pos, long end, const T* inL, const T* inR, T* outL, T* outR,
                                     T* keepL, T* keepR, double direct, long n) {
  ReadRuns<T, 64 / sizeof(T)>(ring, pos, end, inL, inR, outL, outR, keepL, keepR, direct, n);
}

// The taps at or ahead of the read position: the front of the order.
template <typename T>
int countAhead(const TapRun<T>* taps, int count) {
  int k = 0;
  while (k < count && taps[k].ahead >= 0) ++k;
  return k;
}

}  // namespace

template <typename T>
void CPattern<T>::keepTapRuns() {
  const int count = 2 * rowCount;
  TapRun<T>* const taps = tapRuns_;
  // Rows below a third read stage 1, up to two thirds stage 2, the rest
  // stage 3; with fewer than three rows every row reads stage 2. Each
  // row's left tap, then its right tap, sorted by an insertion sort
  // (without the scratch memory of a library sort): farthest element
  // first, equal elements in row order.
  const long pos = position - ring;
  for (int k = 0; k < count; ++k) {
    const int j = k / 2, side = k % 2;
    const int stage = (third == 0) ? 1 : (j < third ? 0 : (j < twoThirds ? 1 : 2));
    const TapRun<T> t =
        side == 0 ? TapRun<T>{{}, leftTap[j] - ring - pos, diffusion[2 * stage].get(), gainLL[j], gainLR[j], k}
                  : TapRun<T>{{}, rightTap[j] - ring - pos, diffusion[2 * stage + 1].get(), gainRL[j], gainRR[j], k};
    int at = k;
    while (at > 0 && t.ahead > taps[at - 1].ahead) {
      taps[at] = taps[at - 1];
      --at;
    }
    taps[at] = t;
  }
  for (int k = 0; k < count; ++k) {
    for (int e = 0; e < TapRun<T>::kGainElements; e += 2) {
      taps[k].gains[e] = taps[k].toLeft;
      taps[k].gains[e + 1] = taps[k].toRight;
    }
  }
  tapsAhead_ = countAhead(taps, count);
  // The nearest tap: the last of those ahead, else the last of all.
  long reach = kTapWindow;
  if (count > 0) {
    const long a = taps[tapsAhead_ > 0 ? tapsAhead_ - 1 : count - 1].ahead;
    reach = (a >= 0 ? a : a + activeEnd_) / 2;
  }
  tapReach_ = reach;
  tapPos_ = pos;
  pending_ = 0;
  tapRunsKept_ = true;
}

template <typename T>
void CPattern<T>::flushPending() {
  runDiffusion(gathered_[0], gathered_[1], pending_);
  runTaps(nullptr, nullptr, nullptr, nullptr, pending_, false);
  pending_ = 0;
}

template <typename T>
QV_ALWAYS_INLINE void CPattern<T>::readOnly(const T* inL, const T* inR, T* outL, T* outR, long n) {
  long pos = position - ring;
  T* const keepL = gathered_[0] + pending_;
  T* const keepR = gathered_[1] + pending_;
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  if (level >= QVDSP::VectorLevel::kAVX512) {
    ReadRunsAVX512(ring, pos, activeEnd_, inL, inR, outL, outR, keepL, keepR, directGain, n);
  } else if (level >= QVDSP::VectorLevel::kAVX2) {
    ReadRunsAVX2(ring, pos, activeEnd_, inL, inR, outL, outR, keepL, keepR, directGain, n);
  } else {
    ReadRunsSSE2(ring, pos, activeEnd_, inL, inR, outL, outR, keepL, keepR, directGain, n);
  }
  position = ring + pos;
}

template <typename T>
void CPattern<T>::runTaps(const T* inL, const T* inR, T* outL, T* outR, long n, bool read) {
  // Work on the kept copies (they cannot alias the ring), in runs during
  // which no tap and not the taps' reference position reaches the end of
  // the active part.
  const long end = activeEnd_;
  const int count = 2 * rowCount;
  TapRun<T>* const taps = tapRuns_;
  long pos = tapPos_;
  int ahead = tapsAhead_;
  const double direct = directGain;
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  for (long i = 0; i < n;) {
    // The first tap is the nearest to the end.
    long run = std::min(n - i, (end - pos) / 2);
    if (count > 0) run = std::min(run, (end - pos - taps[0].ahead) / 2);
    if (level >= QVDSP::VectorLevel::kAVX512) {
      RunTapsAVX512(ring + pos, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
    } else if (level >= QVDSP::VectorLevel::kAVX2) {
      RunTapsAVX2(ring + pos, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
    } else {
      RunTapsSSE2(ring + pos, taps, ahead, count, i, inL, inR, outL, outR, direct, run, read);
    }
    i += run;
    pos += 2 * run;
    // The taps that reached the end (the first ones) go on from the ring
    // start, the nearest of all to it: they move to the back in their order.
    int wrapped = 0;
    while (wrapped < count && pos + taps[wrapped].ahead == end) {
      taps[wrapped].ahead -= end;
      ++wrapped;
    }
    if (pos == end) {
      pos = 0;
      for (int k = 0; k < count; ++k) taps[k].ahead += end;
    }
    if (wrapped > 0) std::rotate(taps, taps + wrapped, taps + count);
    if (wrapped > 0 || pos == 0) ahead = countAhead(taps, count);
  }
  tapsAhead_ = ahead;
  tapPos_ = pos;
  if (read) position = ring + pos;
  // leftTap and rightTap are brought up to date from the kept runs only when
  // the runs are dropped (forgetTapRuns) or a tap is asked for.
}

// The taps need not run block by block. A sample's additions are read
// tapReach_ samples later at the soonest, so the samples of short blocks
// gather (the read-out goes on) and their diffusion and taps run together
// once they would span more than that. Every ring element still
// receives its additions in the order of the samples that make them:
// gathered samples span no more than tapReach_, so no two taps, one at or
// ahead of the read position and one behind it, reach the same element from
// them; and no addition reaches an element before the read that precedes it
// has been made.
template <typename T>
QV_ALWAYS_INLINE void CPattern<T>::processChunk(T* inL, T* inR, T* outL, T* outR, long n) {
  if (!tapRunsKept_) keepTapRuns();
  const long gather = std::min(tapReach_, kTapWindow);
  if (pending_ > 0 && pending_ + n > gather) flushPending();
  if (pending_ + n <= gather) {
    readOnly(inL, inR, outL, outR, n);
    pending_ += n;
  } else {
    runDiffusion(inL, inR, n);
    runTaps(inL, inR, outL, outR, n, true);
  }
}

template <typename T>
void CPattern<T>::DoPattern(T* inL, T* inR, T* outL, T* outR, long n) {
  if (n <= 0) {
    return;
  }
  // Kept tap runs were made with the buffers as they stand (new or deleted
  // buffers drop them), so only without them is the full check needed.
  if (!tapRunsKept_ && !isDiffusionPufferValid()) {
    copySamples(inL, outL, n, sizeof(T));
    copySamples(inR, outR, n, sizeof(T));
    return;
  }
  // A block longer than the diffusion buffers runs in buffer-sized pieces;
  // every step is sample by sample, so the result is the same.
  const long room = std::max(blockSize, kTapWindow);
  for (long done = 0; done < n;) {
    const long m = std::min(n - done, room);
    processChunk(inL + done, inR + done, outL + done, outR + done, m);
    done += m;
  }
}

template <typename T>
void CPattern<T>::forgetTapRuns() {
  if (tapRunsKept_) {
    // What the gathered samples give goes into the ring as the taps stand.
    if (pending_ > 0) flushPending();
    T* const at = ring + tapPos_;
    for (int k = 0; k < 2 * rowCount; ++k) {
      const PatternTapRun<T>& t = tapRuns_[k];
      (t.id % 2 == 0 ? leftTap : rightTap)[t.id / 2] = at + t.ahead;
    }
    tapRunsKept_ = false;
  }
}

template <typename T>
const T* CPattern<T>::tapAt(int k, int side) const {
  if (tapRunsKept_ && k < rowCount) {
    for (int m = 0; m < 2 * rowCount; ++m) {
      if (tapRuns_[m].id == 2 * k + side) {
        // The kept runs stand where the gathered samples began.
        long at = tapPos_ + tapRuns_[m].ahead + 2 * pending_;
        if (at >= activeEnd_) at -= activeEnd_;
        return ring + at;
      }
    }
  }
  return side == 0 ? leftTap[k] : rightTap[k];
}

template class CPattern<float>;
template class CPattern<double>;
