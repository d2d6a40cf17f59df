#include "Allpass.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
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

// AVX-512 at short blocks: the whole chain a vector of 16 floats or 8
// doubles at a time, that vector in registers from the first allpass to the
// last, each allpass's elements of the step in masked loads and stores that
// read and write only those elements (the masked-off lanes compute on zeros
// and are dropped).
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
QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::V FullLoad(const T* p) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm512_loadu_ps(p);
  } else {
    return _mm512_loadu_pd(p);
  }
}

template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void FullStore(T* p, typename Wide<T>::V v) {
  if constexpr (std::is_same_v<T, float>) {
    _mm512_storeu_ps(p, v);
  } else {
    _mm512_storeu_pd(p, v);
  }
}

// The lanes of m from p on, the others zero.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::V MaskedLoad(typename Wide<T>::M m, const T* p) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm512_maskz_loadu_ps(m, p);
  } else {
    return _mm512_maskz_loadu_pd(m, p);
  }
}

// The lanes of m from p on, the others those of v.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::V MaskedLoadInto(typename Wide<T>::V v, typename Wide<T>::M m,
                                                                    const T* p) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm512_mask_loadu_ps(v, m, p);
  } else {
    return _mm512_mask_loadu_pd(v, m, p);
  }
}

// The lanes of m to p on; the elements of the other lanes stay untouched.
template <typename T>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void MaskedStore(T* p, typename Wide<T>::M m, typename Wide<T>::V v) {
  if constexpr (std::is_same_v<T, float>) {
    _mm512_mask_storeu_ps(p, m, v);
  } else {
    _mm512_mask_storeu_pd(p, m, v);
  }
}

// An allpass over a block of at most 64 samples and at most its delay: the
// block wraps at most once and visits no element twice, so its samples do
// not depend on each other. Sample j takes the element at position + j
// before the wrap (j < remaining) and the one at start + j - remaining from
// the wrap on, so the control flow does not depend on where the wrap falls.
template <typename T>
struct SplitBlock {
  T* pos;
  T* back;             // back + j: sample j's element from the wrap on (an address only)
  std::uint64_t head;  // bit j: sample j is before the wrap
  long left;
  QV_ALWAYS_INLINE void Start(CAllpass<T>& a, long n) {
    pos = a.position;
    left = a.remaining;
    if (left <= 0) {
      pos = a.buffer;
      left = a.delay;
    }
    // Without a wrap the masked-off accesses through `back` go where the
    // others go.
    const bool wraps = left < n;
    head = wraps ? (std::uint64_t(1) << left) - 1u : ~std::uint64_t(0);
    back = wraps ? reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(a.buffer) -
                                        static_cast<std::uintptr_t>(left) * sizeof(T))
                 : pos;
  }
  // The cursor after the block, back to the start at the wrap.
  QV_ALWAYS_INLINE void Finish(CAllpass<T>& a, long n) const {
    const long over = n - left;
    if (over >= 0) {
      a.position = a.buffer + over;
      a.remaining = a.delay - over;
    } else {
      a.position = pos + n;
      a.remaining = -over;
    }
    a.cleared = false;
  }
  // The elements of samples i.. in the lanes `valid`, and those lanes'
  // parts before and from the wrap.
  QV_TARGET_AVX512 QV_ALWAYS_INLINE typename Wide<T>::V Load(long i, typename Wide<T>::M valid,
                                                            typename Wide<T>::M& before,
                                                            typename Wide<T>::M& after) const {
    before = static_cast<typename Wide<T>::M>((head >> i) & valid);
    after = static_cast<typename Wide<T>::M>(valid & ~before);
    return MaskedLoadInto<T>(MaskedLoad<T>(before, pos + i), after, back + i);
  }
  QV_TARGET_AVX512 QV_ALWAYS_INLINE void Store(long i, typename Wide<T>::M before, typename Wide<T>::M after,
                                               typename Wide<T>::V v) const {
    MaskedStore(pos + i, before, v);
    MaskedStore(back + i, after, v);
  }
};

