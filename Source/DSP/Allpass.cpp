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

template <typename T>
void AllpassRunSSE2(const T* x, T* y, T* pos, T g, long run) {
  AllpassRun<T, 16 / sizeof(T)>(x, y, pos, g, run);
}

template <typename T>
QV_TARGET_AVX2 void AllpassRunAVX2(const T* x, T* y, T* pos, T g, long run) {
  AllpassRun<T, 32 / sizeof(T)>(x, y, pos, g, run);
}

}  // namespace

template <typename T>
void CAllpass<T>::DoAllpassReplace(T* in, T* out, long n) {
  const T g = static_cast<T>(coefficient);
  const bool wide = QVDSP::ActiveVectorLevel() == QVDSP::VectorLevel::kAVX2;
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
    if (wide) {
      AllpassRunAVX2(in + i, out + i, pos, g, run);
    } else {
      AllpassRunSSE2(in + i, out + i, pos, g, run);
    }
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
  cleared = false;
}

template class CAllpass<float>;
template class CAllpass<double>;
