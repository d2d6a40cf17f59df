// Test signals and measures shared by the engine and plug-in tests: a unit
// impulse, white noise and the energy of a stretch of samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvtest {

// length samples: level at the first, silence after it.
inline std::vector<float> ImpulseSignal(std::size_t length, float level = 1.0f) {
  std::vector<float> x(length, 0.0f);
  if (length > 0) x[0] = level;
  return x;
}

// length samples of white noise between -level and level, the same for the
// same seed.
inline std::vector<float> NoiseSignal(std::size_t length, float level, std::uint32_t seed) {
  std::vector<float> x(length);
  std::uint32_t state = seed * 2654435761u + 1u;
  for (auto& v : x) {
    state = state * 1664525u + 1013904223u;
    v = level * (float(state >> 8) * (2.0f / 16777216.0f) - 1.0f);
  }
  return x;
}

// Sum of the squares of x[from] .. x[to - 1], to held at the end of x.
inline double Energy(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double e = 0.0;
  to = std::min(to, x.size());
  for (std::size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
  return e;
}

}  // namespace qvtest
