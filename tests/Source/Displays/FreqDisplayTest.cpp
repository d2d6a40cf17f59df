// The frequency display: its filter curve against the response computed here
// from the filters' own coefficients, the bars, the mouse zones and drags,
// the edit gestures, the guards, and its edits reaching the effect.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "DisplayColors.h"
#include "DisplayTestFrame.h"

namespace dtest {
namespace {

constexpr double kLeft = 10, kTop = 20, kW = 289, kH = 93;  // the editor's display size
const int kTags[5] = {12, 11, 10, 13, 14};

// The horizontal axis: power law 3.5 over 15 .. 20000 Hz.
double AxisHz(double x) { return 15.0 + std::pow(x, 3.5) * (20000.0 - 15.0); }
double AxisNorm(double hz) { return std::pow((hz - 15.0) / (20000.0 - 15.0), 1.0 / 3.5); }

// 20 log10 |H(e^jw)| of a filter set up as the engine sets its cut filters.
double ResponseDb(bool lowPass, double cutHz, double hz) {
  CBiQuad<float> f;
  f.period = 1.0 / 44100.0;
  if (lowPass)
    f.set_TP2(cutHz, 2.5);
  else
    f.set_HP2(cutHz, 2.5);
  const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
  const std::complex<double> h = (double(f.b0) + double(f.b1) * z + double(f.b2) * z * z) /
                                 (1.0 - double(f.a1) * z - double(f.a2) * z * z);
  return 20.0 * std::log10(std::abs(h));
}

struct Cuts {
  bool loOn;
  double loHz;
  bool hiOn;
  double hiHz;
};

// The pixel row of the curve at x (0..1 across the display): the 0 dB line
// (half the height) less 2 pixels per dB of the response, truncated.
double ExpectedY(const Cuts& c, double x) {
  const double hz = AxisHz(x);
  double db = 0;
  if (c.loOn) db += ResponseDb(false, c.loHz, hz);
  if (c.hiOn) db += ResponseDb(true, c.hiHz, hz);
  return std::trunc(kH * 0.5) - std::trunc(2.0 * db);
}

// The curve as drawn: straight between the points at every 1/57 of the width.
double ExpectedDrawnY(const Cuts& c, double column) {
  const int n = int(kW) / 5 + 1;
  const double u = column / kW * (n - 1);
  const int k = std::min(int(std::floor(u)), n - 2);
  const double xk = std::floor(double(k) / (n - 1) * kW), xk1 = std::floor(double(k + 1) / (n - 1) * kW);
  const double yk = ExpectedY(c, double(k) / (n - 1)), yk1 = ExpectedY(c, double(k + 1) / (n - 1));
  return yk + (yk1 - yk) * (column - xk) / (xk1 - xk);
}

class FreqDisplayTest : public DisplayFrame {
 protected:
  // Made and set up as the editor does, with the parameter table's ranges,
  // defaults and starting values.
  CFreqDisplay* make(const CRect& r = CRect(kLeft, kTop, kLeft + kW, kTop + kH), float freqMax = 20000.f,
                     int count = 5) {
    auto* d = new CFreqDisplay(r, &listener, 146, count, kTags, nullptr, 2.f, 15.f, freqMax, 0.03f, 5.5f, 0.1f,
                               scalings.freq(), scalings.ratio());
    d->SetPostEqFreq(20.f, 12000.f);
    d->SetLoCutOnOff(false);
    d->SetHiCutOnOff(false);
    d->SetCrossFreqMax(5500.f, 16000.f);
    d->SetCrossFreqMin(20.f, 200.f);
    d->SetCrossFreqDef(800.f, 4000.f);
    d->SetRatioMin(0.05f, 0.05f, 0.05f);
    d->SetRatioMax(5.f, 5.f, 5.f);
    d->SetRatioDef(1.f, 1.f, 0.6f);
    d->SetCrossFreq(800.f, 4000.f);
    d->SetRatio(1.f, 1.f, 0.6f);
    frame->addView(d);
    return d;
  }
  void setCuts(CFreqDisplay* d, const Cuts& c) {
    d->SetPostEqFreq(float(c.loHz), float(c.hiHz));
    d->SetLoCutOnOff(c.loOn);
    d->SetHiCutOnOff(c.hiOn);
  }
  std::vector<float> values(CFreqDisplay* d) {
    std::vector<float> v;
    for (int i = 0; i < 5; ++i) v.push_back(d->getValueIndexed(i));
    return v;
  }
  CPoint at(double px, double py) const { return CPoint(kLeft + px, kTop + py); }
  int x1(CFreqDisplay* d) { return int(std::floor(d->getValueIndexed(3) * float(kW))); }
  int x2(CFreqDisplay* d) { return int(std::floor(d->getValueIndexed(4) * float(kW))); }
  int yTop(CFreqDisplay* d, int band) { return int(std::floor((1.f - d->getValueIndexed(band)) * float(kH))); }
};

const Cuts kCurveCases[] = {
    {false, 20, false, 12000}, {true, 20, false, 12000}, {true, 200, true, 5000},  {false, 20, true, 2000},
    {true, 1000, true, 1500},  {true, 80, true, 16000},  {true, 15, true, 20000}, {true, 9000, true, 300},
};

TEST_F(FreqDisplayTest, TheCurvePointsFollowTheCutFiltersResponseOnThePowerAxisWithinAPixel) {
  CFreqDisplay* d = make();
  ASSERT_EQ(58, d->GetCurvePointCount());  // 289 / 5 + 1
  for (const Cuts& c : kCurveCases) {
    setCuts(d, c);
    const CPoint* p = d->GetCurvePoints();
    ASSERT_FALSE(d->IsCurveStale());
    const int n = int(d->GetCurvePointCount());
    for (int k = 0; k < n; ++k) {
      const double x = double(k) / (n - 1);
      EXPECT_NEAR(std::floor(x * kW), p[k].x, 1.0) << k;
      EXPECT_NEAR(ExpectedY(c, x), p[k].y, 1.0)
          << "lo " << c.loOn << " " << c.loHz << " hi " << c.hiOn << " " << c.hiHz << " point " << k;
    }
  }
}

TEST_F(FreqDisplayTest, TheDrawnCurvePassesWhereTheResponseLiesWithinAPixel) {
  CFreqDisplay* d = make();
  for (int i = 0; i < 3; ++i) d->setValueIndexed(i, 0.f);  // flat bars: only the curve is dark
  const Cuts cases[] = {{true, 60, true, 8000}, {true, 300, false, 0}, {false, 0, true, 2500}};
  int caseNo = 0;
  for (const Cuts& c : cases) {
    setCuts(d, c);
    redraw();
    savePng("freq-curve-" + std::to_string(caseNo++));
    int checked = 0;
    for (int col = 2; col < int(kW) - 2; ++col) {
      const double y = ExpectedDrawnY(c, col + 0.5);
      // Columns where the curve is gentle and inside the display, away from
      // the crossover lines.
      if (std::fabs(ExpectedDrawnY(c, col - 2.5) - ExpectedDrawnY(c, col + 3.5)) > 3) continue;
      if (y < 3 || y > kH - 4 || std::abs(col - x1(d)) < 3 || std::abs(col - x2(d)) < 3) continue;
      int darkest = -1, best = 1 << 30;
      for (int row = 0; row < int(kH) - 2; ++row) {  // the flat bars' outlines lie on the last rows
        const CColor px = color(int(kLeft) + col, int(kTop) + row);
        const int lum = px.red + px.green + px.blue;
        if (lum < best) best = lum, darkest = row;
      }
      EXPECT_NEAR(y, darkest + 0.5, 1.5) << "case " << caseNo << " column " << col;
      ++checked;
    }
    EXPECT_GT(checked, 40);
  }
}

TEST_F(FreqDisplayTest, CurveEdgeCases) {
  CFreqDisplay* d = make();
  // Both switches off: the curve lies on the 0 dB line in the vertical middle.
  const CPoint* p = d->GetCurvePoints();
  for (int k = 0; k < d->GetCurvePointCount(); ++k) EXPECT_EQ(46, p[k].y);
  // The switch alone makes the curve stale and changes it at the next draw.
  d->SetPostEqFreq(20.f, 12000.f);
  redraw();
  d->SetLoCutOnOff(true);
  EXPECT_TRUE(d->IsCurveStale());
  redraw();
  EXPECT_FALSE(d->IsCurveStale());
  // Low cut at 20 Hz: the leftmost point (15 Hz) lies below the 0 dB line by
  // twice the high-pass attenuation there, truncated.
  EXPECT_EQ(46 - std::trunc(2.0 * ResponseDb(false, 20, 15)), d->GetCurvePoints()[0].y);
  EXPECT_GT(d->GetCurvePoints()[0].y, 46);
  // The sample rate is stored (above 1 only) without marking the curve stale.
  EXPECT_EQ(44100.f, d->GetSampleRate());
  d->SetSampleRate(1.f);
  EXPECT_EQ(44100.f, d->GetSampleRate());
  d->SetSampleRate(96000.f);
  EXPECT_EQ(96000.f, d->GetSampleRate());
  EXPECT_FALSE(d->IsCurveStale());
}

TEST_F(FreqDisplayTest, TheBarsAreAsTallAsTheirRatiosAndSplitAtTheCrossovers) {
  CFreqDisplay* d = make();
  d->SetRatio(0.3f, 2.f, 0.7f);
  redraw();
  savePng("freq-bars");
  const int X1 = x1(d), X2 = x2(d);
  EXPECT_EQ(int(std::floor(AxisNorm(800) * kW)), X1);
  EXPECT_EQ(int(std::floor(AxisNorm(4000) * kW)), X2);
  const CColor strokes[3] = {Quenvale::GUI::RevColorLoStroke, Quenvale::GUI::RevColorMidStroke,
                             Quenvale::GUI::RevColorHiStroke};
  const int middles[3] = {X1 / 2, (X1 + X2) / 2, (X2 + int(kW)) / 2};
  for (int b = 0; b < 3; ++b) {
    const int top = yTop(d, b);
    const int x = int(kLeft) + middles[b];
    EXPECT_EQ(strokes[b], color(x, int(kTop) + top)) << "outline on the bar's top row, band " << b;
    EXPECT_FALSE(isBackground(x, int(kTop) + top + 5)) << "filled below the top, band " << b;
    if (top >= 4 && std::abs(top - 3 - 46) > 1) {
      EXPECT_TRUE(isBackground(x, int(kTop) + top - 3)) << "nothing above the top, band " << b;
    }
  }
  // Outside the display nothing is drawn.
  EXPECT_TRUE(isBackground(int(kLeft) - 1, int(kTop) + 80));
  EXPECT_TRUE(isBackground(int(kLeft + kW), int(kTop) + 80));
}

TEST_F(FreqDisplayTest, TheRollOffImageShowsWhileAnOuterRatioIsAtItsMinimum) {
  qvtest::TemporaryFolder folder("qv-rolloff");
  // A 20 x 16 image: upper half red (the low side), lower half blue (the high side).
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 20, 8);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 0, 8, 20, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, (folder.path() + "/bmp10118.png").c_str());
  cairo_surface_destroy(s);
  const std::string previous = CBitmap::getResourceFolder();
  CBitmap::setResourceFolder(folder.path());
  auto* image = new CBitmap(10118);
  CBitmap::setResourceFolder(previous);

