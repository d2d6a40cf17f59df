#include "StereoModDelay.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "VectorUnits.h"

namespace {
template <typename T>
inline int ClampDelay(int d) {
  return std::max(0, std::min(d, CStereoModDelay<T>::kLineLength));
}

// The oscillators' recursions run on locals, both in one two-lane vector (left
// in lane 0); a pending change goes through the oscillator's own Update.
// Changes reach the oscillators only between blocks (their setters run under
// the engine's region, which the block function holds), so a change pending
// at the first step of a block is the only one the block sees: it is taken
// over then, once.
struct SinPair {
  using VD = QVDSP::Vec<double, 2>::type;
  VD twoCos, y1, y2;
  static void TakePending(CFastSin& osc) {
    if (osc.pending.load(std::memory_order_acquire)) osc.Update();
  }
  SinPair(CFastSin& l, CFastSin& r) {
    TakePending(l);
    TakePending(r);
    twoCos = VD{l.twoCos, r.twoCos};
    y1 = VD{l.y1, r.y1};
    y2 = VD{l.y2, r.y2};
  }
  void Store(CFastSin& osc, int lane) const {
    osc.y = y1[lane];
    osc.y1 = y1[lane];
    osc.y2 = y2[lane];
  }
};

// The damping of both channels, left in lane 0 and right in lane 1 (of a
// 16-byte vector; the other lanes carry zeros and finite values).
template <typename T>
struct DampingPair {
  using V = typename QVDSP::Vec<T, 16 / sizeof(T)>::type;
  V d1, d2, c0, c1, c2, s1, s2;
};

// Both read positions of a sample, lane by lane. A position is formed in
// double (the write index less the offset, moved up by the ring's length when
// below 1) and used in the sample type: its index is the whole part of the
// position in T, held to 1..N (in float a position just below N + 1 rounds up
// to it; element N is then the value there), and its fraction the position
// in T less the index.
template <typename T>
struct PositionPair;

template <>
struct PositionPair<float> {
  using V = QVDSP::Vec<float, 4>::type;
  V fraction;
  unsigned kL, kR;  // 1..N
};
template <>
struct PositionPair<double> {
  using V = QVDSP::Vec<double, 2>::type;
  V fraction;
  unsigned kL, kR;  // 1..N
};

// The index held to 1..N (written so that the compiler finds the minimum and
// maximum where the target has them).
template <int N, typename VI>
QV_ALWAYS_INLINE VI HoldIndex(VI k) {
  const VI top = VI{} + N, one = VI{} + 1;
  k = k > top ? top : k;
  return k > one ? k : one;
}

template <typename T>
QV_ALWAYS_INLINE PositionPair<T> MakePositionPair(QVDSP::Vec<double, 2>::type w, QVDSP::Vec<double, 2>::type offset) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  using VD = QVDSP::Vec<double, 2>::type;
  using VI = QVDSP::Vec<int, 4>::type;
  VD p = w - offset;
  p = p < 1.0 ? p + static_cast<double>(N) : p;
  PositionPair<T> r;
  VI k;
  if constexpr (sizeof(T) == 4) {
    const __m128 pt = _mm_cvtpd_ps(p);
    k = HoldIndex<N, VI>(reinterpret_cast<VI>(_mm_cvttps_epi32(pt)));
    r.fraction = pt - _mm_cvtepi32_ps(reinterpret_cast<__m128i>(k));
  } else {
    k = HoldIndex<N, VI>(reinterpret_cast<VI>(_mm_cvttpd_epi32(p)));
    r.fraction = p - _mm_cvtepi32_pd(reinterpret_cast<__m128i>(k));
  }
  r.kL = static_cast<unsigned>(k[0]);
  r.kR = static_cast<unsigned>(k[1]);
  return r;
}

