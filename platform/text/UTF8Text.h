// UTF-8 checks and repairs shared by every layer that hands text on: the
// drawing layer (always valid text), the property lists and the preference
// file (TinyXML must never see malformed sequences).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvutf8 {

// True when the bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF). Noncharacters are well-formed: stored
// texts keep them.
bool IsValidUTF8(const char* text, std::size_t length);
inline bool IsValidUTF8(const std::string& text) { return IsValidUTF8(text.data(), text.size()); }
// Text fit to be shown: every byte that does not start a well-formed
// sequence becomes U+FFFD, and so does every noncharacter (U+FDD0 to U+FDEF,
// U+FFFE and U+FFFF of every plane), which cairo refuses to draw.
std::string MakeValidUTF8(const std::string& text);
// Appends the UTF-8 form of a code point (invalid ones as U+FFFD).
void AppendUTF8(std::string& out, int32_t codePoint);
// Removes the last whole character of a valid UTF-8 text.
void RemoveLastUTF8Character(std::string& text);

}  // namespace qvutf8
