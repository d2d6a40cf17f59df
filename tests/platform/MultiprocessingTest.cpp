#include "Multiprocessing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AllocationCounter.h"

namespace {

struct Region {
  MPCriticalRegionID id = nullptr;
  Region() { EXPECT_EQ(noErr, MPCreateCriticalRegion(&id)); }
  ~Region() { MPDeleteCriticalRegion(id); }
};

// Holds the region on another thread until released.
class Holder {
 public:
  explicit Holder(MPCriticalRegionID id) : thread_([this, id] {
      MPEnterCriticalRegion(id, kDurationForever);
      held_ = true;
      while (!release_) std::this_thread::yield();
      MPExitCriticalRegion(id);
    }) {
    while (!held_) std::this_thread::yield();
  }
  ~Holder() {
    release_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

TEST(CriticalRegion, IsRecursiveForItsOwner) {
  Region r;
  ASSERT_EQ(noErr, MPEnterCriticalRegion(r.id, kDurationForever));
  EXPECT_EQ(noErr, MPEnterCriticalRegion(r.id, kDurationImmediate));
  EXPECT_EQ(noErr, MPEnterCriticalRegion(r.id, 5));
  EXPECT_EQ(noErr, MPExitCriticalRegion(r.id));
  EXPECT_EQ(noErr, MPExitCriticalRegion(r.id));
  EXPECT_EQ(noErr, MPExitCriticalRegion(r.id));
}

TEST(CriticalRegion, ImmediateTryNeverWaitsWhileAnotherThreadHolds) {
  Region r;
  Holder h(r.id);
  MPResetThreadRegionStats();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(kMPTimeoutErr, MPEnterCriticalRegion(r.id, kDurationImmediate));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  auto s = MPGetThreadRegionStats();
  EXPECT_EQ(1u, s.tries);
  EXPECT_EQ(1u, s.busyTries);
  EXPECT_EQ(0u, s.waitingEnters);
}

TEST(CriticalRegion, TimedEnterGivesUpAndForeverWaits) {
  Region r;
  {
    Holder h(r.id);
    MPResetThreadRegionStats();
    EXPECT_EQ(kMPTimeoutErr, MPEnterCriticalRegion(r.id, 20));
    auto s = MPGetThreadRegionStats();
    EXPECT_EQ(1u, s.waitingEnters);
    EXPECT_EQ(1u, s.blockedEnters);
  }
  EXPECT_EQ(noErr, MPEnterCriticalRegion(r.id, kDurationForever));
  EXPECT_EQ(noErr, MPExitCriticalRegion(r.id));
}

TEST(CriticalRegion, SerializesWritersAcrossThreads) {
  Region r;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      MPEnterCriticalRegion(r.id, kDurationForever);
      ++counter;
      MPExitCriticalRegion(r.id);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(40000, counter);
}

TEST(CriticalRegion, EnterAndTryDoNotAllocate) {
  Region r;
  qvtest::ScopedAllocationCounter allocations;
  MPEnterCriticalRegion(r.id, kDurationImmediate);
  MPExitCriticalRegion(r.id);
  MPEnterCriticalRegion(r.id, kDurationForever);
  MPExitCriticalRegion(r.id);
  EXPECT_EQ(0u, allocations.count());
}

TEST(CriticalRegion, NullArgumentsAreRefused) {
  EXPECT_EQ(paramErr, MPCreateCriticalRegion(nullptr));
  EXPECT_EQ(kMPInvalidIDErr, MPEnterCriticalRegion(nullptr, kDurationImmediate));
  EXPECT_EQ(kMPInvalidIDErr, MPExitCriticalRegion(nullptr));
  EXPECT_EQ(kMPInvalidIDErr, MPDeleteCriticalRegion(nullptr));
}

}  // namespace
