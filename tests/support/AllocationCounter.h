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

// While the scope is open, the nth global operator new of this thread (1 is
// the next one) throws std::bad_alloc; the nothrow forms answer null. Counts
// only inside the scope; failed() tells whether the failure happened.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(std::size_t nth);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

  bool failed() const;

 private:
  std::size_t previous_;
};

}  // namespace qvtest
