// The floating-window base on the headless back end: a hidden floating window
// above the parent editor's window, its first placement, showing and hiding
// (also by the close button), the caption, the wheel switch of its frame,
// edit gestures passed on to the parent editor, and a clean end.
#include "CAuxilaryWindow.h"

#include "CAuxilaryWindowLinux.h"
#include "GuiTestSupport.h"

using namespace VSTGUI;

namespace {

// The editor a tool window belongs to: records the gestures it is handed.
class ParentEditor : public AEffGUIEditor {
 public:
  // The base editor gets a null effect: these tests need only the two gesture calls and the frame
  // pointer.
  explicit ParentEditor(guitest::Log* log) : AEffGUIEditor(nullptr), log_(log) {}
  void beginEdit(long index) override { log_->add("parent begin " + std::to_string(index)); }
  void endEdit(long index) override { log_->add("parent end " + std::to_string(index)); }
  // Sets the inherited frame directly, which is where the tool window finds the window it belongs
  // above.
  void setFrame(CFrame* f) { frame = f; }

 private:
  guitest::Log* log_;
};

// A tool window that records its hooks and maps control tags 1..3 to
// parameter `edited`; tag 9 is not passed on.
class ToolWindow : public Quenvale::CAuxilaryWindow {
 public:
  ToolWindow(AEffGUIEditor* editor, guitest::Log* log) : CAuxilaryWindow(editor, CRect(0, 0, 300, 150)), log_(log) {}
  // The views go while this class is still whole. In the base destructor a virtual call would no
  // longer reach GetEditIndex here, and a gesture ended by the removal would lose its mapping.
  ~ToolWindow() override { RemoveAllViews(); }
  void OnShow() override { log_->add("show"); }
  void OnHide() override { log_->add("hide"); }
  // A result of -1 keeps the gesture from the parent; every other tag gives whatever edited holds
  // at the moment of the call.
  long GetEditIndex(long tag) override { return tag == 9 ? -1 : edited; }
  long edited = 17;

 private:
  guitest::Log* log_;
};

// The log without the pointer's enters and exits.
std::vector<std::string> withoutHover(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind("enter", 0) != 0 && l.rfind("exit", 0) != 0) out.push_back(l);
  return out;
}

class AuxilaryWindow : public ::testing::Test {
 protected:
  // The platform and its guard are constructed before the body runs, so the owner frame opens on
  // the headless back end.
  AuxilaryWindow() : guard_(&platform), parent(&log) {
    ownerFrame = new CFrame(CRect(0, 0, 400, 300), &parent);
    // An expectation rather than an assertion, because googletest's fatal assertions cannot be
    // used in a constructor.
    EXPECT_TRUE(ownerFrame->open(nullptr));
    parent.setFrame(ownerFrame);
    // Counted after the owner frame exists, so a tool window that cleans up fully brings the count
    // back to exactly this number.
    liveBefore = CBaseObject::getLiveObjectCount();
  }
  ~AuxilaryWindow() override {
    // Cleared first so that the editor holds no pointer to a frame that is being closed.
    parent.setFrame(nullptr);
    ownerFrame->close();
  }
  // Gives the newest floating window, or null when there is none. It is looked up afresh on each
  // call, so it must not be used after the tool window is gone.
  HeadlessFloatingWindow* floating() {
    return platform.getFloatingWindows().empty() ? nullptr : platform.getFloatingWindows().back();
  }
  HeadlessFrame* surfaceOf(Quenvale::CAuxilaryWindow& w) { return HeadlessPlatform::getHeadlessFrame(w.getFrame()); }

  // Declared ahead of guard_ so that it is constructed before it and outlives it.
  HeadlessPlatform platform;

 private:
  ScopedPlatform guard_;

 protected:
  guitest::Log log;
  ParentEditor parent;
  CFrame* ownerFrame = nullptr;
  int64_t liveBefore = 0;
};

