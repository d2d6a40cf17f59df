// The room patterns as tables: every pattern's summary figures, the rows that
// are fixed, the end rule and the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PatternTables.h"

namespace {

// The shortest and longest times are taken over the left and right columns together. Pattern 7 has
// a single row, 4.0 ms left and 5.0 ms right, and still has two different figures.
struct Summary {
  int pattern;
  int rows;
  double shortestMs;
  double longestMs;
  float scale;
};

const Summary kSummaries[] = {
    {0, 12, 5.0, 700.0, 1.17f},  {1, 12, 4.0, 420.0, 0.73f},  {2, 19, 19.4, 699.0, 0.51f},
    {3, 17, 4.9, 318.0, 0.5f},   {4, 20, 7.0, 620.0, 0.9f},   {5, 8, 12.8, 565.5, 0.4f},
    {6, 20, 3.0, 685.6, 0.25f},  {7, 1, 4.0, 5.0, 0.25f},     {8, 16, 6.0, 508.0, 0.12f},
    {9, 20, 3.9, 657.9, 1.5f},   {10, 20, 10.0, 614.0, 1.0f}, {11, 20, 4.5, 608.4, 1.0f},
    {12, 20, 3.0, 393.0, 1.0f},
};

// Rows read by the end rule: up to the first row with a zero left or right time.
int usedRows(int p) {
  int k = 0;
  // The row bound is tested first, so a pattern that fills the whole table ends the loop without a
  // read past its last row. Only the times are looked at: a zero gain does not end a pattern.
  while (k < kPatternRows && c_Patterns[p][k][0] != 0.0 && c_Patterns[p][k][3] != 0.0) {
    ++k;
  }
  return k;
}

TEST(PatternTables, EveryPatternMatchesItsSummary) {
  for (const Summary& s : kSummaries) {
    SCOPED_TRACE(s.pattern);
    const int rows = usedRows(s.pattern);
    EXPECT_EQ(rows, s.rows);
    // Both start values lie outside the range of the times, so a pattern without rows would fail
    // the comparisons below.
    double shortest = 1e9, longest = 0.0;
    for (int k = 0; k < rows; ++k) {
      for (int c : {0, 3}) {
        shortest = std::min(shortest, c_Patterns[s.pattern][k][c]);
        longest = std::max(longest, c_Patterns[s.pattern][k][c]);
      }
    }
    EXPECT_EQ(shortest, s.shortestMs);  // exact: the figures are the stored literals
    EXPECT_EQ(longest, s.longestMs);
    EXPECT_EQ(c_PatternScaleFactor[s.pattern], s.scale);
  }
  // The scale table goes on past the last pattern, 12; these entries hold zero.
  for (int e = 13; e < 16; ++e) {
    EXPECT_EQ(c_PatternScaleFactor[e], 0.0f);
  }
}

TEST(PatternTables, UsedRowsStayInBounds) {
  for (int p = 0; p < kPatternCount; ++p) {
    for (int k = 0; k < usedRows(p); ++k) {
      SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << k);
      for (int side : {0, 3}) {
        // Each side is three columns in a row, so r[0] is the time, r[1] the gain and r[2] the pan
        // for either side.
        const double* r = &c_Patterns[p][k][side];
        // The limits 3.0 and 700.0 are the smallest and largest times in kSummaries.
        EXPECT_GE(r[0], 3.0);
        EXPECT_LE(r[0], 700.0);
        // Zero is a legal gain: row 4 of pattern 5 has it on both sides and still counts as used.
        EXPECT_GE(r[1], 0.0);
        EXPECT_LE(r[1], 8.0);
        EXPECT_GE(r[2], 0.0);
        // Only pattern 0's first right pan lies above 1.
        EXPECT_LE(r[2], (p == 0 && k == 0 && side == 3) ? 1.5 : 1.0);
      }
    }
  }
  EXPECT_EQ(c_Patterns[0][0][5], 1.5);
}

TEST(PatternTables, RowsBehindTheEndAreZero) {
  for (int p = 0; p < kPatternCount; ++p) {
    // Starts at the end row itself. For pattern 2 that is row 19; a full pattern skips the loop.
    for (int k = usedRows(p); k < kPatternRows; ++k) {
      for (int c = 0; c < kPatternColumns; ++c) {
        SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << k << " column " << c);
        // The end row of pattern 2 keeps a right pan of 0.3.
        const double expected = (p == 2 && k == 19 && c == 5) ? 0.3 : 0.0;
        EXPECT_EQ(c_Patterns[p][k][c], expected);
      }
    }
  }
}

