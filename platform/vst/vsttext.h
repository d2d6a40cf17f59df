// Texts handed to the host: the effect writes into a buffer of the plug-in's
// own, and at most `limit` characters and the NUL reach the host's buffer,
// whatever the effect wrote.
#pragma once

#include <cstddef>
#include <cstring>

#include "aeffect.h"

namespace vsttext {

constexpr std::size_t kBufferSize = 1024;
// Longest texts of each kind that reach the host, in bytes before the NUL.
// Program and parameter names and labels: the interface's lengths, for
// which hosts give the NUL a byte of its own. Display texts: 64 bytes with
// the NUL, what a generous host gives (far above the nominal 8). Effect
// name, vendor and product: the interface's lengths with the NUL.
constexpr std::size_t kNameLimit = 24;
constexpr std::size_t kLabelLimit = 8;
constexpr std::size_t kDisplayLimit = 64 - 1;
constexpr std::size_t kEffectNameLimit = kVstMaxEffectNameLen - 1;
constexpr std::size_t kVendorLimit = kVstMaxVendorStrLen - 1;
constexpr std::size_t kProductLimit = kVstMaxProductStrLen - 1;

template <typename Fill>
VstIntPtr copyOut(void* ptr, std::size_t limit, Fill&& fill) {
  if (!ptr) return 0;
  char text[kBufferSize] = {};
  VstIntPtr result = fill(text);
  text[kBufferSize - 1] = 0;
  std::size_t n = ::strnlen(text, limit);
  // A cut never ends inside a UTF-8 sequence.
  if (text[n] != 0)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  std::memcpy(ptr, text, n);
  static_cast<char*>(ptr)[n] = 0;
  return result;
}

}  // namespace vsttext
