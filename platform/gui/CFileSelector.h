// Modal file and folder choice through the platform. Paths are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CBaseObject.h"
#include "IPlatform.h"

namespace VSTGUI {

class CFrame;

class CFileExtension {
 public:
  CFileExtension(const char* description, const char* extension, const char* mimeType = nullptr,
                 int32_t macType = 0);
  const std::string& getDescription() const { return description_; }
  const std::string& getExtension() const { return extension_; }
  const std::string& getMimeType() const { return mimeType_; }
  int32_t getMacType() const { return macType_; }
  bool operator==(const CFileExtension& other) const;

 private:
  std::string description_;
  std::string extension_;
  std::string mimeType_;
  int32_t macType_;
};

class CNewFileSelector : public CBaseObject {
 public:
  enum Style { kSelectFile = 0, kSelectSaveFile, kSelectDirectory };

  static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

  void setTitle(const char* title);
  void setInitialDirectory(const char* directory);
  void setDefaultSaveName(const char* name);
  void addFileExtension(const CFileExtension& extension);
  void setDefaultExtension(const CFileExtension& extension);
  void setAllowMultiFileSelection(bool allow);

  // Shows the choice and waits for it; true when the user confirmed one.
  // Only for platforms that answer at once: a window system answers
  // cancelled here, as the host's thread must not wait for the user.
  bool runModal();
  // Starts the choice without waiting: done runs once when it ends (at once
  // on a platform that answers at once, on a later idle on a window system),
  // with the selected files set (none when cancelled). A choice its frame
  // outlived (the editor closed) ends without done. The selector keeps
  // itself alive meanwhile. false when the platform refused it (another
  // dialog is out): done never runs.
  bool run(std::function<void(CNewFileSelector* selector)> done);
  int32_t getNumSelectedFiles() const { return static_cast<int32_t>(selected_.size()); }
  const char* getSelectedFile(int32_t index) const;

 protected:
  CNewFileSelector(CFrame* parent, Style style);

 private:
  CFrame* frame_;
  FileSelectorRequest request_;
  std::vector<std::string> selected_;
};

}  // namespace VSTGUI
