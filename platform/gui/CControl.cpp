/*
 * Holds a control's value and turns its changes into reports. Interaction code opens an edit with
 * beginEdit, sets the value, calls valueChanged to tell the listener and closes with endEdit; the
 * drag, wheel and default-value helpers are built from these steps. Setting a value only stores
 * it, and isDirty finds the change by comparing it with the old value. Begin and end must stay
 * paired, since the frame counts open edits by tag.
 */
#include "CControl.h"

#include <cmath>
#include <cstring>

#include "CFrame.h"

namespace VSTGUI {

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
  setBackground(background);
}

// The edit depth and the drag flag are not copied, so a copy made in the middle of a drag starts
// with no edit to close.
CControl::CControl(const CControl& other)
    : CView(other),
      listener_(other.listener_),
      tag_(other.tag_),
      value_(other.value_),
      oldValue_(other.oldValue_),
      defaultValue_(other.defaultValue_),
      min_(other.min_),
      max_(other.max_),
      wheelInc_(other.wheelInc_),
      backOffset_(other.backOffset_) {}

void CControl::setValueNormalized(float normalized) {
  if (normalized > 1.f) normalized = 1.f;
  if (normalized < 0.f) normalized = 0.f;
  setValue(min_ + getRange() * normalized);
}

float CControl::getValueNormalized() const {
  const float range = getRange();
  return range == 0.f ? 0.f : (getValue() - min_) / range;
}

void CControl::setTag(long tag) {
  if (listener_) listener_->controlTagWillChange(this);
  tag_ = tag;
  if (listener_) listener_->controlTagDidChange(this);
}

void CControl::beginEdit() {
  ++editDepth_;
  if (listener_) listener_->controlBeginEdit(this);
  if (frame_) frame_->beginEdit(tag_);
}

void CControl::endEdit() {
  if (editDepth_ > 0) --editDepth_;
  // Closes in the reverse order of beginEdit, so the listener's begin and end enclose the frame's.
  if (frame_) frame_->endEdit(tag_);
  if (listener_) listener_->controlEndEdit(this);
}

void CControl::valueChanged() {
  if (listener_) listener_->valueChanged(this);
}

void CControl::bounceValue() {
  if (value_ > max_)
    value_ = max_;
  else if (value_ < min_)
    value_ = min_;
}

bool CControl::checkDefaultValue(CButtonState button) {
  if (!(button.getMouseButtons() == kLButton && button.getModifierState() == kControl)) return false;
  const float def = getDefaultValue();
  if (def != getValue()) {
    beginEdit();
    setValue(def);
    valueChanged();
    endEdit();
    if (isDirty()) invalid();
  }
  return true;
}

void CControl::beginDrag() {
  dragging_ = true;
  beginEdit();
}

CMouseEventResult CControl::endDrag() {
  if (dragging_) {
    dragging_ = false;
    endEdit();
  }
  return kMouseEventHandled;
}

void CControl::reportDraggedValue() {
  bounceValue();
  if (isDirty()) {
    valueChanged();
    invalid();
  }
}

bool CControl::stepValueByWheel(float step) {
  value_ += step * getRange();
  // Clamping comes before the test: with range 1 and step 0.1, a clean control at its maximum of 1
  // goes to 1.1 and back to 1, so no empty edit is reported.
  bounceValue();
  if (isDirty()) {
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
  }
  return true;
}

bool CControl::isDirty() const {
  return CView::isDirty() || oldValue_ != value_ || std::isnan(value_);
}

void CControl::setDirty(bool dirty) {
  CView::setDirty(dirty);
  // The old value is forced to differ from the value: 0.5 gets -1, while a value of -1 gets 0.
  if (dirty)
    oldValue_ = value_ != -1.f ? -1.f : 0.f;
  else
    oldValue_ = value_;
}

bool CControl::removed(CView* parent) {
  if (isAttached() && frame_) {
    // A control holding the press gets its release first, which ends its
    // edit as usual; an edit begun during a press not yet captured ends here.
    frame_->onViewRemoved(this);
    dragging_ = false;
    while (editDepth_ > 0) endEdit();
  }
  return CView::removed(parent);
}

bool CControl::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}

}  // namespace VSTGUI
