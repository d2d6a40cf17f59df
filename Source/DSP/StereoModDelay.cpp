#include "StereoModDelay.h"

#include <algorithm>

namespace {
template <typename T>
inline int ClampDelay(int d) {
  return std::max(0, std::min(d, CStereoModDelay<T>::kLineLength));
}

// The read position is formed in double and used in the sample type.
template <typename T>
struct ReadPosition {
  T value;
  int index;
};

// One channel's step: read the line at p, add the input at the write index,
// interpolate (the result goes to `out`), then damp; returns the damped value.
template <typename T>
inline T ReadAndDamp(T* line, int w, T in, const ReadPosition<T>& p,
                     typename CStereoModDelay<T>::DampingFilter& f, T& out) {
  const T y0 = line[p.index - 1], y1 = line[p.index];
  line[w] += in;
  const T y = y0 + (p.value - static_cast<T>(p.index)) * (y1 - y0);
  out = y;
  const T v = y - f.d1 * f.state1 - f.d2 * f.state2;
  const T d = f.c0 * v + f.c1 * f.state1 + f.c2 * f.state2;
  f.state2 = f.state1;
  f.state1 = v;
  return d;
}

template <typename T>
inline ReadPosition<T> MakeReadPosition(int writeIndex, double offset) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  double p = writeIndex - offset;
  if (p < 1.0) p += N;
  const T pt = static_cast<T>(p);
  int k = static_cast<int>(pt);
  // In float a position just below N + 1 rounds up to it; element N is then
  // the value there.
  if (k > N) k = N;
  if (k < 1) k = 1;
  return {pt, k};
}
}  // namespace

template <typename T>
void CStereoModDelay<T>::DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n) {
  constexpr int N = kLineLength;
  T* const L = lineL;
  T* const R = lineR;
  int wL = std::max(1, std::min(writeIndexL, N));
  int wR = std::max(1, std::min(writeIndexR, N));
  int fbL = wL + ClampDelay<T>(delayL);
  int fbR = wR + ClampDelay<T>(delayR);
  if (fbL > N) fbL -= N;
  if (fbR > N) fbR -= N;
  double offL = modOffsetL, offR = modOffsetR;
  const double hdL = halfDepthL, hdR = halfDepthR;
  DampingFilter fl = dampL, fr = dampR;
  // The oscillators' recursions run on locals; a pending change goes through
  // the oscillator's own Update. Changes reach the oscillators only between
  // blocks (their setters run under the engine's region, which the block
  // function holds), so a change pending at the first step of a block is the
  // only one the block sees: it is taken over then, once.
  struct LocalSin {
    CFastSin& osc;
    double twoCos, y1, y2;
    explicit LocalSin(CFastSin& o) : osc(o), twoCos(o.twoCos), y1(o.y1), y2(o.y2) {}
    void TakePending() {
      if (osc.pending.load(std::memory_order_acquire)) {
        osc.Update();
        twoCos = osc.twoCos;
        y1 = osc.y1;
        y2 = osc.y2;
      }
    }
    inline double Step() {
      const double y = twoCos * y1 - y2;
      y2 = y1;
      y1 = y;
      return y;
    }
    void Store() {
      osc.y = y1;
      osc.y1 = y1;
      osc.y2 = y2;
    }
  } sinL(oscL), sinR(oscR);
  if (n > 0) {
    sinL.TakePending();
    sinR.TakePending();
  }

  // The read positions of a chunk come first, in one loop with the two
  // oscillators (the write indices only count on meanwhile); the lines are
  // then read and written sample by sample as before.
  constexpr long kChunk = 256;
  ReadPosition<T> posL[kChunk], posR[kChunk];
  for (long i0 = 0; i0 < n; i0 += kChunk) {
    const long c = std::min(kChunk, n - i0);
    int aheadL = wL, aheadR = wR;
    for (long s = 0; s < c; ++s) {
      posL[s] = MakeReadPosition<T>(aheadL, offL);
      posR[s] = MakeReadPosition<T>(aheadR, offR);
      if (++aheadL > N) aheadL = 1;
      if (++aheadR > N) aheadR = 1;
      offL = (sinL.Step() + 1.0) * hdL;
      offR = (sinR.Step() + 1.0) * hdR;
    }
    for (long s = 0; s < c; ++s) {
      const long i = i0 + s;
      if (i > 0) {
        ++fbL;
        ++fbR;
      }
      // Left, then right.
      const T dL = ReadAndDamp<T>(L, wL, inL[i], posL[s], fl, outL[i]);
      const T dR = ReadAndDamp<T>(R, wR, inR[i], posR[s], fr, outR[i]);

      // Cross feedback, written ahead of each write index.
      if (fbL > N) fbL = 1;
      if (fbR > N) fbR = 1;
      L[fbL] = -dR;
      R[fbR] = -dL;

      if (++wL > N) {
        L[0] = L[N];
        wL = 1;
      }
      if (++wR > N) {
        R[0] = R[N];
        wR = 1;
      }
    }
  }

  if (n > 0) {
    sinL.Store();
    sinR.Store();
  }
  writeIndexL = wL;
  writeIndexR = wR;
  modOffsetL = offL;
  modOffsetR = offR;
  dampL = fl;
  dampR = fr;
}

template class CStereoModDelay<float>;
template class CStereoModDelay<double>;
