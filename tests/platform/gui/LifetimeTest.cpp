// Reference counting: building and closing a frame the way the editor does,
// with views listed in two pages, leaves no toolkit object alive.
#include "GuiTestSupport.h"

using namespace VSTGUI;

namespace {

// Installs a platform but opens no frame, unlike FrameFixture, so each test can take its object
// count before it builds anything.
class Lifetime : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  ScopedPlatform guard{&platform};
};

TEST_F(Lifetime, RememberAndForgetCountReferences) {
  // The tests compare with this starting value, not with zero, so objects already alive in the
  // process do not disturb them.
  const int64_t start = CBaseObject::getLiveObjectCount();
  // A new object starts with one reference. Here remember makes it two, the first forget leaves
  // the object alive and the second destroys it.
  auto* bitmap = new CBitmap(CResourceDescription(99999));
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), start + 1);
  bitmap->remember();
  EXPECT_EQ(bitmap->getNbReference(), 2);
  bitmap->forget();
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), start + 1);
  bitmap->forget();
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), start);
}

TEST_F(Lifetime, EditorStyleFrameWithSharedViewsLeavesNothingAlive) {
  const int64_t start = CBaseObject::getLiveObjectCount();
  guitest::Log log;
  guitest::RecordingEditor editor(&log);
  guitest::RecordingListener listener(&log);
  guitest::RecordingObserver observer(&log);

  // The second round has to come back to the same starting count, so anything the first one leaves
  // behind shows up as well.
  for (int round = 0; round < 2; ++round) {
    auto* frame = new CFrame(CRect(0, 0, 300, 200), &editor);
    ASSERT_TRUE(frame->open(nullptr));
    auto* background = new CBitmap(CResourceDescription(10100));  // missing: empty image
    auto* handle = new CBitmap(CResourceDescription(10106));
    // The control table holds the only owning references.
    std::vector<CControl*> table;
    table.push_back(new CKnob(CRect(10, 10, 50, 50), &listener, 0, background, handle));
    table.push_back(new CHorizontalSlider(CRect(60, 10, 200, 30), &listener, 3, 60, 180, handle, background));
    auto* menu = new COptionMenu(CRect(10, 60, 80, 80), &listener, 2, background);
    // Born with a reference that belongs to this test. The parent entry takes another, which is
    // why the forget below does not destroy the submenu.
    auto* sub = new COptionMenu(CRect(), nullptr, 0);
    sub->addEntry("inner");
    menu->addEntry(sub, "Sub");
    sub->forget();  // the menu keeps its own reference
    menu->addEntry("a");
    table.push_back(menu);
    table.push_back(new CTextEdit(CRect(10, 90, 100, 110), &listener, 154, "name"));
    auto* pageButton = new CHorizontalSlider(CRect(200, 150, 280, 170), &listener, 142, 200, 260, handle, nullptr);
    table.push_back(pageButton);
    handle->forget();  // the controls hold theirs

    auto* mainPage = new CViewContainer(CRect(0, 0, 300, 200), frame, background);
    auto* setupPage = new CViewContainer(CRect(0, 0, 300, 200), frame, background);
    background->forget();
    for (CControl* c : table) mainPage->addView(c);
    setupPage->addView(pageButton);  // listed in both pages

    frame->registerMouseObserver(&observer);
    frame->addView(mainPage);
    HeadlessFrame* surface = HeadlessPlatform::getHeadlessFrame(frame);
    surface->mouseMoved(CPoint(20, 20));
    surface->mouseDown(CPoint(20, 95));  // the text field takes the focus
    // The point lies inside the knob at 10 to 50, and no mouse up follows, so the edit is still
    // open when the page is switched.
    surface->mouseDown(CPoint(30, 30));  // a knob drag left open
    surface->mouseMoved(CPoint(30, 20), kLButton);
    frame->idle();
    // Page switch.
    frame->removeView(mainPage, false);
    // The shared pageButton now shows through its second page. Both removals pass false, so
    // neither page nor any control is released by the switch.
    frame->addView(setupPage);
    frame->idle();
    frame->removeView(setupPage, false);
    frame->addView(mainPage);
    // Leaves a second drag open, this time up to the closing of the frame, which then has to end
    // the edit.
    surface->mouseDown(CPoint(30, 30));
    surface->mouseMoved(CPoint(30, 25), kLButton);

    // Close as the editor does.
    frame->unregisterMouseObserver(&observer);
    // Views are detached with false all the way down, because the table and the two page pointers
    // still hold the references. Letting the pages release their children would drop pageButton
    // twice and leave the table with dead pointers.
    frame->removeAll(false);
    mainPage->removeAll(false);
    setupPage->removeAll(false);
    mainPage->forget();
    setupPage->forget();
    for (CControl* c : table) c->forget();
    // The last reference to the frame. Dropping it also closes the frame on the platform, as the
    // open frame count below confirms.
    frame->forget();
    EXPECT_EQ(CBaseObject::getLiveObjectCount(), start) << "round " << round;
    // The editor lives across both rounds, so the totals must balance after each one, including
    // the drags that never saw a mouse up.
    EXPECT_EQ(editor.begins, editor.ends);
    EXPECT_EQ(platform.getOpenFrameCount(), 0u);
  }
}

TEST_F(Lifetime, CloseReleasesContainerOwnedViews) {
  const int64_t start = CBaseObject::getLiveObjectCount();
  auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
  ASSERT_TRUE(frame->open(nullptr, kNSView));
  auto* page = new CViewContainer(CRect(0, 0, 100, 100));
  // No pointer is kept, so the page becomes the owner of the view, in contrast to the table of the
  // test above.
  page->addView(new CKnob(CRect(0, 0, 20, 20), nullptr, 1, nullptr, nullptr));
  page->addView(new CMovieBitmap(CRect(30, 0, 50, 20), nullptr, 2, 13, 20, nullptr));
  frame->addView(page);
  // One call releases the frame, its page and the page's controls; a forget afterwards would touch
  // a destroyed frame.
  frame->close();
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), start);
}

// A frame that was refused stays a valid, unopened object, so it is released with forget and not
// with close.
TEST_F(Lifetime, UnknownViewTypeDoesNotOpen) {
  auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
  EXPECT_FALSE(frame->open(nullptr, kHWND));
  EXPECT_FALSE(frame->isOpen());
  frame->forget();
}

}  // namespace
