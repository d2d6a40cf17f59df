/*
 * Answers the processor feature word from CPUID, with the SSE bit cleared while the test switch is
 * on; on failure the caller's response is left untouched.
 */
#include "Gestalt.h"

#include <atomic>
#include <cpuid.h>

namespace {
std::atomic<bool> gForceNoSSE{false};
}

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return paramErr;
  if (selector != gestaltX86Features) return gestaltUndefSelectorErr;
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return gestaltUndefSelectorErr;
  if (gForceNoSSE.load(std::memory_order_relaxed)) edx &= ~(1u << gestaltX86HasSSE);
  *response = static_cast<SInt32>(edx);
  return noErr;
}

void GestaltForceNoSSEForTesting(bool noSSE) { gForceNoSSE.store(noSSE, std::memory_order_relaxed); }
