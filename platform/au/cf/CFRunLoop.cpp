/*
 * Serves timers and queued blocks on the calling thread: each pass runs the blocks, fires the
 * timers that are due, then sleeps until the next fire date, the deadline or a wake-up. One mutex
 * guards the timer list, the block queue, the wake flag and the stop mark; blocks and callouts run
 * with it released, so they may call back into the loop. A timer is reference counted and points
 * to the loop serving it, which lets invalidation find that loop. The free functions forward to
 * the loop's virtual operations and ignore a null loop.
 */
#include "CFRunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

struct QVCFRunLoopTimer {
  std::atomic<long> refs{1};
  // Goes from true to false once and is never set back, so an invalidated timer cannot be added
  // again.
  std::atomic<bool> valid{true};
  CFRunLoopTimerCallBack callout = nullptr;
  CFRunLoopTimerContext context{};
  CFTimeInterval interval = 0;
  // Written under the lock of the loop that serves the timer.
  std::atomic<CFAbsoluteTime> fireDate{0};
  // Null while no loop serves the timer. It owns nothing; the reference runs the other way, from
  // the loop's list to the timer.
  std::atomic<QVCFRunLoop*> loop{nullptr};
};

namespace {

class MainRunLoop final : public QVCFRunLoop {
 public:
  MainRunLoop() = default;
  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;
  ~MainRunLoop() {
    for (CFRunLoopTimerRef t : timers_) {
      // Cleared before the release, so a timer that outlives the loop does not call into it when
      // invalidated later.
      t->loop.store(nullptr);
      CFRelease(t);
    }
  }

  SInt32 runInMode(CFStringRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled) override {
    // Negative seconds count as 0, which still gives one pass over blocks and timers before the
    // deadline is looked at.
    const CFAbsoluteTime deadline = CFAbsoluteTimeGetCurrent() + std::max(0.0, seconds);
    const int depth = ++depth_;
    for (;;) {
      if (takeStop(depth)) return finish(kCFRunLoopRunStopped);
      const bool ranBlocks = runBlocks() > 0;
      fireDueTimers();
      // A block or callout may have called stop(); that answer goes before the handled-source one.
      if (takeStop(depth)) return finish(kCFRunLoopRunStopped);
      // Only blocks count here: a timer that fired does not end the turn.
      if (ranBlocks && returnAfterSourceHandled) return finish(kCFRunLoopRunHandledSource);

      std::unique_lock<std::mutex> lock(mutex_);
      // Tested before the deadline, so an empty loop answers finished even when seconds is 0.
      if (timers_.empty() && blocks_.empty()) return finish(kCFRunLoopRunFinished);
      const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
      if (now >= deadline) return finish(kCFRunLoopRunTimedOut);
      // Blocks queued during this pass are served before any sleep, as long as the deadline has
      // not passed.
      if (!blocks_.empty() || woken_) {
        woken_ = false;
        continue;
      }
      CFAbsoluteTime until = deadline;
      for (CFRunLoopTimerRef t : timers_) until = std::min(until, t->fireDate.load());
      // A timer that came due since the firing step gives an until at or before now; the wait is
      // skipped and the next pass fires it.
      if (until > now)
        wake_.wait_for(lock, std::chrono::duration<double>(until - now), [this] { return woken_ || !blocks_.empty(); });
      woken_ = false;
    }
  }

