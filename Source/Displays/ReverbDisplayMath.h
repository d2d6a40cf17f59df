// The arithmetic of the reverb display, apart from its drawing and its mouse
// handling: the point lists of the envelope, the drawing order of the three
// bands and the reflection lines.
#pragma once

#include <cstdint>

#include "DisplayAxis.h"
#include "GUITypes.h"
#include "ReflectionStruct.h"

namespace Quenvale {
namespace GUI {

// A fixed-capacity list of points; points past the capacity are dropped.
class CPoly {
 public:
  explicit CPoly(std::int64_t capacity = 0);
  ~CPoly();
  CPoly(CPoly const& other);
  CPoly& operator=(CPoly const& other);

  // Every point back to (0, 0), none in use.
  void Reset();
  void AddPoint(std::int64_t x, std::int64_t y);
  void AddLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

  VSTGUI::CPoint const* GetPoints() const { return points_; }
  std::int64_t GetCount() const { return count_; }
  std::int64_t GetCapacity() const { return capacity_; }

 private:
  VSTGUI::CPoint* points_ = nullptr;
  std::int64_t count_ = 0;
  std::int64_t capacity_ = 0;
};

constexpr int kBandCount = 3;  // 0 low, 1 mid, 2 high

struct EnvelopeSettings {
  DisplayAxis time;  // the horizontal axis, seconds
  double width = 0;
  double height = 0;
  std::int64_t top = 10;    // pixels above the envelope's peak
  float predelayNorm = 0;   // the pre-delay on the time axis
  float spread = 0;         // normalized
  float attackLevel = 1;    // 0.2 .. 1
  float echoIntensity = 0;  // normalized
  float rippleFreq = 0.05f; // cycles per pixel
  float bandDecay[kBandCount] = {1, 1, 1};  // seconds
};

// The envelope of each band: the filled outline (capacity width + 13) and
// the line (capacity width + 10). After the pre-delay the attack ramp rises
// to the peak, then each band falls to the bottom edge at its end time, with
// the echo's ripple on it.
void ComputeEnvelope(EnvelopeSettings const& s, CPoly fill[kBandCount], CPoly line[kBandCount]);

// Back, middle and front band: the largest ratio at the back, the smallest
// in front (the first of equals in the order low, mid, high).
void ComputeLayerOrder(float const ratio[kBandCount], std::int64_t order[kBandCount]);

// Pixel length of a gain of 1: floor(height / 0.7f).
std::int64_t ReflectionScale(double height);

struct ReflectionLine {
  VSTGUI::CPoint from, to;
};

// One vertical line per usable reflection (and its shadow one pixel to the
// right), at the reflection's time after the pre-delay, as long as its gain
// times scale. Only the first count entries (0..40) are read; entries whose
// time or gain is not finite, or whose gain is negative, are left out.
// Answers the number of lines written.
int ComputeReflectionLines(Quenvale::NRV_Reverb::ReflectionStruct::Entry const* entries, int count,
                           DisplayAxis const& time, float predelayNorm, double width, double height,
                           std::int64_t scale, ReflectionLine* lines, ReflectionLine* shadows);

}  // namespace GUI
}  // namespace Quenvale
