/*
 * Checks, repairs, builds and trims UTF-8 text. The check and the repair step through the bytes
 * with one shared sequence reader, whose answer of 0 marks a malformed spot; the repair also
 * replaces noncharacters, which the check accepts. Lengths are explicit, so a NUL byte counts as
 * an ordinary character.
 */
#include "UTF8Text.h"

#include <cstdint>

namespace qvutf8 {

namespace {

// Length of the well-formed sequence starting at i, or 0 (RFC 3629 rules:
// no overlong forms, no surrogates, nothing above U+10FFFF).
size_t sequenceLength(const char* s, size_t n, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  // The bound is tested before the byte, so a sequence cut off by the end of the text counts as
  // malformed and nothing past it is read.
  auto cont = [&](size_t k) { return k < n && (b(k) & 0xC0) == 0x80; };
  // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (i + 1 >= n) return 0;
    const uint8_t c1 = b(i + 1);
    // E0 with a second byte below A0 would be overlong (under U+0800); ED with one above 9F would
    // be a surrogate.
    if (c == 0xE0 && c1 < 0xA0) return 0;
    if (c == 0xED && c1 > 0x9F) return 0;
    return cont(i + 1) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (i + 1 >= n) return 0;
    const uint8_t c1 = b(i + 1);
    // F0 8F would stay below U+10000, and F4 90 would begin at U+110000.
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 > 0x8F) return 0;
    return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

// The code point of the well-formed sequence of len bytes at s.
uint32_t codePointOf(const char* s, size_t len) {
  const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(s[k])); };
  if (len == 1) return b(0);
  if (len == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
  if (len == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// The 66 code points Unicode keeps out of text: U+FDD0 to U+FDEF and the
// last two of every plane (U+FFFE, U+FFFF, U+1FFFE, ... U+10FFFF).
bool isNoncharacter(uint32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }

}  // namespace

bool IsValidUTF8(const char* text, size_t length) {
  if (!text) return length == 0;
  for (size_t i = 0; i < length;) {
    const size_t len = sequenceLength(text, length, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string MakeValidUTF8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = sequenceLength(text.data(), text.size(), i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is passed, so E2 82 followed by 'A' becomes two replacements and keeps the
      // 'A'.
      ++i;
    } else if (len >= 3 && isNoncharacter(codePointOf(text.data() + i, len))) {
      out += "\xEF\xBF\xBD";
      i += len;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

void AppendUTF8(std::string& out, int32_t cp) {
  if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  const uint32_t c = static_cast<uint32_t>(cp);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void RemoveLastUTF8Character(std::string& text) {
  if (text.empty()) return;
  // Backs over continuation bytes to the lead byte, so E2 82 AC goes as a whole; index 0 ends the
  // search in any case.
  size_t i = text.size() - 1;
  while (i > 0 && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
}

}  // namespace qvutf8
