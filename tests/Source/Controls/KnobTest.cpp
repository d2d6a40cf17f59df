// The knobs driven through injected mouse events: linear and circular drags,
// fine drags, the Alt flip, the circular jump guard, the default click, the
// double-click hook, the exact gesture sequence, values from outside, and
// the handle or film-strip frame drawn for a value.
#include <cmath>
#include <limits>

#include "CKnobEx.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using Quenvale::GUI::CAnimKnobEx;
using Quenvale::GUI::CKnobEx;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The point at radius r from the centre of a knob of rect k where a knob
// shows value v: the arc of 270 degrees opens at the bottom, value 0 lower
// left, value 1 lower right.
CPoint AtValue(const CRect& k, double v, double r) {
  // The angle runs clockwise as v grows: v = 0 gives 225 degrees (lower left), v = 0.5 gives 90
  // (straight up) and v = 1 gives -45 (lower right). The sine is subtracted from the centre
  // because y grows downwards on the surface.
  const double alpha = 1.25 * kPi - v * 1.5 * kPi;
  return CPoint(k.left + k.getWidth() / 2 + r * std::cos(alpha), k.top + k.getHeight() / 2 - r * std::sin(alpha));
}
// The point at angle degrees (counter-clockwise from the right).
CPoint AtAngle(const CRect& k, double degrees, double r) {
  // On this scale the arc ends at -45 (maximum) and -135 (minimum), so the gap lies between them
  // with its middle at -90. An angle of -80 is therefore on the maximum's side of the gap and -100
  // on the minimum's side.
  const double a = degrees * kPi / 180;
  return CPoint(k.left + k.getWidth() / 2 + r * std::cos(a), k.top + k.getHeight() / 2 - r * std::sin(a));
}

// Fixture that puts either kind of knob on the test frame with a default of 0.5. Their tags differ
// (0 and 12), which is how the log lines tell them apart, and their rectangles do not overlap, so
// both can be on the frame together.
class Knobs : public controltest::ControlFrame {
 protected:
  const CRect rect{20, 20, 74, 74};  // the level knobs' 54 x 54

  // The new knob is handed to the frame, so a test never forgets it. Tests that loop take it off
  // again with removeView, since the next knob of this kind gets the same rectangle and would
  // share it with the old one.
  CKnobEx* addKnob(float value, CBitmap* background = nullptr, CBitmap* handle = nullptr) {
    auto* knob = new CKnobEx(rect, &listener, 0, background, handle, CPoint(0, 0), &doubleClicks);
    knob->setInsetValue(8);
    knob->setZoomFactor(10);
    knob->setDefaultValue(0.5f);
    knob->setValue(value);
    frame->addView(knob);
    return knob;
  }
  // The 61 frames are 30 pixels high, the same as the knob. Without a strip the knob still works
  // out its frame, so tests of values and of getFrameTop pass none.
  CAnimKnobEx* addAnimKnob(float value, CBitmap* strip = nullptr) {
    CPoint offset(0, 0);
    auto* knob = new CAnimKnobEx(CRect(100, 30, 130, 60), &listener, 12, 61, 30, strip, offset, page, &doubleClicks);
    knob->setDefaultValue(0.5f);
    knob->setValue(value);
    frame->addView(knob);
    return knob;
  }
};

// Linear drags: press at the centre, then moves by the given vertical
// offsets from the press point, all with the same modifiers.
struct LinearCase {
  const char* name;
  int32_t knobMode;
  int32_t modifiers;
  float start;
  // Each offset counts from the press point, not from the move before: {-20, -60, -100} ends 100
  // px above the press, not 180.
  std::vector<double> dy;
  float expected;
};