// The two elements before and at each read index, the left line's in lane 0
// and the right's in lane 1: y0 = {L[kL - 1], R[kR - 1]}, y1 = {L[kL], R[kR]}.
template <typename T, typename V>
QV_ALWAYS_INLINE void LoadNeighbours(const T* L, const T* R, unsigned kL, unsigned kR, V& y0, V& y1) {
  if constexpr (sizeof(T) == 4) {
    // Eight-byte loads into the low half of a register.
    const V a = reinterpret_cast<V>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(L + kL - 1)));
    const V b = reinterpret_cast<V>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(R + kR - 1)));
    const V t = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    y0 = t;
    y1 = __builtin_shufflevector(t, t, 2, 3, 2, 3);
  } else {
    V a, b;
    std::memcpy(&a, L + kL - 1, sizeof a);
    std::memcpy(&b, R + kR - 1, sizeof b);
    y0 = __builtin_shufflevector(a, b, 0, 2);
    y1 = __builtin_shufflevector(a, b, 1, 3);
  }
}

// The read positions of four samples, formed as MakePositionPair forms them,
// four lanes a side: the write indices w + s less the offsets o[s] of the
// samples s = 0..3 (left in lane 0 of each). The indices go to kL and kR, the
// fractions of sample s to fraction[s], left in lane 0 and right in lane 1.
template <typename T>
QV_ALWAYS_INLINE void MakePositionGroup(QVDSP::Vec<double, 2>::type w, const QVDSP::Vec<double, 2>::type* o,
                                        unsigned* kL, unsigned* kR, typename PositionPair<T>::V* fraction) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  using VD = QVDSP::Vec<double, 4>::type;
  using VT = typename QVDSP::Vec<T, 4>::type;
  using VI = QVDSP::Vec<int, 4>::type;
  const VD ahead = {0.0, 1.0, 2.0, 3.0};
  const VD oL = {o[0][0], o[1][0], o[2][0], o[3][0]};
  const VD oR = {o[0][1], o[1][1], o[2][1], o[3][1]};
  VD pL = (w[0] + ahead) - oL;
  VD pR = (w[1] + ahead) - oR;
  pL = pL < 1.0 ? pL + static_cast<double>(N) : pL;
  pR = pR < 1.0 ? pR + static_cast<double>(N) : pR;
  const VT ptL = __builtin_convertvector(pL, VT);
  const VT ptR = __builtin_convertvector(pR, VT);
  const VI iL = HoldIndex<N, VI>(__builtin_convertvector(ptL, VI));
  const VI iR = HoldIndex<N, VI>(__builtin_convertvector(ptR, VI));
  const VT fL = ptL - __builtin_convertvector(iL, VT);
  const VT fR = ptR - __builtin_convertvector(iR, VT);
  std::memcpy(kL, &iL, sizeof iL);
  std::memcpy(kR, &iR, sizeof iR);
  using V = typename PositionPair<T>::V;
  static_assert(sizeof(V) == 16, "a pair in one 16-byte vector");
  if constexpr (sizeof(T) == 4) {
    const VT lo = __builtin_shufflevector(fL, fR, 0, 4, 1, 5);
    const VT hi = __builtin_shufflevector(fL, fR, 2, 6, 3, 7);
    fraction[0] = lo;
    fraction[1] = __builtin_shufflevector(lo, lo, 2, 3, 2, 3);
    fraction[2] = hi;
    fraction[3] = __builtin_shufflevector(hi, hi, 2, 3, 2, 3);
  } else {
    const VT even = __builtin_shufflevector(fL, fR, 0, 4, 2, 6);
    const VT odd = __builtin_shufflevector(fL, fR, 1, 5, 3, 7);
    fraction[0] = __builtin_shufflevector(even, even, 0, 1);
    fraction[1] = __builtin_shufflevector(odd, odd, 0, 1);
    fraction[2] = __builtin_shufflevector(even, even, 2, 3);
    fraction[3] = __builtin_shufflevector(odd, odd, 2, 3);
  }
}

