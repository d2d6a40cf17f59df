// The early-reflection unit: pattern loading, tap placement and timing, levels,
// pans, diffusion stages, the reflection list and the real-time rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "Pattern.h"
#include "PatternTables.h"

namespace {

using Quenvale::NRV_Reverb::ReflectionStruct;

// Runs the input through the unit in blocks of `block` samples.
template <typename T>
void run(CPattern<T>& unit, std::vector<T>& inL, std::vector<T>& inR, std::vector<T>& outL,
         std::vector<T>& outR, long block) {
  const long n = static_cast<long>(inL.size());
  outL.assign(n, T(0));
  outR.assign(n, T(0));
  for (long at = 0; at < n; at += block) {
    const long m = std::min(block, n - at);
    unit.DoPattern(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, m);
  }
}

template <typename T>
class PatternTest : public testing::Test {
 protected:
  // The unit holds its 140000-element ring inside; keep it off the stack.
  std::unique_ptr<CPattern<T>> unit = std::make_unique<CPattern<T>>();

  void run(std::vector<T>& inL, std::vector<T>& inR, std::vector<T>& outL, std::vector<T>& outR,
           long block) {
    ::run(*unit, inL, inR, outL, outR, block);
  }
};

using SampleTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(PatternTest, SampleTypes);

// The level of row k as the unit derives it from spread s and decay d.
double expectedLevel(double timeMs, double gain, int k, double s, double d, double shortest,
                     double longest) {
  const double L = std::log(0.2 * s - 0.002);
  const double p = 1.2 - 0.2 * d;
  const double B = L / (shortest + longest);
  const double A = -L / (longest / shortest + 1.0);
  const double G = 1.0 + 0.8 * (1.0 - std::sqrt(s));
  return (k % 2 == 0 ? 1.0 : -1.0) * G * gain * std::exp(A + B * std::pow(timeMs, p));
}

// Tolerance for a value stored as T.
template <typename T>
double tol(double v) {
  return std::fabs(v) * (sizeof(T) == 4 ? 1e-6 : 1e-12) + 1e-30;
}

struct PatternSummary {
  int request;  // the index handed to set_ReflectionPattern
  int pattern;  // the pattern that loads
  int rows;
  double shortest, longest;
  float scale;
};

const PatternSummary kLoads[] = {
    {0, 0, 12, 5.0, 700.0, 1.17f},   {1, 1, 12, 4.0, 420.0, 0.73f},   {2, 2, 19, 19.4, 699.0, 0.51f},
    {3, 3, 17, 4.9, 318.0, 0.5f},    {4, 4, 20, 7.0, 620.0, 0.9f},    {5, 5, 8, 12.8, 565.5, 0.4f},
    {6, 6, 20, 3.0, 685.6, 0.25f},   {7, 7, 1, 4.0, 5.0, 0.25f},      {8, 8, 16, 6.0, 508.0, 0.12f},
    {9, 9, 20, 3.9, 657.9, 1.5f},    {10, 10, 20, 10.0, 614.0, 1.0f}, {11, 11, 20, 4.5, 608.4, 1.0f},
    {12, 12, 20, 3.0, 393.0, 1.0f},  {13, 12, 20, 3.0, 393.0, 1.0f},  {-1, 0, 12, 5.0, 700.0, 1.17f},
    {1000, 12, 20, 3.0, 393.0, 1.0f},
};

TYPED_TEST(PatternTest, LoadsEveryPatternWithItsSummary) {
  for (const PatternSummary& s : kLoads) {
    SCOPED_TRACE(s.request);
    this->unit->set_ReflectionPattern(s.request);
    EXPECT_EQ(this->unit->get_RowCount(), s.rows);
    EXPECT_EQ(this->unit->get_ShortestTime(), s.shortest);
    EXPECT_EQ(this->unit->get_LongestTime(), s.longest);
    EXPECT_EQ(this->unit->get_ScaleFactor(), s.scale);
    EXPECT_EQ(this->unit->get_Third(), s.rows / 3);
    EXPECT_EQ(this->unit->get_TwoThirds(), 2 * (s.rows / 3));
    for (int k = 0; k < 20; ++k) {
      const auto& l = this->unit->get_LeftRow(k);
      const auto& r = this->unit->get_RightRow(k);
      if (k < s.rows) {
        EXPECT_EQ(l.timeMs, c_Patterns[s.pattern][k][0]);
        EXPECT_EQ(l.gain, c_Patterns[s.pattern][k][1]);
        EXPECT_EQ(l.pan, c_Patterns[s.pattern][k][2]);
        EXPECT_EQ(r.timeMs, c_Patterns[s.pattern][k][3]);
        EXPECT_EQ(r.gain, c_Patterns[s.pattern][k][4]);
        EXPECT_EQ(r.pan, c_Patterns[s.pattern][k][5]);
      } else {
        // Behind the end everything is zero, pattern 2's stray pan included.
        EXPECT_EQ(l.timeMs + l.gain + l.pan + r.timeMs + r.gain + r.pan, 0.0) << k;
      }
    }
  }
}

TYPED_TEST(PatternTest, ConstructionLoadsTheSmoothPatternAtDefaults) {
  auto& u = *this->unit;
  EXPECT_EQ(u.get_RowCount(), 12);
  EXPECT_EQ(u.roomScale, 0.5);
  EXPECT_EQ(u.get_Density(), 1.0);
  EXPECT_EQ(u.get_SampleRate(), 44100.0);
  EXPECT_EQ(u.get_BlockSize(), 0);
  EXPECT_FALSE(u.isDiffusionPufferValid());
  EXPECT_EQ(u.decayFactor, 0.1);
  EXPECT_EQ(u.spreadFactor, 0.1);
  EXPECT_EQ(u.directGain, 0.1);
  EXPECT_EQ(u.panWidth, 1.0);
  // Farthest reflection int(700 x 0.001 x 44100 x 0.5) = 15435 frames.
  EXPECT_EQ(u.get_ActiveFrames(), 15436);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(u.get_Allpass(i).cleared);
  }
}

