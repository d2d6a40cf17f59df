// Coefficients of the three-band damping filter shared by the comb and the
// modulated stereo delay:
//   (c0 + c1 z^-1 + c2 z^-2) / ((1 - p0 z^-1)(1 - p1 z^-1))
//   = M + (L - M)(1 - p0)/2 (1 + z^-1)/(1 - p0 z^-1)
//       + (H - M)(1 + p1)/2 (1 - z^-1)/(1 - p1 z^-1)
// with H, M, L the per-sample band gains raised to the loop delay D: the gain
// is L at 0 Hz and H at half the sample rate.
#pragma once

#include <cmath>

namespace QVDSP {

struct ThreeBandCoefficients {
  double d1, d2, c0, c1, c2;
};

inline ThreeBandCoefficients CalcThreeBandCoefficients(double lowPole, double highPole, double highGain,
                                                       double midGain, double lowGain, int D) {
  const double p0 = lowPole, p1 = highPole;
  const double H = std::pow(highGain, D);
  const double M = std::pow(midGain, D);
  const double L = std::pow(lowGain, D);
  const double A = (M - H) * (1.0 + p1);
  const double B = (M - L) * (1.0 - p0);
  ThreeBandCoefficients k;
  k.c0 = M - (A + B) / 2.0;
  k.c1 = -(p0 + p1) * M + (A + A * p0 - B + B * p1) / 2.0;
  k.c2 = p0 * p1 * M + (B * p1 - A * p0) / 2.0;
  k.d1 = -(p0 + p1);
  k.d2 = p0 * p1;
  return k;
}

// Gives a filter (any struct with d1, d2, c0, c1, c2, state1 and state2 of its
// sample type) the coefficients, and clears its states.
template <typename Filter>
void StoreThreeBandCoefficients(Filter& f, const ThreeBandCoefficients& k) {
  using T = decltype(f.c0);
  f.d1 = static_cast<T>(k.d1);
  f.d2 = static_cast<T>(k.d2);
  f.c0 = static_cast<T>(k.c0);
  f.c1 = static_cast<T>(k.c1);
  f.c2 = static_cast<T>(k.c2);
  f.state1 = f.state2 = T(0);
}

}  // namespace QVDSP
