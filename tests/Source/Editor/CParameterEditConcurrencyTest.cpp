// Host automation on a thread of its own while the window's thread idles: the
// panel is touched only on the window's thread and shows the last value.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "CParameterEdit.h"
#include "EffectTestSupport.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"

using namespace VSTGUI;
using namespace Quenvale::NRV_Reverb;

namespace {

TEST(ParameterEditThreads, HostChangesOnAnotherThreadReachThePanelAtIdle) {
  HeadlessPlatform platform;
  ScopedPlatform guard(&platform);
  fxtest::Host::reset();
  auto effect = std::make_unique<NRV_vst>(&fxtest::Host::callback);
  auto* editor = dynamic_cast<NRVEditor*>(effect->getEditor());
  ASSERT_NE(editor, nullptr);
  int hostWindow = 0;
  ASSERT_EQ(effect->dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f), 1);
  CParameterEdit* panel = editor->getParameterEdit();
  ASSERT_NE(panel, nullptr);
  panel->EditParameter(kPredelay);

  constexpr int kSteps = 2000;
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 1; i <= kSteps; ++i) effect->setParameter(kPredelay, float(i) / kSteps * 0.5f);
    done = true;
  });
  while (!done) platform.getRunLoop().advance(NRVEditor::kTimerFireTime);  // the editor timer runs idle
  host.join();
  platform.getRunLoop().advance(NRVEditor::kTimerFireTime);  // the editor timer runs idle
  std::string expected;
  {
    NRV_vst::CParameterLock lock(*effect);
    expected = effect->GetCurrentProgram()->GetDisplay(kPredelay);
  }
  EXPECT_EQ(panel->getValueField()->getText(), expected);
  EXPECT_NE(expected, "0");
  effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f);
}

}  // namespace
