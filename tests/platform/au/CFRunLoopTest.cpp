// The run loop of the Core Foundation stand-in on the real clock: timers on
// their grid without bursts after a stall, once-timers and invalidation from
// a callout, blocks handed over from other threads, the answers of a turn,
// reference counts, and the main run loop a host gets through a component's
// entry.
#include "AUEffectBase.h"
#include "AURunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Counter {
  int fired = 0;
  int stallAt = -1;  // the firing that sleeps, to stand for a late turn
  double stallSeconds = 0;
  std::vector<CFAbsoluteTime> times;
  bool invalidate = false;
};

void Count(CFRunLoopTimerRef timer, void* info) {
  auto* c = static_cast<Counter*>(info);
  c->times.push_back(CFAbsoluteTimeGetCurrent());
  if (c->fired++ == c->stallAt) std::this_thread::sleep_for(std::chrono::duration<double>(c->stallSeconds));
  if (c->invalidate) CFRunLoopTimerInvalidate(timer);
}

CFRunLoopTimerRef MakeTimer(Counter& c, double firstIn, double interval) {
  CFRunLoopTimerContext context{0, &c, nullptr, nullptr, nullptr};
  return CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + firstIn, interval, 0, 0, &Count,
                              &context);
}

TEST(CFRunLoop, ARepeatingTimerKeepsItsGridAndSkipsWhatAStallMissed) {
  CFRunLoopRef loop = CFRunLoopGetMain();
  Counter c;
  c.stallAt = 1;
  c.stallSeconds = 0.1;  // five fire dates pass during the second firing
  CFRunLoopTimerRef timer = MakeTimer(c, 0.02, 0.02);
  CFRunLoopAddTimer(loop, timer, kCFRunLoopCommonModes);
  EXPECT_TRUE(CFRunLoopContainsTimer(loop, timer, kCFRunLoopDefaultMode));
  EXPECT_EQ(CFGetRetainCount(timer), 2) << "the loop holds it";
  const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false), kCFRunLoopRunTimedOut);
  const double elapsed = CFAbsoluteTimeGetCurrent() - start;
  EXPECT_GE(elapsed, 0.3);
  ASSERT_GE(c.fired, 4);
  EXPECT_LE(c.fired, int(elapsed / 0.02) - 3) << "the dates the stall missed are not fired";
  // Never two firings back to back, as a burst of missed dates would be.
  for (std::size_t i = 1; i < c.times.size(); ++i) EXPECT_GT(c.times[i] - c.times[i - 1], 0.002) << i;
  CFRunLoopTimerInvalidate(timer);
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  EXPECT_FALSE(CFRunLoopContainsTimer(loop, timer, kCFRunLoopDefaultMode));
  EXPECT_EQ(CFGetRetainCount(timer), 1);
  CFRelease(timer);
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0, false), kCFRunLoopRunFinished)
      << "nothing left to serve";
}

TEST(CFRunLoop, OnceTimersAndTimersThatInvalidateThemselvesFireOnce) {
  CFRunLoopRef loop = CFRunLoopGetMain();
  Counter once, self, holder;
  self.invalidate = true;
  CFRunLoopTimerRef a = MakeTimer(once, 0.01, 0);
  CFRunLoopTimerRef b = MakeTimer(self, 0.01, 0.01);
  CFRunLoopTimerRef keep = MakeTimer(holder, 10, 10);  // keeps the loop busy
  for (CFRunLoopTimerRef t : {a, b, keep}) CFRunLoopAddTimer(loop, t, kCFRunLoopCommonModes);
  CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.15, false);
  EXPECT_EQ(once.fired, 1);
  EXPECT_EQ(self.fired, 1);
  EXPECT_EQ(holder.fired, 0);
  EXPECT_FALSE(CFRunLoopTimerIsValid(a));
  EXPECT_EQ(CFGetRetainCount(a), 1);
  EXPECT_EQ(CFGetRetainCount(b), 1);
  CFRunLoopTimerInvalidate(keep);
  for (CFRunLoopTimerRef t : {a, b, keep}) CFRelease(t);
}

int gInfoRefs = 0;
const void* RetainInfo(const void* info) {
  ++gInfoRefs;
  return info;
}
void ReleaseInfo(const void*) { --gInfoRefs; }

