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
  // A position past the delay (the delay was shortened behind it) has
  // passed element delay - 1 and starts over: the sample under it is the
  // first of the new delay, and no input is written where it is never read.
  if (pos < buffer || pos >= end) pos = buffer;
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
