// The jog wheel: drag and wheel steps, the film-strip frame it shows, the
// ends of the range with and without accumulation, and its edit gestures.
#include "CWheel.h"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "GuiTestSupport.h"
#include "TemporaryFolders.h"

using namespace VSTGUI;
using Quenvale::GUI::CWheel;

namespace {

// Drives a CWheel on a headless frame with injected mouse and scroll events and checks its value,
// its frame index and the log of edit calls against each other. The fixture draws two film strips
// into a temporary folder and points the bitmap loader there before a wheel is made. addWheel then
// creates the wheel, has it drawn and empties the log, so a test sees just what its own events
// cause. shownRed ties the frame index to the pixels really drawn.
constexpr int kStripWidth = 120;
constexpr int kFrameHeight = 24;

// A film strip of frames 24 pixels high; frame i is filled with the red
// value 10 * (i + 1), so a pixel tells which frame is shown.
void writeStrip(const std::string& path, int frames) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStripWidth, kFrameHeight * frames);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < frames; ++i) {
    // Dividing by 255 makes the 8-bit red channel come out whole: frame 0 gives 10 and frame 9
    // gives 100.
    cairo_set_source_rgb(cr, 10.0 * (i + 1) / 255.0, 0, 0);
    cairo_rectangle(cr, 0, i * kFrameHeight, kStripWidth, kFrameHeight);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

class Wheel : public guitest::FrameFixture {
 protected:
  Wheel() : folder_("qv-wheel") {
    writeStrip(folder_.path() + "/bmp10016.png", 10);
    writeStrip(folder_.path() + "/bmp00005.png", 5);
    CBitmap::setResourceFolder(folder_.path());
  }
  // The folder is set through a static call and so outlasts the fixture unless it is reset.
  // folder_ still exists here, as members are destroyed after this body.
  ~Wheel() override { CBitmap::setResourceFolder("."); }

  // A wheel at (20, 20) on the frame, 120 x 24, with a strip of `frames`.
  CWheel* addWheel(float increment, bool accumulate, int frames = 10, long tag = 3) {
    CBitmap* strip = new CBitmap(frames == 10 ? 10016 : 5);
    auto* wheel = new CWheel(CRect(20, 20, 140, 44), increment, &listener, tag, kFrameHeight, strip, accumulate);
    // Gives up the test's own reference; the wheel must hold one, since it goes on drawing the
    // strip.
    strip->forget();
    frame->addView(wheel);
    surface->update();  // drawn once: the wheel is clean
    log.lines.clear();
    return wheel;
  }
  // Red value of the wheel's picture.
  int shownRed() {
    // Pending changes are drawn first, or the pixel would show the picture before the last event.
    surface->update();
    return static_cast<int>((surface->getPixel(60, 30) >> 16) & 0xFF);
  }

  guitest::RecordingListener listener{&log};

 private:
  qvtest::TemporaryFolder folder_;
};

TEST_F(Wheel, DragMovesTheValueByTheIncrementPerPixelAndTurnsThePicture) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.5f);
  frame->idle();
  EXPECT_EQ(wheel->getFrameCount(), 10);
  // Five steps of 2 pixels, each worth 0.02, add up to 0.1. The strip turns one frame per pixel,
  // so the index is 10 modulo 10.
  surface->drag(CPoint(50, 30), CPoint(60, 30), kLButton, 5);
  EXPECT_NEAR(wheel->getValue(), 0.6f, 1e-5);
  EXPECT_EQ(wheel->getFrameIndex(), 0) << "10 pixels on a 10-frame strip come round to frame 0";
  EXPECT_EQ(log.lines.front(), "begin 3");
  EXPECT_EQ(log.lines.back(), "end 3");
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "changed 3"), 5) << "one report per moving step";
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);

  surface->drag(CPoint(50, 30), CPoint(53, 30), kLButton, 3);
  EXPECT_EQ(wheel->getFrameIndex(), 3);
  EXPECT_EQ(shownRed(), 40) << "frame 3 of the strip is drawn";
}

TEST_F(Wheel, NegativeMovesWrapRoundTheStrip) {
  CWheel* wheel = addWheel(0.01f, false, 5);
  wheel->setValue(0.5f);
  EXPECT_EQ(wheel->getFrameCount(), 5);
  // -7 modulo 5 has to come out as 3, not as the -2 that the C++ remainder operator gives.
  surface->drag(CPoint(60, 30), CPoint(53, 30), kLButton, 1);
  EXPECT_EQ(wheel->getLastMove(), -7);
  EXPECT_EQ(wheel->getFrameIndex(), 3);
  EXPECT_EQ(shownRed(), 40);
}

