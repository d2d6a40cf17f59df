/*
 * Turns the settings of the frequency display into pixel positions and tests the mouse against
 * them. CurvePointCount gives the number of points for a width, and ComputeCurve fills that many,
 * asking BiquadMagnitude for each filter's gain. ComputeBars yields the geometry that both zone
 * tests read, so it has to be computed anew when ratios, crossovers or size change. Nothing is
 * kept between calls.
 */
#include "FreqDisplayMath.h"

#include <cmath>
#include <cstdlib>

namespace Quenvale {
namespace GUI {

namespace {
constexpr float kPiF = 3.14159265358979f;
}

float BiquadMagnitude(BiquadCoefficients const& c, float w) {
  float const c1 = std::cos(2.f * kPiF * w), s1 = std::sin(2.f * kPiF * w);
  float const c2 = std::cos(4.f * kPiF * w), s2 = std::sin(4.f * kPiF * w);
  float const nr = c.b0 + c.b1 * c1 + c.b2 * c2;
  float const ni = c.b1 * s1 + c.b2 * s2;
  float const dr = 1.f - c.a1 * c1 - c.a2 * c2;
  float const di = -(c.a1 * s1 + c.a2 * s2);
  float const den = dr * dr + di * di;
  // A zero or NaN denominator answers infinity; its level in dB is infinite too, and TruncPixel
  // later holds it at 2^22 pixels.
  if (!(den > 0.f)) return HUGE_VALF;
  return std::sqrt((nr * nr + ni * ni) / den);
}

std::int64_t CurvePointCount(double width) {
  // A width of 12 gives 3 points; an unusable width gives 1, which ComputeCurve refuses because
  // its step divides by count - 1.
  if (!(width > 0) || !std::isfinite(width)) return 1;
  return static_cast<std::int64_t>(width / 5.0) + 1;
}

void ComputeCurve(CurveSettings const& s, VSTGUI::CPoint* points, std::int64_t count) {
  if (!points || count < 2) return;
  float const step = 1.f / static_cast<float>(count - 1);
  float const width = static_cast<float>(s.width);
  float x = 0.f;
  for (std::int64_t i = 0; i < count; ++i, x += step) {
    float const f = s.freq.fromNorm(x);
    float const w = f / s.sampleRate;
    float const loLevel = s.loCutOn ? 20.f * std::log10(BiquadMagnitude(s.highPass, w)) : 0.f;
    float const hiLevel = s.hiCutOn ? 20.f * std::log10(BiquadMagnitude(s.lowPass, w)) : 0.f;
    // Levels in dB add where gains multiply. A gain of 0.5 is about -6.02 dB, at 2 pixels per dB
    // -12.04, so the point lies 12 pixels below the 0 dB line.
    float const t = loLevel * s.pixelsPerDb + hiLevel * s.pixelsPerDb;
    points[i] = VSTGUI::CPoint(static_cast<double>(FloorPixel(x * width)),
                               static_cast<double>(s.zeroDbY - TruncPixel(t)));
  }
}

BarGeometry ComputeBars(float const ratio[3], float cLo, float cHi, double width, double height) {
  float const w = static_cast<float>(width), h = static_cast<float>(height);
  BarGeometry g;
  g.x1 = FloorPixel(cLo * w);
  g.x2 = FloorPixel(cHi * w);
  g.yLow = FloorPixel((1.f - ratio[0]) * h);
  g.yMid = FloorPixel((1.f - ratio[1]) * h);
  g.yHigh = FloorPixel((1.f - ratio[2]) * h);
  return g;
}

bool InBarTopZone(BarGeometry const& g, std::int64_t px, std::int64_t py) {
  // The comparisons with x1 and x2 are strict, so a crossover column belongs to no bar.
  return (std::llabs(g.yLow - py) < 5 && px < g.x1) || (std::llabs(g.yMid - py) < 5 && g.x1 < px && px < g.x2) ||
         (std::llabs(g.yHigh - py) < 5 && g.x2 < px);
}

bool InCrossoverZone(BarGeometry const& g, std::int64_t px, std::int64_t py) {
  return (std::llabs(g.x1 - px) < 5 && (py > g.yLow || py > g.yMid)) ||
         (std::llabs(g.x2 - px) < 5 && (py > g.yMid || py > g.yHigh));
}

}  // namespace GUI
}  // namespace Quenvale
