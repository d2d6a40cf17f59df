#include "BiQuad.h"

#include <algorithm>
#include <cmath>

#include "VectorUnits.h"

namespace {
// Single-precision value of pi, as the cut-off warping uses it.
constexpr double kPi = 3.1415927410125732;
constexpr double kTiny = 1e-34;

template <typename T>
inline T FlushTiny(T v) {
  return (v > T(-kTiny) && v < T(kTiny)) ? T(0) : v;
}
}  // namespace

template <typename T>
CBiQuad<T>::CBiQuad()
    : state1(0), state2(0), period(1.0 / 44100.0), b0(1), b1(0), b2(0), a1(0), a2(0),
      changePending(0), scratch(), oldCoefficients(), oldState1(0), oldState2(0) {}

template <typename T>
void CBiQuad<T>::ParamChange() {
  if (!changePending) {
    oldCoefficients[0] = b0;
    oldCoefficients[1] = b1;
    oldCoefficients[2] = b2;
    oldCoefficients[3] = a1;
    oldCoefficients[4] = a2;
    oldState1 = state1;
    oldState2 = state2;
  }
  changePending = 1;
}

template <typename T>
void CBiQuad<T>::SetUp(double frequency, double d, bool lowPass) {
  ParamChange();
  const double fc = std::min(0.499 / period, frequency);
  const double K = std::tan(fc * kPi * period);
  const double K2 = K * K;
  const double D = 1.0 + d * K + K2;
  if (lowPass) {
    b0 = b2 = static_cast<T>(K2 / D);
    b1 = static_cast<T>(2.0 * K2 / D);
  } else {
    b0 = b2 = static_cast<T>(1.0 / D);
    b1 = static_cast<T>(-2.0 / D);
  }
  a1 = static_cast<T>(2.0 * (1.0 - K2) / D);
  a2 = static_cast<T>(-(1.0 - d * K + K2) / D);
}

template <typename T>
void CBiQuad<T>::set_TP2(double frequency, double d) {
  SetUp(frequency, d, true);
}

template <typename T>
void CBiQuad<T>::set_HP2(double frequency, double d) {
  SetUp(frequency, d, false);
}

namespace {
// One direct-form-II run over n samples with the given coefficients and states.
template <typename T, typename In>
inline void RunFilter(const In* in, T* out, long n, const T b0, const T b1, const T b2,
                      const T a1, const T a2, T& s1io, T& s2io) {
  T s1 = s1io, s2 = s2io;
  for (long i = 0; i < n; ++i) {
    const T w = static_cast<T>(in[i]) + a1 * s1 + a2 * s2;
    out[i] = b0 * w + b1 * s1 + b2 * s2;
    s2 = s1;
    s1 = w;
  }
  s1io = s1;
  s2io = s2;
}
}  // namespace

template <typename T>
template <typename In>
void CBiQuad<T>::Process(const In* in, T* out, long n) {
  if (n < 0) n = 0;
  if (changePending) {
    const long N = std::min<long>(n, kCrossfadeLength);
    // The old filter runs first, so that in-place processing reads the input.
    if (n > 0)
      RunFilter(in, scratch, N, oldCoefficients[0], oldCoefficients[1], oldCoefficients[2],
                oldCoefficients[3], oldCoefficients[4], oldState1, oldState2);
    RunFilter(in, out, n, b0, b1, b2, a1, a2, state1, state2);
    const long head = std::min<long>(n, kOldFilterLength);
    for (long i = 0; i < head; ++i) out[i] = scratch[i];
    const long M = N - kOldFilterLength;
    for (long i = 0; i < M; ++i) {
      const T fadeIn = static_cast<T>(i) / static_cast<T>(M);
      const T fadeOut = static_cast<T>(M - i) / static_cast<T>(M);
      out[kOldFilterLength + i] = fadeIn * out[kOldFilterLength + i] + fadeOut * scratch[kOldFilterLength + i];
    }
    changePending = 0;
  } else {
    RunFilter(in, out, n, b0, b1, b2, a1, a2, state1, state2);
  }
  state1 = FlushTiny(state1);
  oldState1 = FlushTiny(oldState1);
}

template <typename T>
void CBiQuad<T>::DoBiQuad(T* in, T* out, long n) {
  Process(in, out, n);
}

template <typename T>
void CBiQuad<T>::DoBiQuad2(float* in, T* out, long n) {
  Process(in, out, n);
}

template <typename T>
void CBiQuad<T>::DoBiQuadPair(CBiQuad& left, T* l, CBiQuad& right, T* r, long n) {
  if (left.changePending || right.changePending || n <= 0) {
    left.DoBiQuad(l, l, n);
    right.DoBiQuad(r, r, n);
    return;
  }
  const T lb0 = left.b0, lb1 = left.b1, lb2 = left.b2, la1 = left.a1, la2 = left.a2;
  const T rb0 = right.b0, rb1 = right.b1, rb2 = right.b2, ra1 = right.a1, ra2 = right.a2;
  T ls1 = left.state1, ls2 = left.state2, rs1 = right.state1, rs2 = right.state2;
  for (long i = 0; i < n; ++i) {
    const T lw = l[i] + la1 * ls1 + la2 * ls2;
    const T rw = r[i] + ra1 * rs1 + ra2 * rs2;
    l[i] = lb0 * lw + lb1 * ls1 + lb2 * ls2;
    r[i] = rb0 * rw + rb1 * rs1 + rb2 * rs2;
    ls2 = ls1;
    ls1 = lw;
    rs2 = rs1;
    rs1 = rw;
  }
  left.state1 = FlushTiny(ls1);
  left.state2 = ls2;
  left.oldState1 = FlushTiny(left.oldState1);
  right.state1 = FlushTiny(rs1);
  right.state2 = rs2;
  right.oldState1 = FlushTiny(right.oldState1);
}

