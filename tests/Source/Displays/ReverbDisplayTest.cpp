// The reverb display: the envelope's points, its layers and opacity, the
// reflection lines of the engine's list in pixels, the decay meeting the
// bottom edge at the decay time's column, decay editing by mouse up to the
// effect, and the guards.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "DisplayColors.h"
#include "DisplayTestFrame.h"

namespace dtest {
namespace {

using Quenvale::GUI::CPoly;
using Quenvale::NRV_Reverb::ReflectionStruct;

// Display-relative points run from (0, 0) to (289, 99), as in the polygons. Surface pixels are
// those plus 10, so the last row inside the display is y 108 on the surface.
constexpr double kLeft = 10, kTop = 10, kW = 289, kH = 99;  // the editor's display size
// The log shows the first of these, 3, in the begin and end of a gesture, while the change itself
// is reported under the control's own tag, 147.
const int kTags[3] = {3, 7, 9};

// The time axis: power law 2.7027 over 0 .. 20 s.
double AxisNorm(double seconds) { return std::pow(seconds / 20.0, 1.0 / 2.7027); }
// The inverse of AxisNorm. The axis gives short times most of the room: 1 s lies at 0.33, column
// 95 of 289. A time past 20 s gives a value above 1.
double AxisSeconds(double n) { return 20.0 * std::pow(n, 2.7027); }

// Tested by ranges: strong red and green with little blue.
bool IsReflectionColour(const CColor& c) { return c.red > 180 && c.green > 130 && c.blue < 90; }

// Builds displays that share one starting state and reads single columns from their point lists. A
// display made here is handed to the frame, so the tests do not release it themselves; a display
// or copy that is not added to the frame has to be forgotten by its test.
class ReverbDisplayTest : public DisplayFrame {
 protected:
  // Made and set up as the editor does, with the parameter table's decay and
  // pre-delay ranges; spread, attack and echo at 0, ratios 1.
  CReverbDisplay* make(const CRect& r = CRect(kLeft, kTop, kLeft + kW, kTop + kH), float timeMax = 20.f,
                       int count = 3) {
    // The bounds 0.2 and 45.2 s and the start value 1.8 s given below are what the drag and
    // command-click tests expect back. A test that changes a setter afterwards has to call
    // UpdateGeometry or redraw before it reads points.
    auto* d = new CReverbDisplay(r, &listener, 147, count, kTags, 0.f, timeMax, nullptr, scalings.time());
    d->InitReverbTime(1.8f, 0.2f, 45.2f, 1.8f);
    d->InitPredelay(0.f, 0.f, 1000.f, 0.f);
    d->SetAttack(0.f);
    d->SetEchoInt(0.f);
    d->SetEchoSize(0.f);
    d->SetSpread(0.f);
    d->SetDensity(0.5f);
    d->SetRatios(1.f, 1.f, 1.f);
    d->SetReverbTime(1.8f);
    frame->addView(d);
    return d;
  }
  // The y of the line of a band at column x of the display (its first point there).
  static double lineY(const CPoly& p, double x) {
    // Points 0 and 1 are the foot and the peak of the ramp and can share their x with a column, so
    // the search starts at 2. Comparing x exactly works because the column points have whole x
    // values.
    for (int64_t i = 2; i < p.GetCount(); ++i)
      if (p.GetPoints()[i].x == x) return p.GetPoints()[i].y;
    // A missing column gives NaN, which makes EXPECT_LE, EXPECT_GE and EXPECT_NEAR fail instead of
    // passing unnoticed.
    return std::numeric_limits<double>::quiet_NaN();
  }
};

TEST_F(ReverbDisplayTest, TheEnvelopeStartsAfterThePredelayAndRisesFromTheAttackLevel) {
  CReverbDisplay* d = make();
  d->UpdateGeometry();
  // Spread, pre-delay and attack at 0: the peak at (0, 10), no ramp.
  const CPoly& line = d->GetLinePoly(1);
  // Foot, peak and the first column point fall together here, so the same point is expected three
  // times.
  EXPECT_EQ(CPoint(0, 10), line.GetPoints()[0]);
  EXPECT_EQ(CPoint(0, 10), line.GetPoints()[1]);
  EXPECT_EQ(CPoint(0, 10), line.GetPoints()[2]);
  const CPoly& fill = d->GetFillPoly(1);
  // The fill starts and ends on the bottom edge, which closes the area under the curve.
  EXPECT_EQ(CPoint(0, kH), fill.GetPoints()[0]);
  EXPECT_EQ(CPoint(kW, kH), fill.GetPoints()[fill.GetCount() - 1]);
  // With a width of 289 this is 291 points.
  EXPECT_EQ(2 + int64_t(kW), line.GetCount());  // the ramp and one point per column
  EXPECT_EQ(kW + 10, line.GetCapacity());
  EXPECT_EQ(kW + 13, fill.GetCapacity());
  // Attack 1: the ramp starts at floor(10 + 0.8 H); pre-delay 100 ms and
  // spread 0.4 put the ramp's foot and the peak on the time axis.
  d->SetAttack(1.f);
  d->SetPredelay(100.f);
  d->SetSpread(0.4f);
  d->UpdateGeometry();
  // 0.1 s falls in column 40. The peak comes 0.2 s later, at 0.3 s in column 61, for a spread of
  // 0.4. The checks allow one column because the display may round to the other side of an edge.
  const double preX = std::floor(AxisNorm(0.1) * kW), peakX = std::floor(AxisNorm(0.1 + 0.2) * kW);
  EXPECT_NEAR(preX, d->GetLinePoly(0).GetPoints()[0].x, 1.0);
  // 10 + 79.2 gives 89.2, so the foot is at y 89, near the bottom, while the peak stays at 10.
  EXPECT_EQ(std::floor(10 + 0.8 * kH), d->GetLinePoly(0).GetPoints()[0].y);
  EXPECT_NEAR(peakX, d->GetLinePoly(0).GetPoints()[1].x, 1.0);
  EXPECT_EQ(10, d->GetLinePoly(0).GetPoints()[1].y);
}

TEST_F(ReverbDisplayTest, TheEchoRipplesTheDecayWithItsDepthAndPeriod) {
  CReverbDisplay* d = make();
  // 10 s ends near column 223, so the 120 columns compared here all lie well before the end of the
  // decay.
  d->SetReverbTime(10.f);
  d->UpdateGeometry();
  std::vector<double> straight;
  // The reference is taken while the echo is still 0; the dips below are differences from it.
  for (int x = 0; x < 120; ++x) straight.push_back(lineY(d->GetLinePoly(1), x));
  struct Row {
    float size;
    int period;
  };
  // The size sets the period in columns: 20 at size 0 and 100 at size 1.
  for (const Row& r : {Row{0.f, 20}, Row{1.f, 100}}) {
    d->SetEchoInt(1.f);
    d->SetEchoSize(r.size);
    d->UpdateGeometry();
    for (int x = 0; x < 120; ++x) {
      // y grows downwards, so a positive difference is a dip. It goes from 0 at the start of a
      // period to 16 pixels halfway, for example at x 10 and 30 for period 20 or x 50 for period
      // 100. One pixel is allowed for rounding.
      const double dip = lineY(d->GetLinePoly(1), x) - straight[size_t(x)];
      EXPECT_GE(dip, -1) << x;
      EXPECT_LE(dip, 17) << x;
      if (x % r.period == 0) {
        EXPECT_NEAR(0, dip, 1) << "no dip at the start of a period, x " << x;
      }
      if (x % r.period == r.period / 2) {
        EXPECT_NEAR(16, dip, 1) << "deepest mid-period, x " << x;
      }
    }
  }
}

TEST_F(ReverbDisplayTest, EachBandReachesTheBottomEdgeAtItsEndTime) {
  CReverbDisplay* d = make();
  d->SetReverbTime(1.f);
  d->SetRatios(2.f, 1.f, 0.5f);
  d->UpdateGeometry();
  // A band's decay is the reverb time multiplied by its ratio.
  const float decays[3] = {2.f, 1.f, 0.5f};
  for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(decays[b], d->GetBandDecay(b));
  const double ends[3] = {AxisNorm(2.0) * kW, AxisNorm(1.0) * kW, AxisNorm(0.5) * kW};
  for (int b = 0; b < 3; ++b) {
    const CPoly& line = d->GetLinePoly(b);
    // The crossing is bracketed, not hit exactly: 2 s ends at 123.3, so column 122 must still be
    // at or above y 99 and column 125 at or below it.
    EXPECT_LE(lineY(line, std::floor(ends[b]) - 1), kH) << b;
    EXPECT_GE(lineY(line, std::ceil(ends[b]) + 1), kH) << b;
  }
  // The mid band at the back, then the low band, the high band in front.
  const int64_t* order = d->GetLayerOrder();
  // The longest band is painted first, so that a shorter one is not covered by its fill: 2, 1, 0.5
  // gives 0, 1, 2, and 1, 2, 0.5 gives 1, 0, 2. The pointer is kept across the later updates, so
  // UpdateGeometry has to rewrite this array in place.
  EXPECT_EQ(std::vector<int64_t>({0, 1, 2}), std::vector<int64_t>(order, order + 3));
  d->SetRatios(1.f, 2.f, 0.5f);
  d->UpdateGeometry();
  EXPECT_EQ(std::vector<int64_t>({1, 0, 2}), std::vector<int64_t>(order, order + 3));
  d->SetRatios(1.f, 1.f, 1.f);
  d->UpdateGeometry();
  EXPECT_EQ(std::vector<int64_t>({0, 1, 0}), std::vector<int64_t>(order, order + 3));
  d->SetRatios(0.5f, 0.5f, 3.f);
  d->UpdateGeometry();
  EXPECT_EQ(std::vector<int64_t>({2, 1, 0}), std::vector<int64_t>(order, order + 3));
}

TEST_F(ReverbDisplayTest, TheDrawnDecayMeetsTheBottomAtTheDecayTimesColumn) {
  CReverbDisplay* d = make();
  struct Row {
    float decay;
    float ratios[3];
    double longest;  // seconds
  };
  // The last value is the decay times the largest ratio, since the longest band decides where the
  // picture ends: 1 s with ratio 2 gives 2 s.
  const Row rows[] = {{1.8f, {1, 1, 1}, 1.8}, {3.f, {1, 1, 1}, 3.0}, {1.f, {2, 1, 0.5f}, 2.0}, {0.6f, {0.3f, 1, 0.7f}, 0.6}};
  int n = 0;
  for (const Row& r : rows) {
    d->SetRatios(r.ratios[0], r.ratios[1], r.ratios[2]);
    d->SetReverbTime(r.decay);
    redraw();
    savePng("reverb-decay-" + std::to_string(n++));
    // For 1.8 s this is column 118, so in the bottom row surface pixel 125 must be covered and 131
    // must be background. The three pixels each side leave room for the smoothed edge.
    const int end = int(std::floor(AxisNorm(r.longest) * kW));
    const int bottom = int(kTop + kH) - 1;
    EXPECT_FALSE(isBackground(int(kLeft) + end - 3, bottom)) << r.decay << ": covered before the end";
    EXPECT_TRUE(isBackground(int(kLeft) + end + 3, bottom)) << r.decay << ": nothing past the end";
    EXPECT_TRUE(isBackground(int(kLeft) + end + 3, bottom - 20)) << r.decay;
  }
}

TEST_F(ReverbDisplayTest, TheFillsOpacityFollowsTheDensity) {
  // Built without make(), which sets a density; the first check needs the opacity the constructor
  // leaves. The display is not added to the frame, hence the forget() at the end.
  auto* d = new CReverbDisplay(CRect(kLeft, kTop, kLeft + kW, kTop + kH), &listener, 147, 3, kTags, 0.f, 20.f,
                               nullptr, scalings.time());
  for (int b = 0; b < 3; ++b) EXPECT_EQ(100, d->GetFillColor(b).alpha);
  d->SetDensity(1.f);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(150, d->GetFillColor(b).alpha);
  d->SetDensity(0.f);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(30, d->GetFillColor(b).alpha);
  EXPECT_EQ(Quenvale::GUI::RevColorMidFill.red, d->GetFillColor(1).red);
  d->SetDensity(5.f);  // beyond a byte: held at 255
  EXPECT_EQ(255, d->GetFillColor(0).alpha);
  // A negative result is held at 0 and does not wrap round to a high opacity.
  d->SetDensity(-1.f);
  EXPECT_EQ(0, d->GetFillColor(0).alpha);
  d->forget();
}

TEST_F(ReverbDisplayTest, AReflectionIsALineAtItsTimeAsLongAsItsGain) {
  CReverbDisplay* d = make();
  ReflectionStruct list{};
  // append() counts on from count, so it is set to 0 before the first entry.
  list.count = 0;
  list.append(0.f, 0.7f);
  list.append(50.f, 0.35f);
  d->SetReflections(list);
  d->UpdateGeometry();
  // The scale is the height divided by 0.7, rounded down: 99 / 0.7 = 141.4. A gain of 0.7 thus
  // nearly fills the display.
  EXPECT_EQ(141, d->GetReflectionScale());
  ASSERT_EQ(2, d->GetReflectionLineCount());
  EXPECT_EQ(CPoint(0, 99), d->GetReflectionLine(0).from);
  EXPECT_EQ(CPoint(0, 1), d->GetReflectionLine(0).to);  // 141 x 0.7 = 98.7: 98 pixels
  // The shadow stands one column to the right and ends one pixel lower than its line.
  EXPECT_EQ(CPoint(1, 99), d->GetReflectionShadow(0).from);
  EXPECT_EQ(CPoint(1, 2), d->GetReflectionShadow(0).to);
  // 50 ms falls in column 31, and 0.35 x 141 = 49.35 gives 49 pixels, so the line ends at y 50.
  EXPECT_EQ(std::floor(AxisNorm(0.05) * kW), d->GetReflectionLine(1).from.x);
  EXPECT_EQ(99 - std::floor(0.35 * 141), d->GetReflectionLine(1).to.y);
  // After a pre-delay every line moves by it, whichever setter brings it.
  d->SetPredelay(200.f);
  d->UpdateGeometry();
  // The pre-delay is added to the time before it goes through the axis, so the distance between
  // lines shrinks: columns 0 and 31 become 52 and 57.
  EXPECT_NEAR(std::floor(AxisNorm(0.2) * kW), d->GetReflectionLine(0).from.x, 1.0);
  EXPECT_NEAR(std::floor(AxisNorm(0.25) * kW), d->GetReflectionLine(1).from.x, 1.0);
  d->InitPredelay(400.f, 0.f, 1000.f, 0.f);
  d->UpdateGeometry();
  EXPECT_NEAR(std::floor(AxisNorm(0.4) * kW), d->GetReflectionLine(0).from.x, 1.0);
}

TEST_F(ReverbDisplayTest, OnlyTheStoredUsableEntriesOfAListAreDrawn) {
  CReverbDisplay* d = make();
  ReflectionStruct list{};
  list.count = 0;
  // count goes on to 70 although 40 lines come out, so count by itself is no bound for reading
  // entries.
  for (int i = 0; i < 70; ++i) list.append(float(i), 0.01f * float(i % 40));
  ASSERT_EQ(70, list.count);
  d->SetReflections(list);
  d->UpdateGeometry();
  EXPECT_EQ(40, d->GetReflectionLineCount());

  list.count = -5;
  d->SetReflections(list);
  d->UpdateGeometry();
  EXPECT_EQ(0, d->GetReflectionLineCount());
  list.count = 0;
  d->SetReflections(list);
  d->UpdateGeometry();
  EXPECT_EQ(0, d->GetReflectionLineCount());

  ReflectionStruct odd{};
  odd.count = 0;
  odd.append(10.f, std::numeric_limits<float>::quiet_NaN());
  odd.append(20.f, std::numeric_limits<float>::infinity());
  odd.append(30.f, -0.5f);
  odd.append(std::numeric_limits<float>::quiet_NaN(), 0.5f);
  odd.append(std::numeric_limits<float>::infinity(), 0.5f);
  odd.append(40.f, 0.5f);
  d->SetReflections(odd);
  redraw();
  ASSERT_EQ(1, d->GetReflectionLineCount());
  EXPECT_EQ(std::floor(AxisNorm(0.04) * kW), d->GetReflectionLine(0).from.x);
}

TEST_F(ReverbDisplayTest, TheEnginesReflectionsForAProgramStandAtTheirColumnsWithTheirHeights) {
  auto effect = MakeEffect();
  CReverbDisplay* d = make();
  int checkedPrograms = 0;
  for (int program : {0, 3, 7}) {
    effect->setProgram(program);
    ReflectionStruct list{};
    list.count = 0;
    ASSERT_TRUE(effect->ExchangeData(kExchangeGetReflections, &list, sizeof(list)));
    ASSERT_GT(list.count, 0);
    // Parameter 9 in milliseconds; the display needs the program's own value, or every line would
    // stand in the wrong column.
    const float predelayMs = Plain(*effect, 9);
    d->SetPredelay(predelayMs);
    d->SetReflections(list);
    redraw();
    savePng("reverb-reflections-" + std::to_string(program));
    // The tallest line in each column, computed here.
    std::map<int, int> tallest;
    const int scale = int(std::floor(kH / double(0.7f)));
    for (int i = 0; i < list.storedCount(); ++i) {
      const double x = AxisNorm(list.entries[i].timeMs / 1000.0 + predelayMs / 1000.0) * kW;
      // So close to a whole column, the display's rounding and the double arithmetic here may
      // choose different sides.
      if (std::fabs(x - std::round(x)) < 1e-3) continue;  // on a column edge: either column
      const int length = int(std::floor(double(list.entries[i].gain) * scale));
      // Very short lines are left out, as are those that fill the height and leave no pixel above
      // them to check.
      if (length < 2 || length >= int(kH)) continue;
      int& t = tallest[int(std::floor(x))];
      t = std::max(t, length);
    }
    ASSERT_FALSE(tallest.empty());
    for (const auto& [column, length] : tallest) {
      const int x = int(kLeft) + column;
      // A line of 49 pixels covers surface rows 60 to 108. Row 60 must have its colour and row 58
      // must not; row 59 is left unchecked as a margin.
      const int bottom = int(kTop + kH) - 1;
      EXPECT_TRUE(IsReflectionColour(color(x, bottom))) << "program " << program << " column " << column;
      EXPECT_TRUE(IsReflectionColour(color(x, bottom - length + 1))) << "program " << program << " column " << column;
      EXPECT_FALSE(IsReflectionColour(color(x, bottom - length - 1)))
          << "program " << program << " column " << column << " length " << length;
    }
    ++checkedPrograms;
  }
  EXPECT_EQ(3, checkedPrograms);
}

TEST_F(ReverbDisplayTest, DraggingUpLengthensTheDecayOnTheTimeAxisUpToTheEffect) {
  auto effect = MakeEffect();
  connect(effect.get());
  CReverbDisplay* d = make();
  const double n0 = AxisNorm(1.8);
  EXPECT_NEAR(n0, d->getValueIndexed(0), 1e-6);
  // Drops what the set-up and connecting produced, so that the lists hold this gesture alone.
  HostCalls().clear();
  log.lines.clear();
  const CPoint press(150, 60);
  EXPECT_EQ(kMouseEventHandled, surface->mouseDown(press));
  EXPECT_EQ(kCursorVSize, surface->getCursor());
  // The 7 pixels sideways must have no effect; the result below depends on the vertical distance
  // alone.
  surface->mouseMoved(press + CPoint(7, -10), kLButton);
  surface->mouseMoved(press + CPoint(0, -20), kLButton);
  surface->mouseUp(press + CPoint(0, -20));
  // The full height stands for 1 on the axis. 20 pixels up add 0.202 to 0.410, which turns 1.8 s
  // into about 5.3 s in the effect.
  const double n = n0 + 20.0 / kH;
  EXPECT_NEAR(n, d->getValueIndexed(0), 1e-5);
  EXPECT_NEAR(AxisSeconds(n), Plain(*effect, 3), AxisSeconds(n) * 2e-4);
  EXPECT_EQ(std::vector<std::string>({"begin 3", "changed 147", "changed 147", "changed 147", "end 3"}), log.lines);
  std::vector<VstInt32> opcodes;
  for (const HostCall& c : HostCalls())
    if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit || c.opcode == audioMasterAutomate) {
      opcodes.push_back(c.opcode);
      EXPECT_EQ(3, c.index);
    }
  // The number of automation calls is left open; what counts is one begin at the front and an end
  // at the back.
  ASSERT_GE(opcodes.size(), 3u);
  EXPECT_EQ(audioMasterBeginEdit, opcodes.front());
  EXPECT_EQ(audioMasterEndEdit, opcodes.back());
  EXPECT_EQ(1, std::count(opcodes.begin(), opcodes.end(), audioMasterBeginEdit));
  // Shift: a tenth as far; a move with exactly the right button held still edits.
  surface->mouseDown(press, kLButton | kShift);
  surface->mouseMoved(press + CPoint(0, 30), kLButton | kShift);
  surface->mouseMoved(press + CPoint(0, 40), kRButton);
  surface->mouseUp(press + CPoint(0, 40), kRButton);
  EXPECT_NEAR(n - 3.0 / kH - 10.0 / kH, d->getValueIndexed(0), 1e-5);
  // The decay stays within its bounds (0.2 .. 45.2 s).
  surface->mouseDown(press);
  surface->mouseMoved(press + CPoint(0, 5000), kLButton);
  // The limit is applied in seconds, not to the 0 .. 1 range: 45.2 s lies beyond the 20 s axis, at
  // about 1.35, and must still be reachable.
  EXPECT_FLOAT_EQ(float(AxisNorm(0.2)), d->getValueIndexed(0));
  surface->mouseMoved(press + CPoint(0, -5000), kLButton);
  EXPECT_FLOAT_EQ(float(AxisNorm(45.2)), d->getValueIndexed(0));
  surface->mouseUp(press);
  // The effect is local to this test while the frame belongs to the fixture, so the link is cut
  // before the effect is destroyed.
  connect(nullptr);
}

TEST_F(ReverbDisplayTest, CommandClickRestoresTheDecayInOneGesture) {
  CReverbDisplay* d = make();
  d->SetReverbTime(7.f);
  log.lines.clear();
  // Begin, change and end all happen within the press, and the return value tells the frame that
  // no moves or release are needed. The release that follows adds nothing to the log.
  EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, surface->mouseDown(CPoint(100, 50), kLButton | kControl));
  surface->mouseUp(CPoint(100, 50), kLButton | kControl);
  EXPECT_EQ(std::vector<std::string>({"begin 3", "changed 147", "end 3"}), log.lines);
  EXPECT_FLOAT_EQ(float(AxisNorm(1.8)), d->getValueIndexed(0));
  // A right press is not taken; nor a move with the button held that no press began.
  log.lines.clear();
  EXPECT_EQ(kMouseEventNotHandled, surface->mouseDown(CPoint(100, 50), kRButton));
  surface->mouseUp(CPoint(100, 50), kRButton);
  surface->mouseMoved(CPoint(100, 40), kLButton);
  EXPECT_TRUE(log.lines.empty());
  CPoint where(100, 50);
  // Called on the display directly, so that the release reaches it although it took no press.
  d->onMouseUp(where, kLButton);
  EXPECT_TRUE(log.lines.empty()) << "a release without a press ends nothing";
}