TYPED_TEST(PatternTest, RoomSizeGivesTheRoomScale) {
  const double cases[][2] = {{0.0, 0.05}, {1.0, 1.0}, {2.0, 1.0}, {-1.0, 0.05}, {0.5, 0.525}};
  for (const auto& c : cases) {
    this->unit->set_RoomSize(c[0]);
    EXPECT_DOUBLE_EQ(this->unit->roomScale, c[1]) << c[0];
  }
}

// (7 - i) x 80 samples at 44100 Hz, scaled to the rate.
TYPED_TEST(PatternTest, DiffusionDelaysFollowTheRate) {
  struct Case {
    double rate;
    int delays[6];
  };
  const Case cases[] = {
      {44100.0, {480, 400, 320, 240, 160, 80}},
      {22050.0, {240, 200, 160, 120, 80, 40}},
      {96000.0, {1044, 870, 696, 522, 348, 174}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    this->unit->set_SampleRate(c.rate);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(this->unit->get_Allpass(i).delay, c.delays[i]) << "allpass " << i + 1;
      EXPECT_EQ(this->unit->get_Allpass(i).coefficient, -0.6);
    }
  }
}

TYPED_TEST(PatternTest, PanConversion) {
  struct Case {
    double width, pan, expected;
  };
  const Case cases[] = {
      {1.0, 0.3, 0.3},  {1.0, 1.5, 1.5},   {2.0, 0.3, 0.0},   {2.0, 0.7, 1.0},  {2.0, 0.5, 1.0},
      {0.25, 0.0, 0.25}, {0.25, 1.0, 0.75}, {0.0, 0.1, 0.5},  {1.5, 0.2, 0.1},  {1.5, 0.8, 0.9},
  };
  for (const Case& c : cases) {
    this->unit->panWidth = c.width;
    EXPECT_DOUBLE_EQ(this->unit->panconvert(c.pan), c.expected) << c.width << " " << c.pan;
  }
}