  CFreqDisplay* d = make();
  d->SetRollOffBitmap(nullptr);  // ignored
  d->SetRollOffBitmap(image);
  image->forget();  // the display holds its own reference
  d->SetRatio(0.05f, 1.f, 0.6f);
  redraw();
  savePng("freq-rolloff");
  EXPECT_EQ(kRedCColor, color(int(kLeft) + 3, int(kTop) + 3));
  EXPECT_EQ(kRedCColor, color(int(kLeft) + 22, int(kTop) + 10));
  EXPECT_NE(kRedCColor, color(int(kLeft) + 23, int(kTop) + 3));
  EXPECT_NE(kBlueCColor, color(int(kLeft + kW) - 4, int(kTop) + 3));
  d->SetRatio(1.f, 1.f, 0.05f);
  redraw();
  EXPECT_NE(kRedCColor, color(int(kLeft) + 3, int(kTop) + 3));
  EXPECT_EQ(kBlueCColor, color(int(kLeft + kW) - 4, int(kTop) + 3));
  EXPECT_EQ(kBlueCColor, color(int(kLeft + kW) - 23, int(kTop) + 10));
}

TEST_F(FreqDisplayTest, APressOnABarTopChangesOnlyThatRatioWhateverTheSidewaysMotion) {
  CFreqDisplay* d = make();
  const auto before = values(d);
  const CPoint press = at(150, yTop(d, 1) - 3);
  EXPECT_EQ(kMouseEventHandled, surface->mouseDown(press));
  EXPECT_EQ(kCursorVSize, surface->getCursor());
  surface->mouseMoved(press + CPoint(30, -15), kLButton);
  surface->mouseMoved(press + CPoint(-20, -15), kLButton);
  surface->mouseUp(press + CPoint(-20, -15));
  auto after = values(d);
  EXPECT_FLOAT_EQ(before[1] + 15.f / float(kH), after[1]);
  after[1] = before[1];
  EXPECT_EQ(before, after);
  // With Shift every step is a tenth as large.
  const CPoint again = at(150, yTop(d, 1) + 2);
  surface->mouseDown(again, kLButton | kShift);
  surface->mouseMoved(again + CPoint(0, -30), kLButton | kShift);
  surface->mouseUp(again + CPoint(0, -30), kLButton | kShift);
  EXPECT_NEAR(before[1] + 15.f / float(kH) + 3.f / float(kH), d->getValueIndexed(1), 1e-6);
}