TEST_F(ReverbDisplayTest, ANarrowOrRangelessDisplayDrawsNothingAndTakesNoPress) {
  struct Row {
    const char* what;
    CRect rect;
    float timeMax;
    int count;
  };
  const Row rows[] = {
      {"4 pixels wide", CRect(10, 10, 14, 109), 20.f, 3},
      {"no height", CRect(10, 10, 299, 10), 20.f, 3},
      {"no time range", CRect(10, 10, 299, 109), 0.f, 3},
      {"a falling time range", CRect(10, 10, 299, 109), -5.f, 3},
      {"one value", CRect(10, 10, 299, 109), 20.f, 1},
  };
  // Each row scans the full area of a normal display, so painting outside a smaller rectangle
  // would be noticed too.
  for (const Row& r : rows) {
    CReverbDisplay* d = make(r.rect, r.timeMax, r.count);
    ReflectionStruct list{};
    list.count = 0;
    list.append(10.f, 0.5f);
    d->SetReflections(list);
    redraw();
    for (int y = 10; y < 109; y += 3)
      for (int x = 10; x < 299; x += 3) ASSERT_TRUE(isBackground(x, y)) << r.what << " " << x << "," << y;
    // x 12 lies inside even the 4 pixel wide display, so a refusal there is not caused by missing
    // it.
    CPoint where(12, 60);
    EXPECT_EQ(kMouseEventNotHandled, d->onMouseDown(where, kLButton)) << r.what;
    // Taken out again so that the next row is drawn with its own display alone.
    frame->removeView(d);
  }
}

