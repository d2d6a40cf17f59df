// Shows one frame of a vertical film strip: the frame nearest to the value's
// position between the first (value at minimum) and the last (maximum).
#pragma once

#include "CControl.h"

namespace VSTGUI {

class CMovieBitmap : public CControl {
 public:
  CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps, CCoord heightOfOneImage,
               CBitmap* background, const CPoint& offset = CPoint(0, 0));
  CMovieBitmap(const CMovieBitmap& other) = default;

  void draw(CDrawContext* context) override;
  long getFrameIndex() const;

  void setNumSubPixmaps(long count) { subPixmaps_ = count; }
  long getNumSubPixmaps() const { return subPixmaps_; }
  void setHeightOfOneImage(CCoord height) { heightOfOneImage_ = height; }
  CCoord getHeightOfOneImage() const { return heightOfOneImage_; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CMovieBitmap(*this); }

 protected:
  long subPixmaps_;
  CCoord heightOfOneImage_;
  CPoint offset_;
};

}  // namespace VSTGUI
