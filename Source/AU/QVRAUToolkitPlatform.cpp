/*
 * Serves the toolkit's timers and posted work from a Core Foundation run loop. Starting a toolkit
 * timer creates a repeating run loop timer, held in a map under the toolkit timer's pointer, whose
 * callback calls fire(). A function-local static puts the platform in place on the first install
 * call and restores the previous one when it is destroyed.
 */
#include "QVRAUToolkitPlatform.h"

#include <cmath>

#include "CVSTGUITimer.h"

namespace {

void FireToolkitTimer(CFRunLoopTimerRef, void* info) { static_cast<VSTGUI::CVSTGUITimer*>(info)->fire(); }

// Puts the toolkit's platform in place and takes it away again at unload.
class Installation {
 public:
  // The run loop is made first, so that it outlives the platform.
  Installation() : loop_(CFRunLoopGetMain()), platform_(loop_), previous_(VSTGUI::SetPlatform(&platform_)) {}
  ~Installation() { VSTGUI::SetPlatform(previous_); }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

 private:
  CFRunLoopRef loop_;
  QVRAUToolkitPlatform platform_;
  VSTGUI::IPlatform* previous_;
};

}  // namespace

QVRAUToolkitRunLoop::~QVRAUToolkitRunLoop() {
  for (auto& entry : timers_) {
    CFRunLoopTimerInvalidate(entry.second);
    CFRelease(entry.second);
  }
}

uint64_t QVRAUToolkitRunLoop::getTicks() const {
  return static_cast<uint64_t>(std::llround(CFAbsoluteTimeGetCurrent() * 1000.0));
}

void QVRAUToolkitRunLoop::startTimer(VSTGUI::CVSTGUITimer* timer) {
  if (!timer) return;
  // A timer already running is replaced: otherwise its map entry would be overwritten and the old
  // run loop timer would keep firing with no way to stop it.
  stopTimer(timer);
  // Milliseconds to seconds: 20 gives 0.02, used as both first delay and period.
  const CFTimeInterval interval = timer->getFireTime() / 1000.0;
  CFRunLoopTimerContext context{0, timer, nullptr, nullptr, nullptr};
  CFRunLoopTimerRef cfTimer = CFRunLoopTimerCreate(kCFAllocatorDefault, CFAbsoluteTimeGetCurrent() + interval,
                                                   interval, 0, 0, &FireToolkitTimer, &context);
  if (!cfTimer) return;
  timers_[timer] = cfTimer;
  CFRunLoopAddTimer(loop_, cfTimer, kCFRunLoopCommonModes);
}

void QVRAUToolkitRunLoop::stopTimer(VSTGUI::CVSTGUITimer* timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  CFRunLoopTimerRef cfTimer = it->second;
  timers_.erase(it);
  CFRunLoopTimerInvalidate(cfTimer);
  CFRelease(cfTimer);
}

void QVRAUToolkitRunLoop::post(std::function<void()> work) {
  CFRunLoopPerformBlock(loop_, kCFRunLoopCommonModes, std::move(work));
  // Queueing a block does not wake a sleeping loop, so it is woken here.
  CFRunLoopWakeUp(loop_);
}

void QVRAUInstallToolkitPlatform() { static Installation installation; }
