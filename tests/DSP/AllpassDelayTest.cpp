/*
 * Checks the allpass and the plain delay line sample by sample, with float and double elements.
 * Both run over a buffer whose used length is the current delay, and carry their position from one
 * block call to the next. The tests therefore feed uneven block lengths that end before, on and
 * after a wrap, and change the delay between blocks. Expected values are mostly compared exactly;
 * only the energy sum has a tolerance.
 */
#include "Allpass.h"
#include "Delay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

template <typename T>
class AllpassTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(AllpassTest, SampleTypes);

TYPED_TEST(AllpassTest, ConstructsWithItsDefaults) {
  CAllpass<TypeParam> a;
  EXPECT_TRUE(a.cleared);
  EXPECT_EQ(200, a.delay);
  EXPECT_EQ(-0.5, a.coefficient);
  EXPECT_EQ(200, a.remaining);
  EXPECT_EQ(a.buffer, a.position);
}

TYPED_TEST(AllpassTest, DelayIsClampedTo10Through2200) {
  const struct { unsigned int request; int delay; } cases[] = {
      {0, 10}, {5, 10}, {10, 10}, {11, 11}, {2199, 2199}, {2200, 2200}, {5000, 2200},
      {static_cast<unsigned int>(-1), 2200},  // a negative count from a signed caller
  };
  for (const auto& c : cases) {
    auto a = std::make_unique<CAllpass<TypeParam>>();
    a->set_DelayInSamples(c.request);
    EXPECT_EQ(c.delay, a->delay) << c.request;
  }
}

// With the default coefficient -0.5 the first output is 0.5, the echo after one delay is 1 - 0.5 *
// 0.5 = 0.75, and each later echo is the one before times -0.5. These values are exact in binary,
// so even float can be compared without a tolerance.
TYPED_TEST(AllpassTest, ImpulseGivesHalfThenThreeQuartersThenMinusThreeEighths) {
  using T = TypeParam;
  for (unsigned int D : {10u, 200u, 1234u, 2200u}) {
    SCOPED_TRACE(D);
    auto a = std::make_unique<CAllpass<T>>();
    a->set_DelayInSamples(D);
    // One sample past four delays, so that the last echo is included: a delay of 10 gives 41
    // samples, and the echo at index 40 is the last.
    const long n = 4 * D + 1;
    std::vector<T> x(n, T(0)), y(n);
    x[0] = 1;
    a->DoAllpassReplace(x.data(), y.data(), n);
    EXPECT_FALSE(a->cleared);
    for (long i = 0; i < n; ++i) {
      T expected = 0;
      if (i == 0) expected = T(0.5);
      else if (i == long(D)) expected = T(0.75);
      else if (i == 2 * long(D)) expected = T(-0.375);
      else if (i == 3 * long(D)) expected = T(0.1875);
      else if (i == 4 * long(D)) expected = T(-0.09375);
      EXPECT_EQ(expected, y[i]) << "sample " << i;
    }
  }
}

TYPED_TEST(AllpassTest, ImpulseResponseKeepsItsEnergy) {
  using T = TypeParam;
  auto a = std::make_unique<CAllpass<T>>();
  // For -0.6 the squares sum to 0.36 + 0.64 * 0.64 / (1 - 0.36) = 1. The 200 delay lengths below
  // leave a negligible tail.
  a->coefficient = -0.6;
  a->set_DelayInSamples(37);
  std::vector<T> x(37 * 200, T(0)), y(x.size());
  x[0] = 1;
  a->DoAllpassReplace(x.data(), y.data(), long(x.size()));
  double energy = 0;
  for (T v : y) energy += double(v) * v;
  EXPECT_NEAR(1.0, energy, 1e-5);
}

TYPED_TEST(AllpassTest, InPlaceProcessingIsExact) {
  using T = TypeParam;
  auto a = std::make_unique<CAllpass<T>>(), b = std::make_unique<CAllpass<T>>();
  a->set_DelayInSamples(33);
  b->set_DelayInSamples(33);
  std::vector<T> x(500), y(500);
  for (int i = 0; i < 500; ++i) x[i] = T(std::sin(0.37 * i));
  std::vector<T> z = x;
  // Uneven blocks across the wrap points.
  long done = 0;
  for (long len : {1L, 32L, 33L, 34L, 100L, 300L}) {
    a->DoAllpassReplace(x.data() + done, y.data() + done, len);
    b->DoAllpassReplace(z.data() + done, z.data() + done, len);
    // The blocks end at 1, 33, 66, 100, 200 and 500. With a delay of 33 the second and third stop
    // exactly on a wrap, and the later ones run across it.
    done += len;
  }
  EXPECT_EQ(y, z);
}

