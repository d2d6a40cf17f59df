/*
 * Checks the scaling policies, which map a normalized position to a plain value between two bounds
 * and back again. The bounds are passed with each call. Two helpers run a table of inputs through
 * one direction each, and the policies differ in curve, rounding and treatment of input outside
 * the range.
 */
#include "VstScaling.h"

#include <gtest/gtest.h>

using namespace Quenvale;

namespace {

struct Case {
  float input;
  float expected;
  float tolerance;
};

// A tolerance of 0 demands the exact float. The trace adds the input to a failure message, because
// the failing line is the same for the whole table.
template <typename Policy>
void ExpectFrom(Policy const& p, float min, float max, std::initializer_list<Case> cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "normalized " << c.input);
    EXPECT_NEAR(c.expected, p.ScaleFromNormalized(c.input, min, max), c.tolerance);
  }
}

template <typename Policy>
void ExpectTo(Policy const& p, float min, float max, std::initializer_list<Case> cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::Message() << "plain " << c.input);
    EXPECT_NEAR(c.expected, p.ScaleToNormalized(c.input, min, max), c.tolerance);
  }
}

TEST(Scaling, LinearRescalesAndClampsOnlyTheNormalizedInput) {
  CVstScalingLinear<float> p;
  EXPECT_EQ(0.0f, p.GetMin());
  EXPECT_EQ(1.0f, p.GetMax());
  ExpectFrom(p, 0, 1000, {{0.25f, 250, 0}, {1.5f, 1000, 0}, {-1, 0, 0}});
  // The way back is not clamped: 1500 gives 1.5.
  ExpectTo(p, 0, 1000, {{1500, 1.5f, 0}, {250, 0.25f, 0}});
  // With equal normalized limits there is no width to divide by, and each position tried gives the
  // lower bound.
  p.SetMin(0.5f);
  p.SetMax(0.5f);
  ExpectFrom(p, 0, 1000, {{0.25f, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
}

TEST(Scaling, LinearIntegerRoundsHalvesUp) {
  CVstScalingLinearInteger<float> p;
  ExpectFrom(p, 0, 12, {{0.5f, 6, 0}, {0.54f, 6, 0}, {0.55f, 7, 0}, {0.04f, 0, 0}, {1, 12, 0}});
  ExpectTo(p, 0, 12, {{6, 0.5f, 0}});
}

TEST(Scaling, SquareLaw) {
  CVstScalingSquare<float> p;
  // 20 + 0.5² * 15980 = 4015.
  ExpectFrom(p, 20, 16000, {{0.5f, 4015, 0}, {0, 20, 0}, {1, 16000, 0}, {2, 16000, 0}});
  // A value below the minimum gives 0; the square root of its negative share would not be a
  // number.
  ExpectTo(p, 20, 16000, {{4015, 0.5f, 0}, {20, 0, 0}, {10, 0, 0}});
}

TEST(Scaling, PowerLawExtrapolatesBeyondOne) {
  CVstScalingPow<float> decay(3.0f);
  // 1.2³ * 45 + 0.2 = 77.96, well past the upper bound, as positions above 1 are not limited here.
  ExpectFrom(decay, 0.2f, 45.2f, {{0.5f, 5.825f, 1e-5f}, {1.2f, 77.96f, 1e-4f}, {0, 0.2f, 0}});
  ExpectTo(decay, 0.2f, 45.2f, {{1.8f, 0.3288f, 1e-4f}});

  CVstScalingPow<float> roomSize;
  EXPECT_EQ(2.0f, roomSize.m_Exponent);
  roomSize.m_Exponent = 0.75f;
  ExpectFrom(roomSize, 2, 62, {{0.5f, 37.676f, 1e-3f}});
  ExpectTo(roomSize, 2, 62, {{40, 0.5439f, 1e-4f}});
}

TEST(Scaling, EveryToNormalizedGivesZeroOnAnEmptyRange) {
  CVstScalingLinear<float> linear;
  CVstScalingLinearInteger<float> integer;
  CVstScalingSquare<float> square;
  CVstScalingPow<float> pow(3);
  CVstScaling_NRV_Ratio<float> ratio;
  CVstScalingBase<float> const* all[] = {&linear, &integer, &square, &pow, &ratio};
  // Value and both bounds are 3, so an unguarded division would be 0 / 0.
  for (auto const* p : all) EXPECT_EQ(0.0f, p->ScaleToNormalized(3, 3, 3));
}

TEST(Scaling, RatioCurvePassesExactlyThroughOneInTheMiddle) {
  // The lower half fits a square law from 0.05 to 1: position 0.4 gives 0.05 + 0.8² * 0.95 =
  // 0.658.
  CVstScaling_NRV_Ratio<float> p;
  ExpectFrom(p, 0.05f, 5, {{0, 0.05f, 1e-6f},
                           {0.25f, 0.2875f, 1e-5f},
                           {0.4f, 0.658f, 1e-5f},
                           {0.6f, 1.648f, 1e-5f},
                           {0.75f, 2.7625f, 1e-5f},
                           {1, 5, 1e-5f}});
  EXPECT_EQ(1.0f, p.ScaleFromNormalized(0.5f, 0.05f, 5));
  // The flat zone: every position from about 0.4974 to 0.5016 is exactly 1.
  for (float n = 0.4975f; n <= 0.5015f; n += 0.0001f) {
    SCOPED_TRACE(n);
    EXPECT_EQ(1.0f, p.ScaleFromNormalized(n, 0.05f, 5));
  }
  // Just outside the zone the curve is already more than one percent away from 1, so the value
  // jumps to 1 at the edges.
  EXPECT_LT(p.ScaleFromNormalized(0.4970f, 0.05f, 5), 0.99f);
  EXPECT_GT(p.ScaleFromNormalized(0.5020f, 0.05f, 5), 1.01f);

  // Since many positions give 1, the way back has to choose one, and it returns the middle, 0.5.
  ExpectTo(p, 0.05f, 5, {{0.6f, 0.3804f, 1e-4f}, {1, 0.5f, 1e-6f}, {2.7625f, 0.75f, 1e-5f},
                         {0.2875f, 0.25f, 1e-5f}, {5, 1, 1e-5f}, {0.05f, 0, 1e-6f}});
}

}  // namespace
