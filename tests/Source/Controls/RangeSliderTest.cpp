// The crossover range slider driven through injected mouse events: a handle
// pushed into the other, the bar between the handles, the gap kept in every
// case, fine and frozen drags, the hook, the default click as one edit, the
// exact gesture sequence with the focus, and the handles drawn at their
// values.
#include <limits>

#include "CHorizontalRangeSliderEx.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using Quenvale::GUI::CHorizontalRangeSliderEx;

namespace {

// As on the page: a track of 155 pixels, handles 10 wide, so the handles
// travel range = 155 - 10 - 10 = 135 pixels; gap 0.1, style 8, free click
// off. Values 0.2 and 0.6 at the start: left handle at 27, right at 10 + 81.
class RangeSliders : public controltest::ControlFrame {
 protected:
  // The handle travel is the width less both 10-pixel handles, 155 - 20 = 135. Drawing positions
  // use this figure, while pointer motion is divided by the whole 155, so a dragged handle covers
  // slightly less ground than the pointer.
  static constexpr double kX = 40, kY = 60, kWidth = 155, kRange = 135;
  const CColor left = MakeCColor(230, 120, 60), right = MakeCColor(60, 160, 230);
  CHorizontalRangeSliderEx* slider = nullptr;

  // The bitmaps are released once the slider has been built, so from then on the slider's own
  // references keep them alive. The frame takes over the slider itself with addView, and no test
  // deletes it.
  RangeSliders() {
    CBitmap* h1 = images.solid(10, 14, left);
    CBitmap* h2 = images.solid(10, 14, right);
    CPoint offset(kX, kY);
    slider = new CHorizontalRangeSliderEx(CRect(kX, kY, kX + kWidth, kY + 14), &listener, 145, 13, 14, kX,
                                          kX + kWidth, h1, page, offset, 0.1f, 8, 1, h2, &doubleClicks);
    h1->forget();
    h2->forget();
    slider->setFreeClick(false);
    // Defaults differ from the starting values, so a restored default can be told apart from a
    // press that changed nothing.
    slider->setDefaultValueTagged(13, 0.3f);
    slider->setDefaultValueTagged(14, 0.7f);
    slider->setValueTagged(13, 0.2f);
    slider->setValueTagged(14, 0.6f);
    frame->addView(slider);
  }
  // Sets both values without a gesture. The 0.1 gap is not applied on this path: the geometry test
  // sets 0.5 and 0.5 and finds the handles touching.
  void set(float v0, float v1) {
    slider->setValueTagged(13, v0);
    slider->setValueTagged(14, v1);
  }
  float v0() { return slider->getValueTagged(13); }
  float v1() { return slider->getValueTagged(14); }
  // Frame x of a point local pixels from the slider's left edge.
  static double X(double local) { return kX + local; }
  // Frame x of the middle of the left handle, truncated to whole pixels: 0.2 gives 40 + 27 + 5 =
  // 72, which is local 32. The result already contains kX and must not go through X() again.
  static double LeftCentre(float v) { return X(std::trunc(v * kRange) + 5); }
  static double RightCentre(float v) { return X(10 + std::trunc(v * kRange) + 5); }
};

// Press at a frame x, then pointer moves (frame x), one value pair expected
// after each move.
struct PushCase {
  const char* name;
  float start0, start1;
  // With values 0.2 and 0.6 the left handle covers 27 to 37 and the right one 91 to 101, so 32 and
  // 96 press the handle centres and 60 presses the bar.
  double press;  // local x of the press
  int32_t modifiers;
  // Positions count from the slider's edge and not from the previous move. The list must not be
  // empty, because the release uses its last entry.
  std::vector<double> moves;  // local x of each move
  // Needs one pair per move. Values follow the total distance from the press: after a refused push
  // at 0.85 of the width, coming back to 0.5 gives 0.2 + 0.5 = 0.7, with the right handle held at
  // 0.8 by the gap.
  std::vector<std::pair<float, float>> after;
};

// dx of one pixel is 1/155 of the value range.
const PushCase kPushCases[] = {
    {"left handle alone", 0.2f, 0.6f, 32, 0, {47.5}, {{0.3f, 0.6f}}},
    {"left handle pushes the right one", 0.2f, 0.6f, 32, 0, {32 + 0.35 * 155}, {{0.55f, 0.65f}}},
    {"pushing stops before the right handle passes its maximum",
     0.2f, 0.6f, 32, 0, {32 + 0.6 * 155, 32 + 0.85 * 155, 32 + 0.5 * 155},
     {{0.8f, 0.9f}, {0.8f, 0.9f}, {0.7f, 0.8f}}},
    {"left handle back left", 0.2f, 0.6f, 32, 0, {32 - 0.1 * 155, 32 - 0.5 * 155}, {{0.1f, 0.6f}, {0.f, 0.6f}}},
    {"right handle alone", 0.2f, 0.6f, 96, 0, {96 + 0.2 * 155}, {{0.2f, 0.8f}}},
    {"right handle past its end", 0.2f, 0.6f, 96, 0, {96 + 0.6 * 155}, {{0.2f, 1.f}}},
    {"right handle pushes the left one", 0.2f, 0.6f, 96, 0, {96 - 0.45 * 155}, {{0.05f, 0.15f}}},
    {"pushing stops before the left handle passes its minimum",
     0.2f, 0.6f, 96, 0, {96 - 0.45 * 155, 96 - 0.6 * 155}, {{0.05f, 0.15f}, {0.05f, 0.15f}}},
    {"the bar moves both", 0.2f, 0.6f, 60, 0, {60 + 0.1 * 155}, {{0.3f, 0.7f}}},
    {"the bar stops each handle at its bound and keeps the gap",
     0.2f, 0.6f, 60, 0, {60 + 0.5 * 155, 60 + 0.8 * 155, 60 - 0.3 * 155, 60 - 0.5 * 155},
     {{0.7f, 1.f}, {0.9f, 1.f}, {0.f, 0.3f}, {0.f, 0.1f}}},
    {"Shift: a tenth", 0.2f, 0.6f, 32, kShift, {32 + 0.5 * 155}, {{0.25f, 0.6f}}},
    {"Alt without Command freezes both", 0.2f, 0.6f, 32, kAlt, {32 + 0.5 * 155}, {{0.2f, 0.6f}}},
    {"a right press on the bar drags too", 0.2f, 0.6f, 60, kRButton, {60 + 0.1 * 155}, {{0.3f, 0.7f}}},
};

// The cases share one slider, so each resets both values first and ends with a release. A drag
// left open would carry over into the next case.
TEST_F(RangeSliders, DraggedHandlesFollowThePushRules) {
  for (const PushCase& c : kPushCases) {
    SCOPED_TRACE(c.name);
    set(c.start0, c.start1);
    const bool right = (c.modifiers & kRButton) != 0;
    // kRButton in a case replaces the left button instead of joining it, since a press with both
    // buttons is not taken. The remaining bits, such as Shift or Alt, are passed along.
    const int32_t buttons = (right ? kRButton : kLButton) | (c.modifiers & ~kRButton);
    EXPECT_EQ(surface->mouseDown(CPoint(X(c.press), kY + 7), buttons), kMouseEventHandled);
    // The press alone must leave both values where they were, even when it is a pixel or more off
    // a handle's centre.
    EXPECT_FLOAT_EQ(v0(), c.start0);
    EXPECT_FLOAT_EQ(v1(), c.start1);
    for (size_t i = 0; i < c.moves.size(); ++i) {
      surface->mouseMoved(CPoint(X(c.moves[i]), kY + 7), buttons);
      EXPECT_NEAR(v0(), c.after[i].first, 1e-4) << "move " << i;
      EXPECT_NEAR(v1(), c.after[i].second, 1e-4) << "move " << i;
    }
    surface->mouseUp(CPoint(X(c.moves.back()), kY + 7), buttons);
  }
  // Compared once after the whole table, so a single unclosed edit in one of the cases shows up
  // here.
  EXPECT_EQ(editor.begins, editor.ends);
}

// Jumps from one far side to the other in a single move, which tests the gap without the small
// steps of a real drag. Shift repeats the sweeps at a tenth of the motion.
TEST_F(RangeSliders, TheGapHoldsWhateverTheDrag) {
  // Sweeps of the pointer far past both ends, from each handle and the bar.
  for (double press : {32.0, 60.0, 96.0}) {
    for (int32_t mods : {0, int32_t(kShift)}) {
      set(0.2f, 0.6f);
      surface->mouseDown(CPoint(X(press), kY + 7), kLButton | mods);
      for (double x : {400.0, -300.0, 200.0, 0.0, 155.0, -50.0, 75.0, 500.0, -500.0}) {
        surface->mouseMoved(CPoint(X(x), kY + 7), kLButton | mods);
        // The subtraction is done in double, and 1e-6 allows for values stored as float, where a
        // gap of 0.1 may come out a hair smaller.
        EXPECT_GE(static_cast<double>(v1()) - v0(), 0.1 - 1e-6) << press << " at " << x;
        EXPECT_GE(v0(), 0.f);
        EXPECT_LE(v1(), 1.f);
      }
      surface->mouseUp(CPoint(X(-500), kY + 7), kLButton | mods);
    }
  }
}

// 15.5 pixels are a tenth of 155, so the left value goes from 0.2 to 0.3. The press already
// reports the unchanged pair once, hence two value lines for one move. Both tags begin before the
// first report and end after the last.
TEST_F(RangeSliders, ADragIsOneEditOfBothValuesAndHoldsTheFocus) {
  frame->setFocusView(nullptr);
  surface->mouseDown(CPoint(LeftCentre(0.2f), kY + 7), kLButton);
  EXPECT_EQ(frame->getFocusView(), slider);
  surface->mouseMoved(CPoint(LeftCentre(0.2f) + 15.5, kY + 7), kLButton);
  surface->mouseUp(CPoint(LeftCentre(0.2f) + 15.5, kY + 7), kLButton);
  // The release gives the focus up again; the test cleared it beforehand so that null here is the
  // state before the press.
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 13", "begin 14", "values 145 0.2000 0.6000",
                                                 "values 145 0.3000 0.6000", "end 13", "end 14"}));
}

