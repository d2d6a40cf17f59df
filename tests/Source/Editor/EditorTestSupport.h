// Shared pieces of the editor tests: user folders under a temporary folder,
// a host that records its callbacks, a headless platform that remembers the
// view types it was asked for, and a fixture with an effect and its editor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CPreference.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "NRV_vst.h"
#include "TemporaryFolders.h"

namespace edtest {

inline qvtest::TemporaryUserFolders gFolders("qv-editor");

struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
};

struct Host {
  static std::vector<HostCall>& calls() {
    static std::vector<HostCall> c;
    return c;
  }
  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    calls().push_back({opcode, index});
    return opcode == audioMasterVersion ? 2400 : 1;
  }
  static int count(VstInt32 opcode, VstInt32 index) {
    int n = 0;
    for (HostCall const& c : calls()) n += c.opcode == opcode && c.index == index;
    return n;
  }
};

// Headless, and records the view type of every frame asked for; refuses
// every frame while refuse is set.
class RecordingPlatform : public VSTGUI::HeadlessPlatform {
 public:
  bool refuse = false;
  std::vector<VSTGUI::PlatformType> types;
  VSTGUI::IPlatformFrame* createFrame(VSTGUI::IPlatformFrameCallback* frame, const VSTGUI::CRect& size,
                                      void* parent, VSTGUI::PlatformType type) override {
    types.push_back(type);
    if (refuse) return nullptr;
    return HeadlessPlatform::createFrame(frame, size, parent, type);
  }
};

inline void SetIntPreference(int index, int value) {
  Quenvale::Persistence::CPreference::Instance().SetPreference(index, &value);
}

// The preferences the editor reads, back at their defaults.
inline void ResetPreferences() {
  namespace P = Quenvale::Persistence;
  SetIntPreference(P::kPreferenceKnobMode, 2);
  SetIntPreference(P::kPreferenceMouseWheelEnable, 1);
  SetIntPreference(P::kPreferenceLevelMeterEnable, 1);
  SetIntPreference(P::kPreferenceFlipShift, 0);
  SetIntPreference(P::kPreferenceIgnoreDryWet, 0);
  SetIntPreference(P::kPreferenceIgnoreBitDepth, 0);
}

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::calls().clear();
    effect = std::make_unique<NRV_vst>(&Host::callback);
    ResetPreferences();
  }
  void TearDown() override { effect.reset(); }

  Quenvale::NRV_Reverb::NRVEditor* editor() const {
    return dynamic_cast<Quenvale::NRV_Reverb::NRVEditor*>(effect->getEditor());
  }
  bool Open() { return effect->dispatcher(effEditOpen, 0, 0, &parent, 0.f) == 1; }
  void Close() { effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f); }
  VSTGUI::HeadlessFrame* Surface() const {
    return VSTGUI::HeadlessPlatform::getHeadlessFrame(editor()->getEditorFrame());
  }
  // Redraws what changed and answers the pixel's red, green and blue.
  struct Rgb {
    int r, g, b;
  };
  Rgb Pixel(int x, int y) {
    editor()->getEditorFrame()->idle();
    uint32_t const p = Surface()->getPixel(x, y);
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
  }
  // Pixels in the rectangle darker than the given level (all channels).
  int DarkPixels(int left, int top, int right, int bottom, int level) {
    editor()->getEditorFrame()->idle();
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        uint32_t const p = Surface()->getPixel(x, y);
        n += int((p >> 16) & 255) < level && int((p >> 8) & 255) < level && int(p & 255) < level;
      }
    return n;
  }

  RecordingPlatform platform;
  VSTGUI::ScopedPlatform scoped{&platform};
  std::unique_ptr<NRV_vst> effect;
  int parent = 0;
};

}  // namespace edtest
