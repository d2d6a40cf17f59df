// Two handles on one track for a lower and an upper value that stay at
// least a minimum gap apart. Dragging a handle moves it and pushes the other
// along when they come too close; dragging the bar between the handles
// moves both; a right-click or a double-click on a handle goes to the
// double-click listener; Command-click restores both defaults. Position 0 is
// the lower value (left handle), position 1 the upper value (right handle).
//
// A drag holds the frame's focus and is one edit of both values: begin for
// both tags at the press, end for both at the release (which the frame also
// sends when the window closes during the drag).
#pragma once

#include "CDoubleClickListener.h"
#include "CMultiControlEx.h"

namespace Quenvale {
namespace GUI {

class CHorizontalRangeSliderEx : public CMultiControlEx {
 public:
  CHorizontalRangeSliderEx(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, long tag1,
                           long tag2, double minPos, double maxPos, VSTGUI::CBitmap* handle,
                           VSTGUI::CBitmap* background, VSTGUI::CPoint& backgroundOffset, float minGap, long style,
                           long pushStyle, VSTGUI::CBitmap* handle2, CDoubleClickListener* doubleClickListener);
  CHorizontalRangeSliderEx(const CHorizontalRangeSliderEx& other);
  ~CHorizontalRangeSliderEx() override;

  virtual void setDrawTransparentHandle(bool value) { drawTransparentHandle_ = value; }
  virtual void setFreeClick(bool value) { freeClick_ = value; }
  virtual bool getFreeClick() { return freeClick_; }
  virtual void setHandle(VSTGUI::CBitmap* handle);
  virtual void setHandle2(VSTGUI::CBitmap* handle);
  virtual VSTGUI::CBitmap* getHandle() { return handleImage_; }
  virtual VSTGUI::CBitmap* getHandle2() { return handleImage2_; }
  virtual void setOffsetHandle(VSTGUI::CPoint& offset) { handleOffset_ = offset; }
  virtual void setOffsetHandle2(VSTGUI::CPoint& offset) { handleOffset2_ = offset; }
  virtual void setZoomFactor(float factor) { zoomFactor_ = factor; }
  virtual float getZoomFactor() { return zoomFactor_; }
  virtual void setConvergeFactor(float factor) { convergeFactor_ = factor; }
  virtual float getConvergeFactor() { return convergeFactor_; }
  virtual void setPushStyle(long style) { pushStyle_ = style; }
  virtual long getPushStyle() { return static_cast<long>(pushStyle_); }
  virtual void setOvershoot(double overshoot) { overshoot_ = overshoot; }
  virtual double getOvershoot() { return overshoot_; }

  // Values from outside are kept in 0..1; a value that is not finite is ignored.
  void setValueTagged(int tag, float value) override;
  void setValueIndexed(int index, float value) override;

  // Handle rectangles for the current values, in the control's own
  // coordinates (from its left and top edge).
  VSTGUI::CRect getLeftHandleRect() const;
  VSTGUI::CRect getRightHandleRect() const;
  double getMinGap() const { return minGap_; }

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CHorizontalRangeSliderEx(*this); }

 protected:
  void handleSpans(VSTGUI::CCoord& left0, VSTGUI::CCoord& left1) const;
  VSTGUI::CCoord handleWidth(const VSTGUI::CBitmap* image) const;
  void beginBothEdits();
  void endBothEdits();

  VSTGUI::CPoint backgroundOffset_;
  VSTGUI::CPoint handleOffset_;
  VSTGUI::CPoint handleOffset2_;
  VSTGUI::CBitmap* handleImage_ = nullptr;
  VSTGUI::CBitmap* handleImage2_ = nullptr;
  int64_t tag1_;
  int64_t tag2_;
  double sliderWidth_;
  double sliderHeight_;
  double minPos_;
  double maxPos_;
  int64_t style_;
  int64_t pushStyle_;
  float zoomFactor_ = 10.f;
  float convergeFactor_ = 1.f;
  double minGap_;
  double overshoot_ = 1;
  bool drawTransparentHandle_ = true;
  bool freeClick_ = true;
  CDoubleClickListener* doubleClickListener_;
  // drag state
  VSTGUI::CPoint lastPoint_;
  float dragWidth_ = 0;
  float track0_ = 0;
  float track1_ = 0;
  float farStart_ = 0;
  int64_t farHandle_ = 0;
  bool betweenHandles_ = false;
  bool editing_ = false;
};

}  // namespace GUI
}  // namespace Quenvale
