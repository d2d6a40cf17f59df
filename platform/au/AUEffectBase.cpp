/*
 * Runs an effect with one input and one output: each render pulls the input through the host's
 * callback, then either copies it to the output or hands both buffer lists to the processing step.
 * The bypass switch is an atomic flag set through the property calls and read by the render.
 * Properties other than bypass go on to the base class.
 */
#include "AUEffectBase.h"

#include <cstring>

namespace {

// Channels present on both sides are copied and surplus output channels are silenced: with 1 input
// and 2 outputs, channel 0 is copied and channel 1 zeroed. A channel whose two pointers match
// already holds its samples and is skipped.
void CopyBuffers(const AudioBufferList& in, AudioBufferList& out, UInt32 frames) {
  const UInt32 n = in.mNumberBuffers < out.mNumberBuffers ? in.mNumberBuffers : out.mNumberBuffers;
  for (UInt32 c = 0; c < n; ++c)
    if (in.mBuffers[c].mData != out.mBuffers[c].mData)
      std::memmove(out.mBuffers[c].mData, in.mBuffers[c].mData, frames * sizeof(float));
  for (UInt32 c = n; c < out.mNumberBuffers; ++c)
    std::memset(out.mBuffers[c].mData, 0, frames * sizeof(float));
}

}  // namespace

AUEffectBase::AUEffectBase(ComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance, 1, 1), mProcessesInPlace(inProcessesInPlace) {
  // The elements must exist before anything asks for a stream format or an input or output.
  CreateElements();
}

OSStatus AUEffectBase::Initialize() {
  // Input and output run at one rate.
  if (GetStreamFormat(kAudioUnitScope_Input, 0).mSampleRate !=
      GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate)
    return kAudioUnitErr_FormatNotSupported;
  return noErr;
}

OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, UInt32& outDataSize,
                                       Boolean& outWritable) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    outDataSize = sizeof(UInt32);
    outWritable = true;
    return noErr;
  }
  return AUBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, void* outData) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    *static_cast<UInt32*>(outData) = IsBypassEffect() ? 1 : 0;
    return noErr;
  }
  return AUBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, const void* inData,
                                   UInt32 inDataSize) {
  if (inID == kAudioUnitProperty_BypassEffect) {
    if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
    UInt32 v;
    // Copying the bytes puts no alignment demand on the caller's pointer.
    std::memcpy(&v, inData, 4);
    // Relaxed order is enough because the flag publishes no other data.
    mBypassEffect.store(v != 0, std::memory_order_relaxed);
    return noErr;
  }
  return AUBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&,
                                          const AudioBufferList& inBuffer,
                                          AudioBufferList& outBuffer, UInt32 inFramesToProcess) {
  CopyBuffers(inBuffer, outBuffer, inFramesToProcess);
  return noErr;
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames) {
  AUInputElement* input = GetInput(0);
  AUOutputElement* output = GetOutput(0);
  if (!input || !input->HasConnection()) return kAudioUnitErr_NoConnection;
  // The input is pulled even while bypassed, since the bypass copy needs its samples. A failed
  // pull returns before the output is written.
  const OSStatus r = input->PullInput(ioActionFlags, inTimeStamp, 0, inNumberFrames);
  if (r != noErr) return r;
  const AudioBufferList& in = input->GetBufferList();
  AudioBufferList& out = output->Buffers().GetBufferList();
  // The flag is read once per render, so a switch made during a render takes effect at the next
  // one.
  if (IsBypassEffect()) {
    CopyBuffers(in, out, inNumberFrames);
    return noErr;
  }
  return ProcessBufferLists(ioActionFlags, in, out, inNumberFrames);
}
