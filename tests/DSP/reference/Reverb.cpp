/*
 * Runs the reference reverb engine: it builds the network's units, sizes their buffers and renders
 * audio blocks. A block is converted to the internal rate, pre-delayed, optionally modulated, and
 * turned into early reflections. Their echoed copy feeds two late-input rings that the comb bank
 * reads; allpasses, the early/late mix, cut filters and conversion back to the host rate follow.
 * Configuration and rendering share the critical region and the atomic blockSize, where zero means
 * not ready. A positive set_BlockSize must succeed before DoReverb produces anything, and changes
 * of quality or host rate size the buffers again and clear the state.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "DSP/ReverbSupport.h"  // the product's helpers
#include "ReflectionStruct.h"

namespace {

// The late-input ring holds the largest comb input stagger, 20/44.1 s at
// full spread, plus one block.
constexpr double kMaxStaggerSeconds = 20.0 / 44.1;
// The most internal samples a block may ask for; beyond it sizing fails
// (only absurd rate or block values get there).
constexpr double kMaxInternalBlock = 1 << 24;

// Treats both spans as half-open byte ranges, so spans that only touch do not overlap. With n = 4,
// addresses 1000 and 1016 give false, while 1000 and 1012 give true. The comparison uses integers
// because ordering pointers into different arrays is unspecified.
bool Overlaps(const float* a, const float* b, long n) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
  return pa < pb + bytes && pb < pa + bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and buffers

template <typename T>
CReverb<T>::CReverb() {
  // The flag stays false until the last unit is built, and all unit pointers are null before the
  // first allocation, so a partly built engine can be deleted.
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
    // A constructor that throws does not get its own destructor run, so the units must be freed
    // here before the exception leaves.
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
  // One loop frees both arrays, which relies on kCombCount and kAllpassCount being equal (80
  // each).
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

// Frees and nulls the buffers but leaves workLength, ringLength and ringWrite as they were. The
// caller must keep blockSize at zero until new buffers are in place.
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
  // The lengths can be set while some buffers are null, after an allocation failed halfway in
  // set_BlockSize, hence the null test on each pointer.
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
      if (c) std::fill(c, c + b, 0.0f);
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
  // The count is clamped to 0..40 before it bounds the loop. The pattern's own gains are then
  // scaled by earlyLevel, the factor the early signal gets in the block mix.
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

// Takes the longer of 0.6 s and the largest stagger plus one block and a margin. At 44100 Hz with
// size 513 that is 26460 against about 20530, so the base wins; the block term decides only above
// a size of about 6443.
template <typename T>
long CReverb<T>::RingLengthFor(long size, double fs) {
  const long base = static_cast<long>(0.6 * fs);
  const long needed = static_cast<long>(fs * kMaxStaggerSeconds) + 1 + size + 16;
  return std::max(base, needed);
}

template <typename T>
void CReverb<T>::set_Quality(int q) {
  // The initial quality is -1, so the first call with a valid quality gets past this test and sets
  // the rates up.
  if (q == quality) return;
  RegionHold hold(engineRegion);
  const long remembered = blockSize.load(std::memory_order_relaxed);
  // Zero makes DoReverb return before it tries the region. The old size is read first because
  // set_BlockSize needs it again at the end.
  blockSize.store(0, std::memory_order_relaxed);
  quality = q;
  internalRate = InternalRateOf(q);
  pattern->set_SampleRate(internalRate);
  for (CBiQuad<T>* f : {postEQLeft[0], postEQLeft[1], postEQRight[0], postEQRight[1]})
    f->period = 1.0 / internalRate;
  modDelay->set_SampleRate(internalRate);
  echoDelay->set_SampleRate(internalRate);
  // The stored pre-delay goes through its setter again, now that internalRate has its new value.
  set_Predelay(static_cast<float>(predelay));
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]}) {
    // Input converters run from host to internal rate and output converters the other way, so the
    // internal rate is the target of one pair and the source of the other. They become active
    // again in set_BlockSize, but only if the remembered size is positive and sizing succeeds.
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
  // Sizing comes after internalRate has changed because the internal block length depends on it;
  // suspend then clears what the old rate left in the units.
  set_BlockSize(remembered);
  suspend();
}

template <typename T>
void CReverb<T>::set_SampleRate(float rate) {
  // NaN, infinite, zero and negative rates are ignored and the old rate stays. hostRate is later a
  // divisor in set_BlockSize.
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
  // The ratio of the rates has changed, so the buffers are sized anew for the same host block. A
  // stored size of zero allocates nothing, and the loop below still activates the converters.
  set_BlockSize(blockSize.load(std::memory_order_relaxed));
  suspend();
  for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]})
    c->active = true;
}

template <typename T>
void CReverb<T>::set_BlockSize(long b) {
  // set_Quality and set_SampleRate call this while holding the region themselves, so holds nest on
  // one thread.
  RegionHold hold(engineRegion);
  blockSize.store(0, std::memory_order_relaxed);
  if (b <= 0) return;
  // Rounds down and adds one to leave room for a fractional sample. A block of 512 at 48000 Hz
  // host and 44100 Hz internal gives 470.4, so 471 samples, and workLength becomes 481.
  const double sized = std::floor(static_cast<double>(b) * (internalRate / hostRate)) + 1.0;
  // The negated test also rejects NaN. On this path the old buffers survive, but blockSize is
  // already zero, so they are not used for rendering.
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
    inputCopy[0] = new float[b];
    inputCopy[1] = new float[b];
    for (T* w : {wetBuffer[0], wetBuffer[1], earlyBuffer[0], earlyBuffer[1], inBuffer[0], inBuffer[1]})
      std::fill(w, w + workLength, T(0));
    std::fill(inputCopy[0], inputCopy[0] + b, 0.0f);
    std::fill(inputCopy[1], inputCopy[1] + b, 0.0f);
    for (int side = 0; side < 2; ++side) {
      std::fill(lateRing[side], lateRing[side] + ringLength, T(0));
      // The rings are filled from the top index downwards, so writing starts at the last element
      // on both sides.
      ringWrite[side] = lateRing[side] + ringLength - 1;
    }
    // The combs must be attached again because the rings are new memory. Even combs read the left
    // ring and odd combs the right.
    for (int k = 0; k < kCombCount; ++k) comb[k]->AttachRing(lateRing[k & 1], ringLength);
    // The first failure skips the remaining units and leaves blockSize at zero. The input
    // converters take b samples to size, the output converters size to b.
    bool ok = pattern->set_BlockSize(size);
    if (ok) ok = inConvert[0]->set_BlockSize(b, size);
    if (ok) ok = inConvert[1]->set_BlockSize(b, size);
    if (ok) ok = outConvert[0]->set_BlockSize(size, b);
    if (ok) ok = outConvert[1]->set_BlockSize(size, b);
    for (CSampleRateConvert<T>* c : {inConvert[0], inConvert[1], outConvert[0], outConvert[1]})
      c->active = true;
    // Stored last, once buffers and units all fit the new size, because a nonzero value lets the
    // block function run.
    if (ok) blockSize.store(b, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    // No block size: the block function leaves the outputs alone until a
    // later configuration succeeds.
  }
}

template <typename T>
void CReverb<T>::suspend() {
  RegionHold hold(engineRegion);
  // Only the pairs in use are cleared: with 20 comb pairs, the first 40 of the 80 combs.
  for (int k = 0; k < 2 * combPairs; ++k) comb[k]->Clear();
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
// Block processing

template <typename T>
void CReverb<T>::PassThrough(float** in, float** out, long n) {
  float* inL = in[0];
  float* inR = in[1] ? in[1] : in[0];
  float* outL = out[0];
  float* outR = out[1];
  // The host may pass its buffers in place with the channels exchanged. Two plain copies would
  // overwrite one input before it was read, so samples are swapped pairwise.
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
  const long b = blockSize.load(std::memory_order_relaxed);
  // Unusable arguments or an unconfigured engine leave the outputs untouched. The region is not
  // taken, since only the caller's buffers are written.
  if (b == 0 || n <= 0 || n > b || !out || !out[0] || !out[1]) return;
  std::fill(out[0], out[0] + n, 0.0f);
  std::fill(out[1], out[1] + n, 0.0f);
}

template <typename T>
void CReverb<T>::DoReverb(float** in, float** out, long n, bool replacing) {
  // in[1] is not required: a missing right input is replaced by the left one below.
  if (n <= 0 || !in || !out || !in[0] || !out[0] || !out[1]) return;
  {
    const long b = blockSize.load(std::memory_order_relaxed);
    if (b == 0 || n > b) return;
  }
  // The audio thread does not wait for a setter that holds the region. A replacing call then
  // outputs the input, and an adding call leaves the outputs as they are.
  if (MPEnterCriticalRegion(engineRegion, kDurationImmediate) != noErr) {
    if (replacing) PassThrough(in, out, n);
    return;
  }
  {
    // Checked again because a setter may have changed the size between the first test and entering
    // the region.
    const long b = blockSize.load(std::memory_order_relaxed);
    if (b == 0 || n > b) {
      MPExitCriticalRegion(engineRegion);
      return;
    }
  }
  // Gains and widths of this block (read under the region: the setters
  // write them holding it).
  const float wetGain = wetEnable ? wetLevel : 0.0f;
  const float dryGain = dryEnable ? dryLevel : 0.0f;
  // f is the share of a channel's own side and g that of the opposite side; they sum to lateIn.
  // With lateIn 1, widthMix 0.8 gives 0.9 and 0.1, and widthMix 0 gives 0.5 each, which is mono.
  const double f = (0.5 * widthMix + 0.5) * lateIn;
  const double g = lateIn - f;

  // Inputs. Every input that shares memory with an output is copied before
  // any output is touched.
  float* srcL = in[0];
  float* srcR = in[1] ? in[1] : in[0];
  const bool rightIsLeft = (srcR == srcL);
  float* outL = out[0];
  float* outR = out[1];
  // The copy is needed twice over: replacing clears the outputs before conversion reads the input,
  // and the dry mix reads the input again after the wet signal is written. It fits because n is at
  // most blockSize.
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
  inConvert[0]->DoConvertInput(srcL, in0, n);
  long m = inConvert[1]->DoConvertInput(srcR, in1, n);
  if (m > workLength) m = workLength;  // cannot happen with the sizes of set_BlockSize

  // A tiny offset keeps decaying feedback in the units from sinking into denormal numbers, which
  // many processors handle slowly.
  const T denormalGuard = static_cast<T>(1.0e-18f);
  for (long j = 0; j < m; ++j) {
    in0[j] += denormalGuard;
    in1[j] += denormalGuard;
  }
  preDelay[0]->DoDelay(in0, in0, m);
  preDelay[1]->DoDelay(in1, in1, m);
  // At zero modulation the line is bypassed, so it neither delays the signal nor takes in new
  // samples.
  if (modulation > 0.0) modDelay->DoStereoModDelay(in0, in1, in0, in1, m);
  T* early0 = earlyBuffer[0];
  T* early1 = earlyBuffer[1];
  T* wet0 = wetBuffer[0];
  T* wet1 = wetBuffer[1];
  // The early reflections are kept for the final mix, while their echoed copy uses the wet buffers
  // as scratch space on its way to the rings.
  pattern->DoPattern(in0, in1, early0, early1, m);
  echoDelay->DoStereoModDelay(early0, early1, wet0, wet1, m);

  // Ring feed with width and pre-emphasis.
  {
    const T fT = static_cast<T>(f), gT = static_cast<T>(g);
    T* wl = const_cast<T*>(ringWrite[0]);
    T* wr = const_cast<T*>(ringWrite[1]);
    T* const firstL = lateRing[0];
    const long last = ringLength - 1;
    // The emphasis is 1.5 times the sample minus half the previous one: a constant 1 stays 1,
    // while alternating +1 and -1 doubles. The previous sample is kept before emphasis and carried
    // across blocks, so there is no step at a block boundary.
    double e0 = emphasis[0], e1 = emphasis[1];
    for (long j = 0; j < m; ++j) {
      const T a = fT * wet0[j] + gT * wet1[j];
      const T b = fT * wet1[j] + gT * wet0[j];
      *wl = static_cast<T>(1.5 * a - 0.5 * e0);
      *wr = static_cast<T>(1.5 * b - 0.5 * e1);
      e0 = a;
      e1 = b;
      // Both sides start at the same offset and move together, so testing the left pointer is
      // enough to wrap both from index 0 to ringLength - 1.
      if (wl == firstL) {
        wl = lateRing[0] + last;
        wr = lateRing[1] + last;
      } else {
        --wl;
        --wr;
      }
    }
    emphasis[0] = e0;
    emphasis[1] = e1;
    // The wet buffers have been read into the rings and now become the comb bank's outputs.
    // Several lanes share each buffer, so they must start from zero.
    std::fill(wet0, wet0 + m, T(0));
    std::fill(wet1, wet1 + m, T(0));

    // Comb bank: pairs 0 and 1 straight, 2 and 3 crossed, and so on.
    for (int k = 0; k < combPairs; ++k) {
      const bool crossed = (k & 2) != 0;
      combLanes[2 * k] = {comb[2 * k], crossed ? wet1 : wet0};
      combLanes[2 * k + 1] = {comb[2 * k + 1], crossed ? wet0 : wet1};
    }
    // The whole block is already in the rings here, which is why their length allows for a block
    // on top of the largest stagger.
    QVDSP::RunCombBank(combLanes, 2 * combPairs, m, activeLanes);
    ringWrite[0] = wl;
    ringWrite[1] = wr;
  }

  // The allpasses of a side run in series and in place, even indices on the left and odd on the
  // right.
  for (int k = 0; k < allpassPairs; ++k) {
    allpass[2 * k]->DoAllpassReplace(wet0, wet0, m);
    allpass[2 * k + 1]->DoAllpassReplace(wet1, wet1, m);
  }
  {
    // Disabling the wet signal only makes this gain zero; the network has still run, so its tail
    // is current when the signal is enabled again.
    const double lo = lateOut, el = earlyLevel, wg = wetGain;
    for (long j = 0; j < m; ++j) {
      wet0[j] = static_cast<T>((lo * wet0[j] + el * early0[j]) * wg);
      wet1[j] = static_cast<T>((lo * wet1[j] + el * early1[j]) * wg);
    }
  }
  // Index 0 of each filter pair is the high cut and index 1 the low cut. They run before the
  // output conversion, so their period follows the internal rate.
  if (hiCutOn) {
    postEQLeft[0]->DoBiQuad(wet0, wet0, m);
    postEQRight[0]->DoBiQuad(wet1, wet1, m);
  }
  if (loCutOn) {
    postEQLeft[1]->DoBiQuad(wet0, wet0, m);
    postEQRight[1]->DoBiQuad(wet1, wet1, m);
  }
  outConvert[0]->DoConvertOutput(wet0, outL, m, n);
  outConvert[1]->DoConvertOutput(wet1, outR, m, n);
  // The dry signal comes from the host-rate input or its copy, so it bypasses the pre-delay and
  // both conversions.
  for (long i = 0; i < n; ++i) {
    outL[i] += dryGain * srcL[i];
    outR[i] += dryGain * srcR[i];
  }
  MPExitCriticalRegion(engineRegion);
}

// The header declares these instantiations extern, so other units link to the member code emitted
// here.
template class CReverb<float>;
template class CReverb<double>;
