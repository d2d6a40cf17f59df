// The low-cut/high-cut fader driven through injected mouse events: each
// handle drags as its own slider, the handles pass each other freely, a
// press on no handle is not taken, the hook, the exact gesture sequence,
// the handles' limits, values from outside, and the handles drawn centred on
// their positions.
#include <limits>

#include "CMultiHandleFader.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using Quenvale::GUI::CHorizontalSliderEx;
using Quenvale::GUI::CMultiHandleFader;

namespace {

// A track of 200 pixels from x 30 and a rectangle one handle width longer;
// handles 10 x 12, centred on their positions.
class Faders : public controltest::ControlFrame {
 protected:
  // A value v puts a handle's centre at kX + trunc(v * kTrack), so 0.25 lies at x 80 and 0.75 at x
  // 180. The same 200 turns pixels into values: 20 pixels are 0.1.
  static constexpr double kX = 30, kY = 100, kTrack = 200;
  const CColor handleColour = MakeCColor(240, 240, 240);
  CMultiHandleFader* fader = nullptr;

  Faders() {
    CBitmap* h = images.solid(10, 12, handleColour);
    CBitmap* handles[] = {h, h};
    int tags[] = {19, 20};
    // The extra 10 pixels are one handle width. At value 1 the centre is at 230 and the handle
    // ends at 235, inside the right edge at 240; at value 0 its left half lies outside the fader
    // and is not drawn.
    fader = new CMultiHandleFader(CRect(kX, kY, kX + kTrack + 10, kY + 12), &listener, &doubleClicks, 148, 2, tags,
                                  page, handles);
    h->forget();
    fader->setDefaultValueTagged(19, 0.f);
    fader->setDefaultValueTagged(20, 1.f);
    fader->setValueTagged(19, 0.25f);
    fader->setValueTagged(20, 0.75f);
    frame->addView(fader);
    frame->idle();
  }
  static CPoint at(float v) { return CPoint(kX + std::trunc(v * kTrack), kY + 6); }
};

struct FaderCase {
  const char* name;
  float lo, hi;
  float press;  // handle position pressed
  int32_t modifiers;
  std::vector<double> dx;
  float expectLo, expectHi;
};

// Without Shift the result is the pressed value plus the last offset / 200, held to 0..1: 0.25 +
// 130 / 200 is 0.9, past the other handle at 0.75, and 0.75 - 200 / 200 stops at 0. With Shift 100
// pixels count as 10, which gives 0.25 + 0.05. In the last case both handles lie under the press
// and the first one takes it.
const FaderCase kFaderCases[] = {
    {"low cut 20 px right", 0.25f, 0.75f, 0.25f, 0, {20}, 0.35f, 0.75f},
    {"high cut 50 px left", 0.25f, 0.75f, 0.75f, 0, {-50}, 0.25f, 0.5f},
    {"low cut past the high cut", 0.25f, 0.75f, 0.25f, 0, {130}, 0.9f, 0.75f},
    {"high cut past the low cut to 0", 0.25f, 0.75f, 0.75f, 0, {-100, -200}, 0.25f, 0.f},
    {"to the end", 0.25f, 0.75f, 0.75f, 0, {300}, 0.25f, 1.f},
    {"Shift: a tenth", 0.25f, 0.75f, 0.25f, kShift, {100}, 0.3f, 0.75f},
    {"equal values: the press goes to the low cut", 0.5f, 0.5f, 0.5f, 0, {20}, 0.6f, 0.5f},
};

TEST_F(Faders, EachHandleDragsOnItsOwn) {
  for (const FaderCase& c : kFaderCases) {
    SCOPED_TRACE(c.name);
    fader->setValueTagged(19, c.lo);
    fader->setValueTagged(20, c.hi);
    frame->idle();
    const CPoint p = at(c.press);
    EXPECT_EQ(surface->mouseDown(p, kLButton | c.modifiers), kMouseEventHandled);
    EXPECT_FLOAT_EQ(fader->getValueTagged(19), c.lo) << "no jump at the press";
    EXPECT_FLOAT_EQ(fader->getValueTagged(20), c.hi);
    for (double dx : c.dx) surface->mouseMoved(CPoint(p.x + dx, p.y), kLButton | c.modifiers);
    surface->mouseUp(CPoint(p.x + c.dx.back(), p.y), kLButton | c.modifiers);
    EXPECT_NEAR(fader->getValueTagged(19), c.expectLo, 1e-5);
    EXPECT_NEAR(fader->getValueTagged(20), c.expectHi, 1e-5);
  }
  EXPECT_EQ(editor.begins, editor.ends);
}

TEST_F(Faders, ADragIsOneEditOfItsHandlesTag) {
  const CPoint p = at(0.75f);
  surface->mouseDown(p, kLButton);
  surface->mouseMoved(CPoint(p.x - 10, p.y), kLButton);
  surface->mouseMoved(CPoint(p.x - 30, p.y), kLButton);
  surface->mouseUp(CPoint(p.x - 30, p.y), kLButton);
  // Begin and end carry the handle's tag 20, while the value reports carry the fader's tag 148 and
  // list both handles. The moves are measured from the press: 10 / 200 gives 0.70 and 30 / 200
  // gives 0.60. The release at the last position adds no report.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 20", "values 148 0.2500 0.7000", "values 148 0.2500 0.6000",
                                                 "end 20"}));
}

