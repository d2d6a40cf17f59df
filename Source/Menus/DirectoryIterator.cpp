/*
 * Steps forwards and backwards through the files of several folder trees, kept as one flat list
 * that is read from disk only as far as needed. The list starts with unread folders;
 * evaluateIterator replaces the one at the position by its content until a file is reached.
 * setCurrentPath only notes a path, and the next step first moves onto it through syncCurrentPath.
 * The initial folders must be set before stepping, and the extension and file check before a
 * folder is read, as content already listed is not filtered again.
 */
#include "DirectoryIterator.h"

#include <cstdio>
#include <iterator>
#include <list>

#include <boost/filesystem/operations.hpp>

#include "PathContainsPath.h"
#include "PresetFolderListing.h"

namespace fs = boost::filesystem;

namespace Quenvale {
namespace GUI {

namespace {

class DirectoryIteratorImplementation : public DirectoryIterator {
 public:
  void Reset() override;
  bool getPrevious(fs::path* file) override;
  bool getNext(fs::path* file) override;
  void setInitialDirectories(std::vector<fs::path> const& folders) override;
  bool setCurrentPath(fs::path const& file) override;
  void setValidExtension(std::string const& extension) override { m_ValidExtension = extension; }
  std::string validExtension() override { return m_ValidExtension; }
  void setFileCheckFunc(FileCheckFunc check) override { m_FileCheck = check; }
  void dump() override;

 private:
  typedef std::list<Entry> Entries;

  // The content of an unread folder: its subfolders (unread), then its files.
  Entries createEventListFromEntry(Entry const& folder) const;
  // From the position on: the first file, reading folders in place.
  bool evaluateIterator(fs::path* file);
  // Brings the position onto the current path.
  void syncCurrentPath();

  std::vector<fs::path> m_InitialDirectories;
  Entries m_Entries;
  Entries::iterator m_Position = m_Entries.end();
  FileCheckFunc m_FileCheck = nullptr;
  bool m_AtStart = true;
  fs::path m_CurrentPath;
  // Set when the path or the list has changed, so that the search runs once, at the next step, and
  // not in the setter.
  bool m_Sync = false;
  std::string m_ValidExtension;
};

// Discards all that was expanded, so the folders will be read from disk anew.
void DirectoryIteratorImplementation::Reset() {
  m_Entries.clear();
  for (fs::path const& folder : m_InitialDirectories) m_Entries.push_back(Entry{Entry::kNotEvaluated, folder});
  m_Position = m_Entries.begin();
  m_Sync = true;
}

void DirectoryIteratorImplementation::setInitialDirectories(std::vector<fs::path> const& folders) {
  m_InitialDirectories = folders;
  Reset();
}

bool DirectoryIteratorImplementation::setCurrentPath(fs::path const& file) {
  // False means nothing changed, and that includes a path that is already the current one.
  if (m_Entries.empty() || file == m_CurrentPath) return false;
  boost::system::error_code ec;
  if (!fs::exists(file, ec) || ec) return false;
  m_CurrentPath = file;
  m_Sync = true;
  return true;
}

DirectoryIteratorImplementation::Entries DirectoryIteratorImplementation::createEventListFromEntry(
    Entry const& folder) const {
  Entries content;
  PresetFolderListing listing;
  // An unreadable folder counts as empty, and evaluateIterator then drops it from the list.
  if (!ListPresetFolder(folder.path, m_ValidExtension, m_FileCheck, &listing)) return content;
  for (fs::path const& sub : listing.folders) content.push_back(Entry{Entry::kNotEvaluated, sub});
  for (fs::path const& file : listing.files) content.push_back(Entry{Entry::kFile, file});
  return content;
}

// Given folders A and B, with A holding an empty folder S and a file x, the list goes from A, B to
// S, x, B and then to x, B, and x is returned. False means no file was left and the position is at
// the end.
bool DirectoryIteratorImplementation::evaluateIterator(fs::path* file) {
  while (m_Position != m_Entries.end()) {
    if (m_Position->state == Entry::kFile) {
      *file = m_Position->path;
      return true;
    }
    Entries content = createEventListFromEntry(*m_Position);
    // Erasing ends the old position, so it must be set again on both paths below.
    Entries::iterator const next = m_Entries.erase(m_Position);
    if (content.empty()) {
      m_Position = next;
      continue;
    }
    Entries::iterator const first = content.begin();  // stays valid across the splice
    m_Entries.splice(next, content);
    m_Position = first;
  }
  return false;
}

void DirectoryIteratorImplementation::syncCurrentPath() {
  m_Sync = false;
  if (m_Entries.empty()) return;
  boost::system::error_code ec;
  if (!fs::exists(m_CurrentPath, ec) || ec) return;
  // For a file this tests its size, so a file of zero length is not searched for.
  bool const empty = fs::is_empty(m_CurrentPath, ec);
  if (ec || empty) return;
  m_Position = m_Entries.begin();
  fs::path found;
  // Searches from the front and expands each folder it meets on the way, so a path late in the
  // list causes many folders to be read.
  while (evaluateIterator(&found)) {
    if (pathEqualsPath(found, m_CurrentPath)) {
      // The position stays on the found file, and with the start flag off getNext moves past it
      // and does not return it again.
      m_AtStart = false;
      return;
    }
    ++m_Position;
  }
  m_Position = m_Entries.begin();
}

bool DirectoryIteratorImplementation::getNext(fs::path* file) {
  if (m_Entries.empty() || !file) return false;
  if (m_Sync) syncCurrentPath();
  if (m_AtStart) {
    m_AtStart = false;
    // The first step returns the file at the position itself; later ones move on before they look.
    return evaluateIterator(file);
  }
  if (m_Position == m_Entries.end()) return false;
  ++m_Position;
  if (m_Position == m_Entries.end()) {
    // Goes back to the last entry, so further calls keep returning false and getPrevious can still
    // step back from there.
    m_Position = std::prev(m_Entries.end());
    return false;
  }
  return evaluateIterator(file);
}

bool DirectoryIteratorImplementation::getPrevious(fs::path* file) {
  if (m_Entries.empty() || !file) return false;
  if (m_Sync) syncCurrentPath();
  if (m_Entries.empty() || m_Position == m_Entries.begin()) return false;
  --m_Position;
  // The entry stepped back to may be an unread folder, which is then expanded in place and gives
  // its first file.
  return evaluateIterator(file);
}

void DirectoryIteratorImplementation::dump() {
  std::printf("DirectoryIterator: %zu entries, current \"%s\"%s%s\n", m_Entries.size(), m_CurrentPath.c_str(),
              m_AtStart ? ", at start" : "", m_Sync ? ", to sync" : "");
  for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
    std::printf("%c %s %s\n", it == m_Position ? '>' : ' ', it->state == Entry::kFile ? "file  " : "folder",
                it->path.c_str());
}

}  // namespace

// Nothing here keeps the pointer, so the caller owns the new object.
DirectoryIterator* DirectoryIterator::createInstance() { return new DirectoryIteratorImplementation(); }

}  // namespace GUI
}  // namespace Quenvale
