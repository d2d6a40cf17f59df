#include "BiQuad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

template <typename T>
std::complex<double> Response(const CBiQuad<T>& f, double hz, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
  const std::complex<double> num = double(f.b0) + double(f.b1) * z1 + double(f.b2) * z1 * z1;
  const std::complex<double> den = 1.0 - double(f.a1) * z1 - double(f.a2) * z1 * z1;
  return num / den;
}

// Peak amplitude of the filter's steady-state response to a sine.
template <typename T>
double MeasuredGain(CBiQuad<T>& f, double hz, double rate) {
  const long n = 20000;
  std::vector<T> x(n), y(n);
  for (long i = 0; i < n; ++i) x[i] = T(std::sin(2.0 * M_PI * hz * i / rate));
  f.DoBiQuad(x.data(), y.data(), n);
  double peak = 0;
  for (long i = n / 2; i < n; ++i) peak = std::max(peak, std::fabs(double(y[i])));
  return peak;
}

template <typename T>
class BiQuadTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BiQuadTest, SampleTypes);

TYPED_TEST(BiQuadTest, ConstructedFilterPassesItsInput) {
  CBiQuad<TypeParam> f;
  EXPECT_EQ(TypeParam(1), f.b0);
  EXPECT_EQ(0, f.changePending);
  EXPECT_DOUBLE_EQ(1.0 / 44100.0, f.period);
  TypeParam x[4] = {1, -2, 3, 0.5}, y[4];
  f.DoBiQuad(x, y, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], y[i]);
}

struct SetUpCase {
  double frequency;
  double d;
};

TYPED_TEST(BiQuadTest, LowPassHasUnityGainAtDcAndHighPassAtNyquist) {
  const SetUpCase cases[] = {{20, 2.5}, {1000, 2.5}, {10000, 2.5}, {21000, 2.5}, {22050, 0.8}, {5000, 0.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    CBiQuad<TypeParam> lp, hp;
    lp.set_TP2(c.frequency, c.d);
    hp.set_HP2(c.frequency, c.d);
    // Coefficients stored in float carry their rounding into the extreme cases.
    const double tol = std::is_same<TypeParam, float>::value ? 1e-2 : 1e-9;
    EXPECT_NEAR(1.0, std::abs(Response(lp, 0.0, kRate)), tol);
    EXPECT_NEAR(1.0, std::abs(Response(hp, kRate / 2, kRate)), tol);
    EXPECT_NEAR(0.0, std::abs(Response(lp, kRate / 2, kRate)), tol);
    EXPECT_NEAR(0.0, std::abs(Response(hp, 0.0, kRate)), tol);
    EXPECT_FLOAT_EQ(float(2 * lp.b0), float(lp.b1));
    EXPECT_EQ(lp.b0, lp.b2);
    EXPECT_EQ(hp.b0, hp.b2);
    EXPECT_FLOAT_EQ(float(-2 * hp.b0), float(hp.b1));
  }
}

TYPED_TEST(BiQuadTest, GainAtTheCutOffIsQ) {
  // d = 1/Q: at the cut-off both set-ups have the magnitude 1/d.
  for (double d : {2.5, 0.8, 1.4142}) {
    for (double fc : {200.0, 2000.0, 8000.0}) {
      CBiQuad<TypeParam> lp, hp;
      lp.set_TP2(fc, d);
      hp.set_HP2(fc, d);
      EXPECT_NEAR(1.0 / d, std::abs(Response(lp, fc, kRate)), 1e-4);
      EXPECT_NEAR(1.0 / d, std::abs(Response(hp, fc, kRate)), 1e-4);
      lp.changePending = 0;  // measure the new filter alone
      EXPECT_NEAR(1.0 / d, MeasuredGain(lp, fc, kRate), 2e-3 / d);
    }
  }
}

TYPED_TEST(BiQuadTest, CutOffIsLimitedTo0499TimesTheRate) {
  CBiQuad<TypeParam> high, limit;
  high.set_TP2(30000, 2.5);
  limit.set_TP2(0.499 * 44100, 2.5);
  EXPECT_EQ(limit.b0, high.b0);
  EXPECT_EQ(limit.b1, high.b1);
  EXPECT_EQ(limit.a1, high.a1);
  EXPECT_EQ(limit.a2, high.a2);
  // At 96000 Hz 30000 Hz is below the limit and is used as it is.
  CBiQuad<TypeParam> at96, at96limit;
  at96.period = at96limit.period = 1.0 / 96000;
  at96.set_TP2(30000, 2.5);
  at96limit.set_TP2(0.499 * 96000, 2.5);
  EXPECT_NE(at96limit.b0, at96.b0);
}

// Output of a filter with the given coefficients run from zero state.
template <typename T>
std::vector<T> Run(const CBiQuad<T>& setUp, const std::vector<T>& x) {
  CBiQuad<T> f;
  f.b0 = setUp.b0; f.b1 = setUp.b1; f.b2 = setUp.b2; f.a1 = setUp.a1; f.a2 = setUp.a2;
  std::vector<T> y(x.size());
  f.DoBiQuad(const_cast<T*>(x.data()), y.data(), long(x.size()));
  return y;
}

TYPED_TEST(BiQuadTest, BlockAfterAChangeCrossfadesFromTheOldFilter) {
  using T = TypeParam;
  // n: block length; the crossfade rules: 10 samples of the old filter, then a
  // linear fade over samples 10..min(n,40)-1, then the new filter alone.
  for (long n : {0L, 1L, 5L, 10L, 11L, 25L, 39L, 40L, 41L, 64L}) {
    SCOPED_TRACE(n);
    CBiQuad<T> oldF, newF;
    oldF.set_TP2(500, 2.5);
    newF.set_HP2(3000, 2.5);
    std::vector<T> x(n + 20);
    for (size_t i = 0; i < x.size(); ++i) x[i] = T(std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i));
    const std::vector<T> a = Run(oldF, x), b = Run(newF, x);

    CBiQuad<T> f;
    f.b0 = oldF.b0; f.b1 = oldF.b1; f.b2 = oldF.b2; f.a1 = oldF.a1; f.a2 = oldF.a2;
    f.set_HP2(3000, 2.5);
    ASSERT_EQ(1, f.changePending);
    std::vector<T> y(x.size(), T(123));
    f.DoBiQuad(x.data(), y.data(), n);
    EXPECT_EQ(0, f.changePending);
    const long N = std::min(n, 40L), M = N - 10;
    for (long i = 0; i < n; ++i) {
      double expected;
      if (i < 10) expected = a[i];
      else if (i < N) expected = double(i - 10) / M * b[i] + double(M - (i - 10)) / M * a[i];
      else expected = b[i];
      EXPECT_NEAR(expected, double(y[i]), 1e-5) << "sample " << i;
    }
    if (n == 0) {
      EXPECT_EQ(T(123), y[0]);
    }
    // The following block runs the new filter only, from states that ran over
    // the whole first block.
    f.DoBiQuad(x.data() + n, y.data() + n, 20);
    for (long i = n; i < n + 20; ++i) EXPECT_NEAR(double(b[i]), double(y[i]), 1e-5) << "sample " << i;
  }
}

