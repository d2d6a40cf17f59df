/*
 * Exercises a recursive critical region from one thread and from two: an immediate try, a timed
 * wait, an endless wait, null arguments, and enters that must not allocate. In the contention
 * tests a helper thread owns the region while the test thread enters, and the counters, reset just
 * before that enter, tell whether it was a try, had to wait or really blocked. Atomic flags order
 * the threads.
 */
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
  // Spins until the new thread owns the region, so once a Holder exists an enter from the test
  // thread is certain to find it taken.
  explicit Holder(MPCriticalRegionID id) : thread_([this, id] {
      MPEnterCriticalRegion(id, kDurationForever);
      held_ = true;
      while (!release_) std::this_thread::yield();
      MPExitCriticalRegion(id);
    }) {
    while (!held_) std::this_thread::yield();
  }
  // Joins before returning, so the thread has left the region by the time the Region declared
  // earlier deletes it.
  ~Holder() {
    release_ = true;
    thread_.join();
  }

 private:
  // Both flags stand before thread_ because members are initialized in declaration order and the
  // thread uses them as soon as it starts.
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
  EXPECT_EQ(kMPTimeoutErr, MPEnterCriticalRegion(r.id, kDurationImmediate));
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
  // A forever enter that finds the region held waits for the release and then
  // has it. Whether the enter comes before the release is up to the
  // scheduler: the holder lets go a little after the waiter says it is about
  // to enter, and rounds in which the waiter came too late are run again.
  bool waited = false;
  for (int round = 0; round < 50 && !waited; ++round) {
    std::atomic<bool> held{false}, entering{false}, released{false};
    std::thread holder([&] {
      MPEnterCriticalRegion(r.id, kDurationForever);
      held = true;
      while (!entering) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + round));
      // Set before the exit: a waiter that gets the region afterwards must read true, and false
      // means it entered too early.
      released = true;
      MPExitCriticalRegion(r.id);
    });
    while (!held) std::this_thread::yield();
    MPResetThreadRegionStats();
    entering = true;
    const OSStatus entered = MPEnterCriticalRegion(r.id, kDurationForever);
    const bool afterRelease = released;
    const auto s = MPGetThreadRegionStats();
    // The region is left and the thread joined before the assertions, since a failing ASSERT
    // returns at once and destroying a joinable thread ends the process.
    if (entered == noErr) MPExitCriticalRegion(r.id);
    holder.join();
    ASSERT_EQ(noErr, entered) << "round " << round;
    ASSERT_TRUE(afterRelease) << "the forever enter returned while the region was held, round " << round;
    EXPECT_EQ(1u, s.waitingEnters);
    waited = s.blockedEnters == 1;
  }
  EXPECT_TRUE(waited) << "the forever enter never found the region held";
}

TEST(CriticalRegion, SerializesWritersAcrossThreads) {
  Region r;
  // A plain long: unprotected threads could lose increments, while serialized ones give 2 * 20000
  // = 40000.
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
  // Counting starts after the region is made, so creation itself may allocate.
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
