/*
 * Converts blocks of sound between two sample rates by four-point cubic interpolation. New samples
 * go into a work buffer after the last four of the previous block, low-passed first when the rate
 * goes down, and a fractional read position, phase, walks over them and carries on from block to
 * block. Converted input goes straight to the caller's buffer; converted output passes through a
 * ring, from which the requested count is added onto the destination. The pair functions serve two
 * channels in one pass while both converters are in the same state.
 */
#include "SampleRateConvert.h"

#include <algorithm>

#include "VectorUnits.h"

template <typename T>
CSampleRateConvert<T>::CSampleRateConvert()
    : active(false), sourceRate(44100.0), targetRate(44100.0), step(1.0), phase(2.0), work(nullptr),
      ring(nullptr), ringLength(0), ringWrite(nullptr), ringRead(nullptr), ringEnd(nullptr), workLength(0),
      outputBlock(0), latency(0), antiAlias(nullptr) {
  antiAlias = new CBiQuad<T>();
  set_AntiAlias();
  phase = 2.0;
  active = false;
}

template <typename T>
CSampleRateConvert<T>::~CSampleRateConvert() {
  delete antiAlias;
  antiAlias = nullptr;
  DeleteBuffers();
}

// Has to run again whenever either rate changes. The cutoff is half the lower rate and the period
// belongs to the higher one: for 96000 to 44100 that is 22050 Hz and 1/96000, with a step of about
// 2.177 source samples per result.
template <typename T>
void CSampleRateConvert<T>::set_AntiAlias() {
  double cut;
  if (targetRate > sourceRate) {
    antiAlias->period = 1.0 / targetRate;
    cut = sourceRate * 0.5;
  } else {
    antiAlias->period = 1.0 / sourceRate;
    cut = targetRate * 0.5;
  }
  antiAlias->set_TP2(cut, 0.8);
  step = sourceRate / targetRate;
  // Position 2 reads work[1] to work[4]: three samples of history and the first new one.
  phase = 2.0;
}

// On success active is still false, so Converts() stays false until it is switched on elsewhere.
// targetRate must be set before, since the ring's size depends on it.
template <typename T>
bool CSampleRateConvert<T>::set_BlockSize(long inCount, long outCount) {
  active = false;
  DeleteBuffers();
  if (inCount < 0 || outCount < 0) return false;
  workLength = inCount + 10;
  outputBlock = outCount;
  // At 44100 Hz, 44100 / 12000 + 0.5 is 4.175, so d is 4, latency is 5 and the ring holds outCount
  // + 10 samples.
  const long d = static_cast<long>(targetRate / 12000.0 + 0.5);
  latency = d + 1;
  ringLength = outCount + 2 * d + 2;
  ring = new float[ringLength];
  work = new T[workLength];
  if (!ring || !work) return false;
  ResetBuffers();
  antiAlias->Reset();
  return true;
}

template <typename T>
void CSampleRateConvert<T>::ResetBuffers() {
  if (ring) {
    std::fill(ring, ring + ringLength, 0.0f);
    ringEnd = ring + ringLength;
    // The writer starts latency samples ahead of the reader, so that many zeros come out first.
    // This lead covers blocks in which interpolation yields fewer samples than are read.
    ringWrite = ring + (latency < ringLength ? latency : 0);
    ringRead = ring;
  }
  if (work) std::fill(work, work + workLength, T(0));
}

template <typename T>
void CSampleRateConvert<T>::DeleteBuffers() {
  delete[] work;
  delete[] ring;
  work = nullptr;
  ring = nullptr;
  ringWrite = ringRead = ringEnd = nullptr;
}

// A longer block is cut, not split: with a workLength of 522, a count of 600 becomes 512. Negative
// counts give 0.
template <typename T>
long CSampleRateConvert<T>::UsableCount(long n) const {
  // The work buffer holds the history and at most workLength - 10 new samples.
  return std::max(0L, std::min(n, workLength - 10));
}

