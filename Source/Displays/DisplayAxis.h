// One axis of a display: a scaling policy (not owned) and the plain range it
// maps onto 0..1, plus the guards every display applies before it divides
// by a width, a height or a range.
#pragma once

#include <cmath>
#include <cstdint>

#include "VstScaling.h"

namespace Quenvale {
namespace GUI {

struct DisplayAxis {
  CVstScalingBase<float> const* scaling = nullptr;
  float min = 0.f;
  float max = 1.f;

  // Both answer 0 without a scaling object.
  float toNorm(float plain) const { return scaling ? scaling->ScaleToNormalized(plain, min, max) : 0.f; }
  float fromNorm(float normalized) const { return scaling ? scaling->ScaleFromNormalized(normalized, min, max) : 0.f; }
  // A scaling and a finite range of positive width.
  bool usable() const { return scaling && std::isfinite(min) && std::isfinite(max) && max > min; }
};

// Displays narrower than this, or with no height, draw nothing and take no
// mouse edits: the frequency curve needs at least two points, one per 5 pixels.
constexpr double kMinDisplayWidth = 5;

inline bool DisplaySizeUsable(double width, double height) {
  return std::isfinite(width) && std::isfinite(height) && width >= kMinDisplayWidth && height > 0;
}

// Whole pixels from a float coordinate: the value truncated toward zero,
// with NaN as 0 and far-off values held at +-2^22 (beyond any surface, so
// drawing is unchanged, while the integer conversion stays defined).
inline std::int64_t TruncPixel(float v) {
  constexpr float kFar = 4194304.f;
  if (!(v == v)) return 0;
  if (v > kFar) v = kFar;
  if (v < -kFar) v = -kFar;
  return static_cast<std::int64_t>(v);
}

// The same after flooring in single precision.
inline std::int64_t FloorPixel(float v) { return TruncPixel(std::floor(v)); }

}  // namespace GUI
}  // namespace Quenvale
