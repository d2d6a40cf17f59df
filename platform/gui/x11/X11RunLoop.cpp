/*
 * Keeps timers and posted work until the loop's owner takes a turn. A producer pushes a node onto
 * an atomic list and then raises the eventfd counter; a turn drains the counter, detaches the
 * whole list and runs it oldest first. The timers sit in a plain vector without a lock, so
 * starting, stopping and firing them belong to one thread.
 */
#include "X11RunLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "CVSTGUITimer.h"

namespace VSTGUI {
namespace X11 {

X11RunLoop::X11RunLoop() { wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

X11RunLoop::~X11RunLoop() {
  // Work still queued here is discarded without being run.
  Node* n = posted_.exchange(nullptr);
  while (n) {
    Node* next = n->next;
    delete n;
    n = next;
  }
  if (wakeFd_ >= 0) close(wakeFd_);
}

uint64_t X11RunLoop::getTicks() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void X11RunLoop::startTimer(CVSTGUITimer* timer) {
  // Starting a running timer replaces its entry, so a timer is never listed twice and its period
  // counts anew from now.
  stopTimer(timer);
  timers_.push_back({timer, getTicks() + static_cast<uint64_t>(timer->getFireTime())});
}

void X11RunLoop::stopTimer(CVSTGUITimer* timer) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const TimerEntry& e) { return e.timer == timer; }),
                timers_.end());
}

void X11RunLoop::post(std::function<void()> work) {
  Node* node = new Node{std::move(work), posted_.load(std::memory_order_relaxed)};
  // A failed exchange stores the current head in node->next, so the retry links to it without a
  // reload. The release order pairs with the acquire in runPosted, which then sees the finished
  // node.
  while (!posted_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
  }
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    // A full counter still wakes the loop; the answer does not matter.
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
  }
}

size_t X11RunLoop::runPosted() {
  // The counter is drained before the list is taken: work pushed in between leaves at worst a
  // spare wake-up, while the other order could swallow the wake-up of work still listed.
  if (wakeFd_ >= 0) {
    uint64_t count = 0;
    ssize_t got = read(wakeFd_, &count, sizeof count);
    (void)got;
  }
  Node* list = posted_.exchange(nullptr, std::memory_order_acquire);
  // The list holds the newest first.
  Node* ordered = nullptr;
  while (list) {
    Node* next = list->next;
    list->next = ordered;
    ordered = list;
    list = next;
  }
  size_t count = 0;
  while (ordered) {
    Node* next = ordered->next;
    // The list is already detached, so work posted from inside this call waits for the next one.
    std::function<void()> work = std::move(ordered->work);
    delete ordered;
    ordered = next;
    if (work) work();
    ++count;
  }
  return count;
}

size_t X11RunLoop::fireDueTimers() {
  // One clock reading serves the whole turn: a 30 ms timer due at 100 and met at 205 fires once
  // and is next due at 235.
  const uint64_t now = getTicks();
  // Collected before firing, since a fired timer may start or stop timers and change timers_.
  std::vector<CVSTGUITimer*> due;
  for (TimerEntry& e : timers_)
    if (e.due <= now) {
      due.push_back(e.timer);
      // The next firing counts from now: a late turn does not fire a burst.
      e.due = now + static_cast<uint64_t>(e.timer->getFireTime());
    }
  size_t fired = 0;
  for (CVSTGUITimer* t : due) {
    // A timer stopped by an earlier one in this turn stays silent.
    if (std::none_of(timers_.begin(), timers_.end(), [&](const TimerEntry& e) { return e.timer == t; })) continue;
    t->fire();
    ++fired;
  }
  return fired;
}

int X11RunLoop::timeUntilNextTimer(int cap) const {
  if (timers_.empty()) return cap;
  const uint64_t now = getTicks();
  uint64_t next = UINT64_MAX;
  for (const TimerEntry& e : timers_) next = std::min(next, e.due);
  if (next <= now) return 0;
  const uint64_t wait = next - now;
  // With a cap of 50, a timer due in 120 ms gives 50 and one due in 30 ms gives 30.
  return cap >= 0 && wait > static_cast<uint64_t>(cap) ? cap : static_cast<int>(wait);
}

}  // namespace X11
}  // namespace VSTGUI
