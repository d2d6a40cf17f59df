/*
 * Builds critical regions on a heap-allocated recursive timed mutex and counts, per thread, how
 * the enters went. Each successful enter needs its own exit on the same thread, and a region may
 * be deleted only when no thread holds it.
 */
#include "Multiprocessing.h"

#include <chrono>
#include <mutex>
#include <new>

struct OpaqueMPCriticalRegionID {
  std::recursive_timed_mutex mutex;
};

namespace {
thread_local MPThreadRegionStats tStats;
}

OSStatus MPCreateCriticalRegion(MPCriticalRegionID* criticalRegion) {
  if (!criticalRegion) return paramErr;
  *criticalRegion = new (std::nothrow) OpaqueMPCriticalRegionID;
  return *criticalRegion ? noErr : kMPInsufficientResourcesErr;
}

OSStatus MPDeleteCriticalRegion(MPCriticalRegionID criticalRegion) {
  if (!criticalRegion) return kMPInvalidIDErr;
  delete criticalRegion;
  return noErr;
}

OSStatus MPEnterCriticalRegion(MPCriticalRegionID criticalRegion, Duration timeout) {
  if (!criticalRegion) return kMPInvalidIDErr;
  auto& m = criticalRegion->mutex;
  if (timeout == kDurationImmediate) {
    ++tStats.tries;
    if (m.try_lock()) return noErr;
    ++tStats.busyTries;
    return kMPTimeoutErr;
  }
  ++tStats.waitingEnters;
  // Trying first keeps a free region, or one this thread already holds, out of the blocked count.
  if (m.try_lock()) return noErr;
  ++tStats.blockedEnters;
  // Taken as milliseconds, kDurationForever would end after almost 25 days, so it gets an
  // unlimited lock, as do negative timeouts.
  if (timeout == kDurationForever || timeout < 0) {
    m.lock();
    return noErr;
  }
  return m.try_lock_for(std::chrono::milliseconds(timeout)) ? noErr : kMPTimeoutErr;
}

OSStatus MPExitCriticalRegion(MPCriticalRegionID criticalRegion) {
  if (!criticalRegion) return kMPInvalidIDErr;
  criticalRegion->mutex.unlock();
  return noErr;
}

MPThreadRegionStats MPGetThreadRegionStats() { return tStats; }
void MPResetThreadRegionStats() { tStats = MPThreadRegionStats{}; }
