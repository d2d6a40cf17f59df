// The preference store of every effect in a test binary reads and writes
// under one temporary folder, never the user's own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include <boost/filesystem.hpp>

namespace fxtest {

struct TemporaryUserFolders {
  TemporaryUserFolders() {
    std::string tmpl = (boost::filesystem::temp_directory_path() / "qv-effect-XXXXXX").string();
    if (::mkdtemp(&tmpl[0]) == nullptr) std::abort();
    root = tmpl;
    for (char const* sub : {"/config", "/data", "/home"}) boost::filesystem::create_directories(root + sub);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
  }
  ~TemporaryUserFolders() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(root, ec);
  }
  std::string root;
};
inline TemporaryUserFolders gFolders;

}  // namespace fxtest
