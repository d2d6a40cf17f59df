/*
 * Checks a tagged value whose type code decides how its bytes are read, converted and printed.
 * Small helpers build values for codes with no maker used here, and a table runs each through the
 * int, float and bool conversions. Further tests cover NaN, text output and assignment.
 */
#include "AutoType.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Zeroes the whole object first, so the value bytes that a shorter type leaves unset are defined.
AutoType Make(int code) {
  AutoType a;
  std::memset(&a, 0, sizeof a);
  a.type = code;
  return a;
}

std::string Text(AutoType const& a) {
  std::ostringstream os;
  os << a;
  return os.str();
}

struct Conversion {
  const char* what;
  AutoType value;
  int asInt;
  float asFloat;
  bool asBool;
};

AutoType Char(signed char v) { AutoType a = Make(1); a.value.c = v; return a; }
AutoType UChar(unsigned char v) { AutoType a = Make(2); a.value.uc = v; return a; }
AutoType UInt(uint32_t v) { AutoType a = Make(4); a.value.ui = v; return a; }
AutoType ULong(uint64_t v) { AutoType a = Make(6); a.value.ul = v; return a; }
// Copies the raw byte, because assigning 2 to a bool would turn it into 1 and the lowest-bit rule
// could not be tested.
AutoType BoolByte(unsigned char byte) { AutoType a = Make(9); std::memcpy(&a.value, &byte, 1); return a; }

TEST(AutoType, ConvertsEveryCodeByItsRule) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  Conversion const cases[] = {
      {"float 2.9", AutoType::MakeFloat(2.9f), 2, 2.9f, true},
      {"float -2.9", AutoType::MakeFloat(-2.9f), -2, -2.9f, true},
      {"double 7.99", AutoType::MakeDouble(7.99), 7, 7.99f, true},
      {"unsigned 2^32-1", UInt(0xFFFFFFFFu), -1, 4294967296.0f, true},
      {"long 2^32+1", AutoType::MakeLong((int64_t(1) << 32) + 1), 1, 4294967296.0f, true},
      {"unsigned long 2^64-1", ULong(~uint64_t(0)), -1, 18446744073709551616.0f, true},
      {"char -1", Char(-1), -1, -1.0f, true},
      {"unsigned char 255", UChar(255), 255, 255.0f, true},
      {"int 0", AutoType::MakeInt(0), 0, 0.0f, false},
      {"float -0.0", AutoType::MakeFloat(-0.0f), 0, -0.0f, false},
      {"bool byte 1", BoolByte(1), 1, 1.0f, true},
      {"bool byte 2 (only the lowest bit counts)", BoolByte(2), 0, 0.0f, false},
      {"bool byte 3", BoolByte(3), 1, 1.0f, true},
      {"empty code 0", Make(0), 0, 0.0f, false},
      {"empty code 10", Make(10), 0, 0.0f, false},
      // Outside the int range: saturated, NaN gives 0 (always a defined int).
      {"float 1e10", AutoType::MakeFloat(1e10f), INT_MAX, 1e10f, true},
      {"double -1e300", AutoType::MakeDouble(-1e300), INT_MIN, -std::numeric_limits<float>::infinity(), true},
  };
  // Floating values are cut toward zero, so -2.9 gives -2. Wide integers keep their low 32 bits,
  // so 2^32 + 1 gives 1, while as a float it rounds to 2^32.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.asInt, c.value.ConvertToInt());
    EXPECT_EQ(c.asFloat, c.value.ConvertToFloat());
    EXPECT_EQ(c.asBool, c.value.ConvertToBool());
  }
  // Kept out of the table because NaN never equals itself, so the float comparison would fail. It
  // converts to true since it is not equal to zero.
  AutoType const n = AutoType::MakeFloat(nan);
  EXPECT_TRUE(n.ConvertToBool());
  EXPECT_EQ(0, n.ConvertToInt());
  EXPECT_TRUE(std::isnan(n.ConvertToFloat()));
  EXPECT_FALSE(n.IsFinite());
  EXPECT_FALSE(AutoType::MakeDouble(HUGE_VAL).IsFinite());
  EXPECT_TRUE(AutoType::MakeInt(INT_MAX).IsFinite());
}

TEST(AutoType, WritesTextByCode) {
  // Both char codes print as a character, not as the number 65.
  EXPECT_EQ("A", Text(Char(65)));
  EXPECT_EQ("A", Text(UChar(65)));
  EXPECT_EQ("-42", Text(AutoType::MakeInt(-42)));
  EXPECT_EQ("4294967295", Text(UInt(0xFFFFFFFFu)));
  EXPECT_EQ("-5000000000", Text(AutoType::MakeLong(-5000000000LL)));
  EXPECT_EQ("18446744073709551615", Text(ULong(~uint64_t(0))));
  // Printed as 0.6, without the extra digits the nearest float would show at full precision.
  EXPECT_EQ("0.6", Text(AutoType::MakeFloat(0.6f)));
  EXPECT_EQ("1.8", Text(AutoType::MakeFloat(1.8f)));
  EXPECT_EQ("7.99", Text(AutoType::MakeDouble(7.99)));
  EXPECT_EQ("1", Text(AutoType::MakeBool(true)));
  EXPECT_EQ("0", Text(BoolByte(2)));
  EXPECT_EQ("", Text(Make(0)));
  EXPECT_EQ("", Text(Make(10)));
}

TEST(AutoType, AssignmentCopiesCodeAndAllBytes) {
  AutoType a = AutoType::MakeDouble(1234.5678);
  // Self-assignment goes through a reference and must leave both code and value as they were.
  AutoType& self = a;
  a = self;
  EXPECT_EQ(AutoType::kDouble, a.type);
  EXPECT_EQ(1234.5678, a.value.d);

  AutoType b = AutoType::MakeInt(7);
  b = a;
  EXPECT_EQ(AutoType::kDouble, b.type);
  // Compares all eight bytes, since b held a shorter int before and a copy sized by its old type
  // would leave part of the double behind.
  EXPECT_EQ(0, std::memcmp(&a.value, &b.value, 8));
}

}  // namespace
