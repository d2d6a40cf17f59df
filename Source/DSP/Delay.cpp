#include "Delay.h"

#include <algorithm>
#include <cstring>

#include "VectorUnits.h"

namespace {

// One run: each output takes the element under the position, which then
// takes the input (the input read first, so in place is exact).
template <typename T, int W>
QV_ALWAYS_INLINE void SwapRun(const T* x, T* y, T* pos, long run) {
  using V = typename QVDSP::Vec<T, W>::type;
  long j = 0;
  for (; j + W <= run; j += W) {
    const V xj = QVDSP::LoadU<V>(x + j);
    QVDSP::StoreU(y + j, QVDSP::LoadU<V>(pos + j));
    QVDSP::StoreU(pos + j, xj);
  }
  for (; j < run; ++j) {
    const T xj = x[j];
    y[j] = pos[j];
    pos[j] = xj;
  }
}

template <typename T>
void SwapRunSSE2(const T* x, T* y, T* pos, long run) {
  SwapRun<T, 16 / sizeof(T)>(x, y, pos, run);
}

template <typename T>
QV_TARGET_AVX2 void SwapRunAVX2(const T* x, T* y, T* pos, long run) {
  SwapRun<T, 32 / sizeof(T)>(x, y, pos, run);
}

}  // namespace

template <typename T>
void CDelay<T>::DoDelay(T* in, T* out, long n) {
  // The position returns to the start once it passes element delay - 1; a
  // delay beyond the capacity is held at the capacity.
  const long d = std::max(1L, std::min(delay, capacity));
  T* const end = buffer + d;
  T* pos = position;
  long i = 0;
  // A position past the delay (the delay was shortened behind it) has
  // passed element delay - 1 and starts over: the sample under it is the
  // first of the new delay, and no input is written where it is never read.
  if (pos < buffer || pos >= end) pos = buffer;
  if (d == 1 && n > 0) {
    // One element: the block moves on by one sample, the last input stays.
    const T last = in[n - 1];
    const T held = *pos;
    std::memmove(out + 1, in, static_cast<std::size_t>(n - 1) * sizeof(T));
    out[0] = held;
    *pos = last;
    i = n;
  }
  const bool wide = QVDSP::ActiveVectorLevel() >= QVDSP::VectorLevel::kAVX2;
  while (i < n) {
    const long run = std::min(static_cast<long>(end - pos), n - i);
    if (wide) {
      SwapRunAVX2(in + i, out + i, pos, run);
    } else {
      SwapRunSSE2(in + i, out + i, pos, run);
    }
    pos += run;
    i += run;
    if (pos >= end) pos = buffer;
  }
  position = pos;
}

template class CDelay<float>;
template class CDelay<double>;
