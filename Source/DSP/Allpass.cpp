#include "Allpass.h"

#include <immintrin.h>

#include <algorithm>
#include <type_traits>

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
  if (0 < left && n <= left) {
    // No wrap inside the block: one run, without the bookkeeping below.
    AllpassRun<T, W>(in, out, pos, g, n);
    pos += n;
    left -= n;
    if (left == 0) {
      pos = buffer;
      left = delay;
    }
    i = n;
  }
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

// Two runs of two allpasses over two buffers at once, each as AllpassRun. The
// chain's short allpasses wrap often, so what is left after the full vectors
// goes through one vector of half the width when that still is a whole
// unit's vector, the rest sample by sample.
// One vector of U of each of the two runs of AllpassRunPair, at j.
template <typename U, typename T>
QV_ALWAYS_INLINE void AllpassStepPair(T* x0, T* pos0, T g0, T* x1, T* pos1, T g1, long j) {
  const U a = QVDSP::LoadU<U>(x0 + j);
  const U b = QVDSP::LoadU<U>(x1 + j);
  const U ya = QVDSP::LoadU<U>(pos0 + j) - g0 * a;
  const U yb = QVDSP::LoadU<U>(pos1 + j) - g1 * b;
  QVDSP::StoreU(pos0 + j, g0 * ya + a);
  QVDSP::StoreU(pos1 + j, g1 * yb + b);
  QVDSP::StoreU(x0 + j, ya);
  QVDSP::StoreU(x1 + j, yb);
}

template <typename T, int W>
QV_ALWAYS_INLINE void AllpassRunPair(T* x0, T* pos0, T g0, T* x1, T* pos1, T g1, long run) {
  using V = typename QVDSP::Vec<T, W>::type;
  long j = 0;
  for (; j + W <= run; j += W) AllpassStepPair<V>(x0, pos0, g0, x1, pos1, g1, j);
  if constexpr (W / 2 * sizeof(T) >= 16) {
    using H = typename QVDSP::Vec<T, W / 2>::type;
    if (j + W / 2 <= run) {
      AllpassStepPair<H>(x0, pos0, g0, x1, pos1, g1, j);
      j += W / 2;
    }
  }
  for (; j < run; ++j) {
    const T a = x0[j], b = x1[j];
    const T ya = pos0[j] - g0 * a;
    const T yb = pos1[j] - g1 * b;
    pos0[j] = g0 * ya + a;
    pos1[j] = g1 * yb + b;
    x0[j] = ya;
    x1[j] = yb;
  }
}

// a over io0 and b over io1, in place, both at once: runs end where either
// cursor wraps.
template <typename T, int W>
QV_ALWAYS_INLINE void AllpassBlockPair(CAllpass<T>& a, T* io0, CAllpass<T>& b, T* io1, long n) {
  T* p0 = a.position;
  T* p1 = b.position;
  long l0 = a.remaining, l1 = b.remaining;
  const T g0 = static_cast<T>(a.coefficient), g1 = static_cast<T>(b.coefficient);
  if (l0 <= 0) {
    p0 = a.buffer;
    l0 = a.delay;
  }
  if (l1 <= 0) {
    p1 = b.buffer;
    l1 = b.delay;
  }
  // Both cursors on by one run, each back to its start at its wrap.
  const auto advance = [&](long run) QV_ALWAYS_INLINE_LAMBDA {
    p0 += run;
    p1 += run;
    l0 -= run;
    l1 -= run;
    if (l0 == 0) {
      p0 = a.buffer;
      l0 = a.delay;
    }
    if (l1 == 0) {
      p1 = b.buffer;
      l1 = b.delay;
    }
  };
  if (n <= l0 && n <= l1) {
    // Neither cursor wraps inside the block (at small blocks the most
    // common case): one run, without the bookkeeping of the runs below.
    AllpassRunPair<T, W>(io0, p0, g0, io1, p1, g1, n);
    advance(n);
    n = 0;
  }
  for (long i = 0; i < n;) {
    const long run = std::min(std::min(l0, l1), n - i);
    AllpassRunPair<T, W>(io0 + i, p0, g0, io1 + i, p1, g1, run);
    advance(run);
    i += run;
  }
  a.position = p0;
  a.remaining = l0;
  b.position = p1;
  b.remaining = l1;
  a.cleared = false;
  b.cleared = false;
}

