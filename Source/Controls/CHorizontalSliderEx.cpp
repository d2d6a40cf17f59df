/*
 * Two horizontal sliders that leave the dragging itself to the toolkit and change what surrounds
 * it. A press is first offered to the double-click listener and then filtered, so that the toolkit
 * is handed only a left press that begins a new drag. The second slider builds on the first: it
 * can snap its value to three steps, and it paints its own handle with a label placed from the
 * handle's corner.
 */
#include "CHorizontalSliderEx.h"

#include <cmath>
#include <cstring>

#include "ControlRules.h"
#include "TextCut.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
// NaN fails both comparisons and comes back as NaN, so setValueNormalized turns away values that
// are not finite before it calls this.
float Unit(float x) { return x < 0.f ? 0.f : (x > 1.f ? 1.f : x); }
}  // namespace

// ---------------------------------------------------------------- CHorizontalSliderEx

CHorizontalSliderEx::CHorizontalSliderEx(CRect size, CControlListener* listener, int tag, int iMinPos, int iMaxPos,
                                         CBitmap* handle, CBitmap* background, CPoint offset, int style,
                                         CDoubleClickListener* doubleClickListener, bool)
    : CHorizontalSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style),
      doubleClickListener_(doubleClickListener) {}

void CHorizontalSliderEx::setMinNormalizedValue(float value) { minNormalized_ = Unit(value); }

void CHorizontalSliderEx::setMaxNormalizedValue(float value) { maxNormalized_ = Unit(value); }

CRect CHorizontalSliderEx::getHandlePosition() const {
  // trunc keeps the travel on whole pixels: position 0.5 in a range of 91 adds 45.
  const CCoord left = size_.left + minPos_ + offsetHandle_.x + std::trunc(positionOfValue() * rangeHandle_);
  const CCoord top = size_.top + offsetHandle_.y;
  return CRect(left, top, left + widthOfSlider_, top + heightOfSlider_);
}

void CHorizontalSliderEx::setValue(float value) { CHorizontalSlider::setValue(ExternalValue(value, value_)); }

void CHorizontalSliderEx::setValueNormalized(float v) {
  if (!std::isfinite(v)) return;
  if (v < minNormalized_)
    v = minNormalized_;
  else if (v > maxNormalized_)
    v = maxNormalized_;
  v = Unit(v);
  // Example with limits 0.2 to 0.6 and a range of 0 to 10: 0.9 is cut to 0.6 and stored as 6.
  // value_ is written directly, with no call to the listener and no dirty mark here.
  value_ = min_ + (max_ - min_) * v;
}

CMouseEventResult CHorizontalSliderEx::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled()) return kMouseEventNotHandled;
  // The hook is asked before a drag can start. Without a listener a right press ends up unhandled,
  // and a left double-click goes on as an ordinary press.
  if (doubleClickListener_ && IsDoubleClickPress(buttons)) {
    doubleClickListener_->ControlDoubleClick(this, static_cast<int>(tag_));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  if (!buttons.isLeftButton()) return kMouseEventNotHandled;
  if (dragging_) return kMouseEventHandled;  // one drag, one edit
  return CHorizontalSlider::onMouseDown(where, buttons);
}

bool CHorizontalSliderEx::hitTest(const CPoint& where, const CButtonState& buttons) {
  if (!useHitTestMask_) return CHorizontalSlider::hitTest(where, buttons);
  // The rectangle follows the current value, so the area that takes presses moves with the handle.
  return getHandlePosition().pointInside(where);
}

bool CHorizontalSliderEx::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CHorizontalSliderEx") == 0) || CHorizontalSlider::isTypeOf(type);
}

// ---------------------------------------------------------------- CHorizontalLabelSlider

CHorizontalLabelSlider::CHorizontalLabelSlider(CRect size, CControlListener* listener, long tag, int iMinPos,
                                               int iMaxPos, CBitmap* handle, CBitmap* background, CPoint offset,
                                               long style, CDoubleClickListener* doubleClickListener, bool unused,
                                               CRect labelRect)
    : CHorizontalSliderEx(size, listener, static_cast<int>(tag), iMinPos, iMaxPos, handle, background, offset,
                          static_cast<int>(style), doubleClickListener, unused),
      labelRect_(labelRect) {
  // Face and size start at -1, which differs from what is set here, so the setters store the
  // values and mark the slider dirty.
  setFont(kNormalFont);
  setTxtFace(kNormalFace);
  setFontColor(kBlackCColor);
  setFontSize(0);
}

void CHorizontalLabelSlider::setLabel(std::string text) { label_ = Quenvale::CutText(text, kLabelLimit); }

void CHorizontalLabelSlider::setFont(CFontDesc* const& font) {
  if (font == font_) return;
  font_ = font;
  setDirty(true);
}

void CHorizontalLabelSlider::setTxtFace(CTxtFace const& face) {
  if (static_cast<int32_t>(face) == txtFace_) return;
  txtFace_ = static_cast<int32_t>(face);
  setDirty(true);
}

void CHorizontalLabelSlider::setFontColor(CColor const& color) {
  if (color == fontColor_) return;
  fontColor_ = color;
  setDirty(true);
}

void CHorizontalLabelSlider::setFontSize(int size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  setDirty(true);
}

void CHorizontalLabelSlider::bounceValue() {
  if (quantized_) {
    // The steps suppose a value range of 0 to 1; min_ and max_ are not consulted. A value on a
    // threshold takes the upper step: 0.25 gives 0.5 and 0.75 gives 1.
    if (value_ < 0.25f)
      value_ = 0.f;
    else if (value_ < 0.75f)
      value_ = 0.5f;
    else
      value_ = 1.f;
    return;
  }
  CHorizontalSliderEx::bounceValue();
}

void CHorizontalLabelSlider::draw(CDrawContext* context) {
  // Without the left or top style bit the slider runs backwards: value 0.25 is drawn at 0.75 of
  // the travel.
  const float f = (style_ & (kLeft | kTop)) ? value_ : 1.f - value_;
  const CRect area(size_.left, size_.top, size_.left + size_.getWidth(), size_.top + size_.getHeight());
  if (background_) background_->draw(context, area, offset_);

  CCoord left = offsetHandle_.x + std::trunc(f * rangeHandle_);
  if (left < minPos_) left = minPos_;
  CCoord right = left + widthOfSlider_;
  // Only the right edge is cut here and the left one stays: with left 95, width 20 and maxPos_ 110
  // the handle is drawn 15 pixels wide.
  if (right > maxPos_) right = maxPos_;
  const CCoord top = offsetHandle_.y;
  CRect handle(std::trunc(left + size_.left), std::trunc(top + size_.top), std::trunc(right + size_.left),
               std::trunc(top + heightOfSlider_ + size_.top));
  if (handle_) handle_->draw(context, handle);

  // A copy is moved, so labelRect_ stays relative to the handle and the text follows it: a label
  // edge at 2 with the handle at 55 is drawn at 57.
  CRect text = labelRect_;
  text.normalize();
  text.offset(handle.left, handle.top);
  context->setFont(kNormalFontSmall, fontSize_, txtFace_);
  context->setFontColor(fontColor_);
  context->drawString(label_.c_str(), text, kCenterText, true);
  setDirty(false);
}

bool CHorizontalLabelSlider::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CHorizontalLabelSlider") == 0) || CHorizontalSliderEx::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
