// Floating windows of the headless back end: hidden when made, their state
// kept for tests, the close button reported to the owner, a frame shown in
// them, and every window gone once destroyed.
#include "GuiTestSupport.h"

using namespace VSTGUI;

namespace {

// Counts requests and does nothing else, so the test can see that the close button alone leaves
// the window open.
struct CloseCounter : IPlatformFloatingWindowCallback {
  int requests = 0;
  void platformOnCloseRequest() override { ++requests; }
};

TEST(FloatingWindow, KeepsItsStateAndReportsTheCloseButton) {
  HeadlessPlatform platform;
  // Makes this platform the one GetPlatform() returns below, which is how the new window shows up
  // in its list.
  ScopedPlatform guard(&platform);
  guitest::Log log;
  guitest::RecordingEditor editor(&log);
  CFrame* owner = new CFrame(CRect(0, 0, 100, 100), &editor);
  ASSERT_TRUE(owner->open(nullptr));

  CloseCounter counter;
  platform.setWorkArea(CRect(0, 30, 1024, 768));
  IPlatformFloatingWindow* window = GetPlatform().createFloatingWindow(&counter, CRect(0, 0, 300, 150), owner);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(platform.getFloatingWindows().size(), 1u);
  // The same window seen from the test's side, where the close button can be pressed. Neither
  // pointer may be used once the window is destroyed.
  HeadlessFloatingWindow* headless = platform.getFloatingWindows()[0];
  EXPECT_EQ(headless->getOwner(), owner);
  EXPECT_EQ(headless->getSize(), CRect(0, 0, 300, 150));
  EXPECT_FALSE(window->isVisible()) << "made hidden";
  EXPECT_EQ(window->getWorkArea(), CRect(0, 30, 1024, 768));

  // The last character takes two bytes in UTF-8; the title must come back byte for byte.
  window->setTitle("Panel \xC2\xB0");
  window->setPosition(CPoint(100, 130));
  window->show();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(headless->getTitle(), "Panel \xC2\xB0");
  EXPECT_EQ(window->getPosition(), CPoint(100, 130));
  headless->pressCloseButton();
  EXPECT_EQ(counter.requests, 1);
  EXPECT_TRUE(window->isVisible()) << "the owner decides";

  CFrame* content = new CFrame(CRect(0, 0, 300, 150), &editor);
  ASSERT_TRUE(content->open(window->getFrameParent()));
  // The owner's frame and the content frame are both open, hence two.
  EXPECT_EQ(platform.getOpenFrameCount(), 2u);
  // The content goes first, because the window is its parent.
  content->close();
  GetPlatform().destroyFloatingWindow(window);
  EXPECT_TRUE(platform.getFloatingWindows().empty());
  // Null is accepted and does nothing.
  GetPlatform().destroyFloatingWindow(nullptr);
  owner->close();
  EXPECT_EQ(platform.getOpenFrameCount(), 0u);
}

}  // namespace
