// The level meter: silence below -96 dB, a rise shown at once, the fall at
// the set rate over the time since the shown level last changed, broken
// levels shown as silence, and the film-strip frame drawn for a level.
#include <cmath>
#include <limits>

#include "CVuMeterAnim.h"
#include "ControlTestFrame.h"

using namespace VSTGUI;
using Quenvale::GUI::CVuMeterAnim;
using Quenvale::GUI::MeterMapFromLinFloat;

namespace {

// As on the page: 73 frames of 93 pixels, 20 dB per second, the square-root
// mapping.
class Meters : public controltest::ControlFrame {
 protected:
  static constexpr int kFrames = 73, kHeight = 93;
  CVuMeterAnim* meter = nullptr;

  // The value and the old value both start at 0, so the first level a test feeds is a rise from
  // silence. Red goes up to 3 x 72 = 216, so each frame has its own colour within a byte.
  Meters() {
    // Frame i is filled with red 3 i.
    CBitmap* strip = images.strip(10, kHeight, kFrames, [](int i) { return MakeCColor(uint8_t(3 * i), 90, 40); });
    meter = new CVuMeterAnim(CRect(31, 29, 41, 122), strip, kHeight, kFrames);
    strip->forget();
    meter->setTag(156);
    meter->setFallBackdBPerSec(20);
    meter->setValue(0);
    meter->setOldValue(0);
    meter->setMapper(MeterMapFromLinFloat);
    frame->addView(meter);
  }
  // Moves the test's own clock, which the meter measures its fall by, so no test has to wait.
  void advance(uint64_t ms) { platform.getRunLoop().advance(ms); }
  // getFrameTop is a pixel row in the strip, so dividing by the frame height gives the index: 3348
  // / 93 = 36.
  int shownFrame() const { return static_cast<int>(meter->getFrameTop()) / kHeight; }
  // The meter update of the editor's idle step.
  void feed(float level) {
    // The order matters: onIdle works out the shown level from the value set just before it.
    meter->setValue(level);
    meter->onIdle();
  }
};

TEST(MeterMapping, SquareRootBetweenSilenceAndFullScale) {
  struct Case {
    float in, out;
  };
  // -96 dB is 10^(-96/20), about 1.58489e-5: that level still maps to its root, while 1e-5 (-100
  // dB) maps to 0. The mapping turns infinity into full scale; the meter itself shows it as
  // silence.
  for (Case c : {Case{0.f, 0.f}, Case{1e-5f, 0.f}, Case{1.58489e-5f, std::sqrt(1.58489e-5f)}, Case{0.25f, 0.5f},
                 Case{1.f, 1.f}, Case{4.f, 1.f}, Case{-1.f, 0.f},
                 Case{std::numeric_limits<float>::infinity(), 1.f},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0.f}}) {
    EXPECT_FLOAT_EQ(MeterMapFromLinFloat(c.in), c.out) << c.in;
  }
}

TEST_F(Meters, LevelsShowTheirFrameAtOnce) {
  struct Case {
    float level;
    int frame;
  };
  // floor(sqrt(level) x 72)
  for (Case c : {Case{0.25f, 36}, Case{1.f, 72}, Case{2.f, 72}, Case{0.5f, 50}, Case{0.01f, 7}, Case{1e-4f, 0},
                 Case{1e-5f, 0}}) {
    // The first feed drops the level, 100 seconds at 20 dB per second are far more than any level
    // can last, and the second feed applies that fall. Without these steps a lower level would be
    // hidden behind the higher one before it.
    feed(0.f);
    advance(100000);  // let any earlier level fall away
    feed(0.f);
    feed(c.level);
    EXPECT_EQ(shownFrame(), c.frame) << c.level;
  }
  meter->setValue(1e-5f);
  EXPECT_EQ(meter->getValue(), 0.f) << "below -96 dB is silence";
}

