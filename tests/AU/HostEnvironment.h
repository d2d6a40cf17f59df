// Where the deliverable's bundle is, and per-process user folders so that
// the effect's preference store never touches the user's own.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "AUTestHost.h"

#ifndef QV_AU_BUNDLE_PATH
#error "QV_AU_BUNDLE_PATH names the built QVR_AU bundle"
#endif

namespace authost {

struct TemporaryUserFolders {
  TemporaryUserFolders() {
    std::string tmpl = (boost::filesystem::temp_directory_path() / "qv-au-XXXXXX").string();
    if (::mkdtemp(&tmpl[0]) == nullptr) std::abort();
    root = tmpl;
    for (const char* sub : {"/config", "/data", "/home"}) boost::filesystem::create_directories(root + sub);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
  }
  ~TemporaryUserFolders() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(root, ec);
  }
  std::string root;
};

// The deliverable's bundle, loaded once for the process. A bundle that does
// not load fails the running test and ends the run.
inline const Component& Bundle() {
  static std::unique_ptr<Component> component = [] {
    std::string error;
    auto c = Component::Load(QV_AU_BUNDLE_PATH, &error);
    if (!c) ADD_FAILURE() << error;
    return c;
  }();
  if (!component) std::abort();
  return *component;
}

}  // namespace authost
