/*
 * Reads a type-coded union value back as int, float or bool, builds such values from plain ones
 * and prints them. The readers switch on the code and touch the union member that belongs to it,
 * so code and member must be set together. A code without a case reads as zero or false and prints
 * nothing.
 */
#include "AutoType.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>
#include <type_traits>

namespace {

// Only the lowest bit of a bool's byte counts; the byte is read as a byte so
// that any pattern written by a caller stays defined.
bool BoolBit(AutoType const& v) {
  unsigned char byte;
  std::memcpy(&byte, &v.value, 1);
  return (byte & 1u) != 0;
}

// Nearest float; beyond the float range an infinity of the same sign.
float DoubleToFloat(double d) {
  // The range is tested before the cast because casting a double beyond the float range is
  // undefined. 1e39 becomes infinity; a NaN fails both tests and stays a NaN through the cast.
  if (d > static_cast<double>(FLT_MAX)) return HUGE_VALF;
  if (d < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
  return static_cast<float>(d);
}

// Clears the whole object first, so that a maker storing a narrow member, such as the one-byte
// bool, does not start from indeterminate bytes.
AutoType Blank(int code) {
  AutoType a;
  std::memset(&a, 0, sizeof a);
  a.type = code;
  return a;
}

}  // namespace

int AutoType::ConvertToInt() const {
  switch (type) {
    case kChar: return value.c;
    case kUChar: return value.uc;
    case kInt: return value.i;
    // Integer codes keep the low 32 bits instead of saturating: the unsigned 4294967295 gives -1
    // and the 64-bit 4294967297 gives 1. The floating codes below saturate, so 3e9 gives
    // 2147483647.
    case kUInt: return static_cast<std::int32_t>(value.ui);
    case kLong: return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.l));
    case kULong: return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.ul));
    case kFloat: return Quenvale::SaturatingTruncToInt(value.f);
    case kDouble: return Quenvale::SaturatingTruncToInt(value.d);
    case kBool: return BoolBit(*this) ? 1 : 0;
    default: return 0;
  }
}

float AutoType::ConvertToFloat() const {
  switch (type) {
    case kChar: return value.c;
    case kUChar: return value.uc;
    case kInt: return static_cast<float>(value.i);
    case kUInt: return static_cast<float>(value.ui);
    case kLong: return static_cast<float>(value.l);
    case kULong: return static_cast<float>(value.ul);
    case kFloat: return value.f;
    case kDouble: return DoubleToFloat(value.d);
    case kBool: return BoolBit(*this) ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

bool AutoType::ConvertToBool() const {
  switch (type) {
    case kChar: return value.c != 0;
    case kUChar: return value.uc != 0;
    case kInt: return value.i != 0;
    case kUInt: return value.ui != 0;
    case kLong: return value.l != 0;
    case kULong: return value.ul != 0;
    // A NaN differs from zero and so reads as true; negative zero reads as false.
    case kFloat: return value.f != 0.0f;
    case kDouble: return value.d != 0.0;
    case kBool: return BoolBit(*this);
    default: return false;
  }
}

// Codes other than the two floating ones pass, the empty value included, so CParameter::SetData
// takes an empty value as 0 and clamps it.
bool AutoType::IsFinite() const {
  if (type == kFloat) return std::isfinite(value.f);
  if (type == kDouble) return std::isfinite(value.d);
  return true;
}

AutoType AutoType::MakeInt(int v) {
  AutoType a = Blank(kInt);
  a.value.i = v;
  return a;
}

AutoType AutoType::MakeFloat(float v) {
  AutoType a = Blank(kFloat);
  a.value.f = v;
  return a;
}

AutoType AutoType::MakeDouble(double v) {
  AutoType a = Blank(kDouble);
  a.value.d = v;
  return a;
}

AutoType AutoType::MakeBool(bool v) {
  AutoType a = Blank(kBool);
  a.value.b = v;
  return a;
}

AutoType AutoType::MakeLong(std::int64_t v) {
  AutoType a = Blank(kLong);
  a.value.l = v;
  return a;
}

std::ostream& operator<<(std::ostream& os, AutoType const& v) {
  switch (v.type) {
    // Both char codes print as a character, not as a number: 65 appears as A.
    case AutoType::kChar: os << static_cast<char>(v.value.c); break;
    case AutoType::kUChar: os << static_cast<char>(v.value.uc); break;
    case AutoType::kInt: os << v.value.i; break;
    case AutoType::kUInt: os << v.value.ui; break;
    case AutoType::kLong: os << v.value.l; break;
    case AutoType::kULong: os << v.value.ul; break;
    case AutoType::kFloat: os << static_cast<double>(v.value.f); break;
    case AutoType::kDouble: os << v.value.d; break;
    case AutoType::kBool: os << BoolBit(v); break;
    default: break;
  }
  return os;
}

// Blank and BoolBit work on raw bytes, which the language allows only for a trivially copyable
// type.
static_assert(std::is_trivially_copyable<AutoType>::value, "AutoType is copied byte for byte");
static_assert(sizeof(AutoType::value) == 8, "an 8-byte value");
