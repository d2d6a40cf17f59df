// An Audio Unit opened through its component entry, as a Component Manager
// would open it, for the Audio Unit fuzz targets: its saved state (the class
// info) taken and restored.
#pragma once

#include <cstdlib>

#include "AUEffectBase.h"

namespace qvfuzz {

template <class AU>
struct AUInstance {
  static ComponentResult Entry(ComponentParameters* p, void* storage) {
    return ComponentEntryPoint<AU>::Dispatch(p, static_cast<AU*>(storage));
  }

  ComponentInstanceRecord record;

  explicit AUInstance(ComponentDescription const& description)
      : record{Entry, nullptr, description, nullptr, nullptr} {
    if (CallComponentOpen(&record) != noErr) std::abort();
  }
  ~AUInstance() { CallComponentClose(&record); }
  AUInstance(AUInstance const&) = delete;
  AUInstance& operator=(AUInstance const&) = delete;

  // The unit's saved state (a copy the caller releases), or null.
  CFPropertyListRef Save() {
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    AudioUnitGetProperty(&record, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size);
    return state;
  }
  OSStatus Restore(CFPropertyListRef state) {
    return AudioUnitSetProperty(&record, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof state);
  }
};

}  // namespace qvfuzz
