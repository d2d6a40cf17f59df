#include "Allpass.h"

#include <algorithm>

#include "VectorUnits.h"

namespace {

// One run in which no element is visited twice, so the samples of the run do
// not depend on each other: y = b - g x, the element becomes g y + x. The
// input of each step is read before its output is written (in place is exact).
template <typename T, int W>
QV_ALWAYS_INLINE void AllpassRun(const T* x, T* y, T* pos, T g, long run) {
  using V = typename QVDSP::Vec<T, W>::type;
  long j = 0;
  for (; j + W <= run; j += W) {
    const V xj = QVDSP::LoadU<V>(x + j);
    const V yj = QVDSP::LoadU<V>(pos + j) - g * xj;
    QVDSP::StoreU(pos + j, g * yj + xj);
    QVDSP::StoreU(y + j, yj);
  }
  for (; j < run; ++j) {
    const T xj = x[j];
    const T yj = pos[j] - g * xj;
    pos[j] = g * yj + xj;
    y[j] = yj;
  }
}

// One allpass over n samples from its cursor (position, remaining) on,
// moving the cursor on; out may be in.
template <typename T, int W>
QV_ALWAYS_INLINE void AllpassBlock(const T* in, T* out, T* buffer, int delay, T g, T*& position, long& remaining,
                                   long n) {
  T* pos = position;
  long left = remaining;
  long i = 0;
  while (i < n) {
    if (left <= 0) {
      pos = buffer;
      left = delay;
    }
    // Within one run each element is read and rewritten once, so the samples
    // of the run do not depend on each other.
    const long run = std::min(left, n - i);
    AllpassRun<T, W>(in + i, out + i, pos, g, run);
    pos += run;
    left -= run;
    i += run;
    if (left == 0) {
      pos = buffer;
      left = delay;
    }
  }
  position = pos;
  remaining = left;
}

template <typename T, int W>
QV_ALWAYS_INLINE void AllpassChain(CAllpass<T>* const* first, int count, int stride, T* io, long n) {
  for (int k = 0; k < count; ++k) {
    CAllpass<T>& a = *first[static_cast<long>(k) * stride];
    AllpassBlock<T, W>(io, io, a.buffer, a.delay, static_cast<T>(a.coefficient), a.position, a.remaining, n);
    a.cleared = false;
  }
}

template <typename T, int W>
QV_ALWAYS_INLINE void AllpassJobs(const typename CAllpass<T>::Job* jobs, int count, long n) {
  for (int k = 0; k < count; ++k) {
    CAllpass<T>& a = *jobs[k].unit;
    AllpassBlock<T, W>(jobs[k].in, jobs[k].out, a.buffer, a.delay, static_cast<T>(a.coefficient), a.position,
                       a.remaining, n);
    a.cleared = false;
  }
}

template <typename T>
void AllpassJobsSSE2(const typename CAllpass<T>::Job* jobs, int count, long n) {
  AllpassJobs<T, 16 / sizeof(T)>(jobs, count, n);
}

template <typename T>
QV_TARGET_AVX2 void AllpassJobsAVX2(const typename CAllpass<T>::Job* jobs, int count, long n) {
  AllpassJobs<T, 32 / sizeof(T)>(jobs, count, n);
}

template <typename T>
void AllpassBlockSSE2(const T* in, T* out, T* buffer, int delay, T g, T*& position, long& remaining, long n) {
  AllpassBlock<T, 16 / sizeof(T)>(in, out, buffer, delay, g, position, remaining, n);
}

template <typename T>
QV_TARGET_AVX2 void AllpassBlockAVX2(const T* in, T* out, T* buffer, int delay, T g, T*& position, long& remaining,
                                     long n) {
  AllpassBlock<T, 32 / sizeof(T)>(in, out, buffer, delay, g, position, remaining, n);
}

template <typename T>
void AllpassChainSSE2(CAllpass<T>* const* first, int count, int stride, T* io, long n) {
  AllpassChain<T, 16 / sizeof(T)>(first, count, stride, io, n);
}

template <typename T>
QV_TARGET_AVX2 void AllpassChainAVX2(CAllpass<T>* const* first, int count, int stride, T* io, long n) {
  AllpassChain<T, 32 / sizeof(T)>(first, count, stride, io, n);
}

}  // namespace

template <typename T>
void CAllpass<T>::DoAllpassReplace(T* in, T* out, long n) {
  const T g = static_cast<T>(coefficient);
  if (QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2) {
    AllpassBlockAVX2(in, out, buffer, delay, g, position, remaining, n);
  } else {
    AllpassBlockSSE2(in, out, buffer, delay, g, position, remaining, n);
  }
  cleared = false;
}

template <typename T>
void CAllpass<T>::DoAllpassChain(CAllpass* const* first, int count, int stride, T* io, long n) {
  if (QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2) {
    AllpassChainAVX2(first, count, stride, io, n);
  } else {
    AllpassChainSSE2(first, count, stride, io, n);
  }
}

template <typename T>
void CAllpass<T>::DoAllpassJobs(const Job* jobs, int count, long n) {
  if (QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2) {
    AllpassJobsAVX2<T>(jobs, count, n);
  } else {
    AllpassJobsSSE2<T>(jobs, count, n);
  }
}

template class CAllpass<float>;
template class CAllpass<double>;
