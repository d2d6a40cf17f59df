// A horizontal slider: a handle image moving over a track from iMinPos to
// iMaxPos (frame coordinates of the handle's left edge), drawn over a
// background taken from an offset. Style kLeft puts value 0 at the left.
// With free click off a press must hit the handle and the drag keeps the
// distance between pointer and handle; with it on the handle centre jumps to
// the pointer. Shift makes the drag finer by the zoom factor.
#pragma once

#include "CControl.h"

namespace VSTGUI {

enum {
  kHorizontal = 1 << 0,
  kVertical = 1 << 1,
  kLeft = 1 << 3,
  kRight = 1 << 4,
  kTop = 1 << 5,
  kBottom = 1 << 6,
};

class CHorizontalSlider : public CControl {
 public:
  CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                    const long style = kLeft);
  CHorizontalSlider(const CHorizontalSlider& other);
  ~CHorizontalSlider() override;

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
  using CControl::onWheel;

  virtual void setHandle(CBitmap* handle);
  CBitmap* getHandle() const { return handle_; }
  virtual void setOffsetHandle(const CPoint& offset) { offsetHandle_ = offset; }
  const CPoint& getOffsetHandle() const { return offsetHandle_; }
  virtual void setOffset(const CPoint& offset) { offset_ = offset; }
  const CPoint& getOffset() const { return offset_; }
  virtual void setFreeClick(bool freeClick) { freeClick_ = freeClick; }
  bool getFreeClick() const { return freeClick_; }
  virtual void setZoomFactor(float factor) { zoomFactor_ = factor; }
  float getZoomFactor() const { return zoomFactor_; }
  long getStyle() const { return style_; }

  // Handle travel in pixels (iMaxPos - iMinPos) and the track's ends
  // relative to the control's left edge (maximum = iMaxPos + handle width).
  CCoord getHandleRange() const { return rangeHandle_; }
  CCoord getMinPos() const { return minPos_; }
  CCoord getMaxPos() const { return maxPos_; }
  // Handle rectangle for the current value, container coordinates; it stays
  // inside the track moved by the handle offset.
  CRect getHandleRect() const;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CHorizontalSlider(*this); }

 protected:
  float positionOfValue() const;

  CBitmap* handle_ = nullptr;
  CPoint offset_;
  CPoint offsetHandle_;
  long style_;
  CCoord minPos_;
  CCoord maxPos_;
  CCoord rangeHandle_;
  CCoord widthOfSlider_ = 0;
  CCoord heightOfSlider_ = 0;
  float zoomFactor_ = 10.f;
  bool freeClick_ = true;
  // drag state
  CCoord delta_ = 0;
  CPoint lastPoint_;
};

}  // namespace VSTGUI
