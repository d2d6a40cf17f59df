/*
 * Checks a sine oscillator and the stereo modulated delay it drives, the delay in both float and
 * double. The oscillator is compared with std::sin, and a change of rate or frequency must stay
 * pending until it next steps or updates. The delay tests write its public members directly, run
 * DoStereoModDelay on blocks down to one sample, and inspect the output and the rings. Depth and
 * half depth are separate members, so a test that writes one also writes the other.
 */
#include "StereoModDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(FastSinTest, NextOutputAfterAChangeIsTheSineOfTheStartPhase) {
  CFastSin osc(44100, 1000, 0.7f);
  EXPECT_TRUE(osc.pending);
  const double w = 2 * M_PI * 1000 / 44100;
  // The start phase is passed as a float, so the expected sine starts from 0.7f. Plain 0.7 lies
  // about 1.2e-8 away and would miss the 1e-9 tolerance.
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(std::sin(double(0.7f) + i * w), osc.Step(), 1e-9) << i;
  EXPECT_FALSE(osc.pending);
  // Every change restarts the oscillator at its start phase with the new step.
  osc.SetFrequencyInHz(250, true);
  EXPECT_TRUE(osc.pending);
  const double w2 = 2 * M_PI * 250 / 44100;
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(std::sin(double(0.7f) + i * w2), osc.Step(), 1e-9) << i;
  osc.SetSamplerate(96000, true);
  const double w3 = 2 * M_PI * 250 / 96000;
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(std::sin(double(0.7f) + i * w3), osc.Step(), 1e-9) << i;
}

TEST(FastSinTest, RateOfOneOrLessAndFrequencyOfZeroOrLessAreIgnored) {
  CFastSin osc(44100, 490, 0);
  // Takes the change left pending by the constructor, so that a flag seen later could only come
  // from a setter that accepted its value.
  osc.Update();
  const struct { float rate; float frequency; } cases[] = {{1.0f, 0.0f}, {0.5f, -3.0f}, {-44100.0f, 0.0f}};
  for (const auto& c : cases) {
    osc.SetSamplerate(c.rate, true);
    osc.SetFrequencyInHz(c.frequency, true);
    EXPECT_FALSE(osc.pending);
    EXPECT_EQ(44100.0, osc.sampleRate);
    EXPECT_EQ(490.0, osc.frequency);
  }
}

TEST(FastSinTest, EachOscillatorOwnsItsRegion) {
  // Many oscillators made and destroyed, alone and inside stereo delays; a
  // region deleted twice shows under the address sanitizer.
  for (int i = 0; i < 50; ++i) {
    CFastSin osc(44100, 10, 0);
    osc.Step();
  }
  for (int i = 0; i < 4; ++i) {
    auto d = std::make_unique<CStereoModDelay<float>>();
    EXPECT_NE(d->oscL.region, d->oscR.region);
  }
}

template <typename T>
class StereoModDelayTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(StereoModDelayTest, SampleTypes);

TYPED_TEST(StereoModDelayTest, ConstructsWithItsDefaults) {
  auto d = std::make_unique<CStereoModDelay<TypeParam>>();
  EXPECT_EQ(90, d->periodL);
  EXPECT_EQ(120, d->periodR);
  EXPECT_EQ(110, d->depthL);
  EXPECT_EQ(90, d->depthR);
  EXPECT_EQ(55.0, d->halfDepthL);
  EXPECT_EQ(45.0, d->halfDepthR);
  EXPECT_EQ(1, d->writeIndexL);
  EXPECT_EQ(1, d->writeIndexR);
  EXPECT_EQ(0, d->delayL);
  EXPECT_EQ(0, d->delayR);
  EXPECT_EQ(44100.0, d->rate);
  EXPECT_EQ(490.0, d->oscL.frequency);
  EXPECT_EQ(367.5, d->oscR.frequency);
  EXPECT_EQ(TypeParam(0), d->dampL.c0);
}