// Without Shift a pixel is worth 1/200, so 40 px down from 0.5 gives 0.5 - 0.2 = 0.3; with Shift
// and zoom 10 it is worth 1/2000. "Over the top and back" pins down that each move adds to the
// clamped value: 0.9 + 0.5 stops at 1, then 20 px down gives 0.9. Counting from the press instead
// would give 0.9 + 0.4 and stay at 1.
const LinearCase kLinearCases[] = {
    {"200 px up: the whole range", kLinearMode, 0, 0.f, {-200}, 1.f},
    {"100 px up", kLinearMode, 0, 0.f, {-100}, 0.5f},
    {"40 px down", kLinearMode, 0, 0.5f, {40}, 0.3f},
    {"past the top stays at 1", kLinearMode, 0, 0.8f, {-100}, 1.f},
    {"past the bottom stays at 0", kLinearMode, 0, 0.2f, {100}, 0.f},
    {"steps add up", kLinearMode, 0, 0.f, {-20, -60, -100}, 0.5f},
    {"over the top and back", kLinearMode, 0, 0.9f, {-100, -80}, 0.9f},
    {"Shift: a tenth (zoom 10)", kLinearMode, kShift, 0.f, {-200}, 0.1f},
    {"Shift: 100 px down", kLinearMode, kShift, 0.5f, {100}, 0.45f},
    {"circular mode with Alt drags linearly", kCircularMode, kAlt, 0.5f, {-50}, 0.75f},
    {"relative circular mode with Alt drags linearly", kRelativCircularMode, kAlt, 0.25f, {-50}, 0.5f},
};

TEST_F(Knobs, LinearDragsFollowTheVerticalMotion) {
  for (const LinearCase& c : kLinearCases) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::string(c.name) + (kind ? " (film-strip knob)" : ""));
      // The mode belongs to the editor, not to the knob, so it is set before the press and holds
      // for both kinds.
      editor.knobMode = c.knobMode;
      CControl* knob = kind ? static_cast<CControl*>(addAnimKnob(c.start)) : addKnob(c.start);
      const CPoint press = knob->getViewSize().getCenter();
      surface->mouseDown(press, kLButton | c.modifiers);
      EXPECT_FLOAT_EQ(knob->getValue(), c.start) << "the press itself moves nothing";
      // The moves are also 3 px to the side of the press, which must not change the result: a
      // linear drag counts only the vertical distance.
      for (double dy : c.dy) surface->mouseMoved(CPoint(press.x + 3, press.y + dy), kLButton | c.modifiers);
      surface->mouseUp(CPoint(press.x, press.y + c.dy.back()), kLButton | c.modifiers);
      EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
      frame->removeView(knob);
    }
  }
}

// Circular drags: press and moves at points on a circle of radius 20, given
// as the value the knob shows at that angle or as an angle in the gap.
struct Spot {
  // Tells which unit the next field is in. V fills it with a knob value on the arc, Deg with an
  // angle, which is the way to name a point in the gap, where no value lies.
  bool isAngle;
  double where;  // value, or degrees
};
Spot V(double v) { return {false, v}; }
Spot Deg(double d) { return {true, d}; }

struct CircularCase {
  const char* name;
  float start;
  std::vector<Spot> path;  // the first is the press
  float expected;
};

// The gap cases check the jump guard. From V(0.95), at -31.5 degrees, a move to -80 passes the end
// of the arc at -45 and gives 1. A further move to -100 is nearer to the minimum's end, yet the
// value must stay 1 and not flip to 0. Once the pointer is back on the arc, at V(0.9), the value
// follows it again.
const CircularCase kCircularCases[] = {
    {"the value under the pointer", 0.5f, {V(0.25)}, 0.25f},
    {"follows the pointer round", 0.1f, {V(0.2), V(0.4), V(0.6), V(0.75)}, 0.75f},
    {"the top is the middle", 0.f, {V(0.5)}, 0.5f},
    {"into the gap near the maximum", 0.9f, {V(0.95), Deg(-80)}, 1.f},
    {"across the gap from the maximum sticks at the maximum", 0.9f, {V(0.95), Deg(-80), Deg(-100)}, 1.f},
    {"straight across from near the maximum sticks at the maximum", 0.9f, {V(0.95), V(0.02)}, 1.f},
    {"across the gap from the minimum sticks at the minimum", 0.1f, {V(0.05), Deg(-100), Deg(-80)}, 0.f},
    {"stuck at the maximum, back into the arc", 0.9f, {V(0.95), Deg(-100), V(0.9)}, 0.9f},
};

