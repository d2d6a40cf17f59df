/*
 * Two rotary knobs with a shared drag setup: one paints a handle image or a line, the other a
 * frame of a film strip. A press goes to the double-click listener and the default-value check
 * before it fills the KnobDrag record, opens the drag and runs a first move step. A move either
 * adds a vertical step to the value or reads the value from the pointer's place around the knob,
 * and Alt switches between the two during the drag. The record must be filled before the first
 * move, which depends on it.
 */
#include "CKnobEx.h"

#include <cmath>
#include <cstring>

#include "ControlRules.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {

// The drag at the press is linear when the left button is part of it and the
// frame's knob mode is linear without Alt, or another mode with Alt.
bool LinearAtPress(const CFrame* frame, const CButtonState& buttons) {
  if (!buttons.isLeftButton()) return false;
  const bool alt = (buttons & kAlt) != 0;
  // Without a frame the mode counts as not linear, so a plain press gives a circular drag and Alt
  // a linear one.
  const bool linearMode = frame && frame->getKnobMode() == kLinearMode;
  return linearMode != alt;
}

void SetUpDrag(KnobDrag& drag, const CControl& knob, const CFrame* frame, const CPoint& where,
               const CButtonState& buttons, float referenceValue) {
  // Half the range is the limit for a believable circular move; a larger change between two points
  // means that the pointer crossed the gap between the two ends.
  drag.halfRange = (knob.getMax() - knob.getMin()) * 0.5f;
  drag.linearRange = 200;
  drag.pressButtons = buttons.getButtonState();
  drag.linearDrag = LinearAtPress(frame, buttons);
  drag.referenceValue = referenceValue;
  drag.lastPoint = where;
}

bool AltDiffers(int32_t a, int32_t b) { return ((a ^ b) & kAlt) != 0; }

// The value a linear drag moves by from the last point to where: the whole
// range over linearRange pixels upwards, finer by zoom with Shift.
float LinearStep(const KnobDrag& drag, const CPoint& where, const CButtonState& buttons, float zoom) {
  // y grows downwards, hence the minus sign: 50 pixels up over a linearRange of 200 give 0.25, or
  // 0.025 with Shift and a zoom of 10.
  float step = static_cast<float>(-(where.y - drag.lastPoint.y)) / drag.linearRange;
  if (buttons & kShift) step /= zoom;
  return step;
}

}  // namespace

// ---------------------------------------------------------------- CKnobEx

CKnobEx::CKnobEx(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
                 const CPoint& offset, CDoubleClickListener* doubleClickListener)
    : CKnob(size, listener, tag, background, handle, offset, 0), doubleClickListener_(doubleClickListener) {}

void CKnobEx::setValue(float value) { CKnob::setValue(ExternalValue(value, value_)); }

CMouseEventResult CKnobEx::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled()) return kMouseEventNotHandled;
  if (doubleClickListener_ && IsDoubleClickPress(buttons)) {
    doubleClickListener_->ControlDoubleClick(this, static_cast<int>(tag_));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  // A press the drag would ignore begins no edit.
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  CPoint local(where.x - size_.left, where.y - size_.top);
  // The reference starts as the value under the pointer, so the first circular step sees no
  // difference and cannot be taken for a crossing. valueFromPoint gets a point relative to the
  // knob.
  SetUpDrag(drag_, *this, frame_, where, buttons, valueFromPoint(local));
  // A second press during a drag refreshes the record but does not begin the drag again.
  if (!dragging_) beginDrag();
  return onMouseMoved(where, buttons);
}

CMouseEventResult CKnobEx::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!dragging_ || !buttons.isLeftButton()) return kMouseEventHandled;
  // pressButtons keeps the state of the press for the whole drag, so the mode is switched while
  // Alt differs from that state and switches back when Alt does.
  const bool linear = drag_.linearDrag != AltDiffers(buttons.getButtonState(), drag_.pressButtons);
  if (linear) {
    // Keeping the reference current lets a later switch to the circular mode measure its first
    // jump from a recent value.
    drag_.referenceValue = value_;
    value_ += LinearStep(drag_, where, buttons, zoomFactor_);
    bounceValue();
  } else {
    CPoint local(where.x - size_.left, where.y - size_.top);
    const float v = valueFromPoint(local);
    // Example for a range of 0 to 1: with the reference at 0.95 the pointer crosses to 0.05, the
    // difference 0.9 exceeds 0.5, and the value stops at 1 instead of falling to the minimum. The
    // reference is then 1, so the value stays there until the pointer is back at 0.5 or more.
    if (drag_.referenceValue - v > drag_.halfRange) {
      value_ = max_;
      drag_.referenceValue = value_;
    } else if (v - drag_.referenceValue > drag_.halfRange) {
      value_ = min_;
      drag_.referenceValue = value_;
    } else {
      value_ = v;
      drag_.referenceValue = v;
    }
  }
  valueChanged();
  if (isDirty()) invalid();
  drag_.lastPoint = where;
  return kMouseEventHandled;
}

CMouseEventResult CKnobEx::onMouseUp(CPoint&, const CButtonState&) { return endDrag(); }

void CKnobEx::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, offset_);
  drawHandleSelf(context);
  setDirty(false);
}

