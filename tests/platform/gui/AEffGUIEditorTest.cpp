// The VST editor binding: rectangle, shared knob mode, ticks, idle redraw,
// and edit gestures of the frame's controls reaching the host.
#include <gtest/gtest.h>

#include <vector>

#include "AEffGUIEditor.h"
#include "HeadlessPlatform.h"
#include "audioeffectx.h"
#include "vstgui.h"

namespace {

// Global because hostCallback is a plain function with no object to write into. The test empties
// it right before the gesture it counts.
std::vector<std::pair<VstInt32, VstInt32>> gHostCalls;  // opcode, index

// Records the call before answering it. A version query gets 2400, any other opcode 1.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
  gHostCalls.emplace_back(opcode, index);
  return opcode == audioMasterVersion ? 2400 : 1;
}

class TestEffect : public AudioEffectX {
 public:
  TestEffect() : AudioEffectX(hostCallback, 1, 8) {}
  void processReplacing(float**, float**, VstInt32) override {}
};

class TestEditor : public AEffGUIEditor {
 public:
  // The size is set here and not in open(), because the test asks getRect() for it before opening
  // the editor.
  explicit TestEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
    rect.right = 120;
    rect.bottom = 80;
  }
  bool open(void* parent) override {
    AEffGUIEditor::open(parent);
    frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 120, 80), this);
    if (!frame->open(parent)) return false;
    // With no listener on the knob, its edit gestures can reach the host only by way of the frame
    // and this editor. Tag 7 comes back as the parameter index.
    knob = new VSTGUI::CKnob(VSTGUI::CRect(10, 10, 50, 50), nullptr, 7, nullptr, nullptr);
    frame->addView(knob);
    return true;
  }
  void close() override {
    // The frame is closed before the base class, and the pointer is cleared so that a second
    // close() skips it.
    if (frame) frame->close();
    frame = nullptr;
    AEffGUIEditor::close();
  }
  VSTGUI::CKnob* knob = nullptr;
};

TEST(AEffGUIEditor, BindsTheFrameToTheEffect) {
  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform guard(&platform);
  TestEffect effect;
  auto* editor = new TestEditor(&effect);
  effect.setEditor(editor);

  ERect* r = nullptr;
  ASSERT_TRUE(editor->getRect(&r));
  EXPECT_EQ(r->right, 120);
  EXPECT_EQ(r->bottom, 80);

  EXPECT_TRUE(editor->setKnobMode(VSTGUI::kLinearMode));
  // Built without an effect and never opened, so the mode it reports can only come from state
  // shared between editors.
  TestEditor other(nullptr);
  EXPECT_EQ(other.getKnobMode(), VSTGUI::kLinearMode) << "one mode for every editor";

  // Only the address matters: it stands in for a window handle and must come back unchanged from
  // getSystemWindow().
  int parent = 0;
  ASSERT_TRUE(editor->open(&parent));
  EXPECT_EQ(editor->getSystemWindow(), &parent);
  VSTGUI::HeadlessFrame* surface = VSTGUI::HeadlessPlatform::getHeadlessFrame(editor->getFrame());
  ASSERT_NE(surface, nullptr);

  gHostCalls.clear();
  surface->drag(VSTGUI::CPoint(30, 40), VSTGUI::CPoint(30, 20));
  // Exactly two calls: the change of value itself adds none, as the knob has no listener to pass
  // it on.
  ASSERT_EQ(gHostCalls.size(), 2u);
  EXPECT_EQ(gHostCalls[0], std::make_pair(VstInt32(audioMasterBeginEdit), VstInt32(7)));
  EXPECT_EQ(gHostCalls[1], std::make_pair(VstInt32(audioMasterEndEdit), VstInt32(7)));
  EXPECT_GT(editor->knob->getValue(), 0.f);

  // Read after the drag, which may have drawn already, so that the increase is due to idle()
  // alone.
  const int updates = surface->getUpdateCount();
  editor->idle();
  EXPECT_GT(surface->getUpdateCount(), updates);

  // The run loop is moved on by hand, so the tick count is exact and the test does not wait.
  platform.getRunLoop().advance(250);
  EXPECT_EQ(editor->getTicks(), 250u);
  editor->close();
  EXPECT_EQ(platform.getOpenFrameCount(), 0u);
}

}  // namespace
