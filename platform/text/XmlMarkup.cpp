#include "XmlMarkup.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace qvxml {

namespace {

// The check follows TinyXML's own reading of each item (where an item ends, what
// starts an element), so that the depth it counts is the depth TinyXML's
// recursive parser reaches; whatever it cannot follow exactly, it refuses.

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// TinyXML takes every byte from 127 up as a letter.
bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }
bool IsNameChar(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

class CMarkupScanner {
 public:
  CMarkupScanner(char const* text, std::size_t n, MarkupBounds const& bounds)
      : m_Text(reinterpret_cast<unsigned char const*>(text)), m_Size(n), m_Bounds(bounds) {}

  bool Run() {
    // TinyXML skips a UTF-8 byte-order mark when it reads UTF-8.
    if (m_Bounds.byteOrderMark && StartsWith("\xEF\xBB\xBF")) m_Pos = 3;
    while (m_Pos < m_Size) {
      unsigned char const c = m_Text[m_Pos];
      if (c == 0) return false;
      if (c != '<') {
        if (m_Open.empty() && !IsSpace(c)) return false;  // text outside the elements
        ++m_Pos;
        continue;
      }
      if (++m_Nodes > m_Bounds.maxItems) return false;
      if (!Item()) return false;
    }
    return m_Open.empty();
  }

 private:
  bool StartsWith(char const* s, bool ignoreCase = false) const {
    std::size_t const n = std::strlen(s);
    if (m_Size - m_Pos < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char a = m_Text[m_Pos + i], b = static_cast<unsigned char>(s[i]);
      if (ignoreCase) {
        a = static_cast<unsigned char>(std::tolower(a));
        b = static_cast<unsigned char>(std::tolower(b));
      }
      if (a != b) return false;
    }
    return true;
  }
  // Moves past the first occurrence of s at or after m_Pos.
  bool SkipPast(char const* s) {
    std::size_t const n = std::strlen(s);
    for (std::size_t i = m_Pos; i + n <= m_Size; ++i) {
      if (std::memcmp(m_Text + i, s, n) == 0) {
        m_Pos = i + n;
        return true;
      }
    }
    return false;
  }
  bool SkipSpace() {
    std::size_t const start = m_Pos;
    while (m_Pos < m_Size && IsSpace(m_Text[m_Pos])) ++m_Pos;
    return m_Pos != start;
  }
  bool ReadName(std::size_t* start, std::size_t* length) {
    *start = m_Pos;
    *length = 0;
    if (m_Pos >= m_Size || !IsNameStart(m_Text[m_Pos])) return false;
    while (m_Pos < m_Size && IsNameChar(m_Text[m_Pos])) ++m_Pos;
    *length = m_Pos - *start;
    return true;
  }
  // name ws* '=' ws* quoted value. In a declaration the value may hold no
  // quote, '<', '>', '=' or white space (TinyXML reads a declaration's items
  // by white space).
  bool Attribute(bool declaration) {
    std::size_t start, length;
    if (!ReadName(&start, &length)) return false;
    SkipSpace();
    if (m_Pos >= m_Size || m_Text[m_Pos] != '=') return false;
    ++m_Pos;
    SkipSpace();
    if (m_Pos >= m_Size) return false;
    unsigned char const quote = m_Text[m_Pos];
    if (quote != '"' && quote != '\'') return false;
    for (++m_Pos; m_Pos < m_Size && m_Text[m_Pos] != quote; ++m_Pos) {
      unsigned char const c = m_Text[m_Pos];
      if (declaration && (c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || IsSpace(c)))
        return false;
    }
    if (m_Pos >= m_Size) return false;
    ++m_Pos;
    return true;
  }

  bool Item() {
    if (StartsWith("<?xml", true)) {
      m_Pos += 5;
      for (;;) {
        bool const space = SkipSpace();
        if (StartsWith("?>")) {
          m_Pos += 2;
          return true;
        }
        if (!space || !Attribute(true)) return false;
      }
    }
    if (StartsWith("<!--")) {
      m_Pos += 4;
      return SkipPast("-->");
    }
    if (StartsWith("<![CDATA[")) {
      if (m_Open.empty()) return false;
      m_Pos += 9;
      return SkipPast("]]>");
    }
    if (StartsWith("</")) {
      if (m_Open.empty()) return false;
      m_Pos += 2;
      std::size_t start, length;
      if (!ReadName(&start, &length)) return false;
      auto const& open = m_Open.back();
      if (length != open.second || std::memcmp(m_Text + start, m_Text + open.first, length) != 0)
        return false;
      SkipSpace();
      if (m_Pos >= m_Size || m_Text[m_Pos] != '>') return false;
      ++m_Pos;
      m_Open.pop_back();
      return true;
    }
    if (m_Pos + 1 < m_Size && IsNameStart(m_Text[m_Pos + 1])) {
      ++m_Pos;
      std::size_t start = m_Pos, length = 0;
      ReadName(&start, &length);
      if (int(m_Open.size()) + 1 > m_Bounds.maxDepth) return false;
      for (int attributes = 0;;) {
        bool const space = SkipSpace();
        if (m_Pos >= m_Size) return false;
        if (m_Text[m_Pos] == '/') {
          if (m_Pos + 1 >= m_Size || m_Text[m_Pos + 1] != '>') return false;
          m_Pos += 2;
          return true;  // an empty element
        }
        if (m_Text[m_Pos] == '>') {
          ++m_Pos;
          m_Open.emplace_back(start, length);
          return true;
        }
        if (!space || ++attributes > m_Bounds.maxAttributes || !Attribute(false)) return false;
      }
    }
    // Any other "<!", "<?" or '<' item: TinyXML reads it up to the first '>'.
    ++m_Pos;
    return SkipPast(">");
  }

  unsigned char const* m_Text;
  std::size_t m_Size;
  MarkupBounds m_Bounds;
  std::size_t m_Pos = 0;
  int m_Nodes = 0;
  std::vector<std::pair<std::size_t, std::size_t>> m_Open;  // start and length of each open name
};

}  // namespace

bool CheckMarkup(char const* text, std::size_t n, MarkupBounds const& bounds) {
  if (!text || n > bounds.maxSize) return false;
  return CMarkupScanner(text, n, bounds).Run();
}

}  // namespace qvxml