TEST_F(AuxilaryWindow, IsMadeHiddenAboveTheParentEditorsWindow) {
  ToolWindow tool(&parent, &log);
  ASSERT_NE(floating(), nullptr);
  // The owner is found through the parent editor's frame, so the fixture has to set that frame
  // before a tool window is made.
  EXPECT_EQ(floating()->getOwner(), ownerFrame) << "the window back end makes it transient for the editor's window";
  EXPECT_EQ(floating()->getSize(), CRect(0, 0, 300, 150));
  EXPECT_FALSE(floating()->isVisible());
  EXPECT_FALSE(tool.isShown());
  ASSERT_NE(tool.getFrame(), nullptr);
  EXPECT_EQ(tool.getFrame()->getViewSize(), CRect(0, 0, 300, 150));
  ASSERT_NE(surfaceOf(tool), nullptr);
  EXPECT_EQ(surfaceOf(tool)->getWidth(), 300);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AuxilaryWindow, TheFirstShowPlacesTheWindowOnce) {
  // Set before Show, since the first placement is taken from the work area: its top left corner
  // plus 100 in each direction.
  platform.setWorkArea(CRect(0, 0, 1280, 800));
  ToolWindow tool(&parent, &log);
  tool.Show();
  EXPECT_TRUE(floating()->isVisible());
  EXPECT_EQ(floating()->getPosition(), CPoint(100, 100));
  EXPECT_TRUE(tool.isShown());
  floating()->setPosition(CPoint(400, 420));  // the user moves it
  tool.Hide();
  EXPECT_FALSE(floating()->isVisible());
  tool.Show();
  EXPECT_EQ(floating()->getPosition(), CPoint(400, 420)) << "stays where the user put it";
  // One raise for each Show, so a window that is already placed still comes to the front.
  EXPECT_EQ(floating()->getRaiseCount(), 2);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"show", "hide", "show"}));
}

TEST_F(AuxilaryWindow, TheWorkAreaTopMovesTheFirstPlacement) {
  platform.setWorkArea(CRect(0, 28, 1920, 1080));
  ToolWindow tool(&parent, &log);
  tool.Show();
  // The area starts at 0, 28, so the offset of 100 gives 100, 128.
  EXPECT_EQ(floating()->getPosition(), CPoint(100, 128));
}

TEST_F(AuxilaryWindow, ShowAtAPointKeepsTheCreationPlaceAndStopsThePlacement) {
  ToolWindow tool(&parent, &log);
  tool.Show(CPoint(500, 500));
  EXPECT_TRUE(floating()->isVisible());
  // The point passed in is not used as a position. The call still uses up the first placement, so
  // the plain Show below does not move the window to 100, 100.
  EXPECT_EQ(floating()->getPosition(), CPoint(0, 0));
  tool.Show();
  EXPECT_EQ(floating()->getPosition(), CPoint(0, 0));
}

