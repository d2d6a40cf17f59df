// Scopes and elements of an Audio Unit: parameter storage per element, and
// the stream format, audio buffers and input connection of input and output
// elements.
#pragma once

#include "AudioUnitTypes.h"

#include <memory>
#include <utility>
#include <vector>

// Parameter values of one element. An element with indexed parameters holds
// ids 0..count-1 only; any other element takes every id it is given.
class AUElement {
 public:
  AUElement() = default;
  virtual ~AUElement() = default;
  AUElement(const AUElement&) = delete;
  AUElement& operator=(const AUElement&) = delete;

  void UseIndexedParameters(UInt32 count);
  bool UsesIndexedParameters() const { return mIndexed; }
  UInt32 GetNumberOfParameters() const { return UInt32(mValues.size()); }
  void GetParameterList(AudioUnitParameterID* outList) const;
  bool HasParameter(AudioUnitParameterID id) const;

  // kAudioUnitErr_InvalidParameter for an id the element does not hold
  // (indexed) or has never been given.
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue) const;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);

  // Ids and values in ascending id order.
  const std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>>& Values() const {
    return mValues;
  }

 private:
  std::pair<AudioUnitParameterID, AudioUnitParameterValue>* Find(AudioUnitParameterID id);
  bool mIndexed = false;
  std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> mValues;
};

// Audio buffers of one element: one buffer per channel, sized on the main
// thread (Allocate) and handed out on the render thread without allocation.
class AUBufferList {
 public:
  void Allocate(UInt32 channels, UInt32 maxFrames);
  // Points every buffer at the own storage, sized for frames.
  AudioBufferList& PrepareBuffers(UInt32 frames);
  AudioBufferList& GetBufferList() { return *mList; }
  UInt32 AllocatedFrames() const { return mFrames; }
  UInt32 Channels() const { return mChannels; }

 private:
  UInt32 mChannels = 0;
  UInt32 mFrames = 0;
  std::vector<float> mStorage;
  std::unique_ptr<std::max_align_t[]> mListStorage;
  AudioBufferList* mList = nullptr;
};

class AUIOElement : public AUElement {
 public:
  AUIOElement();
  const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
  void SetStreamFormat(const AudioStreamBasicDescription& format) { mStreamFormat = format; }
  UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }
  void AllocateBuffer(UInt32 maxFrames) { mBuffers.Allocate(NumberChannels(), maxFrames); }
  AUBufferList& Buffers() { return mBuffers; }

 private:
  AudioStreamBasicDescription mStreamFormat;
  AUBufferList mBuffers;
};

// An input whose audio is pulled from the host through a render callback.
class AUInputElement : public AUIOElement {
 public:
  void SetInputCallback(const AURenderCallbackStruct& callback) { mCallback = callback; }
  bool HasConnection() const { return mCallback.inputProc != nullptr; }
  // Calls the host for frames into the own buffers (which the host may
  // replace by its own). Render thread; allocates nothing. A buffer list that
  // comes back with other channels, a missing buffer or too few bytes is an
  // error.
  OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                     AudioUnitElement inElement, UInt32 inNumberFrames);
  AudioBufferList& GetBufferList() { return Buffers().GetBufferList(); }

 private:
  AURenderCallbackStruct mCallback{nullptr, nullptr};
};

class AUOutputElement : public AUIOElement {};

class AUScope {
 public:
  void Initialize(AudioUnitScope scope, UInt32 numElements);
  AudioUnitScope GetScope() const { return mScope; }
  UInt32 GetNumberOfElements() const { return UInt32(mElements.size()); }
  // Null for an element the scope does not have.
  AUElement* GetElement(AudioUnitElement element) const {
    return element < mElements.size() ? mElements[element].get() : nullptr;
  }
  AUIOElement* GetIOElement(AudioUnitElement element) const;

 private:
  AudioUnitScope mScope = kAudioUnitScope_Global;
  std::vector<std::unique_ptr<AUElement>> mElements;
};
