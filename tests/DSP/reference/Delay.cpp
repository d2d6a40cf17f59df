#include "Delay.h"

#include <algorithm>

template <typename T>
void CDelay<T>::DoDelay(T* in, T* out, long n) {
  // The position returns to the start once it passes element delay - 1; a
  // delay beyond the capacity is held at the capacity.
  const long d = std::max(1L, std::min(delay, capacity));
  T* const end = buffer + d;
  T* pos = position;
  long i = 0;
  if (pos < buffer || pos >= buffer + capacity) {
    pos = buffer;
  } else if (pos >= end && n > 0) {
    // The delay was shortened behind the position: this sample still uses
    // the element there, then the position starts over.
    const T x0 = in[0];
    out[0] = *pos;
    *pos = x0;
    pos = buffer;
    i = 1;
  }
  while (i < n) {
    const long run = std::min(static_cast<long>(end - pos), n - i);
    const T* x = in + i;
    T* y = out + i;
    for (long j = 0; j < run; ++j) {
      const T xj = x[j];
      y[j] = pos[j];
      pos[j] = xj;
    }
    pos += run;
    i += run;
    if (pos >= end) pos = buffer;
  }
  position = pos;
}

template class CDelay<float>;
template class CDelay<double>;
