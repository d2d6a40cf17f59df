// Helpers shared by the engine's source files (Reverb.cpp and
// ReverbDerivation.cpp): clamps, the region holder of the setters and the
// block function's try of it, and the clearing of units that leave use or
// change their loop.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>

#include "DelayResize.h"
#include "Reverb.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clamp that sends NaN to the lower bound.
template <typename V>
V ClampLow(V x, V lo, V hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}
template <typename V>
V AtLeast(V x, V lo) {
  return (x >= lo) ? x : lo;
}

// Truncation toward zero of a value known to lie in [lo, hi] after clamping.
inline long TruncClamped(double x, long lo, long hi) {
  if (!(x >= static_cast<double>(lo))) return lo;
  if (x >= static_cast<double>(hi)) return hi;
  return static_cast<long>(x);
}

// RAII holder of the engine's region for the setters. It tries first, so
// that a setter called inside BeginApply/EndApply (on the audio thread, which
// holds the region already) enters again without a wait; otherwise it waits.
class RegionHold {
 public:
  explicit RegionHold(MPCriticalRegionID id) : id_(id) {
    held_ = id_ && (MPEnterCriticalRegion(id_, kDurationImmediate) == noErr ||
                    MPEnterCriticalRegion(id_, kDurationForever) == noErr);
  }
  ~RegionHold() {
    if (held_) MPExitCriticalRegion(id_);
  }
  RegionHold(const RegionHold&) = delete;
  RegionHold& operator=(const RegionHold&) = delete;

 private:
  MPCriticalRegionID id_;
  bool held_ = false;
};

// RAII try of the engine's region for the block function: one immediate
// try, never a wait. The block checks held() and may give the region back
// early (Release) to pass its input through outside it.
class RegionTry {
 public:
  explicit RegionTry(MPCriticalRegionID id)
      : id_(id), held_(MPEnterCriticalRegion(id_, kDurationImmediate) == noErr) {}
  ~RegionTry() { Release(); }
  RegionTry(const RegionTry&) = delete;
  RegionTry& operator=(const RegionTry&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (held_) MPExitCriticalRegion(id_);
    held_ = false;
  }

 private:
  MPCriticalRegionID id_;
  bool held_;
};

// An allpass holds sound only below its delay (DelayResize.h): the rest of
// its buffer is zero already.
template <typename T>
void ClearAllpass(CAllpass<T>& a) {
  std::fill(std::begin(a.buffer), std::begin(a.buffer) + ClearLength(a.delay, long(std::size(a.buffer))), T(0));
  a.cleared = true;
}

template <typename T>
void ResetBiQuad(CBiQuad<T>& f) {
  f.Reset();
}

template <typename T>
void ClearModDelay(CStereoModDelay<T>& d) {
  d.Clear();
}

// Zeroes the elements of one line of a modulated delay from `from` elements
// ahead of its write index up to `keepBehind` elements behind it (the ring
// runs over indices 1..N; index 0 is refreshed by the unit at its next wrap).
template <typename T>
void ClearLineAhead(T* line, int writeIndex, long from, long keepBehind) {
  constexpr long N = CStereoModDelay<T>::kLineLength;
  const long to = N - keepBehind;  // exclusive distance
  if (from < 1) from = 1;          // the element under the write index is live
  if (from >= to) return;
  const long w = std::clamp<long>(writeIndex, 1, N);
  long start = w + from;  // first index, possibly past N
  if (start > N) start -= N;
  long count = to - from;
  while (count > 0) {
    const long run = std::min(count, N - start + 1);
    std::fill(line + start, line + start + run, T(0));
    count -= run;
    start = 1;
  }
}

// Sets the loop delays of a modulated delay. Its lines are rings with a
// moving write index, so only their stale part is cleared, relative to that
// index: from the nearer of the old and the new feedback point onward (what
// lies beyond the new one is overwritten by the feedback before the write
// index gets there anyway), up to the recent past that the modulated read
// still reaches behind the write index.
template <typename T>
void SetModDelayLoop(CStereoModDelay<T>& d, long delayL, long delayR) {
  ClearLineAhead(d.lineL, d.writeIndexL, std::min<long>(delayL, d.delayL), d.depthL + 2L);
  ClearLineAhead(d.lineR, d.writeIndexR, std::min<long>(delayR, d.delayR), d.depthR + 2L);
  d.delayL = static_cast<int>(delayL);
  d.delayR = static_cast<int>(delayR);
}

}  // namespace
