// An endless jog wheel. Dragging it sideways or turning the scroll wheel over
// it moves its value by a fixed increment per pixel or per wheel step; its
// picture, one frame of a vertical film strip, turns with the movement.
#pragma once

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

class CWheel : public VSTGUI::CControl {
 public:
  // frameHeight is the height of one film-strip frame of background; with a
  // frame height of 0 or without a background the picture never turns.
  // accumulate: a drag keeps its own unclamped running value, so after
  // dragging past an end of the range the pointer has to come back the same
  // distance before the value moves again.
  CWheel(const VSTGUI::CRect& size, float increment, VSTGUI::CControlListener* listener, long tag,
         long frameHeight, VSTGUI::CBitmap* background, bool accumulate);
  CWheel(const CWheel& other) = default;
  ~CWheel() override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override;
  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  bool onWheel(const VSTGUI::CPoint& where, const float& distance, const VSTGUI::CButtonState& buttons) override;
  using VSTGUI::CControl::onWheel;

  long getFrameHeight() const { return frameHeight_; }
  long getFrameCount() const { return frameCount_; }
  long getFrameIndex() const { return frameIndex_; }
  float getIncrement() const { return increment_; }
  bool getAccumulate() const { return accumulate_; }
  long getLastMove() const { return lastMove_; }

 private:
  // Moves the frame index by steps, modulo the frame count; answers whether
  // the picture changed.
  bool turnFrames(long steps);

  long frameHeight_;
  long frameCount_ = 0;
  long frameIndex_ = 0;
  bool accumulate_;
  float increment_;
  long lastMove_ = 0;
  VSTGUI::CPoint lastPosition_;
  float accumulatedValue_ = 0;
};

}  // namespace GUI
}  // namespace Quenvale
