// The early-reflection pattern's set-up: construction, the room's taps,
// levels, pans and gains, the diffusion stages and their buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Pattern.h"
#include "PatternTables.h"

namespace {

// Smallest argument of the spread logarithm. Spreads down to 0.01 would make
// it zero or negative (infinite or NaN levels); the engine's own spreads never
// come near it.
constexpr double kMinSpreadArgument = 1e-6;

// Truncates a frame count, kept inside what the ring can hold (a NaN or a
// negative count gives 0).
long toFrames(double frames, long maxFrames) {
  if (!(frames > 0.0)) {
    return 0;
  }
  if (frames >= static_cast<double>(maxFrames)) {
    return maxFrames;
  }
  return static_cast<long>(frames);
}

}  // namespace

template <typename T>
CPattern<T>::CPattern() : ring{} {
  for (auto& a : allpass) {
    a = std::make_unique<CAllpass<T>>();
  }
  position = ring;
  set_ReflectionPattern(0);
  for (int part = 0; part <= 4; ++part) {
    CalcParams(part);
  }
  suspend();
}

template <typename T>
CPattern<T>::~CPattern() {
  tapRunsKept_ = false;  // what is gathered will not sound
  for (auto& a : allpass) {
    a.reset();
  }
  DeleteBuffers();
}

template <typename T>
void CPattern<T>::set_ReflectionPattern(int pattern) {
  forgetTapRuns();
  rowCount = 0;
  shortestTime = 10000.0;
  longestTime = 0.0;
  const int p = std::clamp(pattern, 0, kPatternCount - 1);
  for (int k = 0; k < kRows; ++k) {
    const double* r = c_Patterns[p][k];
    if (r[0] == 0.0 || r[3] == 0.0) {
      break;
    }
    leftRows[k] = Row{r[0], r[1], r[2]};
    rightRows[k] = Row{r[3], r[4], r[5]};
    longestTime = std::max(longestTime, std::max(r[0], r[3]));
    shortestTime = std::min(shortestTime, std::min(r[0], r[3]));
    ++rowCount;
  }
  position = ring;
  for (int k = rowCount; k < kRows; ++k) {
    leftRows[k] = Row{};
    rightRows[k] = Row{};
  }
  for (int part = 0; part <= 3; ++part) {
    CalcParams(part);
  }
  scaleFactor = c_PatternScaleFactor[p];
}

template <typename T>
void CPattern<T>::set_RoomSize(double size) {
  roomScale = 0.05 + 0.95 * std::clamp(size, 0.0, 1.0);
  CalcParams(0);
  CalcParams(1);
  CalcParams(3);
}

template <typename T>
void CPattern<T>::set_Density(double value) {
  forgetTapRuns();  // the samples gathered so far diffuse as the stages stand
  density = std::clamp(value, 0.0, 1.0);
  for (int stage = 0; stage < 3; ++stage) {
    if (density <= kStageOn[stage]) {
      clearAllpass(2 * stage);
      clearAllpass(2 * stage + 1);
    }
  }
}

template <typename T>
void CPattern<T>::set_SampleRate(double rate) {
  forgetTapRuns();  // the kept runs count from the read position, which moves
  sampleRate = rate;
  position = ring;
  CalcParams(0);
  CalcParams(1);
  CalcParams(4);
  CalcParams(3);
}

template <typename T>
bool CPattern<T>::set_BlockSize(long n) {
  if (n <= 0) {
    return false;
  }
  // All new buffers exist before the old ones go; a failure throws and frees
  // whatever was made so far. The samples that short blocks gather (up to
  // kTapWindow) diffuse into them together, so they hold at least that many.
  const std::size_t length = static_cast<std::size_t>(std::max(n, kTapWindow));
  std::unique_ptr<T[]> fresh[kAllpassCount];
  for (auto& b : fresh) {
    b = std::make_unique<T[]>(length);
  }
  forgetTapRuns();  // what is gathered diffuses into the old buffers, which the runs read
  for (int i = 0; i < kAllpassCount; ++i) {
    diffusion[i] = std::move(fresh[i]);
  }
  blockSize = n;
  return true;
}

template <typename T>
bool CPattern<T>::isDiffusionPufferValid() const {
  for (const auto& b : diffusion) {
    if (!b) {
      return false;
    }
  }
  return true;
}

template <typename T>
void CPattern<T>::DeleteBuffers() {
  forgetTapRuns();  // what is gathered diffuses into the buffers, which the runs read
  for (auto& b : diffusion) {
    b.reset();
  }
}

template <typename T>
void CPattern<T>::suspend() {
  forgetTapRuns();  // what is gathered goes into the ring, which is silenced
  std::fill(std::begin(ring), std::end(ring), T(0));
  for (int i = 0; i < kAllpassCount; ++i) {
    clearAllpass(i);
  }
  if (isDiffusionPufferValid() && blockSize > 0) {
    for (auto& b : diffusion) {
      std::fill(b.get(), b.get() + blockSize, T(0));
    }
  }
}

template <typename T>
void CPattern<T>::CalcParams(int part) {
  forgetTapRuns();
  switch (part) {
    case 0:
      placeTaps();
      break;
    case 1:
      calcLevels();
      break;
    case 2:
      calcPans();
      break;
    case 3:
      calcTapGains();
      break;
    case 4:
      calcDiffusionDelays();
      break;
    default:
      break;
  }
}

