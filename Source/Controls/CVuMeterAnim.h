// A level meter: one frame of a vertical film strip for the shown level,
// which rises at once to a new peak and falls back at a fixed rate in
// decibels per second. The editor feeds it from its idle step (setValue
// with the latest peak, then onIdle); it has no mouse behaviour.
#pragma once

#include <cstdint>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

// Levels below this (-96 dB) count as silence.
constexpr float kMeterSilence = 1.58489e-5f;

// 0 below -96 dB (and for a level that is not a number), 1 above 0 dB,
// otherwise the square root of the level.
float MeterMapFromLinFloat(float x);

class CVuMeterAnim : public VSTGUI::CControl {
 public:
  CVuMeterAnim(const VSTGUI::CRect& size, VSTGUI::CBitmap* filmStrip, long frameHeight, long frameCount);
  CVuMeterAnim(const CVuMeterAnim& other);
  ~CVuMeterAnim() override;

  // The latest level (linear). Silence below -96 dB; a level that is not
  // finite shows silence.
  void setValue(float level) override;
  // The fall-back step.
  void onIdle() override;
  void draw(VSTGUI::CDrawContext* context) override;
  void setDirty(bool dirty = true) override;
  bool isDirty() const override;
  bool attached(VSTGUI::CView* parent) override;
  bool removed(VSTGUI::CView* parent) override;

  // Stored as -|rate|.
  virtual void setFallBackdBPerSec(float rate);
  virtual float getFallBackdBPerSec();
  virtual void setMapper(float (*mapper)(float)) { mapper_ = mapper; }

  void setInverse(bool inverse) { inverse_ = inverse; }
  float getShownValue() const { return shownValue_; }
  // Top of the strip frame shown for the current shown level.
  VSTGUI::CCoord getFrameTop() const;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CVuMeterAnim(*this); }

 protected:
  VSTGUI::CBitmap* filmStrip_;
  int64_t frameCount_;
  int64_t frameHeight_;
  bool inverse_ = false;
  float fallRate_ = 0;
  uint64_t lastTicks_ = 0;
  float (*mapper_)(float) = nullptr;
  float shownValue_;
};

}  // namespace GUI
}  // namespace Quenvale
