/*
 * Maps a control's value to an angle on an arc and back, draws the handle there and turns mouse
 * and wheel input into new values. A press chooses linear or circular tracking for the whole drag
 * and then runs through onMouseMoved, which updates value_ and calls reportDraggedValue; the
 * release ends the drag. The film-strip variant inherits this input handling and replaces the
 * drawing.
 */
#include "CKnob.h"

#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace VSTGUI {

namespace {
constexpr float kPi = 3.14159265358979f;
}

CKnob::CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset, long drawStyle)
    : CControl(size, listener, tag, background),
      offset_(offset),
      drawStyle_(drawStyle),
      startAngle_(1.25f * kPi),
      rangeAngle_(1.5f * kPi) {
  setHandleBitmap(handle);
}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      handle_(other.handle_),
      offset_(other.offset_),
      drawStyle_(other.drawStyle_),
      inset_(other.inset_),
      colorHandle_(other.colorHandle_),
      colorShadowHandle_(other.colorShadowHandle_),
      zoomFactor_(other.zoomFactor_),
      startAngle_(other.startAngle_),
      rangeAngle_(other.rangeAngle_) {
  if (handle_) handle_->remember();
}

CKnob::~CKnob() {
  if (handle_) handle_->forget();
}

// handle_ holds one reference until it is replaced or the knob is destroyed. Null removes the
// image, and drawHandle then draws a line instead.
void CKnob::setHandleBitmap(CBitmap* handle) {
  if (handle == handle_) return;
  if (handle) handle->remember();
  if (handle_) handle_->forget();
  handle_ = handle;
  setDirty(true);
}

// With the default angles a normalized value of 0.5 gives 1.25 pi - 0.75 pi = 0.5 pi, straight up.
// The sine is subtracted because y grows downwards. The radius comes from the width alone.
void CKnob::valueToPoint(CPoint& point) const {
  const float v = getValueNormalized();
  const float alpha = startAngle_ - v * rangeAngle_;
  const CCoord radius = size_.getWidth() / 2 - inset_;
  point.x = size_.getWidth() / 2 + radius * std::cos(alpha);
  point.y = size_.getHeight() / 2 - radius * std::sin(alpha);
}

float CKnob::valueFromPoint(CPoint& point) const {
  const double dx = point.x - size_.getWidth() / 2;
  const double dy = size_.getHeight() / 2 - point.y;
  double alpha = std::atan2(dy, dx);
  // Angle travelled clockwise from the start, in 0 .. 2 pi.
  double travelled = startAngle_ - alpha;
  while (travelled < 0) travelled += 2 * kPi;
  while (travelled >= 2 * kPi) travelled -= 2 * kPi;
  double v = travelled / rangeAngle_;
  if (v > 1) {
    // In the gap below the knob: the nearer end of the arc.
    const double gapMiddle = 1 + (2 * kPi - rangeAngle_) / (2 * rangeAngle_);
    // With the default angles the arc ends at v = 1, a full turn is 1.33 and the gap's middle is
    // 1.17, so a point at v = 1.1 gives the maximum and one at 1.25 the minimum.
    v = v > gapMiddle ? 0 : 1;
  }
  return static_cast<float>(min_ + v * getRange());
}

void CKnob::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, offset_);
  drawHandle(context);
  setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context) {
  CPoint p;
  valueToPoint(p);
  if (handle_ && handle_->isLoaded()) {
    const CCoord w = handle_->getWidth(), h = handle_->getHeight();
    const CCoord x = std::floor(size_.left + p.x - w / 2), y = std::floor(size_.top + p.y - h / 2);
    handle_->draw(context, CRect(x, y, x + w, y + h));
    return;
  }
  const CPoint centre(size_.left + size_.getWidth() / 2, size_.top + size_.getHeight() / 2);
  const CPoint tip(size_.left + p.x, size_.top + p.y);
  const CDrawMode mode = context->getDrawMode();
  context->setDrawMode(kAntiAliasing);
  context->setLineWidth(2);
  context->setFrameColor(colorShadowHandle_);
  context->drawLine(CPoint(tip.x - 1, tip.y + 1), CPoint(centre.x - 1, centre.y + 1));
  context->setFrameColor(colorHandle_);
  context->drawLine(tip, centre);
  // The draw mode is put back as it was, but the line width becomes 1 whatever it was before.
  context->setLineWidth(1);
  context->setDrawMode(mode);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled() || !buttons.isLeftButton()) return kMouseEventNotHandled;
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  const int32_t mode = frame_ ? frame_->getKnobMode() : -1;
  // Alt swaps the mode for this drag: linear becomes circular, and any other mode, including the
  // -1 of a knob without a frame, becomes linear.
  linearDrag_ = (mode == kLinearMode) != ((buttons & kAlt) != 0);
  // Set before the onMouseMoved call below, so a linear press moves the value by zero; a circular
  // press jumps to the pointer's angle at once.
  lastPoint_ = where;
  startValue_ = value_;
  beginDrag();
  return onMouseMoved(where, buttons);
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!dragging_ || !buttons.isLeftButton()) return kMouseEventHandled;
  if (linearDrag_) {
    // Moving up 50 pixels adds a quarter of the range. Each step counts from the previous point,
    // so pressing Shift during a drag changes the speed without a jump.
    float step = static_cast<float>(-(where.y - lastPoint_.y) / 200.0) * getRange();
    if (buttons & kShift) step /= zoomFactor_;
    value_ += step;
  } else {
    CPoint local(where.x - size_.left, where.y - size_.top);
    value_ = valueFromPoint(local);
  }
  lastPoint_ = where;
  reportDraggedValue();
  return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const CButtonState&) { return endDrag(); }

bool CKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons) {
  if (!getMouseEnabled()) return false;
  float step = distance * wheelInc_;
  if (buttons & kShift) step /= 10.f;
  return stepValueByWheel(step);
}

bool CKnob::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CKnob") == 0) || CControl::isTypeOf(type);
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                     CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset),
      subPixmaps_(subPixmaps),
      heightOfOneImage_(heightOfOneImage) {}

void CAnimKnob::draw(CDrawContext* context) {
  if (background_ && subPixmaps_ > 0 && heightOfOneImage_ > 0) {
    float v = getValueNormalized();
    if (inverseBitmap_) v = 1.f - v;
    // Adding 0.5 rounds to the nearest frame: with 5 frames, v = 0.3 gives 1.7 and so frame 1;
    // inverted, 0.7 gives 3.3 and so frame 3.
    long frame = static_cast<long>(v * static_cast<float>(subPixmaps_ - 1) + 0.5f);
    if (frame < 0) frame = 0;
    if (frame > subPixmaps_ - 1) frame = subPixmaps_ - 1;
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + frame * heightOfOneImage_));
  }
  setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CAnimKnob") == 0) || CKnob::isTypeOf(type);
}

}  // namespace VSTGUI