TEST_F(Faders, PressesOffTheHandlesAndHookPresses) {
  EXPECT_EQ(surface->mouseDown(at(0.5f), kLButton), kMouseEventNotHandled);
  EXPECT_EQ(surface->mouseDown(at(0.1f), kRButton), kMouseEventNotHandled);
  // A right click or a double click on a handle goes to the double-click listener and opens no
  // edit; the answer says that no move or up event is needed.
  EXPECT_EQ(surface->mouseDown(at(0.75f), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_EQ(surface->mouseDown(at(0.25f), kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  EXPECT_EQ(log.count("double 20"), 1u);
  EXPECT_EQ(log.count("double 19"), 1u);
  EXPECT_EQ(doubleClicks.lastControl, fader);
  EXPECT_EQ(editor.begins, 0);
  EXPECT_FLOAT_EQ(fader->getValueTagged(19), 0.25f);
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 0.75f);
  // Command-click on a handle restores that handle's default.
  log.clear();
  surface->mouseDown(at(0.75f), kLButton | kControl);
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 1.f);
  // The listener answers the modifier click with 0 here, and the fader then restores the default
  // as a complete edit within the press, so no mouse up is sent.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 148", "begin 20", "values 148 0.2500 1.0000", "end 20"}));
}

TEST_F(Faders, TheWheelIsNotTaken) {
  EXPECT_FALSE(surface->wheel(at(0.25f), 1));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(Faders, HandlesKeepTheirLimits) {
  fader->getFaderObjectByTag(20)->setMinNormalizedValue(0.5f);
  fader->getFaderObjectByTag(19)->setMaxNormalizedValue(0.4f);
  CPoint p = at(0.75f);
  surface->mouseDown(p, kLButton);
  // Without a limit this drag would ask for 0.75 - 1; the handle's minimum stops it at 0.5. The
  // second drag asks for 0.25 + 1 and stops at 0.4.
  surface->mouseMoved(CPoint(p.x - 200, p.y), kLButton);
  surface->mouseUp(CPoint(p.x - 200, p.y), kLButton);
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 0.5f);
  p = at(0.25f);
  surface->mouseDown(p, kLButton);
  surface->mouseMoved(CPoint(p.x + 200, p.y), kLButton);
  surface->mouseUp(CPoint(p.x + 200, p.y), kLButton);
  EXPECT_FLOAT_EQ(fader->getValueTagged(19), 0.4f);
}

TEST_F(Faders, TaggedAccessReachesTheHandles) {
  EXPECT_EQ(fader->getNumControls(), 2);
  EXPECT_EQ(fader->getFaderObjectByIndex(1), fader->getFaderObjectByTag(20));
  // An index past the last or a tag without a handle gives null, so callers have to test the
  // pointer. The value and the minimum of such a tag read as 0.
  EXPECT_EQ(fader->getFaderObjectByIndex(2), nullptr);
  EXPECT_EQ(fader->getFaderObjectByTag(5), nullptr);
  EXPECT_FLOAT_EQ(fader->getValueIndexed(1), 0.75f);
  EXPECT_FLOAT_EQ(fader->getDefaultValueTagged(20), 1.f);
  fader->setMinTagged(19, 0.1f);
  fader->setMaxTagged(19, 0.9f);
  EXPECT_FLOAT_EQ(fader->getMinTagged(19), 0.1f);
  EXPECT_FLOAT_EQ(fader->getMaxTagged(19), 0.9f);
  EXPECT_FLOAT_EQ(fader->getFaderObjectByTag(19)->getMin(), 0.1f);
  EXPECT_FLOAT_EQ(fader->getMinTagged(5), 0.f);
  fader->setValueTagged(5, 0.5f);  // no such handle: nothing changes
  EXPECT_FLOAT_EQ(fader->getValueTagged(5), 0.f);

  int tag = 0, index = -1;
  CPoint p = at(0.75f);
  EXPECT_TRUE(fader->getTagByPosition(p, &tag));
  EXPECT_EQ(tag, 20);
  EXPECT_TRUE(fader->getIndexByPosition(p, &index));
  EXPECT_EQ(index, 1);
  CPoint off = at(0.5f);
  EXPECT_FALSE(fader->getTagByPosition(off, &tag));

  // An outside value that changes a handle makes the fader redraw.
  frame->idle();
  EXPECT_FALSE(fader->isDirty());
  fader->setValueTagged(20, 0.5f);
  EXPECT_TRUE(fader->isDirty());
}

TEST_F(Faders, ValuesFromOutsideStayInRange) {
  // Values that are not finite are ignored and the old value stays, while finite ones are clamped:
  // 1.5 becomes 1 and -1 becomes 0. Infinity therefore does not become 1.
  fader->setValueTagged(19, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(fader->getValueTagged(19), 0.25f);
  fader->setValueIndexed(1, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 0.75f);
  fader->setValueTagged(20, 1.5f);
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 1.f);
  fader->setValueIndexed(0, -1.f);
  EXPECT_FLOAT_EQ(fader->getValueTagged(19), 0.f);
}

TEST_F(Faders, WithoutTagsOrImagesThereAreNoHandles) {
  int tags[] = {19, 20};
  // Two handles are asked for, but without an image array none is made, so the lookup gives null
  // and a press inside the rectangle is not taken.
  auto* empty = new CMultiHandleFader(CRect(0, 0, 50, 10), &listener, &doubleClicks, 148, 2, tags, nullptr, nullptr);
  EXPECT_EQ(empty->getFaderObjectByIndex(0), nullptr);
  EXPECT_FLOAT_EQ(empty->getValueTagged(19), 0.f);
  frame->addView(empty);
  EXPECT_EQ(surface->mouseDown(CPoint(5, 5), kLButton), kMouseEventNotHandled);
}

TEST_F(Faders, CopyHasHandlesOfItsOwn) {
  auto* copy = static_cast<CMultiHandleFader*>(fader->newCopy());
  ASSERT_NE(copy->getFaderObjectByTag(20), nullptr);
  EXPECT_NE(copy->getFaderObjectByTag(20), fader->getFaderObjectByTag(20));
  EXPECT_FLOAT_EQ(copy->getValueTagged(20), 0.75f);
  copy->setValueTagged(20, 0.1f);
  EXPECT_FLOAT_EQ(fader->getValueTagged(20), 0.75f);
  // The copied handles must report to the copy; if they kept the old listener, a drag on the copy
  // would be reported through the original fader.
  EXPECT_EQ(copy->getFaderObjectByTag(20)->getListener(), copy);
  copy->forget();
}

TEST_F(Faders, RenderedHandlesAreCentredOnTheirPositions) {
  struct Case {
    float lo, hi;
  };
  for (Case c : {Case{0.f, 1.f}, Case{0.25f, 0.75f}, Case{0.5f, 0.5f}, Case{0.9f, 0.1f}}) {
    fader->setValueTagged(19, c.lo);
    fader->setValueTagged(20, c.hi);
    render("fader-" + controltest::Num(c.lo) + "-" + controltest::Num(c.hi));
    SCOPED_TRACE(controltest::Num(c.lo) + " " + controltest::Num(c.hi));
    for (float v : {c.lo, c.hi}) {
      const double centre = kX + std::trunc(v * kTrack);
      // A handle covers the 10 columns from centre - 5 to centre + 4. At value 0 the first is x
      // 25, left of the fader's edge at 30, where nothing is drawn, so that probe is left out.
      if (centre - 5 >= kX) {
        EXPECT_EQ(pixel(centre - 5, kY + 6), controltest::Argb(handleColour));
      }
      EXPECT_EQ(pixel(centre, kY), controltest::Argb(handleColour));
      EXPECT_EQ(pixel(centre + 4, kY + 11), controltest::Argb(handleColour));
      // The pixels beside a handle show the page just when the other handle is too far away to
      // cover them; at 0.5 and 0.5 both share one place.
      if (std::fabs(c.lo - c.hi) * kTrack > 12) {
        if (centre - 6 >= kX) {
          EXPECT_EQ(pixel(centre - 6, kY + 6), controltest::Argb(controltest::kPage));
        }
        EXPECT_EQ(pixel(centre + 5, kY + 6), controltest::Argb(controltest::kPage));
      }
    }
    EXPECT_EQ(pixel(kX - 1, kY + 6), controltest::Argb(controltest::kPage)) << "nothing drawn outside the fader";
  }
}

}  // namespace