TEST_F(Knobs, CircularDragsFollowTheAngleAndStickAtTheEnds) {
  for (const CircularCase& c : kCircularCases) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::string(c.name) + (kind ? " (film-strip knob)" : ""));
      editor.knobMode = kCircularMode;
      CControl* knob = kind ? static_cast<CControl*>(addAnimKnob(c.start)) : addKnob(c.start);
      const CRect k = knob->getViewSize();
      // The radius must keep the points inside the knob: the film-strip knob is 30 wide, so 12
      // fits within its half width of 15, while the 54 wide knob can take 20.
      const double r = k.getWidth() < 40 ? 12 : 20;
      auto point = [&](const Spot& s) { return s.isAngle ? AtAngle(k, s.where, r) : AtValue(k, s.where, r); };
      // In circular mode the press alone already sets the value, which is what the cases with a
      // single spot check; the loop below therefore starts at the second spot.
      surface->mouseDown(point(c.path[0]), kLButton);
      for (size_t i = 1; i < c.path.size(); ++i) surface->mouseMoved(point(c.path[i]), kLButton);
      surface->mouseUp(point(c.path.back()), kLButton);
      EXPECT_NEAR(knob->getValue(), c.expected, 2e-3);
      frame->removeView(knob);
    }
  }
}

TEST_F(Knobs, AltDuringADragFlipsBetweenLinearAndCircular) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "film-strip knob" : "knob");
    editor.knobMode = kCircularMode;
    CControl* knob = kind ? static_cast<CControl*>(addAnimKnob(0.6f)) : addKnob(0.6f);
    const CRect k = knob->getViewSize();
    const double r = kind ? 12 : 20;
    // The press point lies at the angle of 0.25 while the knob stands at 0.6, so a circular
    // reaction to the press would show up as a jump.
    const CPoint press = AtValue(k, 0.25, r);
    surface->mouseDown(press, kLButton | kAlt);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f) << "Alt at the press: linear, no jump to the angle";
    surface->mouseMoved(CPoint(press.x, press.y - 20), kLButton | kAlt);
    EXPECT_NEAR(knob->getValue(), 0.7f, 1e-5);
    surface->mouseMoved(AtValue(k, 0.3, r), kLButton);  // Alt released: circular at once
    EXPECT_NEAR(knob->getValue(), 0.3f, 2e-3);
    const CPoint p = AtValue(k, 0.3, r);
    // The linear part starts from the value and pointer position of the last circular move, not
    // from the press: 40 px up adds 40 / 200 = 0.2 to 0.3.
    surface->mouseMoved(CPoint(p.x, p.y - 40), kLButton | kAlt);  // Alt again: linear
    EXPECT_NEAR(knob->getValue(), 0.5f, 2e-3);
    surface->mouseUp(CPoint(p.x, p.y - 40), kLButton);
    frame->removeView(knob);
  }
  // In linear mode Alt at the press drags circularly.
  editor.knobMode = kLinearMode;
  CKnobEx* knob = addKnob(0.6f);
  // The press alone takes the value from 0.6 to 0.2, the reverse of the circular mode above, where
  // Alt at the press kept the knob from jumping.
  surface->mouseDown(AtValue(rect, 0.2, 20), kLButton | kAlt);
  EXPECT_NEAR(knob->getValue(), 0.2f, 2e-3);
  surface->mouseUp(AtValue(rect, 0.2, 20), kLButton | kAlt);
}

TEST_F(Knobs, APressDragAndReleaseIsOneGesture) {
  editor.knobMode = kLinearMode;
  addKnob(0.25f);
  const CPoint c = rect.getCenter();
  surface->mouseDown(c, kLButton);
  surface->mouseMoved(CPoint(c.x, c.y - 20), kLButton);
  surface->mouseMoved(CPoint(c.x, c.y - 60), kLButton);
  surface->mouseUp(CPoint(c.x, c.y - 60), kLButton);
  // The press reports the unchanged 0.25 once, and the moves, 20 and 60 px above the press, add
  // 0.1 and 0.3 to it. All of it lies between a single begin and end, so a host sees one edit.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 0", "value 0 0.2500", "value 0 0.3500", "value 0 0.5500",
                                                 "end 0"}));

  log.clear();
  auto* anim = addAnimKnob(0.5f);
  const CPoint a = anim->getViewSize().getCenter();
  surface->mouseDown(a, kLButton);
  surface->mouseMoved(CPoint(a.x, a.y + 100), kLButton);
  surface->mouseUp(CPoint(a.x, a.y + 100), kLButton);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 12", "value 12 0.5000", "value 12 0.0000", "end 12"}));
}

