// The small classes the editor window is made of: the frame with its wheel
// switch, the value text field and the timer adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CQVRFrame.h"
#include "CTextEditEx.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"

namespace {

using namespace VSTGUI;

// Sends made-up wheel, mouse and key input into a headless frame and checks where it ends up. The
// fixture opens the frame and covers it with one view, so a wheel event lands in the handler's
// list, in the view's counter or nowhere, and these two records tell the routes apart. The text
// field test follows a value through focus, typing and Return to its listener. The timer test
// calls the adapter directly on an editor that has no effect.
struct WheelHandler {
  std::vector<float> distances;
  bool answer = true;
  bool HandleMouseWheel(CPoint const&, CMouseWheelAxis const&, float const& distance, CButtonState const&) {
    distances.push_back(distance);
    return answer;
  }
};

// A view that takes the toolkit's own wheel dispatch.
class WheelView : public CView {
 public:
  using CView::CView;
  int wheels = 0;
  bool onWheel(CPoint const&, float const&, CButtonState const&) override {
    ++wheels;
    return true;
  }
};

// The platform objects are members, so they exist before SetUp opens the frame and go only after
// TearDown has closed it. The view belongs to the frame once it is added, so no test deletes it.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new CQVRFrame<WheelHandler>(CRect(0, 0, 200, 100), nullptr);
    ASSERT_TRUE(frame->open(nullptr));
    view = new WheelView(CRect(0, 0, 200, 100));
    frame->addView(view);
  }
  void TearDown() override { frame->close(); }
  // The point lies inside both the frame and the view, so a wheel event passed on to the views
  // would be counted.
  bool Wheel() { return HeadlessPlatform::getHeadlessFrame(frame)->wheel(CPoint(50, 50), 2.f); }

  HeadlessPlatform platform;
  ScopedPlatform scoped{&platform};
  CQVRFrame<WheelHandler>* frame = nullptr;
  WheelView* view = nullptr;
  WheelHandler handler;
};

TEST_F(FrameTest, WheelIsOffUntilEnabled) {
  EXPECT_FALSE(frame->GetMouseWheelEnable());
  EXPECT_EQ(nullptr, frame->getMouseWheelHandler());
  frame->setMouseWheelHandler(&handler);
  EXPECT_FALSE(Wheel());
  EXPECT_TRUE(handler.distances.empty());
  EXPECT_EQ(0, view->wheels);
}

TEST_F(FrameTest, EnabledWheelGoesToTheHandlerAndTakesItsAnswer) {
  frame->setMouseWheelHandler(&handler);
  frame->SetMouseWheelEnable(true);
  EXPECT_TRUE(Wheel());
  handler.answer = false;
  EXPECT_FALSE(Wheel());
  EXPECT_EQ((std::vector<float>{2.f, 2.f}), handler.distances);
  EXPECT_EQ(0, view->wheels);  // the handler decides; the views never see it
}

TEST_F(FrameTest, EnabledWheelWithoutHandlerReachesTheViews) {
  frame->SetMouseWheelEnable(true);
  EXPECT_TRUE(Wheel());
  EXPECT_EQ(1, view->wheels);
}

class Recorder : public CControlListener {
 public:
  std::vector<std::string> texts;
  void valueChanged(CControl* c) override { texts.push_back(static_cast<CTextEdit*>(c)->getText()); }
};

TEST(TextEditEx, RefreshesWaitWhileTheUserTypes) {
  HeadlessPlatform platform;
  ScopedPlatform scoped(&platform);
  Recorder recorder;
  auto* frame = new CFrame(CRect(0, 0, 100, 40), nullptr);
  ASSERT_TRUE(frame->open(nullptr));
  auto* field = new Quenvale::GUI::CTextEditEx(CRect(0, 0, 100, 20), &recorder, 162, "1.0 s");
  frame->addView(field);
  EXPECT_TRUE(field->Get_setTextEnable());
  field->setText("2.0 s");
  EXPECT_STREQ("2.0 s", field->getText());

  HeadlessFrame* surface = HeadlessPlatform::getHeadlessFrame(frame);
  surface->mouseDown(CPoint(10, 10));
  ASSERT_EQ(field, frame->getFocusView());
  EXPECT_FALSE(field->Get_setTextEnable());
  // The writable array and the const pointer can select different setText overloads, so a refresh
  // is tried through each.
  char refresh[] = "3.0 s";
  field->setText(refresh);  // a refresh from the effect: ignored while typing
  field->setText(static_cast<char const*>("3.0 s"));
  EXPECT_STREQ("2.0 s", field->getText());
  surface->typeText("5");
  surface->pressKey(VKEY_RETURN);
  EXPECT_TRUE(field->Get_setTextEnable());
  // The key is added to the kept "2.0 s", not to the refused "3.0 s", and Return reports the
  // result once.
  EXPECT_EQ((std::vector<std::string>{"2.0 s5"}), recorder.texts);
  field->setText("4.0 s");
  EXPECT_STREQ("4.0 s", field->getText());
  // The switch also works by hand: with it off, text is refused though nobody is typing.
  field->Set_setTextEnable(false);
  field->setText("9");
  EXPECT_STREQ("4.0 s", field->getText());
  EXPECT_TRUE(field->isTypeOf("CTextEditEx"));
  EXPECT_TRUE(field->isTypeOf("CTextEdit"));
  frame->close();
}

TEST(TimerAdapter, EveryNotificationRunsTheIdleAndIsHandled) {
  struct Editor : Quenvale::NRV_Reverb::NRVEditor {
    using NRVEditor::NRVEditor;
    int idles = 0;
    void idle() override { ++idles; }
  };
  Editor editor(nullptr);
  auto* adapter = new Quenvale::NRV_Reverb::NRVEditor_Timer_Adapter(&editor);
  EXPECT_EQ(kMessageNotified, adapter->notify(nullptr, CVSTGUITimer::kMsgTimer));
  // Neither the sender nor the message text matters, so two unlike notifications make two idles.
  EXPECT_EQ(kMessageNotified, adapter->notify(adapter, "anything"));
  EXPECT_EQ(2, editor.idles);
  adapter->forget();
  // Without an effect the window still opens, with no controls of its own.
  EXPECT_TRUE(editor.open(nullptr));
  EXPECT_EQ(0u, editor.getSetupControls().Count());
  editor.close();
}

}  // namespace