// The per-sample loop. It runs in stretches in which no index passes the end
// of its ring, so that the wraps are checked once a stretch. Each sample
// reads both lines at its read positions, adds its inputs at the write
// indices, damps and writes the feedback ahead of the write indices; the
// oscillators' next offsets come from the same step, a chain of their own
// that the processor runs alongside the damping's. kGroups: the read
// positions of four samples at a time where that pays (not for double with
// SSE2 alone, whose four-lane conversions cost more than the single ones).
template <typename T, bool kGroups>
QV_ALWAYS_INLINE void RunModDelay(T* L, T* R, const T* inL, const T* inR, T* outL, T* outR, long n, int& wL, int& wR,
                                  int& fbL, int& fbR, QVDSP::Vec<double, 2>::type& offset,
                                  QVDSP::Vec<double, 2>::type halfDepth, SinPair& sin, DampingPair<T>& damp) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  using VD = QVDSP::Vec<double, 2>::type;
  using V = typename DampingPair<T>::V;
  const V d1 = damp.d1, d2 = damp.d2, c0 = damp.c0, c1 = damp.c1, c2 = damp.c2;
  V s1 = damp.s1, s2 = damp.s2;
  const VD twoCos = sin.twoCos;
  VD y1 = sin.y1, y2 = sin.y2;
  VD off = offset;
  long i = 0;
  while (i < n) {
    // The feedback positions stand one behind their samples'.
    if (fbL >= N) fbL -= N;
    if (fbR >= N) fbR -= N;
    long run = n - i;
    run = std::min<long>(run, N + 1 - wL);
    run = std::min<long>(run, N + 1 - wR);
    run = std::min<long>(run, N - fbL);
    run = std::min<long>(run, N - fbR);
    VD w = VD{static_cast<double>(wL), static_cast<double>(wR)};
    T* lw = L + wL;
    T* rw = R + wR;
    T* lf = L + fbL + 1;
    T* rf = R + fbR + 1;
    const long end = i + run;
    // One sample: read, add the inputs, damp, write the feedback.
    auto sample = [&](const PositionPair<T>& pos) QV_ALWAYS_INLINE_LAMBDA {
      V y0, y1v;
      LoadNeighbours(L, R, pos.kL, pos.kR, y0, y1v);
      *lw += inL[i];
      const V y = y0 + pos.fraction * (y1v - y0);
      outL[i] = y[0];
      *rw += inR[i];
      outR[i] = y[1];
      const V v = y - d1 * s1 - d2 * s2;
      const V d = c0 * v + c1 * s1 + c2 * s2;
      s2 = s1;
      s1 = v;
      // Cross feedback, written ahead of each write index.
      const V fb = -d;
      *lf = fb[1];
      *rf = fb[0];
      ++lw;
      ++rw;
      ++lf;
      ++rf;
      ++i;
    };
    // The oscillators' step: the next sample's offsets.
    auto step = [&]() QV_ALWAYS_INLINE_LAMBDA {
      const VD next = twoCos * y1 - y2;
      y2 = y1;
      y1 = next;
      off = (next + 1.0) * halfDepth;
    };
    // Groups of four samples, their read positions four lanes at a time.
    while (kGroups && end - i >= 4) {
      VD o[4];
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) {
        o[s] = off;
        step();
      }
      unsigned kL[4], kR[4];
      V fraction[4];
      MakePositionGroup<T>(w, o, kL, kR, fraction);
      w += 4.0;
#pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) {
        PositionPair<T> pos;
        pos.fraction = fraction[s];
        pos.kL = kL[s];
        pos.kR = kR[s];
        sample(pos);
      }
    }
    while (i < end) {
      sample(MakePositionPair<T>(w, off));
      w += 1.0;
      step();
    }
    wL += static_cast<int>(run);
    wR += static_cast<int>(run);
    fbL += static_cast<int>(run);
    fbR += static_cast<int>(run);
    if (wL > N) {
      L[0] = L[N];
      wL = 1;
    }
    if (wR > N) {
      R[0] = R[N];
      wR = 1;
    }
  }
  damp.s1 = s1;
  damp.s2 = s2;
  sin.y1 = y1;
  sin.y2 = y2;
  offset = off;
}

