// The info panel of the main page: a few lines of centred text over the page
// background that explain the control under the mouse. Lines are cut to the
// panel's width in characters (never inside a UTF-8 sequence); setting a line
// to the text it already holds changes nothing.
#pragma once

#include <string>
#include <vector>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

struct INITINFODISPLAY {
  int numLines;     // below 1 taken as 1
  int maxChars;     // longer texts are cut
  int lineSpacing;  // pixels between two lines
  int fontSize;     // pixels; below 1 taken as 1
  VSTGUI::CColor fontColor;
  VSTGUI::CFontRef font;
  int fontStyle;
};

class CInfoDisplay : public VSTGUI::CControl {
 public:
  CInfoDisplay(INITINFODISPLAY const& init, VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag,
               VSTGUI::CBitmap* background);
  CInfoDisplay(CInfoDisplay const& other) = default;
  ~CInfoDisplay() override;

  bool isTypeOf(char const* type) const override;
  VSTGUI::CView* newCopy() const override { return new CInfoDisplay(*this); }
  void draw(VSTGUI::CDrawContext* context) override;

  // Empties every line; a panel already clear asks for no redraw.
  virtual void Clear();
  // A line outside the panel is ignored.
  virtual void SetLine(int line, std::string const& text, VSTGUI::CHoriTxtAlign align);
  // "" for a line outside the panel.
  virtual std::string GetLine(int line) const;

  int getNumLines() const { return numLines; }
  VSTGUI::CHoriTxtAlign getAlign(int line) const;
  bool isCleared() const { return cleared; }

 private:
  std::vector<std::string> lines;
  std::vector<VSTGUI::CHoriTxtAlign> aligns;
  int numLines;
  int maxChars;
  int fontSize;
  int width;
  int lineSpacing;
  VSTGUI::CFontRef font;
  int fontStyle;
  VSTGUI::CColor fontColor;
  bool cleared = true;
};

}  // namespace GUI
}  // namespace Quenvale
