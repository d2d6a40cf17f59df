// The engine's current early reflections, as the editor's reverb display draws
// them. A plain record passed by address between engine, effect and editor.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Quenvale {
namespace NRV_Reverb {

struct ReflectionStruct {
  static constexpr int kMaxEntries = 40;

  struct Entry {
    float timeMs;  // milliseconds
    float gain;    // linear factor, never negative
  };

  // Reflections in pattern order: for each pattern row its left reflection,
  // then its right one. Only the first min(count, 40) entries are valid.
  Entry entries[kMaxEntries];
  // Number of reflections appended; may run past 40. The caller sets it to 0
  // before asking for the list.
  std::int64_t count;

  // Appends one reflection: stored only while count lies in 0..39; count grows
  // by one in any case (it stops at its largest value instead of overflowing).
  void append(float timeMs, float gain) {
    if (count >= 0 && count < kMaxEntries) {
      entries[count] = Entry{timeMs, gain};
    }
    if (count < INT64_MAX) {
      ++count;
    }
  }

  // The number of valid entries, min(count, 40), and 0 for a negative count.
  int storedCount() const {
    return count < 0 ? 0 : (count > kMaxEntries ? kMaxEntries : static_cast<int>(count));
  }
};

// The exchange channel passes and checks this size.
static_assert(sizeof(ReflectionStruct) == 328, "ReflectionStruct layout");
static_assert(std::is_trivially_copyable<ReflectionStruct>::value, "ReflectionStruct is a plain record");
static_assert(std::is_standard_layout<ReflectionStruct>::value, "ReflectionStruct is a plain record");

}  // namespace NRV_Reverb
}  // namespace Quenvale
