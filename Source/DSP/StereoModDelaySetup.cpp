// The modulated stereo delay's set-up: construction, clearing, its rate,
// the rate of its oscillators and the damping of its loops.
#include <algorithm>

#include "StereoModDelay.h"
#include "ThreeBandDamping.h"

namespace {
template <typename T>
inline int ClampDelay(int d) {
  // A delay of at most the ring's length lets the feedback position, write index plus delay, come
  // back into the ring with a single subtraction.
  return std::max(0, std::min(d, CStereoModDelay<T>::kLineLength));
}

}  // namespace

// Members initialise in declaration order, so rate is already set when oscR reads it. 490 is 44100
// / 90, matching periodL.
template <typename T>
CStereoModDelay<T>::CStereoModDelay()
    : lineL(), lineR(), writeIndexL(1), writeIndexR(1), modOffsetL(0.0), modOffsetR(0.0), periodL(90),
      periodR(120), depthL(110), depthR(90), halfDepthL(55.0), halfDepthR(45.0), delayL(0), delayR(0),
      dampL(), dampR(), rate(44100.0), oscL(44100.0f, 490.0f, 0.0f),
      oscR(static_cast<float>(rate), static_cast<float>(rate / 120.0), 0.0f) {
  set_SampleRate(44100.0);
  Clear();
  // Zero coefficients keep the feedback silent until set_3BandDamping runs.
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

// Rescaling is relative to the old rate, so rate is overwritten last. Results truncate: a period
// of 90 going from 44100 to 48000 becomes 97. The damping coefficients still belong to the old
// delays until set_3BandDamping is called again.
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
    // Squaring gives finer control at slow speeds: x = 0.5 at 44100 gives 5.0375 Hz, hence 8754
    // samples.
    const int period = static_cast<int>(rate / (19.95 * (x * x) + 0.05));
    return std::max(1, period);
  };
  periodL = periodOf(left);
  periodR = periodOf(right);
  // The frequency comes from the truncated period, so a cycle spans whole samples.
  oscL.SetFrequencyInHz(static_cast<float>(rate / periodL), true);
  oscR.SetFrequencyInHz(static_cast<float>(rate / periodR), true);
}

template <typename T>
void CStereoModDelay<T>::set_3BandDamping(double lowPole, double highPole, double highGain, double midGain,
                                          double lowGain) {
  // Gains are raised to each side's own delay, so call this after changing delays; at delay 0 the
  // filter passes its input unchanged.
  QVDSP::StoreThreeBandCoefficients(dampL, QVDSP::CalcThreeBandCoefficients(lowPole, highPole, highGain, midGain, lowGain, delayL));
  QVDSP::StoreThreeBandCoefficients(dampR, QVDSP::CalcThreeBandCoefficients(lowPole, highPole, highGain, midGain, lowGain, delayR));
}

// Emits the members defined here; the block processing is instantiated beside its own definition.
template class CStereoModDelay<float>;
template class CStereoModDelay<double>;
