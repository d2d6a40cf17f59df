// Multiprocessing Services critical regions, as the product uses them.
//
// A critical region is a lock that is recursive for the thread that holds it.
// MPEnterCriticalRegion takes a timeout: kDurationImmediate (0) tries once and
// never waits, kDurationForever waits without limit, a positive value waits at
// most that many milliseconds.
#pragma once

#include "MacTypes.h"

typedef SInt32 Duration;
typedef struct OpaqueMPCriticalRegionID* MPCriticalRegionID;

constexpr Duration kDurationImmediate = 0;
constexpr Duration kDurationForever = 0x7FFFFFFF;
constexpr Duration kDurationMillisecond = 1;

constexpr OSStatus kMPTimeoutErr = -29296;
constexpr OSStatus kMPInvalidIDErr = -29292;
constexpr OSStatus kMPInsufficientResourcesErr = -29294;

OSStatus MPCreateCriticalRegion(MPCriticalRegionID* criticalRegion);
OSStatus MPDeleteCriticalRegion(MPCriticalRegionID criticalRegion);
OSStatus MPEnterCriticalRegion(MPCriticalRegionID criticalRegion, Duration timeout);
OSStatus MPExitCriticalRegion(MPCriticalRegionID criticalRegion);

// Per-thread counters for tests that prove what a thread does with regions:
// `waitingEnters` counts enters with a timeout other than kDurationImmediate,
// `blockedEnters` those of them that found the region held by another thread
// and had to wait, `tries` the immediate enters and `busyTries` the tries that
// failed. The counters of the calling thread only; no locking involved.
struct MPThreadRegionStats {
  unsigned long waitingEnters = 0;
  unsigned long blockedEnters = 0;
  unsigned long tries = 0;
  unsigned long busyTries = 0;
};
MPThreadRegionStats MPGetThreadRegionStats();
void MPResetThreadRegionStats();