TEST_F(Knobs, CommandClickRestoresTheDefaultAsOneEdit) {
  CKnobEx* knob = addKnob(0.3f);
  surface->mouseDown(rect.getCenter(), kLButton | kControl);
  surface->mouseUp(rect.getCenter(), kLButton | kControl);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
  // The log is compared after the release, so the edit must have been closed within the press and
  // the release must add nothing. The listener is asked about the modifier before the edit begins.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 0", "begin 0", "value 0 0.5000", "end 0"}));
  log.clear();
  surface->mouseDown(rect.getCenter(), kLButton | kControl);
  surface->mouseMoved(CPoint(rect.left, rect.top), kLButton | kControl);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 0"})) << "at the default: no change and no drag";

  log.clear();
  auto* anim = addAnimKnob(0.9f);
  surface->mouseDown(anim->getViewSize().getCenter(), kLButton | kControl);
  EXPECT_FLOAT_EQ(anim->getValue(), 0.5f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 12", "modifier 12", "begin 12", "value 12 0.5000",
                                                 "end 12"}))
      << "the film-strip knob asks the listener itself too";
}

TEST_F(Knobs, TheListenerMayTakeAModifierPressOfTheFilmStripKnob) {
  auto* anim = addAnimKnob(0.9f);
  // An answer other than 0 means that the listener has dealt with the press. The knob must then
  // stop after asking: no begin, no value, no drag.
  listener.modifierAnswer = 1;
  surface->mouseDown(anim->getViewSize().getCenter(), kLButton | kAlt);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"modifier 12"}));
  EXPECT_FLOAT_EQ(anim->getValue(), 0.9f);
}

TEST_F(Knobs, RightClickAndDoubleClickGoToTheHook) {
  struct Case {
    int32_t buttons;
    bool hook;
  };
  // The right button reaches the hook with or without Shift, and so does a double click of the
  // left button. The middle button is the counter-example: it neither calls the hook nor starts a
  // drag.
  for (Case c : {Case{kRButton, true}, Case{kLButton | kDoubleClick, true}, Case{kRButton | kShift, true},
                 Case{kMButton, false}}) {
    for (int kind = 0; kind < 2; ++kind) {
      SCOPED_TRACE(std::to_string(c.buttons) + (kind ? " film-strip" : " knob"));
      log.clear();
      // Cleared for each round so that the pointer left by an earlier knob cannot satisfy the
      // check below.
      doubleClicks.lastControl = nullptr;
      CControl* knob = kind ? static_cast<CControl*>(addAnimKnob(0.3f)) : addKnob(0.3f);
      const CPoint p = knob->getViewSize().getCenter();
      surface->mouseDown(p, c.buttons);
      // The move of 50 px is there to expose a drag that started by mistake, as it would change
      // the value or log a gesture.
      surface->mouseMoved(CPoint(p.x, p.y - 50), c.buttons);
      surface->mouseUp(CPoint(p.x, p.y - 50), c.buttons);
      EXPECT_EQ(log.count("double " + std::to_string(knob->getTag())), c.hook ? 1u : 0u);
      if (c.hook) {
        EXPECT_EQ(doubleClicks.lastControl, knob);
      }
      EXPECT_EQ(log.countPrefix("begin"), 0u) << "no gesture";
      EXPECT_EQ(log.countPrefix("value"), 0u);
      EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
      frame->removeView(knob);
    }
  }
}

