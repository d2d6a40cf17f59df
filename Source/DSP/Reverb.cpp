#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include <immintrin.h>

#include "DelayResize.h"
#include "ReflectionStruct.h"
#include "ReverbSupport.h"
#include "VectorUnits.h"

namespace {

// The late-input ring holds the largest comb input stagger, 20/44.1 s at
// full spread, plus one block.
constexpr double kMaxStaggerSeconds = 20.0 / 44.1;
// The most internal samples a block may ask for; beyond it sizing fails
// (only absurd rate or block values get there).
constexpr double kMaxInternalBlock = 1 << 24;

// The input as the converter takes it: a non-finite sample (NaN or
// infinity from upstream) counts as silence, so that it never reaches the
// feedback network. Answers src itself when every sample is finite, else
// the cleaned copy written to spare.
float* FiniteInput(float* src, float* spare, long n) {
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(src[i])) {
      for (long k = 0; k < n; ++k) spare[k] = std::isfinite(src[k]) ? src[k] : 0.0f;
      return spare;
    }
  }
  return src;
}

// Whether a sample of l or r (r may be null) is NaN or infinity: the
// exponent bits of W samples at a time, all ones marking one.
template <int W>
QV_ALWAYS_INLINE bool AnyNonFinite(const float* l, const float* r, long n) {
  using VU = typename QVDSP::Vec<std::uint32_t, W>::type;
  VU marks{};
  long i = 0;
  for (; i + W <= n; i += W) {
    marks |= (QVDSP::LoadU<VU>(l + i) & 0x7F800000u) == 0x7F800000u;
    if (r) marks |= (QVDSP::LoadU<VU>(r + i) & 0x7F800000u) == 0x7F800000u;
  }
  std::uint32_t nonFinite = 0;
  for (int k = 0; k < W; ++k) nonFinite |= marks[k];
  for (; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, l + i, sizeof bits);
    nonFinite |= static_cast<std::uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
    if (r) {
      std::memcpy(&bits, r + i, sizeof bits);
      nonFinite |= static_cast<std::uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
    }
  }
  return nonFinite != 0;
}

bool AnyNonFiniteSSE2(const float* l, const float* r, long n) { return AnyNonFinite<4>(l, r, n); }
QV_TARGET_AVX2 bool AnyNonFiniteAVX2(const float* l, const float* r, long n) { return AnyNonFinite<8>(l, r, n); }

// outL[i] += gain x inL[i] and outR[i] += gain x inR[i]; no output shares
// memory with another buffer.
template <int W>
QV_ALWAYS_INLINE void AddDryPair(float* outL, const float* inL, float* outR, const float* inR, float gain, long n) {
  using V = typename QVDSP::Vec<float, W>::type;
  long i = 0;
  for (; i + W <= n; i += W) {
    QVDSP::StoreU(outL + i, QVDSP::LoadU<V>(outL + i) + gain * QVDSP::LoadU<V>(inL + i));
    QVDSP::StoreU(outR + i, QVDSP::LoadU<V>(outR + i) + gain * QVDSP::LoadU<V>(inR + i));
  }
  for (; i < n; ++i) {
    outL[i] += gain * inL[i];
    outR[i] += gain * inR[i];
  }
}

void AddDryPairSSE2(float* outL, const float* inL, float* outR, const float* inR, float gain, long n) {
  AddDryPair<4>(outL, inL, outR, inR, gain, n);
}
QV_TARGET_AVX2 void AddDryPairAVX2(float* outL, const float* inL, float* outR, const float* inR, float gain, long n) {
  AddDryPair<8>(outL, inL, outR, inR, gain, n);
}

bool Overlaps(const float* a, const float* b, long n) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
  return pa < pb + bytes && pb < pa + bytes;
}

