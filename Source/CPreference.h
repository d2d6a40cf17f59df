// The per-user preference store: ten settings in "Preference.xml" under
// "Quenvale/Reverb" in the user's configuration folder, seeded from the same
// place in the local data folders, shared by every effect and editor of the
// loaded plug-in, with listeners told of every change.
//
// Folders on this platform: the user domain is $XDG_CONFIG_HOME (default
// ~/.config); the local domain is the first data folder that holds
// "Quenvale/Reverb": $XDG_DATA_HOME (default ~/.local/share, where a user's
// own installation puts the data), then each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share).
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

#include "Multiprocessing.h"

namespace Quenvale {
namespace Persistence {

// Preference indices: 0..7 are read and written through an int, 8 and 9
// through a boost::filesystem::path.
enum {
  kPreferenceKnobMode = 0,             // 0 circular, 2 linear; default 2
  kPreferenceGlobalLoadCacheFlag = 1,  // default 0
  kPreferenceGlobalSaveCacheFlag = 2,  // default 0
  kPreferenceMouseWheelEnable = 3,     // default 1
  kPreferenceLevelMeterEnable = 4,     // default 1
  kPreferenceFlipShift = 5,            // default 0
  kPreferenceIgnoreDryWet = 6,         // default 0
  kPreferenceIgnoreBitDepth = 7,       // default 0
  kPreferenceUserPath = 8,             // default "not set"
  kPreferencePresetPath = 9,           // default "not set"
  kPreferenceCount = 10,
};

// Where the preference folder is looked for.
enum Domain_t {
  kLocalDomain = 0,
  kUserDomain = 1,
  kUserThenLocalDomain = 2,
};

extern const char gRootElementName[];       // "QuenvaleReverbPreference"
extern const char PreferenceFileRootBranch[];  // "/Quenvale/"
extern const char PreferenceFileBranch[];   // "/Quenvale/Reverb/"
extern const char PreferenceFileName[];     // "Preference.xml"
extern const char PresetFilePathName[];     // "/Presets/"

class CPreferenceListener {
 public:
  // index and the value handed to SetPreference (int* or path*).
  virtual void PreferenceChanged(int index, const void* value) = 0;
  virtual ~CPreferenceListener() = default;
};

class CPreferenceException : public std::exception {
 public:
  explicit CPreferenceException(std::string text) : text_(std::move(text)) {}
  ~CPreferenceException() override = default;
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class CPreference {
 public:
  // The store; made on first use. After the plug-in's unload
  // (Kill_CPreference_Instance) it throws CPreferenceException.
  static CPreference& Instance();

  virtual ~CPreference();
  CPreference(const CPreference&) = delete;
  CPreference& operator=(const CPreference&) = delete;

  // value points to an int (0..7) or a boost::filesystem::path (8, 9).
  // A folder preference that holds no absolute path (the "not set" default)
  // reads as false: it never names a folder relative to the working folder.
  bool GetPreference(int index, void* value);
  // Stores the value, tells every listener, then saves the file. False (with
  // the failure box where the change could not be stored) when the value is
  // not stored in the file; the new value stays in memory and with the
  // listeners when only the save failed.
  bool SetPreference(int index, const void* value);

  // Listeners are not owned; a pointer may be added twice.
  void AddListener(CPreferenceListener* listener);
  void RemoveListener(CPreferenceListener* listener);
  void NotifyListener(int index, const void* value);

  // Re-reads the file. A file that cannot be read keeps the values in
  // memory, shows the box and is not overwritten until it reads again.
  void forceReload();

  bool IsLoaded();

 private:
  CPreference();
  static void Create();
  [[noreturn]] static void OnDeadReference();
  bool LoadAndCheckPreferenceFile();
  bool CreatePreferenceStub();
  TiXmlElement* FindElement(int row);
  bool SaveDocument();
  friend void Kill_CPreference_Instance();
  friend class CPreferenceTestAccess;
  friend class DocumentLock;

  TiXmlDocument document_;
  bool loaded_ = false;
  std::vector<CPreferenceListener*> listeners_;
  MPCriticalRegionID listenerRegion_ = nullptr;
  // Serializes every read and change of the document; re-entrant.
  MPCriticalRegionID documentRegion_ = nullptr;
  // The file on disk did not read at the last reload: it is not overwritten.
  bool fileUnreadable_ = false;

  static std::atomic<CPreference*> pInstance_;
  static std::atomic<bool> destroyed_;
};

// Deletes the store when the plug-in is unloaded (run by the library's
// termination); every later Instance() throws.
void Kill_CPreference_Instance();

}  // namespace Persistence
}  // namespace Quenvale