template <typename T>
double CPattern<T>::panconvert(double pan) const {
  const double w = panWidth;
  if (w < 1.0) {
    return 0.5 + (pan - 0.5) * std::sqrt(std::max(w, 0.0));
  }
  if (pan < 0.5) {
    return pan * (2.0 - w);
  }
  return 1.0 - (2.0 - w) * (1.0 - pan);
}

template <typename T>
void CPattern<T>::getReflections(Quenvale::NRV_Reverb::ReflectionStruct* list) const {
  if (list == nullptr) {
    return;
  }
  const double scale = scaleFactor;
  for (int k = 0; k < rowCount; ++k) {
    list->append(static_cast<float>(leftRows[k].timeMs * roomScale),
                 static_cast<float>(scale * std::fabs(leftRows[k].gain * leftLevel[k])));
    list->append(static_cast<float>(rightRows[k].timeMs * roomScale),
                 static_cast<float>(scale * std::fabs(rightRows[k].gain * rightLevel[k])));
  }
}

template <typename T>
typename CPattern<T>::TapInfo CPattern<T>::get_Tap(int k) const {
  return TapInfo{framesAhead(tapAt(k, 0)), framesAhead(tapAt(k, 1)), leftLevel[k], rightLevel[k],
                 leftPan[k],              rightPan[k],              gainLL[k],    gainLR[k],
                 gainRL[k],               gainRR[k]};
}

template <typename T>
long CPattern<T>::framesAhead(const T* tap) const {
  const long frames = activeEnd_ / 2;
  return ((tap - position) / 2 + frames) % frames;
}

template <typename T>
void CPattern<T>::clearAllpass(int i) {
  CAllpass<T>& a = *allpass[i];
  std::fill(std::begin(a.buffer), std::end(a.buffer), T(0));
  a.cleared = true;
}

template <typename T>
void CPattern<T>::placeTaps() {
  // Whatever is pending in the ring moves with the read position to the ring
  // start, so that a new room size keeps the reflections already on their way;
  // the taps are then placed from there.
  if (position != ring) {
    std::rotate(ring, position, ring + activeEnd_);
    position = ring;
  }
  const long maxFrames = ringLength / 2 - 1;
  const long farthest = toFrames(longestTime * 0.001 * sampleRate * roomScale, maxFrames);
  activeEnd_ = 2 * farthest + 2;
  const T* end = ring + activeEnd_;
  auto place = [&](const Row& row) {
    const long offset = std::min(toFrames(roomScale * row.timeMs * 0.001 * sampleRate, maxFrames), farthest);
    T* tap = position + 2 * offset;
    if (tap >= end) {
      tap -= activeEnd_;
    }
    return tap;
  };
  for (int k = 0; k < kRows; ++k) {
    leftTap[k] = place(leftRows[k]);
    rightTap[k] = place(rightRows[k]);
  }
  third = rowCount / 3;
  twoThirds = 2 * third;
  std::fill(ring + activeEnd_, ring + ringLength, T(0));
}

template <typename T>
void CPattern<T>::calcLevels() {
  if (rowCount == 0) {
    return;
  }
  const double s = std::clamp(spreadFactor, 0.0, 1.0);
  const double d = decayFactor;
  const double L = std::log(std::max(0.2 * s - 0.002, kMinSpreadArgument));
  const double p = 1.2 - 0.2 * d;
  const double B = L / (shortestTime + longestTime);
  const double A = -L / (longestTime / shortestTime + 1.0);
  const double G = 1.0 + 0.8 * (1.0 - std::sqrt(s));
  for (int k = 0; k < kRows; ++k) {
    if (k < rowCount) {
      const double sign = (k % 2 == 0) ? 1.0 : -1.0;
      leftLevel[k] = sign * G * leftRows[k].gain * std::exp(A + B * std::pow(leftRows[k].timeMs, p));
      rightLevel[k] = sign * G * rightRows[k].gain * std::exp(A + B * std::pow(rightRows[k].timeMs, p));
    } else {
      leftLevel[k] = 0.0;
      rightLevel[k] = 0.0;
    }
  }
}

template <typename T>
void CPattern<T>::calcPans() {
  for (int k = 0; k < kRows; ++k) {
    leftPan[k] = panconvert(leftRows[k].pan);
    rightPan[k] = panconvert(rightRows[k].pan);
  }
}

template <typename T>
void CPattern<T>::calcTapGains() {
  for (int k = 0; k < kRows; ++k) {
    gainLL[k] = static_cast<T>((1.0 - leftPan[k]) * leftLevel[k]);
    gainLR[k] = static_cast<T>(leftPan[k] * leftLevel[k]);
    gainRL[k] = static_cast<T>((1.0 - rightPan[k]) * rightLevel[k]);
    gainRR[k] = static_cast<T>(rightPan[k] * rightLevel[k]);
  }
}

template <typename T>
void CPattern<T>::calcDiffusionDelays() {
  for (int i = 1; i <= kAllpassCount; ++i) {
    CAllpass<T>& a = *allpass[i - 1];
    a.coefficient = -0.6;
    // (7 - i) x 80 samples at 44100 Hz, scaled to the rate. Multiplying before
    // dividing keeps whole results whole (480 at 44100 Hz, not 479).
    double samples = (7 - i) * 80.0 * sampleRate / 44100.0;
    samples = std::clamp(std::isnan(samples) ? 0.0 : samples, 0.0, static_cast<double>(CAllpass<T>::kMaxDelay));
    a.set_DelayInSamples(static_cast<unsigned int>(samples));
  }
}

template class CPattern<float>;
template class CPattern<double>;