template <typename T, int W>
QV_ALWAYS_INLINE void AllpassChainPair(CAllpass<T>* const* first, int count, T* io0, T* io1, long n) {
  for (int k = 0; k < count; ++k) AllpassBlockPair<T, W>(*first[2 * k], io0, *first[2 * k + 1], io1, n);
}

template <typename T>
void AllpassChainPairSSE2(CAllpass<T>* const* first, int count, T* io0, T* io1, long n) {
  AllpassChainPair<T, 16 / sizeof(T)>(first, count, io0, io1, n);
}

template <typename T>
QV_TARGET_AVX2 void AllpassChainPairAVX2(CAllpass<T>* const* first, int count, T* io0, T* io1, long n) {
  AllpassChainPair<T, 32 / sizeof(T)>(first, count, io0, io1, n);
}

// AVX-512: 16 floats or 8 doubles a step, and what is left of a run after
// the full vectors in one masked step, which reads and writes only the run's
// own elements (those after it belong to the next run, or to no run). The
// masked-off lanes compute on zeros and are dropped.
template <typename T>
struct Wide;
template <>
struct Wide<float> {
  using V = __m512;
  using M = __mmask16;
  static constexpr int kLanes = 16;
};
template <>
struct Wide<double> {
  using V = __m512d;
  using M = __mmask8;
  static constexpr int kLanes = 8;
};

// The first k lanes, 0 < k < kLanes.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::M FirstLanes(long k) {
  return static_cast<typename Wide<T>::M>((1u << k) - 1u);
}

template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::V MaskedLoad(typename Wide<T>::M m, const T* p) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm512_maskz_loadu_ps(m, p);
  } else {
    return _mm512_maskz_loadu_pd(m, p);
  }
}

template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void MaskedStore(T* p, typename Wide<T>::M m, typename Wide<T>::V v) {
  if constexpr (std::is_same_v<T, float>) {
    _mm512_mask_storeu_ps(p, m, v);
  } else {
    _mm512_mask_storeu_pd(p, m, v);
  }
}

// AllpassRun, the last part of the run in one masked step.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void AllpassRunAVX512(const T* x, T* y, T* pos, T g, long run) {
  using V = typename Wide<T>::V;
  constexpr int W = Wide<T>::kLanes;
  long j = 0;
  for (; j + W <= run; j += W) {
    const V xj = QVDSP::LoadU<V>(x + j);
    const V yj = QVDSP::LoadU<V>(pos + j) - g * xj;
    QVDSP::StoreU(pos + j, g * yj + xj);
    QVDSP::StoreU(y + j, yj);
  }
  if (j < run) {
    const typename Wide<T>::M m = FirstLanes<T>(run - j);
    const V xj = MaskedLoad<T>(m, x + j);
    const V yj = MaskedLoad<T>(m, pos + j) - g * xj;
    MaskedStore(pos + j, m, g * yj + xj);
    MaskedStore(y + j, m, yj);
  }
}

// AllpassRunPair, the last part of the runs in one masked step.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void AllpassRunPairAVX512(T* x0, T* pos0, T g0, T* x1, T* pos1, T g1, long run) {
  using V = typename Wide<T>::V;
  constexpr int W = Wide<T>::kLanes;
  long j = 0;
  for (; j + W <= run; j += W) AllpassStepPair<V>(x0, pos0, g0, x1, pos1, g1, j);
  if (j < run) {
    const typename Wide<T>::M m = FirstLanes<T>(run - j);
    const V a = MaskedLoad<T>(m, x0 + j);
    const V b = MaskedLoad<T>(m, x1 + j);
    const V ya = MaskedLoad<T>(m, pos0 + j) - g0 * a;
    const V yb = MaskedLoad<T>(m, pos1 + j) - g1 * b;
    MaskedStore(pos0 + j, m, g0 * ya + a);
    MaskedStore(pos1 + j, m, g1 * yb + b);
    MaskedStore(x0 + j, m, ya);
    MaskedStore(x1 + j, m, yb);
  }
}