namespace {
// The block as it stands when no conversion runs: out[i] = in[i] (as T), and
// out[i] += in[i] (as float), four at a time; in and out are the same buffer
// or do not overlap.
template <typename T>
QV_ALWAYS_INLINE void CopyIn(const float* in, T* out, long n) {
  typedef typename QVDSP::Vec<float, 4>::type VF;
  typedef typename QVDSP::Vec<T, 4>::type V;
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    const VF a = QVDSP::LoadU<VF>(in + i), b = QVDSP::LoadU<VF>(in + i + 4);
    QVDSP::StoreU(out + i, __builtin_convertvector(a, V));
    QVDSP::StoreU(out + i + 4, __builtin_convertvector(b, V));
  }
  for (; i < n; ++i) out[i] = static_cast<T>(in[i]);
}

template <typename T>
QV_ALWAYS_INLINE void AddOut(const T* in, float* out, long n) {
  typedef typename QVDSP::Vec<float, 4>::type VF;
  typedef typename QVDSP::Vec<T, 4>::type V;
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    // Each value is narrowed to float before the addition, as in the plain loop below, so both
    // round alike.
    const VF a = QVDSP::LoadU<VF>(out + i) + __builtin_convertvector(QVDSP::LoadU<V>(in + i), VF);
    const VF b = QVDSP::LoadU<VF>(out + i + 4) + __builtin_convertvector(QVDSP::LoadU<V>(in + i + 4), VF);
    QVDSP::StoreU(out + i, a);
    QVDSP::StoreU(out + i + 4, b);
  }
  for (; i < n; ++i) out[i] += static_cast<float>(in[i]);
}
}  // namespace

