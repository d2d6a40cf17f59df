// The arithmetic of the frequency display, apart from its drawing and its
// mouse handling: the filter curve, the three bars and the mouse zones.
#pragma once

#include <cstdint>

#include "BiQuad.h"
#include "DisplayAxis.h"
#include "GUITypes.h"

namespace Quenvale {
namespace GUI {

// b0, b1, b2, a1, a2 of a biquad, a1 and a2 with the sign they are added with.
struct BiquadCoefficients {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

template <typename T>
BiquadCoefficients CoefficientsOf(CBiQuad<T> const& filter) {
  return BiquadCoefficients{static_cast<float>(filter.b0), static_cast<float>(filter.b1),
                            static_cast<float>(filter.b2), static_cast<float>(filter.a1),
                            static_cast<float>(filter.a2)};
}

// |H| at w cycles per sample, in single precision.
float BiquadMagnitude(BiquadCoefficients const& c, float w);

// One curve point per 5 pixels of width, plus one.
std::int64_t CurvePointCount(double width);

struct CurveSettings {
  DisplayAxis freq;  // the horizontal axis, Hz
  double width = 0;
  std::int64_t zeroDbY = 0;
  float pixelsPerDb = 2;
  float sampleRate = 44100;
  bool loCutOn = false;
  bool hiCutOn = false;
  BiquadCoefficients highPass;  // the low cut
  BiquadCoefficients lowPass;   // the high cut
};

// Fills count points (count >= 2) with the response of the switched-on cut
// filters: x from 0 to 1 in count - 1 steps, summed in single precision; the
// point is (floor(x W), zeroDbY - trunc(level dB * pixelsPerDb)).
void ComputeCurve(CurveSettings const& settings, VSTGUI::CPoint* points, std::int64_t count);

// Pixel geometry of the bars: crossover columns and the bar tops.
struct BarGeometry {
  std::int64_t x1 = 0, x2 = 0;
  std::int64_t yLow = 0, yMid = 0, yHigh = 0;
};

// ratio: the normalized low, mid and high ratios; cLo, cHi: the normalized crossovers.
BarGeometry ComputeBars(float const ratio[3], float cLo, float cHi, double width, double height);

// Within 5 pixels of a bar's top edge, strictly inside that bar's width.
bool InBarTopZone(BarGeometry const& g, std::int64_t px, std::int64_t py);
// Within 5 pixels of a crossover line, below the top of the taller bar there.
bool InCrossoverZone(BarGeometry const& g, std::int64_t px, std::int64_t py);

}  // namespace GUI
}  // namespace Quenvale