TEST_F(Wheel, WithoutAccumulationTheWheelStopsAtTheEndAndMovesBackAtOnce) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(1.f);
  frame->idle();
  log.lines.clear();
  surface->mouseDown(CPoint(50, 30));
  surface->mouseMoved(CPoint(58, 30), kLButton);
  EXPECT_EQ(wheel->getValue(), 1.f);
  EXPECT_EQ(wheel->getFrameIndex(), 0) << "the picture stands still at the end of the range";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "changed 3"), 0);
  // Without accumulation the 8 pixels beyond the end are dropped and the next move counts from the
  // pointer's last position: 55 - 58 is -3, so the value falls to 0.97 and the frame goes from 0
  // to 7.
  surface->mouseMoved(CPoint(55, 30), kLButton);
  EXPECT_NEAR(wheel->getValue(), 0.97f, 1e-5) << "back at once";
  EXPECT_EQ(wheel->getFrameIndex(), 7);
  surface->mouseUp(CPoint(55, 30));
}

TEST_F(Wheel, WithAccumulationThePointerMustComeBackPastTheEnd) {
  CWheel* wheel = addWheel(0.01f, true);
  wheel->setValue(1.f);
  frame->idle();
  surface->mouseDown(CPoint(50, 30));
  surface->mouseMoved(CPoint(58, 30), kLButton);
  EXPECT_EQ(wheel->getValue(), 1.f);
  EXPECT_EQ(wheel->getFrameIndex(), 8) << "the picture turns on";
  EXPECT_EQ(shownRed(), 90);
  // With accumulation the distance counts from the press at 50: at 58 the pointer is 8 pixels
  // over, at 53 still 3 over, and at 48 it is 2 below, which gives 0.98.
  surface->mouseMoved(CPoint(53, 30), kLButton);
  EXPECT_EQ(wheel->getValue(), 1.f) << "still 3 pixels beyond the end";
  surface->mouseMoved(CPoint(48, 30), kLButton);
  EXPECT_NEAR(wheel->getValue(), 0.98f, 1e-5);
  surface->mouseUp(CPoint(48, 30));
}

TEST_F(Wheel, AStepOfNoPixelsReportsNothing) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.25f);
  frame->idle();  // drawn: the old value is the value
  log.lines.clear();
  surface->mouseDown(CPoint(50, 30));
  surface->mouseMoved(CPoint(50.7, 37), kLButton);  // x truncates to the same pixel
  surface->mouseUp(CPoint(50.7, 37));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 3", "end 3"}));
  EXPECT_EQ(wheel->getValue(), 0.25f);
}

TEST_F(Wheel, ScrollStepsAreWholeGestures) {
  struct Case {
    float increment, distance;
    float moved;
    long frameIndex;
  };
  // A scroll moves the value by distance * increment * 0.1 and the strip by the distance cut to a
  // whole number. In the first case that is -0.0025 and -2 frames, which wraps to frame 8.
  const Case cases[] = {
      {0.01f, -2.5f, -2.5f * 0.01f * 0.1f, 8},  // back by 2 frames (truncated), modulo 10
      {0.0001f, 1.f, 0.00001f, 1},              // the panel's finest wheel
      {0.001f, 3.f, 0.0003f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    CWheel* wheel = addWheel(c.increment, false);
    wheel->setValue(0.5f);
    EXPECT_TRUE(surface->wheel(CPoint(60, 30), c.distance));
    // The tolerance has to stay well below the finest move, 0.00001, yet above the float spacing
    // near 0.5, about 0.00000006.
    EXPECT_NEAR(wheel->getValue(), 0.5f + c.moved, 1e-7);
    EXPECT_EQ(wheel->getFrameIndex(), c.frameIndex);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 3", "changed 3", "end 3"}));
    // The next wheel takes the same rectangle, so this one must go first or it could receive the
    // next scroll.
    frame->removeView(wheel);
  }
}

TEST_F(Wheel, ScrollAtTheEndTurnsThePictureButReportsNothing) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.f);
  frame->idle();
  log.lines.clear();
  // The value is already 0, so no edit is opened at all, unlike a scroll in mid-range. The strip
  // still goes back by one, from frame 0 to frame 9.
  EXPECT_TRUE(surface->wheel(CPoint(60, 30), -1.f));
  EXPECT_EQ(wheel->getValue(), 0.f);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(shownRed(), 100) << "frame 9";
}

