// A bounded check of XML text before TinyXML parses it. TinyXML's parser
// recurses once per nested element and has no limit of its own, so a deeply
// nested text (a few hundred KB of start tags) overflows the stack; every
// XML text the product parses is checked here first, within bounds of size,
// nesting, items and attributes that suit what it reads.
#pragma once

#include <cstddef>

namespace qvxml {

struct MarkupBounds {
  std::size_t maxSize;  // bytes
  int maxDepth;         // nested elements
  int maxItems;         // markup items ('<' ... '>')
  int maxAttributes;    // per element
  bool byteOrderMark;   // a leading UTF-8 byte-order mark is allowed (UTF-8 readers)
};

// True when the text (n bytes, no NUL among them) stays within the bounds
// and uses only markup that TinyXML reads as the check does: elements with
// quoted attributes, matching end tags, comments, CDATA sections, an XML
// declaration with plain quoted values, and other "<!...>" or "<?...>" items
// without a '>' inside; no text outside the elements.
bool CheckMarkup(char const* text, std::size_t n, MarkupBounds const& bounds);

}  // namespace qvxml