// Samples i.. (the lanes `valid`; all when Full) of io0 and io1 through the
// chains of split blocks c[0], c[2], ... and c[1], c[3], ... (gains g): for
// each allpass the operations of AllpassStepPair, on the same values.
template <typename T, bool Full>
QV_TARGET_AVX512 QV_ALWAYS_INLINE void SplitChainStep(const SplitBlock<T>* c, const T* g, int units, T* io0,
                                                     T* io1, long i, typename Wide<T>::M valid) {
  using V = typename Wide<T>::V;
  using M = typename Wide<T>::M;
  V x0, x1;
  if constexpr (Full) {
    x0 = FullLoad(io0 + i);
    x1 = FullLoad(io1 + i);
  } else {
    x0 = MaskedLoad<T>(valid, io0 + i);
    x1 = MaskedLoad<T>(valid, io1 + i);
  }
  for (int k = 0; k < units; k += 2) {
    M b0, a0, b1, a1;
    const V y0 = c[k].Load(i, valid, b0, a0) - g[k] * x0;
    const V y1 = c[k + 1].Load(i, valid, b1, a1) - g[k + 1] * x1;
    c[k].Store(i, b0, a0, g[k] * y0 + x0);
    c[k + 1].Store(i, b1, a1, g[k + 1] * y1 + x1);
    x0 = y0;
    x1 = y1;
  }
  if constexpr (Full) {
    FullStore(io0 + i, x0);
    FullStore(io1 + i, x1);
  } else {
    MaskedStore(io0 + i, valid, x0);
    MaskedStore(io1 + i, valid, x1);
  }
}

// The engine's chain has at most 40 pairs.
constexpr int kSplitChainUnits = 80;

// Whether every allpass's block of n samples is a split block.
template <typename T>
bool SplitChainFits(CAllpass<T>* const* first, int count, long n) {
  if (n <= 0 || n > 64 || count > kSplitChainUnits / 2) return false;
  for (int k = 0; k < 2 * count; ++k)
    if (first[k]->delay < n) return false;
  return true;
}

// The chain of split blocks (SplitChainFits).
template <typename T>
QV_TARGET_AVX512 void AllpassChainPairAVX512(CAllpass<T>* const* first, int count, T* io0, T* io1, long n) {
  constexpr long W = Wide<T>::kLanes;
  SplitBlock<T> c[kSplitChainUnits];
  T g[kSplitChainUnits];
  for (int k = 0; k < 2 * count; ++k) {
    c[k].Start(*first[k], n);
    g[k] = static_cast<T>(first[k]->coefficient);
  }
  const auto all = static_cast<typename Wide<T>::M>(~0u);
  long i = 0;
  for (; i + W <= n; i += W) SplitChainStep<T, true>(c, g, 2 * count, io0, io1, i, all);
  if (i < n) SplitChainStep<T, false>(c, g, 2 * count, io0, io1, i, FirstLanes<T>(n - i));
  for (int k = 0; k < 2 * count; ++k) c[k].Finish(*first[k], n);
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
void CAllpass<T>::DoAllpassChainPair(CAllpass* const* first, int count, T* io0, T* io1, long n) {
  const QVDSP::VectorLevel level = QVDSP::ActiveVectorLevel();
  // Longer blocks (and shorter delays) take the AVX2 form even where AVX-512
  // is at hand: there the runs are long, and the compiler's AVX-512 form of
  // their scalar tails ends in masked stores that the next allpass's loads
  // would wait for.
  if (level >= QVDSP::VectorLevel::kAVX512 && SplitChainFits(first, count, n)) {
    AllpassChainPairAVX512(first, count, io0, io1, n);
  } else if (level >= QVDSP::VectorLevel::kAVX2) {
    AllpassChainPairAVX2(first, count, io0, io1, n);
  } else {
    AllpassChainPairSSE2(first, count, io0, io1, n);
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
