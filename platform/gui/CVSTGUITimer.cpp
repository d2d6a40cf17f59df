/*
 * Connects a target object to the platform's run loop, which calls fire at each interval while the
 * timer runs. The target is held without a reference, so it must outlive the running timer.
 */
#include "CVSTGUITimer.h"

#include "IPlatform.h"

namespace VSTGUI {

const char* const CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* target, int32_t fireTime, bool doStart)
    : target_(target), fireTime_(fireTime > 0 ? fireTime : 1) {
  if (doStart) start();
}

CVSTGUITimer::~CVSTGUITimer() { stop(); }

bool CVSTGUITimer::start() {
  if (running_) return true;
  running_ = true;
  GetPlatform().getRunLoop().startTimer(this);
  return true;
}

bool CVSTGUITimer::stop() {
  if (!running_) return true;
  running_ = false;
  GetPlatform().getRunLoop().stopTimer(this);
  return true;
}

bool CVSTGUITimer::setFireTime(int32_t milliseconds) {
  if (milliseconds <= 0) return false;
  fireTime_ = milliseconds;
  // Restarting registers the timer again with the new interval.
  if (running_) {
    stop();
    start();
  }
  return true;
}

void CVSTGUITimer::fire() {
  if (!running_ || !target_) return;
  // The target may release the timer inside notify; this reference keeps it alive until the call
  // returns.
  remember();
  target_->notify(this, kMsgTimer);
  forget();
}

void PostToUIThread(std::function<void()> work) { GetPlatform().getRunLoop().post(std::move(work)); }

}  // namespace VSTGUI
