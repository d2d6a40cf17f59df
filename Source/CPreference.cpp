#include "CPreference.h"

#include "RegularFile.h"
#include "UTF8Text.h"
#include "XmlMarkup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include <boost/filesystem.hpp>

#include "CBoostPathHelper.h"
#include "CMessageBox.h"
#include "QVRMessage.h"

namespace fs = boost::filesystem;

namespace Quenvale {
namespace Persistence {

const char gRootElementName[] = "QuenvaleReverbPreference";
const char PreferenceFileRootBranch[] = "/Quenvale/";
const char PreferenceFileBranch[] = "/Quenvale/Reverb/";
const char PreferenceFileName[] = "Preference.xml";
const char PresetFilePathName[] = "/Presets/";

std::atomic<CPreference*> CPreference::pInstance_{nullptr};
std::atomic<bool> CPreference::destroyed_{false};

namespace {

enum KeyKind { kIntegerKey = 0, kPathKey = 1 };

struct KeyRow {
  const char* key;
  const char* defaultText;
  int defaultInteger;
  KeyKind kind;
};

// In the order in which missing keys are added to a file.
const KeyRow gInternalPrefKeys[kPreferenceCount] = {
    {"UserPath", "not set", 0, kPathKey},
    {"PresetPath", "not set", 0, kPathKey},
    {"KnobMode", "", 2, kIntegerKey},
    {"MouseWheelEnable", "", 1, kIntegerKey},
    {"LevelMeterEnable", "", 1, kIntegerKey},
    {"FlipShift", "", 0, kIntegerKey},
    {"IgnoreDryWet", "", 0, kIntegerKey},
    {"IgnoreBitDepth", "", 0, kIntegerKey},
    {"GlobalLoadCacheFlag", "", 0, kIntegerKey},
    {"GlobalSaveCacheFlag", "", 0, kIntegerKey},
};
const int gMapExternalToInternalPrefKeys[kPreferenceCount] = {2, 8, 9, 3, 4, 5, 6, 7, 0, 1};
// Rows a file check adds when missing; the two cache flags are left to the
// files that already hold them.
constexpr int kCheckedRows = 8;

const KeyRow* RowOf(int index) {
  if (index < 0 || index >= kPreferenceCount) return nullptr;
  return &gInternalPrefKeys[gMapExternalToInternalPrefKeys[index]];
}

// ---- Alerts: collected while the store is locked, shown once this thread
// holds none of the store's locks.

struct PendingBox {
  NRV_Reverb::QVR_MESSAGE message;
  std::string name;
};
thread_local int tStoreLockDepth = 0;
thread_local std::vector<PendingBox> tPendingBoxes;

void QueueBox(NRV_Reverb::QVR_MESSAGE message, const std::string& name = std::string()) {
  try {
    tPendingBoxes.push_back({message, name});
  } catch (...) {
  }
}

void ShowPendingBoxes() {
  if (tStoreLockDepth > 0 || tPendingBoxes.empty()) return;
  try {
    std::vector<PendingBox> boxes;
    boxes.swap(tPendingBoxes);
    for (const PendingBox& box : boxes) {
      std::string header, message;
      NRV_Reverb::DecryptQVRString(NRV_Reverb::QVR_MESSAGE_GenericCategory, &header);
      NRV_Reverb::DecryptQVRString(box.message, &message);
      NRV_Reverb::ReplaceQVRString(box.name, &message);
      GUI::CMessageBox(nullptr, message, header, GUI::kMessageBoxStyleNote, true);
    }
  } catch (...) {
  }
}

struct StoreLockDepth {
  StoreLockDepth() { ++tStoreLockDepth; }
  ~StoreLockDepth() {
    --tStoreLockDepth;
    ShowPendingBoxes();
  }
  StoreLockDepth(const StoreLockDepth&) = delete;
  StoreLockDepth& operator=(const StoreLockDepth&) = delete;
};

class RegionLock {
 public:
  explicit RegionLock(MPCriticalRegionID region) : region_(region) {
    MPEnterCriticalRegion(region_, kDurationForever);
  }
  ~RegionLock() { MPExitCriticalRegion(region_); }
  RegionLock(const RegionLock&) = delete;
  RegionLock& operator=(const RegionLock&) = delete;