TEST(CFRunLoop, ATimerHoldsItsInfoWhileItLives) {
  Counter c;
  CFRunLoopTimerContext context{0, &c, &RetainInfo, &ReleaseInfo, nullptr};
  CFRunLoopTimerRef t = CFRunLoopTimerCreate(kCFAllocatorDefault, 0, 1, 0, 0, &Count, &context);
  EXPECT_EQ(gInfoRefs, 1);
  CFRunLoopAddTimer(CFRunLoopGetMain(), t, kCFRunLoopCommonModes);
  CFRelease(t);
  EXPECT_EQ(gInfoRefs, 1) << "the loop still serves it";
  CFRunLoopTimerInvalidate(t);
  EXPECT_EQ(gInfoRefs, 0);
  EXPECT_EQ(CFRunLoopTimerCreate(kCFAllocatorDefault, 0, 1, 0, 0, nullptr, &context), nullptr);
}

TEST(CFRunLoop, BlocksFromOtherThreadsRunOnTheTurningThreadInOrder) {
  CFRunLoopRef loop = CFRunLoopGetMain();
  const std::thread::id turning = std::this_thread::get_id();
  std::vector<int> ran;
  bool elsewhere = false;
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 3; ++i)
      CFRunLoopPerformBlock(loop, kCFRunLoopCommonModes, [&, i] {
        ran.push_back(i);
        elsewhere = elsewhere || std::this_thread::get_id() != turning;
      });
    CFRunLoopWakeUp(loop);
  });
  // A turn that waits for a block: it wakes for the block, not at its end.
  Counter keep;
  CFRunLoopTimerRef busy = MakeTimer(keep, 30, 30);
  CFRunLoopAddTimer(loop, busy, kCFRunLoopCommonModes);
  const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
  SInt32 answer = kCFRunLoopRunTimedOut;
  while (ran.size() < 3 && CFAbsoluteTimeGetCurrent() - start < 20)
    answer = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 20, true);
  producer.join();
  EXPECT_EQ(answer, kCFRunLoopRunHandledSource);
  EXPECT_LT(CFAbsoluteTimeGetCurrent() - start, 10);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(elsewhere);

  // Never inside the call that hands it over; a block's own block waits for
  // the next pass.
  bool inner = false;
  CFRunLoopPerformBlock(loop, kCFRunLoopCommonModes,
                        [&] { CFRunLoopPerformBlock(loop, kCFRunLoopCommonModes, [&] { inner = true; }); });
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1, true), kCFRunLoopRunHandledSource);
  EXPECT_FALSE(inner);
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1, true), kCFRunLoopRunHandledSource);
  EXPECT_TRUE(inner);
  CFRunLoopTimerInvalidate(busy);
  CFRelease(busy);
}

void StopLoop(CFRunLoopTimerRef, void*) { CFRunLoopStop(CFRunLoopGetMain()); }

TEST(CFRunLoop, AStopEndsTheTurnUnderWay) {
  CFRunLoopTimerContext context{0, nullptr, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef t =
      CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + 0.02, 0.02, 0, 0, &StopLoop, &context);
  CFRunLoopAddTimer(CFRunLoopGetMain(), t, kCFRunLoopCommonModes);
  const CFAbsoluteTime start = CFAbsoluteTimeGetCurrent();
  EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 20, false), kCFRunLoopRunStopped);
  EXPECT_LT(CFAbsoluteTimeGetCurrent() - start, 10);
  CFRunLoopTimerInvalidate(t);
  CFRelease(t);
}

class NullAU : public AUEffectBase {
 public:
  explicit NullAU(ComponentInstance ci) : AUEffectBase(ci, false) {}
};

ComponentResult Entry(ComponentParameters* params, void* storage) {
  return ComponentEntryPoint<NullAU>::Dispatch(params, static_cast<NullAU*>(storage));
}

TEST(CFRunLoop, AHostGetsTheBundlesMainRunLoopThroughItsEntry) {
  EXPECT_EQ(AUMainRunLoopFromEntry(&Entry), CFRunLoopGetMain());
  EXPECT_EQ(AUMainRunLoopFromEntry(nullptr), nullptr);
  ComponentParameters p{};
  p.what = kComponentMainRunLoopSelect;
  EXPECT_EQ(Entry(&p, nullptr), kAudio_ParamError);  // no place for the answer
}

}  // namespace