TYPED_TEST(BiQuadTest, TwoSetUpsBeforeABlockFadeFromTheFilterThatRan) {
  using T = TypeParam;
  CBiQuad<T> f;  // passes its input
  f.set_TP2(100, 2.5);
  f.set_HP2(5000, 2.5);
  EXPECT_EQ(T(1), f.oldCoefficients[0]);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(T(0), f.oldCoefficients[i]);
  std::vector<T> x(64), y(64);
  for (int i = 0; i < 64; ++i) x[i] = T(i % 7) - T(3);
  f.DoBiQuad(x.data(), y.data(), 64);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(x[i], y[i]);
}

TYPED_TEST(BiQuadTest, InPlaceAndFloatInputGiveTheSameOutput) {
  using T = TypeParam;
  std::vector<float> xf(100);
  for (int i = 0; i < 100; ++i) xf[i] = float(std::sin(0.1 * i));
  std::vector<T> x(xf.begin(), xf.end()), y(100), z(xf.begin(), xf.end()), w(100);
  CBiQuad<T> a, b, c;
  a.set_TP2(2000, 2.5);
  b.set_TP2(2000, 2.5);
  c.set_TP2(2000, 2.5);
  a.DoBiQuad(x.data(), y.data(), 100);
  b.DoBiQuad(z.data(), z.data(), 100);
  c.DoBiQuad2(xf.data(), w.data(), 100);
  EXPECT_EQ(y, z);
  EXPECT_EQ(y, w);
}

TYPED_TEST(BiQuadTest, TinyFirstStatesAreFlushedAfterABlock) {
  using T = TypeParam;
  CBiQuad<T> f;  // passes its input: state1 is the last input, state2 the one before
  T x[2] = {T(1e-36), T(1e-36)}, y[2];
  f.DoBiQuad(x, y, 2);
  EXPECT_EQ(T(0), f.state1);
  EXPECT_EQ(T(1e-36), f.state2);  // the second state is left as it is
  T z[1] = {T(-2e-34)};
  f.DoBiQuad(z, y, 1);
  EXPECT_EQ(T(-2e-34), f.state1);
  // The old filter's first state is flushed as well.
  f.set_TP2(1000, 2.5);
  T small[1] = {T(5e-35)};
  f.oldCoefficients[0] = 1; f.oldCoefficients[3] = 0; f.oldCoefficients[4] = 0;
  f.oldState1 = f.oldState2 = 0;
  f.DoBiQuad(small, y, 1);
  EXPECT_EQ(T(0), f.oldState1);
}

TYPED_TEST(BiQuadTest, ResetClearsTheHistory) {
  using T = TypeParam;
  CBiQuad<T> f;
  f.set_TP2(1000, 2.5);
  std::vector<T> x(64, T(1)), y(64);
  f.DoBiQuad(x.data(), y.data(), 64);
  f.set_HP2(100, 2.5);
  f.Reset();
  EXPECT_EQ(T(0), f.state1);
  EXPECT_EQ(T(0), f.state2);
  EXPECT_EQ(T(0), f.oldState1);
  EXPECT_EQ(T(0), f.oldState2);
  for (T s : f.scratch) EXPECT_EQ(T(0), s);
}

}  // namespace
