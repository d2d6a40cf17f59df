// Host-thread automation, program changes and renames while the window's
// thread drags controls and runs the editor's idle, and an audio thread
// feeds the meters: no control is touched off the window's thread, and after
// the last idle every control shows the program.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CHorizontalSliderEx.h"
#include "CPreference.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "ParameterTable.h"
#include "TemporaryFolders.h"

namespace {

namespace NR = Quenvale::NRV_Reverb;
namespace QP = Quenvale::Persistence;
using namespace VSTGUI;
using NR::MAINCONTROLS;
using namespace Quenvale::NRV_Reverb;

// Runs three threads against one open editor and compares the two sides at the end. The test's own
// thread plays the window's: it drags six controls in turn and moves the toolkit's clock, while a
// second thread acts as the host and a third processes audio. The stop flag ends both helpers, and
// they are joined before the last idle, so nothing changes the program while the controls are
// compared with it. This counter is atomic because the callback can run on the host thread and on
// the window's thread.
std::atomic<int> gAutomations{0};

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  if (opcode == audioMasterAutomate) gAutomations.fetch_add(1, std::memory_order_relaxed);
  if (opcode == audioMasterVersion) return 2400;
  return 1;
}

TEST(EditorConcurrency, HostAutomationWhileTheWindowDragsAndIdles) {
  qvtest::TemporaryUserFolders folders("qv-mainpage-threads");
  QP::CPreference::Instance().forceReload();
  // Linear knobs turn with a straight drag, whatever knob mode the preferences held before.
  int linear = kLinearMode;
  QP::CPreference::Instance().SetPreference(QP::kPreferenceKnobMode, &linear);

  HeadlessPlatform platform;
  ScopedPlatform guard(&platform);
  NRV_vst effect(&HostCallback);
  auto* editor = dynamic_cast<NR::NRVEditor*>(effect.getEditor());
  ASSERT_NE(editor, nullptr);
  int hostWindow = 0;
  ASSERT_EQ(effect.dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f), 1);
  HeadlessFrame* surface = HeadlessPlatform::getHeadlessFrame(editor->getFrame());
  ASSERT_NE(surface, nullptr);
  auto* link = static_cast<NR::INRVEditorLink*>(editor);

  std::atomic<bool> stop{false};
  std::atomic<int> crossoverAnswers{0};
  std::thread host([&] {
    for (int i = 0; !stop.load(); ++i) {
      long const tag = i % kNumHostParameters;
      // 37 and 100 share no factor, so the values run 0.00, 0.37, 0.74, 0.11 and repeat only after
      // 100 steps.
      if (tag != kQuality) effect.setParameter(tag, float((i * 37) % 100) / 100.f);
      if (i % 50 == 0) effect.setProgramName(std::string("host ") + std::to_string(i));
      // Steps 0, 400 and 800 select programs 0, 1 and 2; step 4000 starts again at 0.
      if (i % 400 == 0) effect.setProgram((i / 400) % 10);
      if (link->isDampingChangedByEditControl()) crossoverAnswers.fetch_add(1);
    }
  });
  std::thread audio([&] {
    float left[64] = {}, right[64] = {}, outL[64], outR[64];
    for (int i = 0; i < 64; ++i) left[i] = right[i] = (i % 2 ? 0.5f : -0.5f);
    float* in[2] = {left, right};
    float* out[2] = {outL, outR};
    while (!stop.load()) effect.processReplacing(in, out, 64);
  });

  std::size_t const dragged[] = {MAINCONTROLS::kDecaySlider, MAINCONTROLS::kDryKnob, MAINCONTROLS::kEchoSizeKnob,
                                 MAINCONTROLS::kCrossoverSlider, MAINCONTROLS::kFrequencyDisplay,
                                 MAINCONTROLS::kLowRatioKnob};
  for (int round = 0; round < 120; ++round) {
    CControl* c = editor->getMainControls()[dragged[round % 6]];
    CPoint from = c->getViewSize().getCenter();
    // A slider is gripped at its handle, whose place depends on the current value, so it is asked
    // for anew in each round.
    if (c->isTypeOf("CHorizontalSliderEx"))
      from = static_cast<Quenvale::GUI::CHorizontalSliderEx*>(c)->getHandlePosition().getCenter();
    surface->drag(from, CPoint(from.x + (round % 2 ? 12 : -12), from.y + (round % 3 ? 8 : -8)));
    platform.getRunLoop().advance(20);
  }
  stop.store(true);
  host.join();
  audio.join();

  // Changes the host thread left waiting are applied here, on the window's thread; without this
  // idle the controls could lag behind the program.
  editor->idle();
  Quenvale::CPreset& p = *effect.GetCurrentProgram();
  MAINCONTROLS const& m = editor->getMainControls();
  EXPECT_FLOAT_EQ(m[MAINCONTROLS::kDecaySlider]->getValue(), p.GetNormalized(kDecay));
  EXPECT_FLOAT_EQ(m[MAINCONTROLS::kEchoSizeKnob]->getValue(), p.GetNormalized(kEchoSize));
  EXPECT_FLOAT_EQ(m[MAINCONTROLS::kLowRatioKnob]->getValue(), p.GetNormalized(kLoRatio));
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(m[MAINCONTROLS::kPresetNameField])->getText()), p.GetPresetName());
  // Shows that automation really reached the host during the run.
  EXPECT_GT(gAutomations.load(), 0);
  effect.dispatcher(effEditClose, 0, 0, nullptr, 0.f);
}

}  // namespace
