#include "Comb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// The engine's side of a comb: a late-input ring written one element down
// per sample, wrapping from the first element to the last.
template <typename T>
struct RingFeed {
  explicit RingFeed(long length) : ring(length, T(0)), write(ring.data() + length - 1) {}
  void Attach(CComb<T>& comb, int inputDelay) {
    comb.AttachRing(ring.data(), long(ring.size()));
    comb.set_InputDelay(inputDelay, write);
  }
  void Write(const T* x, long n) {
    for (long i = 0; i < n; ++i) {
      *write = x[i];
      if (--write < ring.data()) write = ring.data() + ring.size() - 1;
    }
  }
  std::vector<T> ring;
  T* write;
};

// Runs the comb over x in blocks of `block`, returning what it adds.
template <typename T>
std::vector<T> Process(CComb<T>& comb, RingFeed<T>& feed, const std::vector<T>& x, long block = 256) {
  std::vector<T> y(x.size(), T(0));
  for (long done = 0; done < long(x.size()); done += block) {
    const long len = std::min(block, long(x.size()) - done);
    feed.Write(x.data() + done, len);
    comb.Do3BandComb(y.data() + done, len);
  }
  return y;
}

template <typename T>
std::complex<double> DampingResponse(const CComb<T>& c, double hz) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / kRate);
  const auto k = c.LoadKernelState();
  return (double(k.c0) + double(k.c1) * z1 + double(k.c2) * z1 * z1) /
         (1.0 + double(k.d1) * z1 + double(k.d2) * z1 * z1);
}

// Per-sample gain for a 60 dB decay in `seconds`.
double GainPerSample(double seconds) { return std::pow(10.0, -3.0 / (seconds * kRate)); }

template <typename T>
class CombTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CombTest, SampleTypes);

TYPED_TEST(CombTest, ConstructsWithItsDefaults) {
  CComb<TypeParam> c(33000);
  EXPECT_TRUE(c.is_Cleared());
  EXPECT_TRUE(c.is_InputPending());
  EXPECT_EQ(33000, c.get_Capacity());
  EXPECT_EQ(33000, c.get_Delay());
  EXPECT_EQ(33000, c.LoadKernelState().remaining);
  EXPECT_EQ(c.get_Buffer(), c.LoadKernelState().position);
  EXPECT_EQ(1.0, c.get_InputGain());
  EXPECT_EQ(1.0, c.get_InputOffset());
  EXPECT_EQ(0.0, c.get_ShortFactor());
  EXPECT_EQ(3000, c.get_ShortThreshold());
  EXPECT_EQ(0.9, c.get_MaxGain());
  EXPECT_EQ(0, c.get_InputDelay());
}

TYPED_TEST(CombTest, DelayIsClampedTo10ThroughTheCapacity) {
  const struct { long request; int delay; } cases[] = {
      {-7, 10}, {0, 10}, {5, 10}, {10, 10}, {1000, 1000}, {33000, 33000}, {40000, 33000}};
  for (const auto& c : cases) {
    CComb<TypeParam> comb(33000);
    comb.set_DelayInSamples(c.request);
    EXPECT_EQ(c.delay, comb.get_Delay()) << c.request;
  }
}

TYPED_TEST(CombTest, NewDelayAtOrBehindThePositionRestartsIt) {
  using T = TypeParam;
  const struct { long ran; long newDelay; bool restarts; long remaining; } cases[] = {
      {600, 500, true, 500}, {600, 600, true, 600}, {600, 601, false, 1}, {600, 900, false, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newDelay);
    CComb<T> comb(2000);
    RingFeed<T> feed(4096);
    comb.set_DelayInSamples(1000);
    feed.Attach(comb, 0);
    Process(comb, feed, std::vector<T>(c.ran, T(0.5)), c.ran);
    comb.set_DelayInSamples(c.newDelay);
    EXPECT_EQ(c.restarts ? comb.get_Buffer() : comb.get_Buffer() + c.ran, comb.LoadKernelState().position);
    EXPECT_EQ(c.remaining, comb.LoadKernelState().remaining);
    Process(comb, feed, std::vector<T>(5000, T(0.5)), 97);
    EXPECT_GE(comb.LoadKernelState().position, comb.get_Buffer());
    EXPECT_LT(comb.LoadKernelState().position, comb.get_Buffer() + comb.get_Delay());
    for (int i = comb.get_Delay(); i < comb.get_Capacity(); ++i) ASSERT_EQ(T(0), comb.get_Buffer()[i]);
  }
}