TYPED_TEST(PatternTest, LevelsPansAndTapGainsFollowTheRows) {
  using T = TypeParam;
  auto& u = *this->unit;
  // What the engine writes for spread 1, decay 3 s, room width 0.4.
  u.spreadFactor = 0.57;
  u.decayFactor = 1.0;
  u.panWidth = 0.8;
  u.CalcParams(1);
  u.CalcParams(2);
  u.CalcParams(3);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const double* r = c_Patterns[0][k];
    const double ll = expectedLevel(r[0], r[1], k, 0.57, 1.0, 5.0, 700.0);
    const double rl = expectedLevel(r[3], r[4], k, 0.57, 1.0, 5.0, 700.0);
    const auto tap = u.get_Tap(k);
    EXPECT_NEAR(tap.leftLevel, ll, 1e-12 * std::fabs(ll));
    EXPECT_NEAR(tap.rightLevel, rl, 1e-12 * std::fabs(rl));
    EXPECT_EQ(tap.leftLevel < 0, k % 2 == 1);  // the sign alternates by row
    const double lp = 0.5 + (r[2] - 0.5) * std::sqrt(0.8);
    const double rp = 0.5 + (r[5] - 0.5) * std::sqrt(0.8);
    EXPECT_DOUBLE_EQ(tap.leftPan, lp);
    EXPECT_DOUBLE_EQ(tap.rightPan, rp);
    EXPECT_NEAR(tap.leftToLeft, (1 - lp) * ll, tol<T>((1 - lp) * ll));
    EXPECT_NEAR(tap.leftToRight, lp * ll, tol<T>(lp * ll));
    EXPECT_NEAR(tap.rightToLeft, (1 - rp) * rl, tol<T>((1 - rp) * rl));
    EXPECT_NEAR(tap.rightToRight, rp * rl, tol<T>(rp * rl));
  }
  // Right pan 1.5 of row 0 at full width: the left channel gets an inverted share.
  u.panWidth = 1.0;
  u.CalcParams(2);
  u.CalcParams(3);
  const auto row0 = u.get_Tap(0);
  EXPECT_NEAR(row0.rightToLeft, -0.5 * row0.rightLevel, tol<T>(row0.rightLevel));
  EXPECT_NEAR(row0.rightToRight, 1.5 * row0.rightLevel, tol<T>(row0.rightLevel));
}

// A spread of 0.01 or less would put 0 or a negative number into the level's
// logarithm; the levels stay finite.
TYPED_TEST(PatternTest, TinySpreadKeepsLevelsFinite) {
  auto& u = *this->unit;
  for (double s : {0.0, 0.005, 0.01}) {
    u.spreadFactor = s;
    u.CalcParams(1);
    u.CalcParams(3);
    for (int k = 0; k < u.get_RowCount(); ++k) {
      const auto tap = u.get_Tap(k);
      EXPECT_TRUE(std::isfinite(tap.leftLevel) && std::isfinite(tap.rightLevel)) << s << " row " << k;
      EXPECT_TRUE(std::isfinite(static_cast<double>(tap.leftToLeft))) << s << " row " << k;
    }
  }
}

TYPED_TEST(PatternTest, TapsSitAtTheScaledReflectionTimes) {
  auto& u = *this->unit;
  for (double rate : {22050.0, 44100.0, 96000.0}) {
    for (double size : {0.0, 0.3, 1.0}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, size " << size);
      u.set_SampleRate(rate);
      u.set_RoomSize(size);
      const double scale = u.roomScale;
      const long farthest = static_cast<long>(700.0 * 0.001 * rate * scale);
      EXPECT_EQ(u.get_ActiveFrames(), farthest + 1);
      for (int k = 0; k < 12; ++k) {
        const auto tap = u.get_Tap(k);
        EXPECT_EQ(tap.leftOffset,
                  std::min(static_cast<long>(scale * c_Patterns[0][k][0] * 0.001 * rate), farthest));
        EXPECT_EQ(tap.rightOffset,
                  std::min(static_cast<long>(scale * c_Patterns[0][k][3] * 0.001 * rate), farthest));
      }
      EXPECT_EQ(u.get_Tap(11).rightOffset, farthest);  // the 700 ms reflection
    }
  }
}

