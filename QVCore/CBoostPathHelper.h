// Paths to UTF-8 text and back. Paths are UTF-8 on this platform, so the
// text passes unchanged either way, without normalisation.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

class CBoostPathHelper {
 public:
  static std::string getUTF8String(const boost::filesystem::path& path);
  static void setUTF8String(boost::filesystem::path& path, const std::string& text);
};
