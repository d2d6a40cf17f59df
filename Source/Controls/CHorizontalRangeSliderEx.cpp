/*
 * Draws and drags a control with two values, turning pointer travel into changes that respect the
 * bounds and the gap. A press chooses what is dragged, saves the starting state, opens the edit on
 * both tags and runs one move step at once. Each move adds to two running tracks, from which the
 * values are derived, and the release closes the edit. editing_ ties these together: moves and
 * releases outside an edit are refused. Drawing and hit testing use the same handle geometry.
 */
#include "CHorizontalRangeSliderEx.h"

#include <cmath>
#include <cstring>

#include "ControlRules.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
constexpr int32_t kLeftOrigin = 8;  // the toolkit's kLeft style bit: value 0 at the left end

// A filled slot holds one reference to its image. The new image is retained before the old one is
// released, and setting the same image again leaves the count alone.
void Hold(CBitmap*& slot, CBitmap* image) {
  if (image == slot) return;
  if (image) image->remember();
  if (slot) slot->forget();
  slot = image;
}
}  // namespace

CHorizontalRangeSliderEx::CHorizontalRangeSliderEx(const CRect& size, CControlListener* listener, long tag,
                                                   long tag1, long tag2, double minPos, double maxPos,
                                                   CBitmap* handle, CBitmap* background, CPoint& backgroundOffset,
                                                   float minGap, long style, long pushStyle, CBitmap* handle2,
                                                   CDoubleClickListener* doubleClickListener)
    : CMultiControlEx(size, listener, static_cast<int>(tag), 2, nullptr, background),
      backgroundOffset_(backgroundOffset),
      tag1_(tag1),
      tag2_(tag2),
      sliderWidth_(size.getWidth()),
      sliderHeight_(size.getHeight()),
      minPos_(minPos),
      maxPos_(maxPos),
      style_(style),
      pushStyle_(pushStyle),
      minGap_(minGap),
      doubleClickListener_(doubleClickListener) {
  setTagIndexed(0, tag1);
  setTagIndexed(1, tag2);
  setDrawTransparentHandle(true);
  setHandle(handle);
  setHandle2(handle2);
}

CHorizontalRangeSliderEx::CHorizontalRangeSliderEx(const CHorizontalRangeSliderEx& other)
    : CMultiControlEx(other),
      backgroundOffset_(other.backgroundOffset_),
      handleOffset_(other.handleOffset_),
      handleOffset2_(other.handleOffset2_),
      tag1_(other.tag1_),
      tag2_(other.tag2_),
      sliderWidth_(other.sliderWidth_),
      sliderHeight_(other.sliderHeight_),
      minPos_(other.minPos_),
      maxPos_(other.maxPos_),
      style_(other.style_),
      pushStyle_(other.pushStyle_),
      zoomFactor_(other.zoomFactor_),
      convergeFactor_(other.convergeFactor_),
      minGap_(other.minGap_),
      overshoot_(other.overshoot_),
      drawTransparentHandle_(other.drawTransparentHandle_),
      freeClick_(other.freeClick_),
      doubleClickListener_(other.doubleClickListener_) {
  // Both slots start out null, so the copy takes references of its own. The drag fields are not
  // copied: a copy made in the middle of a drag begins with editing_ false.
  setHandle(other.handleImage_);
  setHandle2(other.handleImage2_);
}

CHorizontalRangeSliderEx::~CHorizontalRangeSliderEx() {
  setHandle(nullptr);
  setHandle2(nullptr);
}

void CHorizontalRangeSliderEx::setHandle(CBitmap* handle) { Hold(handleImage_, handle); }

void CHorizontalRangeSliderEx::setHandle2(CBitmap* handle) { Hold(handleImage2_, handle); }

void CHorizontalRangeSliderEx::setValueTagged(int tag, float value) {
  const int i = findIndex(tag);
  if (i >= 0) CMultiControlEx::setValueTagged(tag, ExternalValue(value, values_[static_cast<size_t>(i)]));
}

void CHorizontalRangeSliderEx::setValueIndexed(int index, float value) {
  CMultiControlEx::setValueIndexed(index, ExternalValue(value, values_[static_cast<size_t>(index)]));
}

CCoord CHorizontalRangeSliderEx::handleWidth(const CBitmap* image) const {
  // With one image only, both handles use it.
  if (!image) image = handleImage_ ? handleImage_ : handleImage2_;
  return image ? image->getWidth() : 0;
}

