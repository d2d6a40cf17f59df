#include "StereoModDelay.h"

#include <algorithm>

#include "ThreeBandDamping.h"

namespace {
template <typename T>
inline int ClampDelay(int d) {
  return std::max(0, std::min(d, CStereoModDelay<T>::kLineLength));
}

template <typename T>
void SetDamping(typename CStereoModDelay<T>::DampingFilter& f, const QVDSP::ThreeBandCoefficients& k) {
  f.d1 = static_cast<T>(k.d1);
  f.d2 = static_cast<T>(k.d2);
  f.c0 = static_cast<T>(k.c0);
  f.c1 = static_cast<T>(k.c1);
  f.c2 = static_cast<T>(k.c2);
  f.state1 = f.state2 = T(0);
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
CStereoModDelay<T>::CStereoModDelay()
    : lineL(), lineR(), writeIndexL(1), writeIndexR(1), modOffsetL(0.0), modOffsetR(0.0), periodL(90),
      periodR(120), depthL(110), depthR(90), halfDepthL(55.0), halfDepthR(45.0), delayL(0), delayR(0),
      dampL(), dampR(), rate(44100.0), oscL(44100.0f, 490.0f, 0.0f),
      oscR(static_cast<float>(rate), static_cast<float>(rate / 120.0), 0.0f) {
  set_SampleRate(44100.0);
  Clear();
  dampL = DampingFilter();
  dampR = DampingFilter();
}

template <typename T>
void CStereoModDelay<T>::Clear() {
  std::fill(lineL, lineL + kLineLength + 1, T(0));
  std::fill(lineR, lineR + kLineLength + 1, T(0));
  dampL.state1 = dampL.state2 = T(0);
  dampR.state1 = dampR.state2 = T(0);
}

template <typename T>
void CStereoModDelay<T>::set_SampleRate(double newRate) {
  const double ratio = newRate / rate;
  writeIndexL = writeIndexR = 1;
  delayL = ClampDelay<T>(static_cast<int>(delayL * ratio));
  delayR = ClampDelay<T>(static_cast<int>(delayR * ratio));
  periodL = static_cast<int>(periodL * ratio);
  periodR = static_cast<int>(periodR * ratio);
  depthL = static_cast<int>(depthL * ratio);
  depthR = static_cast<int>(depthR * ratio);
  halfDepthL = depthL * 0.5;
  halfDepthR = depthR * 0.5;
  oscL.SetSamplerate(static_cast<float>(newRate), true);
  oscR.SetSamplerate(static_cast<float>(newRate), true);
  Clear();
  rate = newRate;
}

template <typename T>
void CStereoModDelay<T>::set_Rate(double left, double right) {
  auto periodOf = [this](double x) {
    x = std::max(0.0, std::min(1.0, x));
    const int period = static_cast<int>(rate / (19.95 * (x * x) + 0.05));
    return std::max(1, period);
  };
  periodL = periodOf(left);
  periodR = periodOf(right);
  oscL.SetFrequencyInHz(static_cast<float>(rate / periodL), true);
  oscR.SetFrequencyInHz(static_cast<float>(rate / periodR), true);
}

template <typename T>
void CStereoModDelay<T>::set_3BandDamping(double lowPole, double highPole, double highGain, double midGain,
                                          double lowGain) {
  SetDamping<T>(dampL, QVDSP::CalcThreeBandCoefficients(lowPole, highPole, highGain, midGain, lowGain, delayL));
  SetDamping<T>(dampR, QVDSP::CalcThreeBandCoefficients(lowPole, highPole, highGain, midGain, lowGain, delayR));
}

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
