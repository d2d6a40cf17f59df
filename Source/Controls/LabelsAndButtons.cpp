/*
 * Draws a text label and several clickable picture controls whose states are areas of one
 * background bitmap, chosen by the point handed to DrawImage. The controls differ in when they
 * report: the on/off button and CURLControl do so at the press, CMouseUpButton and CLabelButton at
 * a release while still pressed. Each report is a complete edit, with valueChanged between
 * beginEdit and endEdit. Apart from the on/off button, the click handlers leave the value alone,
 * so the call itself is the signal.
 */
#include "LabelsAndButtons.h"

#include <cstring>

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
bool IsType(char const* type, char const* name) { return type && std::strcmp(type, name) == 0; }

// Draws the part of the control's background that starts at from into its rectangle.
void DrawImage(CControl* control, CDrawContext* context, CPoint const& from) {
  CBitmap* image = control->getDrawBackground();
  if (image && context) image->draw(context, control->getViewSize(), from, 1.f);
}
}  // namespace

// ---- CLabel

CLabel::CLabel(CRect const& size, std::string const& text) : CParamDisplay(size, nullptr, 0), text(text) {}

CLabel::~CLabel() = default;

void CLabel::setLabel(std::string const& newText) {
  // Setting the same text again causes no redraw, so callers may repeat it freely.
  if (newText == text) return;
  text = newText;
  setDirty(true);
}

void CLabel::draw(CDrawContext* context) {
  drawBack(context);
  drawText(context, text.c_str());
  setDirty(false);
}

// ---- COnOffButtonEx