TYPED_TEST(StereoModDelayTest, SetRatePeriodsRunFrom005To20Hz) {
  // A speed s maps to 19.95 * s * s + 0.05 Hz, and the period is the rate over that, truncated.
  // For 0.5 this is 5.0375 Hz, and 44100 / 5.0375 = 8754.3 gives 8754 samples. A zero hzL marks a
  // row whose direct check in Hz is skipped.
  const struct { double rate, left, right; int periodL, periodR; double hzL, hzR; } cases[] = {
      {44100, 0, 1, 882000, 2205, 0.05, 20},
      {96000, 0, 1, 1920000, 4800, 0.05, 20},
      {44100, -1, 2, 882000, 2205, 0.05, 20},  // speeds are clamped to 0..1
      {44100, 0.5, 0.19, int(44100 / (19.95 * 0.25 + 0.05)), int(44100 / (19.95 * 0.19 * 0.19 + 0.05)), 0, 0},
  };
  for (const auto& c : cases) {
    auto d = std::make_unique<CStereoModDelay<TypeParam>>();
    d->set_SampleRate(c.rate);
    d->set_Rate(c.left, c.right);
    EXPECT_EQ(c.periodL, d->periodL);
    EXPECT_EQ(c.periodR, d->periodR);
    EXPECT_FLOAT_EQ(float(c.rate / c.periodL), float(d->oscL.frequency));
    EXPECT_FLOAT_EQ(float(c.rate / c.periodR), float(d->oscR.frequency));
    if (c.hzL > 0) {
      EXPECT_NEAR(c.hzL, d->oscL.frequency, 1e-6);
      EXPECT_NEAR(c.hzR, d->oscR.frequency, 1e-6);
    }
    EXPECT_TRUE(d->oscL.pending);
    EXPECT_TRUE(d->oscR.pending);
  }
}

TYPED_TEST(StereoModDelayTest, SampleRateChangeRescalesAndClears) {
  using T = TypeParam;
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->delayL = 1000;
  d->delayR = 2000;
  std::vector<T> x(300, T(1)), yl(300), yr(300);
  d->DoStereoModDelay(x.data(), x.data(), yl.data(), yr.data(), 300);
  d->set_SampleRate(96000);
  // Values are scaled by 96000 / 44100 = 2.17687 and truncated: 110 becomes 239.46, so 239. The
  // half depths follow from the truncated depths, 239 / 2 = 119.5.
  EXPECT_EQ(239, d->depthL);
  EXPECT_EQ(195, d->depthR);
  EXPECT_EQ(119.5, d->halfDepthL);
  EXPECT_EQ(97.5, d->halfDepthR);
  EXPECT_EQ(195, d->periodL);
  EXPECT_EQ(261, d->periodR);
  EXPECT_EQ(2176, d->delayL);
  EXPECT_EQ(4353, d->delayR);
  EXPECT_EQ(1, d->writeIndexL);
  EXPECT_EQ(1, d->writeIndexR);
  EXPECT_EQ(96000.0, d->oscL.sampleRate);
  EXPECT_EQ(96000.0, d->oscR.sampleRate);
  // The bound is inclusive because a line has kLineLength + 1 elements, element 0 being the copy
  // of the last one.
  for (int i = 0; i <= CStereoModDelay<T>::kLineLength; ++i) {
    ASSERT_EQ(T(0), d->lineL[i]);
    ASSERT_EQ(T(0), d->lineR[i]);
  }
  EXPECT_EQ(T(0), d->dampL.state1);
  EXPECT_EQ(T(0), d->dampR.state2);
  // A delay that would pass the line is held at its length.
  d->delayL = 70000;
  d->set_SampleRate(192000);
  EXPECT_EQ(CStereoModDelay<T>::kLineLength, d->delayL);
}

TYPED_TEST(StereoModDelayTest, EachLineGetsTheOtherSidesDampedNegatedOutput) {
  using T = TypeParam;
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->depthL = d->depthR = 0;
  d->halfDepthL = d->halfDepthR = 0;
  d->delayL = 300;
  d->delayR = 500;
  const double g = 0.9999;
  // Equal gains in all three bands leave the crossovers nothing to shape, so an impulse stays one
  // sample wide and is only scaled.
  d->set_3BandDamping(-0.7, 0.6, g, g, g);
  const long n = 1300;  // up to the third pass
  std::vector<T> inL(n, T(0)), inR(n, T(0)), outL(n), outR(n);
  inL[0] = 1;
  // In place, in uneven blocks.
  std::vector<T> l = inL, r = inR;
  for (long done = 0; done < n;) {
    // The lengths run 1, 2, 4 up to 128, then 99, 41 and so on, so indexes and filter states must
    // carry over between calls.
    const long len = std::min(n - done, 1 + done % 157);
    d->DoStereoModDelay(l.data() + done, r.data() + done, l.data() + done, r.data() + done, len);
    done += len;
  }
  // The left input comes out one sample later; its damped, negated copy is
  // written delayR samples ahead into the right line and read one later.
  const double gl = std::pow(g, 300), gr = std::pow(g, 500);
  const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-10;
  for (long i = 0; i < n; ++i) {
    // The impulse leaves left at 1, right at 1 + 501 = 502 and left again at 502 + 301 = 803. The
    // first crossing negates it and scales it by g^300, about 0.970; the second negates it back,
    // at g^800, about 0.923. The next pass would fall at 1304, beyond n.
    double el = 0, er = 0;
    if (i == 1) el = 1;
    if (i == 1 + 501) er = -gl;
    if (i == 1 + 501 + 301) el = gr * gl;
    EXPECT_NEAR(el, double(l[i]), tol) << "left " << i;
    EXPECT_NEAR(er, double(r[i]), tol) << "right " << i;
  }
}

