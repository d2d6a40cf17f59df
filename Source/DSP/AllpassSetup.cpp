// The allpass filter's set-up: construction and its delay.
#include <algorithm>

#include "Allpass.h"
#include "DelayResize.h"

template <typename T>
CAllpass<T>::CAllpass()
    : cleared(true), delay(200), coefficient(-0.5), buffer(), position(buffer), remaining(200) {}

template <typename T>
void CAllpass<T>::set_DelayInSamples(unsigned int samples) {
  // Clamped while still unsigned, so a huge count becomes 2200, not a negative int.
  int d = static_cast<int>(std::min<unsigned int>(samples, kMaxDelay));
  if (d < kMinDelay) d = kMinDelay;
  // Takes the old length from `delay`, so that member changes only afterwards.
  ResizeDelay(buffer, kMaxDelay, delay, d, position, remaining);
  delay = d;
}

// Instantiates only members defined by this point, so not the processing ones.
template class CAllpass<float>;
template class CAllpass<double>;
