// The window back end's run loop: timers fire when due, work posted from
// any thread runs on the loop's thread in posting order and wakes a loop
// waiting in poll.
#include "X11RunLoop.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "CBaseObject.h"
#include "CVSTGUITimer.h"

namespace {

using VSTGUI::X11::X11RunLoop;

struct Counter : VSTGUI::CBaseObject {
  int fired = 0;
  VSTGUI::CMessageResult notify(VSTGUI::CBaseObject*, const char*) override {
    ++fired;
    return VSTGUI::kMessageNotified;
  }
};

TEST(X11RunLoop, WorkPostedFromManyThreadsRunsOnceEachInPostingOrderPerThread) {
  X11RunLoop loop;
  constexpr int kThreads = 4, kEach = 2000;
  // Touched only by the posted functions, which run on this thread inside runPosted, so it needs
  // no lock. The -1 makes 0 the first value expected.
  std::vector<int> last(kThreads, -1);
  std::atomic<int> outOfOrder{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        loop.post([&, t, i] {
          if (i != last[t] + 1) ++outOfOrder;
          last[t] = i;
          ++ran;
        });
    });
  // The 100 ms limit keeps a missed wake from hanging the test: runPosted is called whatever poll
  // returned.
  while (ran < kThreads * kEach) {
    pollfd p{loop.wakeDescriptor(), POLLIN, 0};
    poll(&p, 1, 100);
    loop.runPosted();
  }
  for (auto& t : threads) t.join();
  loop.runPosted();
  EXPECT_EQ(kThreads * kEach, ran.load());
  EXPECT_EQ(0, outOfOrder.load());
}

TEST(X11RunLoop, APostWakesAWaitingLoopAndWorkNeverRunsInsidePost) {
  X11RunLoop loop;
  bool ran = false;
  loop.post([&] { ran = true; });
  EXPECT_FALSE(ran);
  pollfd p{loop.wakeDescriptor(), POLLIN, 0};
  // A timeout of 0 only asks for the present state: readable after the post, and no longer so once
  // runPosted has drained it. A descriptor left readable would make a waiting loop spin.
  EXPECT_EQ(1, poll(&p, 1, 0));
  EXPECT_EQ(1u, loop.runPosted());
  EXPECT_TRUE(ran);
  EXPECT_EQ(0, poll(&p, 1, 0)) << "drained";
}

TEST(X11RunLoop, TimersFireWhenDueAndNotAfterStop) {
  auto* target = new Counter;
  auto* timer = new VSTGUI::CVSTGUITimer(target, 20, false);
  X11RunLoop loop;
  loop.startTimer(timer);
  EXPECT_EQ(0u, loop.fireDueTimers());
  // The argument comes back when no timer is running, as the 1000 after stopTimer shows; with the
  // 20 ms timer started the wait is at most 20.
  EXPECT_LE(loop.timeUntilNextTimer(1000), 20);
  const uint64_t start = loop.getTicks();
  while (loop.getTicks() - start < 25) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The timer object fires only while started through the toolkit.
  timer->start();
  loop.fireDueTimers();
  loop.stopTimer(timer);
  while (loop.getTicks() - start < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A timer still running would be due again by now, 20 ms after firing at about 25; fired staying
  // at 1 shows that the stop held.
  EXPECT_EQ(0u, loop.fireDueTimers());
  EXPECT_EQ(1000, loop.timeUntilNextTimer(1000));
  EXPECT_EQ(1, target->fired);
  timer->forget();
  target->forget();
}

}  // namespace
