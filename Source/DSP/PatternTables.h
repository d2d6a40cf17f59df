// Early-reflection patterns of the 13 room types.
#pragma once

// Room types with a pattern, indexed 0 to 12 like the room-type table.
constexpr int kPatternCount = 13;
// Reflection rows per pattern.
constexpr int kPatternRows = 20;
// Columns of a row: left time (ms at room scale 1.0), left gain, left pan,
// right time (ms), right gain, right pan. Pan 0 is fully left, 1 fully right.
constexpr int kPatternColumns = 6;

// Rows of every pattern. A pattern's rows end before the first row whose left
// or right time is 0.0, and after the last row at the latest; nothing behind
// the end is read. Rows are not sorted by time, and their order matters: the
// reflection level alternates its sign by row index.
extern const double c_Patterns[kPatternCount][kPatternRows][kPatternColumns];

// Scale of the gains handed to the reflection display, one per pattern;
// entries 13 to 15 are 0 and unused.
extern const float c_PatternScaleFactor[16];