// A whole block of one unit: its state taken into registers, the loop, and
// the state stored back, all in the one function of a vector level (so that
// nothing goes through memory on the way in and out of the loop).
template <typename T, bool kGroups>
QV_ALWAYS_INLINE void RunUnit(CStereoModDelay<T>& u, const T* inL, const T* inR, T* outL, T* outR, long n) {
  constexpr int N = CStereoModDelay<T>::kLineLength;
  int wL = std::max(1, std::min(u.writeIndexL, N));
  int wR = std::max(1, std::min(u.writeIndexR, N));
  // The feedback positions stand one behind the first sample's (0 for the
  // first element) and move on at every sample.
  int fbL = wL + ClampDelay<T>(u.delayL);
  int fbR = wR + ClampDelay<T>(u.delayR);
  if (fbL > N) fbL -= N;
  if (fbR > N) fbR -= N;
  --fbL;
  --fbR;
  using VD = QVDSP::Vec<double, 2>::type;
  VD offset = VD{u.modOffsetL, u.modOffsetR};
  const VD halfDepth = VD{u.halfDepthL, u.halfDepthR};
  const auto& fl = u.dampL;
  const auto& fr = u.dampR;
  using V = typename DampingPair<T>::V;
  DampingPair<T> damp{V{fl.d1, fr.d1}, V{fl.d2, fr.d2}, V{fl.c0, fr.c0}, V{fl.c1, fr.c1},
                      V{fl.c2, fr.c2}, V{fl.state1, fr.state1}, V{fl.state2, fr.state2}};
  SinPair sin(u.oscL, u.oscR);
  RunModDelay<T, kGroups>(u.lineL, u.lineR, inL, inR, outL, outR, n, wL, wR, fbL, fbR, offset, halfDepth, sin,
                          damp);
  sin.Store(u.oscL, 0);
  sin.Store(u.oscR, 1);
  u.writeIndexL = wL;
  u.writeIndexR = wR;
  u.modOffsetL = offset[0];
  u.modOffsetR = offset[1];
  u.dampL.state1 = damp.s1[0];
  u.dampL.state2 = damp.s2[0];
  u.dampR.state1 = damp.s1[1];
  u.dampR.state2 = damp.s2[1];
}

template <typename T>
void RunUnitSSE2(CStereoModDelay<T>& u, const T* inL, const T* inR, T* outL, T* outR, long n) {
  RunUnit<T, sizeof(T) == 4>(u, inL, inR, outL, outR, n);
}

template <typename T>
QV_TARGET_AVX2 void RunUnitAVX2(CStereoModDelay<T>& u, const T* inL, const T* inR, T* outL, T* outR, long n) {
  RunUnit<T, true>(u, inL, inR, outL, outR, n);
}
}  // namespace

template <typename T>
void CStereoModDelay<T>::DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n) {
  DoStereoModDelay(inL, inR, outL, outR, n, QVDSP::ActiveVectorLevel());
}

template <typename T>
void CStereoModDelay<T>::DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n, QVDSP::VectorLevel level) {
  if (n <= 0) {
    // No sample: the indices are still held to the ring (as every block
    // leaves them).
    writeIndexL = std::max(1, std::min(writeIndexL, kLineLength));
    writeIndexR = std::max(1, std::min(writeIndexR, kLineLength));
    return;
  }
  if (level >= QVDSP::VectorLevel::kAVX2) {
    RunUnitAVX2<T>(*this, inL, inR, outL, outR, n);
  } else {
    RunUnitSSE2<T>(*this, inL, inR, outL, outR, n);
  }
}

template class CStereoModDelay<float>;
template class CStereoModDelay<double>;