TYPED_TEST(StereoModDelayTest, ReadPositionWrapsToTheTopOfTheRing) {
  using T = TypeParam;
  constexpr int N = CStereoModDelay<T>::kLineLength;
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->depthL = d->depthR = 0;
  d->halfDepthL = d->halfDepthR = 0;
  d->delayL = d->delayR = 40000;
  // Run the write index once round the ring: element 0 becomes a copy of N.
  std::vector<T> x(N - 1, T(0)), y(N - 1), z(N - 1);
  d->DoStereoModDelay(x.data(), x.data(), y.data(), z.data(), N - 1);
  ASSERT_EQ(N, d->writeIndexL);
  T one[1] = {T(4)}, zero[1] = {T(0)}, o1[1], o2[1];
  d->DoStereoModDelay(one, zero, o1, o2, 1);  // writes 4 at element N, wraps
  ASSERT_EQ(1, d->writeIndexL);
  EXPECT_EQ(T(4), d->lineL[0]);
  d->lineL[1] = T(2);
  // Write index 2, offset 0.5: interpolation between element 0 and element 1.
  d->writeIndexL = 2;
  d->modOffsetL = 0.5;
  // The sample is read with the offset stored above; with zero depth a newly computed one would be
  // 0. Halfway between 4 and 2 gives 3.
  d->DoStereoModDelay(zero, zero, o1, o2, 1);
  EXPECT_EQ(T(3), o1[0]);
  // Write index 1, offset 0.25: the position wraps to N + 0.75.
  d->lineL[N - 1] = T(8);
  d->writeIndexL = 1;
  d->modOffsetL = 0.25;
  d->DoStereoModDelay(zero, zero, o1, o2, 1);
  // Three quarters of the way from element N - 1 to element N, which still holds 4: 8 - 3 = 5,
  // exact in both types.
  EXPECT_EQ(T(8 + 0.75 * (4 - 8)), o1[0]);
}

TYPED_TEST(StereoModDelayTest, ReadPositionNeverPassesTheRingEnd) {
  using T = TypeParam;
  constexpr int N = CStereoModDelay<T>::kLineLength;
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->depthL = d->depthR = 0;
  d->halfDepthL = d->halfDepthR = 0;
  d->lineL[N - 1] = T(1);
  d->lineL[N] = T(5);
  d->lineR[0] = std::numeric_limits<T>::infinity();  // the element after lineL in memory
  // Offset 0.001 behind index 1: N + 0.999, which float rounds to N + 1.
  d->writeIndexL = 1;
  d->modOffsetL = 0.001;
  T zero[1] = {T(0)}, o1[1], o2[1];
  d->DoStereoModDelay(zero, zero, o1, o2, 1);
  // Reading one element too far would take in the infinity in lineR[0], which even a weight of 0
  // would turn into NaN.
  EXPECT_TRUE(std::isfinite(double(o1[0])));
  // Exact arithmetic gives 1 + 0.999 * 4 = 4.996; the tolerance also admits a float position that
  // lands on element N itself.
  EXPECT_NEAR(5.0, double(o1[0]), 0.01);
}

TYPED_TEST(StereoModDelayTest, ModulationOffsetSwingsFromZeroToTheDepth) {
  using T = TypeParam;
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->depthL = 100;
  d->halfDepthL = 50;
  d->depthR = 30;
  d->halfDepthR = 15;
  d->set_Rate(1, 1);  // 20 Hz: 2205 samples per cycle
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  T x[1] = {T(0)}, y[1], z[1];
  for (long i = 0; i < 3 * 2205; ++i) {
    // One sample per call shows the offset after every step. The phase moves 2 * pi / 2205 per
    // sample, so a peak is missed by at most half that, costing 50 * (1 - cos(0.00142)), about
    // 5e-5.
    d->DoStereoModDelay(x, x, y, z, 1);
    lo[0] = std::min(lo[0], d->modOffsetL);
    hi[0] = std::max(hi[0], d->modOffsetL);
    lo[1] = std::min(lo[1], d->modOffsetR);
    hi[1] = std::max(hi[1], d->modOffsetR);
  }
  EXPECT_NEAR(0.0, lo[0], 1e-3);
  EXPECT_NEAR(100.0, hi[0], 1e-3);
  EXPECT_NEAR(0.0, lo[1], 1e-3);
  EXPECT_NEAR(30.0, hi[1], 1e-3);
}

}  // namespace