// Four floats as two vectors of two doubles, and two such vectors back to
// four floats, by the conversion instructions themselves.
template <typename V, typename VD>
QV_ALWAYS_INLINE void Widen4(const V& v, VD& lo, VD& hi) {
  const __m128 x = reinterpret_cast<__m128>(v);
  lo = reinterpret_cast<VD>(_mm_cvtps_pd(x));
  hi = reinterpret_cast<VD>(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
}
template <typename V, typename VD>
QV_ALWAYS_INLINE V Narrow4(const VD& lo, const VD& hi) {
  const __m128 l = _mm_cvtpd_ps(reinterpret_cast<__m128d>(lo));
  const __m128 h = _mm_cvtpd_ps(reinterpret_cast<__m128d>(hi));
  return reinterpret_cast<V>(_mm_movelh_ps(l, h));
}
// The ring feed's samples s to run - 1 one at a time (see FeedRun).
template <typename T>
QV_ALWAYS_INLINE void FeedTail(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long s, long run) {
  for (; s < run; ++s) {
    const T a = f * x0[s] + g * x1[s];
    const T b = f * x1[s] + g * x0[s];
    l[-s] = static_cast<T>(1.5 * a - 0.5 * e0);
    r[-s] = static_cast<T>(1.5 * b - 0.5 * e1);
    e0 = a;
    e1 = b;
    x0[s] = T(0);
    x1[s] = T(0);
  }
}

// One run of the ring feed: for each sample s, a = f x0 + g x1 and
// b = f x1 + g x0 (in T); l[-s] = 1.5 a - 0.5 (the previous a) and
// r[-s] likewise with b (in double, stored as T), the previous values of the
// run's first sample being e0 and e1; x0 and x1 are emptied on the way.
// W samples a step, their values in double in W / WD vectors of WD lanes
// (as wide as the target's registers; float samples take two).
template <typename T, int W, int WD>
QV_ALWAYS_INLINE void FeedRun(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  using V = typename QVDSP::Vec<T, W>::type;
  using VD = typename QVDSP::Vec<double, WD>::type;
  constexpr int P = W / WD;
  static_assert(P == 1 || (P == 2 && W == 4), "one part, or two of four floats (FeedRunFloat8 has eight)");
  long s = 0;
  if (run >= W) {
    // The previous values in the top lane.
    VD lastA{}, lastB{};
    lastA[WD - 1] = e0;
    lastB[WD - 1] = e1;
    for (; s + W <= run; s += W) {
      const V u0 = QVDSP::LoadU<V>(x0 + s), u1 = QVDSP::LoadU<V>(x1 + s);
      const V sa = f * u0 + g * u1;
      const V sb = f * u1 + g * u0;
      V va, vb;
      if constexpr (P == 1) {
        const VD a = __builtin_convertvector(sa, VD);
        const VD b = __builtin_convertvector(sb, VD);
        va = __builtin_convertvector(1.5 * a - 0.5 * QVDSP::ShiftInTop<WD>(lastA, a), V);
        vb = __builtin_convertvector(1.5 * b - 0.5 * QVDSP::ShiftInTop<WD>(lastB, b), V);
        lastA = a;
        lastB = b;
      } else {
        VD a0, a1, b0, b1;
        Widen4(sa, a0, a1);
        Widen4(sb, b0, b1);
        const VD ya0 = 1.5 * a0 - 0.5 * QVDSP::ShiftInTop<WD>(lastA, a0);
        const VD ya1 = 1.5 * a1 - 0.5 * QVDSP::ShiftInTop<WD>(a0, a1);
        const VD yb0 = 1.5 * b0 - 0.5 * QVDSP::ShiftInTop<WD>(lastB, b0);
        const VD yb1 = 1.5 * b1 - 0.5 * QVDSP::ShiftInTop<WD>(b0, b1);
        va = Narrow4<V>(ya0, ya1);
        vb = Narrow4<V>(yb0, yb1);
        lastA = a1;
        lastB = b1;
      }
      // Stored downward: lane k goes to l[-(s + k)].
      QVDSP::StoreU(l - s - (W - 1), QVDSP::Reverse<W>(va));
      QVDSP::StoreU(r - s - (W - 1), QVDSP::Reverse<W>(vb));
      QVDSP::StoreU(x0 + s, V{});
      QVDSP::StoreU(x1 + s, V{});
    }
    e0 = lastA[WD - 1];
    e1 = lastB[WD - 1];
  }
  FeedTail(x0, x1, l, r, f, g, e0, e1, s, run);
}

// FeedRun of float samples eight at a time, in two vectors of four doubles
// (one vector of eight doubles would go through the stack at every step).
template <typename T>
QV_ALWAYS_INLINE void FeedRunFloat8(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  static_assert(sizeof(T) == sizeof(float), "float samples");
  using V = typename QVDSP::Vec<T, 8>::type;
  using H = typename QVDSP::Vec<T, 4>::type;
  using VD = QVDSP::Vec<double, 4>::type;
  const auto lower = [](const V& v) QV_ALWAYS_INLINE_LAMBDA {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), VD);
  };
  const auto upper = [](const V& v) QV_ALWAYS_INLINE_LAMBDA {
    return __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), VD);
  };
  const auto join = [](const VD& lo, const VD& hi) QV_ALWAYS_INLINE_LAMBDA {
    const H a = __builtin_convertvector(lo, H), b = __builtin_convertvector(hi, H);
    return V(__builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7));
  };
  long s = 0;
  if (run >= 8) {
    // The previous values in the top lane.
    VD lastA{}, lastB{};
    lastA[3] = e0;
    lastB[3] = e1;
    for (; s + 8 <= run; s += 8) {
      const V u0 = QVDSP::LoadU<V>(x0 + s), u1 = QVDSP::LoadU<V>(x1 + s);
      const V sa = f * u0 + g * u1;
      const V sb = f * u1 + g * u0;
      const VD a0 = lower(sa), a1 = upper(sa);
      const VD b0 = lower(sb), b1 = upper(sb);
      const VD ya0 = 1.5 * a0 - 0.5 * QVDSP::ShiftInTop<4>(lastA, a0);
      const VD ya1 = 1.5 * a1 - 0.5 * QVDSP::ShiftInTop<4>(a0, a1);
      const VD yb0 = 1.5 * b0 - 0.5 * QVDSP::ShiftInTop<4>(lastB, b0);
      const VD yb1 = 1.5 * b1 - 0.5 * QVDSP::ShiftInTop<4>(b0, b1);
      // Stored downward: lane k goes to l[-(s + k)].
      QVDSP::StoreU(l - s - 7, QVDSP::Reverse<8>(join(ya0, ya1)));
      QVDSP::StoreU(r - s - 7, QVDSP::Reverse<8>(join(yb0, yb1)));
      QVDSP::StoreU(x0 + s, V{});
      QVDSP::StoreU(x1 + s, V{});
      lastA = a1;
      lastB = b1;
    }
    e0 = lastA[3];
    e1 = lastB[3];
  }
  FeedTail(x0, x1, l, r, f, g, e0, e1, s, run);
}

