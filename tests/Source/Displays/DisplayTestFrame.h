// A small frame for the display tests: a headless platform with one open
// frame on a plain background, the editor's display scalings, a frame editor
// and a control listener that log what they hear, and (when an effect is
// given) pass the gestures and the displays' values on to the effect the way
// the editor does for the frequency display (146) and the reverb display (147).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "CFreqDisplay.h"
#include "CReverbDisplay.h"
#include "GUIScalingPolicys.h"
#include "HeadlessPlatform.h"
#include "LineLog.h"
#include "NRV_vst.h"
#include "ParameterTable.h"
#include "TemporaryFolders.h"
#include "VstScaling.h"
#include "vstgui.h"

namespace dtest {

using namespace VSTGUI;
using Quenvale::GUI::CFreqDisplay;
using Quenvale::GUI::CReverbDisplay;

// The editor's three display scalings, made as the editor makes them.
struct Scalings {
  using Policies = Quenvale::NRV_Reverb::GUISCALINGPOLICYS;
  Scalings() { policies.Create(); }
  ~Scalings() { policies.Destroy(); }
  Scalings(const Scalings&) = delete;
  Scalings& operator=(const Scalings&) = delete;
  const Quenvale::CVstScalingBase<float>* freq() const { return policies[Policies::kFrequency]; }  // 15 .. 20000 Hz
  const Quenvale::CVstScalingBase<float>* time() const { return policies[Policies::kTime]; }       // 0 .. 20 s
  const Quenvale::CVstScalingBase<float>* ratio() const { return policies[Policies::kRatio]; }     // 0.03 .. 5.5
  Policies policies;
};

using Log = qvtest::LineLog;

// A host callback that records what the effect tells it.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  float opt;
};
inline std::vector<HostCall>& HostCalls() {
  static std::vector<HostCall> calls;
  return calls;
}
inline VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
  HostCalls().push_back({opcode, index, opt});
  return opcode == audioMasterVersion ? 2400 : 1;
}

// The effect's preference store reads and writes only under a temporary folder.
inline qvtest::TemporaryUserFolders& UserFolders() {
  static qvtest::TemporaryUserFolders folders("qv-displays");
  return folders;
}

inline std::unique_ptr<NRV_vst> MakeEffect() {
  UserFolders();
  HostCalls().clear();
  return std::unique_ptr<NRV_vst>(new NRV_vst(&HostCallback));
}

inline float Plain(NRV_vst& effect, long tag) { return effect.GetCurrentProgram()->GetData(tag).ConvertToFloat(); }

class GestureEditor : public VSTGUIEditorInterface {
 public:
  explicit GestureEditor(Log* log) : log_(log) {}
  NRV_vst* effect = nullptr;
  void beginEdit(long index) override {
    log_->add("begin " + std::to_string(index));
    if (effect) effect->beginEdit(static_cast<VstInt32>(index));
  }
  void endEdit(long index) override {
    log_->add("end " + std::to_string(index));
    if (effect) effect->endEdit(static_cast<VstInt32>(index));
  }

 private:
  Log* log_;
};

class DisplayListener : public CControlListener {
 public:
  explicit DisplayListener(Log* log) : log_(log) {}
  NRV_vst* effect = nullptr;

  void valueChanged(CControl* control) override {
    log_->add("changed " + std::to_string(control->getTag()));
    if (!effect) return;
    Quenvale::CPreset* program = effect->GetCurrentProgram();
    auto set = [&](long tag, float plain) {
      effect->setParameterAutomated(static_cast<VstInt32>(tag),
                                    program->GetNormalizedFromData(tag, AutoType::MakeFloat(plain)));
    };
    if (control->isTypeOf("CFreqDisplay")) {
      auto* d = static_cast<CFreqDisplay*>(control);
      const float f13 = d->TranslateNormDispCoordToFreq(d->getValueTagged(13));
      const float f14 = d->TranslateNormDispCoordToFreq(d->getValueTagged(14));
      const float r12 = d->TranslateNormToRatio(d->getValueTagged(12));
      const float r11 = d->TranslateNormToRatio(d->getValueTagged(11));
      const float r10 = d->TranslateNormToRatio(d->getValueTagged(10));
      set(13, f13);
      set(14, f14);
      set(12, r12);
      set(11, r11);
      set(10, r10);
    } else if (control->isTypeOf("CReverbDisplay")) {
      auto* d = static_cast<CReverbDisplay*>(control);
      set(3, d->TranslateNormToTime(d->getValueTagged(3)));
    }
  }

 private:
  Log* log_;
};

constexpr CColor kBackground = {150, 140, 128, 255};

// An open frame of the given size on kBackground.
class DisplayFrame : public ::testing::Test {
 protected:
  explicit DisplayFrame(const CRect& size = CRect(0, 0, 320, 130))
      : guard_(&platform_), editor(&log), listener(&log) {
    frame = new CFrame(size, &editor);
    frame->setBackgroundColor(kBackground);
    EXPECT_TRUE(frame->open(nullptr));
    surface = HeadlessPlatform::getHeadlessFrame(frame);
  }
  ~DisplayFrame() override {
    if (frame) frame->close();
  }

  void connect(NRV_vst* effect) {
    editor.effect = effect;
    listener.effect = effect;
  }

  // Everything drawn again.
  void redraw() {
    frame->invalid();
    frame->idle();
  }

  // The pixel at frame coordinates, without its alpha (the frame is opaque).
  CColor color(int x, int y) const {
    const uint32_t p = surface->getPixel(x, y);
    return MakeCColor(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
  }
  bool isBackground(int x, int y) const { return color(x, y) == kBackground; }

  // Writes the frame as name.png into the folder named by QV_DISPLAY_PNG_DIR,
  // when set, enlarged QV_DISPLAY_PNG_SCALE times (whole pixels kept sharp).
  void savePng(const std::string& name) const {
    const char* dir = std::getenv("QV_DISPLAY_PNG_DIR");
    if (!dir) return;
    const char* scaleText = std::getenv("QV_DISPLAY_PNG_SCALE");
    const int scale = scaleText ? std::max(1, std::atoi(scaleText)) : 1;
    cairo_surface_t* big = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surface->getWidth() * scale,
                                                      surface->getHeight() * scale);
    cairo_t* cr = cairo_create(big);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface->getSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(big, (std::string(dir) + "/" + name + ".png").c_str());
    cairo_surface_destroy(big);
  }

 private:
  HeadlessPlatform platform_;
  ScopedPlatform guard_;

 protected:
  Log log;
  Scalings scalings;
  GestureEditor editor;
  DisplayListener listener;
  CFrame* frame = nullptr;
  HeadlessFrame* surface = nullptr;
};

}  // namespace dtest
