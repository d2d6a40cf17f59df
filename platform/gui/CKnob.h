// Rotary controls. CKnob draws a background and a handle (an image or a
// line) at the value's angle on an arc of 270 degrees that opens at the
// bottom; CAnimKnob shows one frame of a vertical film strip (its
// background) per value. Dragging follows the frame's knob mode: linear
// (vertical motion, 200 pixels for the whole range; Shift divides by the zoom
// factor) or circular (the value under the pointer's angle).
#pragma once

#include "CControl.h"

namespace VSTGUI {

class CKnob : public CControl {
 public:
  CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background, CBitmap* handle,
        const CPoint& offset = CPoint(0, 0), long drawStyle = 0);
  CKnob(const CKnob& other);
  ~CKnob() override;

  void draw(CDrawContext* context) override;
  virtual void drawHandle(CDrawContext* context);

  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
  using CControl::onWheel;

  // The point on the knob's circle (knob-local coordinates) for the value,
  // and the value at the angle of a knob-local point.
  virtual void valueToPoint(CPoint& point) const;
  virtual float valueFromPoint(CPoint& point) const;

  virtual void setInsetValue(CCoord inset) { inset_ = inset; }
  CCoord getInsetValue() const { return inset_; }
  virtual void setHandleBitmap(CBitmap* handle);
  CBitmap* getHandleBitmap() const { return handle_; }
  virtual void setColorHandle(const CColor& color) { colorHandle_ = color; }
  CColor getColorHandle() const { return colorHandle_; }
  virtual void setColorShadowHandle(const CColor& color) { colorShadowHandle_ = color; }
  CColor getColorShadowHandle() const { return colorShadowHandle_; }
  virtual void setZoomFactor(float factor) { zoomFactor_ = factor; }
  float getZoomFactor() const { return zoomFactor_; }
  void setStartAngle(float angle) { startAngle_ = angle; }
  float getStartAngle() const { return startAngle_; }
  void setRangeAngle(float angle) { rangeAngle_ = angle; }
  float getRangeAngle() const { return rangeAngle_; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CKnob(*this); }

 protected:
  CBitmap* handle_ = nullptr;
  CPoint offset_;
  long drawStyle_;
  CCoord inset_ = 3;
  CColor colorHandle_ = kWhiteCColor;
  CColor colorShadowHandle_ = kGreyCColor;
  float zoomFactor_ = 1.5f;
  float startAngle_;  // radians, counter-clockwise from the positive x axis
  float rangeAngle_;  // radians, clockwise from the start angle
  // drag state
  CPoint lastPoint_;
  float startValue_ = 0;
  bool linearDrag_ = false;
};

class CAnimKnob : public CKnob {
 public:
  CAnimKnob(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
            CBitmap* background, const CPoint& offset = CPoint(0, 0));
  CAnimKnob(const CAnimKnob& other) = default;

  void draw(CDrawContext* context) override;

  void setNumSubPixmaps(long count) { subPixmaps_ = count; }
  long getNumSubPixmaps() const { return subPixmaps_; }
  void setHeightOfOneImage(CCoord height) { heightOfOneImage_ = height; }
  CCoord getHeightOfOneImage() const { return heightOfOneImage_; }
  void setInverseBitmap(bool inverse) { inverseBitmap_ = inverse; }
  bool getInverseBitmap() const { return inverseBitmap_; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CAnimKnob(*this); }

 protected:
  long subPixmaps_;
  CCoord heightOfOneImage_;
  bool inverseBitmap_ = false;
};

}  // namespace VSTGUI
