#include "PresetFolderListing.h"

#include "PlatformServices.h"

namespace Quenvale {
namespace GUI {

bool hasValidExtension(std::string const& name, std::string const& extension) {
  return name.size() >= extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

bool ListPresetFolder(boost::filesystem::path const& folder, std::string const& extension, FileCheckFunc check,
                      PresetFolderListing* listing) {
  if (!listing) return false;
  listing->folders.clear();
  listing->files.clear();
  std::vector<PlatformFolderItem> items;
  if (folder.empty() || !PlatformListFolder(folder.string(), items)) return false;
  for (PlatformFolderItem const& item : items) {
    boost::filesystem::path const path = folder / item.name;
    if (item.isFolder) {
      listing->folders.push_back(path);
    } else if (hasValidExtension(item.name, extension) && (!check || check(path))) {
      listing->files.push_back(path);
    }
  }
  return true;
}

}  // namespace GUI
}  // namespace Quenvale
