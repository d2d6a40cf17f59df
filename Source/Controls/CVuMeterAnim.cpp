/*
 * Shows a level as one frame of a film strip, with a fast rise and a timed fall. setValue only
 * stores the target level; onIdle moves shownValue_ towards it, and draw uses getFrameTop to turn
 * shownValue_ into a strip position. The picture therefore follows a new level only once onIdle
 * runs with a frame attached.
 */
#include "CVuMeterAnim.h"

#include <cmath>
#include <cstring>

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

float MeterMapFromLinFloat(float x) {
  // Written as a negated comparison so that NaN also lands here. Above silence, 0.25 maps to 0.5.
  if (!(x >= kMeterSilence)) return 0.f;
  if (x > 1.f) return 1.f;
  return std::sqrt(x);
}

CVuMeterAnim::CVuMeterAnim(const CRect& size, CBitmap* filmStrip, long frameHeight, long frameCount)
    : CControl(size, nullptr, 0, nullptr),
      filmStrip_(filmStrip),
      frameCount_(frameCount),
      frameHeight_(frameHeight),
      shownValue_(value_) {
  if (filmStrip_) filmStrip_->remember();
  setWantsIdle(false);
}

// Written out because the copy needs its own reference to the strip, which its destructor will
// release.
CVuMeterAnim::CVuMeterAnim(const CVuMeterAnim& other)
    : CControl(other),
      filmStrip_(other.filmStrip_),
      frameCount_(other.frameCount_),
      frameHeight_(other.frameHeight_),
      inverse_(other.inverse_),
      fallRate_(other.fallRate_),
      lastTicks_(other.lastTicks_),
      mapper_(other.mapper_),
      shownValue_(other.shownValue_) {
  if (filmStrip_) filmStrip_->remember();
}

CVuMeterAnim::~CVuMeterAnim() {
  if (filmStrip_) filmStrip_->forget();
}

void CVuMeterAnim::setValue(float level) {
  if (!std::isfinite(level) || level < kMeterSilence) level = 0.f;
  if (level == value_) return;
  value_ = level;
  bounceValue();
  setDirty(true);
}

void CVuMeterAnim::onIdle() {
  if (value_ == shownValue_ || !frame_) return;
  const uint64_t now = frame_->getTicks();
  const float elapsed = static_cast<float>(now - lastTicks_) / 1000.f;
  lastTicks_ = now;
  // Ticks are milliseconds. At -20 dB per second, half a second multiplies the level by 10^-0.5,
  // so 1.0 falls to about 0.316; the next line stops the fall at value_.
  const float decayed = shownValue_ * std::pow(10.f, fallRate_ * elapsed / 20.f);
  float shown = value_ > decayed ? value_ : decayed;
  // A pure decay would never reach 0, so this snap is what ends the redraws after silence.
  if (!(shown >= kMeterSilence)) shown = 0.f;
  shownValue_ = shown;
  setDirty(true);
}

CCoord CVuMeterAnim::getFrameTop() const {
  if (frameCount_ <= 0 || frameHeight_ <= 0) return 0;
  float d = mapper_ ? mapper_(shownValue_) : shownValue_;
  if (!std::isfinite(d)) d = 0.f;  // a broken level shows silence
  if (d < 0.f) return 0;
  if (d > 1.f) d = 1.f;
  const float last = static_cast<float>((frameCount_ - 1) * frameHeight_);
  const float y = std::trunc((inverse_ ? 1.f - d : d) * last);
  const float h = static_cast<float>(frameHeight_);
  // Rounds down to a whole frame: with 100 frames of 40 pixels, 0.5 gives y 1980 and a top of
  // 1960.
  return std::floor(y / h) * h;
}

void CVuMeterAnim::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, backOffset_);
  if (filmStrip_) filmStrip_->draw(context, size_, CPoint(0, getFrameTop()));
  setDirty(false);
}

void CVuMeterAnim::setDirty(bool dirty) { CView::setDirty(dirty); }

bool CVuMeterAnim::isDirty() const { return CView::isDirty(); }

bool CVuMeterAnim::attached(CView* parent) { return CView::attached(parent); }

bool CVuMeterAnim::removed(CView* parent) { return CView::removed(parent); }

// Both 20 and -20 are stored as -20, which is also what the getter returns.
void CVuMeterAnim::setFallBackdBPerSec(float rate) { fallRate_ = -std::fabs(rate); }

float CVuMeterAnim::getFallBackdBPerSec() { return fallRate_; }

bool CVuMeterAnim::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CVuMeterAnim") == 0) || CControl::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
