/*
 * Computes what the reverb display draws, in pixels with y growing downward. ComputeEnvelope
 * resets and refills the caller's CPoly lists, one fill and one line per band, while
 * ComputeLayerOrder ranks the bands by ratio. ReflectionScale gives the length factor that is
 * passed to ComputeReflectionLines. Apart from the points a CPoly owns, no state outlives a call.
 */
#include "ReverbDisplayMath.h"

#include <algorithm>
#include <cmath>

namespace Quenvale {
namespace GUI {

// ---------------------------------------------------------------- CPoly

CPoly::CPoly(std::int64_t capacity) : capacity_(capacity > 0 ? capacity : 0) {
  if (capacity_ > 0) points_ = new VSTGUI::CPoint[static_cast<std::size_t>(capacity_)];
}

CPoly::~CPoly() { delete[] points_; }

// The whole capacity is copied, not only the points in use, so the copy can be filled as far as
// the original.
CPoly::CPoly(CPoly const& other) : CPoly(other.capacity_) {
  std::copy(other.points_, other.points_ + other.capacity_, points_);
  count_ = other.count_;
}

// The copy is made before anything changes, so a failed allocation leaves this list intact; the
// old array is freed with the local copy.
CPoly& CPoly::operator=(CPoly const& other) {
  if (this != &other) {
    CPoly copy(other);
    std::swap(points_, copy.points_);
    std::swap(count_, copy.count_);
    std::swap(capacity_, copy.capacity_);
  }
  return *this;
}

void CPoly::Reset() {
  std::fill(points_, points_ + capacity_, VSTGUI::CPoint());
  count_ = 0;
}

void CPoly::AddPoint(std::int64_t x, std::int64_t y) {
  if (count_ < capacity_) points_[count_++] = VSTGUI::CPoint(static_cast<double>(x), static_cast<double>(y));
}

void CPoly::AddLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  AddPoint(x1, y1);
  AddPoint(x2, y2);
}

// ---------------------------------------------------------------- envelope

void ComputeEnvelope(EnvelopeSettings const& s, CPoly fill[kBandCount], CPoly line[kBandCount]) {
  float const W = static_cast<float>(s.width);
  float const H = static_cast<float>(s.height);
  std::int64_t const iW = TruncPixel(W), iH = TruncPixel(H);
  float const top = static_cast<float>(s.top);

  float const predelay = s.time.fromNorm(s.predelayNorm);
  // A spread of 0.5 puts the peak 0.25 s after the pre-delay.
  float const peakTime = s.spread * 0.5f + predelay;
  float const peakNorm = s.time.toNorm(peakTime);
  std::int64_t const peakX = FloorPixel(peakNorm * W);
  std::int64_t const preX = FloorPixel(s.predelayNorm * W);
  std::int64_t const attackY = FloorPixel(top + (1.f - s.attackLevel) * H);

  float slope[kBandCount];
  for (int b = 0; b < kBandCount; ++b) {
    fill[b].Reset();
    line[b].Reset();
    fill[b].AddLine(preX, iH, preX, attackY);
    fill[b].AddLine(preX, attackY, peakX, s.top);
    line[b].AddLine(preX, attackY, peakX, s.top);
    // The decay is added in seconds before converting, because the axis need not be linear. With H
    // 110, top 10 and a span of 50 pixels the slope is 2, reaching y = 110 at the 50th column.
    float const span = (s.time.toNorm(s.bandDecay[b] + peakTime) - peakNorm) * W;
    // A band without length (or a non-finite one) falls to the bottom at once.
    slope[b] = span > 0.f && std::isfinite(span) ? (H - top) / span : (H - top);
  }

  constexpr float kTwoPi = 6.28318530717959f;
  constexpr float kHalfPi = 1.57079632679490f;
  for (std::int64_t j = 0; peakX + j < iW; ++j) {
    float const jf = static_cast<float>(j);
    // The sine starts at its crest, so the ripple is 0 at the peak and otherwise only pushes the
    // slope down, by at most 16 pixels. At full intensity and 0.05 cycles per pixel the lowest dip
    // comes at j = 10.
    float const ripple = s.echoIntensity * 8.f * (std::sin(s.rippleFreq * kTwoPi * jf + kHalfPi) - 1.f);
    for (int b = 0; b < kBandCount; ++b) {
      std::int64_t const y = FloorPixel(top + slope[b] * jf - ripple);
      line[b].AddPoint(peakX + j, y);
      fill[b].AddPoint(peakX + j, y);
    }
  }
  // The outline began at the bottom edge, so this last corner lets it close along the bottom.
  for (int b = 0; b < kBandCount; ++b) fill[b].AddPoint(iW, iH);
}

void ComputeLayerOrder(float const ratio[kBandCount], std::int64_t order[kBandCount]) {
  std::int64_t back = 0, front = 0;
  for (int b = 1; b < kBandCount; ++b) {
    if (ratio[b] > ratio[back]) back = b;
    if (ratio[b] < ratio[front]) front = b;
  }
  // The indices 0, 1 and 2 add up to 3: ratios 0.5, 1 and 2 give back 2 and front 0, leaving 1.
  std::int64_t middle = 3 - back - front;
  if (middle > 2) middle = 1;
  order[0] = back;
  order[1] = middle;
  order[2] = front;
}

// ---------------------------------------------------------------- reflections

std::int64_t ReflectionScale(double height) {
  // A height of 70 gives 100, so a gain of 0.7 spans about the full height.
  return static_cast<std::int64_t>(std::floor(height / static_cast<double>(0.7f)));
}

int ComputeReflectionLines(Quenvale::NRV_Reverb::ReflectionStruct::Entry const* entries, int count,
                           DisplayAxis const& time, float predelayNorm, double width, double height,
                           std::int64_t scale, ReflectionLine* lines, ReflectionLine* shadows) {
  using Quenvale::NRV_Reverb::ReflectionStruct;
  if (!entries || !lines || !shadows) return 0;
  count = std::min(std::max(count, 0), ReflectionStruct::kMaxEntries);
  float const W = static_cast<float>(width);
  double const H = static_cast<double>(TruncPixel(static_cast<float>(height)));
  float const predelay = time.fromNorm(predelayNorm);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    float const t = entries[i].timeMs, gain = entries[i].gain;
    // Skipped entries leave no gap: n counts the lines written, so a line's index can be lower
    // than its entry's.
    if (!std::isfinite(t) || !std::isfinite(gain) || gain < 0.f) continue;
    double const x = static_cast<double>(FloorPixel(time.toNorm(t / 1000.f + predelay) * W));
    double const length = static_cast<double>(FloorPixel(gain * static_cast<float>(scale)));
    lines[n] = ReflectionLine{VSTGUI::CPoint(x, H), VSTGUI::CPoint(x, H - length)};
    // With H 70 and a length of 50 the line ends at y = 20 and its shadow at 21.
    shadows[n] = ReflectionLine{VSTGUI::CPoint(x + 1, H), VSTGUI::CPoint(x + 1, H - length + 1)};
    ++n;
  }
  return n;
}

}  // namespace GUI
}  // namespace Quenvale
