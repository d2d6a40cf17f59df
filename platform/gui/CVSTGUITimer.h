// A repeating timer on the user-interface thread's run loop: every fire time
// (milliseconds) the target's notify(timer, kMsgTimer) runs on that thread.
// Start, stop and destroy it on the UI thread. To hand work over from any
// other thread, use PostToUIThread.
#pragma once

#include <functional>

#include "CBaseObject.h"

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject {
 public:
  static const char* const kMsgTimer;

  CVSTGUITimer(CBaseObject* target, int32_t fireTime = 100, bool doStart = false);
  ~CVSTGUITimer() override;

  bool start();
  bool stop();
  bool isRunning() const { return running_; }
  bool setFireTime(int32_t milliseconds);
  int32_t getFireTime() const { return fireTime_; }
  CBaseObject* getTarget() const { return target_; }

  // Called by the run loop.
  void fire();

 private:
  CBaseObject* target_;
  int32_t fireTime_;
  bool running_ = false;
};

// Runs work on the UI thread at the next turn of its run loop (never inside
// this call); safe from any thread.
void PostToUIThread(std::function<void()> work);

}  // namespace VSTGUI
