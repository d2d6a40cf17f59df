// Room-type table of the reverb engine: one row per room type (the row index
// is the room type, 0 to 12), twelve values in the order of the fields below.
#pragma once

struct RevTypeRow {
  double combBasePerSize;           // comb base delay, ms per unit of room size
  double combBaseAtZero;            // comb base delay, ms at room size 0
  double combRatioPerSize;          // comb delay ratio per unit of room size
  double combRatioAtZero;           // comb delay ratio at room size 0
  double combPairsPerDensity;       // comb pairs per unit of density
  double combSeriesBase;            // base of the geometric comb-delay series
  double shortFactor;               // short-comb factor
  double allpassBasePerSize;        // allpass base delay, ms per unit of room size
  double allpassBaseAtZero;         // allpass base delay, ms at room size 0
  double allpassPairsAtFullDensity; // allpass pairs at full density (scaled by density squared)
  double unread;                    // kept with the table, not read by the engine
  double modFeedback;               // feedback level of the modulated delay
};

static_assert(sizeof(RevTypeRow) == 12 * sizeof(double), "a row is twelve values");

constexpr int kRevTypeCount = 13;

constexpr RevTypeRow c_RevTypeParams[kRevTypeCount] = {
    {22.7, 7.937, 2.32, 1.68, 21, 1.3, 0.4, 1.134, 1.134, 8, 227, 1},       // smooth
    {15, 6.8, 2, 1.5, 25, 2.6, 0, 1.8, 1.1, 2, 100, 0.5},                  // small
    {10, 15, 7.5, 1.5, 25, 1.5, 0.6, 3.04, 2, 3, 0, 0.9},                  // large
    {28, 7.8, 1.6, 1.5, 15, 2.6, 0.3, 1.8, 1.1, 4, 0, 0.5},                // medium
    {22, 10, 2.32, 1.68, 20, 1.5, 0.6, 2.134, 1.134, 6, 80, 0.9},          // strong
    {12, 10, 2, 1.4, 20, 1.5, 0.2, 2.134, 1.134, 2, 0, 0.9},               // fast
    {10, 15, 7.5, 1.5, 25, 1.5, 0, 4.04, 1, 8, 0, 0.9},                    // open
    {38, 7.8, 1.6, 1.5, 15, 2.6, 0.8, 1.8, 1.1, 4, 0, 0.5},                // wide
    {8, 20, 6, 1.2, 20, 1.1, 0.4, 2.8, 1, 10, 0, 0.9},                     // slap back
    {22, 20, 4, 1.4, 2, 1.5, 0.8, 2.134, 1.134, 2, 0, 0.8},                // dense
    {28, 20, 2.32, 1.68, 20, 0.5, 0.8, 1.134, 1.134, 1, 60, 0.2},          // impact
    {12, 10, 2, 2.4, 12, 1.5, 1, 2.1, 1.1, 1, 0, 0.2},                     // light
    {10, 9.5, 2.2, 2.1, 12, 1.1, 0, 1.8, 1, 6, 0, 0.9},                    // resonate
};

// The row of a room type; a type out of range reads the nearest row.
constexpr const RevTypeRow& RevTypeRowOf(int roomType) {
  return c_RevTypeParams[roomType < 0 ? 0 : roomType >= kRevTypeCount ? kRevTypeCount - 1 : roomType];
}
