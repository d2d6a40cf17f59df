// An effect with its editor window open on the headless back end, the
// preferences in a folder of their own, and the host's calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CPreference.h"
#include "EffectTestSupport.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "TemporaryFolders.h"
#include "vstgui.h"

namespace mainpage {

namespace NR = Quenvale::NRV_Reverb;
namespace QP = Quenvale::Persistence;
using NR::MAINCONTROLS;

// One set of user folders for the binary (the store keeps the file it read first).
inline qvtest::TemporaryUserFolders& Folders() {
  static auto* folders = new qvtest::TemporaryUserFolders("qv-mainpage");
  return *folders;
}

inline void SetIntPreference(int index, int value) {
  EXPECT_TRUE(QP::CPreference::Instance().SetPreference(index, &value));
}

class OpenEditor : public ::testing::Test {
 protected:
  OpenEditor() : guard(&platform) {
    Folders();
    QP::CPreference::Instance().forceReload();
    SetIntPreference(QP::kPreferenceKnobMode, VSTGUI::kLinearMode);
    SetIntPreference(QP::kPreferenceMouseWheelEnable, 1);
    SetIntPreference(QP::kPreferenceLevelMeterEnable, 1);
    SetIntPreference(QP::kPreferenceFlipShift, 0);
    fxtest::Host::reset();
    effect = std::make_unique<NRV_vst>(&fxtest::Host::callback);
    editor = dynamic_cast<NR::NRVEditor*>(effect->getEditor());
  }
  ~OpenEditor() override {
    if (effect) effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f);
    effect.reset();
  }

  void open() {
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(effect->dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f), 1);
    surface = VSTGUI::HeadlessPlatform::getHeadlessFrame(editor->getFrame());
    ASSERT_NE(surface, nullptr);
    fxtest::Host::reset();
  }
  void close() { effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f); }

  // Moves the toolkit's clock; the editor's timer runs its idle on the way.
  void advance(uint64_t ms) { platform.getRunLoop().advance(ms); }
  // Draws the whole window again.
  void render() {
    NR::InvalidateFrame(editor->getFrame());
    editor->getFrame()->idle();
  }

  VSTGUI::CControl* control(std::size_t slot) const { return editor->getMainControls()[slot]; }
  Quenvale::CPreset& program() { return *effect->GetCurrentProgram(); }
  float plain(long tag) { return program().GetData(tag).ConvertToFloat(); }
  float norm(long tag) { return program().GetNormalized(tag); }
  float normOf(long tag, float plainValue) {
    return program().GetNormalizedFromData(tag, AutoType::MakeFloat(plainValue));
  }
  std::string text(long tag, std::string const& separator = "") {
    return program().GetDisplayAndLabel(tag, separator);
  }
  // Sets a parameter from its plain value as a host would.
  void setPlain(long tag, float value) { effect->setParameter(tag, normOf(tag, value)); }

  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform guard;
  int hostWindow = 0;
  std::unique_ptr<NRV_vst> effect;
  NR::NRVEditor* editor = nullptr;
  VSTGUI::HeadlessFrame* surface = nullptr;
};

}  // namespace mainpage
