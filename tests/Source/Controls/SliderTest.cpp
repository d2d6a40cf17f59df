// The sliders driven through injected mouse events: drags of N pixels, fine
// drags, the press that must hit the handle, the normalized limits, the
// quantized slider, the hit-test mask, the hook, the default click, the
// label, and the handle drawn at the value.
#include <limits>

#include "CHorizontalSliderEx.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using Quenvale::GUI::CHorizontalLabelSlider;
using Quenvale::GUI::CHorizontalSliderEx;

namespace {

// A parameter slider as the page makes it: 168 wide, a handle of 24 x 14,
// travel from x to x + 168 - 24 (144 pixels), free click off.
class Sliders : public controltest::ControlFrame {
 protected:
  // Travel is the width less the handle, 168 - 24 = 144. Here both drawing and drags use it, so
  // one pixel of motion is 1/144 of the range.
  static constexpr double kX = 20, kY = 40, kTravel = 144;
  CBitmap* handleImage = nullptr;
  const CColor handleColour = MakeCColor(200, 205, 215);

  // One bitmap serves all sliders of a test. The fixture keeps its reference until its destructor,
  // because addSlider may be called again at any time.
  Sliders() { handleImage = images.solid(24, 14, handleColour); }
  ~Sliders() override { handleImage->forget(); }