void CKnobEx::drawHandleSelf(CDrawContext* context) {
  CPoint p;
  valueToPoint(p);
  if (handle_ && handle_->isLoaded()) {
    const CCoord w = handle_->getWidth(), h = handle_->getHeight();
    // The image is centred on the point for the value, and floor puts its corner on whole pixels.
    const CCoord x = std::floor(size_.left - w / 2 + p.x), y = std::floor(size_.top - h / 2 + p.y);
    handle_->draw(context, CRect(x, y, x + w, y + h));
    return;
  }
  const CPoint tip(size_.left - 1 + p.x, size_.top + p.y);
  const CPoint centre(size_.left - 1 + size_.getWidth() / 2, size_.top + size_.getHeight() / 2);
  // The shadow is drawn first so that the handle line, one pixel to the right and up, lies over
  // it.
  context->setFrameColor(colorShadowHandle_);
  context->drawLine(tip, centre);
  context->setFrameColor(colorHandle_);
  context->drawLine(CPoint(tip.x + 1, tip.y - 1), CPoint(centre.x + 1, centre.y - 1));
}

bool CKnobEx::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CKnobEx") == 0) || CKnob::isTypeOf(type);
}

// ---------------------------------------------------------------- CAnimKnobEx

CAnimKnobEx::CAnimKnobEx(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                         long heightOfOneImage, CBitmap* filmStrip, CPoint& offset, CBitmap* background,
                         CDoubleClickListener* doubleClickListener)
    : CAnimKnob(size, listener, tag, subPixmaps, static_cast<CCoord>(heightOfOneImage), background, offset),
      doubleClickListener_(doubleClickListener) {
  setHandleBitmap(filmStrip);
  setNumSubPixmaps(subPixmaps);
  setHeightOfOneImage(static_cast<CCoord>(heightOfOneImage));
  zoomFactor_ = 10.f;
  // This replaces the offset given to the base class. The background is drawn from the knob's own
  // position: a knob at 40, 30 shows the part of the image that begins at 40, 30.
  offset_ = size.getTopLeft();
}

void CAnimKnobEx::setValue(float value) { CAnimKnob::setValue(ExternalValue(value, value_)); }

CMouseEventResult CAnimKnobEx::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled()) return kMouseEventNotHandled;
  if (doubleClickListener_ && IsDoubleClickPress(buttons)) {
    doubleClickListener_->ControlDoubleClick(this, static_cast<int>(tag_));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  // With a modifier held, the listener may claim the press by a nonzero result, before the
  // default-value check sees it.
  if (buttons.getModifierState() != 0 && listener_ && listener_->controlModifierClicked(this, buttons) != 0)
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  // The drag follows the left button alone; any other press begins no edit.
  if (buttons.getMouseButtons() != kLButton) return kMouseEventNotHandled;
  CPoint local(where.x - size_.left, where.y - size_.top);
  SetUpDrag(drag_, *this, frame_, where, buttons, valueFromPoint(local));
  if (!dragging_) beginDrag();
  return onMouseMoved(where, buttons);
}

CMouseEventResult CAnimKnobEx::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!dragging_ || buttons.getMouseButtons() != kLButton) return kMouseEventNotHandled;
  // Here pressButtons holds the buttons of the previous event, since each handled move stores them
  // at its end. Without that update the mode would flip on every move while Alt differs from the
  // press.
  if (AltDiffers(buttons.getButtonState(), drag_.pressButtons)) drag_.linearDrag = !drag_.linearDrag;
  if (drag_.linearDrag) {
    drag_.referenceValue = value_;
    value_ += LinearStep(drag_, where, buttons, zoomFactor_);
    bounceValue();
  } else {
    CPoint local(where.x - size_.left, where.y - size_.top);
    const float v = valueFromPoint(local);
    // Past an end the reference stays at the last value followed, not at the bound. After a
    // crossing from 0.95 to 0.05 the value is 1, and a pointer back at 0.47 is followed again, as
    // 0.48 is below the half range of 0.5.
    if (drag_.referenceValue - v > drag_.halfRange)
      value_ = max_;
    else if (v - drag_.referenceValue > drag_.halfRange)
      value_ = min_;
    else
      value_ = drag_.referenceValue = v;
  }
  valueChanged();
  if (isDirty()) invalid();
  drag_.lastPoint = where;
  drag_.pressButtons = buttons.getButtonState();
  return kMouseEventHandled;
}

CMouseEventResult CAnimKnobEx::onMouseUp(CPoint&, const CButtonState&) {
  // A drag that began ends, even when the mouse was disabled meanwhile.
  if (!dragging_ && !getMouseEnabled()) return kMouseEventNotHandled;
  return endDrag();
}

CCoord CAnimKnobEx::getFrameTop() const {
  const float h = static_cast<float>(heightOfOneImage_);
  // The negated comparison also catches NaN, which would otherwise reach the frame arithmetic.
  if (subPixmaps_ <= 0 || h <= 0 || !(value_ >= 0.f)) return 0;
  const float last = static_cast<float>(subPixmaps_ - 1) * h;
  const float v = inverseBitmap_ ? 1.f - value_ : value_;
  // Example with 101 frames of height 40: value 0.5 gives 2000, the top of frame 50. Value 0.999
  // gives about 3996, which the last line rounds down to 3960, the top of frame 99, so the result
  // is a whole frame's top. Value 1 gives 4000, the last frame.
  float y = std::trunc(v * static_cast<float>(subPixmaps_ - 1) * h);
  if (!(y >= 0.f)) y = 0.f;
  if (y > last) y = last;
  return std::floor(y / h) * h;
}

void CAnimKnobEx::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, offset_);
  // The strip is painted through size_ from the chosen frame's top, so the control must be as tall
  // as one frame to show just that one.
  if (handle_) handle_->draw(context, size_, CPoint(0, getFrameTop()));
  setDirty(false);
}

bool CAnimKnobEx::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CAnimKnobEx") == 0) || CAnimKnob::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
