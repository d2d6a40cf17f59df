#include "Delay.h"

#include <algorithm>
#include <cstring>

#include "VectorUnits.h"

namespace {

// One run: each output takes the element under the position, which then
// takes the input plus `addend` when kAdd (the input read first, so in place
// is exact).
template <typename T, int W, bool kAdd>
QV_ALWAYS_INLINE void SwapRun(const T* x, T* y, T* pos, long run, T addend) {
  using V = typename QVDSP::Vec<T, W>::type;
  long j = 0;
  for (; j + W <= run; j += W) {
    V xj = QVDSP::LoadU<V>(x + j);
    if constexpr (kAdd) xj += addend;
    QVDSP::StoreU(y + j, QVDSP::LoadU<V>(pos + j));
    QVDSP::StoreU(pos + j, xj);
  }
  for (; j < run; ++j) {
    T xj = x[j];
    if constexpr (kAdd) xj += addend;
    y[j] = pos[j];
    pos[j] = xj;
  }
}

// A line of one element: the block moves on by one sample and the last
// input (plus `addend` when kAdd) stays in the element.
template <typename T, int W, bool kAdd>
QV_ALWAYS_INLINE void ShiftRun(const T* x, T* y, T* pos, long n, T addend) {
  using V = typename QVDSP::Vec<T, W>::type;
  T held = *pos;
  long j = 0;
  if (n >= W) {
    V last = V{} + held;  // the held sample in the top lane
    for (; j + W <= n; j += W) {
      V xj = QVDSP::LoadU<V>(x + j);
      if constexpr (kAdd) xj += addend;
      QVDSP::StoreU(y + j, QVDSP::ShiftInTop<W>(last, xj));
      last = xj;
    }
    held = last[W - 1];
  }
  for (; j < n; ++j) {
    T xj = x[j];
    if constexpr (kAdd) xj += addend;
    y[j] = held;
    held = xj;
  }
  *pos = held;
}

// One block of a line.
template <typename T, int W, bool kAdd>
QV_ALWAYS_INLINE void RunLine(CDelay<T>& line, const T* in, T* out, long n, T addend) {
  // The position returns to the start once it passes element delay - 1; a
  // delay beyond the capacity is held at the capacity.
  const long d = std::max(1L, std::min(line.delay, line.capacity));
  T* const start = line.buffer;
  T* const end = start + d;
  T* pos = line.position;
  // A position past the delay (the delay was shortened behind it) has
  // passed element delay - 1 and starts over: the sample under it is the
  // first of the new delay, and no input is written where it is never read.
  if (pos < start || pos >= end) pos = start;
  if (d == 1) {
    if (n > 0) ShiftRun<T, W, kAdd>(in, out, pos, n, addend);
  } else {
    long i = 0;
    while (i < n) {
      const long run = std::min(static_cast<long>(end - pos), n - i);
      SwapRun<T, W, kAdd>(in + i, out + i, pos, run, addend);
      pos += run;
      i += run;
      if (pos >= end) pos = start;
    }
  }
  line.position = pos;
}

template <typename T>
void RunLineSSE2(CDelay<T>& line, const T* in, T* out, long n) {
  RunLine<T, 16 / sizeof(T), false>(line, in, out, n, T(0));
}

template <typename T>
QV_TARGET_AVX2 void RunLineAVX2(CDelay<T>& line, const T* in, T* out, long n) {
  RunLine<T, 32 / sizeof(T), false>(line, in, out, n, T(0));
}

template <typename T>
void RunPairSSE2(CDelay<T>& a, CDelay<T>& b, T* x0, T* x1, long n, T addend) {
  RunLine<T, 16 / sizeof(T), true>(a, x0, x0, n, addend);
  RunLine<T, 16 / sizeof(T), true>(b, x1, x1, n, addend);
}

template <typename T>
QV_TARGET_AVX2 void RunPairAVX2(CDelay<T>& a, CDelay<T>& b, T* x0, T* x1, long n, T addend) {
  RunLine<T, 32 / sizeof(T), true>(a, x0, x0, n, addend);
  RunLine<T, 32 / sizeof(T), true>(b, x1, x1, n, addend);
}

}  // namespace

template <typename T>
void CDelay<T>::DoDelay(T* in, T* out, long n) {
  if (QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2) {
    RunLineAVX2(*this, in, out, n);
  } else {
    RunLineSSE2(*this, in, out, n);
  }
}

template <typename T>
void CDelay<T>::DoDelayPairAdding(CDelay& a, CDelay& b, T* x0, T* x1, long n, T addend, QVDSP::VectorLevel level) {
  if (level >= QVDSP::VectorLevel::kAVX2) {
    RunPairAVX2(a, b, x0, x1, n, addend);
  } else {
    RunPairSSE2(a, b, x0, x1, n, addend);
  }
}

template class CDelay<float>;
template class CDelay<double>;
