// A temporary factory folder and user folder for the walker and menu tests:
// nested folders, an empty folder, hidden files and folders, a folder link
// that loops back, a FIFO, files of other names and damaged .fxp files.
//
//   factory/A/a1.fxp, factory/A/a2.fxp, factory/f1.fxp
//   factory/.hidden.fxp, factory/.hiddenfolder/h.fxp (hidden)
//   factory/loop -> factory (a folder link), factory/fifo.fxp (a FIFO)
//   factory/notes.txt, factory/upper.FXP, factory/z.fx (other names)
//   factory/damaged.fxp, factory/foreign.fxp (not presets of this effect)
//   user/sub/s1.fxp, user/empty/, user/u1.fxp
//
// Every folder is listed in name order: subfolders, then files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "FileText.h"
#include "FxpFile.h"
#include "TemporaryFolders.h"

namespace presettree {

namespace fs = boost::filesystem;

// A preset file as the writer makes it, named after its stem.
inline void WritePreset(fs::path const& file) {
  std::string const chunk = "<QuenvaleDocument><QuenvaleReverb><Preset name=\"" + file.stem().string() +
                            "\"/></QuenvaleReverb></QuenvaleDocument>";
  if (Quenvale::Persistence::WriteFxpFile(file, chunk, file.stem().string()) != Quenvale::Persistence::kFxpWriteOK)
    std::abort();
}

// A folder whose entries are made out of order: subfolders "ddd", "Bbb" and
// "aaa" with one preset "x" each, and presets whose names differ in case and
// in numbers. The titles of its menu and its walk, in the order both must
// list them: folders first, then files, each by name without case, with
// numbers by value.
struct NameOrderFolder {
  std::vector<std::string> titles;
  std::vector<fs::path> walk;
};

inline NameOrderFolder MakeNameOrderFolder(fs::path const& folder) {
  for (char const* sub : {"ddd", "Bbb", "aaa"}) {
    std::filesystem::create_directories((folder / sub).string());
    WritePreset(folder / sub / "x.fxp");
  }
  for (char const* name : {"take 10", "hhh", "Take 9", "take 1", "AAA2", "take 02"})
    WritePreset(folder / (std::string(name) + ".fxp"));
  NameOrderFolder order;
  for (char const* sub : {"aaa", "Bbb", "ddd"}) {
    order.titles.push_back(sub);
    order.walk.push_back(folder / sub / "x.fxp");
  }
  for (char const* name : {"AAA2", "hhh", "take 1", "take 02", "Take 9", "take 10"}) {
    order.titles.push_back(name);
    order.walk.push_back(folder / (std::string(name) + ".fxp"));
  }
  return order;
}

class PresetTree {
 public:
  PresetTree() : folder_("presettree"), root(folder_.path()), factory(root / "factory"), user(root / "user") {
    create(factory / "A");
    create(factory / ".hiddenfolder");
    create(user / "sub");
    create(user / "empty");
    WritePreset(factory / "A" / "a1.fxp");
    WritePreset(factory / "A" / "a2.fxp");
    WritePreset(factory / "f1.fxp");
    WritePreset(factory / ".hidden.fxp");
    WritePreset(factory / ".hiddenfolder" / "h.fxp");
    WritePreset(factory / "upper.FXP");
    WritePreset(factory / "z.fx");
    WritePreset(factory / "notes.txt");
    qvtest::WriteFile((factory / "damaged.fxp").string(), std::string("CcnK\0\0\0\0garbage", 16));
    std::string foreign = "CcnK";
    foreign += std::string(4, '\0') + "FPCh" + std::string(4, '\0') + "XXXX";
    qvtest::WriteFile((factory / "foreign.fxp").string(), foreign + std::string(60, '\0'));
    if (::symlink(factory.c_str(), (factory / "loop").c_str()) != 0) std::abort();
    if (::mkfifo((factory / "fifo.fxp").c_str(), 0600) != 0) std::abort();
    WritePreset(user / "sub" / "s1.fxp");
    WritePreset(user / "u1.fxp");
  }

  // The two files of A in the order the walk meets them.
  std::vector<fs::path> AFiles() const { return {factory / "A" / "a1.fxp", factory / "A" / "a2.fxp"}; }

  // The whole walk: A's files, f1, then the user folder's sub/s1 and u1.
  std::vector<fs::path> Walk() const {
    std::vector<fs::path> walk = AFiles();
    walk.push_back(factory / "f1.fxp");
    walk.push_back(user / "sub" / "s1.fxp");
    walk.push_back(user / "u1.fxp");
    return walk;
  }

 private:
  static void create(fs::path const& folder) { std::filesystem::create_directories(folder.string()); }

  qvtest::TemporaryFolder folder_;

 public:
  fs::path const root;
  fs::path const factory;
  fs::path const user;
};

}  // namespace presettree