namespace {
// The cascade of S stages over n samples of both channels (no stage has a
// change pending): the left channel in lane 0, the right in lane 1 of one
// vector (and again in lanes 2 and 3 of a four-lane one), so that each
// stage's two recursions take one operation a step and the stages' chains
// overlap. The out buffers are the in buffers or do not overlap them.
template <typename T, int S>
void CascadePair(CBiQuad<T>* const* left, CBiQuad<T>* const* right, const T* inL, const T* inR, T* outL, T* outR,
                 long n) {
  constexpr int W = 16 / sizeof(T);
  typedef typename QVDSP::Vec<T, W>::type V;
  auto pair = [](T l, T r) QV_ALWAYS_INLINE_LAMBDA {
    if constexpr (W == 4) {
      return V{l, r, l, r};
    } else {
      return V{l, r};
    }
  };
  V b0[S], b1[S], b2[S], a1[S], a2[S], s1[S], s2[S];
  for (int j = 0; j < S; ++j) {
    const CBiQuad<T>& fl = *left[j];
    const CBiQuad<T>& fr = *right[j];
    b0[j] = pair(fl.b0, fr.b0);
    b1[j] = pair(fl.b1, fr.b1);
    b2[j] = pair(fl.b2, fr.b2);
    a1[j] = pair(fl.a1, fr.a1);
    a2[j] = pair(fl.a2, fr.a2);
    s1[j] = pair(fl.state1, fr.state1);
    s2[j] = pair(fl.state2, fr.state2);
  }
  auto stepAll = [&](V x) QV_ALWAYS_INLINE_LAMBDA {
#pragma GCC unroll 4
    for (int j = 0; j < S; ++j) {
      const V w = x + a1[j] * s1[j] + a2[j] * s2[j];
      x = b0[j] * w + b1[j] * s1[j] + b2[j] * s2[j];
      s2[j] = s1[j];
      s1[j] = w;
    }
    return x;
  };
  long i = 0;
  if constexpr (W == 4) {
    // Four samples of each channel come in and go out at once. Lanes 2 and 3
    // repeat lanes 0 and 1 (left, right, left, right), so that they run the
    // same recursion on the same values and nothing but the two channels is
    // ever computed.
    for (; i + 4 <= n; i += 4) {
      const V l = QVDSP::LoadU<V>(inL + i), r = QVDSP::LoadU<V>(inR + i);
      const V lo = __builtin_shufflevector(l, r, 0, 4, 1, 5);  // l0 r0 l1 r1
      const V hi = __builtin_shufflevector(l, r, 2, 6, 3, 7);  // l2 r2 l3 r3
      const V y0 = stepAll(__builtin_shufflevector(lo, lo, 0, 1, 0, 1));
      const V y1 = stepAll(__builtin_shufflevector(lo, lo, 2, 3, 2, 3));
      const V y2 = stepAll(__builtin_shufflevector(hi, hi, 0, 1, 0, 1));
      const V y3 = stepAll(__builtin_shufflevector(hi, hi, 2, 3, 2, 3));
      const V a = __builtin_shufflevector(y0, y1, 0, 4, 1, 5);  // yl0 yl1 yr0 yr1
      const V b = __builtin_shufflevector(y2, y3, 0, 4, 1, 5);  // yl2 yl3 yr2 yr3
      QVDSP::StoreU(outL + i, V(__builtin_shufflevector(a, b, 0, 1, 4, 5)));
      QVDSP::StoreU(outR + i, V(__builtin_shufflevector(a, b, 2, 3, 6, 7)));
    }
  }
  for (; i < n; ++i) {
    const V x = stepAll(pair(inL[i], inR[i]));
    outL[i] = x[0];
    outR[i] = x[1];
  }
  for (int j = 0; j < S; ++j) {
    CBiQuad<T>& fl = *left[j];
    CBiQuad<T>& fr = *right[j];
    fl.state1 = FlushTiny(s1[j][0]);
    fl.state2 = s2[j][0];
    fl.oldState1 = FlushTiny(fl.oldState1);
    fr.state1 = FlushTiny(s1[j][1]);
    fr.state2 = s2[j][1];
    fr.oldState1 = FlushTiny(fr.oldState1);
  }
}
}  // namespace

template <typename T>
void CBiQuad<T>::DoBiQuadPairCascade(CBiQuad* const* left, CBiQuad* const* right, int count, const T* inL,
                                     const T* inR, T* outL, T* outR, long n) {
  bool pending = false;
  for (int j = 0; j < count; ++j) pending = pending || left[j]->changePending || right[j]->changePending;
  if (n <= 0 || pending || count > kMaxCascade) {
    if (n > 0) {
      if (outL != inL) std::copy(inL, inL + n, outL);
      if (outR != inR) std::copy(inR, inR + n, outR);
    }
    for (int j = 0; j < count; ++j) DoBiQuadPair(*left[j], outL, *right[j], outR, n);
    return;
  }
  switch (count) {
    case 1:
      CascadePair<T, 1>(left, right, inL, inR, outL, outR, n);
      break;
    case 2:
      CascadePair<T, 2>(left, right, inL, inR, outL, outR, n);
      break;
    case 3:
      CascadePair<T, 3>(left, right, inL, inR, outL, outR, n);
      break;
    default:
      if (outL != inL) std::copy(inL, inL + n, outL);
      if (outR != inR) std::copy(inR, inR + n, outR);
      break;
  }
}

template <typename T>
void CBiQuad<T>::Reset() {
  std::fill(scratch, scratch + kScratchSize, T(0));
  oldState1 = oldState2 = T(0);
  state1 = state2 = T(0);
}

template class CBiQuad<float>;
template class CBiQuad<double>;
