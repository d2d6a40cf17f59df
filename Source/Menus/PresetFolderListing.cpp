/*
 * Turns a folder's items into two ordered path lists, using a name comparison that reads digit
 * runs as numbers. The items are sorted once, before they are split by kind, so both lists inherit
 * the order.
 */
#include "PresetFolderListing.h"

#include <algorithm>

#include "PlatformServices.h"

namespace Quenvale {
namespace GUI {

bool hasValidExtension(std::string const& name, std::string const& extension) {
  // The length test comes first because the unsigned subtraction would wrap for a shorter name.
  return name.size() >= extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Folds ASCII letters only, so the order does not depend on the locale.
unsigned char folded(char c) {
  unsigned char const u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

int CompareNames(std::string const& a, std::string const& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // For "take 009" and "take 10" the zeros are skipped, leaving runs of one and two digits, so
      // the first name sorts earlier.
      std::size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      // Without leading zeros the longer run is the larger number.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      // Runs of equal length order as text just as by value, so no number is converted and none
      // can overflow.
      int const digits = a.compare(si, ei - si, b, sj, ej - sj);
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    unsigned char const ca = folded(a[i]), cb = folded(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // "a01" and "a1" get here as equals; their bytes put "a01" first.
  int const bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

bool ListPresetFolder(boost::filesystem::path const& folder, std::string const& extension, FileCheckFunc check,
                      PresetFolderListing* listing) {
  if (!listing) return false;
  listing->folders.clear();
  listing->files.clear();
  std::vector<PlatformFolderItem> items;
  if (folder.empty() || !PlatformListFolder(folder.string(), items)) return false;
  std::sort(items.begin(), items.end(),
            [](PlatformFolderItem const& x, PlatformFolderItem const& y) { return NameLess(x.name, y.name); });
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
