/*
 * Collects the settings of a file dialog in a request, hands it to the platform and keeps the
 * chosen paths. runModal gets the answer as the call returns, while run gets it through a callback
 * that may come during the call or later. Both clear the previous selection first and cut the
 * result to one path unless multiple selection is allowed.
 */
#include "CFileSelector.h"

namespace VSTGUI {

CFileExtension::CFileExtension(const char* description, const char* extension, const char* mimeType,
                               int32_t macType)
    : description_(description ? description : ""),
      extension_(extension ? extension : ""),
      mimeType_(mimeType ? mimeType : ""),
      macType_(macType) {}

// The description is left out, so two entries that differ only in their label are equal.
bool CFileExtension::operator==(const CFileExtension& other) const {
  return extension_ == other.extension_ && mimeType_ == other.mimeType_ && macType_ == other.macType_;
}

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style) { return new CNewFileSelector(parent, style); }

CNewFileSelector::CNewFileSelector(CFrame* parent, Style style) : frame_(parent) {
  // The cast needs both Style enums to keep the same values in the same order.
  request_.style = static_cast<FileSelectorRequest::Style>(style);
}

void CNewFileSelector::setTitle(const char* title) { request_.title = title ? title : ""; }
void CNewFileSelector::setInitialDirectory(const char* directory) { request_.initialDirectory = directory ? directory : ""; }
void CNewFileSelector::setDefaultSaveName(const char* name) { request_.defaultSaveName = name ? name : ""; }
void CNewFileSelector::addFileExtension(const CFileExtension& e) {
  request_.extensions.emplace_back(e.getDescription(), e.getExtension());
}
void CNewFileSelector::setDefaultExtension(const CFileExtension& e) { request_.defaultExtension = e.getExtension(); }
void CNewFileSelector::setAllowMultiFileSelection(bool allow) { request_.allowMultiple = allow; }

bool CNewFileSelector::runModal() {
  selected_.clear();
  std::vector<std::string> chosen;
  if (!GetPlatform().runFileSelector(request_, frame_, chosen)) return false;
  if (!request_.allowMultiple && chosen.size() > 1) chosen.resize(1);
  selected_ = chosen;
  return !selected_.empty();
}

bool CNewFileSelector::run(std::function<void(CNewFileSelector*)> done) {
  selected_.clear();
  // The reference is taken before the start because the callback may already run inside it. The
  // callback gives it back, or the line after the call does when the platform refused.
  remember();
  const bool started = GetPlatform().startFileSelector(
      request_, frame_,
      [this, done](bool chosen, const std::vector<std::string>& paths, bool abandoned) {
        selected_.clear();
        if (chosen) selected_ = paths;
        if (!request_.allowMultiple && selected_.size() > 1) selected_.resize(1);
        if (!abandoned && done) done(this);
        forget();
      });
  if (!started) forget();
  return started;
}

const char* CNewFileSelector::getSelectedFile(int32_t index) const {
  if (index < 0 || index >= getNumSelectedFiles()) return nullptr;
  // The pointer refers to the stored string, so it ends with the next run or the selector itself.
  return selected_[static_cast<size_t>(index)].c_str();
}

}  // namespace VSTGUI
