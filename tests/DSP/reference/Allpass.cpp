#include "Allpass.h"

#include <algorithm>

template <typename T>
void CAllpass<T>::DoAllpassReplace(T* in, T* out, long n) {
  const T g = static_cast<T>(coefficient);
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
    const T* x = in + i;
    T* y = out + i;
    for (long j = 0; j < run; ++j) {
      const T xj = x[j];
      const T yj = pos[j] - g * xj;
      pos[j] = g * yj + xj;
      y[j] = yj;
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