 private:
  MPCriticalRegionID region_;
};

std::mutex gCreationMutex;

// ---- Folders of the two domains.

bool IsAbsoluteText(const char* text) { return text && text[0] == '/'; }

std::string WithoutTrailingSeparators(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// $XDG_CONFIG_HOME, or ~/.config; made (owner only) when missing, as any
// program writing there does.
bool UserApplicationSupport(std::string* folder) {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (IsAbsoluteText(config)) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!IsAbsoluteText(home)) return false;
    base = std::string(home) + "/.config";
  }
  base = WithoutTrailingSeparators(base);
  boost::system::error_code ec;
  if (!fs::is_directory(base, ec)) {
    if (!fs::create_directories(base, ec) || ec) return false;
    fs::permissions(base, fs::owner_all, ec);
  }
  *folder = base;
  return true;
}

// The data folders in the order they are searched: $XDG_DATA_HOME (or
// ~/.local/share), where a user's own installation puts its data, then
// $XDG_DATA_DIRS (or /usr/local/share:/usr/share). Relative entries are
// ignored.
std::vector<std::string> DataFolders() {
  std::vector<std::string> folders;
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome) {
    if (IsAbsoluteText(dataHome)) folders.push_back(dataHome);
  } else {
    const char* home = std::getenv("HOME");
    if (IsAbsoluteText(home)) folders.push_back(std::string(home) + "/.local/share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = (dirs && *dirs) ? dirs : "/usr/local/share:/usr/share";
  std::string::size_type start = 0;
  while (start <= list.size()) {
    std::string::size_type end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    start = end + 1;
    if (IsAbsoluteText(entry.c_str())) folders.push_back(entry);
  }
  return folders;
}

// The first data folder that holds "Quenvale/Reverb".
bool LocalApplicationSupport(std::string* folder) {
  for (std::string entry : DataFolders()) {
    entry = WithoutTrailingSeparators(entry);
    boost::system::error_code ec;
    if (fs::exists(entry + PreferenceFileBranch, ec)) {
      *folder = entry;
      return true;
    }
  }
  return false;
}

bool GetPreferenceFileBranch(fs::path* branch, Domain_t domain) {
  if (!branch) return false;
  try {
    const bool user = domain == kUserDomain || domain == kUserThenLocalDomain;
    const bool local = domain == kLocalDomain || domain == kUserThenLocalDomain;
    for (int candidate = 0; candidate < 2; ++candidate) {
      const bool isUser = candidate == 0;
      if ((isUser && !user) || (!isUser && !local)) continue;
      std::string support;
      if (!(isUser ? UserApplicationSupport(&support) : LocalApplicationSupport(&support)))
        continue;
      const std::string text = support + PreferenceFileBranch;
      if (fs::exists(text)) {
        CBoostPathHelper::setUTF8String(*branch, text);
        return true;
      }
      if (isUser) {
        fs::create_directory(support + PreferenceFileRootBranch);
        fs::create_directory(text);
        if (fs::exists(text)) {
          CBoostPathHelper::setUTF8String(*branch, text);
          return true;
        }
      }
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool GetPreferenceFilePath(fs::path* file, Domain_t domain) {
  if (!file) return false;
  fs::path branch;
  if (!GetPreferenceFileBranch(&branch, domain)) return false;
  try {
    const std::string text = CBoostPathHelper::getUTF8String(branch) + PreferenceFileName;
    if (!fs::exists(text)) return false;
    CBoostPathHelper::setUTF8String(*file, text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Files.

// What a preference file may hold: far more than the ten settings and any
// children a user adds, far less than what would exhaust TinyXML's stack.
constexpr qvxml::MarkupBounds kPreferenceBounds{std::size_t(1) << 20, 32, 16384, 64, true};

// Only a regular file is read (a FIFO never blocks), and no larger one than
// the markup check takes.
bool ReadWholeFile(const std::string& name, std::string* bytes) {
  return qvfile::ReadRegularFile(name, kPreferenceBounds.maxSize, bytes);
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= std::size_t(n);
  }
  return true;
}

// Writes the text to a temporary file beside the target and renames it over
// the target, so the target is always either the old or the new file. A
// target without write permission (no write bit, or not openable for
// writing) is write-protected and stays as it is.
bool WriteFileAtomically(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return false;
  std::string target = fileName;
  boost::system::error_code ec;
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::canonical(target, ec);
    if (ec) return false;
    target = resolved.string();
  }
  // A new file gets the mode the umask allows; a replaced one keeps its own.
  bool keepMode = false;
  mode_t mode = 0;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0) return false;
    ::close(probe);
    mode = st.st_mode & 07777;
    keepMode = true;
  } else if (errno != ENOENT) {
    return false;
  }
  std::string name;
  int fd = qvfile::CreateFileBeside(target, &name);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && (!keepMode || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  std::string folder = fs::path(target).parent_path().string();
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string PrintDocument(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  document.Accept(&printer);
  return printer.Str();
}

// Parses a whole text; false for a parse error. Text that is not well-formed
// UTF-8 is refused before TinyXML sees it: its reader steps over multi-byte
// sequences by their lead byte and would run past the end of a broken one.
// Text beyond the bounds (too large, too deeply nested) is refused too.
bool ParseXmlText(const std::string& bytes, TiXmlDocument* document) {
  if (!qvutf8::IsValidUTF8(bytes) || bytes.find('\0') != std::string::npos) return false;
  if (!qvxml::CheckMarkup(bytes.data(), bytes.size(), kPreferenceBounds)) return false;
  document->Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !document->Error();
}

// Loads and parses a whole file; false for a read or parse error.
bool LoadXmlFile(const std::string& name, TiXmlDocument* document) {
  std::string bytes;
  if (!ReadWholeFile(name, &bytes) || !ParseXmlText(bytes, document)) return false;
  document->SetValue(name);
  return true;
}

// Decimal integer with optional sign; no number reads as 0; clamped to int.
int ReadInteger(const char* text) {
  if (!text) return 0;
  errno = 0;
  long v = std::strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

enum PathState { kNoPathNode, kRelativePath, kAbsolutePath };

PathState ReadPathText(TiXmlElement* element, std::string* text) {
  TiXmlNode* first = element ? element->FirstChild() : nullptr;
  TiXmlText* node = first ? first->ToText() : nullptr;
  if (!node) return kNoPathNode;
  *text = node->ValueStr();
  return IsAbsoluteText(text->c_str()) ? kAbsolutePath : kRelativePath;
}

}  // namespace

// The store lock: serializes every use of the document; re-entrant. Alerts
// queued meanwhile are shown once the thread has left the last store lock.
class DocumentLock {
 public:
  explicit DocumentLock(CPreference& store) : region_(store.documentRegion_) {}

 private:
  StoreLockDepth depth_;  // released last: the alerts come after the unlock
  RegionLock region_;
};

// ---- The store.

CPreference& CPreference::Instance() {
  CPreference* store = pInstance_.load(std::memory_order_acquire);
  if (store) return *store;
  {
    StoreLockDepth depth;
    std::lock_guard<std::mutex> lock(gCreationMutex);
    if (!pInstance_.load(std::memory_order_acquire)) {
      if (destroyed_.load()) OnDeadReference();
      Create();
    }
    store = pInstance_.load(std::memory_order_acquire);
  }
  return *store;
}

void CPreference::Create() { pInstance_.store(new CPreference(), std::memory_order_release); }

void CPreference::OnDeadReference() {
  throw CPreferenceException("CPreferenceException DeadReference");
}

CPreference::CPreference() {
  if (MPCreateCriticalRegion(&listenerRegion_) != noErr) throw std::bad_alloc();
  if (MPCreateCriticalRegion(&documentRegion_) != noErr) {
    MPDeleteCriticalRegion(listenerRegion_);
    throw std::bad_alloc();
  }
  // White space inside text nodes is kept as written, for every XML text the
  // plug-in reads.
  TiXmlBase::SetCondenseWhiteSpace(false);
  try {
    DocumentLock lock(*this);
    (void)LoadAndCheckPreferenceFile();
  } catch (...) {
    MPDeleteCriticalRegion(documentRegion_);
    MPDeleteCriticalRegion(listenerRegion_);
    throw;
  }
}

CPreference::~CPreference() {
  CPreference* self = this;
  if (pInstance_.compare_exchange_strong(self, nullptr)) destroyed_.store(true);
  MPDeleteCriticalRegion(listenerRegion_);
  MPDeleteCriticalRegion(documentRegion_);
}

void Kill_CPreference_Instance() {
  std::lock_guard<std::mutex> lock(gCreationMutex);
  CPreference::destroyed_.store(true);
  delete CPreference::pInstance_.load();
}

namespace {
// Deletes the store when the library is unloaded (or the program ends).
struct Terminator {
  ~Terminator() { Kill_CPreference_Instance(); }
} gTerminator;
}  // namespace

bool CPreference::IsLoaded() {
  DocumentLock lock(*this);
  return loaded_;
}

bool CPreference::CreatePreferenceStub() {
  std::string bytes;
  fs::path seed;
  if (GetPreferenceFilePath(&seed, kLocalDomain)) {
    if (!ReadWholeFile(CBoostPathHelper::getUTF8String(seed), &bytes)) bytes.clear();
  } else {
    TiXmlDocument fresh;
    fresh.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
    TiXmlElement* root = new TiXmlElement(gRootElementName);
    root->SetAttribute("Version", 1);
    fresh.LinkEndChild(root);
    bytes = PrintDocument(fresh);
  }
  fs::path branch;
  if (bytes.empty() || !GetPreferenceFileBranch(&branch, kUserDomain)) return false;
  TiXmlDocument parsed;
  if (!ParseXmlText(bytes, &parsed)) return false;
  const std::string fileName = CBoostPathHelper::getUTF8String(branch) + PreferenceFileName;
  parsed.SetValue(fileName);
  document_ = parsed;
  return WriteFileAtomically(fileName, PrintDocument(document_));
}

bool CPreference::LoadAndCheckPreferenceFile() {
  fs::path userFile;
  if (!GetPreferenceFilePath(&userFile, kUserDomain)) {
    if (!CreatePreferenceStub() || !GetPreferenceFilePath(&userFile, kUserDomain)) return false;
  }
  const std::string fileName = CBoostPathHelper::getUTF8String(userFile);
  TiXmlDocument loaded;
  TiXmlElement* root = nullptr;
  if (LoadXmlFile(fileName, &loaded)) root = loaded.FirstChildElement(gRootElementName);
  if (!root) {
    // The user's file stays as it is; the store stays unloaded.
    QueueBox(NRV_Reverb::QVR_MESSAGE_Persistence1, fileName);
    return false;
  }
  document_ = loaded;
  root = document_.FirstChildElement(gRootElementName);

  bool added = false;
  for (int row = 0; row < kCheckedRows; ++row) {
    const KeyRow& key = gInternalPrefKeys[row];
    if (root->FirstChildElement(key.key)) continue;
    TiXmlElement* element = new TiXmlElement(key.key);
    if (key.kind == kPathKey)
      element->LinkEndChild(new TiXmlText(key.defaultText));
    else
      element->SetAttribute("Value", key.defaultInteger);
    root->LinkEndChild(element);
    added = true;
  }
  if (added) (void)SaveDocument();
  loaded_ = true;

  // The factory folder: when the stored one names no existing folder, the
  // local domain's preset folder.
  TiXmlElement* presetPath = FindElement(gMapExternalToInternalPrefKeys[kPreferencePresetPath]);
  std::string text;
  PathState state = ReadPathText(presetPath, &text);
  boost::system::error_code ec;
  if (state == kRelativePath || (state == kAbsolutePath && !fs::exists(text, ec))) {
    fs::path localBranch;
    if (GetPreferenceFileBranch(&localBranch, kLocalDomain)) {
      presetPath->FirstChild()->ToText()->SetValue(
          CBoostPathHelper::getUTF8String(localBranch) + PresetFilePathName);
      (void)SaveDocument();
    }
  }
  return true;
}

TiXmlElement* CPreference::FindElement(int row) {
  TiXmlElement* root = document_.FirstChildElement(gRootElementName);
  return root ? root->FirstChildElement(gInternalPrefKeys[row].key) : nullptr;
}

bool CPreference::SaveDocument() {
  if (fileUnreadable_) return false;
  try {
    return WriteFileAtomically(document_.ValueStr(), PrintDocument(document_));
  } catch (const std::exception&) {
    return false;
  }
}

bool CPreference::GetPreference(int index, void* value) {
  DocumentLock lock(*this);
  const KeyRow* key = RowOf(index);
  if (!loaded_ || !value || !key) return false;
  TiXmlElement* element = FindElement(gMapExternalToInternalPrefKeys[index]);
  if (!element) return false;
  if (key->kind == kIntegerKey) {
    *static_cast<int*>(value) = ReadInteger(element->Attribute("Value"));
    return true;
  }
  std::string text;
  if (ReadPathText(element, &text) != kAbsolutePath) return false;
  CBoostPathHelper::setUTF8String(*static_cast<fs::path*>(value), text);
  return true;
}

bool CPreference::SetPreference(int index, const void* value) {
  DocumentLock lock(*this);
  const KeyRow* key = RowOf(index);
  if (!loaded_ || !value || !key) return false;
  std::string pathText;
  if (key->kind == kPathKey) {
    pathText = CBoostPathHelper::getUTF8String(*static_cast<const fs::path*>(value));
    if (!IsAbsoluteText(pathText.c_str())) return false;  // only absolute folders are stored
  }
  TiXmlElement* element = FindElement(gMapExternalToInternalPrefKeys[index]);
  std::string unused;
  if (!element || (key->kind == kPathKey && ReadPathText(element, &unused) == kNoPathNode)) {
    QueueBox(NRV_Reverb::QVR_MESSAGE_Persistence2);
    return false;
  }
  if (key->kind == kIntegerKey)
    element->SetAttribute("Value", *static_cast<const int*>(value));
  else
    element->FirstChild()->ToText()->SetValue(pathText);

  NotifyListener(index, value);

  if (!SaveDocument()) {
    QueueBox(NRV_Reverb::QVR_MESSAGE_Persistence2);
    return false;
  }
  return true;
}

void CPreference::AddListener(CPreferenceListener* listener) {
  if (!listener) return;
  RegionLock lock(listenerRegion_);
  listeners_.push_back(listener);
}

void CPreference::RemoveListener(CPreferenceListener* listener) {
  if (!listener) return;
  RegionLock lock(listenerRegion_);
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void CPreference::NotifyListener(int index, const void* value) {
  // The document lock first, as everywhere: a listener may read or write
  // preferences from its callback.
  DocumentLock documentLock(*this);
  RegionLock lock(listenerRegion_);
  const std::vector<CPreferenceListener*> snapshot = listeners_;
  for (CPreferenceListener* listener : snapshot) {
    // A listener removed by an earlier callback is not called any more.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    listener->PreferenceChanged(index, value);
  }
}

void CPreference::forceReload() {
  DocumentLock lock(*this);
  if (!loaded_) return;
  const std::string fileName = document_.ValueStr();
  boost::system::error_code ec;
  if (!fs::exists(fileName, ec)) {
    // Gone: the values in memory stay and the next change writes it anew.
    fileUnreadable_ = false;
    return;
  }
  TiXmlDocument loaded;
  if (LoadXmlFile(fileName, &loaded) && loaded.FirstChildElement(gRootElementName)) {
    document_ = loaded;
    fileUnreadable_ = false;
    return;
  }
  fileUnreadable_ = true;
  QueueBox(NRV_Reverb::QVR_MESSAGE_Persistence1, fileName);
}

}  // namespace Persistence
}  // namespace Quenvale
