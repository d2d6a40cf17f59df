// Text handed to the drawing layer is always valid UTF-8: every byte that
// does not start a well-formed sequence becomes U+FFFD.
#pragma once

#include <string>

namespace VSTGUI {

std::string MakeValidUTF8(const std::string& text);
bool IsValidUTF8(const std::string& text);
// Appends the UTF-8 form of a code point (invalid ones as U+FFFD).
void AppendUTF8(std::string& out, int32_t codePoint);
// Removes the last whole character of a valid UTF-8 text.
void RemoveLastUTF8Character(std::string& text);

}  // namespace VSTGUI
