// The reflection list record: its fixed size and the append rule.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ReflectionStruct.h"

namespace {

using Quenvale::NRV_Reverb::ReflectionStruct;

TEST(ReflectionStruct, LayoutIsFixed) {
  EXPECT_EQ(sizeof(ReflectionStruct), 328u);
  EXPECT_EQ(offsetof(ReflectionStruct, entries), 0u);
  EXPECT_EQ(offsetof(ReflectionStruct, count), 320u);
  EXPECT_EQ(sizeof(ReflectionStruct::Entry), 8u);
}

// A list placed between two guard areas, to see writes outside it.
struct Guarded {
  unsigned char before[64];
  ReflectionStruct list;
  unsigned char after[64];
};

struct AppendCase {
  std::int64_t start;
  int appends;
  int firstWritten;  // entry index of the first stored reflection; -1 for none
  int lastWritten;
  int firstReflection;  // number of the reflection stored at firstWritten
  std::int64_t end;
};

const AppendCase kAppendCases[] = {
    {0, 24, 0, 23, 0, 24},    // fits
    {0, 40, 0, 39, 0, 40},    // fills every entry
    {0, 45, 0, 39, 0, 45},    // the count runs past 40
    {30, 40, 30, 39, 0, 70},  // starts at 30: entries 30 to 39, count 70
    {40, 5, -1, -1, 0, 45},   // full: nothing stored
    {-3, 24, 0, 20, 3, 21},   // negative: nothing before the array, stores from count 0 on
    {-100, 24, -1, -1, 0, -76},
};

TEST(ReflectionStruct, AppendStoresOnlyInsideTheArray) {
  for (const AppendCase& c : kAppendCases) {
    SCOPED_TRACE(c.start);
    Guarded g;
    std::memset(&g, 0xA5, sizeof g);
    g.list.count = c.start;
    for (int r = 0; r < c.appends; ++r) {
      g.list.append(static_cast<float>(r), static_cast<float>(100 + r));
    }
    EXPECT_EQ(g.list.count, c.end);
    for (unsigned char b : g.before) ASSERT_EQ(b, 0xA5);
    for (unsigned char b : g.after) ASSERT_EQ(b, 0xA5);
    for (int e = 0; e < ReflectionStruct::kMaxEntries; ++e) {
      const bool written = c.firstWritten >= 0 && e >= c.firstWritten && e <= c.lastWritten;
      unsigned char raw[sizeof(ReflectionStruct::Entry)];
      std::memcpy(raw, &g.list.entries[e], sizeof raw);
      if (written) {
        const int r = c.firstReflection + (e - c.firstWritten);
        EXPECT_EQ(g.list.entries[e].timeMs, static_cast<float>(r)) << e;
        EXPECT_EQ(g.list.entries[e].gain, static_cast<float>(100 + r)) << e;
      } else {
        for (unsigned char b : raw) ASSERT_EQ(b, 0xA5) << "entry " << e;
      }
    }
  }
}

TEST(ReflectionStruct, StoredCountIsClamped) {
  ReflectionStruct list{};
  const std::int64_t counts[] = {-5, 0, 17, 40, 70};
  const int stored[] = {0, 0, 17, 40, 40};
  for (int i = 0; i < 5; ++i) {
    list.count = counts[i];
    EXPECT_EQ(list.storedCount(), stored[i]);
  }
}

TEST(ReflectionStruct, CountDoesNotOverflow) {
  ReflectionStruct list{};
  list.count = INT64_MAX;
  list.append(1.0f, 1.0f);
  EXPECT_EQ(list.count, INT64_MAX);
}

}  // namespace