TEST_F(FreqDisplayTest, APressOnACrossoverMovesOnlyTheCrossoversAndPushesTheFartherOneAlong) {
  CFreqDisplay* d = make();
  const auto before = values(d);
  const float start = before[3];
  const CPoint press = at(x1(d) + 3, 70);  // within 4 pixels of the line, below both bar tops
  EXPECT_EQ(kMouseEventHandled, surface->mouseDown(press));
  EXPECT_EQ(kCursorHSize, surface->getCursor());
  // 10 pixels right, and up (no ratio change): the farther crossover stays.
  surface->mouseMoved(press + CPoint(10, -20), kLButton);
  EXPECT_FLOAT_EQ(start + 10.f / float(kW), d->getValueIndexed(3));
  EXPECT_EQ(before[4], d->getValueIndexed(4));
  // Within 0.1 of the mid-high crossover: that one is pushed along.
  const float target = 0.62f;
  const double dx = (target - start) * kW;
  surface->mouseMoved(press + CPoint(dx, -20), kLButton);
  EXPECT_NEAR(target, d->getValueIndexed(3), 1e-5);
  EXPECT_NEAR(target + 0.1f, d->getValueIndexed(4), 1e-5);
  // A push that would take it to or past its maximum is ignored.
  const float max4 = float(AxisNorm(16000));
  const float stuckLo = d->getValueIndexed(3), stuckHi = d->getValueIndexed(4);
  surface->mouseMoved(press + CPoint((max4 - 0.1f + 0.01f - start) * kW, -20), kLButton);
  EXPECT_LT(d->getValueIndexed(4), max4);
  EXPECT_EQ(stuckHi, d->getValueIndexed(4));
  EXPECT_LE(d->getValueIndexed(3), float(AxisNorm(5500)) + 1e-6f);
  (void)stuckLo;
  surface->mouseUp(press);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(before[size_t(i)], d->getValueIndexed(i)) << "ratio " << i;
}