TYPED_TEST(CombTest, InputDelayIsAMultipleOfTheLoopDelay) {
  using T = TypeParam;
  const struct { int request; int inputDelay; } cases[] = {
      {1500, 1000}, {999, 0}, {1000, 1000}, {2000, 2000}, {2999, 2000}, {0, 0}, {-1500, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    CComb<T> comb(33000);
    comb.set_DelayInSamples(1000);
    std::vector<T> ring(4000);
    comb.AttachRing(ring.data(), 4000);
    comb.BeginBlock();  // takes over the attachment's pending input
    T* write = ring.data() + 3500;
    comb.set_InputDelay(c.request, write);
    EXPECT_EQ(c.inputDelay, comb.get_InputDelay());
    EXPECT_TRUE(comb.is_InputPending());
    T* expected = write + c.inputDelay;
    if (expected >= ring.data() + 4000) expected -= 4000;
    EXPECT_EQ(expected, comb.get_NextRingRead());
  }
}

TYPED_TEST(CombTest, NewInputPositionTakesEffectAtTheNextBlock) {
  using T = TypeParam;
  CComb<T> comb(100);
  RingFeed<T> feed(1000);
  comb.set_DelayInSamples(10);
  feed.Attach(comb, 0);
  std::vector<T> y(16, T(0));
  comb.Do3BandComb(y.data(), 16);
  T* const adopted = comb.LoadKernelState().ringRead;
  comb.set_InputDelay(20, feed.write);
  EXPECT_EQ(adopted, comb.LoadKernelState().ringRead);
  comb.Do3BandComb(y.data(), 1);
  EXPECT_FALSE(comb.is_InputPending());
  EXPECT_EQ(comb.get_NextRingRead() - 1, comb.LoadKernelState().ringRead);
}

TYPED_TEST(CombTest, InputGainFollowsMaxGainOffsetAndShortCombRule) {
  const struct {
    int delay; int inputDelay; double maxGain; double offset; double shortFactor; int threshold; double gain;
  } cases[] = {
      {3000, 0, 0.9, 1.0, 0.0, 3000, 2.0},               // at the threshold: no reduction
      {4000, 8000, 0.999, 0.0, 1.0, 3000, std::pow(0.999, 8000)},
      {1500, 0, 0.9, 0.0, 1.0, 3000, 0.625},             // half the threshold, factor 1
      {1500, 0, 0.9, 0.0, 0.0, 3000, 1.0},               // factor 0: c = 1, no reduction
      {750, 0, 0.9, 0.5, 1.0, 3000, 1.5 * (0.25 + 0.25 * 0.75)},
  };
  for (const auto& c : cases) {
    CComb<TypeParam> comb(33000);
    comb.set_DelayInSamples(c.delay);
    comb.set_3BandDamping(0, 0, c.maxGain, c.maxGain, c.maxGain);  // maxGain
    comb.ConfigureInput({c.inputDelay, c.offset, c.shortFactor, c.threshold}, nullptr);
    comb.calc_InputDamp();
    EXPECT_NEAR(c.gain, comb.get_InputGain(), 1e-12) << c.delay;
  }
}

TYPED_TEST(CombTest, DampingGainIsTheLowBandsAtDcAndTheHighBandsAtNyquist) {
  const struct { int delay; double p0, p1, hi, mid, lo; } cases[] = {
      {1000, -0.7, 0.6, 0.99990, 0.99995, 0.99998},
      {1500, 0.3, -0.2, 0.9998, 0.9999, 0.9997},
      {600, 0.9981, 0.6, 0.9995, 0.9999, 0.99999},
      {33000, -0.5, 0.5, 0.99999, 0.999995, 0.999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    CComb<TypeParam> comb(33000);
    comb.set_DelayInSamples(c.delay);
    comb.set_3BandDamping(c.p0, c.p1, c.hi, c.mid, c.lo);
    EXPECT_EQ(std::max(c.lo, std::max(c.hi, c.mid)), comb.get_MaxGain());
    const double tol = std::is_same<TypeParam, float>::value ? 2e-4 : 1e-9;
    EXPECT_NEAR(std::pow(c.lo, c.delay), std::abs(DampingResponse(comb, 0.0)), tol);
    EXPECT_NEAR(std::pow(c.hi, c.delay), std::abs(DampingResponse(comb, kRate / 2)), tol);
  }
}

TYPED_TEST(CombTest, EqualBandGainsGiveAConstantDamping) {
  CComb<TypeParam> comb(33000);
  comb.set_DelayInSamples(1234);
  comb.set_3BandDamping(-0.7, 0.6, 0.9999, 0.9999, 0.9999);
  for (double hz : {0.0, 100.0, 1000.0, 5000.0, 15000.0, 22050.0})
    EXPECT_NEAR(std::pow(0.9999, 1234), std::abs(DampingResponse(comb, hz)), 1e-5) << hz;
}

// Amplitudes of the echoes of an impulse: the comb's output in each period.
template <typename T>
std::vector<double> Echoes(CComb<T>& comb, int delay, int count, bool alternating) {
  RingFeed<T> feed(8192);
  feed.Attach(comb, 0);
  std::vector<T> x(long(delay) * (count + 1), T(0));
  x[0] = 1;
  const std::vector<T> y = Process(comb, feed, x, 512);
  std::vector<double> sums;
  for (int k = 1; k <= count; ++k) {
    double s = 0;
    for (long i = long(k) * delay; i < long(k + 1) * delay; ++i) s += (alternating && (i & 1)) ? -y[i] : y[i];
    sums.push_back(s);
  }
  return sums;
}

TYPED_TEST(CombTest, DecaysSixtyDecibelsInTheGivenTime) {
  using T = TypeParam;
  const struct { double seconds; int delay; } cases[] = {{0.3, 331}, {1.0, 1021}, {2.5, 1499}, {8.0, 2861}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    CComb<T> comb(33000);
    comb.ConfigureInput({0, comb.get_InputOffset(), comb.get_ShortFactor(), 0}, nullptr);
    comb.set_DelayInSamples(c.delay);
    const double g = GainPerSample(c.seconds);
    comb.set_3BandDamping(-0.7, 0.6, g, g, g);
    // Follow the echoes until they are 60 dB down, then fit the decay rate.
    const int count = int(std::ceil(c.seconds * kRate / c.delay)) + 2;
    const std::vector<double> e = Echoes(comb, c.delay, count, false);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = 0; k < count; ++k) {
      const double t = double(k + 1) * c.delay / kRate, db = 20 * std::log10(std::fabs(e[k]));
      sx += t; sy += db; sxx += t * t; sxy += t * db;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
    EXPECT_NEAR(c.seconds, -60.0 / slope, 0.01 * c.seconds);
    EXPECT_LE(std::fabs(e[count - 1]) / std::fabs(e[0]), 1e-3);
  }
}

TYPED_TEST(CombTest, EachBandDecaysAtItsOwnRate) {
  using T = TypeParam;
  const int D = 1500;
  const double hi = GainPerSample(0.5), mid = GainPerSample(1.5), lo = GainPerSample(3.0);
  CComb<T> comb(33000), combHi(33000);
  for (CComb<T>* c : {&comb, &combHi}) {
    c->ConfigureInput({0, c->get_InputOffset(), c->get_ShortFactor(), 0}, nullptr);
    c->set_DelayInSamples(D);
    c->set_3BandDamping(-0.7, 0.6, hi, mid, lo);
  }
  // DC content of each echo shrinks by the low band's loop gain, the content
  // at half the sample rate by the high band's (the comb's feedback is negative).
  const std::vector<double> dc = Echoes(comb, D, 4, false);
  const std::vector<double> nyq = Echoes(combHi, D, 4, true);
  for (int k = 0; k + 1 < 4; ++k) {
    EXPECT_NEAR(-std::pow(lo, D), dc[k + 1] / dc[k], 2e-3);
    EXPECT_NEAR(std::pow(hi, D), std::fabs(nyq[k + 1] / nyq[k]), 2e-3);
  }
}

TYPED_TEST(CombTest, OutputIsAddedAndTheInputDelayHolds) {
  using T = TypeParam;
  CComb<T> comb(1000);
  comb.ConfigureInput({0, 0.0, comb.get_ShortFactor(), 0}, nullptr);
  comb.set_DelayInSamples(100);
  comb.set_3BandDamping(0, 0, 1, 1, 1);  // no damping: the loop returns -v
  RingFeed<T> feed(4096);
  feed.Attach(comb, 300);
  std::vector<T> x(600, T(0));
  x[0] = 1;
  feed.Write(x.data(), 600);
  std::vector<T> y(600, T(2));
  comb.Do3BandComb(y.data(), 600);
  // The impulse enters the loop 300 samples late and comes out 100 later.
  for (int i = 0; i < 600; ++i) EXPECT_EQ(i == 400 ? T(1) : (i == 500 ? T(3) : T(2)), y[i]) << i;
}

TYPED_TEST(CombTest, TinyFilterStatesAreFlushedAfterABlock) {
  using T = TypeParam;
  // With all coefficients 0 and an input gain of 1, the states after a block
  // are the last two ring inputs.
  const struct { T last, beforeLast, state1, state2; } cases[] = {
      {T(5e-35), T(-2e-34), T(0), T(-2e-34)},
      {T(-2e-34), T(5e-35), T(-2e-34), T(0)},
      {T(-5e-35), T(9.9e-35), T(0), T(0)},
      {T(1e-34), T(-1e-34), T(1e-34), T(-1e-34)},  // strictly inside only
  };
  for (const auto& c : cases) {
    CComb<T> comb(100);
    comb.ConfigureInput({0, 0.0, comb.get_ShortFactor(), 0}, nullptr);
    comb.set_DelayInSamples(50);
    comb.set_3BandDamping(0, 0, 0, 0, 0);
    ASSERT_EQ(1.0, comb.get_InputGain());
    RingFeed<T> feed(256);
    feed.Attach(comb, 0);
    const std::vector<T> x = {T(0), c.beforeLast, c.last};
    Process(comb, feed, x);
    EXPECT_EQ(c.state1, comb.LoadKernelState().state1);
    EXPECT_EQ(c.state2, comb.LoadKernelState().state2);
    EXPECT_FALSE(comb.is_Cleared());
  }
}

TYPED_TEST(CombTest, BlockSplittingDoesNotChangeTheOutput) {
  using T = TypeParam;
  std::vector<T> x(20000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = T(std::sin(0.01 * i) * std::cos(0.37 * i));
  std::vector<std::vector<T>> outs;
  for (long block : {1L, 61L, 512L, 20000L}) {
    CComb<T> comb(33000);
    comb.set_DelayInSamples(997);
    comb.set_3BandDamping(-0.7, 0.6, 0.9998, 0.9999, 0.99995);
    RingFeed<T> feed(26460);  // longer than the largest block, as the engine sizes it
    feed.Attach(comb, 1994);
    outs.push_back(Process(comb, feed, x, block));
  }
  for (size_t k = 1; k < outs.size(); ++k) EXPECT_EQ(outs[0], outs[k]) << k;
}

// A caller may keep a comb's moving part itself between blocks: the comb's
// reads show it as it stands there, a return to that place brings it back
// as it is, and any change of the comb first takes it back, so that the
// change works on it (a new delay moves on from its position).
TYPED_TEST(CombTest, ALentMovingPartIsReadWhereItIsKeptAndComesBackAtAChange) {
  using T = TypeParam;
  struct Held {
    T* position;
    long remaining;
    T* ringRead;
    T state1, state2;
  };
  struct Case {
    const char* name;
    void (*act)(CComb<T>&, Held&);
    bool change;    // a change of the comb: its revision moves on
    long position;  // then, from the buffer start
    long remaining;
    T state1;
  };
  const Case cases[] = {
      {"returned", [](CComb<T>& c, Held& h) { c.ReturnMovingState(&h.position); }, false, 20, 30, T(0.5)},
      {"new delay", [](CComb<T>& c, Held&) { c.set_DelayInSamples(40); }, true, 20, 20, T(0.5)},
      {"cleared", [](CComb<T>& c, Held&) { c.Clear(); }, true, 20, 30, T(0)},
      {"damping", [](CComb<T>& c, Held&) { c.set_3BandDamping(0.5, -0.1, 0.9, 0.9, 0.9); }, true, 20, 30, T(0)},
      {"input gain", [](CComb<T>& c, Held&) { c.calc_InputDamp(); }, true, 20, 30, T(0.5)},
  };
  // Lent with the samples left to the buffer end, or without (they then
  // follow from the position: the held values below agree with it).
  for (bool derived : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (derived ? ", remaining from the position" : ""));
      CComb<T> comb(100);
      comb.set_DelayInSamples(50);
      RingFeed<T> feed(256);
      feed.Attach(comb, 0);
      std::vector<T> out(8, T(0));
      comb.Do3BandComb(out.data(), 8);
      T* const buffer = comb.LoadKernelState().buffer;
      T* const ring = feed.ring.data();
      Held held{buffer + 10, 40, ring + 100, T(0.25), T(-0.25)};
      const unsigned revision = comb.get_Revision();
      comb.LendMovingState(
          {&held.position, derived ? nullptr : &held.remaining, &held.ringRead, &held.state1, &held.state2});
      EXPECT_EQ(revision, comb.get_Revision());
      EXPECT_TRUE(comb.is_Lent());
      // Moved on where it is kept: read as it stands.
      held = {buffer + 20, 30, ring + 90, T(0.5), T(-0.5)};
      EXPECT_EQ(buffer + 20, comb.LoadKernelState().position);
      EXPECT_EQ(30, comb.LoadKernelState().remaining);
      EXPECT_EQ(ring + 90, comb.LoadKernelState().ringRead);
      EXPECT_EQ(T(0.5), comb.LoadKernelState().state1);
      EXPECT_EQ(T(-0.5), comb.LoadKernelState().state2);
      // A return meant for another place leaves it lent.
      T* elsewhere = nullptr;
      comb.ReturnMovingState(&elsewhere);
      EXPECT_TRUE(comb.is_Lent());
      k.act(comb, held);
      EXPECT_FALSE(comb.is_Lent());
      EXPECT_EQ(k.change, comb.get_Revision() != revision);
      // Back in the comb: what is kept elsewhere no longer counts.
      held = {buffer, 1, ring, T(9), T(9)};
      EXPECT_EQ(buffer + k.position, comb.LoadKernelState().position);
      EXPECT_EQ(k.remaining, comb.LoadKernelState().remaining);
      EXPECT_EQ(ring + 90, comb.LoadKernelState().ringRead);
      EXPECT_EQ(k.state1, comb.LoadKernelState().state1);
    }
  }
}

}  // namespace
