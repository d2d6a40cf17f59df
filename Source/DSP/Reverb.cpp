#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "DelayResize.h"
#include "ReflectionStruct.h"
#include "RevTypeParams.h"
#include "VectorUnits.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The late-input ring holds the largest comb input stagger, 20/44.1 s at
// full spread, plus one block.
constexpr double kMaxStaggerSeconds = 20.0 / 44.1;
// The most internal samples a block may ask for; beyond it sizing fails
// (only absurd rate or block values get there).
constexpr double kMaxInternalBlock = 1 << 24;

// Clamp that sends NaN to the lower bound.
template <typename V>
V ClampLow(V x, V lo, V hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}
template <typename V>
V AtLeast(V x, V lo) {
  return (x >= lo) ? x : lo;
}

// Truncation toward zero of a value known to lie in [lo, hi] after clamping.
long TruncClamped(double x, long lo, long hi) {
  if (!(x >= static_cast<double>(lo))) return lo;
  if (x >= static_cast<double>(hi)) return hi;
  return static_cast<long>(x);
}

// The input as the converter takes it: a non-finite sample (NaN or
// infinity from upstream) counts as silence, so that it never reaches the
// feedback network. Answers src itself when every sample is finite, else
// the cleaned copy written to spare.
float* FiniteInput(float* src, float* spare, long n) {
  std::uint32_t nonFinite = 0;
  for (long i = 0; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, src + i, sizeof bits);
    nonFinite |= static_cast<std::uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
  }
  if (!nonFinite) return src;
  for (long i = 0; i < n; ++i) spare[i] = std::isfinite(src[i]) ? src[i] : 0.0f;
  return spare;
}

bool Overlaps(const float* a, const float* b, long n) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
  return pa < pb + bytes && pb < pa + bytes;
}

// RAII holder of the engine's region for the setters. It tries first, so
// that a setter called inside BeginApply/EndApply (on the audio thread, which
// holds the region already) enters again without a wait; otherwise it waits.
class RegionHold {
 public:
  explicit RegionHold(MPCriticalRegionID id) : id_(id) {
    held_ = id_ && (MPEnterCriticalRegion(id_, kDurationImmediate) == noErr ||
                    MPEnterCriticalRegion(id_, kDurationForever) == noErr);
  }
  ~RegionHold() {
    if (held_) MPExitCriticalRegion(id_);
  }
  RegionHold(const RegionHold&) = delete;
  RegionHold& operator=(const RegionHold&) = delete;

 private:
  MPCriticalRegionID id_;
  bool held_ = false;
};

// A comb or allpass holds sound only below its delay (DelayResize.h): the
// rest of its buffer is zero already.
template <typename T>
void ClearComb(CComb<T>& c) {
  std::fill(c.buffer, c.buffer + ClearLength(c.delay, c.capacity), T(0));
  c.state1 = T(0);
  c.state2 = T(0);
  c.cleared = true;
}

template <typename T>
void ClearAllpass(CAllpass<T>& a) {
  std::fill(std::begin(a.buffer), std::begin(a.buffer) + ClearLength(a.delay, long(std::size(a.buffer))), T(0));
  a.cleared = true;
}

template <typename T>
void ResetBiQuad(CBiQuad<T>& f) {
  f.Reset();
}

template <typename T>
void ClearModDelay(CStereoModDelay<T>& d) {
  d.Clear();
}

// Zeroes the elements of one line of a modulated delay from `from` elements
// ahead of its write index up to `keepBehind` elements behind it (the ring
// runs over indices 1..N; index 0 is refreshed by the unit at its next wrap).
template <typename T>
void ClearLineAhead(T* line, int writeIndex, long from, long keepBehind) {
  constexpr long N = CStereoModDelay<T>::kLineLength;
  const long to = N - keepBehind;  // exclusive distance
  if (from < 1) from = 1;          // the element under the write index is live
  if (from >= to) return;
  const long w = std::clamp<long>(writeIndex, 1, N);
  long start = w + from;  // first index, possibly past N
  if (start > N) start -= N;
  long count = to - from;
  while (count > 0) {
    const long run = std::min(count, N - start + 1);
    std::fill(line + start, line + start + run, T(0));
    count -= run;
    start = 1;
  }
}