// AllpassBlockPair with the runs of AllpassRunPairAVX512.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void AllpassBlockPairAVX512(CAllpass<T>& a, T* io0, CAllpass<T>& b, T* io1,
                                                             long n) {
  T* p0 = a.position;
  T* p1 = b.position;
  long l0 = a.remaining, l1 = b.remaining;
  const T g0 = static_cast<T>(a.coefficient), g1 = static_cast<T>(b.coefficient);
  if (l0 <= 0) {
    p0 = a.buffer;
    l0 = a.delay;
  }
  if (l1 <= 0) {
    p1 = b.buffer;
    l1 = b.delay;
  }
  const auto advance = [&](long run) QV_ALWAYS_INLINE_LAMBDA {
    p0 += run;
    p1 += run;
    l0 -= run;
    l1 -= run;
    if (l0 == 0) {
      p0 = a.buffer;
      l0 = a.delay;
    }
    if (l1 == 0) {
      p1 = b.buffer;
      l1 = b.delay;
    }
  };
  if (n <= l0 && n <= l1) {
    AllpassRunPairAVX512<T>(io0, p0, g0, io1, p1, g1, n);
    advance(n);
    n = 0;
  }
  for (long i = 0; i < n;) {
    const long run = std::min(std::min(l0, l1), n - i);
    AllpassRunPairAVX512<T>(io0 + i, p0, g0, io1 + i, p1, g1, run);
    advance(run);
    i += run;
  }
  a.position = p0;
  a.remaining = l0;
  b.position = p1;
  b.remaining = l1;
  a.cleared = false;
  b.cleared = false;
}

template <typename T>
QV_TARGET_AVX512 void AllpassChainPairAVX512(CAllpass<T>* const* first, int count, T* io0, T* io1, long n) {
  for (int k = 0; k < count; ++k) AllpassBlockPairAVX512<T>(*first[2 * k], io0, *first[2 * k + 1], io1, n);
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

// AllpassJobs with the runs of AllpassRunAVX512; each job as AllpassBlock.
template <typename T>
QV_TARGET_AVX512 void AllpassJobsAVX512(const typename CAllpass<T>::Job* jobs, int count, long n) {
  for (int k = 0; k < count; ++k) {
    CAllpass<T>& a = *jobs[k].unit;
    const T* in = jobs[k].in;
    T* out = jobs[k].out;
    const T g = static_cast<T>(a.coefficient);
    T* pos = a.position;
    long left = a.remaining;
    long i = 0;
    if (0 < left && n <= left) {
      AllpassRunAVX512<T>(in, out, pos, g, n);
      pos += n;
      left -= n;
      if (left == 0) {
        pos = a.buffer;
        left = a.delay;
      }
      i = n;
    }
    while (i < n) {
      if (left <= 0) {
        pos = a.buffer;
        left = a.delay;
      }
      const long run = std::min(left, n - i);
      AllpassRunAVX512<T>(in + i, out + i, pos, g, run);
      pos += run;
      left -= run;
      i += run;
      if (left == 0) {
        pos = a.buffer;
        left = a.delay;
      }
    }
    a.position = pos;
    a.remaining = left;
    a.cleared = false;
  }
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
void CAllpass<T>::DoAllpassChainPair(CAllpass* const* first, int count, T* io0, T* io1, long n) {
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  if (level >= QVDSP::VectorLevel::kAVX512) {
    AllpassChainPairAVX512(first, count, io0, io1, n);
  } else if (level >= QVDSP::VectorLevel::kAVX2) {
    AllpassChainPairAVX2(first, count, io0, io1, n);
  } else {
    AllpassChainPairSSE2(first, count, io0, io1, n);
  }
}

template <typename T>
void CAllpass<T>::DoAllpassJobs(const Job* jobs, int count, long n) {
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  if (level >= QVDSP::VectorLevel::kAVX512) {
    AllpassJobsAVX512<T>(jobs, count, n);
  } else if (level >= QVDSP::VectorLevel::kAVX2) {
    AllpassJobsAVX2<T>(jobs, count, n);
  } else {
    AllpassJobsSSE2<T>(jobs, count, n);
  }
}

template class CAllpass<float>;
template class CAllpass<double>;
