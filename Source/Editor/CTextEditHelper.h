// Makes the editor's text fields (the preset name field, the entry panel's
// value field).
#pragma once

#include <string>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

class CTextEditHelper {
 public:
  // A toolkit text edit with this rectangle, listener, tag, first text,
  // background and style; frame is not used.
  static VSTGUI::CTextEdit* createTextEdit(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, int tag,
                                           std::string const& text, VSTGUI::CFrame const* frame,
                                           VSTGUI::CBitmap* background, long style);
};

}  // namespace GUI
}  // namespace Quenvale
