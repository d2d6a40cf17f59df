// The UI thread's run loop: timers on the test clock, and work handed over
// from other threads, which runs at the next turn and never before.
#include <atomic>
#include <thread>

#include "GuiTestSupport.h"

using namespace VSTGUI;

namespace {

// A timer target that counts its calls and notes the clock at the latest one.
class Counter : public CBaseObject {
 public:
  int fired = 0;
  uint64_t lastTick = 0;
  CMessageResult notify(CBaseObject* sender, const char* message) override {
    // Compares the pointers, not the text, so only the timer's own constant counts.
    if (message == CVSTGUITimer::kMsgTimer && sender) {
      ++fired;
      lastTick = GetPlatform().getRunLoop().getTicks();
    }
    return kMessageNotified;
  }
};

class RunLoop : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  ScopedPlatform guard{&platform};
  HeadlessRunLoop& loop = platform.getRunLoop();
};

TEST_F(RunLoop, TwentyMillisecondTimerFiresOnTheTestClock) {
  auto* target = new Counter;
  auto* timer = new CVSTGUITimer(target, 20);
  // Moves the clock to 100 while the timer is idle. Started there, a 20 ms timer is first due at
  // 120.
  loop.advance(100);
  EXPECT_EQ(target->fired, 0) << "not started";
  timer->start();
  loop.advance(19);
  EXPECT_EQ(target->fired, 0);
  loop.advance(1);
  EXPECT_EQ(target->fired, 1);
  EXPECT_EQ(target->lastTick, 120u);
  // Goes from 120 to 165 in one step. The calls due at 140 and 160 are both made, each with the
  // clock at its own due time and not at the end of the step.
  loop.advance(45);
  EXPECT_EQ(target->fired, 3);
  EXPECT_EQ(target->lastTick, 160u);
  EXPECT_EQ(loop.getTicks(), 165u);
  timer->stop();
  loop.advance(100);
  EXPECT_EQ(target->fired, 3);
  timer->start();
  timer->forget();  // destroying a running timer stops it
  EXPECT_EQ(loop.getTimerCount(), 0u);
  loop.advance(100);
  EXPECT_EQ(target->fired, 3);
  target->forget();
}

TEST_F(RunLoop, WorkPostedFromAnotherThreadRunsOnTheNextTurn) {
  std::atomic<int> ran{0};
  std::thread::id ranOn;
  std::thread poster([&] {
    PostToUIThread([&] {
      ranOn = std::this_thread::get_id();
      ++ran;
    });
  });
  // Once the poster is joined the work is surely queued, so a count of zero means waiting and not
  // a late thread.
  poster.join();
  EXPECT_EQ(ran.load(), 0) << "not inside post";
  EXPECT_EQ(loop.getPendingWork(), 1u);
  // The result is the number of jobs the turn carried out.
  EXPECT_EQ(loop.runTurn(), 1u);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  // Work posted during a turn waits for the following one.
  int second = 0;
  // The outer job queues the inner one while the turn is running. Taking it up in the same turn
  // would let work that keeps reposting itself hold the loop forever.
  PostToUIThread([&] { PostToUIThread([&] { ++second; }); });
  loop.runTurn();
  EXPECT_EQ(second, 0);
  loop.runTurn();
  EXPECT_EQ(second, 1);
}

TEST_F(RunLoop, ManyThreadsPostWhileTheLoopTurns) {
  std::atomic<int> ran{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 500; ++i) PostToUIThread([&] { ++ran; });
    });
  // Joining gets a thread of its own, so the test thread can keep turning the loop while the
  // posters are busy.
  std::thread stopper([&] {
    for (auto& p : posters) p.join();
    done = true;
  });
  while (!done) loop.runTurn();
  stopper.join();
  // Jobs may arrive between the last turn and the moment done is seen. By now all 4 * 500 posts
  // are made, so one more turn collects the rest.
  loop.runTurn();
  EXPECT_EQ(ran.load(), 2000);
}

}  // namespace