void CHorizontalRangeSliderEx::handleSpans(CCoord& left0, CCoord& left1) const {
  const CCoord w1 = handleWidth(handleImage_), w2 = handleWidth(handleImage2_);
  // Both handle widths come off the travel, so equal values put the handles edge to edge and not
  // on top of each other. With 200 pixels of track and two 20 pixel handles the range is 160:
  // values 0.25 and 0.75 give left edges 40 and 140, before the handle offset.
  const float range = static_cast<float>((maxPos_ - minPos_) - w1 - w2);
  if (style_ & kLeftOrigin) {
    left0 = handleOffset_.x + std::trunc(values_[0] * range);
    left1 = handleOffset_.x + w1 + std::trunc(values_[1] * range);
  } else {
    // Without the left-origin bit the picture is mirrored: the same 0.25 and 0.75 now put the
    // upper value's handle at 40 and the lower one's at 140.
    left1 = handleOffset_.x + std::trunc((1.f - values_[1]) * range);
    left0 = handleOffset_.x + w2 + std::trunc((1.f - values_[0]) * range);
  }
}

CRect CHorizontalRangeSliderEx::getLeftHandleRect() const {
  CCoord left0, left1;
  handleSpans(left0, left1);
  return CRect(left0, handleOffset_.y, left0 + handleWidth(handleImage_), handleOffset_.y + sliderHeight_);
}

CRect CHorizontalRangeSliderEx::getRightHandleRect() const {
  CCoord left0, left1;
  handleSpans(left0, left1);
  return CRect(left1, handleOffset_.y, left1 + handleWidth(handleImage2_), handleOffset_.y + sliderHeight_);
}

void CHorizontalRangeSliderEx::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, backgroundOffset_);
  CRect left = getLeftHandleRect(), right = getRightHandleRect();
  left.offset(size_.left, size_.top);
  right.offset(size_.left, size_.top);
  if (handleImage_) handleImage_->draw(context, left);
  if (CBitmap* second = handleImage2_ ? handleImage2_ : handleImage_) second->draw(context, right);
  setDirty(false);
}

void CHorizontalRangeSliderEx::beginBothEdits() {
  if (editing_) return;
  editing_ = true;
  // The host may close the window from inside the first (the frame is gone then).
  if (frame_) frame_->beginEdit(static_cast<long>(tag1_));
  if (frame_) frame_->beginEdit(static_cast<long>(tag2_));
}

void CHorizontalRangeSliderEx::endBothEdits() {
  if (!editing_) return;
  // Cleared before the calls to the frame, so a release that arrives from inside them finds no
  // edit and no tag is ended twice.
  editing_ = false;
  if (frame_) frame_->endEdit(static_cast<long>(tag1_));
  if (frame_) frame_->endEdit(static_cast<long>(tag2_));
}

CMouseEventResult CHorizontalRangeSliderEx::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled() || !listener_) return kMouseEventNotHandled;
  if (editing_) return kMouseEventHandled;  // one drag, one edit

  // Command-click: both defaults, reported as one edit of both values.
  if (buttons.getModifierState() == kControl) {
    beginBothEdits();
    values_[0] = defaultValues_[0];
    values_[1] = defaultValues_[1];
    valueChanged();
    endBothEdits();
    if (isDirty()) invalid();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }
  const int32_t mouse = buttons.getMouseButtons();
  if (mouse != kLButton && mouse != kRButton) return kMouseEventNotHandled;

  dragWidth_ = static_cast<float>(getWidth());
  lastPoint_ = where;
  const CPoint p(where.x - size_.left, where.y - size_.top);
  const CRect left = getLeftHandleRect(), right = getRightHandleRect();
  betweenHandles_ = left.right <= p.x && p.x <= right.left;
  const bool onLeft = left.pointInside(p), onRight = right.pointInside(p);
  if (!freeClick_ && !onLeft && !onRight && !betweenHandles_) return kMouseEventNotHandled;

  // This comes before beginBothEdits, so a press that goes to the listener leaves no edit open.
  if (doubleClickListener_ && !betweenHandles_ &&
      (mouse == kRButton || (mouse == kLButton && buttons.isDoubleClick()))) {
    doubleClickListener_->ControlDoubleClick(this, static_cast<int>(onLeft ? tag1_ : tag2_));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

  // The handle nearer to the pointer is grabbed and the other becomes farHandle_. With values 0.2
  // and 0.7 a press at 0.3 is 0.1 and 0.4 away, so the lower handle moves. With both values at 0.5
  // the distances tie: a press at 0.4 grabs the lower handle and one at 0.6 the upper, so the pair
  // can be pulled apart either way.
  const float nx = static_cast<float>(p.x) / dragWidth_;
  const float d0 = std::fabs(nx - values_[0]), d1 = std::fabs(nx - values_[1]);
  farHandle_ = (d1 > d0 || (d0 == d1 && values_[0] > nx)) ? 1 : 0;
  farStart_ = values_[static_cast<size_t>(farHandle_)];
  track0_ = values_[0];
  track1_ = values_[1];

  if (frame_) frame_->setFocusView(this);
  beginBothEdits();
  // The pointer has not moved since lastPoint_, so this first step has zero travel; it applies the
  // bounds and reports the values once.
  return onMouseMoved(where, buttons);
}