// The output mix of one channel: wet = (late x wet + early level x early) x
// wet gain, in double, stored as T.
template <typename T, int W>
QV_ALWAYS_INLINE void MixRun(T* wet, const T* early, double late, double earlyLevel, double gain, long n) {
  using V = typename QVDSP::Vec<T, W>::type;
  using VD = typename QVDSP::Vec<double, W>::type;
  long j = 0;
  for (; j + W <= n; j += W) {
    const VD w = __builtin_convertvector(QVDSP::LoadU<V>(wet + j), VD);
    const VD e = __builtin_convertvector(QVDSP::LoadU<V>(early + j), VD);
    QVDSP::StoreU(wet + j, __builtin_convertvector((late * w + earlyLevel * e) * gain, V));
  }
  for (; j < n; ++j) wet[j] = static_cast<T>((late * wet[j] + earlyLevel * early[j]) * gain);
}

template <typename T>
void FeedRunSSE2(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  FeedRun<T, 16 / sizeof(T), 2>(x0, x1, l, r, f, g, e0, e1, run);
}
template <typename T>
QV_TARGET_AVX2 void FeedRunAVX2(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  if constexpr (sizeof(T) == 4) {
    FeedRunFloat8(x0, x1, l, r, f, g, e0, e1, run);
  } else {
    FeedRun<T, 4, 4>(x0, x1, l, r, f, g, e0, e1, run);
  }
}
template <typename T>
void MixPairSSE2(T* wet0, const T* early0, T* wet1, const T* early1, double late, double earlyLevel, double gain,
                 long n) {
  MixRun<T, 16 / sizeof(T)>(wet0, early0, late, earlyLevel, gain, n);
  MixRun<T, 16 / sizeof(T)>(wet1, early1, late, earlyLevel, gain, n);
}
template <typename T>
QV_TARGET_AVX2 void MixPairAVX2(T* wet0, const T* early0, T* wet1, const T* early1, double late, double earlyLevel,
                                double gain, long n) {
  MixRun<T, 32 / sizeof(T)>(wet0, early0, late, earlyLevel, gain, n);
  MixRun<T, 32 / sizeof(T)>(wet1, early1, late, earlyLevel, gain, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and buffers

template <typename T>
CReverb<T>::CReverb() {
  constructed = false;
  ringLength = workLength = 0;
  ClearPointer();
  if (!engineRegion) return;  // without its region the engine cannot run
  try {
    for (int k = 0; k < kCombCount; ++k) {
      comb[k] = new CComb<T>(kCombCapacity);
      allpass[k] = new CAllpass<T>();
    }
    for (int side = 0; side < 2; ++side) preDelay[side] = new CDelay<T>(kPredelayCapacity);
    pattern = new CPattern<T>();
    for (int j = 0; j < 2; ++j) {
      postEQLeft[j] = new CBiQuad<T>();
      postEQRight[j] = new CBiQuad<T>();
    }
    modDelay = new CStereoModDelay<T>();
    echoDelay = new CStereoModDelay<T>();
    for (int side = 0; side < 2; ++side) inConvert[side] = new CSampleRateConvert<T>();
    for (int side = 0; side < 2; ++side) outConvert[side] = new CSampleRateConvert<T>();
    constructed = true;
  } catch (const std::bad_alloc&) {
    // Reported through ConstructorSucceded(); the units built so far stay
    // and are freed by the destructor.
  } catch (...) {
    DeletePointer();
    throw;  // the base destructor deletes the region
  }
}

template <typename T>
CReverb<T>::~CReverb() {
  DeletePointer();
  DeleteBufferPointer();
}

template <typename T>
void CReverb<T>::ClearPointer() {
  for (int k = 0; k < kCombCount; ++k) comb[k] = nullptr;
  for (int k = 0; k < kAllpassCount; ++k) allpass[k] = nullptr;
  postEQLeft[0] = postEQLeft[1] = nullptr;
  postEQRight[0] = postEQRight[1] = nullptr;
  preDelay[0] = preDelay[1] = nullptr;
  modDelay = echoDelay = nullptr;
  pattern = nullptr;
  inConvert[0] = inConvert[1] = nullptr;
  outConvert[0] = outConvert[1] = nullptr;
}

template <typename T>
void CReverb<T>::DeletePointer() {
  for (int k = 0; k < kCombCount; ++k) {
    delete comb[k];
    delete allpass[k];
  }
  delete preDelay[0];
  delete preDelay[1];
  delete pattern;
  delete postEQLeft[0];
  delete postEQRight[0];
  delete postEQLeft[1];
  delete postEQRight[1];
  delete modDelay;
  delete echoDelay;
  delete inConvert[0];
  delete inConvert[1];
  delete outConvert[0];
  delete outConvert[1];
  ClearPointer();
}

template <typename T>
void CReverb<T>::DeleteBufferPointer() {
  combLanesPairs = -1;  // the comb lanes name the wet buffers
  for (int side = 0; side < 2; ++side) {
    delete[] wetBuffer[side];
    wetBuffer[side] = nullptr;
  }
  for (int side = 0; side < 2; ++side) {
    delete[] lateRing[side];
    lateRing[side] = nullptr;
  }
  for (int side = 0; side < 2; ++side) {
    delete[] earlyBuffer[side];
    earlyBuffer[side] = nullptr;
  }
  for (int side = 0; side < 2; ++side) {
    delete[] inBuffer[side];
    inBuffer[side] = nullptr;
  }
  for (int side = 0; side < 2; ++side) {
    delete[] inputCopy[side];
    inputCopy[side] = nullptr;
  }
}

template <typename T>
void CReverb<T>::ResetBuffer() {
  if (workLength > 0) {
    for (T* b : {wetBuffer[0], wetBuffer[1], earlyBuffer[0], earlyBuffer[1], inBuffer[0], inBuffer[1]})
      if (b) std::fill(b, b + workLength, T(0));
  }
  if (ringLength > 0) {
    for (T* r : {lateRing[0], lateRing[1]})
      if (r) std::fill(r, r + ringLength, T(0));
  }
  const long b = blockSize.load(std::memory_order_relaxed);
  if (b > 0) {
    for (float* c : {inputCopy[0], inputCopy[1]})
      if (c) std::fill(c, c + 2 * b, 0.0f);
  }
  emphasis[0] = emphasis[1] = 0.0;
}

template <typename T>
bool CReverb<T>::ConstructorSucceded() {
  return constructed;
}

template <typename T>
BitDepth_t CReverb<T>::get_bitDepth() const {
  return sizeof(T) == sizeof(double) ? kBitDepth64 : kBitDepth32;
}

template <typename T>
void CReverb<T>::get_Reflections(Quenvale::NRV_Reverb::ReflectionStruct* list) const {
  if (!list || !pattern) return;
  pattern->getReflections(list);
  const long long stored = std::min<long long>(std::max<long long>(list->count, 0), 40);
  for (long long k = 0; k < stored; ++k)
    list->entries[k].gain = static_cast<float>(list->entries[k].gain * earlyLevel);
}

// ---------------------------------------------------------------------------
// Quality, sample rate, block size, suspend

template <typename T>
double CReverb<T>::InternalRateOf(int q) {
  switch (q) {
    case 0: return 22050.0;
    case 2: return 96000.0;
    default: return 44100.0;
  }
}

template <typename T>
long CReverb<T>::RingLengthFor(long size, double fs) {
  const long base = static_cast<long>(0.6 * fs);
  const long needed = static_cast<long>(fs * kMaxStaggerSeconds) + 1 + size + 16;
  return std::max(base, needed);
}

template <typename T>
void CReverb<T>::set_Quality(int q) {
  if (q == quality) return;
  RegionHold hold(engineRegion);
  const long remembered = blockSize.load(std::memory_order_relaxed);
  blockSize.store(0, std::memory_order_relaxed);
  quality = q;
  internalRate = InternalRateOf(q);
  pattern->set_SampleRate(internalRate);
  for (CBiQuad<T>* f : {postEQLeft[0], postEQLeft[1], postEQRight[0], postEQRight[1]})
    f->period = 1.0 / internalRate;
  modDelay->set_SampleRate(internalRate);
  echoDelay->set_SampleRate(internalRate);
  set_Predelay(static_cast<float>(predelay));
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]}) {
    c->active = false;
    if (c == inConvert[0] || c == inConvert[1])
      c->targetRate = internalRate;
    else
      c->sourceRate = internalRate;
    c->set_AntiAlias();
  }
  // The crossovers keep their frequencies across a change of rate.
  UpdateCrossovers();
  RunStages(StagesFedBy::kQuality);
  set_BlockSize(remembered);
  suspend();
}

