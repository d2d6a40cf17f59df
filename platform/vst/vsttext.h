// Texts handed to the host: the effect writes into a buffer of the plug-in's
// own, and at most `limit` characters and the NUL reach the host's buffer,
// whatever the effect wrote.
#pragma once

#include <cstddef>
#include <cstring>

#include "aeffect.h"

namespace vsttext {

constexpr std::size_t kBufferSize = 1024;
// Longest texts of each kind that reach the host.
constexpr std::size_t kNameLimit = 24;
constexpr std::size_t kLabelLimit = 8;
constexpr std::size_t kDisplayLimit = 64;

template <typename Fill>
VstIntPtr copyOut(void* ptr, std::size_t limit, Fill&& fill) {
  if (!ptr) return 0;
  char text[kBufferSize] = {};
  VstIntPtr result = fill(text);
  text[kBufferSize - 1] = 0;
  std::size_t n = ::strnlen(text, limit);
  std::memcpy(ptr, text, n);
  static_cast<char*>(ptr)[n] = 0;
  return result;
}

}  // namespace vsttext
