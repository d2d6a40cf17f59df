// The walk of the previous and next preset buttons: every preset file below
// the initial folders (the factory folder, then the user folder), one file
// per step, depth first. A folder is read the first time the walk reaches
// it, and its content takes its place: at every level the subfolders come
// first, then the files, each in name order (NameLess, the order of the file
// menus). The walker also knows the preset file loaded last and continues
// from there.
//
// Listed are visible entries only (names not starting with '.'): regular
// files (also through a link to one) whose name ends in the valid extension
// and that pass the file check, and real folders. Links to folders are not
// followed, so no walk runs in a circle.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace Quenvale {
namespace GUI {

typedef bool (*FileCheckFunc)(boost::filesystem::path const& file);

struct Entry {
  enum State { kFile = 0, kNotEvaluated = 2 };
  int state;
  boost::filesystem::path path;
};

class DirectoryIterator {
 public:
  // A new walker, owned by the caller.
  static DirectoryIterator* createInstance();

  virtual ~DirectoryIterator() = default;

  // Drops everything read so far and starts again at the first initial
  // folder; the current path is kept, so the next step continues after it.
  virtual void Reset() = 0;
  // The previous or next preset file; false when there is none (nothing is
  // written then).
  virtual bool getPrevious(boost::filesystem::path* file) = 0;
  virtual bool getNext(boost::filesystem::path* file) = 0;
  // Stores the folders and resets the walk.
  virtual void setInitialDirectories(std::vector<boost::filesystem::path> const& folders) = 0;
  // The preset file loaded last. False, with nothing changed, before the
  // initial folders are set, for the path already known and for a path that
  // does not exist.
  virtual bool setCurrentPath(boost::filesystem::path const& file) = 0;
  // The ending a file name must have (case counts; empty: any name).
  virtual void setValidExtension(std::string const& extension) = 0;
  virtual std::string validExtension() = 0;
  // An extra test every file must pass (null: none).
  virtual void setFileCheckFunc(FileCheckFunc check) = 0;
  // Writes the entries to standard output, for diagnosis.
  virtual void dump() = 0;
};

}  // namespace GUI
}  // namespace Quenvale
