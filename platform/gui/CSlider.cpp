/*
 * Maps a normalized value to a handle position and pointer movement back to a value. Drawing goes
 * from the value through positionOfValue to getHandleRect; a drag runs the same sums backwards in
 * onMouseMoved. A press fixes the grab distance and the last pointer position, which the moves
 * then rely on, so onMouseDown has to come first.
 */
#include "CSlider.h"

#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"

namespace VSTGUI {

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
                                     long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                                     const long style)
    : CControl(size, listener, tag, background), offset_(offset), style_(style) {
  // Must run before maxPos_ is computed, because it sets widthOfSlider_. With size.left 10,
  // positions 14 to 94 and a handle 20 wide, minPos_ is 4, rangeHandle_ 80 and maxPos_ 104.
  setHandle(handle);
  minPos_ = iMinPos - size.left;
  rangeHandle_ = iMaxPos - iMinPos;
  maxPos_ = iMaxPos - size.left + widthOfSlider_;
}

CHorizontalSlider::CHorizontalSlider(const CHorizontalSlider& other)
    : CControl(other),
      handle_(other.handle_),
      offset_(other.offset_),
      offsetHandle_(other.offsetHandle_),
      style_(other.style_),
      minPos_(other.minPos_),
      maxPos_(other.maxPos_),
      rangeHandle_(other.rangeHandle_),
      widthOfSlider_(other.widthOfSlider_),
      heightOfSlider_(other.heightOfSlider_),
      zoomFactor_(other.zoomFactor_),
      freeClick_(other.freeClick_) {
  // The copy shares the image and needs its own reference, as each destructor releases one. The
  // drag state is not copied.
  if (handle_) handle_->remember();
}

CHorizontalSlider::~CHorizontalSlider() {
  if (handle_) handle_->forget();
}

void CHorizontalSlider::setHandle(CBitmap* handle) {
  if (handle == handle_) return;
  if (handle) handle->remember();
  if (handle_) handle_->forget();
  handle_ = handle;
  widthOfSlider_ = handle ? handle->getWidth() : 0;
  heightOfSlider_ = handle ? handle->getHeight() : 0;
  setDirty(true);
}

float CHorizontalSlider::positionOfValue() const {
  const float v = getValueNormalized();
  // Without kLeft or kTop the direction is mirrored: value 0.25 sits at 0.75 of the travel.
  return (style_ & (kLeft | kTop)) ? v : 1.f - v;
}

CRect CHorizontalSlider::getHandleRect() const {
  // The handle offset moves the whole travel, so the handle is kept inside
  // the travel moved by it (a handle centred on its position with a
  // negative offset reaches before the track's start at value 0).
  const CCoord low = minPos_ + offsetHandle_.x, high = maxPos_ + offsetHandle_.x;
  // Truncated to whole pixels. With minPos_ 4, a range of 80, no handle offset and position 0.5,
  // left is 44, before size_.left is added.
  CCoord left = low + std::trunc(positionOfValue() * rangeHandle_);
  if (left < low) left = low;
  CCoord right = left + widthOfSlider_;
  if (right > high) right = high;
  const CCoord top = offsetHandle_.y;
  CRect r(left, top, right, top + heightOfSlider_);
  r.offset(size_.left, size_.top);
  return r;
}

void CHorizontalSlider::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, offset_);
  if (handle_) handle_->draw(context, getHandleRect());
  setDirty(false);
}

CMouseEventResult CHorizontalSlider::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled() || !buttons.isLeftButton()) return kMouseEventNotHandled;
  if (checkDefaultValue(buttons)) return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  const CRect handle = getHandleRect();
  if (!freeClick_) {
    if (!(where.x >= handle.left && where.x <= handle.right && where.y >= handle.top && where.y <= handle.bottom))
      return kMouseEventNotHandled;
    delta_ = where.x - handle.left;
  } else {
    delta_ = widthOfSlider_ / 2;
  }
  lastPoint_ = where;
  beginDrag();
  // A Shift press starts the drag but leaves the handle where it is; without Shift the press
  // counts as a first move.
  if (buttons & kShift) return kMouseEventHandled;
  return onMouseMoved(where, buttons);
}

CMouseEventResult CHorizontalSlider::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!dragging_ || !buttons.isLeftButton()) return kMouseEventHandled;
  float pos;
  if ((buttons & kShift) && rangeHandle_ > 0) {
    // Relative to the last point: 8 pixels over a range of 80 with zoom factor 10 change the
    // position by 0.01.
    const float step = static_cast<float>((where.x - lastPoint_.x) / rangeHandle_) / zoomFactor_;
    pos = positionOfValue() + step;
  } else {
    // Undoes getHandleRect: with size_.left 10, minPos_ 4, delta_ 10 and no handle offset, a
    // pointer at 64 gives 40, which is 0.5 of a range of 80.
    const CCoord x = where.x - size_.left - minPos_ - offsetHandle_.x - delta_;
    pos = rangeHandle_ > 0 ? static_cast<float>(x / rangeHandle_) : 0.f;
  }
  // Updated in both modes, so pressing Shift in mid-drag continues from the current pointer
  // without a jump.
  lastPoint_ = where;
  if (pos < 0.f) pos = 0.f;
  if (pos > 1.f) pos = 1.f;
  setValueNormalized((style_ & (kLeft | kTop)) ? pos : 1.f - pos);
  reportDraggedValue();
  return kMouseEventHandled;
}

CMouseEventResult CHorizontalSlider::onMouseUp(CPoint&, const CButtonState&) { return endDrag(); }

bool CHorizontalSlider::onWheel(const CPoint&, const float& distance, const CButtonState& buttons) {
  if (!getMouseEnabled()) return false;
  float step = distance * wheelInc_;
  if (buttons & kShift) step /= zoomFactor_;
  return stepValueByWheel(step);
}

bool CHorizontalSlider::isTypeOf(const char* type) const {
  return (type && (std::strcmp(type, "CHorizontalSlider") == 0 || std::strcmp(type, "CSlider") == 0)) ||
         CControl::isTypeOf(type);
}

}  // namespace VSTGUI
