#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace Quenvale {

// A reference-counted list of names shared by Indexed displays. The creator
// holds the first reference; every holder releases its own with Forget, and
// the container deletes itself when the last reference goes. The count is
// atomic, so programs may be copied and destroyed on different threads.
class CIndexedStringContainer {
 public:
  // Copies count names in order (a null entry becomes an empty name); with no
  // names it holds the single name "Dummy".
  CIndexedStringContainer(char const* const* names, long count);
  CIndexedStringContainer(CIndexedStringContainer const&) = delete;
  CIndexedStringContainer& operator=(CIndexedStringContainer const&) = delete;

  // Adds one reference.
  void Retain();
  // Releases one reference; the last one deletes the container.
  void Forget();

  long GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }
  long GetCount() const { return static_cast<long>(m_Names.size()); }
  // Name i; an index below 0 gives the first name, one past the end the last.
  std::string const& GetName(long index) const;

 private:
  ~CIndexedStringContainer() = default;  // only Forget deletes

  std::vector<std::string> m_Names;
  std::atomic<long> m_RefCount{1};
};

}  // namespace Quenvale
