// Counts the global operator new calls made by the current thread while a
// counting scope is open. Linking qv_test_support replaces the global
// allocation functions of the test binary.
#pragma once

#include <cstddef>

namespace qvtest {

class ScopedAllocationCounter {
 public:
  ScopedAllocationCounter();
  ~ScopedAllocationCounter();
  ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
  ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

  // Allocations made by this thread since the scope opened.
  std::size_t count() const;

 private:
  std::size_t start_;
  bool wasCounting_;
};

}  // namespace qvtest