COnOffButtonEx::COnOffButtonEx(CRect const& size, CControlListener* listener, long tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

COnOffButtonEx::~COnOffButtonEx() = default;

void COnOffButtonEx::draw(CDrawContext* context) {
  CBitmap* image = getDrawBackground();
  // The bitmap holds two pictures of equal height, off above on: with 60 pixels, the on picture
  // starts at 30.
  CCoord const half = image ? image->getHeight() / 2 : 0;
  DrawImage(this, context, CPoint(0, value_ != 0.f ? half : 0));
  setDirty(false);
}

CMouseEventResult COnOffButtonEx::onMouseDown(CPoint& /*where*/, CButtonState const& buttons) {
  if (!getMouseEnabled() || !listener_ || !IsLeftButtonAlone(buttons)) return kMouseEventNotHandled;
  // With a modifier key held, the listener is asked first. A nonzero answer means it has dealt
  // with the click, and the value stays as it was.
  if (buttons.getModifierState() != 0 && listener_->controlModifierClicked(this, buttons) != 0)
    return kMouseEventHandled;
  value_ = static_cast<long>(value_) == 0 ? 1.f : 0.f;
  beginEdit();
  valueChanged();
  endEdit();
  if (isDirty()) invalid();
  return kMouseEventHandled;
}

bool COnOffButtonEx::isTypeOf(char const* type) const {
  return IsType(type, "COnOffButtonEx") || CControl::isTypeOf(type);
}

// ---- CMouseUpButton

CMouseUpButton::CMouseUpButton(CRect const& size, CControlListener* listener, long tag, double pressedOffset,
                               CBitmap* background, CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), pressedOffset(pressedOffset) {}

CMouseUpButton::~CMouseUpButton() = default;

void CMouseUpButton::draw(CDrawContext* context) {
  bounceValue();
  // The pressed picture lies pressedOffset below the normal one: an offset y of 0 and a
  // pressedOffset of 24 draw from y 24.
  DrawImage(this, context, CPoint(offset.x, offset.y + (pressed ? pressedOffset : 0.)));
  setDirty(false);
}

CMouseEventResult CMouseUpButton::onMouseDown(CPoint& where, CButtonState const& buttons) {
  if (!getMouseEnabled() || !IsLeftButtonAlone(buttons)) return kMouseEventNotHandled;
  pressed = false;
  changed = false;
  // The move handler does the hit test, so the press shows the pressed picture through the same
  // path as a later move.
  return onMouseMoved(where, buttons);
}

CMouseEventResult CMouseUpButton::onMouseMoved(CPoint& where, CButtonState const& buttons) {
  if (!IsLeftButtonAlone(buttons)) return kMouseEventHandled;
  // All four edges count as inside. Dragging out lets the button up and dragging back presses it
  // again, so a click can be called off by releasing outside.
  bool const inside = where.x >= size_.left && where.x <= size_.right && where.y >= size_.top &&
                      where.y <= size_.bottom;
  if (inside && !pressed) {
    pressed = true;
    changed = true;
  } else if (!inside && pressed) {
    pressed = false;
    changed = true;
  }
  // Only a crossing of the border marks the button dirty; moves that stay on one side do not.
  if (changed) {
    changed = false;
    setDirty(true);
  }
  if (isDirty()) invalid();
  return kMouseEventHandled;
}

CMouseEventResult CMouseUpButton::onMouseUp(CPoint& /*where*/, CButtonState const& /*buttons*/) {
  if (!getMouseEnabled()) return kMouseEventNotHandled;
  // pressed still holds the result of the last hit test, so the point of the release is not looked
  // at. It is cleared only after the report, and the button shows its pressed picture until then.
  if (pressed) {
    beginEdit();
    valueChanged();
    endEdit();
  }
  pressed = false;
  invalid();
  return kMouseEventHandled;
}

bool CMouseUpButton::isTypeOf(char const* type) const {
  return IsType(type, "CMouseUpButton") || CControl::isTypeOf(type);
}

// ---- CLabelButton

CLabelButton::CLabelButton(CRect const& size, CControlListener* listener, long tag, long pressedOffset,
                           CBitmap* background, CRect const& labelRect, CPoint& offset)
    : CMouseUpButton(size, listener, tag, static_cast<double>(pressedOffset), background, offset),
      labelRect(labelRect) {
  // The label rectangle is given relative to the button: left 5 in a button at 100 becomes 105.
  // The this-> is needed because the parameter hides the member.
  this->labelRect.offset(size.left, size.top);
}

CLabelButton::~CLabelButton() = default;

void CLabelButton::setLabelText(char const* text) {
  // strncpy writes no end mark when the text fills the space, so the last byte is set by hand.
  // Longer text is cut to kLabelSize - 1 characters, and null gives an empty label.
  std::strncpy(label, text ? text : "", kLabelSize - 1);
  label[kLabelSize - 1] = 0;
  setDirty(true);
}

void CLabelButton::draw(CDrawContext* context) {
  // The picture goes first so that the text lies on top. The base class copes with a null context,
  // but the text calls below need a real one.
  CMouseUpButton::draw(context);
  if (!context) return;
  context->setFont(kNormalFontVerySmall, 9);
  context->setFontColor(kWhiteCColor);
  context->drawString(label, labelRect, kCenterText, true);
}

bool CLabelButton::isTypeOf(char const* type) const {
  return IsType(type, "CLabelButton") || CMouseUpButton::isTypeOf(type);
}

// ---- CURLControl

CURLControl::CURLControl(CRect const& size, CControlListener* listener, long tag, long highlightOffset,
                         CBitmap* background, CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), highlightOffset(highlightOffset) {}

CURLControl::~CURLControl() = default;

void CURLControl::draw(CDrawContext* context) {
  bounceValue();
  DrawImage(this, context,
            CPoint(offset.x, offset.y + (highlighted ? static_cast<CCoord>(highlightOffset) : 0.)));
  setDirty(false);
}

CMouseEventResult CURLControl::onMouseDown(CPoint& /*where*/, CButtonState const& buttons) {
  if (!getMouseEnabled() || !IsLeftButtonAlone(buttons)) return kMouseEventNotHandled;
  // Reports at once and does not follow the mouse, so unlike CMouseUpButton a press here cannot be
  // called off.
  beginEdit();
  valueChanged();
  endEdit();
  return kMouseEventHandled;
}

CMouseEventResult CURLControl::onMouseEntered(CPoint& /*where*/, CButtonState const& /*buttons*/) {
  setHighlited(true);
  return kMouseEventHandled;
}

CMouseEventResult CURLControl::onMouseExited(CPoint& /*where*/, CButtonState const& /*buttons*/) {
  setHighlited(false);
  return kMouseEventHandled;
}

void CURLControl::setHighlited(bool on) {
  // Redraws only on a real change, so repeated enter or exit events cost nothing.
  if (on == highlighted) return;
  highlighted = on;
  invalid();
}

bool CURLControl::isHighlited() { return highlighted; }

bool CURLControl::isTypeOf(char const* type) const {
  // Falls back to the base class, so the control also answers to the type names known there;
  // IsType treats a null name as no match.
  return IsType(type, "CURLControl") || CControl::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
