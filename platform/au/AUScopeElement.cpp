/*
 * Stores parameter values and audio buffers for the elements of a scope. Parameters sit in one
 * vector of id and value pairs, reached by index or by binary search. Audio sits in one float
 * block with a buffer list pointing into it; a pull resets that list, lets the host's callback
 * fill it and checks what came back.
 */
#include "AUScopeElement.h"

#include <algorithm>

// Ids become positions 0 to count - 1, all values start at 0, and earlier values are dropped.
void AUElement::UseIndexedParameters(UInt32 count) {
  mIndexed = true;
  mValues.clear();
  mValues.reserve(count);
  for (UInt32 id = 0; id < count; ++id) mValues.emplace_back(id, 0.f);
}

void AUElement::GetParameterList(AudioUnitParameterID* outList) const {
  for (std::size_t i = 0; i < mValues.size(); ++i) outList[i] = mValues[i].first;
}

std::pair<AudioUnitParameterID, AudioUnitParameterValue>* AUElement::Find(AudioUnitParameterID id) {
  if (mIndexed) return id < mValues.size() ? &mValues[id] : nullptr;
  // Without indexing the vector stays sorted by id, which this search relies on.
  auto it = std::lower_bound(mValues.begin(), mValues.end(), id,
                             [](const auto& e, AudioUnitParameterID k) { return e.first < k; });
  return (it != mValues.end() && it->first == id) ? &*it : nullptr;
}

bool AUElement::HasParameter(AudioUnitParameterID id) const {
  return const_cast<AUElement*>(this)->Find(id) != nullptr;
}

OSStatus AUElement::GetParameter(AudioUnitParameterID id, AudioUnitParameterValue& outValue) const {
  auto* e = const_cast<AUElement*>(this)->Find(id);
  if (!e) return kAudioUnitErr_InvalidParameter;
  outValue = e->second;
  return noErr;
}

OSStatus AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
  if (auto* e = Find(id)) {
    e->second = value;
    return noErr;
  }
  // An indexed element has a fixed set of ids; inserting another would break the match between id
  // and position.
  if (mIndexed) return kAudioUnitErr_InvalidParameter;
  auto it = std::lower_bound(mValues.begin(), mValues.end(), id,
                             [](const auto& e, AudioUnitParameterID k) { return e.first < k; });
  // Inserting at the lower bound keeps the order, but may move entries, so pointers from Find do
  // not outlast it.
  mValues.insert(it, {id, value});
  return noErr;
}

void AUBufferList::Allocate(UInt32 channels, UInt32 maxFrames) {
  if (channels == mChannels && maxFrames == mFrames && mList) return;
  const std::size_t bytes =
      offsetof(AudioBufferList, mBuffers) + std::max<UInt32>(channels, 1) * sizeof(AudioBuffer);
  // Rounds up to whole aligned units: 40 bytes in 16-byte units take (40 + 15) / 16 = 3.
  const std::size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  // Both blocks are allocated before either swap, so a throw here leaves the old buffers in place.
  std::vector<float> storage(std::size_t(channels) * maxFrames, 0.f);
  std::unique_ptr<std::max_align_t[]> list(new std::max_align_t[units]());
  mStorage.swap(storage);
  mListStorage.swap(list);
  mList = reinterpret_cast<AudioBufferList*>(mListStorage.get());
  mChannels = channels;
  mFrames = maxFrames;
  PrepareBuffers(maxFrames);
}

// Needs an earlier Allocate, and frames no greater than the allocated maximum. Every field is
// rewritten because a callback may have changed the list on the previous pull.
AudioBufferList& AUBufferList::PrepareBuffers(UInt32 frames) {
  mList->mNumberBuffers = mChannels;
  for (UInt32 c = 0; c < mChannels; ++c) {
    AudioBuffer& b = mList->mBuffers[c];
    b.mNumberChannels = 1;
    b.mDataByteSize = frames * UInt32(sizeof(float));
    // Channels are spaced by the allocated maximum, not by this call's frames: with a maximum of
    // 1156, channel 1 starts at float 1156 even for 512 frames.
    b.mData = mStorage.data() + std::size_t(c) * mFrames;
  }
  return *mList;
}

AUIOElement::AUIOElement() : mStreamFormat(QVCanonicalAUFormat(44100.0, 2)) {}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags,
                                   const AudioTimeStamp& inTimeStamp, AudioUnitElement inElement,
                                   UInt32 inNumberFrames) {
  if (!mCallback.inputProc) return kAudioUnitErr_NoConnection;
  AUBufferList& buffers = Buffers();
  if (inNumberFrames > buffers.AllocatedFrames()) return kAudioUnitErr_TooManyFramesToProcess;
  AudioBufferList& list = buffers.PrepareBuffers(inNumberFrames);
  const UInt32 channels = buffers.Channels();
  const OSStatus r = mCallback.inputProc(mCallback.inputProcRefCon, &ioActionFlags, &inTimeStamp,
                                         inElement, inNumberFrames, &list);
  if (r != noErr) return r;
  // The callback may point the buffers at its own memory, so count, pointers and sizes are checked
  // again; 512 frames need at least 2048 bytes per channel.
  if (list.mNumberBuffers != channels) return kAudio_ParamError;
  for (UInt32 c = 0; c < channels; ++c) {
    const AudioBuffer& b = list.mBuffers[c];
    if (!b.mData || b.mDataByteSize < inNumberFrames * sizeof(float)) return kAudio_ParamError;
  }
  return noErr;
}

void AUScope::Initialize(AudioUnitScope scope, UInt32 numElements) {
  mScope = scope;
  mElements.clear();
  for (UInt32 i = 0; i < numElements; ++i) {
    if (scope == kAudioUnitScope_Input)
      mElements.emplace_back(new AUInputElement);
    else if (scope == kAudioUnitScope_Output)
      mElements.emplace_back(new AUOutputElement);
    else
      mElements.emplace_back(new AUElement);
  }
}

AUIOElement* AUScope::GetIOElement(AudioUnitElement element) const {
  if (mScope != kAudioUnitScope_Input && mScope != kAudioUnitScope_Output) return nullptr;
  // The downcast holds because Initialize fills these two scopes with input or output elements
  // only.
  return static_cast<AUIOElement*>(GetElement(element));
}
