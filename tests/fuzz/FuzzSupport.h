// Shared by the chunk fuzz targets: temporary XDG folders (never the real
// home), a silent message box, seed files, and a snapshot of an effect.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "CMessageBoxPlatform.h"
#include "NRV_vst.h"
#include "../support/EffectSnapshot.h"
#include "../support/TemporaryFolders.h"

namespace qvfuzz {

namespace fs = boost::filesystem;

// Points XDG_CONFIG_HOME, XDG_DATA_DIRS and HOME at a fresh temporary
// folder, removed at exit, and answers it.
inline fs::path UseTemporaryFolders() {
  static qvtest::TemporaryUserFolders const folders("qv-fuzz");
  // Message boxes are counted, not shown.
  Quenvale::GUI::SetMessageBoxPresenter([](std::string const&, std::string const&) { return 0; });
  return folders.path();
}

// Writes each seed as a file into $QV_FUZZ_SEED_DIR, when it is set.
inline void WriteSeeds(std::vector<std::string> const& seeds) {
  char const* dir = std::getenv("QV_FUZZ_SEED_DIR");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  int n = 0;
  for (auto const& seed : seeds) {
    std::ofstream out((fs::path(dir) / ("seed-" + std::to_string(n++))).string(), std::ios::binary | std::ios::trunc);
    out.write(seed.data(), std::streamsize(seed.size()));
  }
}

// Start tags nested depth times, and the chunk document around them: far
// deeper than any reader takes, as deep as a recursive parser never survives.
inline std::string DeeplyNested(int depth, std::string const& open = "<a>") {
  std::string text;
  text.reserve(open.size() * std::size_t(depth));
  for (int i = 0; i < depth; ++i) text += open;
  return text;
}

using qvtest::ChunkOf;
using qvtest::Snapshot;
using qvtest::Take;

}  // namespace qvfuzz