TYPED_TEST(AllpassTest, NewDelayAtOrBehindThePositionRestartsIt) {
  using T = TypeParam;
  // Run `ran` samples at delay 100, then set the new delay.
  const struct { long ran; unsigned int newDelay; bool restarts; long remaining; } cases[] = {
      {60, 50, true, 50},    // below the position
      {60, 60, true, 60},    // exactly at it: the remaining count would be 0
      {60, 61, false, 1},    // just above: continues
      {60, 150, false, 90},  // longer: continues
      {0, 10, false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newDelay);
    auto a = std::make_unique<CAllpass<T>>();
    a->set_DelayInSamples(100);
    // The extra element keeps data() pointing at real storage when no samples are run.
    std::vector<T> x(c.ran + 1, T(1)), y(x.size());
    a->DoAllpassReplace(x.data(), y.data(), c.ran);
    a->set_DelayInSamples(c.newDelay);
    EXPECT_EQ(c.restarts ? a->buffer : a->buffer + c.ran, a->position);
    // The remaining count is the distance from the position to the end of the delay: 61 - 60 = 1,
    // 150 - 60 = 90, and the whole new delay after a restart.
    EXPECT_EQ(c.remaining, a->remaining);
    // Run a while: the position stays inside the delay.
    std::vector<T> z(5000, T(0.25)), w(5000);
    // 97 shares no factor with any delay in the table, so successive blocks end at different
    // positions.
    for (int k = 0; k < 50; ++k) {
      a->DoAllpassReplace(z.data(), w.data(), 97);
      ASSERT_GE(a->position, a->buffer);
      ASSERT_LT(a->position, a->buffer + a->delay);
      ASSERT_GT(a->remaining, 0);
    }
  }
}

TYPED_TEST(AllpassTest, ElementsBeyondAShortenedDelayReadAsZeroWhenItGrows) {
  using T = TypeParam;
  auto a = std::make_unique<CAllpass<T>>();
  a->set_DelayInSamples(100);
  std::vector<T> x(1000, T(1)), y(1000);
  a->DoAllpassReplace(x.data(), y.data(), 1000);
  a->set_DelayInSamples(40);
  a->set_DelayInSamples(100);
  // Looks only after the delay has grown again, and up to the maximum, so it doesn't matter which
  // of the two calls does the zeroing.
  for (int i = 40; i < CAllpass<T>::kMaxDelay; ++i) ASSERT_EQ(T(0), a->buffer[i]) << i;
}

template <typename T>
class DelayTest : public ::testing::Test {};
TYPED_TEST_SUITE(DelayTest, SampleTypes);

TYPED_TEST(DelayTest, OutputsTheInputDelaySamplesLate) {
  using T = TypeParam;
  // delay 0 plays one sample late, as does delay 1.
  const struct { long delay; long late; } cases[] = {{0, 1}, {1, 1}, {3, 3}, {100, 100}, {1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    CDelay<T> d(1000);
    EXPECT_EQ(1000, d.capacity);
    EXPECT_EQ(1000, d.delay);
    d.delay = c.delay;
    const long n = 2500;
    std::vector<T> x(n), y(n);
    // Values start at 1 and are all different, so a leading zero can't pass for input and a shift
    // by one sample shows.
    for (long i = 0; i < n; ++i) x[i] = T(i + 1);
    // In place, in uneven blocks.
    std::vector<T> io = x;
    long done = 0;
    while (done < n) {
      // Lengths run from 7 to 19, starting 7, 14, 15, so the shortest delays wrap several times
      // within a block.
      const long len = std::min(n - done, 7 + done % 13);
      d.DoDelay(io.data() + done, io.data() + done, len);
      done += len;
    }
    for (long i = 0; i < n; ++i) EXPECT_EQ(i < c.late ? T(0) : x[i - c.late], io[i]) << i;
  }
}

TYPED_TEST(DelayTest, ShorteningBehindThePositionStartsOverAndLosesNoInput) {
  using T = TypeParam;
  CDelay<T> d(100);
  std::vector<T> x(60, T(1)), y(60);
  d.DoDelay(x.data(), y.data(), 60);  // position at element 60
  // The owner zeroes from the new delay to the end, then sets it.
  std::fill(d.buffer + 10, d.buffer + d.capacity, T(0));
  // Assigning the field doesn't move the position, which is still at 60; the next DoDelay call has
  // to notice that this lies outside the new delay.
  d.delay = 10;
  std::vector<T> z(30), w(30);
  for (int i = 0; i < 30; ++i) z[i] = T(i + 2);
  d.DoDelay(z.data(), w.data(), 30);
  // The old contents of 0..9, then every new input exactly 10 samples late:
  // the first one is not written at the old position, where it would be lost.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(T(1), w[i]) << i;
  for (int i = 10; i < 30; ++i) EXPECT_EQ(z[i - 10], w[i]) << i;
}

}  // namespace
