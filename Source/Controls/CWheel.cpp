#include "CWheel.h"

#include <cstring>

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
// Only the left button among the mouse buttons; modifier keys do not matter.
bool leftButtonAlone(const CButtonState& buttons) { return buttons.getMouseButtons() == kLButton; }
}  // namespace

CWheel::CWheel(const CRect& size, float increment, CControlListener* listener, long tag, long frameHeight,
               CBitmap* background, bool accumulate)
    : CControl(size, listener, tag, background),
      frameHeight_(frameHeight),
      accumulate_(accumulate),
      increment_(increment) {
  // Without a background (or with one that failed to load) there is no film
  // strip to turn: the frame count stays 0.
  if (frameHeight_ > 0 && background) frameCount_ = static_cast<long>(background->getHeight()) / frameHeight_;
  setWantsFocus(true);
}

CWheel::~CWheel() = default;

bool CWheel::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CWheel") == 0) || CControl::isTypeOf(type);
}

CView* CWheel::newCopy() const { return new CWheel(*this); }

bool CWheel::turnFrames(long steps) {
  if (frameCount_ <= 0) return false;
  const long before = frameIndex_;
  frameIndex_ = (frameIndex_ + steps % frameCount_) % frameCount_;
  if (frameIndex_ < 0) frameIndex_ += frameCount_;
  return frameIndex_ != before;
}

CMouseEventResult CWheel::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled() || !leftButtonAlone(buttons)) return kMouseEventNotHandled;
  beginDrag();
  lastMove_ = 0;
  lastPosition_ = where;
  accumulatedValue_ = value_;
  return onMouseMoved(where, buttons);
}

CMouseEventResult CWheel::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!leftButtonAlone(buttons)) return kMouseEventNotHandled;
  const long dx = static_cast<long>(where.x) - static_cast<long>(lastPosition_.x);
  lastMove_ = dx;
  lastPosition_.x = where.x;
  bool turned = false;
  if (dx != 0) {
    setOldValue(value_);
    const float before = value_;
    if (accumulate_) {
      accumulatedValue_ += static_cast<float>(dx) * increment_;
      value_ = accumulatedValue_;
    } else {
      value_ += static_cast<float>(dx) * increment_;
    }
    bounceValue();
    // Without accumulation the wheel stops turning at the ends of the range.
    if (accumulate_ || value_ != before) turned = turnFrames(dx);
  }
  if (value_ != getOldValue()) valueChanged();
  if (isDirty())
    invalid();
  else if (turned)
    invalid();  // the picture turned while the value stayed at an end
  return kMouseEventHandled;
}

CMouseEventResult CWheel::onMouseUp(CPoint&, const CButtonState&) { return endDrag(); }

bool CWheel::onWheel(const CPoint&, const float& distance, const CButtonState&) {
  if (!getMouseEnabled()) return false;
  value_ += increment_ * distance * getWheelInc();
  bounceValue();
  const bool turned = turnFrames(static_cast<long>(distance));
  if (isDirty()) {
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
  } else if (turned) {
    invalid();
  }
  return true;
}

void CWheel::draw(CDrawContext* context) {
  bounceValue();
  CBitmap* strip = getDrawBackground();
  if (strip && context) {
    CRect dest = size_;
    dest.setHeight(static_cast<CCoord>(frameHeight_));
    strip->draw(context, dest, CPoint(0, static_cast<CCoord>(frameHeight_ * frameIndex_)), 1.f);
  }
  setDirty(false);
}

}  // namespace GUI
}  // namespace Quenvale