TEST_F(ReverbDisplayTest, BandsWithoutLengthFallStraightToTheBottom) {
  CReverbDisplay* d = make();
  // A ratio of 0, below 0 or NaN gives no usable length. The curve must then drop from the peak at
  // y 10 to the bottom within one column, and a NaN reaching the points would fail the comparison.
  d->SetRatios(0.f, -1.f, std::numeric_limits<float>::quiet_NaN());
  redraw();
  for (int b = 0; b < 3; ++b) {
    const CPoly& line = d->GetLinePoly(b);
    EXPECT_EQ(10, lineY(line, 0)) << b;
    EXPECT_GE(lineY(line, 1), kH) << b;
  }
}

TEST_F(ReverbDisplayTest, LeavingOutTheHiddenTailOfTheBandsChangesNoPixel) {
  CReverbDisplay* d = make();
  d->SetRatios(2.f, 1.f, 0.4f);
  d->SetReverbTime(1.2f);
  d->SetEchoInt(0.7f);
  d->SetEchoSize(0.3f);
  d->SetAttack(0.4f);
  d->SetSpread(0.2f);
  d->SetPredelay(30.f);
  ReflectionStruct list{};
  list.count = 0;
  for (int i = 0; i < 12; ++i) list.append(4.f + 6.f * float(i), 0.6f / (1.f + 0.3f * float(i)));
  list.append(90.f, 0.f);        // no length
  list.append(95.f, 0.008f);     // one pixel: its shadow lies below the display
  list.append(30000.f, 0.5f);    // beyond the right edge
  d->SetReflections(list);
  redraw();
  savePng("reverb-busy");

  // The same picture drawn here from the whole point lists.
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surface->getWidth(), surface->getHeight());
  {
    CDrawContext c(ref);
    c.setFillColor(kBackground);
    c.drawRect(CRect(0, 0, surface->getWidth(), surface->getHeight()), kDrawFilled);
    // The full lists run on below the display, so the clip has to cut them off. It is given in
    // surface coordinates; the offset then lets the points be used as they are.
    c.setClipRect(CRect(kLeft, kTop, kLeft + kW, kTop + kH));
    c.setOffset(CPoint(kLeft, kTop));
    c.setDrawMode(kAntiAliasing);
    c.setLineWidth(1);
    // Each band's fill and line are drawn before the next band. The fills are translucent, so
    // another order would blend to other colours and the exact comparison would fail.
    for (int i = 0; i < 3; ++i) {
      const int b = int(d->GetLayerOrder()[i]);
      c.setFillColor(d->GetFillColor(b));
      c.drawPolygon(d->GetFillPoly(b).GetPoints(), int32_t(d->GetFillPoly(b).GetCount()), kDrawFilled);
      c.setFrameColor(Quenvale::GUI::RevColorStroke[b]);
      c.drawPolyline(d->GetLinePoly(b).GetPoints(), int32_t(d->GetLinePoly(b).GetCount()));
    }
    // Bands are smoothed, reflection lines are not; each shadow follows its own line and can cover
    // a neighbour drawn earlier.
    c.setDrawMode(kAliasing);
    for (int i = 0; i < d->GetReflectionLineCount(); ++i) {
      c.setFrameColor(Quenvale::GUI::RevColorReflFill);
      c.drawLine(d->GetReflectionLine(i).from, d->GetReflectionLine(i).to);
      c.setFrameColor(Quenvale::GUI::RevColorReflShadowFill);
      c.drawLine(d->GetReflectionShadow(i).from, d->GetReflectionShadow(i).to);
    }
  }
  // Cairo requires a flush before the pixels of a surface are read directly.
  cairo_surface_flush(ref);
  const unsigned char* data = cairo_image_surface_get_data(ref);
  const int stride = cairo_image_surface_get_stride(ref);
  int differing = 0;
  for (int y = int(kTop); y < int(kTop + kH); ++y)
    for (int x = int(kLeft); x < int(kLeft + kW); ++x) {
      // Rows are stepped by the stride, which may exceed width x 4. Whole 32 bit pixels are
      // compared, so a difference of one level in one channel counts.
      const uint32_t expected = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      differing += surface->getPixel(x, y) != expected;
    }
  cairo_surface_destroy(ref);
  EXPECT_EQ(0, differing);
}

TEST_F(ReverbDisplayTest, ACopyHasItsOwnPointLists) {
  CReverbDisplay* d = make();
  d->UpdateGeometry();
  auto* copy = static_cast<CReverbDisplay*>(d->newCopy());
  ASSERT_TRUE(copy->isTypeOf("CReverbDisplay"));
  // Only the original is changed; the copy must keep its 1.8 s curve, which at column 40 is
  // already lower than the 10 s one.
  d->SetReverbTime(10.f);
  d->UpdateGeometry();
  copy->UpdateGeometry();
  EXPECT_NE(d->GetLinePoly(0).GetPoints(), copy->GetLinePoly(0).GetPoints());
  EXPECT_NE(lineY(d->GetLinePoly(0), 40), lineY(copy->GetLinePoly(0), 40));
  // The copy was not added to the frame, so its reference is released here.
  copy->forget();
}

}  // namespace
}  // namespace dtest