// Sets the loop delays of a modulated delay. Its lines are rings with a
// moving write index, so only their stale part is cleared, relative to that
// index: from the nearer of the old and the new feedback point onward (what
// lies beyond the new one is overwritten by the feedback before the write
// index gets there anyway), up to the recent past that the modulated read
// still reaches behind the write index.
template <typename T>
void SetModDelayLoop(CStereoModDelay<T>& d, long delayL, long delayR) {
  ClearLineAhead(d.lineL, d.writeIndexL, std::min<long>(delayL, d.delayL), d.depthL + 2L);
  ClearLineAhead(d.lineR, d.writeIndexR, std::min<long>(delayR, d.delayR), d.depthR + 2L);
  d.delayL = static_cast<int>(delayL);
  d.delayR = static_cast<int>(delayR);
}

// One run of the ring feed: for each sample s, a = f x0 + g x1 and
// b = f x1 + g x0 (in T); l[-s] = 1.5 a - 0.5 (the previous a) and
// r[-s] likewise with b (in double, stored as T), the previous values of the
// run's first sample being e0 and e1; x0 and x1 are emptied on the way.
template <typename T, int W>
QV_ALWAYS_INLINE void FeedRun(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  using V = typename QVDSP::Vec<T, W>::type;
  using VD = typename QVDSP::Vec<double, W>::type;
  long s = 0;
  if (run >= W) {
    VD lastA = VD{} + e0, lastB = VD{} + e1;  // the previous values in the top lane
    for (; s + W <= run; s += W) {
      const V u0 = QVDSP::LoadU<V>(x0 + s), u1 = QVDSP::LoadU<V>(x1 + s);
      const VD a = __builtin_convertvector(f * u0 + g * u1, VD);
      const VD b = __builtin_convertvector(f * u1 + g * u0, VD);
      const VD pa = QVDSP::ShiftInTop<W>(lastA, a);
      const VD pb = QVDSP::ShiftInTop<W>(lastB, b);
      const V va = __builtin_convertvector(1.5 * a - 0.5 * pa, V);
      const V vb = __builtin_convertvector(1.5 * b - 0.5 * pb, V);
      // Stored downward: lane k goes to l[-(s + k)].
      const V ya = QVDSP::Reverse<W>(va);
      const V yb = QVDSP::Reverse<W>(vb);
      QVDSP::StoreU(l - s - (W - 1), ya);
      QVDSP::StoreU(r - s - (W - 1), yb);
      QVDSP::StoreU(x0 + s, V{});
      QVDSP::StoreU(x1 + s, V{});
      lastA = a;
      lastB = b;
    }
    e0 = lastA[W - 1];
    e1 = lastB[W - 1];
  }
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
  FeedRun<T, 16 / sizeof(T)>(x0, x1, l, r, f, g, e0, e1, run);
}
template <typename T>
QV_TARGET_AVX2 void FeedRunAVX2(T* x0, T* x1, T* l, T* r, T f, T g, double& e0, double& e1, long run) {
  FeedRun<T, 32 / sizeof(T)>(x0, x1, l, r, f, g, e0, e1, run);
}
template <typename T>
void MixSSE2(T* wet, const T* early, double late, double earlyLevel, double gain, long n) {
  MixRun<T, 16 / sizeof(T)>(wet, early, late, earlyLevel, gain, n);
}
template <typename T>
QV_TARGET_AVX2 void MixAVX2(T* wet, const T* early, double late, double earlyLevel, double gain, long n) {
  MixRun<T, 32 / sizeof(T)>(wet, early, late, earlyLevel, gain, n);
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
  for (int part = 0; part < 8; ++part) CalcParams(part);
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
    for (int k = 0; k < kCombCount; ++k) {
      CComb<T>& c = *comb[k];
      T* ring = lateRing[k & 1];
      c.ring = ring;
      c.nextRingLength = ringLength;
      long offset = c.inputDelay;
      if (offset >= ringLength) offset -= ringLength;
      c.nextRingRead = ring + offset;
      c.calc_InputDamp();
      c.inputPending = true;
    }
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
  for (int k = 0; k < 2 * combPairs; ++k) ClearComb(*comb[k]);
  for (int k = 0; k < 2 * allpassPairs; ++k) ClearAllpass(*allpass[k]);
  for (CBiQuad<T>* f : {postEQLeft[0], postEQLeft[1], postEQRight[0], postEQRight[1]}) ResetBiQuad(*f);
  for (CDelay<T>* d : {preDelay[0], preDelay[1]}) std::fill(d->buffer, d->buffer + d->capacity, T(0));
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
// Parameter setters

template <typename T>
void CReverb<T>::set_DryLevel(float x) {
  RegionHold hold(engineRegion);
  dryLevel = std::isnan(x) ? 0.0f : x;
}

template <typename T>
void CReverb<T>::set_WetLevel(float x) {
  RegionHold hold(engineRegion);
  wetLevel = std::isnan(x) ? 0.0f : x;
}

template <typename T>
void CReverb<T>::set_DryLevelEnable(bool on) {
  RegionHold hold(engineRegion);
  dryEnable = on;
}

template <typename T>
void CReverb<T>::set_WetLevelEnable(bool on) {
  RegionHold hold(engineRegion);
  wetEnable = on;
}

template <typename T>
void CReverb<T>::set_Type(int t) {
  RegionHold hold(engineRegion);
  t = std::clamp(t, 0, kRevTypeCount - 1);
  if (t == roomType) return;
  pattern->set_ReflectionPattern(t);
  roomType = t;
  suspend();
  for (int part = 0; part < 8; ++part) CalcParams(part);
}

template <typename T>
void CReverb<T>::set_DecayInSec(float seconds) {
  RegionHold hold(engineRegion);
  decay = AtLeast(seconds, 0.01f);
  pattern->decayFactor = std::min(decay, 1.0);
  pattern->CalcParams(1);
  pattern->CalcParams(3);
  CalcParams(2);
}

template <typename T>
void CReverb<T>::UpdateCrossovers() {
  if (!crossoverKnown) return;
  const double limit = static_cast<double>(0.48f) * internalRate;
  const double w = 2.0 * kPi / internalRate;
  auto coefficient = [&](double f) {
    f = AtLeast(std::min(f, limit), 5.0);
    return (1.0 - std::fabs(std::sin(f * w))) / std::cos(f * w);
  };
  crossLoMid = coefficient(crossLoMidHz);
  crossMidHi = coefficient(crossMidHiHz);
}

template <typename T>
void CReverb<T>::set_Damping(float lowMid, float midHigh, float hi, float mid, float lo) {
  RegionHold hold(engineRegion);
  // A ratio below the smallest the effect offers (0.05, which switches its
  // band off) would make the loop grow; NaN goes to it as well.
  const float kMinRatio = 0.05f;
  hiRatio = AtLeast(hi, kMinRatio);
  midRatio = AtLeast(mid, kMinRatio);
  loRatio = AtLeast(lo, kMinRatio);
  double fLowMid = lowMid, fMidHigh = midHigh;
  if (fLowMid > fMidHigh) {
    const double m = (fLowMid + fMidHigh) / 2.0;
    fLowMid = 0.9 * m;
    fMidHigh = 1.1 * m;
  }
  crossLoMidHz = std::isnan(fLowMid) ? 5.0 : fLowMid;
  crossMidHiHz = std::isnan(fMidHigh) ? 5.0 : fMidHigh;
  crossoverKnown = true;
  UpdateCrossovers();
  CalcParams(2);
}

template <typename T>
void CReverb<T>::set_RoomSize(float size) {
  RegionHold hold(engineRegion);
  roomSize = ClampLow(size, 0.0f, 0.99f);
  pattern->set_RoomSize(roomSize);
  for (int part : {0, 1, 2, 3, 4, 7}) CalcParams(part);
}

template <typename T>
void CReverb<T>::set_Attack(float x) {
  RegionHold hold(engineRegion);
  attack = ClampLow(x, 0.0f, 1.0f);
  pattern->directGain = 0.5 * attack - 0.5;
  CalcParams(3);
}

template <typename T>
void CReverb<T>::set_Spread(float x) {
  RegionHold hold(engineRegion);
  spread = ClampLow(x, 0.0f, 1.0f);
  pattern->spreadFactor = ClampLow(0.5 * spread + 0.07, 0.0, 1.0);
  pattern->CalcParams(1);
  pattern->CalcParams(3);
  CalcParams(3);
  CalcParams(2);
}

template <typename T>
void CReverb<T>::set_Diffusion(float x) {
  RegionHold hold(engineRegion);
  diffusion = ClampLow(x, 0.0f, 1.0f);
  for (int part : {0, 3, 4}) CalcParams(part);
}

template <typename T>
void CReverb<T>::set_Density(float x) {
  RegionHold hold(engineRegion);
  density = ClampLow(x, 0.0f, 1.0f);
  for (int part : {0, 1, 2, 3, 4}) CalcParams(part);
  pattern->set_Density(density);
}

template <typename T>
void CReverb<T>::set_Echo(float intensity, float sizeMs) {
  RegionHold hold(engineRegion);
  const float i = ClampLow(intensity, 0.0f, 1.0f);
  echoIntensity = i;
  echoSize = (i == 0.0f) ? 300.0 : static_cast<double>(ClampLow(sizeMs, 50.0f, 750.0f));
  const double R = echoDelay->rate;
  const long dL = TruncClamped(0.9 * echoSize / 1000.0 * R, 0, kModLineLength);
  const long dR = TruncClamped(1.1 * echoSize / 1000.0 * R, 0, kModLineLength);
  SetModDelayLoop(*echoDelay, dL, dR);
  CalcParams(2);
}

template <typename T>
void CReverb<T>::set_Predelay(float ms) {
  RegionHold hold(engineRegion);
  predelay = std::isnan(ms) ? 0.0 : static_cast<double>(ms);
  const long d = TruncClamped(predelay / 1000.0 * internalRate, 0, kPredelayCapacity);
  for (CDelay<T>* line : {preDelay[0], preDelay[1]}) {
    std::fill(line->buffer + d, line->buffer + line->capacity, T(0));
    line->delay = d;
  }
}

template <typename T>
void CReverb<T>::set_RoomWidth(float x) {
  RegionHold hold(engineRegion);
  roomWidth = ClampLow(x, 0.0f, 1.0f);
  const double w = roomWidth;
  if (modulation <= 0.2) {
    if (w < 0.5) {
      widthMix = std::sqrt(2.0 * w);
      pairFraction = 0.0;
    } else {
      widthMix = 1.0;
      pairFraction = 2.0 * w - 1.0;
    }
  } else {
    widthMix = std::sqrt(w);
    pairFraction = w;
  }
  for (int part : {1, 2, 3, 4}) CalcParams(part);
  pattern->panWidth = 2.0 * roomWidth;
  pattern->CalcParams(2);
  pattern->CalcParams(3);
}

template <typename T>
void CReverb<T>::set_Modulation(float x) {
  RegionHold hold(engineRegion);
  const float v = 0.1f + 0.9f * ClampLow(x, 0.0f, 1.0f);
  if (modulation == 0.0 && v > 0.0f) ClearModDelay(*modDelay);
  modulation = v;
  CalcParams(7);
  set_RoomWidth(static_cast<float>(roomWidth));
}

template <typename T>
void CReverb<T>::set_PostEQFreq(float lowCutHz, float highCutHz) {
  RegionHold hold(engineRegion);
  // Both frequencies stay positive and below the internal Nyquist limit; NaN
  // goes to the lower bound.
  const double limit = static_cast<double>(0.48f) * internalRate;
  loCutHz = ClampLow(static_cast<double>(lowCutHz), 5.0, limit);
  hiCutHz = AtLeast(static_cast<double>(highCutHz), 5.0);
  CalcParams(6);
}

template <typename T>
void CReverb<T>::get_PostEQFreq(float* lowCutHz, float* highCutHz) const {
  if (!lowCutHz || !highCutHz) return;
  *lowCutHz = static_cast<float>(loCutHz);
  *highCutHz = static_cast<float>(hiCutHz);
}

template <typename T>
void CReverb<T>::set_PostEQOnOff(bool lowCutOn, bool highCutOn) {
  RegionHold hold(engineRegion);
  loCutOn = lowCutOn;
  hiCutOn = highCutOn;
}

// ---------------------------------------------------------------------------
// Parameter derivation

template <typename T>
void CReverb<T>::CalcParams(int part) {
  const double* r = c_RevTypeParams[std::clamp(roomType, 0, kRevTypeCount - 1)];
  const double fs = internalRate;
  switch (part) {
    case 0: {
      combPairs = std::clamp(static_cast<int>(6.0 * roomSize) + static_cast<int>(density * r[4]) + 4, 4,
                             kCombCount / 2);
      allpassPairs = std::clamp(static_cast<int>(density * density * r[9]), 0, kAllpassCount / 2);
      combBase = r[0] * roomSize + r[1];
      combRatio = r[2] * roomSize + r[3];
      allpassBase = r[7] * roomSize + r[8];
      shortFactor = r[6];
      earlyLevel = 0.6 * (1.0 - diffusion);
      break;
    }
    case 1: {
      const int P = combPairs;
      const double B = combBase, Rt = combRatio, s = r[5];
      const double top = (0.3 * Rt * (1.0 - density) + 1.0) * B;
      const double a = std::log(top) / std::log(s);
      const double step = (std::log(top) - std::log(B * Rt)) / (-2.0 * P * std::log(s));
      random.Seed(34);
      const int limit = 2 * static_cast<int>(pairFraction * P) - 1;
      int list[kCombCount];
      double prev = top;
      for (int k = 0; k < 2 * P; ++k) {
        const double y = std::pow(s, k * step + a);
        const double u = random.Uniform();
        const double v = y + (u - 0.5) * 2.0 * (y - prev);
        prev = v;
        list[k] = static_cast<int>(TruncClamped(v * 0.001 * fs, 0, kCombCapacity));
        if (k > limit) {
          ++k;
          list[k] = list[k - 1];
        }
      }
      pairsThird = P / 3;
      pairsTwoThirds = 2 * pairsThird;
      for (int l = 0; l < P; ++l) {
        int left, right;
        if (l < pairsThird) {
          const int i = l;
          left = list[6 * i];
          right = list[6 * i + 1];
        } else if (l < pairsTwoThirds) {
          const int i = l - pairsThird;
          left = list[6 * i + 3];
          right = list[6 * i + 2];
        } else if (l < 3 * pairsThird) {
          const int i = l - pairsTwoThirds;
          left = list[6 * i + 4];
          right = list[6 * i + 5];
        } else {
          left = list[2 * l + 1];
          right = list[2 * l];
        }
        comb[2 * l]->set_DelayInSamples(left);
        comb[2 * l + 1]->set_DelayInSamples(right);
      }
      for (int k = 2 * P; k < kCombCount; ++k)
        if (!comb[k]->cleared) ClearComb(*comb[k]);
      const double o = 0.9 * roomSize + 0.6;
      const double R = modDelay->rate;
      SetModDelayLoop(*modDelay, TruncClamped(307.0 * o / 1000.0 * R, 0, kModLineLength),
                      TruncClamped(229.0 * o / 1000.0 * R, 0, kModLineLength));
      break;
    }
    case 2: {
      const double t = combBase / 1000.0;
      const double p = 1.0 / (t * fs);
      auto E = [t](double X) { return std::pow(10.0, -3.0 * t / X); };
      const double minRatio = static_cast<double>(0.05f);
      const double Q = 0.8 * std::sqrt(echoIntensity) + 0.04 + 0.1 * spread;
      const double K = 1.0 - 0.9 * Q * Q;
      const double Th = decay * hiRatio * K, Tm = decay * midRatio * K, Tl = decay * loRatio * K;
      double gH = std::pow(E(Th), p), gM = std::pow(E(Tm), p), gL = std::pow(E(Tl), p);
      if (hiRatio == minRatio) gH = 0.0;
      if (loRatio == minRatio) gL = 0.0;
      double combLoMid = crossLoMid;
      double loMean = E(Tl);
      const bool veryShort = Th < 0.08 && Tm < 0.08 && Tl < 0.08;
      if (veryShort) {
        gL = std::pow(E(0.2), p);
        combLoMid = 0.9981;
        loMean = E(0.2);
      }
      for (int k = 0; k < 2 * combPairs; ++k)
        comb[k]->set_3BandDamping(combLoMid, crossMidHi, gH, gM, gL);
      hiMeanGain = E(Th);
      midMeanGain = E(Tm);
      loMeanGain = loMean;
      const double Q2 = std::sqrt(1.3 * Q);
      const double Eh = decay * hiRatio * Q2, Em = decay * midRatio * Q2, El = decay * loRatio * Q2;
      double eH = std::pow(E(Eh), p), eM = std::pow(E(Em), p), eL = std::pow(E(El), p);
      if (hiRatio == minRatio) eH = 0.0;
      if (loRatio == minRatio) eL = 0.0;
      echoDelay->set_3BandDamping(crossLoMid, crossMidHi, eH, eM, eL);
      hiMeanGain = (hiMeanGain + E(Eh)) / 2.0;
      midMeanGain = (midMeanGain + E(Em)) / 2.0;
      loMeanGain = (loMeanGain + E(El)) / 2.0;
      const double x = std::min(1.5, 0.5 * decay);
      const double gm = std::pow(r[11] * E(x), p);
      modDelay->set_3BandDamping(0.9, -0.9, gm, gm, gm);
      break;
    }
    case 3: {
      const int P = combPairs;
      const double lo = std::log(1.0 - 0.9 * attack);
      const double hi = std::log(2.0 * attack + 1.0);
      const double step = (hi - lo) / P;
      const int threshold = static_cast<int>(fs * roomSize * 10.0 / 44.1);
      for (int k = 0; k < P; ++k) {
        const double x = k * 20.0 / 44.1;
        const int d = static_cast<int>(fs * x / P * spread);
        const double v = attack * (std::exp(k * step + lo) - 0.5);
        for (int side = 0; side < 2; ++side) {
          CComb<T>& c = *comb[2 * k + side];
          // Without rings yet the comb keeps only the input delay; the ring
          // attachment of set_BlockSize places its read position.
          c.set_InputDelay(d, ringWrite[side]);
          c.inputOffset = v;
          c.calc_InputDamp();
          c.shortFactor = shortFactor;
          c.shortThreshold = threshold;
          c.calc_InputDamp();
        }
      }
      break;
    }
    case 4: {
      const int N = allpassPairs;
      const double S = allpassBase;
      const double step = N > 0 ? (allpassSpan * S - S) / N : 0.0;
      random.Seed(34);
      int list[kAllpassCount / 2];
      double x = S;
      for (int k = 0; k < N; ++k) {
        list[k] = static_cast<int>(TruncClamped(x * 0.001 * fs, 0, 1L << 30));
        const double u = random.Uniform();
        x = x + 0.27 * u - 0.135 + step;
      }
      for (int k = 0; k < N; ++k) {
        const double u = random.Uniform();
        const int j = std::min(static_cast<int>(N * u), N - 1);
        std::swap(list[j], list[k]);
      }
      for (int k = 0; k < N; ++k) {
        allpass[2 * k]->set_DelayInSamples(static_cast<unsigned int>(list[k]));
        const int e = roomWidth > 0.9 ? static_cast<int>(100.0 * random.Uniform()) : 0;
        allpass[2 * k + 1]->set_DelayInSamples(static_cast<unsigned int>(list[k] + e));
      }
      for (int k = 2 * N; k < kAllpassCount; ++k)
        if (!allpass[k]->cleared) ClearAllpass(*allpass[k]);
      break;
    }
    case 5:
      for (int k = 0; k < kAllpassCount; ++k) allpass[k]->coefficient = -0.5;
      break;
    case 6:
      postEQLeft[0]->set_TP2(hiCutHz, 2.5);
      postEQRight[0]->set_TP2(hiCutHz, 2.5);
      postEQLeft[1]->set_HP2(loCutHz, 2.5);
      postEQRight[1]->set_HP2(loCutHz, 2.5);
      break;
    case 7: {
      const double m = modulation;
      double D = 0.0, F = 0.0;
      if (m == 0.0) {
        D = F = 0.0;
      } else if (m <= 0.6) {
        D = 2.0 * m;
        F = 1.0;
      } else {
        D = 1.2;
        F = 1.0 + 0.4 * (m - 0.6);
      }
      const double c13 = ClampLow(0.13 * D, 0.0, 1.0);
      const double c18 = ClampLow(0.18 * D, 0.0, 1.0);
      const double c21 = ClampLow(0.21 * D, 0.0, 1.0);
      auto depths = [](CStereoModDelay<T>& d, double cl, double cr) {
        const double R = d.rate;
        d.depthL = static_cast<int>(0.05 * R * cl * cl);
        d.depthR = static_cast<int>(0.05 * R * cr * cr);
        d.halfDepthL = d.depthL * 0.5;
        d.halfDepthR = d.depthR * 0.5;
      };
      modDelay->set_Rate(0.19 * F, 0.23 * F);
      depths(*modDelay, c18, c21);
      echoDelay->set_Rate(0.45 * F, 0.35 * F);
      depths(*echoDelay, c13, c18);
      break;
    }
    default:
      break;
  }
  // Final step, after every part.
  const double meanGain =
      std::sqrt(hiMeanGain * hiMeanGain + midMeanGain * midMeanGain + loMeanGain * loMeanGain);
  lateOut = std::sqrt((std::exp(1.38629 - 1.3375 * decay) + 1.0) / (0.5 * meanGain));
  lateIn = (0.5 * roomSize + 0.5) * ((0.3 * diffusion + 0.7) * 3.5 / (combPairs + 10)) *
           (1.2 * shortFactor + 1.0) *
           ((spread + 0.2) * 0.8 * echoIntensity + 0.4 + 0.2 * spread) * (1.0 - 0.2 * attack * attack) *
           lateOut;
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
  if (MPEnterCriticalRegion(engineRegion, kDurationImmediate) != noErr) {
    if (replacing) PassThrough(in, out, n);
    return;
  }
  {
    const long b = blockSize.load(std::memory_order_relaxed);
    if (b == 0 || n > b) {
      MPExitCriticalRegion(engineRegion);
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

  T* in0 = inBuffer[0];
  T* in1 = inBuffer[1];
  // The converters see the input without non-finite samples; the dry path
  // below passes what came in.
  const long spare = blockSize.load(std::memory_order_relaxed);
  float* const convertL = FiniteInput(srcL, inputCopy[0] + spare, n);
  float* const convertR = rightIsLeft ? convertL : FiniteInput(srcR, inputCopy[1] + spare, n);
  inConvert[0]->DoConvertInput(convertL, in0, n);
  long m = inConvert[1]->DoConvertInput(convertR, in1, n);
  if (m > workLength) m = workLength;  // cannot happen with the sizes of set_BlockSize

  const T denormalGuard = static_cast<T>(1.0e-18f);
  for (long j = 0; j < m; ++j) {
    in0[j] += denormalGuard;
    in1[j] += denormalGuard;
  }
  preDelay[0]->DoDelay(in0, in0, m);
  preDelay[1]->DoDelay(in1, in1, m);
  if (modulation > 0.0) modDelay->DoStereoModDelay(in0, in1, in0, in1, m);
  T* early0 = earlyBuffer[0];
  T* early1 = earlyBuffer[1];
  T* wet0 = wetBuffer[0];
  T* wet1 = wetBuffer[1];
  pattern->DoPattern(in0, in1, early0, early1, m);
  echoDelay->DoStereoModDelay(early0, early1, wet0, wet1, m);

  // Ring feed with width and pre-emphasis, in runs down to the first ring
  // element (both write positions stand at the same index of their rings);
  // the wet buffers are emptied for the comb bank on the way.
  {
    const T fT = static_cast<T>(f), gT = static_cast<T>(g);
    const long last = ringLength - 1;
    const bool wide = QVDSP::ActiveVectorLevel() == QVDSP::VectorLevel::kAVX2;
    long at = const_cast<T*>(ringWrite[0]) - lateRing[0];
    double e0 = emphasis[0], e1 = emphasis[1];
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
    emphasis[0] = e0;
    emphasis[1] = e1;
    T* const wl = lateRing[0] + at;
    T* const wr = lateRing[1] + at;

    // Comb bank: pairs 0 and 1 straight, 2 and 3 crossed, and so on.
    for (int k = 0; k < combPairs; ++k) {
      const bool crossed = (k & 2) != 0;
      combLanes[2 * k] = {comb[2 * k], crossed ? wet1 : wet0};
      combLanes[2 * k + 1] = {comb[2 * k + 1], crossed ? wet0 : wet1};
    }
    QVDSP::RunCombBank(combLanes, 2 * combPairs, m, activeLanes);
    ringWrite[0] = wl;
    ringWrite[1] = wr;
  }

  for (int k = 0; k < allpassPairs; ++k) {
    allpass[2 * k]->DoAllpassReplace(wet0, wet0, m);
    allpass[2 * k + 1]->DoAllpassReplace(wet1, wet1, m);
  }
  {
    const double lo = lateOut, el = earlyLevel, wg = wetGain;
    if (QVDSP::ActiveVectorLevel() == QVDSP::VectorLevel::kAVX2) {
      MixAVX2(wet0, early0, lo, el, wg, m);
      MixAVX2(wet1, early1, lo, el, wg, m);
    } else {
      MixSSE2(wet0, early0, lo, el, wg, m);
      MixSSE2(wet1, early1, lo, el, wg, m);
    }
  }
  if (hiCutOn) CBiQuad<T>::DoBiQuadPair(*postEQLeft[0], wet0, *postEQRight[0], wet1, m);
  if (loCutOn) CBiQuad<T>::DoBiQuadPair(*postEQLeft[1], wet0, *postEQRight[1], wet1, m);
  outConvert[0]->DoConvertOutput(wet0, outL, m, n);
  outConvert[1]->DoConvertOutput(wet1, outR, m, n);
  for (long i = 0; i < n; ++i) {
    outL[i] += dryGain * srcL[i];
    outR[i] += dryGain * srcR[i];
  }
  MPExitCriticalRegion(engineRegion);
}

template class CReverb<float>;
template class CReverb<double>;
