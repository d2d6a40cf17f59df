// The editor's small controls: a static text line, a two-state switch, a push
// button that reports on release, the same with a text on it, and an image
// button that lights up under the pointer and reports on press.
//
// "The left button alone" below means: of the five mouse-button bits only the
// left one is set (modifier keys do not matter).
#pragma once

#include <string>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

// True when of the mouse buttons only the left one is held.
inline bool IsLeftButtonAlone(VSTGUI::CButtonState const& buttons) {
  return buttons.getMouseButtons() == VSTGUI::kLButton;
}

// A line of text over its background (an image drawn from its back offset,
// or the back colour).
class CLabel : public VSTGUI::CParamDisplay {
 public:
  CLabel(VSTGUI::CRect const& size, std::string const& text);
  ~CLabel() override;

  // Takes a different text and marks the label for redrawing; an equal text
  // changes nothing.
  void setLabel(std::string const& text);
  std::string const& getLabel() const { return text; }

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CView* newCopy() const override { return new CLabel(*this); }

 private:
  std::string text;
};

// A switch drawn from a bitmap that holds the off image above the on image.
// A plain left press toggles it; with a modifier key the listener may take
// the press first.
class COnOffButtonEx : public VSTGUI::CControl {
 public:
  COnOffButtonEx(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag,
                 VSTGUI::CBitmap* background);
  ~COnOffButtonEx() override;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new COnOffButtonEx(*this); }
};

// A push button: shows the image pressedOffset lower in its bitmap while the
// mouse, pressed inside, stays inside; reports (begin, value, end) only when
// released while pressed. It never changes its own value.
class CMouseUpButton : public VSTGUI::CControl {
 public:
  CMouseUpButton(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, double pressedOffset,
                 VSTGUI::CBitmap* background, VSTGUI::CPoint& offset);
  ~CMouseUpButton() override;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new CMouseUpButton(*this); }

  bool isPressed() const { return pressed; }
  double getPressedOffset() const { return pressedOffset; }

 protected:
  VSTGUI::CPoint offset;
  double pressedOffset;
  bool pressed = false;
  bool changed = false;
};

// A push button with a white text centred in its label rectangle.
class CLabelButton : public CMouseUpButton {
 public:
  static constexpr int kLabelSize = 64;  // characters, the terminator included

  CLabelButton(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, long pressedOffset,
               VSTGUI::CBitmap* background, VSTGUI::CRect const& labelRect, VSTGUI::CPoint& offset);
  ~CLabelButton() override;

  void draw(VSTGUI::CDrawContext* context) override;
  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new CLabelButton(*this); }
  // Keeps at most 63 characters.
  virtual void setLabelText(char const* text);

  char const* getLabelText() const { return label; }
  VSTGUI::CRect const& getLabelRect() const { return labelRect; }

 private:
  char label[kLabelSize] = {0};
  VSTGUI::CRect labelRect;
};

// An image button that shows the image highlightOffset lower in its bitmap
// while the pointer is over it, and reports on press.
class CURLControl : public VSTGUI::CControl {
 public:
  CURLControl(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, long highlightOffset,
              VSTGUI::CBitmap* background, VSTGUI::CPoint& offset);
  ~CURLControl() override;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, VSTGUI::CButtonState const& buttons) override;
  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new CURLControl(*this); }

  virtual void setHighlited(bool on);
  virtual bool isHighlited();

 private:
  VSTGUI::CPoint offset;
  long highlightOffset;
  bool highlighted = false;
};

}  // namespace GUI
}  // namespace Quenvale
