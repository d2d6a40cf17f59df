// Text controls. CParamDisplay shows its value as text (through an optional
// conversion function) over a background colour or image; CTextEdit holds an
// editable text: pressing it gives it the frame's focus, typed keys change a
// working copy, Return (or losing the focus) commits it and reports to the
// listener, Escape drops the edit.
#pragma once

#include <string>

#include "CControl.h"
#include "CDrawContext.h"

namespace VSTGUI {

enum {
  kShadowText = 1 << 2,
  k3DIn = 1 << 3,
  k3DOut = 1 << 4,
  kNoFrame = 1 << 6,
  kCheckStyle = 1 << 0,
  kMultipleCheckStyle = 1 << 10,
  kNoTextStyle = 1 << 11,
  kNoDrawStyle = 1 << 12,
};

class CParamDisplay : public CControl {
 public:
  typedef void (*StringConvert)(float value, char* text);

  CParamDisplay(const CRect& size, CBitmap* background = nullptr, const long style = 0);
  CParamDisplay(const CParamDisplay& other) = default;

  void draw(CDrawContext* context) override;
  // Background: the image from the back offset, else (unless transparent)
  // the back colour and, without kNoFrame, a frame.
  virtual void drawBack(CDrawContext* context, CBitmap* newBack = nullptr);
  virtual void drawText(CDrawContext* context, const char* text, CBitmap* newBack = nullptr);

  virtual void setFont(CFontRef font);
  CFontRef getFont() const { return font_; }
  virtual void setFontColor(const CColor& color);
  CColor getFontColor() const { return fontColor_; }
  virtual void setBackColor(const CColor& color);
  CColor getBackColor() const { return backColor_; }
  virtual void setFrameColor(const CColor& color);
  CColor getFrameColor() const { return frameColor_; }
  virtual void setShadowColor(const CColor& color);
  CColor getShadowColor() const { return shadowColor_; }
  virtual void setHoriAlign(CHoriTxtAlign align);
  CHoriTxtAlign getHoriAlign() const { return horiAlign_; }
  virtual void setTxtFace(CTxtFace face) { txtFace_ = face; setDirty(); }
  CTxtFace getTxtFace() const { return txtFace_; }
  virtual void setStyle(long style);
  long getStyle() const { return style_; }
  void setTextTransparency(bool transparent) { setTransparency(transparent); }
  void setAntialias(bool antialias) { antialias_ = antialias; }
  bool getAntialias() const { return antialias_; }
  void setStringConvert(StringConvert convert) { stringConvert_ = convert; }

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CParamDisplay(*this); }

 protected:
  long style_;
  CFontRef font_ = kNormalFont;
  CColor fontColor_ = kWhiteCColor;
  CColor backColor_ = kBlackCColor;
  CColor frameColor_ = kBlackCColor;
  CColor shadowColor_ = kBlackCColor;
  CHoriTxtAlign horiAlign_ = kCenterText;
  CTxtFace txtFace_ = kNormalFace;
  bool antialias_ = true;
  StringConvert stringConvert_ = nullptr;
};

class CTextEdit : public CParamDisplay {
 public:
  CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
            CBitmap* background = nullptr, const long style = 0);
  CTextEdit(const CTextEdit& other) = default;

  virtual void setText(const char* text);
  virtual const char* getText() const { return text_.c_str(); }
  // The text being typed while the field has the focus.
  const std::string& getEditText() const { return editText_; }
  bool isEditing() const { return editing_; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  int32_t onKeyDown(CKeyCode& key) override;
  void takeFocus() override;
  void looseFocus() override;

  bool isTypeOf(const char* type) const override;
  CView* newCopy() const override { return new CTextEdit(*this); }

 protected:
  void commit();

  std::string text_;
  std::string editText_;
  bool editing_ = false;
};

}  // namespace VSTGUI