// The press restores the defaults and closes both edits by itself. The later move of 97 pixels
// must add no second value line, which the exact log comparison would catch.
TEST_F(RangeSliders, CommandClickRestoresBothDefaultsAsOneEdit) {
  surface->mouseDown(CPoint(X(3), kY + 7), kLButton | kControl);  // anywhere, even beside the handles
  surface->mouseMoved(CPoint(X(100), kY + 7), kLButton | kControl);
  surface->mouseUp(CPoint(X(100), kY + 7), kLButton | kControl);
  EXPECT_FLOAT_EQ(v0(), 0.3f);
  EXPECT_FLOAT_EQ(v1(), 0.7f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 145", "begin 13", "begin 14", "values 145 0.3000 0.7000",
                                                 "end 13", "end 14"}));
}

TEST_F(RangeSliders, HookPressesAndPressesThatAreNotTaken) {
  struct Case {
    const char* name;
    double x;
    int32_t buttons;
    CMouseEventResult result;
    // The log line expected from the hook, carrying the tag of the handle that was hit, or null
    // where no hook may run.
    const char* hook;
  };
  const Case cases[] = {
      {"right-click on the right handle", 96, kRButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "double 14"},
      {"right-click on the left handle", 30, kRButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, "double 13"},
      {"double-click on the left handle", 30, kLButton | kDoubleClick,
       kMouseDownEventHandledButDontNeedMovedOrUpEvents, "double 13"},
      {"empty track left of the left handle", 10, kLButton, kMouseEventNotHandled, nullptr},
      {"empty track right of the right handle", 130, kRButton, kMouseEventNotHandled, nullptr},
      {"middle button", 30, kMButton, kMouseEventNotHandled, nullptr},
      {"left and right together", 30, kLButton | kRButton, kMouseEventNotHandled, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are taken per case, so lines from the case before must go first.
    log.clear();
    set(0.2f, 0.6f);
    EXPECT_EQ(surface->mouseDown(CPoint(X(c.x), kY + 7), c.buttons), c.result);
    // Moves and releases are sent even after a refused or finished press, to show that no drag has
    // started behind the returned result.
    surface->mouseMoved(CPoint(X(c.x + 40), kY + 7), c.buttons);
    surface->mouseUp(CPoint(X(c.x + 40), kY + 7), c.buttons);
    // A case without a hook looks for the text "none" and expects to find it zero times.
    EXPECT_EQ(log.count(c.hook ? c.hook : "none"), c.hook ? 1u : 0u);
    EXPECT_EQ(log.countPrefix("begin"), 0u);
    EXPECT_EQ(log.countPrefix("values"), 0u);
    EXPECT_FLOAT_EQ(v0(), 0.2f);
    EXPECT_FLOAT_EQ(v1(), 0.6f);
  }
}

TEST_F(RangeSliders, TheWheelIsNotTaken) {
  EXPECT_FALSE(surface->wheel(CPoint(LeftCentre(0.2f), kY + 7), 1));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(RangeSliders, HandleGeometry) {
  set(0.2f, 0.6f);
  EXPECT_EQ(slider->getLeftHandleRect(), CRect(27, 0, 37, 14));
  EXPECT_EQ(slider->getRightHandleRect(), CRect(91, 0, 101, 14));
  set(0.5f, 0.5f);
  EXPECT_EQ(slider->getLeftHandleRect().right, slider->getRightHandleRect().left) << "equal values touch";
  set(1.f, 1.f);
  // At 1 the right handle starts at 10 + 135 = 145 and ends at 155, flush with the slider's edge.
  EXPECT_EQ(slider->getRightHandleRect().right, kWidth);
}

// Values that are not finite are dropped and the old one stays, while finite ones are clamped to
// 0..1. Index 0 is tag 13 and index 1 is tag 14, so both ways of setting are covered.
TEST_F(RangeSliders, ValuesFromOutsideStayInRange) {
  slider->setValueTagged(13, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(v0(), 0.2f);
  slider->setValueIndexed(1, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(v1(), 0.6f);
  slider->setValueTagged(14, 7.f);
  EXPECT_FLOAT_EQ(v1(), 1.f);
  slider->setValueIndexed(0, -2.f);
  EXPECT_FLOAT_EQ(v0(), 0.f);
  slider->setValueTagged(99, 0.5f);  // a tag it does not hold
  EXPECT_FLOAT_EQ(v0(), 0.f);
}

// The copy adds one reference to the shared handle image and gives it back when destroyed. It
// never joins the frame, so the test must forget it itself.
TEST_F(RangeSliders, CopyHoldsItsOwnImages) {
  const int32_t refs = slider->getHandle()->getNbReference();
  auto* copy = static_cast<CHorizontalRangeSliderEx*>(slider->newCopy());
  EXPECT_EQ(slider->getHandle()->getNbReference(), refs + 1);
  EXPECT_EQ(copy->getValueTagged(14), 0.6f);
  EXPECT_EQ(copy->getTagIndexed(1), 14);
  copy->forget();
  EXPECT_EQ(slider->getHandle()->getNbReference(), refs);
}

TEST_F(RangeSliders, RenderedHandlesSitAtTheirValues) {
  struct Case {
    float v0, v1;
  };
  for (Case c : {Case{0.2f, 0.6f}, Case{0.f, 1.f}, Case{0.45f, 0.55f}, Case{0.f, 0.1f}, Case{0.9f, 1.f}}) {
    set(c.v0, c.v1);
    render("range-" + controltest::Num(c.v0) + "-" + controltest::Num(c.v1));
    SCOPED_TRACE(controltest::Num(c.v0) + " " + controltest::Num(c.v1));
    // Uses the same truncation as the drawing. For 0.45 and 0.55 the handles start at 60 and 10 +
    // 74 = 84, leaving 14 page pixels between them.
    const double l = X(std::trunc(c.v0 * kRange)), r = X(10 + std::trunc(c.v1 * kRange));
    EXPECT_EQ(pixel(l, kY + 7), controltest::Argb(left));
    // Offsets 9 and 13 are the last column and row of a 10 x 14 handle, so a handle drawn one
    // pixel off fails at one of these samples.
    EXPECT_EQ(pixel(l + 9, kY + 13), controltest::Argb(left));
    EXPECT_EQ(pixel(r, kY), controltest::Argb(right));
    EXPECT_EQ(pixel(r + 9, kY + 7), controltest::Argb(right));
    if (l > kX) {
      EXPECT_EQ(pixel(l - 1, kY + 7), controltest::Argb(controltest::kPage));
    }
    // At value 1 the column after the handle already lies outside the slider, so it is not
    // sampled.
    if (r + 10 < kX + kWidth) {
      EXPECT_EQ(pixel(r + 10, kY + 7), controltest::Argb(controltest::kPage));
    }
    if (r > l + 10) {
      EXPECT_EQ(pixel(l + 10, kY + 7), controltest::Argb(controltest::kPage));
    }
  }
}

}  // namespace
