// How the frame routes mouse, wheel and focus: a table of press scenarios,
// then enter/exit order, the wheel and a drag cut short by closing.
#include <functional>

#include "GuiTestSupport.h"

using namespace VSTGUI;
using guitest::Log;
using guitest::Probe;

namespace {

// Two overlapping probes: 1 below at (10,10)-(90,90), 2 above at (50,10)-(130,90).
struct PressCase {
  const char* name;
  // May be empty, which leaves both probes and the listener as built. It runs once the probes are
  // in the frame, and the log is cleared after it.
  std::function<void(Probe& below, Probe& above, guitest::RecordingListener& listener)> setup;
  CPoint press;
  // Sent with the press and repeated with the move and the release, there without the double-click
  // flag.
  int32_t buttons;
  std::vector<std::string> expected;
};

class DispatchTable : public guitest::FrameFixture {};

TEST_F(DispatchTable, PressesFollowTheRules) {
  // The first number in an expected line is the identifier of the probe. In a "modifier" line the
  // second is the button state in hexadecimal: kLButton | kAlt is 0x02 + 0x40, logged as 42, and
  // kLButton | kShift is 0x02 + 0x10, logged as 12.
  const std::vector<PressCase> cases = {
      {"plain press captures: moves and release follow, even outside the view",
       nullptr, CPoint(100, 50), kLButton,
       {"down 2", "begin 2", "move 2", "up 2", "end 2"}},
      {"modifier click handled by the listener: nothing captured",
       [](Probe&, Probe&, guitest::RecordingListener& l) { l.modifierAnswer = 1; }, CPoint(100, 50),
       kLButton | kAlt, {"modifier 2 42"}},
      {"modifier click not handled: the control takes it as usual",
       nullptr, CPoint(100, 50), kLButton | kShift,
       {"modifier 2 12", "down 2", "begin 2", "move 2", "up 2", "end 2"}},
      {"right click is offered to the listener first",
       [](Probe&, Probe&, guitest::RecordingListener& l) { l.modifierAnswer = 1; }, CPoint(100, 50), kRButton,
       {"modifier 2 8"}},
      {"hit-test mask lets the press pass to the view below",
       [](Probe&, Probe& above, guitest::RecordingListener&) { above.hit = false; }, CPoint(60, 50), kLButton,
       {"down 1", "begin 1", "move 1", "up 1", "end 1"}},
      {"a view that does not handle the press passes it on",
       [](Probe&, Probe& above, guitest::RecordingListener&) { above.downResult = kMouseEventNotHandled; },
       CPoint(60, 50), kLButton, {"down 2", "down 1", "begin 1", "move 1", "up 1", "end 1"}},
      {"handled without wanting moves: no move, no release",
       [](Probe&, Probe& above, guitest::RecordingListener&) {
         // This result means handled but not captured, so "down 2" stands alone, without begin or
         // end, and the view below is not asked.
         above.downResult = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
       },
       CPoint(100, 50), kLButton, {"down 2"}},
      {"a mouse-disabled view is skipped",
       [](Probe&, Probe& above, guitest::RecordingListener&) { above.setMouseEnabled(false); }, CPoint(60, 50),
       kLButton, {"down 1", "begin 1", "move 1", "up 1", "end 1"}},
      {"a press on no view reaches nobody", nullptr, CPoint(180, 95), kLButton, {}},
  };
  // The scenarios share one frame, so each round adds fresh probes and takes them out again at its
  // end.
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    guitest::RecordingListener listener(&log);
    auto* below = new Probe(CRect(10, 10, 90, 90), 1, &log, &listener);
    auto* above = new Probe(CRect(50, 10, 130, 90), 2, &log, &listener);
    frame->addView(below);
    frame->addView(above);
    if (c.setup) c.setup(*below, *above, listener);
    // Drops whatever adding the views and the setup have logged, so the expected lines begin with
    // the press.
    log.lines.clear();
    surface->mouseDown(c.press, c.buttons);
    // No probe lies at this point, so a "move" or "up" in the log can only come from capture.
    // Scenarios without capture must log neither.
    surface->mouseMoved(CPoint(190, 95), c.buttons & ~kDoubleClick);  // outside both views
    surface->mouseUp(CPoint(190, 95), c.buttons & ~kDoubleClick);
    EXPECT_EQ(log.lines, c.expected);
    EXPECT_EQ(frame->getMouseDownView(), nullptr);
    // Removes the probes while this round's listener, which they point to, still exists.
    frame->removeAll(true);
  }
}

TEST_F(DispatchTable, FocusFollowsPressesOnViewsThatWantIt) {
  auto* a = new Probe(CRect(0, 0, 50, 50), 1, &log);
  auto* b = new Probe(CRect(60, 0, 110, 50), 2, &log);
  auto* plain = new Probe(CRect(120, 0, 170, 50), 3, &log);
  a->setWantsFocus(true);
  b->setWantsFocus(true);
  frame->addView(a);
  frame->addView(b);
  frame->addView(plain);

  surface->mouseDown(CPoint(10, 10));
  surface->mouseUp(CPoint(10, 10));
  EXPECT_EQ(frame->getFocusView(), a);
  surface->mouseDown(CPoint(130, 10));  // does not want focus: a keeps it
  surface->mouseUp(CPoint(130, 10));
  EXPECT_EQ(frame->getFocusView(), a);
  surface->mouseDown(CPoint(190, 90));  // empty area: a keeps it
  EXPECT_EQ(frame->getFocusView(), a);
  log.lines.clear();
  surface->mouseDown(CPoint(70, 10));
  surface->mouseUp(CPoint(70, 10));
  EXPECT_EQ(frame->getFocusView(), b);
  EXPECT_EQ(log.lines[0], "blur 1");
  EXPECT_EQ(log.lines[1], "focus 2");
  frame->setFocusView(nullptr);
  EXPECT_EQ(frame->getFocusView(), nullptr);
  frame->setFocusView(b);
  // The frame must forget the view as it leaves, or its focus pointer would lead to a view it no
  // longer holds.
  frame->removeView(b);  // a focus view that leaves the frame gives the focus up
  EXPECT_EQ(frame->getFocusView(), nullptr);
  auto* outside = new Probe(CRect(0, 0, 10, 10), 9, &log);
  frame->setFocusView(outside);  // not in this frame: refused
  EXPECT_EQ(frame->getFocusView(), nullptr);
  // The refused view was never added anywhere, so the test still owns it.
  outside->forget();
}

