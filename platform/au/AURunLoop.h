// The main run loop of a bundle, as a host reaches it. Every image that
// carries this layer has a main run loop of its own (cf/CFRunLoop.h); a
// bundle's views and editors put their timers and handed-over work on the
// bundle's, so a host turns the main run loop of every bundle it loaded, on
// its main thread, as it would turn its own: CFRunLoopRunInMode's work, with
// the bundle's loop got once through the bundle's component entry.
//
//   CFRunLoopRef loop = AUMainRunLoopFromEntry(entry);
//   loop->runInMode(kCFRunLoopDefaultMode, 0.02, false);  // at every turn of the host's loop
#pragma once

#include "AudioUnitTypes.h"
#include "CFRunLoop.h"

// The component entry's selector for the main run loop: params[0] a
// CFRunLoopRef* that receives the bundle's. No instance needed.
enum : SInt16 { kComponentMainRunLoopSelect = -65 };

// Entry side: the answer to kComponentMainRunLoopSelect.
ComponentResult AUDispatchMainRunLoop(const ComponentParameters* params);

// Host side: the main run loop of the bundle whose entry this is, or null.
inline CFRunLoopRef AUMainRunLoopFromEntry(ComponentRoutine entry) {
  if (!entry) return nullptr;
  CFRunLoopRef loop = nullptr;
  ComponentParameters p{};
  p.what = kComponentMainRunLoopSelect;
  p.paramSize = UInt8(sizeof(intptr_t));
  p.params[0] = reinterpret_cast<intptr_t>(&loop);
  return entry(&p, nullptr) == noErr ? loop : nullptr;
}
