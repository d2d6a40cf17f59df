// Basic scalar types and status codes of the platform services the product
// was written against, declared for this platform.
#pragma once

#include <cstdint>

typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef uint8_t UInt8;
typedef int64_t SInt64;
typedef uint64_t UInt64;
typedef float Float32;
typedef double Float64;
typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint32_t OSType;
typedef unsigned char Boolean;

constexpr OSStatus noErr = 0;
constexpr OSStatus paramErr = -50;
constexpr OSStatus memFullErr = -108;

// Four-character code as a 32-bit value, first character in the high byte.
constexpr OSType FourCharCode(const char (&c)[5]) {
  return (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) |
         (OSType(UInt8(c[2])) << 8) | OSType(UInt8(c[3]));
}
