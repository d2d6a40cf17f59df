// Temporary folders for tests: a fresh folder that goes, with all it holds,
// when its owner goes, and user folders (XDG_CONFIG_HOME, XDG_DATA_DIRS,
// HOME) pointed into such a folder, so that a test never reads or writes the
// real user's settings. Header only: the fuzz targets include it by path.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qvtest {

// Makes a fresh folder "<prefix>-XXXXXX" in parent (by default the system's
// temporary folder) and answers its path; a test binary that cannot make one
// stops at once.
inline std::string MakeTemporaryFolder(const std::string& prefix, const std::string& parent = std::string()) {
  const std::string base = parent.empty() ? std::filesystem::temp_directory_path().string() : parent;
  std::string tmpl = base + "/" + prefix + "-XXXXXX";
  if (::mkdtemp(&tmpl[0]) == nullptr) std::abort();
  return tmpl;
}

// Removes a folder and everything below it; failures are ignored.
inline void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// Points XDG_CONFIG_HOME, XDG_DATA_DIRS (the data folders joined by ':') and
// HOME at the given folders, making them first; XDG_DATA_HOME is unset, so
// the user's data folder is HOME/.local/share.
inline void UseUserFolders(const std::string& config, const std::vector<std::string>& data, const std::string& home) {
  std::string dataDirs;
  for (const std::string& d : data) {
    std::filesystem::create_directories(d);
    dataDirs += (dataDirs.empty() ? "" : ":") + d;
  }
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(home);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");  // the user's data folder is then HOME/.local/share
  ::setenv("HOME", home.c_str(), 1);
}

// A fresh temporary folder, removed when the object goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix, const std::string& parent = std::string())
      : path_(MakeTemporaryFolder(prefix, parent)) {}
  ~TemporaryFolder() { RemoveFolder(path_); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A temporary folder holding "config", the named data folders and "home",
// made the user folders as it is made. The variables keep pointing there
// after it goes.
class TemporaryUserFolders : public TemporaryFolder {
 public:
  explicit TemporaryUserFolders(const std::string& prefix, const std::vector<std::string>& dataNames = {"data"})
      : TemporaryFolder(prefix), config(path() + "/config"), home(path() + "/home") {
    for (const std::string& name : dataNames) data.push_back(path() + "/" + name);
    UseUserFolders(config, data, home);
  }

  const std::string config;
  std::vector<std::string> data;
  const std::string home;
};

}  // namespace qvtest