TEST_F(DispatchTable, EnterAndExitReachViewsAndObserversInOrder) {
  guitest::RecordingObserver observer(&log);
  frame->registerMouseObserver(&observer);
  // The page fills the frame, so the pointer enters it before a probe. It logs nothing itself;
  // only the observer reports it, as "container".
  auto* page = new CViewContainer(CRect(0, 0, 200, 100));
  auto* a = new Probe(CRect(10, 10, 60, 60), 1, &log);
  auto* b = new Probe(CRect(70, 10, 120, 60), 2, &log);
  page->addView(a);
  page->addView(b);
  frame->addView(page);

  surface->mouseMoved(CPoint(20, 20));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"o-enter container", "enter 1", "o-enter 1"}));
  log.lines.clear();
  // Moving between two probes of one page stays inside the page, so no container line appears. The
  // view hears of each change before the observer does.
  surface->mouseMoved(CPoint(80, 20));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"exit 1", "o-exit 1", "enter 2", "o-enter 2"}));
  log.lines.clear();
  surface->mouseMoved(CPoint(85, 25));  // still inside: nothing
  EXPECT_TRUE(log.lines.empty());
  surface->mouseExited();
  // Leaving runs from the inside out: the probe first, then the page around it.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"exit 2", "o-exit 2", "o-exit container"}));
  log.lines.clear();
  // Leaves only the view's own line for the next move, and keeps the frame from holding a pointer
  // to an observer local to this test.
  frame->unregisterMouseObserver(&observer);
  surface->mouseMoved(CPoint(20, 20));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"enter 1"}));
}

TEST_F(DispatchTable, WheelReachesTheViewUnderThePointer) {
  auto* page = new CViewContainer(CRect(0, 0, 200, 100));
  page->addView(new Probe(CRect(10, 10, 60, 60), 1, &log));
  page->addView(new Probe(CRect(40, 10, 90, 60), 2, &log));
  frame->addView(page);
  EXPECT_TRUE(surface->wheel(CPoint(20, 20), 1));
  // x 50 lies in both probes (10 to 60 and 40 to 90), and the one added later is on top.
  EXPECT_TRUE(surface->wheel(CPoint(50, 20), -2));  // the upper of two overlapping views
  // Only the page lies here, and it does not handle the wheel, so the surface reports false.
  EXPECT_FALSE(surface->wheel(CPoint(150, 90), 1));
  // The probe under the pointer turns down the horizontal axis, and the log below shows no line
  // for it.
  EXPECT_FALSE(surface->wheel(CPoint(20, 20), 1, 0, kMouseWheelAxisX));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"wheel 1 1", "wheel 2 -2"}));
}

TEST_F(DispatchTable, RemovingOrClosingDuringADragStillDeliversTheRelease) {
  auto* page = new CViewContainer(CRect(0, 0, 200, 100));
  auto* knob = new Probe(CRect(10, 10, 60, 60), 5, &log);
  knob->remember();  // held elsewhere too, as an editor's control table does
  page->addView(knob);
  frame->addView(page);
  surface->mouseDown(CPoint(20, 20));
  surface->mouseMoved(CPoint(30, 30), kLButton);
  // Passing false keeps the removed views' reference alive, so the test releases the page itself.
  // The release of the mouse must be delivered during this call, as no mouseUp follows.
  frame->removeAll(false);  // the page leaves the frame mid-drag
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);
  EXPECT_EQ(log.lines.back(), "end 5");
  // The page goes first and lets go of its probe; the last call then drops the extra reference
  // taken at the start.
  page->forget();
  knob->forget();

  // The same through close().
  auto* knob2 = new Probe(CRect(10, 10, 60, 60), 6, &log);
  frame->addView(knob2);
  surface->mouseDown(CPoint(20, 20));
  frame->close();
  // The frame is finished after close(), so the fixture's pointer must not keep leading to it.
  frame = nullptr;
  // The counters run on from the first half: one gesture there and one here make two of each.
  EXPECT_EQ(editor.begins, 2);
  EXPECT_EQ(editor.ends, 2);
  EXPECT_EQ(log.lines.back(), "end 6");
}

TEST_F(DispatchTable, KeysGoToTheFocusView) {
  auto* edit = new CTextEdit(CRect(10, 10, 110, 30), nullptr, 7, "ab");
  frame->addView(edit);
  EXPECT_FALSE(surface->keyDown(CKeyCode{'x', 0, 0}));  // no focus yet
  surface->mouseDown(CPoint(20, 20));
  EXPECT_EQ(frame->getFocusView(), edit);
  // The text ends in one character of two bytes. Backspace has to remove both, so "ab" plus "c"
  // remains; taking a single byte would leave a broken character behind.
  surface->typeText("c\xC3\xA9");
  surface->pressKey(VKEY_BACK);
  // Return ends the editing, which is why the focus is empty afterwards.
  surface->pressKey(VKEY_RETURN);
  EXPECT_STREQ(edit->getText(), "abc");
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

}  // namespace