TEST_F(Knobs, ValuesFromOutsideStayInRange) {
  CKnobEx* knob = addKnob(0.4f);
  auto* anim = addAnimKnob(0.4f);
  for (CControl* c : {static_cast<CControl*>(knob), static_cast<CControl*>(anim)}) {
    // NaN and infinity are ignored and leave the last good value of 0.4, whereas finite values out
    // of range are clamped to the nearest end, so 1.5 becomes 1 and -0.5 becomes 0.
    c->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(c->getValue(), 0.4f);
    c->setValue(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(c->getValue(), 0.4f);
    c->setValue(1.5f);
    EXPECT_FLOAT_EQ(c->getValue(), 1.f);
    c->setValue(-0.5f);
    EXPECT_FLOAT_EQ(c->getValue(), 0.f);
    c->setValue(0.75f);
    EXPECT_FLOAT_EQ(c->getValue(), 0.75f);
  }
}

TEST_F(Knobs, WheelStepsAreWholeEdits) {
  struct Case {
    float start, distance;
    int32_t modifiers;
    float expected;
  };
  // The toolkit's own wheel: distance x wheel increment (0.1), Shift a tenth.
  for (Case c : {Case{0.5f, 1, 0, 0.6f}, Case{0.5f, -2, 0, 0.3f}, Case{0.5f, 1, kShift, 0.51f},
                 Case{0.95f, 1, 0, 1.f}, Case{0.05f, -1, 0, 0.f}}) {
    for (int kind = 0; kind < 2; ++kind) {
      CControl* knob = kind ? static_cast<CControl*>(addAnimKnob(c.start)) : addKnob(c.start);
      // Drops the lines of the round before, as the whole log is compared below.
      log.clear();
      EXPECT_TRUE(surface->wheel(knob->getViewSize().getCenter(), c.distance, c.modifiers));
      EXPECT_NEAR(knob->getValue(), c.expected, 1e-5) << c.start << " " << c.distance;
      const std::string tag = std::to_string(knob->getTag());
      EXPECT_EQ(log.lines, (std::vector<std::string>{"begin " + tag, "value " + tag + " " + controltest::Num(c.expected),
                                                     "end " + tag}));
      frame->removeView(knob);
    }
  }
  addKnob(1.f);
  frame->idle();
  log.clear();
  surface->wheel(rect.getCenter(), 1);
  EXPECT_TRUE(log.lines.empty()) << "at the end: no change, no gesture";
}

TEST_F(Knobs, WithoutAHandleImageTwoLinesPointAtTheValue) {
  // The face is all black, so a white or red pixel inside the knob can only come from one of the
  // two lines.
  CBitmap* face = images.solid(54, 54, kBlackCColor);
  CKnobEx* knob = addKnob(0.5f, face);
  face->forget();
  knob->setColorHandle(kWhiteCColor);
  knob->setColorShadowHandle(MakeCColor(255, 0, 0));
  render("knob-lines");
  // Value 0.5 points straight up: the light line runs from the top of the
  // circle (inset 8) to the centre, one pixel right of the shadow line.
  int light = 0, shadow = 0;
  // The centre of the knob is (47, 47) and the circle's top is at y = 28, so these 15 rows cut
  // through the upright lines below their tip and above the centre.
  for (int y = 30; y < 45; ++y) {
    for (int x = 40; x < 52; ++x) {
      const uint32_t p = pixel(x, y);
      if ((p & 0xFFFFFF) == 0xFFFFFF) ++light;
      // Red without green picks out the shadow line: white has full green, and the black face has
      // no red. Asking for more than 5 pixels out of 15 rows leaves room for smoothed edges.
      if ((p & 0x00FF00) == 0 && ((p >> 16) & 0xFF) > 200) ++shadow;
    }
  }
  EXPECT_GT(light, 5);
  EXPECT_GT(shadow, 5);
  EXPECT_EQ(pixel(30, 40), controltest::Argb(kBlackCColor)) << "nothing drawn away from the lines";
}

TEST_F(Knobs, FilmStripFrameForTheValue) {
  auto* anim = addAnimKnob(0.f);
  struct Case {
    float value;
    double top;
  };
  // 61 frames of 30 pixels: frame floor(value x 60).
  for (Case c : {Case{0.f, 0}, Case{0.5f, 900}, Case{1.f, 1800}, Case{0.25f, 450}, Case{0.1f, 180},
                 Case{0.999f, 1770}, Case{0.01f, 0}, Case{1.f / 60.f, 30}}) {
    anim->setValue(c.value);
    EXPECT_EQ(anim->getFrameTop(), c.top) << c.value;
  }
  // The inverse strip counts from the other end: 0.25 picks frame 45 instead of 15, so the top is
  // 1800 - 450 = 1350.
  anim->setInverseBitmap(true);
  anim->setValue(0.25f);
  EXPECT_EQ(anim->getFrameTop(), 1350);
}

TEST_F(Knobs, RenderedHandleSitsAtTheValuesAngle) {
  const CColor knobFace = MakeCColor(90, 96, 110);
  const CColor mark = MakeCColor(250, 200, 40);
  CBitmap* face = images.solid(54, 54, knobFace);
  CBitmap* handle = images.solid(6, 6, mark);
  CKnobEx* knob = addKnob(0.f, face, handle);
  face->forget();
  handle->forget();
  for (float v : {0.f, 0.5f, 1.f, 0.3f}) {
    knob->setValue(v);
    render("knob-" + controltest::Num(v));
    // Centre of the handle on the circle of radius 27 - inset 8.
    const CPoint p = AtValue(rect, v, 19);
    // For v = 0.5 the handle's centre is (47, 28), so its image starts at (44, 25). The checks
    // then read both diagonals of the middle square, from (45, 26) to (48, 29).
    const double x = std::floor(p.x - 3), y = std::floor(p.y - 3);
    SCOPED_TRACE(v);
    // The 6 x 6 image lands on whole pixels at floor(centre - 3), give or
    // take the rounding of the angle: the middle 4 x 4 is always covered
    // and everything 2 pixels beyond it never.
    for (int d = 1; d <= 4; ++d) {
      EXPECT_EQ(pixel(x + d, y + d), controltest::Argb(mark)) << d;
      EXPECT_EQ(pixel(x + 5 - d, y + d), controltest::Argb(mark)) << d;
    }
    EXPECT_EQ(pixel(x + 7, y + 3), controltest::Argb(knobFace));
    EXPECT_EQ(pixel(x - 2, y + 3), controltest::Argb(knobFace));
    EXPECT_EQ(pixel(x + 3, y + 7), controltest::Argb(knobFace));
    EXPECT_EQ(pixel(x + 3, y - 2), controltest::Argb(knobFace));
    // The knob's own centre is 19 pixels from the handle's centre, so it keeps the colour of the
    // face at each value.
    EXPECT_EQ(pixel(rect.left + 27, rect.top + 27), controltest::Argb(knobFace));
  }
}

TEST_F(Knobs, RenderedFilmStripShowsTheFrameOverThePage) {
  // Frame i is a disc whose red channel is 4 i, on a transparent square.
  CBitmap* strip = images.make(30, 30 * 61, [](cairo_t* cr) {
    for (int i = 0; i < 61; ++i) {
      cairo_set_source_rgb(cr, 4 * i / 255.0, 0.5, 0.8);
      // A radius of 11 in a square of 30 leaves 4 transparent pixels on each side, so neighbouring
      // discs never touch and a frame drawn at the wrong offset shows. The red reaches 4 x 60 =
      // 240, which still fits a byte.
      cairo_arc(cr, 15, 30 * i + 15, 11, 0, 2 * kPi);
      cairo_fill(cr);
    }
  });
  auto* anim = addAnimKnob(0.f, strip);
  strip->forget();
  for (float v : {0.f, 0.5f, 1.f, 0.25f}) {
    anim->setValue(v);
    render("animknob-" + controltest::Num(v));
    const int frameIndex = static_cast<int>(std::floor(v * 60));
    // This is the middle of the knob and so of the disc: 0.5 shows frame 30 with red 120, and 0.25
    // shows frame 15 with red 60. The corner pixel read below is about 20 pixels from the middle,
    // well outside the disc.
    EXPECT_EQ(pixel(115, 45), controltest::Argb(MakeCColor(static_cast<uint8_t>(4 * frameIndex), 128, 204))) << v;
    EXPECT_EQ(pixel(101, 31), controltest::Argb(controltest::kPage)) << "the page shows at the corners";
  }
}

}  // namespace
