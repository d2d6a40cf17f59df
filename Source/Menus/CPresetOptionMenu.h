// The preset button of the main page. A click pops up "Load Preset",
// "Save Preset As...", "Refresh" and the two folder trees "Factory" (the
// preset folder) and "User" (the user folder). The menu is built at the
// first click and again only after a folder changed. After a choice the
// control records it (getLastAction, getLastPath) and reports to its
// listener, the editor, which carries it out. A check mark shows which tree
// holds the current preset.
#pragma once

#include <memory>

#include <boost/filesystem/path.hpp>

#include "CControl.h"

namespace VSTGUI {
class CBitmap;
class COptionMenu;
}

namespace Quenvale {
namespace GUI {

class CPresetOptionMenuImpl;

class CPresetOptionMenu : public VSTGUI::CControl, public VSTGUI::CControlListener {
 public:
  // Codes of the last choice.
  enum {
    kActionNone = 0,
    kActionLoadPreset = 1,
    kActionSavePresetAs = 2,
    kActionLoadFile = 3,  // a file of a folder tree; getLastPath() holds it
    kActionRefresh = 4,
  };
  // Entries of the built menu, separators counted.
  enum { kFactoryEntry = 5, kUserEntry = 7 };

  CPresetOptionMenu(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag,
                    VSTGUI::CBitmap* background, VSTGUI::CBitmap* bgWhenClick, long style);
  ~CPresetOptionMenu() override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return nullptr; }
  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  bool removed(VSTGUI::CView* parent) override;
  bool attached(VSTGUI::CView* parent) override;
  // From the inner menu after a choice.
  void valueChanged(VSTGUI::CControl* control) override;
  using VSTGUI::CControl::valueChanged;

  virtual int getLastAction();
  virtual boost::filesystem::path getLastPath();
  // The preset loaded now (for the check marks); the menu is not rebuilt.
  virtual void setCurrentPath(boost::filesystem::path const& path);
  virtual void SetPresetDirectory(boost::filesystem::path const& path);
  virtual void SetUserDirectory(boost::filesystem::path const& path);

  // The toolkit menu that is drawn and popped up.
  VSTGUI::COptionMenu* getInnerMenu() const;

 private:
  std::shared_ptr<CPresetOptionMenuImpl> impl_;
};

}  // namespace GUI
}  // namespace Quenvale
