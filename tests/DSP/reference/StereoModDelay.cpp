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
  // the oscillator's own Update.
  struct LocalSin {
    CFastSin& osc;
    double twoCos, y1, y2;
    explicit LocalSin(CFastSin& o) : osc(o), twoCos(o.twoCos), y1(o.y1), y2(o.y2) {}
    inline double Step() {
      if (osc.pending.load(std::memory_order_acquire)) {
        osc.Update();
        twoCos = osc.twoCos;
        y1 = osc.y1;
        y2 = osc.y2;
      }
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

  for (long i = 0; i < n; ++i) {
    if (i > 0) {
      ++fbL;
      ++fbR;
    }
    // Left, then right: read, add the input, interpolate, damp.
    const ReadPosition<T> pL = MakeReadPosition<T>(wL, offL);
    const T l0 = L[pL.index - 1], l1 = L[pL.index];
    L[wL] += inL[i];
    const T yOutL = l0 + (pL.value - static_cast<T>(pL.index)) * (l1 - l0);
    outL[i] = yOutL;
    const T vL = yOutL - fl.d1 * fl.state1 - fl.d2 * fl.state2;
    const T dL = fl.c0 * vL + fl.c1 * fl.state1 + fl.c2 * fl.state2;
    fl.state2 = fl.state1;
    fl.state1 = vL;

    const ReadPosition<T> pR = MakeReadPosition<T>(wR, offR);
    const T r0 = R[pR.index - 1], r1 = R[pR.index];
    R[wR] += inR[i];
    const T yOutR = r0 + (pR.value - static_cast<T>(pR.index)) * (r1 - r0);
    outR[i] = yOutR;
    const T vR = yOutR - fr.d1 * fr.state1 - fr.d2 * fr.state2;
    const T dR = fr.c0 * vR + fr.c1 * fr.state1 + fr.c2 * fr.state2;
    fr.state2 = fr.state1;
    fr.state1 = vR;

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

    offL = (sinL.Step() + 1.0) * hdL;
    offR = (sinR.Step() + 1.0) * hdR;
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
