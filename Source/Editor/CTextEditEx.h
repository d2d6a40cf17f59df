// A value text field whose text refreshes are held back while it has the
// keyboard focus, so that a value the user is typing is never overwritten.
#pragma once

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

class CTextEditEx : public VSTGUI::CTextEdit {
 public:
  CTextEditEx(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag, char const* text = nullptr,
              VSTGUI::CBitmap* background = nullptr, long style = 0);
  ~CTextEditEx() override;

  void looseFocus() override;
  void takeFocus() override;
  // Passed on only while refreshes are enabled.
  void setText(char const* text) override;
  virtual void setText(char* text);
  virtual void Set_setTextEnable(bool enable);
  virtual bool Get_setTextEnable();

  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new CTextEditEx(*this); }

 private:
  bool setTextEnable = true;
};

}  // namespace GUI
}  // namespace Quenvale
