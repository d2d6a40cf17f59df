/*
 * Replaces the global allocation operators and, for each thread, counts allocations and can make a
 * chosen one fail. The new operators go through allocate or allocateAligned, which count first,
 * then check for an armed failure, then ask the C library for memory. The scope classes only set,
 * read and restore the thread-local state those two functions use.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local std::size_t tAllocations = 0;
// Allocations left before the armed failure (0: none armed).
thread_local std::size_t tFailIn = 0;
thread_local bool tFailed = false;

void failIfArmed() {
  if (tFailIn == 0) return;
  // Armed with 2, the first call leaves 1 and passes, the second reaches 0 and throws. Zero also
  // means disarmed, so later allocations succeed.
  if (--tFailIn == 0) {
    tFailed = true;
    throw std::bad_alloc();
  }
}

void* allocate(std::size_t size) {
  if (tCounting) ++tAllocations;
  failIfArmed();
  // malloc(0) may return null, which would be taken for exhausted memory.
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler must free memory, change the handler or throw; otherwise the loop goes on
    // retrying.
    handler();
  }
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  if (tCounting) ++tAllocations;
  failIfArmed();
  std::size_t a = static_cast<std::size_t>(align);
  if (a < sizeof(void*)) a = sizeof(void*);
  // aligned_alloc wants a multiple of the alignment: size 20 at 16 gives 35 / 16 * 16 = 32. Size 0
  // gives 0 and is raised to one unit below.
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  for (;;) {
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Turns the armed failure into null too, since an exception leaving a noexcept function would
  // terminate the program.
  try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// free() releases memory from both malloc and aligned_alloc, so all delete forms can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace qvtest {

// Remembers the running total instead of zeroing it, so an enclosing scope keeps its own count.
ScopedAllocationCounter::ScopedAllocationCounter() : start_(tAllocations), wasCounting_(tCounting) {
  tCounting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() { tCounting = wasCounting_; }

std::size_t ScopedAllocationCounter::count() const { return tAllocations - start_; }

ScopedAllocationFailure::ScopedAllocationFailure(std::size_t nth) : previous_(tFailIn) {
  tFailed = false;
  tFailIn = nth;
}

// Puts back an outer scope's countdown where it stood; allocations made inside this scope did not
// use it up.
ScopedAllocationFailure::~ScopedAllocationFailure() { tFailIn = previous_; }

bool ScopedAllocationFailure::failed() const { return tFailed; }

}  // namespace qvtest