// The taps move on with the read position: as blocks run (and the taps wrap
// round the ring), every reflection stays at its time behind the read.
TYPED_TEST(PatternTest, TapsKeepTheirTimesWhileBlocksRun) {
  using T = TypeParam;
  auto& u = *this->unit;
  const double rate = 44100.0;
  u.set_SampleRate(rate);
  u.set_RoomSize(0.3);
  ASSERT_TRUE(u.set_BlockSize(64));
  const double scale = u.roomScale;
  const long farthest = static_cast<long>(700.0 * 0.001 * rate * scale);
  std::vector<T> inL(64, T(0.25)), inR(64, T(-0.25)), outL(64), outR(64);
  long done = 0;
  for (long block : {1L, 7L, 32L, 64L}) {
    // More than the active part, so that every tap wraps at least once.
    for (long ran = 0; ran < farthest + 100; ran += block, done += block) {
      u.DoPattern(inL.data(), inR.data(), outL.data(), outR.data(), block);
    }
    SCOPED_TRACE(testing::Message() << "after " << done << " frames, last block " << block);
    for (int k = 0; k < 12; ++k) {
      const auto tap = u.get_Tap(k);
      EXPECT_EQ(tap.leftOffset, std::min(static_cast<long>(scale * c_Patterns[0][k][0] * 0.001 * rate), farthest));
      EXPECT_EQ(tap.rightOffset, std::min(static_cast<long>(scale * c_Patterns[0][k][3] * 0.001 * rate), farthest));
    }
  }
}

// A rate beyond what the ring was made for: the farthest reflection is held
// at the last frame the ring can take (69995), and the unit stays inside it.
TYPED_TEST(PatternTest, RatesBeyondTheRingAreHeldInside) {
  using T = TypeParam;
  auto& u = *this->unit;
  u.set_SampleRate(192000.0);
  u.set_RoomSize(1.0);
  EXPECT_EQ(u.get_ActiveFrames(), 69996);
  for (int k = 0; k < u.get_RowCount(); ++k) {
    EXPECT_LE(u.get_Tap(k).leftOffset, 69995);
    EXPECT_LE(u.get_Tap(k).rightOffset, 69995);
  }
  EXPECT_EQ(u.get_Tap(11).rightOffset, 69995);
  ASSERT_TRUE(u.set_BlockSize(4096));
  std::vector<T> inL(150000, T(0.1)), inR(150000, T(0.1)), outL, outR;
  this->run(inL, inR, outL, outR, 4096);
  EXPECT_TRUE(std::isfinite(static_cast<double>(outL.back())));
}

// Pattern 7 has one row: left 4 ms, pan 0; right 5 ms, pan 1. At room scale 1
// and 44100 Hz the left tap is int(176.4) = 176 frames out, the right one (the
// farthest) int(220.5) = 220.
template <typename T>
void setUpWide(CPattern<T>& u, double density) {
  u.set_ReflectionPattern(7);
  u.set_RoomSize(1.0);
  u.set_Density(density);
  ASSERT_TRUE(u.set_BlockSize(64));
  u.suspend();
}

TYPED_TEST(PatternTest, ImpulseArrivesAtTheTapTimesAndTheRingWraps) {
  using T = TypeParam;
  auto& u = *this->unit;
  setUpWide(u, 0.0);
  const double leftLevel = u.get_Tap(0).leftLevel;
  const double rightLevel = u.get_Tap(0).rightLevel;
  // Impulses at 0 and 1000 (the second after the ring has wrapped several times).
  const long n = 1400;
  std::vector<T> inL(n, T(0)), inR(n, T(0)), outL, outR;
  for (long at : {0L, 1000L}) {
    inL[at] = T(1);
    inR[at] = T(1);
  }
  this->run(inL, inR, outL, outR, 64);
  for (long i = 0; i < n; ++i) {
    const long t = i >= 1000 ? i - 1000 : i;
    double el = 0, er = 0;
    if (t == 0) {
      el = er = u.directGain;
    } else if (t == 176) {
      el = leftLevel;  // pan 0: all of it on the left
    } else if (t == 220) {
      er = rightLevel;  // the farthest reflection: F samples late, not at 0
    }
    ASSERT_NEAR(outL[i], el, tol<T>(el)) << i;
    ASSERT_NEAR(outR[i], er, tol<T>(er)) << i;
  }
}

