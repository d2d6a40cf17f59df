/*
 * Wraps a toolkit option menu in a control and turns a choice in it into an action code and, for a
 * file, a path. A click builds the menu if a folder changed, refreshes the check marks and opens
 * the inner menu. The inner menu has the control as its listener, so a choice arrives in
 * valueChanged, which records it and then tells the outer listener. Entry positions are shared
 * knowledge between BuildMenu, the entry constants in the header and DoValueChanged.
 */
#include "CPresetOptionMenu.h"

#include <cstring>

#include <boost/filesystem/operations.hpp>

#include "CFileOptionMenu.h"
#include "CMessageBox.h"
#include "COptionMenu.h"
#include "FxpFile.h"
#include "PathContainsPath.h"

namespace fs = boost::filesystem;

namespace Quenvale {
namespace GUI {

namespace {

// A mask of the check style bits to remove, hence used inverted.
constexpr long kNoCheckStyles = VSTGUI::kCheckStyle | VSTGUI::kMultipleCheckStyle;     // 0x401
constexpr long kInnerMenuStyles = VSTGUI::kNoTextStyle | VSTGUI::kNoDrawStyle;         // 0x1800
const char kBuildErrorHeader[] = "Quenvale Reverb";

// The toolkit menu counts its references, so the shared pointer has to end with forget() and not
// with delete.
struct ForgetMenu {
  void operator()(VSTGUI::COptionMenu* menu) const {
    if (menu) menu->forget();
  }
};

}  // namespace

class CPresetOptionMenuImpl {
 public:
  explicit CPresetOptionMenuImpl(VSTGUI::COptionMenu* menu) : innerMenu(menu, ForgetMenu()) {}

  void BuildMenu();
  void UpdateSubMenuCurrentPath();
  void DoValueChanged();
  CFileOptionMenu* FileMenuAt(long index) const;

