// Shared pieces of the chunk tests: temporary user folders, a recorder of the
// message boxes, preset files made byte by byte, and snapshots of an
// effect's programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "CPreference.h"
#include "EffectSnapshot.h"
#include "FxpFile.h"
#include "FxpTestBytes.h"
#include "NRV_vst.h"
#include "ParameterTable.h"
#include "PreferenceTestSupport.h"
#include "QVRMessage.h"
#include "TemporaryFolders.h"
#include "Unprivileged.h"

namespace chunktest {

namespace fs = boost::filesystem;
namespace QP = Quenvale::Persistence;
namespace NR = Quenvale::NRV_Reverb;

inline std::string MessageText(NR::QVR_MESSAGE n, std::string const& name = std::string()) {
  std::string text;
  NR::DecryptQVRString(n, &text);
  if (!name.empty()) NR::ReplaceQVRString(name, &text);
  return text;
}

using fxpbytes::FxpBytes;
using fxpbytes::PutBE;
using fxpbytes::RawHeader;

inline void WriteBytes(fs::path const& file, std::string const& bytes) { preftest::WriteFile(file.string(), bytes); }

using qvtest::ChunkOf;

inline int SetChunkText(NRV_vst& effect, std::string const& text, bool isPreset) {
  std::vector<char> copy(text.begin(), text.end());
  return effect.setChunk(copy.empty() ? nullptr : copy.data(), VstInt32(copy.size()), isPreset);
}

// Every value of the edit buffer, exactly, and the whole bank as text.
using qvtest::Snapshot;
using qvtest::Take;

inline float Value(NRV_vst& effect, long tag) { return effect.GetCurrentProgram()->GetData(tag).ConvertToFloat(); }

// Agreement to the 6 significant digits the chunk carries.
inline ::testing::AssertionResult SixDigits(float expected, float actual) {
  float const tolerance = std::fabs(expected) * 1e-5f + 1e-30f;
  if (std::fabs(expected - actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected << " vs " << actual;
}

// Temporary folders for the preference store, the user folder and preset
// files, and a recorder of every message box. Effects made in a test read
// only these folders. The store keeps the file it first read for the whole
// process, so one set of XDG folders serves every test of the binary; each
// test gets its own folders below it and sets the preferences it relies on.
class ChunkFixture : public ::testing::Test {
 protected:
  ChunkFixture() {
    preftest::TemporaryFolders& shared = SharedFolders();
    root = qvtest::MakeTemporaryFolder("test", shared.path());
    user = root / "user presets";
    files = root / "files";
    fs::create_directories(user);
    fs::create_directories(files);
    QP::CPreference::Instance().forceReload();
    SetPreference(QP::kPreferenceIgnoreDryWet, 0);
    SetPreference(QP::kPreferenceIgnoreBitDepth, 0);
    EXPECT_TRUE(QP::CPreference::Instance().SetPreference(QP::kPreferenceUserPath, &user));
    recorder.boxes.clear();
  }
  ~ChunkFixture() override {
    boost::system::error_code ec;
    fs::permissions(files, fs::owner_all, ec);
    fs::remove_all(root, ec);
  }
  static preftest::TemporaryFolders& SharedFolders() {
    static preftest::TemporaryFolders* const folders = [] {
      auto* f = new preftest::TemporaryFolders();
      f->writeUserFile("<QuenvaleReverbPreference />\n");
      return f;
    }();
    static int const removedAtExit = std::atexit([] { delete folders; });
    (void)removedAtExit;
    return *folders;
  }
  std::unique_ptr<NRV_vst> MakeEffect() { return std::unique_ptr<NRV_vst>(new NRV_vst(nullptr)); }
  void SetPreference(int index, int value) { EXPECT_TRUE(QP::CPreference::Instance().SetPreference(index, &value)); }
  // The boxes with the given header message.
  std::vector<preftest::ShownBox> Boxes(NR::QVR_MESSAGE header) const {
    std::vector<preftest::ShownBox> out;
    for (auto const& b : recorder.boxes)
      if (b.header == MessageText(header)) out.push_back(b);
    return out;
  }
  // What a permission case run as another user needs: the shared folders
  // (the preference file) and this test's own.
  std::vector<std::string> UnprivilegedFolders() const { return {SharedFolders().path()}; }

  preftest::BoxRecorder recorder;
  fs::path root;
  fs::path user;
  fs::path files;
};

}  // namespace chunktest
