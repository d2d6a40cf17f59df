/*
 * Draws a value or an editable text over a background and turns typed keys into text changes.
 * Drawing paints the background first and the text over it, then clears the dirty flag. The
 * editable field keeps a committed text and a working copy: taking the focus copies the first into
 * the second, typing changes the copy, and commit copies it back and reports a change. The editing
 * flag decides which of the two is shown and whether losing the focus commits.
 */
#include "CParamDisplay.h"

#include <cstdio>
#include <cstring>

#include "CBitmap.h"
#include "CFrame.h"
#include "UTF8Text.h"

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, const long style)
    : CControl(size, nullptr, 0, background), style_(style) {}

void CParamDisplay::setFont(CFontRef font) {
  if (font_ != font) { font_ = font ? font : kNormalFont; setDirty(); }
}
void CParamDisplay::setFontColor(const CColor& c) { if (fontColor_ != c) { fontColor_ = c; setDirty(); } }
void CParamDisplay::setBackColor(const CColor& c) { if (backColor_ != c) { backColor_ = c; setDirty(); } }
void CParamDisplay::setFrameColor(const CColor& c) { if (frameColor_ != c) { frameColor_ = c; setDirty(); } }
void CParamDisplay::setShadowColor(const CColor& c) { if (shadowColor_ != c) { shadowColor_ = c; setDirty(); } }
void CParamDisplay::setHoriAlign(CHoriTxtAlign a) { if (horiAlign_ != a) { horiAlign_ = a; setDirty(); } }
void CParamDisplay::setStyle(long style) { if (style_ != style) { style_ = style; setDirty(); } }

void CParamDisplay::draw(CDrawContext* context) {
  if (style_ & kNoDrawStyle) {
    // The flag is cleared although nothing is drawn; otherwise the view would stay marked for
    // redrawing.
    setDirty(false);
    return;
  }
  char text[256] = {0};
  if (stringConvert_)
    stringConvert_(value_, text);
  else
    std::snprintf(text, sizeof(text), "%2.2f", static_cast<double>(value_));
  drawBack(context);
  drawText(context, text);
  setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext* context, CBitmap* newBack) {
  CBitmap* back = newBack ? newBack : background_;
  // An image that is not loaded falls through to the colour fill, unless the control is
  // transparent.
  if (back && back->isLoaded()) {
    back->draw(context, size_, backOffset_);
    return;
  }
  if (transparent_) return;
  context->setFillColor(backColor_);
  context->setFrameColor(frameColor_);
  context->drawRect(size_, (style_ & kNoFrame) ? kDrawFilled : kDrawFilledAndStroked);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap*) {
  if ((style_ & kNoTextStyle) || !text || !*text) return;
  context->setFont(font_);
  // The shadow sits one pixel right and down and is drawn first, so the text covers it.
  if (style_ & kShadowText) {
    CRect shadow = size_;
    shadow.offset(1, 1);
    context->setFontColor(shadowColor_);
    context->drawString(text, shadow, horiAlign_, antialias_);
  }
  context->setFontColor(fontColor_);
  context->drawString(text, size_, horiAlign_, antialias_);
}

bool CParamDisplay::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CParamDisplay") == 0) || CControl::isTypeOf(type);
}

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text,
                     CBitmap* background, const long style)
    : CParamDisplay(size, background, style) {
  // The base constructor hands CControl no listener and a tag of 0, so both are set here.
  listener_ = listener;
  tag_ = tag;
  text_ = text ? text : "";
  setWantsFocus(true);
}

void CTextEdit::setText(const char* text) {
  const std::string t = text ? text : "";
  if (t == text_) return;
  text_ = t;
  setDirty(true);
}

void CTextEdit::draw(CDrawContext* context) {
  if (style_ & kNoDrawStyle) {
    setDirty(false);
    return;
  }
  drawBack(context);
  drawText(context, editing_ ? editText_.c_str() : text_.c_str());
  setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const CButtonState& buttons) {
  if (!getMouseEnabled() || !buttons.isLeftButton()) return kMouseEventNotHandled;
  // The container has already made the field the focus view.
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus() {
  editing_ = true;
  editText_ = text_;
  setDirty(true);
}

void CTextEdit::looseFocus() {
  if (editing_) commit();
}

void CTextEdit::commit() {
  // Cleared before the listener is called, so a focus loss during the callback does not commit
  // again. The text is stored before the report too, so the listener reads the new one.
  editing_ = false;
  const bool changed = editText_ != text_;
  text_ = editText_;
  setDirty(true);
  if (changed) {
    beginEdit();
    valueChanged();
    endEdit();
  }
}

int32_t CTextEdit::onKeyDown(CKeyCode& key) {
  if (!editing_) return -1;
  if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER) {
    // Keeps the field alive through the commit, since the listener may release it in its callback.
    remember();
    if (frame_ && frame_->getFocusView() == this)
      frame_->setFocusView(nullptr);  // commits through looseFocus
    else
      commit();
    forget();
    return 1;
  }
  if (key.virt == VKEY_ESCAPE) {
    editText_ = text_;
    // With editing_ off before the focus goes, looseFocus finds nothing to commit and the typed
    // text is dropped.
    editing_ = false;
    setDirty(true);
    if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
    return 1;
  }
  if (key.virt == VKEY_BACK) {
    qvutf8::RemoveLastUTF8Character(editText_);
    setDirty(true);
    return 1;
  }
  // Codes below 0x20 and keys with a virtual code are not text; they fall through to -1, not
  // handled.
  if (key.character >= 0x20 && key.virt == 0) {
    qvutf8::AppendUTF8(editText_, key.character);
    setDirty(true);
    return 1;
  }
  return -1;
}

bool CTextEdit::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CTextEdit") == 0) || CParamDisplay::isTypeOf(type);
}

}  // namespace VSTGUI
