// A toolkit option menu whose content is a folder tree of preset files: each
// subfolder is a submenu, each preset file an entry titled by its name
// without the extension; choosing one yields its path (lastPath). The tree
// is read as it is shown: the folder when the menu opens for a pop-up, each
// subfolder the first time its submenu opens. The folders come first, then
// the files, each in name order (NameLess). A folder entry is
// checked when the current preset lies in it at any depth, a file entry
// when it is the current preset.
#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "COptionMenu.h"
#include "IPlatformFileOptionMenu.h"

namespace Quenvale {
namespace GUI {

class CFileOptionMenu : public VSTGUI::COptionMenu {
 public:
  CFileOptionMenu(boost::filesystem::path const& folder, VSTGUI::PlatformType type);
  ~CFileOptionMenu() override;

  // The toolkit's back ends on this platform show the file menu from its own
  // entries, so it asks for no native menu of its own.
  bool hasSpecialPlatformMenu() override;
  void* createSpecialPlatformMenu(void* parent) override;
  void beforePopup() override;
  void afterPopup() override;
  VSTGUI::COptionMenu* getChoiceMenu(long& index) override;

  void setCurrentPath(boost::filesystem::path const& path);
  void setValidExtension(std::string const& extension);
  void setFileCheckFunc(FileCheckFunc check);
  boost::filesystem::path lastPath() const;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return nullptr; }

 private:
  std::unique_ptr<IPlatformFileOptionMenu> platform_;
};

}  // namespace GUI
}  // namespace Quenvale