TEST_F(FreqDisplayTest, APressInTheMiddleBandSlidesBothCrossoversAndTheMidRatio) {
  CFreqDisplay* d = make();
  const auto before = values(d);
  const CPoint press = at(148, 80);
  surface->mouseDown(press);
  EXPECT_EQ(kCursorSizeAll, surface->getCursor());
  surface->mouseMoved(press + CPoint(20, -10), kLButton);
  EXPECT_NEAR(before[3] + 20.f / float(kW), d->getValueIndexed(3), 1e-6);
  EXPECT_NEAR(before[4] + 20.f / float(kW), d->getValueIndexed(4), 1e-6);
  EXPECT_NEAR(before[1] + 10.f / float(kH), d->getValueIndexed(1), 1e-6);
  EXPECT_EQ(before[0], d->getValueIndexed(0));
  EXPECT_EQ(before[2], d->getValueIndexed(2));
  // Far left and far right: each stops at its own bound, at least 0.1 apart.
  for (double dx : {-400.0, 400.0}) {
    surface->mouseMoved(press + CPoint(dx, -10), kLButton);
    const float lo = d->getValueIndexed(3), hi = d->getValueIndexed(4);
    if (dx < 0) {
      EXPECT_FLOAT_EQ(float(AxisNorm(20)), lo);
      EXPECT_NEAR(float(AxisNorm(200)), hi, 1e-5);
    } else {
      EXPECT_NEAR(float(AxisNorm(5500)), lo, 1e-5);
      EXPECT_NEAR(float(AxisNorm(16000)), hi, 1e-5);
    }
    EXPECT_GE(hi - lo, 0.1f - 1e-6f);
  }
  surface->mouseUp(press);
  // Alt restricts a drag to the ratio; Command with Alt to the crossovers.
  const auto mid = values(d);
  const CPoint p2 = at((x1(d) + x2(d)) / 2, 85);
  surface->mouseDown(p2, kLButton | kAlt);
  surface->mouseMoved(p2 + CPoint(-15, -9), kLButton | kAlt);
  surface->mouseUp(p2 + CPoint(-15, -9), kLButton | kAlt);
  EXPECT_EQ(mid[3], d->getValueIndexed(3));
  EXPECT_NEAR(mid[1] + 9.f / float(kH), d->getValueIndexed(1), 1e-6);
  const auto ratioOnly = values(d);
  surface->mouseDown(p2, kLButton | kAlt | kControl);
  surface->mouseMoved(p2 + CPoint(-15, -9), kLButton | kAlt | kControl);
  surface->mouseUp(p2 + CPoint(-15, -9), kLButton | kAlt | kControl);
  EXPECT_EQ(ratioOnly[1], d->getValueIndexed(1));
  EXPECT_NEAR(ratioOnly[3] - 15.f / float(kW), d->getValueIndexed(3), 1e-6);
}

