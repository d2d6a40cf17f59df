#include "SampleRateConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename T>
std::unique_ptr<CSampleRateConvert<T>> MakeConverter(double source, double target, long inBlock, long outBlock) {
  auto c = std::make_unique<CSampleRateConvert<T>>();
  c->active = false;
  c->sourceRate = source;
  c->targetRate = target;
  c->set_AntiAlias();
  EXPECT_TRUE(c->set_BlockSize(inBlock, outBlock));
  c->active = true;
  return c;
}

template <typename T>
class ConvertTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ConvertTest, SampleTypes);

TYPED_TEST(ConvertTest, ConstructsInactiveWithoutBuffers) {
  CSampleRateConvert<TypeParam> c;
  EXPECT_FALSE(c.active);
  EXPECT_EQ(44100.0, c.sourceRate);
  EXPECT_EQ(44100.0, c.targetRate);
  EXPECT_EQ(2.0, c.phase);
  EXPECT_EQ(nullptr, c.work);
  EXPECT_EQ(nullptr, c.ring);
  EXPECT_EQ(0, c.latency);
  ASSERT_NE(nullptr, c.antiAlias);
}

TYPED_TEST(ConvertTest, LatencyIsFiveAt441And48KHzAndNineAt96KHz) {
  const struct { double host; long latency; } cases[] = {{44100, 5}, {48000, 5}, {96000, 9}, {22050, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    auto out = MakeConverter<TypeParam>(c.host == 96000 ? 44100 : 96000, c.host, 1200, 512);
    EXPECT_EQ(c.latency, out->latency);
    EXPECT_EQ(512 + 2 * (c.latency - 1) + 2, out->ringLength);
    EXPECT_EQ(1210, out->workLength);
    EXPECT_EQ(out->ring + c.latency, out->ringWrite);
    EXPECT_EQ(out->ring, out->ringRead);
  }
}

TYPED_TEST(ConvertTest, ImpulseLandsAtTheLatencyPlusTwoTargetSamples) {
  using T = TypeParam;
  // Upsampling by two (no filter): target samples at positions 2, 2.5, 3, ...
  // the block's first sample (position 4) is the fifth, after the ring's latency.
  const struct { double source, target; long latency; } cases[] = {{22050, 44100, 5}, {24000, 48000, 5}, {48000, 96000, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto conv = MakeConverter<T>(c.source, c.target, 64, 128);
    std::vector<T> in(64, T(0));
    in[0] = 1;
    std::vector<float> out(128, 0.0f);
    conv->DoConvertOutput(in.data(), out.data(), 64, 128);
    for (long i = 0; i < c.latency + 1; ++i) EXPECT_EQ(0.0f, out[i]) << i;
    EXPECT_EQ(-0.0625f, out[c.latency + 1]);  // the cubic's undershoot half a sample before
    EXPECT_EQ(0.0f, out[c.latency + 2]);
    EXPECT_EQ(0.5625f, out[c.latency + 3]);
    EXPECT_EQ(1.0f, out[c.latency + 4]);
    EXPECT_EQ(0.5625f, out[c.latency + 5]);
    EXPECT_EQ(0.0f, out[c.latency + 6]);
  }
}

TYPED_TEST(ConvertTest, EqualRatesAndInactiveConvertersPassThrough) {
  using T = TypeParam;
  // Every length around the widths the samples are moved in; nothing past
  // the block is touched.
  for (long n : {1L, 3L, 7L, 8L, 9L, 15L, 16L, 17L, 31L, 32L, 33L, 100L}) {
    std::vector<float> in(n);
    for (long i = 0; i < n; ++i) in[i] = float(i) * 0.25f - 3;
    for (bool equal : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (equal ? " equal" : " inactive"));
      auto c = MakeConverter<T>(48000, equal ? 48000 : 96000, 100, 100);
      if (!equal) c->active = false;
      std::vector<T> mid(n + 10, T(-9));
      EXPECT_EQ(n, c->DoConvertInput(in.data(), mid.data(), n));
      for (long i = 0; i < n; ++i) EXPECT_EQ(T(in[i]), mid[i]) << i;
      for (long i = n; i < n + 10; ++i) EXPECT_EQ(T(-9), mid[i]) << i;
      // Internal samples that a float does not hold are rounded once, then added.
      for (long i = 0; i < n; ++i) mid[i] = T(in[i]) + T(1) / T(3);
      std::vector<float> out(n + 10, 1.0f);
      c->DoConvertOutput(mid.data(), out.data(), n, n);
      for (long i = 0; i < n; ++i) EXPECT_EQ(1.0f + static_cast<float>(mid[i]), out[i]) << i;
      for (long i = n; i < n + 10; ++i) EXPECT_EQ(1.0f, out[i]) << i;
    }
  }
}

TYPED_TEST(ConvertTest, AntiAliasFilterRunsAtTheHigherRateAndCutsAtHalfTheLower) {
  using T = TypeParam;
  const struct { double source, target, filterRate, cut; } cases[] = {
      {96000, 44100, 96000, 22050},
      {44100, 96000, 96000, 22050},
      {44100, 22050, 44100, 11025},
      {48000, 48000, 48000, 0.499 * 48000},  // equal rates: the cut is limited
  };
  for (const auto& c : cases) {
    auto conv = MakeConverter<T>(c.source, c.target, 64, 64);
    CBiQuad<T> ref;
    ref.period = 1.0 / c.filterRate;
    ref.set_TP2(c.cut, 0.8);
    EXPECT_EQ(1.0 / c.filterRate, conv->antiAlias->period);
    EXPECT_EQ(ref.b0, conv->antiAlias->b0);
    EXPECT_EQ(ref.a1, conv->antiAlias->a1);
    EXPECT_EQ(ref.a2, conv->antiAlias->a2);
    EXPECT_EQ(c.source / c.target, conv->step);
  }
}

TYPED_TEST(ConvertTest, UpsamplingUsesNoFilter) {
  using T = TypeParam;
  // 48000 to 96000: every second output sits on an input sample exactly.
  auto conv = MakeConverter<T>(48000, 96000, 256, 600);
  std::vector<float> in(256);
  for (int i = 0; i < 256; ++i) in[i] = float(std::sin(0.9 * i));
  std::vector<T> out(600);
  const long m = conv->DoConvertInput(in.data(), out.data(), 256);
  ASSERT_GE(m, 500);
  for (long j = 4; j < m; j += 2) EXPECT_EQ(T(in[(j - 4) / 2]), out[j]) << j;
}

TYPED_TEST(ConvertTest, SampleCountsVaryByOneAndMatchTheRatio) {
  using T = TypeParam;
  const struct { double source, target; long n; } cases[] = {
      {44100, 96000, 512}, {44100, 22050, 512}, {48000, 44100, 300}, {96000, 44100, 64}, {44100, 48000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto conv = MakeConverter<T>(c.source, c.target, c.n, long(c.n * c.target / c.source) + 1);
    std::vector<float> in(c.n, 0.1f);
    const double ratio = c.target / c.source;
    std::vector<T> out(long(c.n * ratio) + 10);
    const long expectedMin = long(std::floor(c.n * ratio)), expectedMax = long(std::ceil(c.n * ratio));
    long total = 0;
    const int blocks = 2000;
    for (int b = 0; b < blocks; ++b) {
      const long m = conv->DoConvertInput(in.data(), out.data(), c.n);
      // The first block starts from phase 2.0 and may give one sample less.
      EXPECT_GE(m, expectedMin - (b == 0 ? 1 : 0));
      EXPECT_LE(m, expectedMax);
      ASSERT_LE(m, long(out.size()));
      total += m;
      ASSERT_GT(conv->phase, 1.0);
    }
    EXPECT_NEAR(blocks * c.n * ratio, double(total), 2.0);
  }
}

TYPED_TEST(ConvertTest, SineKeepsItsLevelThroughARoundTripTo96KHz) {
  using T = TypeParam;
  const long host = 512, internal = long(host * (96000.0 / 44100.0)) + 1;
  auto in = MakeConverter<T>(44100, 96000, host, internal);
  auto out = MakeConverter<T>(96000, 44100, internal, host);
  const long blocks = 200, n = blocks * host;
  const double w = 2 * kPi * 1000 / 44100;
  std::vector<float> x(n), y(n, 0.0f);
  for (long i = 0; i < n; ++i) x[i] = float(std::sin(w * i));
  std::vector<T> mid(internal + 10);
  for (long b = 0; b < blocks; ++b) {
    const long m = in->DoConvertInput(x.data() + b * host, mid.data(), host);
    out->DoConvertOutput(mid.data(), y.data() + b * host, m, host);
  }
  // Fit y = A sin(w (i - tau)) over the settled part.
  double s = 0, c = 0;
  for (long i = n / 4; i < n; ++i) {
    s += y[i] * std::sin(w * i);
    c += y[i] * std::cos(w * i);
  }
  const double count = double(n - n / 4);
  const double amplitude = 2 * std::hypot(s, c) / count;
  const double tau = -std::atan2(c, s) / w;
  this->RecordProperty("level_dB", std::to_string(20 * std::log10(amplitude)));
  this->RecordProperty("delay_samples", std::to_string(tau));
  EXPECT_NEAR(0.0, 20 * std::log10(amplitude), 0.5);
  // The ring's latency of 5 samples, two history samples at 44.1 kHz on the
  // way in and two at 96 kHz on the way out, plus the anti-alias filter's
  // small delay at 1 kHz.
  const double stated = 5 + 2 + 2 * 44100.0 / 96000.0;
  EXPECT_NEAR(stated, tau, 0.5);
  double residual = 0;
  for (long i = n / 4; i < n; ++i) residual = std::max(residual, std::fabs(y[i] - amplitude * std::sin(w * (i - tau))));
  EXPECT_LT(residual, 0.01);
}

TYPED_TEST(ConvertTest, ResetBuffersRestoresTheLatency) {
  using T = TypeParam;
  auto conv = MakeConverter<T>(96000, 44100, 300, 128);
  std::vector<T> in(300, T(1));
  std::vector<float> out(128, 0.0f);
  conv->DoConvertOutput(in.data(), out.data(), 290, 128);
  conv->ResetBuffers();
  EXPECT_EQ(conv->ring + conv->latency, conv->ringWrite);
  EXPECT_EQ(conv->ring, conv->ringRead);
  for (long i = 0; i < conv->ringLength; ++i) ASSERT_EQ(0.0f, conv->ring[i]);
  for (long i = 0; i < conv->workLength; ++i) ASSERT_EQ(T(0), conv->work[i]);
  EXPECT_TRUE(conv->set_BlockSize(1000, 400));
  EXPECT_FALSE(conv->active);
  EXPECT_EQ(1010, conv->workLength);
}

// Two converters run as a pair give, to the bit, what each gives alone, on
// the way in and on the way out, and also when the two do not stand alike
// (then each runs on its own): a phase, a rate or the activity of one
// differs.
TYPED_TEST(ConvertTest, PairGivesWhatEachConverterGivesAlone) {
  using T = TypeParam;
  enum Unlike { kAlike, kPhase, kRate, kInactive };
  const struct {
    double host, engine;
    Unlike unlike;
  } cases[] = {{44100, 96000, kAlike}, {48000, 44100, kAlike}, {44100, 22050, kAlike}, {44100, 44100, kAlike},
               {44100, 96000, kPhase}, {44100, 96000, kRate},  {44100, 96000, kInactive}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.host) + " and " + std::to_string(c.engine) + ", unlike " +
                 std::to_string(c.unlike));
    const long block = 300;
    const long internal = static_cast<long>(block * 96000.0 / 22050.0) + 1;  // enough for every case
    // [0]: run as a pair, [1]: one after the other; then the side.
    std::unique_ptr<CSampleRateConvert<T>> in[2][2], out[2][2];
    for (int way = 0; way < 2; ++way) {
      for (int side = 0; side < 2; ++side) {
        const double engine = side == 1 && c.unlike == kRate ? 48000 : c.engine;
        in[way][side] = MakeConverter<T>(c.host, engine, block, internal);
        out[way][side] = MakeConverter<T>(engine, c.host, internal, block);
        if (side == 1 && c.unlike == kPhase) in[way][side]->phase = out[way][side]->phase = 2.25;
        if (side == 1 && c.unlike == kInactive) in[way][side]->active = out[way][side]->active = false;
      }
    }
    for (int b = 0; b < 12; ++b) {
      const long n = 1 + (b * 97) % block;
      std::vector<float> x[2];
      for (int side = 0; side < 2; ++side) {
        x[side].resize(n);
        for (long i = 0; i < n; ++i) x[side][i] = static_cast<float>(std::sin(0.01 * (i + 37 * b) * (side + 1)));
      }
      std::vector<T> mid[2][2];
      std::vector<float> y[2][2];
      for (int way = 0; way < 2; ++way) {
        for (int side = 0; side < 2; ++side) {
          mid[way][side].assign(internal + 10, T(0));
          y[way][side].assign(n, 0.5f);
        }
      }
      const long mPair = CSampleRateConvert<T>::DoConvertInputPair(*in[0][0], x[0].data(), mid[0][0].data(),
                                                                   *in[0][1], x[1].data(), mid[0][1].data(), n);
      in[1][0]->DoConvertInput(x[0].data(), mid[1][0].data(), n);
      const long mAlone = in[1][1]->DoConvertInput(x[1].data(), mid[1][1].data(), n);
      ASSERT_EQ(mAlone, mPair) << "block " << b;
      CSampleRateConvert<T>::DoConvertOutputPair(*out[0][0], mid[0][0].data(), y[0][0].data(), *out[0][1],
                                                 mid[0][1].data(), y[0][1].data(), mPair, n);
      out[1][0]->DoConvertOutput(mid[1][0].data(), y[1][0].data(), mAlone, n);
      out[1][1]->DoConvertOutput(mid[1][1].data(), y[1][1].data(), mAlone, n);
      for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(mid[1][side], mid[0][side]) << "block " << b << ", side " << side;
        EXPECT_EQ(y[1][side], y[0][side]) << "block " << b << ", side " << side;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Filters handed to the output pair (the post EQ) give, to the bit, what they
// give run in place before it: with the anti-alias filter after them (the
// rate goes down), without it (up), with no conversion, when the two
// converters do not stand alike, with more filters than run in one loop, and
// with a block longer than the converter takes (the filters still run over
// all of it). Every third block one filter changes and crossfades.
TYPED_TEST(ConvertTest, OutputPairRunsTheFiltersBeforeItAsTheyRunAlone) {
  using T = TypeParam;
  const struct {
    double engine, host;
    int filters;
    bool unlike;
    long extra;  // samples beyond the converter's input block
  } cases[] = {{96000, 44100, 1, false, 0}, {96000, 44100, 2, false, 0}, {96000, 44100, 0, false, 0},
               {48000, 44100, 2, false, 0}, {44100, 96000, 2, false, 0}, {44100, 44100, 2, false, 0},
               {96000, 44100, 2, true, 0},  {96000, 44100, 3, false, 0}, {96000, 44100, 2, false, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.engine) + " to " + std::to_string(c.host) + ", " + std::to_string(c.filters) +
                 " filters" + (c.unlike ? ", unlike" : "") + ", extra " + std::to_string(c.extra));
    const long block = 256;
    const long internal = static_cast<long>(block * c.engine / c.host) + 2;
    // [0]: filters handed over, [1]: filters run before; then the side.
    std::unique_ptr<CSampleRateConvert<T>> out[2][2];
    std::vector<std::unique_ptr<CBiQuad<T>>> eq[2][2];
    std::vector<CBiQuad<T>*> eqL[2], eqR[2];
    for (int way = 0; way < 2; ++way) {
      for (int side = 0; side < 2; ++side) {
        out[way][side] = MakeConverter<T>(c.engine, c.host, internal, block);
        if (side == 1 && c.unlike) out[way][side]->phase = 2.5;
        for (int k = 0; k < c.filters; ++k) {
          eq[way][side].push_back(std::make_unique<CBiQuad<T>>());
          CBiQuad<T>& f = *eq[way][side].back();
          f.period = 1.0 / c.engine;
          if (k % 2) f.set_HP2(100.0 + 50 * side, 2.5);
          else f.set_TP2(8000.0 + 1000 * side, 2.5);
          (side ? eqR : eqL)[way].push_back(&f);
        }
      }
    }
    for (int b = 0; b < 10; ++b) {
      const long n = 1 + (b * 61) % block;
      const long nIn = c.extra ? internal + c.extra : std::min(internal, static_cast<long>(n * c.engine / c.host) + 1);
      std::vector<T> x[2][2];
      std::vector<float> y[2][2];
      for (int way = 0; way < 2; ++way) {
        for (int side = 0; side < 2; ++side) {
          x[way][side].resize(nIn);
          for (long i = 0; i < nIn; ++i) x[way][side][i] = static_cast<T>(std::sin(0.05 * (i + 29 * b) * (side + 1)));
          y[way][side].assign(n, 0.25f);
        }
      }
      CSampleRateConvert<T>::DoConvertOutputPair(*out[0][0], x[0][0].data(), y[0][0].data(), *out[0][1],
                                                 x[0][1].data(), y[0][1].data(), nIn, n, eqL[0].data(),
                                                 eqR[0].data(), c.filters);
      for (int k = 0; k < c.filters; ++k)
        CBiQuad<T>::DoBiQuadPair(*eqL[1][k], x[1][0].data(), *eqR[1][k], x[1][1].data(), nIn);
      CSampleRateConvert<T>::DoConvertOutputPair(*out[1][0], x[1][0].data(), y[1][0].data(), *out[1][1],
                                                 x[1][1].data(), y[1][1].data(), nIn, n);
      for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(y[1][side], y[0][side]) << "block " << b << ", side " << side;
        for (int k = 0; k < c.filters; ++k) {
          EXPECT_EQ(eq[1][side][k]->state1, eq[0][side][k]->state1) << "block " << b << ", filter " << k;
          EXPECT_EQ(eq[1][side][k]->state2, eq[0][side][k]->state2) << "block " << b << ", filter " << k;
        }
      }
      if (::testing::Test::HasFailure()) return;
      if (c.filters > 0 && b % 3 == 1) {
        for (int way = 0; way < 2; ++way) eq[way][b % 2][c.filters - 1]->set_TP2(3000.0 + 100 * b, 0.8);
      }
    }
  }
}

}  // namespace