TEST_F(Meters, BrokenLevelsShowSilence) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    feed(0.f);
    advance(100000);
    feed(0.f);
    feed(bad);
    EXPECT_EQ(meter->getValue(), 0.f) << bad;
    EXPECT_EQ(shownFrame(), 0) << bad;
    // Shows that a NaN does not stick in the shown level, where it would spoil later comparisons.
    feed(0.25f);
    EXPECT_EQ(shownFrame(), 36) << "a good level afterwards shows as usual";
  }
}

TEST_F(Meters, TheShownLevelFallsAtTheRate) {
  EXPECT_EQ(meter->getFallBackdBPerSec(), -20.f);
  meter->setFallBackdBPerSec(-20.f);
  EXPECT_EQ(meter->getFallBackdBPerSec(), -20.f) << "the sign is ignored";

  feed(1.f);
  EXPECT_FLOAT_EQ(meter->getShownValue(), 1.f);
  advance(500);
  feed(0.f);
  // Half a second at 20 dB per second is 10 dB, a factor of 10^(-10/20) = 0.316; the next half
  // second brings it to 0.1.
  EXPECT_NEAR(meter->getShownValue(), std::pow(10.f, -0.5f), 1e-5) << "-10 dB after half a second";
  advance(500);
  feed(0.f);
  EXPECT_NEAR(meter->getShownValue(), 0.1f, 1e-5);
  advance(250);
  feed(0.5f);
  EXPECT_FLOAT_EQ(meter->getShownValue(), 0.5f) << "a rise is shown at once";
}

TEST_F(Meters, AHeldLevelFallsOverTheWholeTimeItWasHeld) {
  feed(0.5f);
  for (int i = 0; i < 20; ++i) {
    advance(100);
    // After 20 rounds of 100 ms and 10 ms more, the fall covers 2.01 s, or 40.2 dB, in a single
    // step. Had each feed restarted the clock, only the last 10 ms would count, which is 0.2 dB.
    feed(0.5f);  // unchanged: the clock of the fall does not move
  }
  advance(10);
  feed(0.f);
  EXPECT_LE(meter->getShownValue(), 0.5f * 0.01f * 1.0001f) << "at least 40 dB below";
  EXPECT_NEAR(meter->getShownValue(), 0.5f * std::pow(10.f, -2.01f), 1e-6);
}

TEST_F(Meters, AFallBelowSilenceStopsAtZero) {
  // 1e-4 is -80 dB, so one second takes it to -100 dB, past the silence limit.
  feed(1e-4f);
  advance(1000);
  feed(0.f);
  EXPECT_EQ(meter->getShownValue(), 0.f) << "1e-4 minus 20 dB is below -96 dB";
  advance(1000);
  feed(0.f);
  EXPECT_EQ(meter->getShownValue(), 0.f);
  EXPECT_EQ(shownFrame(), 0);
}

TEST_F(Meters, OnlyAChangeMarksTheMeterForRedraw) {
  frame->idle();
  EXPECT_FALSE(meter->isDirty());
  meter->setValue(0.f);
  EXPECT_FALSE(meter->isDirty());
  meter->setValue(0.3f);
  EXPECT_TRUE(meter->isDirty());
  frame->idle();
  EXPECT_FALSE(meter->isDirty());
  // The redraw does not settle the pending rise to 0.3: the next onIdle marks the meter once more.
  meter->onIdle();
  EXPECT_TRUE(meter->isDirty());
}

TEST_F(Meters, RenderedFrameFollowsTheLevel) {
  struct Case {
    float level;
    int frame;
  };
  for (Case c : {Case{0.f, 0}, Case{0.25f, 36}, Case{1.f, 72}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    feed(0.f);
    advance(100000);
    feed(0.f);
    feed(c.level);
    render("meter-" + std::to_string(c.frame));
    const uint32_t expected = controltest::Argb(MakeCColor(uint8_t(3 * c.frame), 90, 40));
    // The first and last pixel of the meter must both have the frame's colour, so the frame fills
    // it exactly; x = 41 is just outside and still shows the page.
    EXPECT_EQ(pixel(31, 29), expected) << c.level;
    EXPECT_EQ(pixel(40, 121), expected) << c.level;
    EXPECT_EQ(pixel(41, 60), controltest::Argb(controltest::kPage));
  }
}

}  // namespace
