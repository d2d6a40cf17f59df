// Temporary user and local folders for the preference store, a recorder of
// the alerts it shows, and access to stores of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "CMessageBoxPlatform.h"
#include "CPreference.h"
#include "FileText.h"
#include "TemporaryFolders.h"

namespace Quenvale {
namespace Persistence {

class CPreferenceTestAccess {
 public:
  // A store that is not the plug-in's one; it reads the folders as they are now.
  static CPreference* Make() { return new CPreference(); }
  // True when another thread can take the store lock right now.
  static bool StoreLockFree(CPreference& store) {
    bool free = false;
    std::thread([&] {
      if (MPEnterCriticalRegion(store.documentRegion_, kDurationImmediate) == noErr) {
        free = true;
        MPExitCriticalRegion(store.documentRegion_);
      }
    }).join();
    return free;
  }
};

}  // namespace Persistence
}  // namespace Quenvale

namespace preftest {

namespace fs = boost::filesystem;

using qvtest::ReadFile;
using qvtest::WriteFile;

// XDG_CONFIG_HOME, XDG_DATA_DIRS (two data folders) and HOME under one
// temporary folder.
class TemporaryFolders : public qvtest::TemporaryUserFolders {
 public:
  TemporaryFolders()
      : qvtest::TemporaryUserFolders("qv-preference", {"data1", "data2"}), data1(data[0]), data2(data[1]) {}
  ~TemporaryFolders() {
    boost::system::error_code ec;
    fs::permissions(userFile(), fs::owner_read | fs::owner_write, ec);
  }
  std::string userBranch() const { return config + "/Quenvale/Reverb/"; }
  std::string userFile() const { return userBranch() + "Preference.xml"; }
  // Makes <data>/Quenvale/Reverb and answers its branch text.
  std::string makeLocalBranch(const std::string& folder) const {
    fs::create_directories(folder + "/Quenvale/Reverb");
    return folder + "/Quenvale/Reverb/";
  }
  void writeUserFile(const std::string& text) const {
    fs::create_directories(userBranch());
    WriteFile(userFile(), text);
  }

  const std::string data1, data2;
};

struct ShownBox {
  std::string header, message;
  bool storeLockFree;
};

// Records every alert; `store` (when set) is checked to be unlocked then.
class BoxRecorder {
 public:
  BoxRecorder() {
    Quenvale::GUI::SetMessageBoxPresenter([this](const std::string& h, const std::string& m) {
      bool free = store ? Quenvale::Persistence::CPreferenceTestAccess::StoreLockFree(*store) : true;
      boxes.push_back({h, m, free});
      return 0;
    });
  }
  ~BoxRecorder() { Quenvale::GUI::SetMessageBoxPresenter(nullptr); }

  std::vector<ShownBox> boxes;
  Quenvale::Persistence::CPreference* store = nullptr;
};

}  // namespace preftest