// The one row of pattern 7 reads stage 2; its first echo carries the gain of
// the allpasses it passed (0.6 each at g = -0.6).
TYPED_TEST(PatternTest, DensitySwitchesTheStages) {
  using T = TypeParam;
  const double cases[][2] = {{0.0, 1.0}, {0.2, 1.0}, {0.21, 0.6}, {0.4, 0.6}, {0.41, 0.36}, {1.0, 0.36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    auto& u = *this->unit;
    setUpWide(u, c[0]);
    const double leftLevel = u.get_Tap(0).leftLevel;
    std::vector<T> inL(200, T(0)), inR(200, T(0)), outL, outR;
    inL[0] = T(1);
    this->run(inL, inR, outL, outR, 64);
    EXPECT_NEAR(outL[176], c[1] * leftLevel, 1e-6 * std::fabs(leftLevel));
    EXPECT_EQ(outL[175], T(0));
  }
}

TYPED_TEST(PatternTest, DensityClearsTheStagesThatAreOff) {
  using T = TypeParam;
  auto& u = *this->unit;
  ASSERT_TRUE(u.set_BlockSize(32));
  const struct {
    double density;
    bool cleared[3];
  } cases[] = {
      {0.2, {true, true, true}},
      {0.21, {false, true, true}},
      {0.4, {false, true, true}},
      {0.6, {false, false, true}},
      {0.61, {false, false, false}},
  };
  std::vector<T> inL(32, T(0.5)), inR(32, T(-0.5)), outL, outR;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    u.set_Density(1.0);
    this->run(inL, inR, outL, outR, 32);  // every allpass now holds signal
    u.set_Density(c.density);
    for (int stage = 0; stage < 3; ++stage) {
      EXPECT_EQ(u.get_Allpass(2 * stage).cleared, c.cleared[stage]) << "stage " << stage + 1;
      EXPECT_EQ(u.get_Allpass(2 * stage + 1).cleared, c.cleared[stage]) << "stage " << stage + 1;
    }
  }
  u.set_Density(0.2);
  for (T v : u.get_Allpass(0).buffer) {
    ASSERT_EQ(v, T(0));
  }
}

TYPED_TEST(PatternTest, WithoutBuffersTheInputPassesThrough) {
  using T = TypeParam;
  auto& u = *this->unit;
  EXPECT_FALSE(u.set_BlockSize(0));
  EXPECT_FALSE(u.set_BlockSize(-5));
  EXPECT_FALSE(u.isDiffusionPufferValid());
  std::vector<T> inL{T(1), T(-2), T(3)}, inR{T(4), T(5), T(-6)}, outL(3), outR(3);
  u.DoPattern(inL.data(), inR.data(), outL.data(), outR.data(), 3);
  EXPECT_EQ(outL, inL);
  EXPECT_EQ(outR, inR);
  u.DoPattern(inL.data(), inR.data(), inL.data(), inR.data(), 3);  // in place
  EXPECT_EQ(outL, inL);

  ASSERT_TRUE(u.set_BlockSize(16));
  EXPECT_EQ(u.get_BlockSize(), 16);
  EXPECT_FALSE(u.set_BlockSize(0));
  EXPECT_EQ(u.get_BlockSize(), 16);  // a refused size changes nothing
  EXPECT_TRUE(u.isDiffusionPufferValid());
  u.DeleteBuffers();
  EXPECT_FALSE(u.isDiffusionPufferValid());
}