namespace {
// The 4-point cubic at fraction f between b and c (a before b, e after c), of
// single samples (U = T) or of vectors of them (the same operations lane by
// lane).
template <typename T, typename U>
QV_ALWAYS_INLINE U CubicOf(const U& a, const U& b, const U& c, const U& e, const U& f) {
  // A cubic in f, in nested form. At f = 0 it gives b and at f = 1 it gives c, so neighbouring
  // segments join without a jump; at f = 0.5 the weights of a, b, c and e are -1/16, 9/16, 9/16
  // and -1/16.
  const T half = T(0.5), two = T(2), twoHalf = T(2.5), three = T(3);
  return b + f * (half * (c - a) + f * ((a - twoHalf * b + two * c - half * e) +
                                        f * (half * (three * (b - c) + e - a))));
}

template <typename T>
inline T Cubic(T a, T b, T c, T e, T f) {
  return CubicOf<T, T>(a, b, c, e, f);
}

// `count` results of both channels from the read position ph on (ph moves
// on by s after each), into outL[0..count-1] and outR[0..count-1].
template <typename T, typename O>
QV_ALWAYS_INLINE void InterpolateRunPlain(const T* wl, const T* wr, double& ph, double s, long count, O* outL,
                                          O* outR) {
  double p = ph;
  for (long j = 0; j < count; ++j) {
    // For p = 5.25, k is 5, f is 0.25 and samples 4 to 7 are read. p must be at least 1, or the
    // read would start before the buffer.
    const long k = static_cast<long>(p);
    const T f = static_cast<T>(p - k);
    outL[j] = static_cast<O>(Cubic(wl[k - 1], wl[k], wl[k + 1], wl[k + 2], f));
    outR[j] = static_cast<O>(Cubic(wr[k - 1], wr[k], wr[k + 1], wr[k + 2], f));
    p += s;
  }
  ph = p;
}

// The same, four results at a time: each result's four samples come in as
// one row, and a transpose gives the a, b, c and e of the four. With Both
// (single precision on 8-lane units) the left channel's row takes the lower
// half of a vector and the right's the upper, so that one pass serves both.
template <bool Both, typename T, typename O>
QV_ALWAYS_INLINE void InterpolateRunWide(const T* wl, const T* wr, double& ph, double s, long count, O* outL,
                                         O* outR) {
  typedef typename QVDSP::Vec<T, 4>::type V;
  typedef typename QVDSP::Vec<O, 4>::type VO;
  double p = ph;
  long j = 0;
  for (; j + 4 <= count; j += 4) {
    // Each position is the one before plus s, as in the plain loop, and not p0 plus a multiple of
    // s, so both versions round to the same positions.
    const double p0 = p, p1 = p0 + s, p2 = p1 + s, p3 = p2 + s;
    p = p3 + s;
    const long k0 = static_cast<long>(p0), k1 = static_cast<long>(p1);
    const long k2 = static_cast<long>(p2), k3 = static_cast<long>(p3);
    const V f = {static_cast<T>(p0 - k0), static_cast<T>(p1 - k1), static_cast<T>(p2 - k2), static_cast<T>(p3 - k3)};
    if constexpr (Both) {
      typedef typename QVDSP::Vec<T, 8>::type V8;
      auto row = [wl, wr](long k) QV_ALWAYS_INLINE_LAMBDA {
        const V l = QVDSP::LoadU<V>(wl + k - 1), r = QVDSP::LoadU<V>(wr + k - 1);
        return V8(__builtin_shufflevector(l, r, 0, 1, 2, 3, 4, 5, 6, 7));
      };
      const V8 r0 = row(k0), r1 = row(k1), r2 = row(k2), r3 = row(k3);
      // The first four shuffles pair the rows: t0 holds a0 a1 b0 b1 and t1 holds c0 c1 e0 e1, with
      // t2 and t3 the same for results 2 and 3. The next four join these into a, b, c and e. No
      // index crosses between the halves, so the channels stay apart.
      const V8 t0 = __builtin_shufflevector(r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
      const V8 t1 = __builtin_shufflevector(r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
      const V8 t2 = __builtin_shufflevector(r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
      const V8 t3 = __builtin_shufflevector(r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
      const V8 a = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
      const V8 b = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
      const V8 c = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
      const V8 e = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
      const V8 f8 = __builtin_shufflevector(f, f, 0, 1, 2, 3, 0, 1, 2, 3);
      const V8 y = CubicOf<T, V8>(a, b, c, e, f8);
      const V yl = __builtin_shufflevector(y, y, 0, 1, 2, 3), yr = __builtin_shufflevector(y, y, 4, 5, 6, 7);
      QVDSP::StoreU(outL + j, __builtin_convertvector(yl, VO));
      QVDSP::StoreU(outR + j, __builtin_convertvector(yr, VO));
    } else {
      auto cubic = [k0, k1, k2, k3, f](const T* w) QV_ALWAYS_INLINE_LAMBDA {
        const V r0 = QVDSP::LoadU<V>(w + k0 - 1), r1 = QVDSP::LoadU<V>(w + k1 - 1);
        const V r2 = QVDSP::LoadU<V>(w + k2 - 1), r3 = QVDSP::LoadU<V>(w + k3 - 1);
        const V t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
        const V t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5), t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
        const V a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5), b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        const V c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5), e = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
        return CubicOf<T, V>(a, b, c, e, f);
      };
      QVDSP::StoreU(outL + j, __builtin_convertvector(cubic(wl), VO));
      QVDSP::StoreU(outR + j, __builtin_convertvector(cubic(wr), VO));
    }
  }
  ph = p;
  // At most three results are left. ph must already be advanced, because the plain version starts
  // from it.
  InterpolateRunPlain(wl, wr, ph, s, count - j, outL + j, outR + j);
}

template <typename T, typename O>
void InterpolateRunSSE2(const T* wl, const T* wr, double& ph, double s, long count, O* outL, O* outR) {
  InterpolateRunWide<false>(wl, wr, ph, s, count, outL, outR);
}

// May run only where AVX2 is present, which InterpolateRun checks. Eight floats fill one 256-bit
// vector; eight doubles would not fit, so double precision takes one channel after the other.
template <typename T, typename O>
QV_TARGET_AVX2 void InterpolateRunAVX2(const T* wl, const T* wr, double& ph, double s, long count, O* outL,
                                       O* outR) {
  InterpolateRunWide<sizeof(T) == 4>(wl, wr, ph, s, count, outL, outR);
}

template <typename T, typename O>
inline void InterpolateRun(const T* wl, const T* wr, double& ph, double s, long count, O* outL, O* outR) {
  if (QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2) {
    InterpolateRunAVX2(wl, wr, ph, s, count, outL, outR);
  } else {
    InterpolateRunSSE2(wl, wr, ph, s, count, outL, outR);
  }
}
}  // namespace

// Hands each result to sink(j, value), so that one loop serves both a flat buffer and a ring. The
// n new samples must already stand after the history in work.
template <typename T>
template <typename Sink>
long CSampleRateConvert<T>::Interpolate(long n, Sink sink) {
  const double entry = phase;
  const double s = step;
  // Counts the positions entry + j * s that do not pass n + 1, where the furthest sample read, k +
  // 2, is the last new one at n + 3. With n = 4, s = 0.5 and entry = 2, m is 3 / 0.5 + 1 = 7, for
  // positions 2 to 5.
  const long m = static_cast<long>((n + 1 - entry) / s + 1);
  const T* const w = work;
  double ph = entry;
  for (long j = 0; j < m; ++j) {
    const long k = static_cast<long>(ph);
    const T f = static_cast<T>(ph - k);
    sink(j, Cubic(w[k - 1], w[k], w[k + 1], w[k + 2], f));
    ph += s;
  }
  // The next position, moved back by n just as the history is. It lands above 1, so w[k - 1]
  // exists in the next block: 7 * 0.5 + 2 - 4 = 1.5. Using m * s instead of the summed ph keeps
  // the loop's accumulated rounding out of it.
  phase = m * s + entry - n;
  // The last four samples become the history of the next block.
  for (long h = 0; h < kHistory; ++h) work[h] = work[n + h];
  return m;
}

// Uses l's phase and step for both channels, so SameShape(l, r) must hold. With length 0 the
// outputs are flat; otherwise they are rings, and at is their shared write index, which comes back
// advanced.
template <typename T>
template <typename Out>
long CSampleRateConvert<T>::InterpolatePair(CSampleRateConvert& l, CSampleRateConvert& r, long n, Out* outL,
                                            Out* outR, long length, long& at) {
  const double entry = l.phase;
  const double s = l.step;
  const long m = static_cast<long>((n + 1 - entry) / s + 1);
  double ph = entry;
  // In runs up to the end of the output (a ring of `length` when that is
  // not 0).
  for (long j = 0; j < m;) {
    // With a ring of 522, at = 520 and m = 10, the runs are 2 and 8, and at ends at 8.
    const long run = length > 0 ? std::min(m - j, length - at) : m - j;
    InterpolateRun(l.work, r.work, ph, s, run, outL + at, outR + at);
    j += run;
    at += run;
    if (at == length) at = 0;
  }
  l.phase = r.phase = m * s + entry - n;
  // The ascending order matters when n is below four: source and destination then overlap, and
  // each sample must be read before it is overwritten.
  for (long h = 0; h < kHistory; ++h) {
    l.work[h] = l.work[n + h];
    r.work[h] = r.work[n + h];
  }
  return m;
}

template <typename T>
bool CSampleRateConvert<T>::Converts() const {
  return sourceRate != targetRate && active && work;
}

// Ring positions are compared as offsets, since each converter has its own ring. Where this holds,
// the pair functions use l's offsets and phase for r as well.
template <typename T>
bool CSampleRateConvert<T>::SameShape(const CSampleRateConvert& l, const CSampleRateConvert& r) {
  // Everything the interpolation and the rings follow is the same for both,
  // so that one pass of the phase serves the two.
  return l.Converts() && r.Converts() && l.sourceRate == r.sourceRate && l.targetRate == r.targetRate &&
         l.step == r.step && l.phase == r.phase && l.workLength == r.workLength && l.ringLength == r.ringLength &&
         (l.ring == nullptr) == (r.ring == nullptr) && (!l.ring || (l.ringWrite - l.ring == r.ringWrite - r.ring &&
                                                                   l.ringRead - l.ring == r.ringRead - r.ring));
}

// Returns the number of results written to out, which varies: from 96000 to 44100 Hz, starting at
// phase 2, blocks of 512 give 235, 235 and then 236.
template <typename T>
long CSampleRateConvert<T>::DoConvertInput(float* in, T* out, long n) {
  if (PassesInput()) {
    CopyIn(in, out, n);
    return n;
  }
  n = UsableCount(n);
  // Going down, the low-pass has to come before the interpolation: content above half the target
  // rate would fold back below it and could not be separated afterwards.
  if (sourceRate > targetRate) {
    antiAlias->DoBiQuad2(in, work + kHistory, n);
  } else {
    T* dst = work + kHistory;
    for (long i = 0; i < n; ++i) dst[i] = static_cast<T>(in[i]);
  }
  return Interpolate(n, [out](long j, T v) { out[j] = v; });
}

// Adds onto out rather than replacing it. nOut samples leave the ring however many this call puts
// in, so over time nIn and nOut have to follow the ratio of the rates.
template <typename T>
void CSampleRateConvert<T>::DoConvertOutput(T* in, float* out, long nIn, long nOut) {
  if (PassesOutput()) {
    AddOut(in, out, nOut);
    return;
  }
  nIn = UsableCount(nIn);
  if (sourceRate > targetRate) {
    antiAlias->DoBiQuad(in, work + kHistory, nIn);
  } else {
    std::copy(in, in + nIn, work + kHistory);
  }
  float* wr = ringWrite;
  float* const start = ring;
  float* const end = ringEnd;
  Interpolate(nIn, [&wr, start, end](long, T v) {
    *wr = static_cast<float>(v);
    if (++wr == end) wr = start;
  });
  ringWrite = wr;
  float* rd = ringRead;
  for (long i = 0; i < nOut; ++i) {
    out[i] += *rd;
    if (++rd == end) rd = start;
  }
  ringRead = rd;
}

// When the two converters differ in state, each channel is converted on its own and the count
// returned is r's.
template <typename T>
long CSampleRateConvert<T>::DoConvertInputPair(CSampleRateConvert& l, float* inL, T* outL, CSampleRateConvert& r,
                                               float* inR, T* outR, long n) {
  if (l.PassesInput() && r.PassesInput()) {
    // Equal rates (the engine's "normal" quality at 44100 Hz): both copy.
    CopyIn(inL, outL, n);
    CopyIn(inR, outR, n);
    return n;
  }
  if (!SameShape(l, r)) {
    l.DoConvertInput(inL, outL, n);
    return r.DoConvertInput(inR, outR, n);
  }
  n = l.UsableCount(n);
  if (l.sourceRate > l.targetRate) {
    l.antiAlias->DoBiQuad2(inL, l.work + kHistory, n);
    r.antiAlias->DoBiQuad2(inR, r.work + kHistory, n);
  } else {
    T* const dl = l.work + kHistory;
    T* const dr = r.work + kHistory;
    for (long i = 0; i < n; ++i) {
      dl[i] = static_cast<T>(inL[i]);
      dr[i] = static_cast<T>(inR[i]);
    }
  }
  long at = 0;
  return InterpolatePair(l, r, n, outL, outR, 0, at);
}

// Where the filters run ahead of the conversion, inL and inR are overwritten with the filtered
// samples; where they join the converter's own cascade, the inputs are only read.
template <typename T>
void CSampleRateConvert<T>::DoConvertOutputPair(CSampleRateConvert& l, T* inL, float* outL, CSampleRateConvert& r,
                                                T* inR, float* outR, long nIn, long nOut,
                                                CBiQuad<T>* const* preLeft, CBiQuad<T>* const* preRight,
                                                int filters) {
  if (l.PassesOutput() && r.PassesOutput()) {
    // Equal rates: the filters, then both add.
    if (filters > 0) CBiQuad<T>::DoBiQuadPairCascade(preLeft, preRight, filters, inL, inR, inL, inR, nIn);
    AddOut(inL, outL, nOut);
    AddOut(inR, outR, nOut);
    return;
  }
  if (!SameShape(l, r) || !l.ring) {
    if (filters > 0) CBiQuad<T>::DoBiQuadPairCascade(preLeft, preRight, filters, inL, inR, inL, inR, nIn);
    l.DoConvertOutput(inL, outL, nIn, nOut);
    r.DoConvertOutput(inR, outR, nIn, nOut);
    return;
  }
  // The filters before the converter run over the whole nIn samples, as they
  // would on their own; the converter takes what its work buffer holds.
  const long usable = l.UsableCount(nIn);
  // The filters can join the converter's cascade only if it takes all nIn samples and one stage
  // stays free for antiAlias. Otherwise they run here in place, and filters becomes 0 so that they
  // are not applied twice.
  if (filters > 0 && (usable < nIn || filters > CBiQuad<T>::kMaxCascade - 1)) {
    CBiQuad<T>::DoBiQuadPairCascade(preLeft, preRight, filters, inL, inR, inL, inR, nIn);
    filters = 0;
  }
  nIn = usable;
  T* const wl = l.work + kHistory;
  T* const wr = r.work + kHistory;
  // From the input into the copies, every stage's recursions side by side.
  CBiQuad<T>* stagesL[CBiQuad<T>::kMaxCascade];
  CBiQuad<T>* stagesR[CBiQuad<T>::kMaxCascade];
  // The stages run in array order: the given filters first, then the anti-alias filter right
  // before the interpolation.
  int stages = 0;
  for (int k = 0; k < filters; ++k) {
    stagesL[stages] = preLeft[k];
    stagesR[stages++] = preRight[k];
  }
  if (l.sourceRate > l.targetRate) {
    stagesL[stages] = l.antiAlias;
    stagesR[stages++] = r.antiAlias;
  }
  if (stages > 0) {
    CBiQuad<T>::DoBiQuadPairCascade(stagesL, stagesR, stages, inL, inR, wl, wr, nIn);
  } else {
    std::copy(inL, inL + nIn, wl);
    std::copy(inR, inR + nIn, wr);
  }
  float* const startL = l.ring;
  float* const startR = r.ring;
  const long length = l.ringLength;
  long at = l.ringWrite - l.ring;
  InterpolatePair(l, r, nIn, startL, startR, length, at);
  l.ringWrite = startL + at;
  r.ringWrite = startR + at;
  long rd = l.ringRead - l.ring;
  // In runs up to the end of the ring.
  for (long i = 0; i < nOut;) {
    // With length = 522, rd = 300 and nOut = 512, the runs are 222 and 290, and rd ends at 290.
    const long run = std::min(nOut - i, length - rd);
    float* const oL = outL + i;
    float* const oR = outR + i;
    const float* const sL = startL + rd;
    const float* const sR = startR + rd;
    for (long q = 0; q < run; ++q) {
      oL[q] += sL[q];
      oR[q] += sR[q];
    }
    i += run;
    rd += run;
    if (rd == length) rd = 0;
  }
  l.ringRead = startL + rd;
  r.ringRead = startR + rd;
}

// The member definitions stand only in this source file, so other files can link against just
// these two sample types.
template class CSampleRateConvert<float>;
template class CSampleRateConvert<double>;