template <typename T>
void CReverb<T>::set_SampleRate(float rate) {
  if (!std::isfinite(rate) || !(rate > 0.0f)) return;
  RegionHold hold(engineRegion);
  hostRate = rate;
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]}) {
    c->active = false;
    if (c == inConvert[0] || c == inConvert[1])
      c->sourceRate = hostRate;
    else
      c->targetRate = hostRate;
    c->set_AntiAlias();
  }
  set_BlockSize(blockSize.load(std::memory_order_relaxed));
  suspend();
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]})
    c->active = true;
}

template <typename T>
void CReverb<T>::set_BlockSize(long b) {
  RegionHold hold(engineRegion);
  blockSize.store(0, std::memory_order_relaxed);
  if (b <= 0) return;
  const double sized = std::floor(static_cast<double>(b) * (internalRate / hostRate)) + 1.0;
  if (!(sized <= kMaxInternalBlock)) return;
  DeleteBufferPointer();
  const long size = static_cast<long>(sized);
  workLength = size + 10;
  ringLength = RingLengthFor(size, internalRate);
  try {
    wetBuffer[0] = new T[workLength];
    wetBuffer[1] = new T[workLength];
    earlyBuffer[0] = new T[workLength];
    earlyBuffer[1] = new T[workLength];
    inBuffer[0] = new T[workLength];
    inBuffer[1] = new T[workLength];
    lateRing[0] = new T[ringLength];
    lateRing[1] = new T[ringLength];
    // Each channel's copy holds two blocks: the in-place copy of the input
    // and, behind it, the input with its non-finite samples silenced.
    inputCopy[0] = new float[2 * b];
    inputCopy[1] = new float[2 * b];
    for (T* w : {wetBuffer[0], wetBuffer[1], earlyBuffer[0], earlyBuffer[1], inBuffer[0], inBuffer[1]})
      std::fill(w, w + workLength, T(0));
    std::fill(inputCopy[0], inputCopy[0] + 2 * b, 0.0f);
    std::fill(inputCopy[1], inputCopy[1] + 2 * b, 0.0f);
    for (int side = 0; side < 2; ++side) {
      std::fill(lateRing[side], lateRing[side] + ringLength, T(0));
      ringWrite[side] = lateRing[side] + ringLength - 1;
    }
    for (int k = 0; k < kCombCount; ++k) comb[k]->AttachRing(lateRing[k & 1], ringLength);
    bool ok = pattern->set_BlockSize(size);
    if (ok) ok = inConvert[0]->set_BlockSize(b, size);
    if (ok) ok = inConvert[1]->set_BlockSize(b, size);
    if (ok) ok = outConvert[0]->set_BlockSize(size, b);
    if (ok) ok = outConvert[1]->set_BlockSize(size, b);
    for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]})
      c->active = true;
    if (ok) blockSize.store(b, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    // No block size: the block function leaves the outputs alone until a
    // later configuration succeeds.
  }
}

