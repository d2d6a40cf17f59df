/*
 * Draws a control's value as one frame of its background strip, moving the drawing offset down by
 * whole frame heights.
 */
#include "CMovieBitmap.h"

#include <cstring>

#include "CBitmap.h"

namespace VSTGUI {

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background),
      subPixmaps_(subPixmaps),
      heightOfOneImage_(heightOfOneImage),
      offset_(offset) {}

long CMovieBitmap::getFrameIndex() const {
  if (subPixmaps_ <= 0) return 0;
  // Adding 0.5 before the cast rounds to the nearest frame: with 5 frames, 0.3 gives 1.7 and so
  // frame 1. The clamps below keep the index inside the strip.
  long frame = static_cast<long>(getValueNormalized() * static_cast<float>(subPixmaps_ - 1) + 0.5f);
  if (frame < 0) frame = 0;
  if (frame > subPixmaps_ - 1) frame = subPixmaps_ - 1;
  return frame;
}

void CMovieBitmap::draw(CDrawContext* context) {
  if (background_)
    background_->draw(context, size_, CPoint(offset_.x, offset_.y + getFrameIndex() * heightOfOneImage_));
  setDirty(false);
}

bool CMovieBitmap::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CMovieBitmap") == 0) || CControl::isTypeOf(type);
}

}  // namespace VSTGUI
