#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>

// A plain parameter value with its type code. The creator sets both fields
// directly (or uses one of the Make helpers); any code outside 1..9 is an
// empty value.
struct AutoType {
  static constexpr int kEmpty = 0;
  static constexpr int kChar = 1;
  static constexpr int kUChar = 2;
  static constexpr int kInt = 3;
  static constexpr int kUInt = 4;
  static constexpr int kLong = 5;
  static constexpr int kULong = 6;
  static constexpr int kFloat = 7;
  static constexpr int kDouble = 8;
  static constexpr int kBool = 9;

  std::int32_t type;
  union {
    signed char c;
    unsigned char uc;
    std::int32_t i;
    std::uint32_t ui;
    std::int64_t l;
    std::uint64_t ul;
    float f;
    double d;
    bool b;
  } value;

  AutoType() = default;
  AutoType(AutoType const&) = default;
  // Copies the code and all 8 value bytes.
  AutoType& operator=(AutoType const&) = default;

  int ConvertToInt() const;
  float ConvertToFloat() const;
  bool ConvertToBool() const;

  // False only for a float or double value that is NaN or infinite.
  bool IsFinite() const;

  static AutoType MakeInt(int v);
  static AutoType MakeFloat(float v);
  static AutoType MakeDouble(double v);
  static AutoType MakeBool(bool v);
  static AutoType MakeLong(std::int64_t v);
};

std::ostream& operator<<(std::ostream& os, AutoType const& v);

namespace Quenvale {

// x truncated toward zero, saturated to the range of int; NaN gives 0.
inline int SaturatingTruncToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

}  // namespace Quenvale
