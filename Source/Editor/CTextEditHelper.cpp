/*
 * Builds a plain toolkit text edit in one call and returns the new object, whose first reference
 * then belongs to the caller.
 */
#include "CTextEditHelper.h"

namespace Quenvale {
namespace GUI {

VSTGUI::CTextEdit* CTextEditHelper::createTextEdit(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener,
                                                   int tag, std::string const& text, VSTGUI::CFrame const*,
                                                   VSTGUI::CBitmap* background, long style) {
  return new VSTGUI::CTextEdit(size, listener, tag, text.c_str(), background, style);
}

}  // namespace GUI
}  // namespace Quenvale
