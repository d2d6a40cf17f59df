#pragma once

#include <cstddef>
#include <string>

namespace Quenvale {

// The first maxBytes bytes of text, shortened further so that the cut never
// falls inside a UTF-8 sequence (hosts copy these texts into fixed buffers,
// so the limits count bytes).
inline std::string CutText(std::string const& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t n = maxBytes;
  // text[n] is the first byte dropped; while it continues a sequence, the
  // kept part would end inside that sequence.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  return text.substr(0, n);
}

// Text limits of parameters and programs.
constexpr std::size_t kParameterNameLimit = 24;
constexpr std::size_t kParameterLabelLimit = 8;
constexpr std::size_t kDisplayTextLimit = 64;
constexpr std::size_t kFormatLimit = 24;
constexpr std::size_t kPresetNameLimit = 512;

}  // namespace Quenvale