// Blocks longer than the diffusion buffers, and processing in place, give the
// same sound as blocks that fit, written elsewhere.
TYPED_TEST(PatternTest, LongBlocksAndInPlaceMatchPlainBlocks) {
  using T = TypeParam;
  auto reference = std::make_unique<CPattern<T>>();
  auto& u = *this->unit;
  for (CPattern<T>* p : {reference.get(), &u}) {
    p->set_ReflectionPattern(4);
    p->set_RoomSize(0.2);
    p->spreadFactor = 0.4;
    p->CalcParams(1);
    p->CalcParams(3);
  }
  ASSERT_TRUE(reference->set_BlockSize(100));
  ASSERT_TRUE(u.set_BlockSize(37));
  const long n = 3000;
  std::vector<T> inL(n), inR(n);
  for (long i = 0; i < n; ++i) {
    inL[i] = static_cast<T>(std::sin(0.01 * i) + (i % 97 == 0 ? 1.0 : 0.0));
    inR[i] = static_cast<T>(std::cos(0.013 * i));
  }
  std::vector<T> refL, refR;
  ::run(*reference, inL, inR, refL, refR, 100);
  std::vector<T> ioL = inL, ioR = inR;
  for (long at = 0; at < n; at += 500) {
    u.DoPattern(ioL.data() + at, ioR.data() + at, ioL.data() + at, ioR.data() + at, 500);
  }
  EXPECT_EQ(ioL, refL);
  EXPECT_EQ(ioR, refR);
}

// Short blocks gather until the samples they hold would reach the read
// position through the nearest tap; they sound as blocks too long to gather
// do, whatever that distance, with block lengths on both sides of it.
TYPED_TEST(PatternTest, ShortBlocksSoundAsLongBlocksWhateverTheNearestTap) {
  using T = TypeParam;
  const long n = 20000;
  std::vector<T> inL(n), inR(n);
  for (long i = 0; i < n; ++i) {
    inL[i] = static_cast<T>(std::sin(0.037 * i) + (i % 101 == 0 ? 1.0 : 0.0));
    inR[i] = static_cast<T>(std::cos(0.011 * i) - (i % 89 == 0 ? 0.5 : 0.0));
  }
  // Pattern 12 starts at 3 ms: nearest taps of 6 to 132 frames.
  for (double size : {0.0, 0.02, 0.1, 0.3, 1.0}) {
    auto longBlocks = std::make_unique<CPattern<T>>();
    auto& u = *this->unit;
    for (CPattern<T>* p : {longBlocks.get(), &u}) {
      p->set_ReflectionPattern(12);
      p->set_RoomSize(size);
      p->set_Density(0.5);
    }
    long nearest = n;
    for (int k = 0; k < u.get_RowCount(); ++k) {
      nearest = std::min({nearest, u.get_Tap(k).leftOffset, u.get_Tap(k).rightOffset});
    }
    SCOPED_TRACE(testing::Message() << "room size " << size << ", nearest tap " << nearest << " frames");
    ASSERT_TRUE(longBlocks->set_BlockSize(1024));
    ASSERT_TRUE(u.set_BlockSize(64));
    std::vector<T> refL, refR;
    ::run(*longBlocks, inL, inR, refL, refR, 1024);
    std::vector<T> outL(n), outR(n);
    const long lengths[] = {nearest - 1, nearest, 1, nearest + 1, 3, 64, 255, 300, nearest};
    long at = 0;
    for (int b = 0; at < n; ++b) {
      const long m = std::min(std::max(lengths[b % 9], 1L), n - at);
      u.DoPattern(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, m);
      at += m;
    }
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);
    this->unit = std::make_unique<CPattern<T>>();
  }
}

