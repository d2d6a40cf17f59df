// The file menu's platform half on this toolkit: the tree is made of toolkit
// option menus, which the back ends show from their entries. The file menu
// reads its folder each time it opens for a pop-up; every folder entry gets
// an empty submenu that reads its own folder the first time it opens. One
// delegate serves the whole tree: the settings, the current path for the
// check marks and the file chosen last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "COptionMenu.h"
#include "IPlatformFileOptionMenu.h"

namespace Quenvale {
namespace GUI {

class CFileOptionMenuLinux_Delegate;

// One folder of the tree as a menu shows it: the path of every entry (a
// folder's entry and a file's entry alike), by entry index.
struct CFileOptionMenuLinux_Folder {
  boost::filesystem::path folder;
  std::vector<boost::filesystem::path> entries;
  std::vector<bool> isFile;
};

class CFileOptionMenuLinux_Delegate {
 public:
  std::string validExtension;             // without the dot; empty: any file
  boost::filesystem::path currentPath;    // the preset the check marks show
  boost::filesystem::path lastPath;       // the file chosen last
  FileCheckFunc fileCheckFunc = nullptr;
  VSTGUI::COptionMenu* optionMenu = nullptr;  // the file menu; not retained, cleared as it goes

  // Fills an empty menu with the folder's entries.
  void menuNeedsUpdate(VSTGUI::COptionMenu* menu, CFileOptionMenuLinux_Folder* folder,
                       std::shared_ptr<CFileOptionMenuLinux_Delegate> const& self);
  // The file of the entry becomes the last path, and the choice counts as
  // one of the file menu; a folder's entry is refused.
  VSTGUI::COptionMenu* menuItemSelected(CFileOptionMenuLinux_Folder const& folder, long& index);
};

// The submenu of one subfolder.
class CFileOptionMenuLinux_Menu : public VSTGUI::COptionMenu {
 public:
  CFileOptionMenuLinux_Menu(boost::filesystem::path const& folder,
                            std::shared_ptr<CFileOptionMenuLinux_Delegate> delegate);
  void beforePopup() override;
  VSTGUI::COptionMenu* getChoiceMenu(long& index) override;
  boost::filesystem::path const& path() const { return folder_.folder; }

 private:
  CFileOptionMenuLinux_Folder folder_;
  std::shared_ptr<CFileOptionMenuLinux_Delegate> delegate_;
};

class CFileOptionMenuLinux : public IPlatformFileOptionMenu {
 public:
  CFileOptionMenuLinux(boost::filesystem::path const& folder, VSTGUI::COptionMenu* optionMenu);
  ~CFileOptionMenuLinux() override;

  void setCurrentPath(boost::filesystem::path const& path) override;
  boost::filesystem::path lastPath() override;
  void setValidExtension(std::string const& extension) override;
  std::string validExtension() override;
  void setFileCheckFunc(FileCheckFunc check) override;
  FileCheckFunc fileCheckFunc() override;
  void* createSpecialPlatformMenu(void* parent) override;
  void cleanup() override;
  void menuNeedsUpdate(VSTGUI::COptionMenu* menu) override;
  VSTGUI::COptionMenu* menuItemSelected(VSTGUI::COptionMenu* menu, long& index) override;

 private:
  std::shared_ptr<CFileOptionMenuLinux_Delegate> delegate_;
  CFileOptionMenuLinux_Folder folder_;
  bool stale_ = true;  // the file menu reads its folder again when it next opens
};

}  // namespace GUI
}  // namespace Quenvale