TEST(PatternTables, PatternTwoIsNotSortedByTime) {
  // Matches the time on either side, so the checks do not say which channel holds it.
  const auto has = [](int row, double ms) {
    return c_Patterns[2][row][0] == ms || c_Patterns[2][row][3] == ms;
  };
  EXPECT_TRUE(has(16, 687.9));
  // Row 17 has a time below one in row 16, so the last used row cannot be taken as the longest.
  EXPECT_TRUE(has(17, 568.4));
  EXPECT_EQ(c_Patterns[2][19][0], 0.0);
}

struct FixedRow {
  int pattern, row;
  double v[6];
};

// Patterns 0, 5 and 7 are listed in full, pattern 8 only with its last two rows.
const FixedRow kFixedRows[] = {
    {0, 0, {5.0, 0.8, 0.3, 55.0, 0.8, 1.5}},        {0, 1, {150.0, 1.1, 0.2, 100.0, 0.9, 0.5}},
    {0, 2, {200.0, 0.9, 0.4, 230.0, 1.0, 0.6}},     {0, 3, {230.0, 1.0, 0.1, 290.0, 1.0, 0.7}},
    {0, 4, {320.0, 1.0, 0.0, 340.0, 1.1, 0.9}},     {0, 5, {390.0, 1.4, 1.0, 450.0, 1.0, 0.2}},
    {0, 6, {450.0, 1.0, 0.8, 495.0, 1.6, 0.0}},     {0, 7, {550.0, 1.0, 0.9, 600.0, 1.0, 0.4}},
    {0, 8, {580.0, 1.0, 0.2, 620.0, 0.9, 0.3}},     {0, 9, {610.0, 1.3, 0.1, 670.0, 1.0, 0.6}},
    {0, 10, {630.0, 1.0, 0.7, 690.0, 1.1, 0.7}},    {0, 11, {640.0, 1.1, 0.3, 700.0, 1.6, 0.8}},
    {5, 0, {12.8, 1.2, 0.0, 12.8, 1.2, 1.0}},       {5, 1, {58.7, 0.7, 0.0, 57.3, 0.7, 1.0}},
    {5, 2, {147.5, 0.6, 0.0, 128.6, 0.6, 1.0}},     {5, 3, {207.6, 0.5, 0.0, 183.8, 0.5, 1.0}},
    {5, 4, {364.9, 0.0, 0.0, 391.4, 0.0, 1.0}},     {5, 5, {450.2, 0.1, 0.2, 461.3, 0.1, 0.8}},
    {5, 6, {480.9, 0.2, 0.3, 501.9, 0.2, 0.7}},     {5, 7, {519.4, 0.3, 0.4, 565.5, 0.3, 0.6}},
    {7, 0, {4.0, 1.6, 0.0, 5.0, 1.8, 1.0}},         {8, 14, {501.0, 8.0, 0.0, 503.0, 8.0, 1.0}},
    {8, 15, {506.0, 6.5, 1.0, 508.0, 6.5, 0.0}},
};

TEST(PatternTables, FixedRowsStandAsGiven) {
  for (const FixedRow& f : kFixedRows) {
    for (int c = 0; c < kPatternColumns; ++c) {
      SCOPED_TRACE(testing::Message() << "pattern " << f.pattern << " row " << f.row << " column " << c);
      EXPECT_EQ(c_Patterns[f.pattern][f.row][c], f.v[c]);
    }
  }
}

TEST(PatternTables, PatternTwelveFollowsItsRule) {
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    const bool even = k % 2 == 0;
    // Left and right times interleave 10 ms apart. Row 19 gives 383 and 393, the latter being the
    // pattern's longest time in kSummaries.
    EXPECT_EQ(c_Patterns[12][k][0], 3.0 + 20.0 * k);
    EXPECT_EQ(c_Patterns[12][k][1], 0.8);
    // The pans swap sides on every row.
    EXPECT_EQ(c_Patterns[12][k][2], even ? 0.0 : 1.0);
    EXPECT_EQ(c_Patterns[12][k][3], 13.0 + 20.0 * k);
    EXPECT_EQ(c_Patterns[12][k][4], 0.8);
    EXPECT_EQ(c_Patterns[12][k][5], even ? 1.0 : 0.0);
  }
}

// Pattern 8 carries the largest gains of all patterns.
TEST(PatternTables, SlapBackHoldsTheLargestGain) {
  double largest = 0.0;
  int where = -1;
  for (int p = 0; p < kPatternCount; ++p) {
    for (int k = 0; k < usedRows(p); ++k) {
      for (int c : {1, 4}) {
        // The strict comparison keeps the first pattern that reaches the maximum, so an equal gain
        // in a later pattern would go unnoticed here.
        if (c_Patterns[p][k][c] > largest) {
          largest = c_Patterns[p][k][c];
          where = p;
        }
      }
    }
  }
  EXPECT_EQ(largest, 8.0);
  EXPECT_EQ(where, 8);
}

}  // namespace