TYPED_TEST(PatternTest, SuspendSilencesWhatIsPending) {
  using T = TypeParam;
  auto& u = *this->unit;
  setUpWide(u, 1.0);
  std::vector<T> inL(100, T(0)), inR(100, T(0)), outL, outR;
  inL[0] = inR[0] = T(1);
  this->run(inL, inR, outL, outR, 64);
  u.suspend();
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(u.get_Allpass(i).cleared);
  }
  std::vector<T> silence(400, T(0)), sL, sR;
  std::vector<T> silenceR = silence;
  this->run(silence, silenceR, sL, sR, 64);
  for (long i = 0; i < 400; ++i) {
    ASSERT_EQ(sL[i], T(0)) << i;
    ASSERT_EQ(sR[i], T(0)) << i;
  }
}

// A smaller room while reflections are on their way: those within the new
// reach still arrive on time, the others are dropped, and new input takes the
// new taps. Room size 0.5 gives scale 0.525: the farthest reflection sits at
// int(5 x 0.001 x 44100 x 0.525) = 115 frames, the left one at int(92.61) = 92.
TYPED_TEST(PatternTest, RoomSizeChangeKeepsPendingReflectionsInReach) {
  using T = TypeParam;
  auto& u = *this->unit;
  setUpWide(u, 0.0);
  const double leftLevel = u.get_Tap(0).leftLevel;
  const double rightLevel = u.get_Tap(0).rightLevel;
  std::vector<T> inL(100, T(0)), inR(100, T(0)), outL, outR;
  inL[0] = inR[0] = T(1);
  this->run(inL, inR, outL, outR, 50);
  u.set_RoomSize(0.5);
  EXPECT_EQ(u.get_ActiveFrames(), 116);
  EXPECT_EQ(u.get_Tap(0).leftOffset, 92);
  // From sample 100 on, with a new impulse at 300 (index 200).
  std::vector<T> nL(400, T(0)), nR(400, T(0));
  nL[200] = nR[200] = T(1);
  this->run(nL, nR, outL, outR, 50);
  for (long i = 0; i < 400; ++i) {
    double el = 0, er = 0;
    if (i == 76) el = leftLevel;           // the left reflection of the first impulse (176)
    if (i == 200) el = er = u.directGain;  // the second impulse
    if (i == 292) el = leftLevel;          // 92 frames later
    if (i == 315) er = rightLevel;         // 115 frames later
    ASSERT_NEAR(outL[i], el, tol<T>(el)) << i;
    ASSERT_NEAR(outR[i], er, tol<T>(er)) << i;  // the first right reflection (220) is gone
  }
}

// A long room shrunk while the read position is far out: the read position
// and the taps stay inside the ring for longer than a whole ring's run (the
// sanitizer builds watch every access), and the sound stays finite.
TYPED_TEST(PatternTest, ShrinkingFromAFarPositionStaysInsideTheRing) {
  using T = TypeParam;
  auto& u = *this->unit;
  u.set_RoomSize(1.0);
  ASSERT_TRUE(u.set_BlockSize(512));
  std::vector<T> inL(20000, T(0.25)), inR(20000, T(-0.25)), outL, outR;
  this->run(inL, inR, outL, outR, 512);
  u.set_RoomSize(0.0);
  inL.assign(80000, T(0.25));
  inR.assign(80000, T(-0.25));
  this->run(inL, inR, outL, outR, 512);
  EXPECT_EQ(u.get_ActiveFrames(), 1544);  // int(700 x 0.001 x 44100 x 0.05) + 1
  for (long i = 0; i < 80000; ++i) {
    ASSERT_TRUE(std::isfinite(static_cast<double>(outL[i])) && std::fabs(outL[i]) < 100) << i;
  }
  // A steady input gives a steady output once the room has filled.
  EXPECT_NEAR(outL[79999], outL[70000], 1e-4);
}

