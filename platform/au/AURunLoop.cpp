/*
 * Hands the caller this image's main run loop through a pointer passed in the parameters.
 */
#include "AURunLoop.h"

#include "ComponentBase.h"

ComponentResult AUDispatchMainRunLoop(const ComponentParameters* params) {
  if (qvau_detail::ArgCount(params) < 1) return kAudio_ParamError;
  auto** out = qvau_detail::PtrArg<CFRunLoopRef>(params, 0);
  if (!out) return kAudio_ParamError;
  *out = CFRunLoopGetMain();
  return noErr;
}
