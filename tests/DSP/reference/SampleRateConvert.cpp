/*
 * Converts blocks of audio between two sample rates by cubic interpolation, with a low-pass filter
 * in front when the rate goes down. Both convert methods put the new samples into work behind
 * kHistory old ones; Interpolate then steps phase through them and carries phase and the last
 * samples over to the next block. Input conversion returns however many samples came out, while
 * output conversion sends them through a ring so that it can add a fixed count to the caller's
 * buffer. The target rate must be set before set_BlockSize, which sizes the ring from it.
 */
#include "SampleRateConvert.h"

#include <algorithm>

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

// The cut-off is half the lower rate and the filter period belongs to the higher one: 96000 to
// 44100 gives 22050 Hz, a period of 1/96000 and a step of about 2.177 source samples per output
// sample.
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
  phase = 2.0;
}

template <typename T>
bool CSampleRateConvert<T>::set_BlockSize(long inCount, long outCount) {
  active = false;
  DeleteBuffers();
  if (inCount < 0 || outCount < 0) return false;
  workLength = inCount + 10;
  outputBlock = outCount;
  // For a target of 44100, 3.675 + 0.5 is cut to d = 4, so latency is 5 and the ring holds
  // outCount + 10 samples.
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
    // Writing starts latency samples ahead of reading, so the first reads return the zeros filled
    // in above.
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

template <typename T>
long CSampleRateConvert<T>::UsableCount(long n) const {
  // The work buffer holds the history and at most workLength - 10 new samples.
  return std::max(0L, std::min(n, workLength - 10));
}

template <typename T>
template <typename Sink>
long CSampleRateConvert<T>::Interpolate(long n, Sink sink) {
  const double entry = phase;
  const double s = step;
  // Positions run up to n + 1, so the furthest read, k + 2, is the last new sample at n + 3. With
  // n = 4, s = 2 and entry = 2, m is 2.5 cut to 2.
  const long m = static_cast<long>((n + 1 - entry) / s + 1);
  const T* const w = work;
  const T half = T(0.5), two = T(2), twoHalf = T(2.5), three = T(3);
  double ph = entry;
  for (long j = 0; j < m; ++j) {
    const long k = static_cast<long>(ph);
    const T f = static_cast<T>(ph - k);
    const T a = w[k - 1], b = w[k], c = w[k + 1], e = w[k + 2];
    const T v = b + f * (half * (c - a) + f * ((a - twoHalf * b + two * c - half * e) +
                                               f * (half * (three * (b - c) + e - a))));
    sink(j, v);
    ph += s;
  }
  // The samples move down by n, so the position does too. It stays above 1, which keeps w[k - 1]
  // inside the buffer.
  phase = m * s + entry - n;
  // The last four samples become the history of the next block.
  for (long h = 0; h < kHistory; ++h) work[h] = work[n + h];
  return m;
}

template <typename T>
long CSampleRateConvert<T>::DoConvertInput(float* in, T* out, long n) {
  if (sourceRate == targetRate || !active || !work) {
    for (long i = 0; i < n; ++i) out[i] = static_cast<T>(in[i]);
    return n;
  }
  n = UsableCount(n);
  if (sourceRate > targetRate) {
    antiAlias->DoBiQuad2(in, work + kHistory, n);
  } else {
    T* dst = work + kHistory;
    for (long i = 0; i < n; ++i) dst[i] = static_cast<T>(in[i]);
  }
  return Interpolate(n, [out](long j, T v) { out[j] = v; });
}

template <typename T>
void CSampleRateConvert<T>::DoConvertOutput(T* in, float* out, long nIn, long nOut) {
  if (sourceRate == targetRate || !active || !work || !ring) {
    for (long i = 0; i < nOut; ++i) out[i] += static_cast<float>(in[i]);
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

template class CSampleRateConvert<float>;
template class CSampleRateConvert<double>;