template <typename T>
void CReverb<T>::suspend() {
  RegionHold hold(engineRegion);
  for (int k = 0; k < 2 * combPairs; ++k) comb[k]->Clear();
  for (int k = 0; k < 2 * allpassPairs; ++k) ClearAllpass(*allpass[k]);
  for (CBiQuad<T>* f : {postEQLeft[0], postEQLeft[1], postEQRight[0], postEQRight[1]}) ResetBiQuad(*f);
  // A pre-delay line is zero from its extent on (set_Predelay).
  for (int side = 0; side < 2; ++side) {
    CDelay<T>* d = preDelay[side];
    std::fill(d->buffer, d->buffer + std::min(predelayExtent[side], d->capacity), T(0));
  }
  pattern->suspend();
  ClearModDelay(*modDelay);
  ClearModDelay(*echoDelay);
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]}) {
    ResetBiQuad(*c->antiAlias);
    c->ResetBuffers();
  }
  ResetBuffer();
}

template <typename T>
float CReverb<T>::get_SampleRate() const {
  return static_cast<float>(hostRate);
}

template <typename T>
long CReverb<T>::get_BlockSize() const {
  return blockSize.load(std::memory_order_relaxed);
}

template <typename T>
int CReverb<T>::get_Quality() const {
  return quality;
}

