/*
 * Passes each menu call on to a platform object that holds the folder, the filters and the chosen
 * path. The toolkit calls beforePopup, getChoiceMenu and afterPopup around a pop-up, and the
 * setters have to run before the entries they affect are read. Without a platform object the
 * setters do nothing and the queries return null or an empty path.
 */
#include "CFileOptionMenu.h"

#include <cstring>

namespace Quenvale {
namespace GUI {

CFileOptionMenu::CFileOptionMenu(boost::filesystem::path const& folder, VSTGUI::PlatformType type)
    : COptionMenu(VSTGUI::CRect(), nullptr, 0, nullptr, nullptr, 0),
      platform_(IPlatformFileOptionMenu::createPlatformFileOptionMenu(folder, this, type)) {}

CFileOptionMenu::~CFileOptionMenu() = default;

bool CFileOptionMenu::hasSpecialPlatformMenu() { return false; }

void* CFileOptionMenu::createSpecialPlatformMenu(void* parent) {
  return platform_ ? platform_->createSpecialPlatformMenu(parent) : nullptr;
}

void CFileOptionMenu::beforePopup() {
  if (platform_) platform_->menuNeedsUpdate(this);
}

void CFileOptionMenu::afterPopup() {
  if (platform_) platform_->cleanup();
}

VSTGUI::COptionMenu* CFileOptionMenu::getChoiceMenu(long& index) {
  return platform_ ? platform_->menuItemSelected(this, index) : nullptr;
}

void CFileOptionMenu::setCurrentPath(boost::filesystem::path const& path) {
  if (platform_) platform_->setCurrentPath(path);
}

void CFileOptionMenu::setValidExtension(std::string const& extension) {
  if (platform_) platform_->setValidExtension(extension);
}

void CFileOptionMenu::setFileCheckFunc(FileCheckFunc check) {
  if (platform_) platform_->setFileCheckFunc(check);
}

boost::filesystem::path CFileOptionMenu::lastPath() const {
  return platform_ ? platform_->lastPath() : boost::filesystem::path();
}

// CPresetOptionMenuImpl::FileMenuAt relies on this name before it casts a submenu to this class,
// so the two strings must stay equal.
bool CFileOptionMenu::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CFileOptionMenu") == 0) || COptionMenu::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