  void wakeUp() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock, so the change cannot fall between the waiter's test of the flag and
      // its sleep and go unnoticed.
      woken_ = true;
    }
    wake_.notify_all();
  }

  void stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Marks the innermost turn by its depth. With a turn running inside a callout, depth is 2:
      // the inner turn matches and returns, while the outer one at depth 1 goes on. When no turn
      // runs the mark is 0, which matches none.
      stopAt_ = depth_.load();
      woken_ = true;
    }
    wake_.notify_all();
  }

  void addTimer(CFRunLoopTimerRef timer, CFStringRef) override {
    if (!timer || !timer->valid.load()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end()) return;
      QVCFRunLoop* expected = nullptr;
      // A timer is served by one loop at a time.
      if (!timer->loop.compare_exchange_strong(expected, this)) return;
      // The list's own reference, given back by removeTimer or the destructor.
      timers_.push_back(CFRetain(timer));
      // A sleeping turn must work out its wait again, as the new timer may be due sooner.
      woken_ = true;
    }
    wake_.notify_all();
  }

  void removeTimer(CFRunLoopTimerRef timer, CFStringRef) override {
    CFRunLoopTimerRef removed = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find(timers_.begin(), timers_.end(), timer);
      if (it == timers_.end()) return;
      removed = *it;
      timers_.erase(it);
      removed->loop.store(nullptr);
    }
    // Released after unlocking: the last release calls the context's release function, which would
    // deadlock if it used this loop under the lock.
    CFRelease(removed);
  }

  Boolean containsTimer(CFRunLoopTimerRef timer, CFStringRef) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(timers_.begin(), timers_.end(), timer) != timers_.end();
  }

  void performBlock(CFTypeRef, std::function<void()> block) override {
    if (!block) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      blocks_.push_back(std::move(block));
    }
    wake_.notify_all();
  }

 private:
  SInt32 finish(SInt32 result) {
    --depth_;
    return result;
  }

  bool takeStop(int depth) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopAt_ != depth) return false;
    stopAt_ = 0;
    return true;
  }

  // Runs the blocks handed over before this call, in order; later ones wait
  // for the next pass.
  size_t runBlocks() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Emptying the queue by a swap lets the blocks run unlocked, so a block can queue another
      // one.
      now.swap(blocks_);
    }
    for (auto& block : now) block();
    return now.size();
  }

  void fireDueTimers() {
    std::vector<CFRunLoopTimerRef> due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
      for (CFRunLoopTimerRef t : timers_) {
        if (t->fireDate > now) continue;
        // Keeps the timer alive until its turn in the second loop, even if a callout removes it or
        // drops the other references.
        due.push_back(CFRetain(t));
        if (t->interval > 0) {
          // The next fire date on the timer's own grid, after now.
          const CFAbsoluteTime last = t->fireDate.load();
          // With last 10.0, interval 0.5 and now 11.2, missed is 2 and the next date is 10.0 + 3 *
          // 0.5 = 11.5. The new date is stored before the callout runs, so a nested turn does not
          // see the old one.
          const double missed = std::floor((now - last) / t->interval);
          t->fireDate.store(last + (missed + 1) * t->interval);
        }
      }
    }
    for (CFRunLoopTimerRef t : due) {
      // A timer invalidated or taken off by an earlier callout stays silent.
      if (t->valid.load() && t->loop.load() == this) {
        // A one-shot timer is invalidated before its callout, so a nested turn inside the callout
        // cannot fire it again.
        if (t->interval <= 0) CFRunLoopTimerInvalidate(t);
        t->callout(t, t->context.info);
      }
      CFRelease(t);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<CFRunLoopTimerRef> timers_;
  std::vector<std::function<void()>> blocks_;
  bool woken_ = false;
  std::atomic<int> depth_{0};
  int stopAt_ = 0;
};

}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

CFRunLoopRef CFRunLoopGetMain() {
  static MainRunLoop loop;
  return &loop;
}

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  return CFRunLoopGetMain()->runInMode(mode, seconds, returnAfterSourceHandled);
}

void CFRunLoopWakeUp(CFRunLoopRef loop) {
  if (loop) loop->wakeUp();
}

void CFRunLoopStop(CFRunLoopRef loop) {
  if (loop) loop->stop();
}

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode) {
  if (loop) loop->addTimer(timer, mode);
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode) {
  if (loop) loop->removeTimer(timer, mode);
}

Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode) {
  return loop && timer && loop->containsTimer(timer, mode);
}

void CFRunLoopPerformBlock(CFRunLoopRef loop, CFTypeRef mode, std::function<void()> block) {
  if (loop) loop->performBlock(mode, std::move(block));
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags, CFIndex, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context) {
  if (!callout) return nullptr;
  auto* timer = new QVCFRunLoopTimer;
  timer->callout = callout;
  timer->interval = interval;
  timer->fireDate.store(fireDate);
  if (context) {
    timer->context = *context;
    if (timer->context.retain && timer->context.info) timer->context.retain(timer->context.info);
  }
  return timer;
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  // The exchange lets a single caller through, even when several invalidate at once.
  if (!timer || !timer->valid.exchange(false)) return;
  // This drops the loop's reference, so a caller that goes on using the timer needs one of its
  // own.
  if (QVCFRunLoop* loop = timer->loop.load()) loop->removeTimer(timer, kCFRunLoopCommonModes);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) { return timer && timer->valid.load(); }

CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer) { return timer ? timer->fireDate.load() : 0; }

CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer) { return timer ? timer->interval : 0; }

CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer) {
  if (timer) timer->refs.fetch_add(1, std::memory_order_relaxed);
  return timer;
}

void CFRelease(CFRunLoopTimerRef timer) {
  // fetch_sub answers the count before the drop: 1 means this was the last reference.
  if (!timer || timer->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (timer->context.release && timer->context.info) timer->context.release(timer->context.info);
  delete timer;
}

CFIndex CFGetRetainCount(CFRunLoopTimerRef timer) { return timer ? timer->refs.load(std::memory_order_relaxed) : 0; }
