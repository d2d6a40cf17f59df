// The editor's three display scalings. Each object keeps the normalized range
// 0 to 1; its users pass the real range with every call.
#pragma once

#include "VstScaling.h"

namespace Quenvale {
namespace NRV_Reverb {

struct GUISCALINGPOLICYS {
  enum Slot {
    kFrequency = 0,  // power law 3.5, used over 15 to 20000 Hz
    kTime = 1,       // power law 2.7027, used over 0 to 20 s
    kRatio = 2,      // the band ratio curve, used over 0.03 to 5.5
    kCount = 3,
  };

  static constexpr float kFrequencyExponent = 3.5f;
  static constexpr float kTimeExponent = 2.7027f;
  // The ranges the users pass.
  static constexpr float kMinFrequency = 15.f, kMaxFrequency = 20000.f;  // Hz
  static constexpr float kMinTime = 0.f, kMaxTime = 20.f;                // seconds
  static constexpr float kMinRatio = 0.03f, kMaxRatio = 5.5f;

  CVstScalingBase<float>* policy[kCount] = {nullptr, nullptr, nullptr};

  // Makes the three objects (after releasing any made before).
  void Create();
  // Deletes them and nulls the pointers; safe to call twice.
  void Destroy();

  CVstScalingBase<float>* operator[](int slot) const {
    return slot >= 0 && slot < kCount ? policy[slot] : nullptr;
  }

  // The editor's frequency scale over 15 to 20000 Hz (0 without the object).
  float FrequencyToNormalized(float hz) const {
    return policy[kFrequency] ? policy[kFrequency]->ScaleToNormalized(hz, kMinFrequency, kMaxFrequency) : 0.f;
  }
  float NormalizedToFrequency(float normalized) const {
    return policy[kFrequency] ? policy[kFrequency]->ScaleFromNormalized(normalized, kMinFrequency, kMaxFrequency)
                              : 0.f;
  }
};

}  // namespace NRV_Reverb
}  // namespace Quenvale