TEST_F(AuxilaryWindow, TheCloseButtonHidesTheWindowAndTellsTheOwner) {
  ToolWindow tool(&parent, &log);
  tool.Show();
  // Closing by the button must take the same way as Hide: the window stays alive, isShown turns
  // false and OnHide runs once.
  floating()->pressCloseButton();
  EXPECT_FALSE(floating()->isVisible());
  EXPECT_FALSE(tool.isShown());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(AuxilaryWindow, TheCaptionIsUTF8) {
  ToolWindow tool(&parent, &log);
  tool.SetCaption("Room Width [ \xC2\xB0 ]");
  EXPECT_EQ(floating()->getTitle(), "Room Width [ \xC2\xB0 ]");
  // The byte FF cannot occur in UTF-8. The test asks only that the title ends up valid, not what
  // replaces the byte.
  tool.SetCaption("bad \xFF byte");
  EXPECT_TRUE(qvutf8::IsValidUTF8(floating()->getTitle()));
}

TEST_F(AuxilaryWindow, TheWheelReachesTheControlsOnlyWhileEnabled) {
  ToolWindow tool(&parent, &log);
  auto* probe = new guitest::Probe(CRect(10, 10, 60, 40), 1, &log);
  // The frame takes over the probe, so the test does not release it.
  tool.getFrame()->addView(probe);
  EXPECT_FALSE(tool.GetMouseWheelEnable()) << "off until switched on";
  EXPECT_FALSE(surfaceOf(tool)->wheel(CPoint(20, 20), 1.f)) << "not handled";
  EXPECT_TRUE(log.lines.empty());
  tool.SetMouseWheelEnable(true);
  EXPECT_TRUE(tool.GetMouseWheelEnable());
  EXPECT_TRUE(surfaceOf(tool)->wheel(CPoint(20, 20), 2.f));
  // The entry holds the probe's tag, 1, and then the wheel distance, 2.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"wheel 1 2"}));
}

TEST_F(AuxilaryWindow, GesturesReachTheParentUnderTheEditIndex) {
  ToolWindow tool(&parent, &log);
  tool.getFrame()->addView(new guitest::Probe(CRect(10, 10, 60, 40), 2, &log));
  tool.getFrame()->addView(new guitest::Probe(CRect(100, 10, 160, 40), 9, &log));
  HeadlessFrame* s = surfaceOf(tool);
  s->mouseDown(CPoint(20, 20));
  // The end must carry the index its begin was sent with, 17, or the parent would see one gesture
  // left open and another ended that never began.
  tool.edited = 5;  // the edited parameter changes during the gesture
  s->mouseUp(CPoint(20, 20));
  s->mouseDown(CPoint(120, 20));
  s->mouseUp(CPoint(120, 20));
  // Tag 9 maps to -1, so its control still gets the mouse but the parent hears nothing.
  EXPECT_EQ(withoutHover(log.lines), (std::vector<std::string>{"down 2", "parent begin 17", "up 2", "parent end 17",
                                                               "down 9", "up 9"}));
}

TEST_F(AuxilaryWindow, AnEndWithoutItsBeginIsDropped) {
  ToolWindow tool(&parent, &log);
  auto* probe = new guitest::Probe(CRect(10, 10, 60, 40), 2, &log);
  tool.getFrame()->addView(probe);
  // Called straight on the control, with no mouse press before it, so no begin is on record to
  // match.
  probe->endEdit();
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(AuxilaryWindow, WithoutAParentGesturesAreDropped) {
  ToolWindow tool(nullptr, &log);
  ASSERT_NE(floating(), nullptr);
  EXPECT_EQ(floating()->getOwner(), nullptr);
  tool.getFrame()->addView(new guitest::Probe(CRect(10, 10, 60, 40), 2, &log));
  surfaceOf(tool)->mouseDown(CPoint(20, 20));
  surfaceOf(tool)->mouseUp(CPoint(20, 20));
  // GetEditIndex would still answer 17 here; the gesture stops because there is no editor to hand
  // it to.
  EXPECT_EQ(withoutHover(log.lines), (std::vector<std::string>{"down 2", "up 2"}));
}

TEST_F(AuxilaryWindow, DestroyingItDuringADragEndsTheGestureAndLeavesNothing) {
  {
    ToolWindow tool(&parent, &log);
    tool.getFrame()->addView(new guitest::Probe(CRect(10, 10, 60, 40), 2, &log));
    tool.Show();
    surfaceOf(tool)->mouseDown(CPoint(20, 20));
    // The editor's own frame and the tool window's frame.
    EXPECT_EQ(platform.getOpenFrameCount(), 2u);
  }
  // No mouseUp was sent: the up and the parent's end come from the destruction, so the parent gets
  // a balanced pair. OnHide is not called on this way out.
  EXPECT_EQ(withoutHover(log.lines),
            (std::vector<std::string>{"show", "down 2", "parent begin 17", "up 2", "parent end 17"}));
  EXPECT_TRUE(platform.getFloatingWindows().empty());
  EXPECT_EQ(platform.getOpenFrameCount(), 1u) << "only the editor's own frame";
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), liveBefore);
}

// A platform like the headless one but without floating windows.
class NoFloatingWindows : public HeadlessPlatform {
 public:
  IPlatformFloatingWindow* createFloatingWindow(IPlatformFloatingWindowCallback*, const CRect&, CFrame*) override {
    // Null stands for a platform that cannot make such windows; everything else behaves as in the
    // headless one.
    return nullptr;
  }
};

// A plain test without the fixture, which would install its own platform. Each call below has to
// cope with a tool window that has no frame.
TEST(AuxilaryWindowWithoutPlatformWindows, HasNoFrameAndShowsNothing) {
  NoFloatingWindows platform;
  ScopedPlatform guard(&platform);
  guitest::Log log;
  ParentEditor parent(&log);
  const int64_t live = CBaseObject::getLiveObjectCount();
  {
    ToolWindow tool(&parent, &log);
    EXPECT_EQ(tool.getFrame(), nullptr);
    tool.Show();
    tool.Show(CPoint(1, 1));
    EXPECT_FALSE(tool.isShown());
    tool.SetCaption("x");
    tool.SetMouseWheelEnable(true);
    // Still false after switching it on, because there is no frame to carry the setting.
    EXPECT_FALSE(tool.GetMouseWheelEnable());
    tool.idle();
    tool.setBackground(nullptr);
  }
  EXPECT_TRUE(log.lines.empty());
  // No editor frame is opened in this test, so zero is expected rather than one.
  EXPECT_EQ(platform.getOpenFrameCount(), 0u);
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), live);
}

}  // namespace