TYPED_TEST(PatternTest, ReflectionListOfTheSmoothPattern) {
  auto& u = *this->unit;
  ReflectionStruct list{};
  list.count = 0;
  u.getReflections(&list);
  EXPECT_EQ(list.count, 24);
  for (int k = 0; k < 12; ++k) {
    const auto tap = u.get_Tap(k);
    const double* r = c_Patterns[0][k];
    const ReflectionStruct::Entry& l = list.entries[2 * k];
    const ReflectionStruct::Entry& rr = list.entries[2 * k + 1];
    EXPECT_FLOAT_EQ(l.timeMs, static_cast<float>(r[0] * 0.5)) << k;
    EXPECT_FLOAT_EQ(rr.timeMs, static_cast<float>(r[3] * 0.5)) << k;
    // The row gain enters twice: once in the level.
    EXPECT_FLOAT_EQ(l.gain, static_cast<float>(1.17f * std::fabs(r[1] * tap.leftLevel))) << k;
    EXPECT_FLOAT_EQ(rr.gain, static_cast<float>(1.17f * std::fabs(r[4] * tap.rightLevel))) << k;
    EXPECT_GE(l.gain, 0.0f);
    EXPECT_GE(rr.gain, 0.0f);
  }
  u.getReflections(nullptr);  // ignored
}

TYPED_TEST(PatternTest, ReflectionListCountRules) {
  auto& u = *this->unit;
  struct Guarded {
    unsigned char before[64];
    ReflectionStruct list;
    unsigned char after[64];
  };
  const struct {
    int pattern;
    std::int64_t start;
    std::int64_t end;
    int firstEntry, lastEntry;  // entries written; firstEntry -1 for none
    int firstReflection;        // reflection (2k left, 2k+1 right) in firstEntry
  } cases[] = {
      {4, 0, 40, 0, 39, 0},    // 20 rows fill every entry
      {4, 30, 70, 30, 39, 0},  // entries 30 to 39, count 70
      {7, 0, 2, 0, 1, 0},
      {0, 40, 64, -1, -1, 0},
      {0, -3, 21, 0, 20, 3},   // nothing before the array
      {0, -30, -6, -1, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " count " << c.start);
    u.set_ReflectionPattern(c.pattern);
    Guarded g;
    std::memset(&g, 0x5A, sizeof g);
    g.list.count = c.start;
    u.getReflections(&g.list);
    EXPECT_EQ(g.list.count, c.end);
    for (unsigned char b : g.before) ASSERT_EQ(b, 0x5A);
    for (unsigned char b : g.after) ASSERT_EQ(b, 0x5A);
    for (int e = 0; e < 40; ++e) {
      const bool written = c.firstEntry >= 0 && e >= c.firstEntry && e <= c.lastEntry;
      if (!written) {
        unsigned char raw[8];
        std::memcpy(raw, &g.list.entries[e], 8);
        for (unsigned char b : raw) ASSERT_EQ(b, 0x5A) << "entry " << e;
        continue;
      }
      const int reflection = c.firstReflection + e - c.firstEntry;
      const int k = reflection / 2;
      const bool left = reflection % 2 == 0;
      const double ms = c_Patterns[c.pattern][k][left ? 0 : 3];
      EXPECT_FLOAT_EQ(g.list.entries[e].timeMs, static_cast<float>(ms * u.roomScale)) << e;
      EXPECT_GE(g.list.entries[e].gain, 0.0f) << e;
    }
  }
}

TYPED_TEST(PatternTest, BlockFunctionAndParameterChangesAllocateNothing) {
  using T = TypeParam;
  auto& u = *this->unit;
  ASSERT_TRUE(u.set_BlockSize(256));
  std::vector<T> inL(256, T(0.1)), inR(256, T(0.2)), outL(256), outR(256);
  qvtest::ScopedAllocationCounter counter;
  for (int b = 0; b < 50; ++b) {
    u.DoPattern(inL.data(), inR.data(), outL.data(), outR.data(), 256);
    u.DoPattern(inL.data(), inR.data(), inL.data(), inR.data(), 100);
  }
  u.DoPattern(inL.data(), inR.data(), outL.data(), outR.data(), 200);
  u.set_RoomSize(0.8);
  u.set_ReflectionPattern(9);
  u.set_Density(0.3);
  u.set_SampleRate(96000.0);
  u.suspend();
  ReflectionStruct list{};
  u.getReflections(&list);
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
