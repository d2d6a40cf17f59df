#include "StereoModDelay.h"

#include <algorithm>
#include <cstring>

#include "VectorUnits.h"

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

// The read positions of c samples: sample s reads at its write index (w + s,
// counted round the line) less offset[s].
template <typename T>
QV_ALWAYS_INLINE void ReadPositionsSSE2(int w, const double* offset, T* value, int* index, long c) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  for (long s = 0; s < c; ++s) {
    const ReadPosition<T> p = MakeReadPosition<T>(w, offset[s]);
    value[s] = p.value;
    index[s] = p.index;
    if (++w > N) w = 1;
  }
}

// The same, four samples at a time: the same operations lane by lane.
template <typename T>
QV_TARGET_AVX2 QV_ALWAYS_INLINE void ReadPositionsAVX2(int w, const double* offset, T* value, int* index, long c) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  using VD = typename QVDSP::Vec<double, 4>::type;
  using VI = typename QVDSP::Vec<int, 4>::type;
  using VT = typename QVDSP::Vec<T, 4>::type;
  long s = 0;
  VI ahead = VI{0, 1, 2, 3} + w;
  ahead = ahead > N ? ahead - N : ahead;
  for (; s + 4 <= c; s += 4) {
    // Loaded here, not through LoadU: clang takes a 32-byte vector returned
    // from a function without AVX for a change of the calling convention.
    VD o;
    std::memcpy(&o, offset + s, sizeof o);
    VD p = __builtin_convertvector(ahead, VD) - o;
    p = p < 1.0 ? p + static_cast<double>(N) : p;
    const VT pt = __builtin_convertvector(p, VT);
    VI k = __builtin_convertvector(pt, VI);
    k = k > N ? VI{} + N : k;
    k = k < 1 ? VI{} + 1 : k;
    QVDSP::StoreU(value + s, pt);
    QVDSP::StoreU(index + s, k);
    ahead += 4;
    ahead = ahead > N ? ahead - N : ahead;
  }
  if (s < c) ReadPositionsSSE2<T>(ahead[0], offset + s, value + s, index + s, c - s);
}

// Both sides' read positions in one call.
template <typename T>
void ReadPositionPairSSE2(int wL, const double* offsetL, T* valueL, int* indexL, int wR, const double* offsetR,
                          T* valueR, int* indexR, long c) {
  ReadPositionsSSE2<T>(wL, offsetL, valueL, indexL, c);
  ReadPositionsSSE2<T>(wR, offsetR, valueR, indexR, c);
}

template <typename T>
QV_TARGET_AVX2 void ReadPositionPairAVX2(int wL, const double* offsetL, T* valueL, int* indexL, int wR,
                                         const double* offsetR, T* valueR, int* indexR, long c) {
  ReadPositionsAVX2<T>(wL, offsetL, valueL, indexL, c);
  ReadPositionsAVX2<T>(wR, offsetR, valueR, indexR, c);
}
}  // namespace

template <typename T>
void CStereoModDelay<T>::DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n) {
  constexpr int N = kLineLength;
  T* const L = lineL;
  T* const R = lineR;
  int wL = std::max(1, std::min(writeIndexL, N));
  int wR = std::max(1, std::min(writeIndexR, N));
  // The feedback positions stand one behind the first sample's (0 for the
  // first element) and move on at every sample.
  int fbL = wL + ClampDelay<T>(delayL);
  int fbR = wR + ClampDelay<T>(delayR);
  if (fbL > N) fbL -= N;
  if (fbR > N) fbR -= N;
  --fbL;
  --fbR;
  double offL = modOffsetL, offR = modOffsetR;
  const double hdL = halfDepthL, hdR = halfDepthR;
  const DampingFilter& fl = dampL;
  const DampingFilter& fr = dampR;
  // The damping of both channels, left in lane 0 and right in lane 1.
  using V = typename QVDSP::Vec<T, 16 / sizeof(T)>::type;
  const V d1 = V{fl.d1, fr.d1}, d2 = V{fl.d2, fr.d2};
  const V c0 = V{fl.c0, fr.c0}, c1 = V{fl.c1, fr.c1}, c2 = V{fl.c2, fr.c2};
  V s1 = V{fl.state1, fr.state1}, s2 = V{fl.state2, fr.state2};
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

  // The read positions of a chunk come first: the oscillators' offsets
  // sample by sample, then the positions from them (the write indices only
  // count on meanwhile); the lines are then read and written sample by
  // sample as before.
  constexpr long kChunk = 256;
  double offsetL[kChunk + 1], offsetR[kChunk + 1];
  T valueL[kChunk], valueR[kChunk];
  int indexL[kChunk], indexR[kChunk];
  const bool wide = QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2;
  for (long i0 = 0; i0 < n; i0 += kChunk) {
    const long c = std::min(kChunk, n - i0);
    offsetL[0] = offL;
    offsetR[0] = offR;
    for (long s = 0; s < c; ++s) {
      offsetL[s + 1] = (sinL.Step() + 1.0) * hdL;
      offsetR[s + 1] = (sinR.Step() + 1.0) * hdR;
    }
    offL = offsetL[c];
    offR = offsetR[c];
    if (wide) {
      ReadPositionPairAVX2<T>(wL, offsetL, valueL, indexL, wR, offsetR, valueR, indexR, c);
    } else {
      ReadPositionPairSSE2<T>(wL, offsetL, valueL, indexL, wR, offsetR, valueR, indexR, c);
    }
    for (long s = 0; s < c; ++s) {
      const long i = i0 + s;
      ++fbL;
      ++fbR;
      // Left, then right; the two channels' arithmetic side by side in one
      // vector.
      const int kL = indexL[s], kR = indexR[s];
      const T y0L = L[kL - 1], y1L = L[kL];
      L[wL] += inL[i];
      const T y0R = R[kR - 1], y1R = R[kR];
      const V y0 = V{y0L, y0R}, y1 = V{y1L, y1R};
      const V y = y0 + (V{valueL[s], valueR[s]} - V{static_cast<T>(kL), static_cast<T>(kR)}) * (y1 - y0);
      outL[i] = y[0];
      R[wR] += inR[i];
      outR[i] = y[1];
      const V v = y - d1 * s1 - d2 * s2;
      const V d = c0 * v + c1 * s1 + c2 * s2;
      s2 = s1;
      s1 = v;

      // Cross feedback, written ahead of each write index.
      if (fbL > N) fbL = 1;
      if (fbR > N) fbR = 1;
      L[fbL] = -d[1];
      R[fbR] = -d[0];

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
  dampL.state1 = s1[0];
  dampL.state2 = s2[0];
  dampR.state1 = s1[1];
  dampR.state2 = s2[1];
}

template class CStereoModDelay<float>;
template class CStereoModDelay<double>;
