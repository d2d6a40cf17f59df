// A small stand-in for Core Foundation's run loop, as far as a plug-in's view
// needs it: timers that fire on the real clock, and blocks handed over from
// any thread, both served on the thread that turns the loop (the host's main
// thread), with the names and rules of Core Foundation.
//
// On its real platform a process has one main run loop. Here every image
// that carries this layer (a host, each bundle it loads) has a main run loop
// of its own; the loop crosses between images only through its virtual
// operations, and a host turns the main run loop of every bundle it loaded
// (AUMainRunLoopFromEntry in AURunLoop.h gives it). Modes are not told apart:
// every timer and block is served in every mode.
#pragma once

#include "CFPropertyList.h"

#include <functional>

typedef double CFTimeInterval;  // seconds
typedef double CFAbsoluteTime;  // seconds

// Now, on the clock the timers follow. Core Foundation counts from 2001 on
// the system's clock; here the clock is the steady one, never set back.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

class QVCFRunLoop;
struct QVCFRunLoopTimer;
typedef QVCFRunLoop* CFRunLoopRef;
typedef QVCFRunLoopTimer* CFRunLoopTimerRef;

#define kCFRunLoopDefaultMode CFSTR("kCFRunLoopDefaultMode")
#define kCFRunLoopCommonModes CFSTR("kCFRunLoopCommonModes")

// What CFRunLoopRunInMode answers.
enum : SInt32 {
  kCFRunLoopRunFinished = 1,       // nothing to serve: no timer and no block
  kCFRunLoopRunStopped = 2,        // CFRunLoopStop
  kCFRunLoopRunTimedOut = 3,       // the time given has passed
  kCFRunLoopRunHandledSource = 4,  // a block ran and the caller asked to return then
};

typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

struct CFRunLoopTimerContext {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
};

// A run loop as it crosses images.
class QVCFRunLoop {
 public:
  // Serves on the calling thread, for at most seconds: every timer when it
  // is due (a repeating timer at each of its fire dates; fire dates missed
  // by a late turn are skipped, never fired in a burst) and every block
  // handed over, in the order given. Waits between them without spinning.
  virtual SInt32 runInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) = 0;
  // Any thread: a loop that waits serves what is new at once.
  virtual void wakeUp() = 0;
  // Any thread: the innermost turn under way returns (kCFRunLoopRunStopped).
  virtual void stop() = 0;
  // The loop holds a reference to each timer it serves.
  virtual void addTimer(CFRunLoopTimerRef timer, CFStringRef mode) = 0;
  virtual void removeTimer(CFRunLoopTimerRef timer, CFStringRef mode) = 0;
  virtual Boolean containsTimer(CFRunLoopTimerRef timer, CFStringRef mode) = 0;
  // Any thread.
  virtual void performBlock(CFTypeRef mode, std::function<void()> block) = 0;

 protected:
  ~QVCFRunLoop() = default;
};

// The main run loop of this image.
CFRunLoopRef CFRunLoopGetMain();
// Turns this image's main run loop (on the main thread).
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopWakeUp(CFRunLoopRef loop);
void CFRunLoopStop(CFRunLoopRef loop);
void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode);
void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode);
Boolean CFRunLoopContainsTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer, CFStringRef mode);
// The block runs on the loop's thread at its next turn, never inside this
// call. Core Foundation takes a block; here a function object.
void CFRunLoopPerformBlock(CFRunLoopRef loop, CFTypeRef mode, std::function<void()> block);

// A timer that first fires at fireDate and then every interval seconds (an
// interval of 0 or less: once). The context's info goes to the callout; its
// retain and release, when given, hold the info while the timer lives.
// Flags and order are not used. Null for a null callout.
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAllocatorRef allocator, CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFOptionFlags flags, CFIndex order, CFRunLoopTimerCallBack callout,
                                       CFRunLoopTimerContext* context);
// The timer never fires again and leaves every loop that serves it.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
CFAbsoluteTime CFRunLoopTimerGetNextFireDate(CFRunLoopTimerRef timer);
CFTimeInterval CFRunLoopTimerGetInterval(CFRunLoopTimerRef timer);
// Timers are counted like every Core Foundation object (null is ignored).
CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer);
void CFRelease(CFRunLoopTimerRef timer);
CFIndex CFGetRetainCount(CFRunLoopTimerRef timer);