  // The frame owns the returned slider; removeView lets go of it. Tests with two sliders must pass
  // different tags, as the log tells them apart by tag alone.
  CHorizontalLabelSlider* addSlider(float value, long tag = 3) {
    auto* s = new CHorizontalLabelSlider(CRect(kX, kY, kX + 168, kY + 14), &listener, tag, kX, kX + 144, handleImage,
                                         page, CPoint(kX, kY), kLeft, &doubleClicks, false, CRect(0, 0, 24, 12));
    s->setFreeClick(false);
    s->setDefaultValue(0.5f);
    s->setValue(value);
    s->setWheelInc(0.001f);
    frame->addView(s);
    frame->idle();  // drawn: only changes are reported from here on
    return s;
  }
  // Centre of the handle for the value.
  static CPoint handleCentre(float v) { return CPoint(kX + std::trunc(v * kTravel) + 12, kY + 7); }
};

struct DragCase {
  const char* name;
  float start;
  int32_t modifiers;
  // Offsets are totals from the press, not steps, so {10, 20, 36} moves 36 pixels in all.
  std::vector<double> dx;  // pointer offsets from the press
  float expected;
};

// Expected values are start + dx / 144: 0.25 + 36 / 144 = 0.5. With Shift the motion counts a
// tenth, so 72 pixels give 0.5 + 7.2 / 144 = 0.55. Results outside 0..1 stop at the bound.
const DragCase kDragCases[] = {
    {"36 px right", 0.25f, 0, {36}, 0.5f},
    {"72 px left", 0.5f, 0, {-72}, 0.f},
    {"the whole travel", 0.f, 0, {144}, 1.f},
    {"past the end stays at 1", 0.75f, 0, {100}, 1.f},
    {"past the start stays at 0", 0.25f, 0, {-100}, 0.f},
    {"steps", 0.f, 0, {10, 20, 36}, 0.25f},
    {"Shift: a tenth of the motion", 0.5f, kShift, {72}, 0.55f},
    {"Shift: steps add up", 0.5f, kShift, {36, 72, 144}, 0.6f},
};

TEST_F(Sliders, ADragMovesTheValueByThePixelsOverTheTravel) {
  for (const DragCase& c : kDragCases) {
    SCOPED_TRACE(c.name);
    auto* s = addSlider(c.start);
    // For 0.5 the handle starts 72 pixels in, so its centre is at frame x 20 + 72 + 12 = 104.
    const CPoint press = handleCentre(c.start);
    EXPECT_EQ(surface->mouseDown(press, kLButton | c.modifiers), kMouseEventHandled);
    EXPECT_FLOAT_EQ(s->getValue(), c.start) << "a press on the handle does not jump";
    // The pointer also drifts 5 pixels down, which must not affect a horizontal slider.
    for (double dx : c.dx) surface->mouseMoved(CPoint(press.x + dx, press.y + 5), kLButton | c.modifiers);
    surface->mouseUp(CPoint(press.x + c.dx.back(), press.y), kLButton | c.modifiers);
    EXPECT_NEAR(s->getValue(), c.expected, 1e-5);
    EXPECT_EQ(editor.begins, editor.ends);
    // Each case adds a new slider at the same place, so the old one is taken out before the next.
    frame->removeView(s);
  }
}

// At 0.5 the handle covers 72 to 96, so offset 10 is bare track. With free click off such a press
// is refused and opens no edit.
TEST_F(Sliders, APressBesideTheHandleIsNotTaken) {
  auto* s = addSlider(0.5f);
  log.clear();
  EXPECT_EQ(surface->mouseDown(CPoint(kX + 10, kY + 7), kLButton), kMouseEventNotHandled);
  surface->mouseUp(CPoint(kX + 10, kY + 7), kLButton);
  EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Sliders, APressDragAndReleaseIsOneGesture) {
  addSlider(0.25f, 9);
  const CPoint p = handleCentre(0.25f);
  surface->mouseDown(p, kLButton);
  surface->mouseMoved(CPoint(p.x + 36, p.y), kLButton);
  surface->mouseMoved(CPoint(p.x + 36, p.y + 30), kLButton);  // no horizontal motion: no report
  surface->mouseMoved(CPoint(p.x + 72, p.y), kLButton);
  surface->mouseUp(CPoint(p.x + 72, p.y), kLButton);
  // 36 and 72 pixels give 0.25 + 0.25 and 0.25 + 0.5. The press reports no value here, unlike the
  // range slider, which reports its pair at once.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 9", "value 9 0.5000", "value 9 0.7500", "end 9"}));
}

// Limits are themselves clamped to 0..1, and then they bound values set from code as well as those
// from a drag.
TEST_F(Sliders, NormalizedLimitsHoldForDragsAndValues) {
  auto* s = addSlider(0.5f);
  s->setMinNormalizedValue(-1.f);
  EXPECT_EQ(s->getMinNormalizedValue(), 0.f);
  s->setMaxNormalizedValue(2.f);
  EXPECT_EQ(s->getMaxNormalizedValue(), 1.f);
  s->setMinNormalizedValue(0.2f);
  s->setMaxNormalizedValue(0.8f);
  s->setValueNormalized(0.9f);
  EXPECT_FLOAT_EQ(s->getValue(), 0.8f);
  s->setValueNormalized(0.1f);
  EXPECT_FLOAT_EQ(s->getValue(), 0.2f);

  s->setValue(0.5f);
  CPoint p = handleCentre(0.5f);
  surface->mouseDown(p, kLButton);
  // 144 pixels would take 0.5 to 1.5, so the upper limit decides. The next move in the same drag
  // ends at -0.5 and meets the lower one.
  surface->mouseMoved(CPoint(p.x + 144, p.y), kLButton);
  EXPECT_FLOAT_EQ(s->getValue(), 0.8f);
  surface->mouseMoved(CPoint(p.x - 144, p.y), kLButton);
  EXPECT_FLOAT_EQ(s->getValue(), 0.2f);
  surface->mouseUp(CPoint(p.x - 144, p.y), kLButton);
}

TEST_F(Sliders, QuantizedSliderSnapsToHalves) {
  struct Case {
    float target, shown;
  };
  for (Case c : {Case{0.3f, 0.5f}, Case{0.8f, 1.f}, Case{0.2f, 0.f}, Case{0.25f, 0.5f}, Case{0.75f, 1.f},
                 Case{0.7f, 0.5f}}) {
    // Starting at 0 makes the pointer offset equal the target times 144, for example 36 pixels for
    // 0.25.
    auto* s = addSlider(0.f);
    s->setIsQuantized(true);
    const CPoint p = handleCentre(0.f);
    surface->mouseDown(p, kLButton);
    surface->mouseMoved(CPoint(p.x + c.target * kTravel, p.y), kLButton);
    surface->mouseUp(CPoint(p.x + c.target * kTravel, p.y), kLButton);
    EXPECT_FLOAT_EQ(s->getValue(), c.shown) << c.target;
    frame->removeView(s);
  }
}

TEST_F(Sliders, HitTestMaskLetsPressesBesideTheHandleThrough) {
  // A slider below the masked one, sharing its rectangle.
  auto* below = addSlider(0.f, 7);
  below->setFreeClick(true);
  // Added second, so it lies on top and is asked first. Its handle covers 72 to 96 and the lower
  // slider's 0 to 24, so the presses at 150 miss both handles.
  auto* masked = addSlider(0.5f, 3);
  masked->setUseHitTestMask(true);
  EXPECT_TRUE(masked->getUseHitTestMask());
  // Right-click on the masked slider's handle: its hook.
  surface->mouseDown(handleCentre(0.5f), kRButton);
  EXPECT_EQ(log.count("double 3"), 1u);
  // Right-click beside it: the slider below gets it.
  surface->mouseDown(CPoint(kX + 150, kY + 7), kRButton);
  EXPECT_EQ(log.count("double 7"), 1u);
  // The earlier count must stay at 1, which shows that the masked slider did not react to the same
  // click as well.
  EXPECT_EQ(log.count("double 3"), 1u);
  // Without the mask a right-click anywhere goes to the slider on top.
  masked->setUseHitTestMask(false);
  surface->mouseDown(CPoint(kX + 150, kY + 7), kRButton);
  EXPECT_EQ(log.count("double 3"), 2u);
  EXPECT_FLOAT_EQ(masked->getValue(), 0.5f);
  EXPECT_FLOAT_EQ(below->getValue(), 0.f);
  // The hook alone opens no edit on either slider.
  EXPECT_EQ(editor.begins, 0);

  const CRect h = masked->getHandlePosition();
  // This rectangle is in frame coordinates, including kX and kY, unlike the handle rectangles of
  // the range slider.
  EXPECT_EQ(h, CRect(kX + 72, kY, kX + 96, kY + 14));
}

// A double-click runs the hook and leaves the value alone; a Command click sets the default 0.5 as
// one complete edit. The log is cleared between them so the second can be compared line by line.
TEST_F(Sliders, HookAndDefaultClick) {
  auto* s = addSlider(0.2f);
  surface->mouseDown(handleCentre(0.2f), kLButton | kDoubleClick);
  EXPECT_EQ(log.count("double 3"), 1u);
  EXPECT_EQ(doubleClicks.lastControl, s);
  EXPECT_FLOAT_EQ(s->getValue(), 0.2f);
  log.clear();
  surface->mouseDown(handleCentre(0.2f), kLButton | kControl);
  surface->mouseUp(handleCentre(0.2f), kLButton | kControl);
  EXPECT_FLOAT_EQ(s->getValue(), 0.5f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 3", "begin 3", "value 3 0.5000", "end 3"}));
  // The handle has moved to 0.5 by now. Pressing it there makes the middle button the reason for
  // the refusal, not a missed handle.
  EXPECT_EQ(surface->mouseDown(handleCentre(0.5f), kMButton), kMouseEventNotHandled);
}

TEST_F(Sliders, WheelStepsAreWholeEdits) {
  auto* s = addSlider(0.5f);
  log.clear();
  // Offset 5 is off the handle, so the wheel works over the bare track too. Three steps of 0.001
  // give 0.503.
  EXPECT_TRUE(surface->wheel(CPoint(kX + 5, kY + 5), 3));  // increment 0.001
  EXPECT_NEAR(s->getValue(), 0.503f, 1e-6);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 3", "value 3 0.5030", "end 3"}));
  s->setIsQuantized(true);
  s->setValue(0.5f);
  frame->idle();
  s->setWheelInc(0.3f);
  // 0.5 + 0.3 = 0.8, which snaps up to 1.
  surface->wheel(CPoint(kX + 5, kY + 5), 1);
  EXPECT_FLOAT_EQ(s->getValue(), 1.f) << "the wheel quantizes too";
}

TEST_F(Sliders, LabelAndFontSettings) {
  auto* s = addSlider(0.5f);
  frame->idle();
  // A clean flag is the starting point for the checks below; without the idle call the slider
  // could still be waiting for its first draw.
  EXPECT_FALSE(s->isDirty());
  s->setLabel(std::string(300, 'x'));
  EXPECT_EQ(s->getLabel().size(), 255u);
  EXPECT_FALSE(s->isDirty()) << "the text alone asks for no redraw";
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // 400 bytes of two-byte characters
  s->setLabel(accents);
  // The limit is 255 bytes. An odd cut would split the 128th two-byte character, so 127 of them
  // remain, 254 bytes.
  EXPECT_EQ(s->getLabel().size(), 254u) << "never half a character";
  s->setFontSize(0);
  EXPECT_FALSE(s->isDirty()) << "the same size";
  s->setFontSize(11);
  EXPECT_TRUE(s->isDirty());
  // Cleared by hand before each new setting, so that the next check sees only what that call did.
  s->setDirty(false);
  s->setFontColor(kBlackCColor);
  EXPECT_FALSE(s->isDirty());
  s->setFontColor(kWhiteCColor);
  EXPECT_TRUE(s->isDirty());
  s->setDirty(false);
  s->setTxtFace(kNormalFace);
  EXPECT_FALSE(s->isDirty());
  s->setTxtFace(kBoldFace);
  EXPECT_TRUE(s->isDirty());
}

TEST_F(Sliders, ValuesFromOutsideStayInRange) {
  auto* s = addSlider(0.4f);
  s->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(s->getValue(), 0.4f);
  // Infinity is dropped like NaN and not clamped to 0; only finite values are clamped.
  s->setValue(-std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(s->getValue(), 0.4f);
  s->setValue(3.f);
  EXPECT_FLOAT_EQ(s->getValue(), 1.f);
  s->setValue(-3.f);
  EXPECT_FLOAT_EQ(s->getValue(), 0.f);
}

TEST_F(Sliders, RenderedHandleAndLabelSitAtTheValue) {
  auto* s = addSlider(0.f);
  s->setLabel("2.5");
  s->setFontColor(MakeCColor(20, 20, 20));
  for (float v : {0.f, 0.5f, 1.f, 0.3f}) {
    s->setValue(v);
    render("slider-" + controltest::Num(v));
    SCOPED_TRACE(v);
    // Truncated as in the drawing: 0.3 * 144 = 43.2 puts the handle 43 pixels in.
    const double left = kX + std::trunc(v * kTravel);
    // The handle's two outer columns are the handle's colour (the text sits
    // in the middle), the columns beside it the page's.
    EXPECT_EQ(pixel(left, kY + 13), controltest::Argb(handleColour));
    // Row 13 lies below the 12-pixel-high label area, so the text cannot disturb the colour
    // sampled here.
    EXPECT_EQ(pixel(left + 23, kY + 13), controltest::Argb(handleColour));
    if (left > kX) {
      EXPECT_EQ(pixel(left - 1, kY + 7), controltest::Argb(controltest::kPage));
    }
    if (left + 24 < kX + 168) {
      EXPECT_EQ(pixel(left + 24, kY + 7), controltest::Argb(controltest::kPage));
    }
    // The low byte is blue: 215 on the handle and 20 in the text colour. Values below 120
    // therefore count as text, including the darker part of its smoothed edges.
    int dark = 0;
    for (int x = 0; x < 24; ++x)
      for (int y = 0; y < 12; ++y) dark += (pixel(left + x, kY + y) & 0xFF) < 120;
    EXPECT_GT(dark, 10) << "the label is drawn on the handle";
  }
}

}  // namespace
