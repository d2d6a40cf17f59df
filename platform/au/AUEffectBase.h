// Base of an effect Audio Unit: one input and one output element, the input
// pulled from the host's render callback on each render and handed with the
// output to ProcessBufferLists, and the bypass switch.
#pragma once

#include "AUBase.h"

#include <atomic>

class AUEffectBase : public AUBase {
 public:
  explicit AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace = true);

  OSStatus Initialize() override;
  OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;

  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           Boolean& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, void* outData) override;
  OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, const void* inData, UInt32 inDataSize) override;

  // Render thread: the input's and the output's buffers, one per channel.
  // The default copies the input to the output.
  virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                      const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                      UInt32 inFramesToProcess);

  OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                  UInt32 inNumberFrames) override;

  bool ProcessesInPlace() const { return mProcessesInPlace; }
  bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_relaxed); }

 private:
  bool mProcessesInPlace;
  std::atomic<bool> mBypassEffect{false};
};
