// The engine's own pseudo-random generator for the jitter of its comb and
// allpass delays. Private to each engine, so that nothing else in the process
// (another engine on another thread, the C library's rand()) disturbs the
// sequence between a seeding and its draws.
#pragma once

#include <cstdint>

class CReverbRandom {
 public:
  static constexpr int32_t kMax = 2147483647;

  void Seed(uint32_t seed) {
    state = seed;
    Next();
  }
  // An integer from 0 to kMax.
  int32_t Draw() { return static_cast<int32_t>(Next() >> 33); }
  // A draw divided by kMax: 0 <= u <= 1.
  double Uniform() { return static_cast<double>(Draw()) / static_cast<double>(kMax); }

 private:
  uint64_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state;
  }
  uint64_t state = 0;
};
