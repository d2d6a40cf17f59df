/*
 * Configures a feedback comb and runs its sample-by-sample loop. Setters write the kernel state at
 * once, except the ring's read position and length, which wait in nextRingRead and nextRingLength
 * until BeginBlock takes them over. Each public setter first calls Touch, so a lent moving part is
 * back before it is used. Set the loop delay first: the rounding of the input delay and the
 * damping coefficients use the delay of that moment, and set_DelayInSamples recomputes only the
 * input gain.
 */
#include "Comb.h"

#include <algorithm>
#include <cmath>

#include "DelayResize.h"
#include "ThreeBandDamping.h"

namespace {
// The loop input x * gain + y, formed in double for both sample types.
template <typename T>
inline T LoopInput(T x, double gain, T y) {
  // Rounds to T once, after the sum, as the comb bank's LoopPiece does; rounding the product first
  // could make the two paths differ for float.
  return static_cast<T>(static_cast<double>(x) * gain + static_cast<double>(y));
}
}  // namespace

template <typename T>
CComb<T>::CComb(long capacity_)
    : kernel{}, cleared(true), inputPending(true), capacity(0), nextRingRead(nullptr), nextRingLength(0),
      inputDelay(0), inputOffset(1.0), shortFactor(0.0), shortThreshold(3000), maxGain(0.9) {
  // Holds only until the first calc_InputDamp, which with the initial values gives 0.9^0 + 1.0 =
  // 2.
  kernel.inputGain = 1.0;
  if (capacity_ < kMinDelay) capacity_ = kMinDelay;
  kernel.buffer = new T[capacity_]();
  capacity = static_cast<int>(capacity_);
  kernel.delay = capacity;
  kernel.remaining = capacity;
  kernel.position = kernel.buffer;
}

template <typename T>
CComb<T>::~CComb() {
  delete[] kernel.buffer;
}

template <typename T>
void CComb<T>::set_DelayInSamples(long samples) {
  Touch();
  long d = std::min<long>(samples, capacity);
  if (d < kMinDelay) d = kMinDelay;
  // Needs the old delay as well as the new one, so kernel.delay may change only afterwards.
  ResizeDelay(kernel.buffer, capacity, kernel.delay, d, kernel.position, kernel.remaining);
  kernel.delay = static_cast<int>(d);
  calc_InputDamp();
}

template <typename T>
void CComb<T>::set_InputDelay(int samples, T volatile* writePosition) {
  Touch();
  set_InputDelayOnly(samples, writePosition);
  calc_InputDamp();
}

template <typename T>
void CComb<T>::ConfigureInput(const InputSettings& input, T volatile* writePosition) {
  Touch();
  set_InputDelayOnly(input.delay, writePosition);
  inputOffset = input.offset;
  shortFactor = input.shortFactor;
  shortThreshold = input.shortThreshold;
  calc_InputDamp();
}

template <typename T>
void CComb<T>::set_InputDelayOnly(int samples, T volatile* writePosition) {
  if (samples < 0 || kernel.delay <= 0) samples = 0;
  // With a loop delay of 1000, a request for 2500 samples becomes 2000.
  const int reduced = samples - samples % (kernel.delay > 0 ? kernel.delay : 1);
  T* write = const_cast<T*>(writePosition);
  if (write && kernel.ring && nextRingLength > 0) {
    long offset = reduced % nextRingLength;
    // The writer moves down the ring, so older input lies at higher addresses and the delay is
    // added.
    T* read = write + offset;
    if (read >= kernel.ring + nextRingLength) read -= nextRingLength;
    nextRingRead = read;
  }
  // Without a ring the engine derives the read position from inputDelay when
  // it attaches one.
  inputDelay = reduced;
  inputPending = true;
}

template <typename T>
void CComb<T>::AttachRing(T* ring_, long length) {
  Touch();
  kernel.ring = ring_;
  nextRingLength = ring_ ? length : 0;
  long offset = inputDelay;
  if (offset >= length) offset -= length;
  nextRingRead = ring_ ? ring_ + offset : nullptr;
  calc_InputDamp();
  inputPending = true;
}

template <typename T>
void CComb<T>::Clear() {
  Touch();
  std::fill(kernel.buffer, kernel.buffer + ClearLength(kernel.delay, capacity), T(0));
  kernel.state1 = T(0);
  kernel.state2 = T(0);
  cleared = true;
}

template <typename T>
void CComb<T>::calc_InputDamp() {
  Touch();
  kernel.inputGain = std::pow(maxGain, inputDelay) + inputOffset;
  if (kernel.delay < shortThreshold) {
    // A shortFactor of 0 gives c = 1 and no reduction. With shortFactor 1, c = 0.25, so a delay of
    // 300 against a threshold of 3000 scales the gain by 0.25 + 0.1 * 0.75 = 0.325.
    const double c = 0.25 + 0.75 * (1.0 - shortFactor);
    kernel.inputGain *= c + kernel.delay * (1.0 - c) / shortThreshold;
  }
}

template <typename T>
void CComb<T>::set_3BandDamping(double lowPole, double highPole, double highGain, double midGain,
                                double lowGain) {
  Touch();
  // Must precede calc_InputDamp, which raises this largest band gain to the input delay.
  maxGain = std::max(lowGain, std::max(highGain, midGain));
  calc_InputDamp();
  QVDSP::StoreThreeBandCoefficients(
      kernel, QVDSP::CalcThreeBandCoefficients(lowPole, highPole, highGain, midGain, lowGain, kernel.delay));
}

template <typename T>
void CComb<T>::Do3BandComb(T* out, long n) {
  Touch();
  // An unattached comb, or one without a loop delay, has nothing to do.
  if (!BeginBlock()) return;

  const double gain = kernel.inputGain;
  const T k0 = kernel.c0, k1 = kernel.c1, k2 = kernel.c2, e1 = kernel.d1, e2 = kernel.d2;
  T s1 = kernel.state1, s2 = kernel.state2;
  T* pos = kernel.position;
  long left = kernel.remaining;
  T* rd = kernel.ringRead;
  T* const ringStart = kernel.ring;
  const long rlen = kernel.ringLength;

  long i = 0;
  while (i < n) {
    if (left <= 0) {
      pos = kernel.buffer;
      left = kernel.delay;
    }
    // Run up to the next wrap of the loop buffer or of the ring.
    const long ringLeft = static_cast<long>(rd - ringStart) + 1;
    // The ring is read downwards: from index 3 there are 4 samples left, then rd moves to the
    // ring's last element.
    const long run = std::min(std::min(left, ringLeft), n - i);
    T* o = out + i;
    for (long j = 0; j < run; ++j) {
      const T y = pos[j];
      o[j] += y;
      const T v = LoopInput(rd[-j], gain, y) - e1 * s1 - e2 * s2;
      // Overwrites the slot just read, so this value is heard one loop delay later.
      pos[j] = -(k0 * v + k1 * s1 + k2 * s2);
      s2 = s1;
      s1 = v;
    }
    i += run;
    pos += run;
    left -= run;
    rd -= run;
    if (rd < ringStart) rd += rlen;
    // Wraps at once, even at the block's end, so that remaining equals buffer + delay - position,
    // as the bank's Left assumes.
    if (left == 0) {
      pos = kernel.buffer;
      left = kernel.delay;
    }
  }
  KernelState k = kernel;
  k.position = pos;
  k.remaining = left;
  k.ringRead = rd;
  k.state1 = s1;
  k.state2 = s2;
  StoreKernelState(k);
}

template class CComb<float>;
template class CComb<double>;
