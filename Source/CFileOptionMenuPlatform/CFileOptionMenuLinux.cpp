/*
 * Fills option menus from preset folders and turns the index of a chosen entry back into a file
 * path. The file menu and its submenus go through the same two delegate functions, each passing
 * its own folder record. Filling writes the menu and the record in step, and a choice is looked up
 * in that record, so a menu has to be filled before its choices resolve. Submenus share ownership
 * of the delegate, which therefore lives as long as the last of them.
 */
#include "CFileOptionMenuLinux.h"

#include <cctype>

#include "PathContainsPath.h"
#include "PresetFolderListing.h"

namespace fs = boost::filesystem;

namespace Quenvale {
namespace GUI {

namespace {

// Adds a plain entry with exactly this title (a file "-.fxp" is an entry
// titled "-", not a separator).
VSTGUI::CMenuItem* AddTitledEntry(VSTGUI::COptionMenu* menu, std::string const& title) {
  VSTGUI::CMenuItem* item = menu->addEntry("");
  item->setTitle(title.c_str());
  return item;
}

}  // namespace

// ---------------------------------------------------------------- delegate

void CFileOptionMenuLinux_Delegate::menuNeedsUpdate(VSTGUI::COptionMenu* menu, CFileOptionMenuLinux_Folder* folder,
                                                    std::shared_ptr<CFileOptionMenuLinux_Delegate> const& self) {
  // A menu that already has entries is left alone, so a filled submenu does not read its folder
  // again.
  if (!menu || !folder || menu->getNbEntries() > 0) return;
  // Cleared before the listing, so that after a failed one every index is refused.
  folder->entries.clear();
  folder->isFile.clear();
  PresetFolderListing listing;
  std::string const extension = validExtension.empty() ? std::string() : "." + validExtension;
  if (!ListPresetFolder(folder->folder, extension, fileCheckFunc, &listing)) return;
  for (fs::path const& sub : listing.folders) {
    // The submenu only stores its path here; its folder is read in beforePopup, so deep trees cost
    // nothing until opened.
    auto* submenu = new CFileOptionMenuLinux_Menu(sub, self);
    VSTGUI::CMenuItem* item = menu->addEntry(submenu, sub.filename().string().c_str());
    // The menu entry holds its own reference; this drops the one from new.
    submenu->forget();
    item->setChecked(pathContainsPath(currentPath, sub));
    // Must stay in step with the menu entries: with 2 folders and 3 files, index 3 is the second
    // file.
    folder->entries.push_back(sub);
    folder->isFile.push_back(false);
  }
  for (fs::path const& file : listing.files) {
    VSTGUI::CMenuItem* item = AddTitledEntry(menu, file.stem().string());
    item->setChecked(pathEqualsPath(currentPath, file));
    folder->entries.push_back(file);
    folder->isFile.push_back(true);
  }
}

VSTGUI::COptionMenu* CFileOptionMenuLinux_Delegate::menuItemSelected(CFileOptionMenuLinux_Folder const& folder,
                                                                   long& index) {
  // The range check comes before isFile is read.
  if (!optionMenu || index < 0 || std::size_t(index) >= folder.entries.size() || !folder.isFile[std::size_t(index)])
    return nullptr;
  lastPath = folder.entries[std::size_t(index)];
  // The caller learns the file from lastPath, not from the index: choosing entry 3 stores
  // entries[3] and reports entry 0 of the file menu.
  index = 0;
  return optionMenu;
}

// ---------------------------------------------------------------- folder submenu

CFileOptionMenuLinux_Menu::CFileOptionMenuLinux_Menu(fs::path const& folder,
                                                     std::shared_ptr<CFileOptionMenuLinux_Delegate> delegate)
    : COptionMenu(VSTGUI::CRect(), nullptr, 0), delegate_(std::move(delegate)) {
  folder_.folder = folder;
}

void CFileOptionMenuLinux_Menu::beforePopup() { delegate_->menuNeedsUpdate(this, &folder_, delegate_); }

VSTGUI::COptionMenu* CFileOptionMenuLinux_Menu::getChoiceMenu(long& index) {
  return delegate_->menuItemSelected(folder_, index);
}

// ---------------------------------------------------------------- platform object

CFileOptionMenuLinux::CFileOptionMenuLinux(fs::path const& folder, VSTGUI::COptionMenu* optionMenu)
    : delegate_(std::make_shared<CFileOptionMenuLinux_Delegate>()) {
  folder_.folder = folder;
  delegate_->optionMenu = optionMenu;
}

// Submenus may outlive the file menu (a back end may still hold one): they
// then refuse every choice.
CFileOptionMenuLinux::~CFileOptionMenuLinux() { delegate_->optionMenu = nullptr; }

void CFileOptionMenuLinux::setCurrentPath(fs::path const& path) { delegate_->currentPath = path; }

fs::path CFileOptionMenuLinux::lastPath() { return delegate_->lastPath; }

void CFileOptionMenuLinux::setValidExtension(std::string const& extension) {
  // Strips punctuation at both ends only: "*.fxp" becomes "fxp", "tar.gz" stays, and "..." becomes
  // empty, which admits any extension.
  std::size_t first = 0, last = extension.size();
  while (first < last && std::ispunct(static_cast<unsigned char>(extension[first]))) ++first;
  while (last > first && std::ispunct(static_cast<unsigned char>(extension[last - 1]))) --last;
  delegate_->validExtension = extension.substr(first, last - first);
}

std::string CFileOptionMenuLinux::validExtension() { return delegate_->validExtension; }

void CFileOptionMenuLinux::setFileCheckFunc(FileCheckFunc check) { delegate_->fileCheckFunc = check; }

FileCheckFunc CFileOptionMenuLinux::fileCheckFunc() { return delegate_->fileCheckFunc; }

void* CFileOptionMenuLinux::createSpecialPlatformMenu(void*) { return nullptr; }

// Entries and record stay until the next opening, so a choice that arrives after this call still
// resolves.
void CFileOptionMenuLinux::cleanup() { stale_ = true; }

void CFileOptionMenuLinux::menuNeedsUpdate(VSTGUI::COptionMenu* menu) {
  if (!menu) return;
  // Without emptying the menu first, the delegate would see entries and return without reading the
  // folder.
  if (stale_) {
    menu->removeAllEntry();
    stale_ = false;
  }
  delegate_->menuNeedsUpdate(menu, &folder_, delegate_);
}

VSTGUI::COptionMenu* CFileOptionMenuLinux::menuItemSelected(VSTGUI::COptionMenu*, long& index) {
  return delegate_->menuItemSelected(folder_, index);
}

// The caller owns the returned object.
IPlatformFileOptionMenu* IPlatformFileOptionMenu::createPlatformFileOptionMenu(fs::path const& folder,
                                                                             VSTGUI::COptionMenu* optionMenu,
                                                                             VSTGUI::PlatformType) {
  return new CFileOptionMenuLinux(folder, optionMenu);
}

}  // namespace GUI
}  // namespace Quenvale
