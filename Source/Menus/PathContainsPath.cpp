/*
 * Both comparisons split their paths into text components with one shared helper and compare the
 * resulting lists.
 */
#include "PathContainsPath.h"

#include <string>
#include <vector>

namespace Quenvale {
namespace GUI {

namespace {

std::vector<std::string> Components(boost::filesystem::path const& path) {
  std::vector<std::string> parts;
  for (boost::filesystem::path const& element : path) {
    std::string const text = element.string();
    // Boost can yield a trailing separator as "." or as an empty element; dropping both makes
    // "a/b/" equal "a/b". A ".." stays an ordinary component.
    if (text.empty() || text == ".") continue;
    parts.push_back(text);
  }
  return parts;
}

}  // namespace

bool pathContainsPath(boost::filesystem::path const& path, boost::filesystem::path const& folder, bool) {
  std::vector<std::string> const inner = Components(path);
  std::vector<std::string> const outer = Components(folder);
  // The size test also keeps inner[i] in range below.
  if (inner.empty() || outer.empty() || inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i)
    if (inner[i] != outer[i]) return false;
  return true;
}

bool pathEqualsPath(boost::filesystem::path const& a, boost::filesystem::path const& b) {
  std::vector<std::string> const left = Components(a);
  return !left.empty() && left == Components(b);
}

}  // namespace GUI
}  // namespace Quenvale
