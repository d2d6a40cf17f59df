// The delay change shared by the recirculating units (comb and allpass): the
// end of the circular buffer moves to the new delay and the count of samples
// left until the position returns to the start moves with it; when the new
// end lies at or behind the position, the position starts over. The elements
// beyond the new end are zeroed, so that a later longer delay starts from
// silence. Never allocates.
#pragma once

#include <algorithm>

template <typename T>
inline void ResizeDelay(T* buffer, long capacity, long oldDelay, long newDelay, T*& position, long& remaining) {
  remaining = remaining - oldDelay + newDelay;
  if (remaining <= 0) {
    position = buffer;
    remaining = newDelay;
  }
  std::fill(buffer + newDelay, buffer + capacity, T(0));
}
