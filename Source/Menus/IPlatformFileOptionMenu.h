// The platform half of a file menu: it lists the menu's folder tree, keeps
// the check marks of the current preset and knows the file chosen last.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

#include "DirectoryIterator.h"
#include "GUITypes.h"

namespace VSTGUI {
class COptionMenu;
}

namespace Quenvale {
namespace GUI {

class IPlatformFileOptionMenu {
 public:
  // The platform object for the folder and its option menu (the platform
  // type is not used).
  static IPlatformFileOptionMenu* createPlatformFileOptionMenu(boost::filesystem::path const& folder,
                                                               VSTGUI::COptionMenu* optionMenu,
                                                               VSTGUI::PlatformType type);

  virtual ~IPlatformFileOptionMenu() = default;

  virtual void setCurrentPath(boost::filesystem::path const& path) = 0;
  // The file chosen last in the tree; empty when none was.
  virtual boost::filesystem::path lastPath() = 0;
  // Kept without the punctuation at both ends (".fxp" is kept as "fxp").
  virtual void setValidExtension(std::string const& extension) = 0;
  virtual std::string validExtension() = 0;
  virtual void setFileCheckFunc(FileCheckFunc check) = 0;
  virtual FileCheckFunc fileCheckFunc() = 0;
  // A native menu of the platform's own for the tree (one reference for the
  // caller), or null where the toolkit's menus show the tree themselves.
  virtual void* createSpecialPlatformMenu(void* parent) = 0;
  virtual void cleanup() = 0;
  // Where the toolkit's menus show the tree: the option menu is about to
  // open (it fills itself), and the platform chose its entry index (answers
  // the menu in which the choice counts, null to refuse it).
  virtual void menuNeedsUpdate(VSTGUI::COptionMenu* menu) = 0;
  virtual VSTGUI::COptionMenu* menuItemSelected(VSTGUI::COptionMenu* menu, long& index) = 0;
};

}  // namespace GUI
}  // namespace Quenvale