TEST_F(FreqDisplayTest, EveryDragIsOneGesturePerParameterWithTheValuesInside) {
  CFreqDisplay* d = make();
  const auto before = values(d);
  // A move with the button held that no press on the display began changes nothing.
  surface->mouseMoved(at(150, 80), 0);
  surface->mouseMoved(at(160, 70), kLButton);
  EXPECT_EQ(before, values(d));
  EXPECT_EQ(0, log.count("changed 146"));

  log.lines.clear();
  const CPoint press = at(150, yTop(d, 1) - 3);  // mid band, nearer the mid-high crossover
  EXPECT_NE(d, frame->getFocusView());
  surface->mouseDown(press);
  EXPECT_EQ(d, frame->getFocusView()) << "a press gives the display the focus";
  surface->mouseMoved(press + CPoint(0, -5), kLButton);
  surface->mouseMoved(press + CPoint(0, -9), kLButton);
  surface->mouseUp(press + CPoint(0, -9));
  const std::vector<std::string> expected = {"begin 11", "begin 14",   "begin 13",   "changed 146", "changed 146",
                                             "changed 146", "end 11", "end 14", "end 13"};
  EXPECT_EQ(expected, log.lines);
  // A press in the low band begins the low ratio and the nearer crossover first.
  log.lines.clear();
  surface->mouseDown(at(20, 88));
  surface->mouseUp(at(20, 88));
  const std::vector<std::string> low = {"begin 12", "begin 13", "begin 14", "changed 146",
                                        "end 12",   "end 13",   "end 14"};
  EXPECT_EQ(low, log.lines);
  log.lines.clear();
  surface->mouseDown(at(280, 88));
  surface->mouseUp(at(280, 88));
  EXPECT_EQ(std::vector<std::string>({"begin 10", "begin 14", "begin 13", "changed 146", "end 10", "end 14",
                                      "end 13"}),
            log.lines);
  // A release without a press ends nothing.
  log.lines.clear();
  CPoint where = at(150, 50);
  d->onMouseUp(where, kLButton);
  EXPECT_TRUE(log.lines.empty());
  // A second press before the release closes the first gesture first.
  d->onMouseDown(where, kLButton);
  d->onMouseDown(where, kLButton);
  d->onMouseUp(where, kLButton);
  auto starting = [&](const char* prefix) {
    return int(std::count_if(log.lines.begin(), log.lines.end(),
                             [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  };
  EXPECT_EQ(6, starting("begin "));
  EXPECT_EQ(6, starting("end "));
  EXPECT_FALSE(d->IsDragging());
}

TEST_F(FreqDisplayTest, TheCursorShowsWhatAPressThereWouldMove) {
  CFreqDisplay* d = make();
  struct Row {
    const char* what;
    double px, py;
    CCursorType cursor;
  };
  const Row rows[] = {
      {"crossover line", double(x1(d) - 4), 80, kCursorHSize},
      {"mid-high crossover", double(x2(d) + 2), 88, kCursorHSize},
      {"mid bar top", 150, double(yTop(d, 1) + 4), kCursorVSize},
      {"high bar top", 250, double(yTop(d, 2) - 4), kCursorVSize},
      {"inside a band", 60, 80, kCursorSizeAll},
      {"above the bars", 150, 10, kCursorSizeAll},
  };
  for (const Row& r : rows) {
    surface->mouseMoved(at(r.px, r.py), 0);
    EXPECT_EQ(r.cursor, surface->getCursor()) << r.what;
  }
  surface->mouseMoved(CPoint(315, 125), 0);  // off the display
  EXPECT_EQ(kCursorDefault, surface->getCursor());
  // While dragging, the press decides: a bar-top drag keeps its cursor anywhere.
  surface->mouseDown(at(150, yTop(d, 1)));
  surface->mouseMoved(at(x1(d), 85), kLButton);
  EXPECT_EQ(kCursorVSize, surface->getCursor());
  surface->mouseUp(at(x1(d), 85));
}

TEST_F(FreqDisplayTest, CommandClickRestoresAllFiveDefaultsInOneChange) {
  CFreqDisplay* d = make();
  d->SetRatio(2.f, 3.f, 4.f);
  d->SetCrossFreq(1000.f, 9000.f);
  log.lines.clear();
  EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, surface->mouseDown(at(150, 50), kLButton | kControl));
  surface->mouseUp(at(150, 50), kLButton | kControl);
  const std::vector<std::string> expected = {"begin 12", "begin 11", "begin 10", "begin 13", "begin 14", "changed 146",
                                             "end 12",   "end 11",   "end 10",   "end 13",   "end 14"};
  EXPECT_EQ(expected, log.lines);
  // The ratio curve puts 1 at half its width.
  EXPECT_FLOAT_EQ(0.5f, d->getValueIndexed(0));
  EXPECT_FLOAT_EQ(0.5f, d->getValueIndexed(1));
  EXPECT_FLOAT_EQ(d->TranslateRatioToNorm(0.6f), d->getValueIndexed(2));
  EXPECT_FLOAT_EQ(float(AxisNorm(800)), d->getValueIndexed(3));
  EXPECT_FLOAT_EQ(float(AxisNorm(4000)), d->getValueIndexed(4));
}

TEST_F(FreqDisplayTest, PressesThatAreNotALeftPressAreNotTaken) {
  CFreqDisplay* d = make();
  const auto before = values(d);
  EXPECT_EQ(kMouseEventNotHandled, surface->mouseDown(at(150, 50), kRButton));
  surface->mouseUp(at(150, 50), kRButton);
  EXPECT_EQ(kMouseEventNotHandled, surface->mouseDown(at(150, 50), kLButton | kRButton));
  surface->mouseUp(at(150, 50), kLButton | kRButton);
  d->setMouseEnabled(false);
  CPoint where = at(150, 50);
  EXPECT_EQ(kMouseEventNotHandled, d->onMouseDown(where, kLButton));
  d->setMouseEnabled(true);
  d->setListener(nullptr);
  EXPECT_EQ(kMouseEventNotHandled, d->onMouseDown(where, kLButton));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(before, values(d));
}

TEST_F(FreqDisplayTest, BoundsCloserThanTheGapNeverLetTheCrossoversMeet) {
  CFreqDisplay* d = make();
  d->SetCrossFreqMax(16000.f, 16000.f);  // both may go as far right
  const CPoint press = at(148, 80);
  surface->mouseDown(press);
  for (int dx = 10; dx <= 300; dx += 10) {
    surface->mouseMoved(press + CPoint(dx, 0), kLButton);
    EXPECT_GE(d->getValueIndexed(4) - d->getValueIndexed(3), 0.1f - 1e-5f) << dx;
    EXPECT_LE(d->getValueIndexed(4), float(AxisNorm(16000)) + 1e-6f);
  }
  surface->mouseUp(press);
}

TEST_F(FreqDisplayTest, ANarrowOrRangelessDisplayDrawsNothingAndTakesNoPress) {
  struct Row {
    const char* what;
    CRect rect;
    float freqMax;
    int count;
  };
  const Row rows[] = {
      {"4 pixels wide", CRect(10, 20, 14, 113), 20000.f, 5},
      {"no height", CRect(10, 20, 299, 20), 20000.f, 5},
      {"no frequency range", CRect(10, 20, 299, 113), 15.f, 5},
      {"a falling frequency range", CRect(10, 20, 299, 113), 10.f, 5},
      {"three values", CRect(10, 20, 299, 113), 20000.f, 3},
  };
  for (const Row& r : rows) {
    CFreqDisplay* d = make(r.rect, r.freqMax, r.count);
    redraw();
    for (int y = 20; y < 113; y += 3)
      for (int x = 10; x < 299; x += 3) ASSERT_TRUE(isBackground(x, y)) << r.what << " " << x << "," << y;
    CPoint where(12, 60);
    EXPECT_EQ(kMouseEventNotHandled, d->onMouseDown(where, kLButton)) << r.what;
    EXPECT_FALSE(d->IsDragging());
    frame->removeView(d);
  }
}

TEST_F(FreqDisplayTest, ACopyHasItsOwnValuesAndCurve) {
  CFreqDisplay* d = make();
  setCuts(d, {true, 200, true, 5000});
  auto* copy = static_cast<CFreqDisplay*>(d->newCopy());
  ASSERT_TRUE(copy->isTypeOf("CFreqDisplay"));
  EXPECT_TRUE(copy->isTypeOf("CMultiControlEx"));
  d->SetRatio(3.f, 3.f, 3.f);
  setCuts(d, {false, 20, false, 12000});
  EXPECT_FLOAT_EQ(0.5f, copy->getValueIndexed(1));  // ratio 1
  EXPECT_GT(copy->GetCurvePoints()[0].y, 46);
  EXPECT_EQ(46, d->GetCurvePoints()[0].y);
  copy->forget();
}

TEST_F(FreqDisplayTest, MouseEditsReachTheEffectOnTheDisplaysScales) {
  auto effect = MakeEffect();
  connect(effect.get());
  CFreqDisplay* d = make();
  const float ratio0 = d->getValueIndexed(1), cross0 = d->getValueIndexed(3);
  // The mid bar's top 15 pixels up.
  const CPoint press = at(150, yTop(d, 1) - 2);
  surface->mouseDown(press);
  surface->mouseMoved(press + CPoint(0, -15), kLButton);
  surface->mouseUp(press + CPoint(0, -15));
  const float n = ratio0 + 15.f / float(kH);
  EXPECT_NEAR(scalings.ratio()->ScaleFromNormalized(n, 0.03f, 5.5f), Plain(*effect, 11), 1e-4);
  EXPECT_NEAR(1.f, Plain(*effect, 12), 1e-5);
  EXPECT_NEAR(0.6f, Plain(*effect, 10), 1e-5);
  EXPECT_NEAR(800.f, Plain(*effect, 13), 0.05);
  EXPECT_NEAR(4000.f, Plain(*effect, 14), 0.2);
  // The low-mid crossover 10 pixels right: 15 + x^3.5 (20000 - 15) Hz.
  const CPoint onLine = at(x1(d) + 1, 80);
  surface->mouseDown(onLine);
  surface->mouseMoved(onLine + CPoint(10, 0), kLButton);
  surface->mouseUp(onLine + CPoint(10, 0));
  const double hz = AxisHz(double(cross0) + 10.0 / kW);
  EXPECT_NEAR(hz, Plain(*effect, 13), hz * 1e-4);
  EXPECT_NEAR(4000.f, Plain(*effect, 14), 0.2);
  // The host heard each gesture around the values.
  std::vector<std::pair<VstInt32, VstInt32>> calls;
  for (const HostCall& c : HostCalls())
    if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit || c.opcode == audioMasterAutomate) {
      calls.emplace_back(c.opcode, c.index);
    }
  ASSERT_GE(calls.size(), 3u + 5u + 3u);
  EXPECT_EQ(std::make_pair(VstInt32(audioMasterBeginEdit), VstInt32(11)), calls[0]);
  EXPECT_EQ(std::make_pair(VstInt32(audioMasterAutomate), VstInt32(13)), calls[3]);
  EXPECT_EQ(std::make_pair(VstInt32(audioMasterEndEdit), VstInt32(14)), calls[calls.size() - 1]);
  int open = 0;
  for (const auto& c : calls) {
    if (c.first == audioMasterBeginEdit) ++open;
    if (c.first == audioMasterEndEdit) --open;
    if (c.first == audioMasterAutomate) {
      EXPECT_EQ(3, open) << "a value outside its gesture";
    }
  }
  EXPECT_EQ(0, open);
  setCuts(d, {true, 80, true, 9000});
  redraw();
  savePng("freq-after-edits");
  connect(nullptr);
}

}  // namespace
}  // namespace dtest
