/*
 * Gates text refreshes with one flag, which the two focus calls lower and raise and both setText
 * overloads obey.
 */
#include "CTextEditEx.h"

#include <cstring>

namespace Quenvale {
namespace GUI {

CTextEditEx::CTextEditEx(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, char const* text,
                         VSTGUI::CBitmap* background, long style)
    : CTextEdit(size, listener, tag, text, background, style) {}

CTextEditEx::~CTextEditEx() = default;

void CTextEditEx::takeFocus() {
  // Lowered before the base call, so a setText arriving while focus is being taken is already held
  // back.
  setTextEnable = false;
  CTextEdit::takeFocus();
}

void CTextEditEx::looseFocus() {
  CTextEdit::looseFocus();
  setTextEnable = true;
}

void CTextEditEx::setText(char const* text) {
  // A text refused here is not kept; it has to be set again once the flag is up.
  if (setTextEnable) CTextEdit::setText(text);
}

void CTextEditEx::setText(char* text) { setText(static_cast<char const*>(text)); }

void CTextEditEx::Set_setTextEnable(bool enable) { setTextEnable = enable; }

bool CTextEditEx::Get_setTextEnable() { return setTextEnable; }

bool CTextEditEx::isTypeOf(char const* type) const {
  return (type && std::strcmp(type, "CTextEditEx") == 0) || CTextEdit::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
