// The run loop of the window back end: a real millisecond clock, timers
// fired when due by the turns of the loop, and work handed over from any
// thread through a lock-free list (a push never waits) with an eventfd that
// wakes a loop waiting in poll.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "IPlatform.h"

namespace VSTGUI {
namespace X11 {

class X11RunLoop : public IPlatformRunLoop {
 public:
  X11RunLoop();
  ~X11RunLoop() override;
  X11RunLoop(const X11RunLoop&) = delete;
  X11RunLoop& operator=(const X11RunLoop&) = delete;

  uint64_t getTicks() const override;
  void startTimer(CVSTGUITimer* timer) override;
  void stopTimer(CVSTGUITimer* timer) override;
  void post(std::function<void()> work) override;

  // Fires every timer that is due (each at most once); answers how many.
  size_t fireDueTimers();
  // Runs the work posted so far, in posting order; answers how much.
  size_t runPosted();
  // Milliseconds until the next timer is due, at most cap (cap without a
  // timer; a negative cap means no limit).
  int timeUntilNextTimer(int cap) const;
  // Readable while posted work waits; drained by runPosted.
  int wakeDescriptor() const { return wakeFd_; }
  size_t getTimerCount() const { return timers_.size(); }
  // Forgets every timer (the back end closes).
  void dropTimers() { timers_.clear(); }

 private:
  struct TimerEntry {
    CVSTGUITimer* timer;
    uint64_t due;
  };
  struct Node {
    std::function<void()> work;
    Node* next;
  };
  std::vector<TimerEntry> timers_;
  std::atomic<Node*> posted_{nullptr};
  int wakeFd_ = -1;
};

}  // namespace X11
}  // namespace VSTGUI
