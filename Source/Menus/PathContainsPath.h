// Path comparisons of the preset menus and the folder walker. Paths are
// compared by their components, as written: repeated separators, a trailing
// separator and "." components make no difference, and a folder "su" never
// holds "sub/p.fxp". Nothing is resolved on the disk.
#pragma once

#include <boost/filesystem/path.hpp>

namespace Quenvale {
namespace GUI {

// True when path is folder itself or lies in it at any depth. False when
// either is empty. The third argument has no effect.
bool pathContainsPath(boost::filesystem::path const& path, boost::filesystem::path const& folder,
                      bool folderRule = true);

// True when both name the same place, component by component (false when
// either is empty).
bool pathEqualsPath(boost::filesystem::path const& a, boost::filesystem::path const& b);

}  // namespace GUI
}  // namespace Quenvale