TEST_F(Wheel, OnlyTheLeftButtonAloneDrags) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.5f);
  EXPECT_EQ(surface->mouseDown(CPoint(50, 30), kRButton), kMouseEventNotHandled);
  EXPECT_EQ(surface->mouseDown(CPoint(50, 30), kLButton | kRButton), kMouseEventNotHandled);
  EXPECT_EQ(editor.begins, 0);
  surface->drag(CPoint(50, 30), CPoint(52, 30), kLButton | kShift | kAlt, 2);
  EXPECT_NEAR(wheel->getValue(), 0.52f, 1e-5) << "modifier keys do not matter";
}

TEST_F(Wheel, ADisabledWheelIgnoresTheMouseAndTheScrollWheel) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.5f);
  wheel->setMouseEnabled(false);
  CPoint p(10, 10);
  EXPECT_EQ(wheel->onMouseDown(p, kLButton), kMouseEventNotHandled);
  EXPECT_FALSE(wheel->onWheel(CPoint(10, 10), 1.f, 0));
  EXPECT_EQ(wheel->getValue(), 0.5f);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Wheel, RemovingTheWheelDuringADragEndsTheEdit) {
  CWheel* wheel = addWheel(0.01f, false);
  wheel->setValue(0.5f);
  surface->mouseDown(CPoint(50, 30));
  surface->mouseMoved(CPoint(55, 30), kLButton);
  // No mouse up follows, so the end of the edit has to come from the removal itself. The frame
  // held the reference, so the wheel pointer is not used after this.
  frame->removeView(wheel);
  EXPECT_EQ(editor.begins, 1);
  EXPECT_EQ(editor.ends, 1);
}

TEST_F(Wheel, WithoutABackgroundTheWheelDrawsNothingAndStillWorks) {
  const int64_t live = CBaseObject::getLiveObjectCount();
  auto* wheel = new CWheel(CRect(20, 20, 140, 44), 0.01f, &listener, 1, kFrameHeight, nullptr, false);
  EXPECT_EQ(wheel->getFrameCount(), 0);
  frame->addView(wheel);
  surface->update();
  EXPECT_EQ(surface->getPixel(60, 30), surface->getPixel(5, 5)) << "nothing drawn over the frame's back";
  wheel->setValue(0.5f);
  surface->drag(CPoint(50, 30), CPoint(54, 30), kLButton, 2);
  EXPECT_NEAR(wheel->getValue(), 0.54f, 1e-5);
  EXPECT_EQ(wheel->getFrameIndex(), 0);
  frame->removeView(wheel);
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), live);
}

TEST_F(Wheel, AStripThatDidNotLoadHasNoFrames) {
  CBitmap* missing = new CBitmap(99999);
  auto* wheel = new CWheel(CRect(0, 0, 10, 10), 0.01f, nullptr, 1, kFrameHeight, missing, false);
  missing->forget();
  EXPECT_EQ(wheel->getFrameCount(), 0);
  wheel->forget();
}

TEST_F(Wheel, CopyKeepsTheSettingsAndTheType) {
  CWheel* wheel = addWheel(0.001f, true, 5, 2);
  surface->drag(CPoint(50, 30), CPoint(52, 30), kLButton, 1);
  // Toolkit objects are reference-counted and the copy belongs to the test, so the deleter calls
  // forget instead of delete.
  std::unique_ptr<CView, void (*)(CView*)> copy(wheel->newCopy(), [](CView* v) { v->forget(); });
  ASSERT_TRUE(copy->isTypeOf("CWheel"));
  EXPECT_TRUE(copy->isTypeOf("CControl"));
  auto* c = static_cast<CWheel*>(copy.get());
  EXPECT_EQ(c->getIncrement(), 0.001f);
  EXPECT_TRUE(c->getAccumulate());
  EXPECT_EQ(c->getFrameCount(), 5);
  EXPECT_EQ(c->getFrameIndex(), 2);
  EXPECT_EQ(c->getTag(), 2);
  EXPECT_TRUE(c->wantsFocus());
}

}  // namespace