  fs::path presetDirectory;
  fs::path userDirectory;
  std::shared_ptr<VSTGUI::COptionMenu> innerMenu;
  int lastAction = CPresetOptionMenu::kActionNone;
  fs::path lastPath;
  fs::path currentPath;
  // Starts true so that the first click builds the menu; afterwards only a changed folder sets it
  // again.
  bool rebuild = true;
};

// Gives null when the entry has no submenu or one of another type, for instance while the menu
// holds no trees. The type test is what makes the cast valid.
CFileOptionMenu* CPresetOptionMenuImpl::FileMenuAt(long index) const {
  VSTGUI::COptionMenu* menu = innerMenu->getSubMenu(index);
  return menu && menu->isTypeOf("CFileOptionMenu") ? static_cast<CFileOptionMenu*>(menu) : nullptr;
}

void CPresetOptionMenuImpl::BuildMenu() {
  VSTGUI::COptionMenu& menu = *innerMenu;
  try {
    // Clears the former entries so that a rebuild does not append to them. The order below fixes
    // the indices: Load 0, Save 1, separator 2, Refresh 3, separator 4, Factory 5, separator 6,
    // User 7. Any change here must be matched in kFactoryEntry and kUserEntry.
    menu.removeAllEntry();
    menu.addEntry("Load Preset");
    menu.addEntry("Save Preset As...");
    menu.addSeparator();
    menu.addEntry("Refresh");
    menu.addSeparator();
    menu.setStyle(menu.getStyle() & ~kNoCheckStyles);
    if (menu.getFrame()) {
      auto addTree = [&menu](fs::path const& folder, const char* title) {
        auto* tree = new CFileOptionMenu(folder, VSTGUI::kDefaultNative);
        tree->setFileCheckFunc(&Persistence::IsValidFxp);
        tree->setValidExtension(Persistence::PresetExtensionDos);
        menu.addEntry(tree, title);
        // Drops the reference held since the creation, which leaves the tree to the menu it was
        // added to.
        tree->forget();
      };
      addTree(presetDirectory, "Factory");
      menu.addSeparator();
      addTree(userDirectory, "User");
    }
  } catch (fs::filesystem_error const& error) {
    CMessageBox box(nullptr, error.what(), kBuildErrorHeader, kMessageBoxStyleNote, true);
  }
  // Also reached after a caught error, so a failed build is not repeated at each click but waits
  // for a folder to change.
  rebuild = false;
}

void CPresetOptionMenuImpl::UpdateSubMenuCurrentPath() {
  VSTGUI::COptionMenu& menu = *innerMenu;
  for (long index : {long(CPresetOptionMenu::kFactoryEntry), long(CPresetOptionMenu::kUserEntry)})
    if (CFileOptionMenu* tree = FileMenuAt(index)) tree->setCurrentPath(currentPath);
  long checked = -1;
  // Factory is tested first and wins if the current path would count for both folders.
  if (pathContainsPath(currentPath, presetDirectory, true)) {
    checked = CPresetOptionMenu::kFactoryEntry;
  } else if (pathContainsPath(currentPath, userDirectory, true)) {
    checked = CPresetOptionMenu::kUserEntry;
  }
  // A menu built without trees has five entries, 0 to 4, so index 5 fails this test and the marks
  // are cleared.
  if (checked >= 0 && checked < menu.getNbEntries()) {
    menu.setStyle(menu.getStyle() | VSTGUI::kCheckStyle);
    menu.checkEntryAlone(checked);
  } else {
    menu.setStyle(menu.getStyle() & ~kNoCheckStyles);
    for (long i = 0; i < menu.getNbEntries(); ++i) menu.checkEntry(i, false);
  }
}

void CPresetOptionMenuImpl::DoValueChanged() {
  VSTGUI::COptionMenu* chosen = innerMenu->getLastItemMenu();
  if (!chosen) return;
  if (chosen == innerMenu.get()) {
    // The index is taken without separators, so Refresh, at entry 3 in the built menu, arrives
    // here as 2.
    switch (innerMenu->getCurrentIndex(true)) {
      case 0: lastAction = CPresetOptionMenu::kActionLoadPreset; break;
      case 1: lastAction = CPresetOptionMenu::kActionSavePresetAs; break;
      case 2: lastAction = CPresetOptionMenu::kActionRefresh; break;
      default: lastAction = CPresetOptionMenu::kActionNone; break;
    }
    return;
  }
  for (long index : {long(CPresetOptionMenu::kFactoryEntry), long(CPresetOptionMenu::kUserEntry)}) {
    CFileOptionMenu* tree = FileMenuAt(index);
    if (tree && chosen == tree) {
      lastAction = CPresetOptionMenu::kActionLoadFile;
      // Copied out now because a later rebuild removes the tree that holds it.
      lastPath = tree->lastPath();
      return;
    }
  }
}

// ---------------------------------------------------------------- control

CPresetOptionMenu::CPresetOptionMenu(VSTGUI::CRect const& size, VSTGUI::CControlListener* listener, long tag,
                                     VSTGUI::CBitmap* background, VSTGUI::CBitmap* bgWhenClick, long style)
    : CControl(size, listener, tag, background),
      impl_(std::make_shared<CPresetOptionMenuImpl>(
          new VSTGUI::COptionMenu(size, this, tag, background, bgWhenClick, style))) {}

CPresetOptionMenu::~CPresetOptionMenu() = default;

bool CPresetOptionMenu::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CPresetOptionMenu") == 0) || CControl::isTypeOf(type);
}

bool CPresetOptionMenu::attached(VSTGUI::CView* parent) {
  VSTGUI::COptionMenu& menu = *impl_->innerMenu;
  menu.attached(parent);
  menu.setStyle(menu.getStyle() | kInnerMenuStyles);
  menu.setBackOffset(getViewSize().getTopLeft());
  return CControl::attached(parent);
}

bool CPresetOptionMenu::removed(VSTGUI::CView* parent) {
  impl_->innerMenu->removed(parent);
  return CControl::removed(parent);
}

void CPresetOptionMenu::draw(VSTGUI::CDrawContext* context) {
  impl_->innerMenu->draw(context);
  setDirty(false);
}

VSTGUI::CMouseEventResult CPresetOptionMenu::onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) {
  // Building has to precede the marks, which are set on existing entries and trees.
  if (impl_->rebuild) impl_->BuildMenu();
  impl_->UpdateSubMenuCurrentPath();
  impl_->innerMenu->onMouseDown(where, buttons);
  return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CPresetOptionMenu::valueChanged(VSTGUI::CControl*) {
  // The choice is recorded before the listener hears of it, since the listener reads it back
  // through getLastAction and getLastPath.
  impl_->DoValueChanged();
  if (listener_) listener_->valueChanged(this);
}

int CPresetOptionMenu::getLastAction() { return impl_->lastAction; }

fs::path CPresetOptionMenu::getLastPath() { return impl_->lastPath; }

void CPresetOptionMenu::setCurrentPath(fs::path const& path) {
  // Only stored; the marks follow at the next click.
  if (path != impl_->currentPath) impl_->currentPath = path;
}

void CPresetOptionMenu::SetPresetDirectory(fs::path const& path) {
  // An unchanged folder keeps the built menu and what its trees have already read.
  if (path == impl_->presetDirectory) return;
  impl_->presetDirectory = path;
  impl_->rebuild = true;
}

void CPresetOptionMenu::SetUserDirectory(fs::path const& path) {
  if (path == impl_->userDirectory) return;
  impl_->userDirectory = path;
  impl_->rebuild = true;
}

VSTGUI::COptionMenu* CPresetOptionMenu::getInnerMenu() const { return impl_->innerMenu.get(); }

}  // namespace GUI
}  // namespace Quenvale
