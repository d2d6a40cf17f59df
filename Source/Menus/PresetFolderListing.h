// One folder of preset files as the walker and the file menus list it: its
// visible subfolders, then its preset files, each in name order (see
// NameLess), whatever order the file system lists them in.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "DirectoryIterator.h"

namespace Quenvale {
namespace GUI {

// True when the name ends in the extension, letter for letter; an empty
// extension accepts every name.
bool hasValidExtension(std::string const& name, std::string const& extension);

// The order of names in the listings: letters compared without case, runs
// of digits by their numeric value ("take 9" before "take 10"), every other
// byte by its value; names equal by these rules fall back to their bytes, so
// the order is total and the same on every run.
int CompareNames(std::string const& a, std::string const& b);
inline bool NameLess(std::string const& a, std::string const& b) { return CompareNames(a, b) < 0; }

struct PresetFolderListing {
  std::vector<boost::filesystem::path> folders;
  std::vector<boost::filesystem::path> files;
};

// Lists the folder: visible real subfolders (links to folders are not
// followed), and the visible regular files (also through a link) whose name
// has the extension and that the check (when set) accepts, each kind in name
// order. Devices, FIFOs
// and sockets are never opened. False, with an empty listing, when the
// folder cannot be read.
bool ListPresetFolder(boost::filesystem::path const& folder, std::string const& extension, FileCheckFunc check,
                      PresetFolderListing* listing);

}  // namespace GUI
}  // namespace Quenvale