// ---------------------------------------------------------------------------
// Block processing

template <typename T>
void CReverb<T>::PassThrough(float** in, float** out, long n) {
  float* inL = in[0];
  float* inR = in[1] ? in[1] : in[0];
  float* outL = out[0];
  float* outR = out[1];
  if (inL == outR && inR == outL && inL != inR) {
    for (long i = 0; i < n; ++i) std::swap(outL[i], outR[i]);
    return;
  }
  if (Overlaps(inR, outL, n)) {
    // The right input lies in the left output: copy it out first.
    std::memmove(outR, inR, n * sizeof(float));
    std::memmove(outL, inL, n * sizeof(float));
  } else {
    std::memmove(outL, inL, n * sizeof(float));
    std::memmove(outR, inR, n * sizeof(float));
  }
}

template <typename T>
void CReverb<T>::DoSilence(float**, float** out, long n, bool) {
  // Silence needs no engine buffer: it is written whatever the block size.
  if (n <= 0 || !out || !out[0] || !out[1]) return;
  std::fill(out[0], out[0] + n, 0.0f);
  std::fill(out[1], out[1] + n, 0.0f);
}

template <typename T>
void CReverb<T>::DoReverb(float** in, float** out, long n, bool replacing) {
  if (n <= 0 || !in || !out || !in[0] || !out[0] || !out[1]) return;
  // A block the engine cannot run (another thread reconfigures it, or it has
  // no block size that fits, as during a quality change) still writes its
  // output: the input passes through.
  {
    const long b = blockSize.load(std::memory_order_relaxed);
    if (b == 0 || n > b) {
      if (replacing) PassThrough(in, out, n);
      return;
    }
  }
  RegionTry hold(engineRegion);
  if (!hold.held()) {
    if (replacing) PassThrough(in, out, n);
    return;
  }
  {
    const long b = blockSize.load(std::memory_order_relaxed);
    if (b == 0 || n > b) {
      hold.Release();
      if (replacing) PassThrough(in, out, n);
      return;
    }
  }
  // Gains and widths of this block (read under the region: the setters
  // write them holding it).
  const float wetGain = wetEnable ? wetLevel : 0.0f;
  const float dryGain = dryEnable ? dryLevel : 0.0f;
  const double f = (0.5 * widthMix + 0.5) * lateIn;
  const double g = lateIn - f;

  // Inputs. Every input that shares memory with an output is copied before
  // any output is touched.
  float* srcL = in[0];
  float* srcR = in[1] ? in[1] : in[0];
  const bool rightIsLeft = (srcR == srcL);
  float* outL = out[0];
  float* outR = out[1];
  if (Overlaps(srcL, outL, n) || Overlaps(srcL, outR, n)) {
    std::memcpy(inputCopy[0], srcL, n * sizeof(float));
    srcL = inputCopy[0];
  }
  if (rightIsLeft) {
    srcR = srcL;
  } else if (Overlaps(srcR, outL, n) || Overlaps(srcR, outR, n)) {
    std::memcpy(inputCopy[1], srcR, n * sizeof(float));
    srcR = inputCopy[1];
  }
  if (replacing) {
    std::fill(outL, outL + n, 0.0f);
    std::fill(outR, outR + n, 0.0f);
  }

  // The modulated delays' loops wait on their first reads: those lines are
  // asked for now, while the input stages run.
  if (modulation > 0.0) modDelay->PrefetchBlockStart();
  echoDelay->PrefetchBlockStart();
  T* in0 = inBuffer[0];
  T* in1 = inBuffer[1];
  // The converters see the input without non-finite samples; the dry path
  // below passes what came in.
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  const bool wide = level >= QVDSP::VectorLevel::kAVX2;
  float* convertL = srcL;
  float* convertR = srcR;
  const float* const scanR = rightIsLeft ? nullptr : srcR;
  if (wide ? AnyNonFiniteAVX2(srcL, scanR, n) : AnyNonFiniteSSE2(srcL, scanR, n)) {
    const long spare = blockSize.load(std::memory_order_relaxed);
    convertL = FiniteInput(srcL, inputCopy[0] + spare, n);
    convertR = rightIsLeft ? convertL : FiniteInput(srcR, inputCopy[1] + spare, n);
  }
  long m = CSampleRateConvert<T>::DoConvertInputPair(*inConvert[0], convertL, in0, *inConvert[1], convertR, in1, n);
  if (m > workLength) m = workLength;  // cannot happen with the sizes of set_BlockSize

  // The pre-delays take their input plus 1e-18 (as T), which keeps the
  // network's recursions out of the denormal range.
  CDelay<T>::DoDelayPairAdding(*preDelay[0], *preDelay[1], in0, in1, m, static_cast<T>(1.0e-18f), level);
  if (modulation > 0.0) modDelay->DoStereoModDelay(in0, in1, in0, in1, m, level);
  T* early0 = earlyBuffer[0];
  T* early1 = earlyBuffer[1];
  T* wet0 = wetBuffer[0];
  T* wet1 = wetBuffer[1];
  pattern->DoPattern(in0, in1, early0, early1, m);
  echoDelay->DoStereoModDelay(early0, early1, wet0, wet1, m, level);

  // Ring feed with width and pre-emphasis, in runs down to the first ring
  // element (both write positions stand at the same index of their rings);
  // the wet buffers are emptied for the comb bank on the way.
  {
    const T fT = static_cast<T>(f), gT = static_cast<T>(g);
    const long last = ringLength - 1;
    long at = const_cast<T*>(ringWrite[0]) - lateRing[0];
    // The feed updates the kept values in place: a copy in and out would
    // have the pair read back as one vector right after the feed wrote its
    // halves, which stalls.
    double& e0 = emphasis[0];
    double& e1 = emphasis[1];
    for (long j = 0; j < m;) {
      const long run = std::min(m - j, at + 1);
      T* const l = lateRing[0] + at;
      T* const r = lateRing[1] + at;
      if (wide) {
        FeedRunAVX2(wet0 + j, wet1 + j, l, r, fT, gT, e0, e1, run);
      } else {
        FeedRunSSE2(wet0 + j, wet1 + j, l, r, fT, gT, e0, e1, run);
      }
      j += run;
      at -= run;
      if (at < 0) at = last;
    }
    T* const wl = lateRing[0] + at;
    T* const wr = lateRing[1] + at;

    // Comb bank: pairs 0 and 1 straight, 2 and 3 crossed, and so on. The
    // list changes only with the pair count and the wet buffers (whose
    // release forgets it).
    if (combLanesPairs != combPairs) {
      for (int k = 0; k < combPairs; ++k) {
        const bool crossed = (k & 2) != 0;
        combLanes[2 * k] = {comb[2 * k], crossed ? wet1 : wet0};
        combLanes[2 * k + 1] = {comb[2 * k + 1], crossed ? wet0 : wet1};
      }
      combLanesPairs = combPairs;
      combKeep.NewLanes();
    }
    QVDSP::RunCombBank(combLanes, 2 * combPairs, m, activeLanes, &combKeep);
    ringWrite[0] = wl;
    ringWrite[1] = wr;
  }

  // The even allpasses on the left, the odd ones on the right, the two
  // chains at once.
  CAllpass<T>::DoAllpassChainPair(allpass, allpassPairs, wet0, wet1, m);
  {
    const double lo = lateOut, el = earlyLevel, wg = wetGain;
    if (wide) {
      MixPairAVX2(wet0, early0, wet1, early1, lo, el, wg, m);
    } else {
      MixPairSSE2(wet0, early0, wet1, early1, lo, el, wg, m);
    }
  }
  // The post EQ's filters that are on run in one loop with the output
  // converter's anti-alias filters.
  {
    CBiQuad<T>* eqL[2];
    CBiQuad<T>* eqR[2];
    int eq = 0;
    if (hiCutOn) {
      eqL[eq] = postEQLeft[0];
      eqR[eq++] = postEQRight[0];
    }
    if (loCutOn) {
      eqL[eq] = postEQLeft[1];
      eqR[eq++] = postEQRight[1];
    }
    CSampleRateConvert<T>::DoConvertOutputPair(*outConvert[0], wet0, outL, *outConvert[1], wet1, outR, m, n, eqL,
                                               eqR, eq);
  }
  if (Overlaps(outL, outR, n)) {
    // Outputs that share memory take their additions sample by sample.
    for (long i = 0; i < n; ++i) {
      outL[i] += dryGain * srcL[i];
      outR[i] += dryGain * srcR[i];
    }
  } else {
    if (wide) {
      AddDryPairAVX2(outL, srcL, outR, srcR, dryGain, n);
    } else {
      AddDryPairSSE2(outL, srcL, outR, srcR, dryGain, n);
    }
  }
}

template class CReverb<float>;
template class CReverb<double>;
