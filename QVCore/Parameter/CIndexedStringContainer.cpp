/*
 * Holds a list of names that lives as long as its count of references. Each Retain needs one
 * matching Forget, and a holder must not touch the object after its own Forget.
 */
#include "CIndexedStringContainer.h"

namespace Quenvale {

CIndexedStringContainer::CIndexedStringContainer(char const* const* names, long count) {
  if (names != nullptr && count > 0) {
    m_Names.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) m_Names.emplace_back(names[i] != nullptr ? names[i] : "");
  }
  // The list is never empty, so GetName can use front and back without a test.
  if (m_Names.empty()) m_Names.emplace_back("Dummy");
}

void CIndexedStringContainer::Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

void CIndexedStringContainer::Forget() {
  // Exactly one release sees the count go from 1 to 0 and deletes.
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

std::string const& CIndexedStringContainer::GetName(long index) const {
  if (index < 0) return m_Names.front();
  if (index >= GetCount()) return m_Names.back();
  return m_Names[static_cast<std::size_t>(index)];
}

}  // namespace Quenvale
