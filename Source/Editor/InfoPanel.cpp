/*
 * Stores a text and an alignment per line and paints them from the top down. SetLine and Clear
 * update the stored lines and request a redraw through the dirty mark, which draw resets. The
 * cleared flag is true only while every line is empty, so repeated Clear calls return early.
 */
#include "InfoPanel.h"

#include <algorithm>
#include <cstring>

#include "TextCut.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

CInfoDisplay::CInfoDisplay(INITINFODISPLAY const& init, CRect const& size, CControlListener* listener, long tag,
                           CBitmap* background)
    : CControl(size, listener, tag, background),
      numLines(std::max(1, init.numLines)),
      maxChars(std::max(0, init.maxChars)),
      fontSize(std::max(1, init.fontSize)),
      width(static_cast<int>(size.getWidth())),
      lineSpacing(init.lineSpacing),
      font(init.font),
      fontStyle(init.fontStyle),
      fontColor(init.fontColor) {
  // Both vectors take the clamped count, so a numLines of 0 still gives one line and an index that
  // passes the range checks fits both.
  lines.assign(static_cast<std::size_t>(numLines), std::string());
  aligns.assign(static_cast<std::size_t>(numLines), kCenterText);
}

CInfoDisplay::~CInfoDisplay() = default;

bool CInfoDisplay::isTypeOf(char const* type) const {
  return std::strcmp(type, "CInfoDisplay") == 0 || CControl::isTypeOf(type);
}

void CInfoDisplay::Clear() {
  if (cleared) return;
  for (std::string& line : lines) line.clear();
  cleared = true;
  setDirty(true);
}

void CInfoDisplay::SetLine(int line, std::string const& text, CHoriTxtAlign align) {
  if (line < 0 || line >= numLines) return;
  // Cut before comparing: a long text whose cut form is already shown causes no redraw.
  std::string cut = Quenvale::CutText(text, static_cast<std::size_t>(maxChars));
  std::string& current = lines[static_cast<std::size_t>(line)];
  if (cut == current) return;
  current.swap(cut);
  aligns[static_cast<std::size_t>(line)] = align;
  cleared = false;
  setDirty(true);
}

std::string CInfoDisplay::GetLine(int line) const {
  if (line < 0 || line >= numLines) return std::string();
  return lines[static_cast<std::size_t>(line)];
}

CHoriTxtAlign CInfoDisplay::getAlign(int line) const {
  if (line < 0 || line >= numLines) return kCenterText;
  return aligns[static_cast<std::size_t>(line)];
}

void CInfoDisplay::draw(CDrawContext* context) {
  context->setFont(font, static_cast<CCoord>(fontSize), fontStyle);
  context->setFontColor(fontColor);
  CRect const size = getViewSize();
  if (CBitmap* back = getBackground()) back->draw(context, size, getBackOffset());
  CRect box(size.left, size.top, size.left + width, size.top + lineSpacing + fontSize);
  for (int i = 0; i < numLines; ++i) {
    std::string const& text = lines[static_cast<std::size_t>(i)];
    if (!text.empty()) context->drawString(text.c_str(), box, aligns[static_cast<std::size_t>(i)], true);
    // Empty lines advance the box too, so each line keeps its place: with lineSpacing 3 and
    // fontSize 12, lines start 0, 15 and 30 pixels below the top.
    box.offset(0, lineSpacing + fontSize);
  }
  setDirty(false);
}

}  // namespace GUI
}  // namespace Quenvale
