// The delay change shared by the recirculating units (comb and allpass): the
// end of the circular buffer moves to the new delay and the count of samples
// left until the position returns to the start moves with it; when the new
// end lies at or behind the position, the position starts over. The elements
// beyond the new end are zeroed, so that a later longer delay starts from
// silence. Never allocates.
//
// The units keep every element from their delay to their capacity at zero:
// the buffer starts zeroed, the position and the count left always end at
// the delay, so the unit writes only below it, and this function zeroes what
// a shorter delay leaves behind. So only the stretch between the new and the
// old end needs zeroing here, and clearing a unit needs only its first
// `delay` elements (ClearLength).
#pragma once

#include <algorithm>

template <typename T>
inline void ResizeDelay(T* buffer, long capacity, long oldDelay, long newDelay, T*& position, long& remaining) {
  remaining = remaining - oldDelay + newDelay;
  if (remaining <= 0) {
    position = buffer;
    remaining = newDelay;
  }
  const long end = std::min(oldDelay, capacity);
  if (newDelay < end) std::fill(buffer + newDelay, buffer + end, T(0));
}

// The elements of a unit that may hold sound: its delay, within its capacity.
inline long ClearLength(long delay, long capacity) { return std::clamp(delay, 0L, capacity); }
