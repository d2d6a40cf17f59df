#include "Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "PatternTables.h"
#include "VectorUnits.h"

namespace {

// Stage thresholds of the density: a stage runs above its threshold.
constexpr double kStageOn[3] = {0.2, 0.4, 0.6};

// Smallest argument of the spread logarithm. Spreads down to 0.01 would make
// it zero or negative (infinite or NaN levels); the engine's own spreads never
// come near it.
constexpr double kMinSpreadArgument = 1e-6;

void copySamples(const void* from, void* to, long n, std::size_t sampleSize) {
  if (from != to && n > 0) {
    std::memmove(to, from, static_cast<std::size_t>(n) * sampleSize);
  }
}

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
  for (auto& a : allpass) {
    a.reset();
  }
  DeleteBuffers();
}

template <typename T>
void CPattern<T>::set_ReflectionPattern(int pattern) {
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
  // whatever was made so far.
  std::unique_ptr<T[]> fresh[kAllpassCount];
  for (auto& b : fresh) {
    b = std::make_unique<T[]>(static_cast<std::size_t>(n));
  }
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
  for (auto& b : diffusion) {
    b.reset();
  }
}

template <typename T>
void CPattern<T>::suspend() {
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
  return TapInfo{framesAhead(leftTap[k]), framesAhead(rightTap[k]), leftLevel[k], rightLevel[k],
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

template <typename T>
void CPattern<T>::runDiffusion(T* inL, T* inR, long n) {
  T* source[2] = {inL, inR};
  for (int stage = 0; stage < 3; ++stage) {
    for (int side = 0; side < 2; ++side) {
      const int i = 2 * stage + side;
      T* target = diffusion[i].get();
      if (density > kStageOn[stage]) {
        allpass[i]->DoAllpassReplace(source[side], target, n);
      } else {
        copySamples(source[side], target, n, sizeof(T));
      }
      source[side] = target;
    }
  }
}

namespace {

// One tap of a run: the ring frame it writes next, its source and its gains
// into the frame's left and right element.
template <typename T>
struct TapRun {
  long index;  // element index of the frame's left element
  const T* source;
  T toLeft, toRight;
};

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
    } else {
      return __builtin_shufflevector(h, h, 0, 0, 1, 1, 2, 2, 3, 3);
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
  } else {
    gains = V{toLeft, toRight, toLeft, toRight, toLeft, toRight, toLeft, toRight};
  }
  long s = 0;
  for (; s + F <= n; s += F) {
    T* const r = ring + 2 * s;
    QVDSP::StoreU(r, QVDSP::LoadU<V>(r) + gains * Doubled<T, W>(e + s));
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

}  // namespace

template <typename T>
void CPattern<T>::processChunk(T* inL, T* inR, T* outL, T* outR, long n) {
  runDiffusion(inL, inR, n);

  // Rows below a third read stage 1, up to two thirds stage 2, the rest stage
  // 3; with fewer than three rows every row reads stage 2.
  const T* srcL[kRows];
  const T* srcR[kRows];
  for (int j = 0; j < rowCount; ++j) {
    const int stage = (third == 0) ? 1 : (j < third ? 0 : (j < twoThirds ? 1 : 2));
    srcL[j] = diffusion[2 * stage].get();
    srcR[j] = diffusion[2 * stage + 1].get();
  }

  // Work on local copies (they cannot alias the ring), in runs during which
  // no tap and not the read position reaches the end of the active part.
  // Taps in row order: each row's left tap, then its right tap.
  const long end = activeEnd_;
  const int rows = rowCount;
  const int count = 2 * rows;
  TapRun<T> taps[2 * kRows];
  for (int j = 0; j < rows; ++j) {
    taps[2 * j] = {leftTap[j] - ring, srcL[j], gainLL[j], gainLR[j]};
    taps[2 * j + 1] = {rightTap[j] - ring, srcR[j], gainRL[j], gainRR[j]};
  }
  long pos = position - ring;
  const double direct = directGain;
  const bool wide = QVDSP::ActiveVectorLevel() == QVDSP::VectorLevel::kAVX2;

  int* const order = tapOrder_;
  if (tapOrderCount_ != count) {
    for (int k = 0; k < count; ++k) order[k] = k;
    tapOrderCount_ = count;
  }
  // Farthest index first; equal indices in row order.
  const auto before = [&](int a, int b) {
    return taps[a].index > taps[b].index || (taps[a].index == taps[b].index && a < b);
  };
  for (long i = 0; i < n;) {
    // The order of the last run, brought up to date by an insertion sort
    // (without the scratch memory of a library sort): only the taps that
    // wrapped since move.
    for (int k = 1; k < count; ++k) {
      const int t = order[k];
      int at = k;
      while (at > 0 && before(t, order[at - 1])) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = t;
    }
    // The first tap in the order is the nearest to the end.
    long run = std::min(n - i, (end - pos) / 2);
    if (count > 0) run = std::min(run, (end - taps[order[0]].index) / 2);
    if (wide) {
      RunTapsAVX2(ring, pos, taps, order, count, i, inL, inR, outL, outR, direct, run);
    } else {
      RunTapsSSE2(ring, pos, taps, order, count, i, inL, inR, outL, outR, direct, run);
    }
    i += run;
    const auto advance = [&](long& index) {
      index += 2 * run;
      if (index == end) {
        index = 0;
      }
    };
    advance(pos);
    for (int k = 0; k < count; ++k) advance(taps[k].index);
  }

  position = ring + pos;
  for (int j = 0; j < rows; ++j) {
    leftTap[j] = ring + taps[2 * j].index;
    rightTap[j] = ring + taps[2 * j + 1].index;
  }
}

template class CPattern<float>;
template class CPattern<double>;
