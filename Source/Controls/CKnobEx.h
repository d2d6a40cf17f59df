// The product's knobs. Both follow the editor's mouse rules: a right-click
// or a left double-click goes to the double-click listener, Command-click
// restores the default, Shift makes a linear drag finer by the zoom factor,
// Alt flips between linear and circular dragging (also during a drag), and
// in circular mode a turn past an end of the arc sticks at that end instead
// of jumping to the other. Every drag is one edit: one begin at the press,
// one end at the release (which the frame also sends when the window closes
// during the drag).
//
// CKnobEx draws a background and a small handle image at the value's angle;
// CAnimKnobEx shows one frame of a vertical film strip over the page's own
// pixels.
#pragma once

#include "CDoubleClickListener.h"
#include "vstgui.h"

namespace Quenvale {
namespace GUI {

// Shared drag state of both knobs.
struct KnobDrag {
  float referenceValue = 0;  // what the circular jump guard compares with
  bool linearDrag = false;   // the drag is linear (CAnimKnobEx: flipped by Alt)
  float halfRange = 0;       // (maximum - minimum) / 2, taken at the press
  float linearRange = 200;   // pixels for the whole range in linear mode
  int32_t pressButtons = 0;  // buttons at the press (CAnimKnobEx: or the last move)
  VSTGUI::CPoint lastPoint;
};

class CKnobEx : public VSTGUI::CKnob {
 public:
  CKnobEx(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, VSTGUI::CBitmap* background,
          VSTGUI::CBitmap* handle, const VSTGUI::CPoint& offset, CDoubleClickListener* doubleClickListener);
  CKnobEx(const CKnobEx& other) = default;

  // Values from outside are kept in 0..1; a value that is not finite is ignored.
  void setValue(float value) override;

  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  void draw(VSTGUI::CDrawContext* context) override;
  void drawHandleSelf(VSTGUI::CDrawContext* context);

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CKnobEx(*this); }

 protected:
  KnobDrag drag_;
  CDoubleClickListener* doubleClickListener_;
};

class CAnimKnobEx : public VSTGUI::CAnimKnob {
 public:
  // filmStrip: subPixmaps frames of heightOfOneImage pixels, stacked
  // vertically; background: the page image, shown behind the strip at the
  // knob's own place (the offset passed is replaced by the knob's top-left).
  CAnimKnobEx(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, long tag, long subPixmaps,
              long heightOfOneImage, VSTGUI::CBitmap* filmStrip, VSTGUI::CPoint& offset,
              VSTGUI::CBitmap* background, CDoubleClickListener* doubleClickListener);
  CAnimKnobEx(const CAnimKnobEx& other) = default;

  void setValue(float value) override;

  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  void draw(VSTGUI::CDrawContext* context) override;

  // Top of the film-strip frame shown for the current value.
  VSTGUI::CCoord getFrameTop() const;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CAnimKnobEx(*this); }

 protected:
  KnobDrag drag_;
  CDoubleClickListener* doubleClickListener_;
};

}  // namespace GUI
}  // namespace Quenvale