CMouseEventResult CHorizontalRangeSliderEx::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  const int32_t mouse = buttons.getMouseButtons();
  if (!editing_ || (mouse != kLButton && mouse != kRButton)) return kMouseEventNotHandled;

  // 50 pixels on a 200 pixel control add 0.25, or 0.025 with Shift at the default zoom factor. The
  // tracks are not clamped, so a pointer that overshoots an end must come back before the value
  // moves again.
  float dx = dragWidth_ > 0 ? static_cast<float>(where.x - lastPoint_.x) / dragWidth_ : 0.f;
  if (buttons & kShift) dx /= zoomFactor_;
  track0_ += dx;
  track1_ += dx;

  auto bounce = [this](size_t i) {
    if (values_[i] > maxValues_[i])
      values_[i] = maxValues_[i];
    else if (values_[i] < minValues_[i])
      values_[i] = minValues_[i];
  };
  // Alt holds the values while the tracks go on, so the first move after Alt is let go makes the
  // values jump to the tracks.
  const bool frozen = (buttons & kAlt) && !(buttons & kControl);
  if (!frozen) {
    float& v0 = values_[0];
    float& v1 = values_[1];
    if (betweenHandles_) {
      // Both move; each stops at its own bound, and the one still moving
      // keeps the gap from it.
      v0 = track0_;
      v1 = track1_;
      bounce(0);
      bounce(1);
      // Example with gap 0.1 and bounds 0 and 1: tracks 0.95 and 1.15 first give 0.95 and 1. The
      // gap raises the upper value to 1.05, the bound returns it to 1, and the last test lowers
      // the lower value to 0.9.
      if (static_cast<double>(v1) - minGap_ < v0) v1 = static_cast<float>(v0 + minGap_);
      bounce(1);
      if (static_cast<double>(v1) < v0 + minGap_) v0 = static_cast<float>(v1 - minGap_);
    } else if (farHandle_ == 0) {
      // The right handle follows and pushes the left one.
      const double c = static_cast<double>(track1_) - minGap_;
      // c is the highest place the left handle may have. With farStart_ 0.4 and gap 0.1, a track
      // of 0.45 pushes the left handle to 0.35, and a track back at 0.6 lets it return to 0.4.
      // Once c is down at the lower bound, both values keep their last state.
      if (farStart_ <= c) {
        v0 = farStart_;
        v1 = track1_;
      } else if (c > minValues_[0]) {
        v0 = static_cast<float>(c);
        v1 = track1_;
      }
    } else {
      // The left handle follows and pushes the right one.
      const double c = static_cast<double>(track0_) + minGap_;
      if (c <= farStart_) {
        v0 = track0_;
        v1 = farStart_;
      } else if (c < maxValues_[1]) {
        v0 = track0_;
        v1 = static_cast<float>(c);
      }
    }
  }
  bounce(0);
  bounce(1);
  valueChanged();
  if (isDirty()) invalid();
  lastPoint_ = where;
  return kMouseEventHandled;
}

CMouseEventResult CHorizontalRangeSliderEx::onMouseUp(CPoint&, const CButtonState&) {
  if (!editing_) return kMouseEventNotHandled;
  endBothEdits();
  // frame_ is tested again because the host may close the window while the edits end.
  if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
  return kMouseEventHandled;
}

bool CHorizontalRangeSliderEx::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CHorizontalRangeSliderEx") == 0) || CMultiControlEx::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
