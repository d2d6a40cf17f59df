/*
 * Implements the common part of an Audio Unit: it turns component calls into typed methods,
 * answers properties, saves and restores parameters, and runs the render call. Control enters at
 * ComponentEntryDispatch, which unpacks the arguments; property calls go on through the Dispatch
 * methods, which ask GetPropertyInfo first, and GetProperty and SetProperty lean on the checks
 * made there. The elements that hold formats, parameters and buffers are built by CreateElements,
 * which has to run before they can be reached. DoInitialize must succeed before DoRender will call
 * Render, and DoCleanup ends that state.
 */
#include "AUBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Written by SaveState and compared for equality by RestoreState, so raising it makes the unit
// refuse state saved under the old number.
constexpr SInt32 kAUPresetVersion = 0;

CFStringRef Key(const char* text) { return QVCFStringMakeConstant(text); }

// The dictionary is created with the CFType value callbacks and retains the number, so the local
// reference is released here and d is left as its only owner.
void AddNumber(CFMutableDictionaryRef d, const char* key, SInt32 value) {
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
  CFDictionarySetValue(d, Key(key), n);
  CFRelease(n);
}

bool NumberEquals(CFDictionaryRef d, const char* key, SInt32 expected) {
  CFTypeRef v = static_cast<CFTypeRef>(CFDictionaryGetValue(d, Key(key)));
  SInt32 value = 0;
  return CFGetTypeID(v) == CFNumberGetTypeID() && CFNumberGetValue(v, kCFNumberSInt32Type, &value) &&
         value == expected;
}

// Appends the most significant byte first by shifting, so the result does not depend on the host's
// byte order: 0x00000102 is stored as 00 00 01 02.
void PutU32(std::vector<UInt8>& out, UInt32 v) {
  out.push_back(UInt8(v >> 24));
  out.push_back(UInt8(v >> 16));
  out.push_back(UInt8(v >> 8));
  out.push_back(UInt8(v));
}

// Reads big-endian words from a byte range; every read checks the length.
struct Reader {
  // Moves forward by 4 with each successful read and never passes end.
  const UInt8* p;
  const UInt8* end;
  bool Get(UInt32& v) {
    // Compares the bytes left instead of forming p + 4, which could point beyond the block. A
    // failed read changes neither p nor v.
    if (end - p < 4) return false;
    v = (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
    p += 4;
    return true;
  }
};

// One parsed parameter waiting to be applied. The element pointer is borrowed from its scope and
// is used only while RestoreState runs.
struct StoredValue {
  AUElement* element;
  AudioUnitParameterID id;
  AudioUnitParameterValue value;
};

// The order is part of the saved format: SaveState writes the scopes in this sequence and
// RestoreState demands the same one, so reordering or extending the list makes existing state
// unreadable.
const AudioUnitScope kSavedScopes[] = {kAudioUnitScope_Global, kAudioUnitScope_Input,
                                       kAudioUnitScope_Output};

}  // namespace

// Only records the element counts; no element exists until CreateElements has run.
AUBase::AUBase(ComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements)
    : ComponentBase(inInstance), mNumInputs(numInputElements), mNumOutputs(numOutputElements) {
  // This object owns one reference to the current preset's name at all times. The destructor gives
  // it up, and SetAFactoryPresetAsCurrent trades it for another.
  mCurrentPreset.presetName = CFStringCreateWithCString(nullptr, "Untitled", kCFStringEncodingUTF8);
}

AUBase::~AUBase() { CFRelease(mCurrentPreset.presetName); }

// Has to run before destruction starts: once ~AUBase is reached the derived part is gone, and a
// virtual Cleanup could no longer reach an override.
void AUBase::PreDestructor() { DoCleanup(); }

void AUBase::CreateElements() {
  // A second call must not initialize the scopes again, as formats and parameter values are kept
  // in their elements.
  if (mElementsCreated) return;
  mScopes[kAudioUnitScope_Global].Initialize(kAudioUnitScope_Global, 1);
  mScopes[kAudioUnitScope_Input].Initialize(kAudioUnitScope_Input, mNumInputs);
  mScopes[kAudioUnitScope_Output].Initialize(kAudioUnitScope_Output, mNumOutputs);
  mElementsCreated = true;
}

// Throws the status for a bad scope, where GetElement returns null. ComponentEntryDispatch does
// not catch it, so the exception travels on to whoever called that.
AUScope& AUBase::GetScope(AudioUnitScope inScope) {
  if (!ValidScope(inScope)) throw OSStatus(kAudioUnitErr_InvalidScope);
  return mScopes[inScope];
}

AUElement* AUBase::GetElement(AudioUnitScope inScope, AudioUnitElement inElement) {
  if (!ValidScope(inScope)) return nullptr;
  return mScopes[inScope].GetElement(inElement);
}

AUInputElement* AUBase::GetInput(AudioUnitElement inElement) {
  // The cast is unchecked and relies on the input scope holding AUInputElement objects. A null
  // result stays null, so callers test for it.
  return static_cast<AUInputElement*>(mScopes[kAudioUnitScope_Input].GetElement(inElement));
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement inElement) {
  return static_cast<AUOutputElement*>(mScopes[kAudioUnitScope_Output].GetElement(inElement));
}

// ---- life cycle

OSStatus AUBase::CheckChannelConfiguration() {
  const AUChannelInfo* infos = nullptr;
  const UInt32 count = SupportedNumChannels(&infos);
  // No list means no restriction, so every combination of channel counts passes. This is the case
  // for a unit that keeps the base SupportedNumChannels.
  if (count == 0 || !infos) return noErr;
  const AUIOElement* in = GetInput(0);
  const AUIOElement* out = GetOutput(0);
  // A missing element counts as 0 channels, so a unit without inputs matches an entry whose
  // inChannels is 0.
  const SInt32 inChannels = in ? SInt32(in->NumberChannels()) : 0;
  const SInt32 outChannels = out ? SInt32(out->NumberChannels()) : 0;
  for (UInt32 i = 0; i < count; ++i) {
    const SInt32 ci = infos[i].inChannels;
    const SInt32 co = infos[i].outChannels;
    // -1 on both sides: any count, the same on both.
    if (ci == -1 && co == -1) {
      if (inChannels == outChannels) return noErr;
      continue;
    }
    // A single -1 accepts any count on its own side. With 1 input and 6 outputs, {2, 2} fails and
    // the search goes on, while {1, -1} matches.
    if ((ci == -1 || ci == inChannels) && (co == -1 || co == outChannels)) return noErr;
  }
  return kAudioUnitErr_FormatNotSupported;
}

// Checks the channel counts, then runs Initialize, then allocates buffers, and sets mInitialized
// last, so DoRender stays closed until all three have succeeded. Calling it again while
// initialized does nothing.
OSStatus AUBase::DoInitialize() {
  if (mInitialized) return noErr;
  OSStatus r = CheckChannelConfiguration();
  if (r != noErr) return r;
  r = Initialize();
  if (r != noErr) return r;
  try {
    ReallocateBuffers();
  } catch (...) {
    // Initialize has succeeded but mInitialized is still false, so a later DoCleanup would skip
    // Cleanup. It is therefore called directly before the exception goes on to the caller.
    Cleanup();
    throw;
  }
  mInitialized = true;
  return noErr;
}

void AUBase::DoCleanup() {
  // Makes repeated calls harmless: PreDestructor calls this whether or not the host has
  // uninitialized the unit, and Cleanup runs once per successful DoInitialize.
  if (!mInitialized) return;
  Cleanup();
  mInitialized = false;
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// Allocates for mMaxFramesPerSlice, the same limit DoRender enforces, so buffer size and accepted
// slice size change together.
void AUBase::ReallocateBuffers() {
  for (AudioUnitScope s : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
    AUScope& scope = mScopes[s];
    for (UInt32 e = 0; e < scope.GetNumberOfElements(); ++e)
      scope.GetIOElement(e)->AllocateBuffer(mMaxFramesPerSlice);
  }
}

void AUBase::SetMaxFramesPerSlice(UInt32 frames) {
  mMaxFramesPerSlice = frames;
  // Before initialization storing the number is enough, because DoInitialize allocates from it.
  // Listeners are told last, when the buffers already match the new limit.
  if (mInitialized) ReallocateBuffers();
  PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
}

// ---- formats

bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const AudioStreamBasicDescription& f) {
  // Accepts one sample layout only: little-endian 32-bit float PCM with a separate buffer per
  // channel. Without interleaving, the frame and packet sizes describe a single channel, so a
  // stereo format has mBytesPerFrame 4, not 8. The finite test also turns away an infinite rate,
  // which the test against 0 alone would let through.
  return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
         !(f.mFormatFlags & kAudioFormatFlagIsBigEndian) &&
         (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) && f.mBitsPerChannel == 32 &&
         f.mBytesPerFrame == 4 && f.mBytesPerPacket == 4 && f.mFramesPerPacket == 1 &&
         f.mChannelsPerFrame >= 1 && f.mChannelsPerFrame <= 64 && std::isfinite(f.mSampleRate) &&
         f.mSampleRate > 0.0;
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                    const AudioStreamBasicDescription&,
                                    const AudioStreamBasicDescription& inNewFormat) {
  // The format is stored without a check of its own: SetProperty has already run ValidFormat and
  // dropped unchanged formats. A bad scope throws from GetScope, while a missing element comes
  // back as an error code.
  AUIOElement* e = GetScope(inScope).GetIOElement(inElement);
  if (!e) return kAudioUnitErr_InvalidElement;
  e->SetStreamFormat(inNewFormat);
  return noErr;
}

const AudioStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope inScope,
                                                           AudioUnitElement inElement) const {
  // The function returns a reference, so the fallback must outlive the call. A caller asking for a
  // missing element sees an all-zero format with sample rate 0, not an error.
  static const AudioStreamBasicDescription kNone{};
  if (!ValidScope(inScope)) return kNone;
  const AUIOElement* e = mScopes[inScope].GetIOElement(inElement);
  return e ? e->GetStreamFormat() : kNone;
}

// The first output's rate stands for the whole unit; it is 0 if there is no such output.
Float64 AUBase::GetSampleRate() const {
  return GetStreamFormat(kAudioUnitScope_Output, 0).mSampleRate;
}

// The default declares no channel list. CheckChannelConfiguration then accepts any counts, and
// GetPropertyInfo reports the matching property as invalid.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
  if (outInfo) *outInfo = nullptr;
  return 0;
}

// ---- parameters

OSStatus AUBase::GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, AudioUnitParameterValue& outValue) {
  // GetElement would also return null for a bad scope; the separate test lets the caller tell a
  // wrong scope from a wrong element.
  if (!ValidScope(inScope)) return kAudioUnitErr_InvalidScope;
  AUElement* e = GetElement(inScope, inElement);
  if (!e) return kAudioUnitErr_InvalidElement;
  return e->GetParameter(inID, outValue);
}

OSStatus AUBase::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, AudioUnitParameterValue inValue,
                              UInt32) {
  // The unnamed last argument is ignored, so the value is handed to the element at once, whatever
  // number the caller passed there.
  if (!ValidScope(inScope)) return kAudioUnitErr_InvalidScope;
  AUElement* e = GetElement(inScope, inElement);
  if (!e) return kAudioUnitErr_InvalidElement;
  return e->SetParameter(inID, inValue);
}

// Shorthand for global parameters. The status is dropped, so a missing element yields 0 and cannot
// be told from a parameter whose value is 0.
AudioUnitParameterValue AUBase::GetParameter(AudioUnitParameterID inID) {
  AudioUnitParameterValue v = 0.f;
  if (AUElement* e = GetElement(kAudioUnitScope_Global, 0)) e->GetParameter(inID, v);
  return v;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
  return kAudioUnitErr_InvalidProperty;
}

// ---- presets

OSStatus AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

// The base has no factory presets, so SetProperty fails for any preset number of 0 or more until
// this is replaced.
OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidPropertyValue; }

bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset& inPreset) {
  // A refused preset leaves the current one untouched.
  if (!inPreset.presetName || CFGetTypeID(inPreset.presetName) != CFStringGetTypeID()) return false;
  // Retain comes before release because the new name may be the very string already held;
  // releasing first could destroy it. The assignment below copies only the pointer, so this retain
  // is what gives the object its reference.
  CFRetain(inPreset.presetName);
  CFRelease(mCurrentPreset.presetName);
  mCurrentPreset = inPreset;
  return true;
}

// ---- saved state

OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
  if (!outData) return kAudio_ParamError;
  *outData = nullptr;
  // The CFType callbacks make the dictionary retain what is put in, which is why each value
  // created here is released after it is added. The dictionary itself goes to the caller, who must
  // release it.
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  const ComponentDescription& desc = GetComponentDescription();
  AddNumber(dict, "version", kAUPresetVersion);
  AddNumber(dict, "type", SInt32(desc.componentType));
  AddNumber(dict, "subtype", SInt32(desc.componentSubType));
  AddNumber(dict, "manufacturer", SInt32(desc.componentManufacturer));

  // Per scope: scope, element count; per element: parameter count, then
  // (id, value bits) pairs. Big-endian words.
  std::vector<UInt8> bytes;
  // A global scope with one element that holds parameter 3 at 1.0 gives the words 0, 1, 1, 3,
  // 0x3F800000: scope, elements, parameters, id, value bits.
  for (AudioUnitScope s : kSavedScopes) {
    const AUScope& scope = mScopes[s];
    PutU32(bytes, s);
    PutU32(bytes, scope.GetNumberOfElements());
    for (UInt32 i = 0; i < scope.GetNumberOfElements(); ++i) {
      const auto& values = scope.GetElement(i)->Values();
      PutU32(bytes, UInt32(values.size()));
      for (const auto& v : values) {
        UInt32 bits;
        // Copies the float's bit pattern instead of converting the number, so RestoreState gets
        // back exactly the same value.
        std::memcpy(&bits, &v.second, 4);
        PutU32(bytes, v.first);
        PutU32(bytes, bits);
      }
    }
  }
  CFDataRef data = CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
  CFDictionarySetValue(dict, Key("data"), data);
  CFRelease(data);
  if (mCurrentPreset.presetName) CFDictionarySetValue(dict, Key("name"), mCurrentPreset.presetName);
  *outData = dict;
  return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
  if (CFGetTypeID(inData) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  // The version and the three component codes must equal those SaveState writes for this unit, so
  // state from a different unit is refused before its data is looked at.
  const ComponentDescription& desc = GetComponentDescription();
  if (!NumberEquals(inData, "version", kAUPresetVersion) ||
      !NumberEquals(inData, "type", SInt32(desc.componentType)) ||
      !NumberEquals(inData, "subtype", SInt32(desc.componentSubType)) ||
      !NumberEquals(inData, "manufacturer", SInt32(desc.componentManufacturer)))
    return kAudioUnitErr_InvalidPropertyValue;
  CFTypeRef name = static_cast<CFTypeRef>(CFDictionaryGetValue(inData, Key("name")));
  // Name and data are both optional, but one of the wrong type fails the whole restore. Without a
  // name the current preset stays, and without data the parameters stay.
  if (name && CFGetTypeID(name) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  CFTypeRef data = static_cast<CFTypeRef>(CFDictionaryGetValue(inData, Key("data")));
  if (data && CFGetTypeID(data) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;

  // Read everything first; store only when the whole block is well formed.
  std::vector<StoredValue> stored;
  if (data) {
    // The reader borrows the bytes from data, which inData keeps alive for the length of this
    // call.
    Reader r{CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data)};
    for (AudioUnitScope expected : kSavedScopes) {
      UInt32 scope = 0, elements = 0;
      // The order of these tests matters: scope comes from the saved bytes and may index mScopes
      // only after it has been found equal to expected. Fewer elements than the unit has now are
      // accepted, and the remaining ones keep their values.
      if (!r.Get(scope) || !r.Get(elements) || scope != expected ||
          elements > mScopes[scope].GetNumberOfElements())
        return kAudioUnitErr_InvalidPropertyValue;
      for (UInt32 i = 0; i < elements; ++i) {
        AUElement* element = mScopes[scope].GetElement(i);
        UInt32 count = 0;
        // Each pair takes 8 bytes, so count is limited by what is left: with 20 bytes remaining,
        // 20 / 8 = 2 and a count of 3 is refused. Because of this bound the two reads in the loop
        // below cannot run short, and their results are not tested.
        if (!r.Get(count) || count > UInt32(r.end - r.p) / 8) return kAudioUnitErr_InvalidPropertyValue;
        for (UInt32 k = 0; k < count; ++k) {
          UInt32 id = 0, bits = 0;
          r.Get(id);
          r.Get(bits);
          // Elements with indexed parameters refuse an id they do not have; other elements take
          // any id.
          if (element->UsesIndexedParameters() && !element->HasParameter(id))
            return kAudioUnitErr_InvalidPropertyValue;
          AudioUnitParameterValue value;
          std::memcpy(&value, &bits, 4);
          stored.push_back({element, id, value});
        }
      }
    }
    // Bytes left over after the last scope mean the block does not have the expected layout.
    if (r.p != r.end) return kAudioUnitErr_InvalidPropertyValue;
  }
  // Nothing from here on makes the restore fail: the status of each SetParameter is ignored.
  for (const StoredValue& v : stored) v.element->SetParameter(v.id, v.value);
  if (name) {
    // A negative number marks a preset that is not a factory one, the same split SetProperty
    // makes. The name is only borrowed from inData; SetAFactoryPresetAsCurrent retains it.
    AUPreset preset{-1, name};
    SetAFactoryPresetAsCurrent(preset);
  }
  return noErr;
}

// ---- rendering

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) {
  // A unit that does not supply its own rendering reports so on each call, and DoRender records it
  // as the last render error.
  return kAudio_UnimplementedError;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& inTimeStamp, UInt32 inBusNumber,
                          UInt32 inNumberFrames, AudioBufferList* ioData) {
  // Failures set r instead of returning, so that each of them reaches the line at the end that
  // records the error.
  OSStatus r = noErr;
  AUOutputElement* out = GetOutput(inBusNumber);
  if (!mInitialized) {
    r = kAudioUnitErr_Uninitialized;
  } else if (inNumberFrames > mMaxFramesPerSlice) {
    r = kAudioUnitErr_TooManyFramesToProcess;
  } else if (!out) {
    r = kAudioUnitErr_InvalidElement;
  } else if (!ioData || ioData->mNumberBuffers != out->NumberChannels() ||
             out->Buffers().Channels() != out->NumberChannels()) {
    // The host must bring one buffer entry per output channel, and the unit's own buffers must
    // have been allocated for that same count; the loops below index both lists by channel.
    r = kAudio_ParamError;
  } else {
    const UInt32 channels = ioData->mNumberBuffers;
    // Size of one channel, as buffers are not interleaved: 512 frames take 2048 bytes.
    const UInt32 bytes = inNumberFrames * UInt32(sizeof(float));
    UInt32 missing = 0;
    // Counts channels without memory. For stereo, 2 means the host wants the unit's buffers, 0
    // means it supplied its own, and 1 is a mixture that is refused.
    for (UInt32 c = 0; c < channels; ++c) missing += ioData->mBuffers[c].mData ? 0 : 1;
    // own refers to the element's list and is not a copy, so pointers written into it below are
    // still there when Render runs.
    AudioBufferList& own = out->Buffers().PrepareBuffers(inNumberFrames);
    if (missing == channels) {
      // The host asks for the unit's own buffers.
      for (UInt32 c = 0; c < channels; ++c) ioData->mBuffers[c] = own.mBuffers[c];
    } else if (missing != 0) {
      r = kAudio_ParamError;
    } else {
      for (UInt32 c = 0; c < channels && r == noErr; ++c) {
        if (ioData->mBuffers[c].mDataByteSize < bytes) r = kAudio_ParamError;
        // Points the unit's list at the host's memory, so that output can be written there
        // directly with no copy afterwards. The loop ends after the first buffer that is too
        // small.
        own.mBuffers[c].mData = ioData->mBuffers[c].mData;
      }
    }
    if (r == noErr) r = Render(ioActionFlags, inTimeStamp, inNumberFrames);
    // Host buffers may be larger than needed; on success the sizes are set to the bytes this slice
    // covers. After a failure they are left alone.
    if (r == noErr)
      for (UInt32 c = 0; c < channels; ++c) ioData->mBuffers[c].mDataByteSize = bytes;
  }
  // Only failures are stored, so a later good render does not hide an earlier error. It stays
  // until a newer failure replaces it or the LastRenderError property is read.
  if (r != noErr) mLastRenderError.store(r, std::memory_order_relaxed);
  return r;
}

// ---- properties

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, UInt32& outDataSize,
                                 Boolean& outWritable) {
  // All three Dispatch methods pass through here, so this is where scope and element are checked
  // on behalf of GetProperty and SetProperty. A new property needs its checks, exact size and
  // writable flag in this switch.
  if (!ValidScope(inScope)) return kAudioUnitErr_InvalidScope;
  // Read-only is the default; DispatchSetProperty turns away each property whose case does not
  // change this.
  outWritable = false;
  const bool global = inScope == kAudioUnitScope_Global;
  const bool io = inScope == kAudioUnitScope_Input || inScope == kAudioUnitScope_Output;
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(CFPropertyListRef);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_SampleRate:
      if (!io) return kAudioUnitErr_InvalidScope;
      if (!GetScope(inScope).GetElement(inElement)) return kAudioUnitErr_InvalidElement;
      outDataSize = sizeof(Float64);
      outWritable = StreamFormatWritable(inScope, inElement);
      return noErr;
    case kAudioUnitProperty_StreamFormat:
      if (!io) return kAudioUnitErr_InvalidScope;
      if (!GetScope(inScope).GetElement(inElement)) return kAudioUnitErr_InvalidElement;
      outDataSize = sizeof(AudioStreamBasicDescription);
      outWritable = StreamFormatWritable(inScope, inElement);
      return noErr;
    case kAudioUnitProperty_ParameterList: {
      // The list is taken from the scope's first element whatever inElement says, and GetProperty
      // does the same, so size and content agree.
      AUElement* e = GetScope(inScope).GetElement(0);
      outDataSize = e ? e->GetNumberOfParameters() * UInt32(sizeof(AudioUnitParameterID)) : 0;
      return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
      outDataSize = sizeof(AudioUnitParameterInfo);
      return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
      // The null pointer asks only whether strings exist. An override must accept it and create
      // nothing; GetPresets is asked in the same way. inElement carries the parameter id here.
      const OSStatus r = GetParameterValueStrings(inScope, inElement, nullptr);
      if (r != noErr) return r;
      outDataSize = sizeof(CFArrayRef);
      return noErr;
    }
    case kAudioUnitProperty_ElementCount:
      outDataSize = sizeof(UInt32);
      return noErr;
    case kAudioUnitProperty_Latency:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
      if (!global) return kAudioUnitErr_InvalidScope;
      const AUChannelInfo* infos = nullptr;
      const UInt32 n = SupportedNumChannels(&infos);
      // GetProperty copies from infos without testing it, and depends on this refusal of an empty
      // list.
      if (n == 0 || !infos) return kAudioUnitErr_InvalidProperty;
      outDataSize = n * UInt32(sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(UInt32);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_GetUIComponentList: {
      if (!global) return kAudioUnitErr_InvalidScope;
      // This count sizes the caller's buffer, so GetUIComponentDescs must not write more entries
      // than it announces.
      const int n = GetNumCustomUIComponents();
      if (n <= 0) return kAudioUnitErr_InvalidProperty;
      outDataSize = UInt32(n) * UInt32(sizeof(ComponentDescription));
      return noErr;
    }
    case kAudioUnitProperty_TailTime:
      if (!global) return kAudioUnitErr_InvalidScope;
      // A unit without a tail does not have the property at all, which differs from having a tail
      // time of 0.
      if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
      outDataSize = sizeof(Float64);
      return noErr;
    case kAudioUnitProperty_LastRenderError:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(OSStatus);
      return noErr;
    case kAudioUnitProperty_SetRenderCallback:
      if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
      // SetProperty uses the input without a null test because it was found here.
      if (!GetInput(inElement)) return kAudioUnitErr_InvalidElement;
      outDataSize = sizeof(AURenderCallbackStruct);
      outWritable = true;
      return noErr;
    case kAudioUnitProperty_FactoryPresets:
      if (!global) return kAudioUnitErr_InvalidScope;
      if (GetPresets(nullptr) != noErr) return kAudioUnitErr_InvalidProperty;
      outDataSize = sizeof(CFArrayRef);
      return noErr;
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_CurrentPreset:
      if (!global) return kAudioUnitErr_InvalidScope;
      outDataSize = sizeof(AUPreset);
      outWritable = true;
      return noErr;
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

// Expects outData to be non-null, zeroed and large enough, which DispatchGetProperty arranges.
// Calling it directly skips that and the scope checks.
OSStatus AUBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement, void* outData) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo:
      return SaveState(static_cast<CFPropertyListRef*>(outData));
    case kAudioUnitProperty_SampleRate:
      *static_cast<Float64*>(outData) = GetStreamFormat(inScope, inElement).mSampleRate;
      return noErr;
    case kAudioUnitProperty_StreamFormat:
      *static_cast<AudioStreamBasicDescription*>(outData) = GetStreamFormat(inScope, inElement);
      return noErr;
    case kAudioUnitProperty_ParameterList:
      if (AUElement* e = GetScope(inScope).GetElement(0))
        e->GetParameterList(static_cast<AudioUnitParameterID*>(outData));
      return noErr;
    case kAudioUnitProperty_ParameterInfo: {
      auto& info = *static_cast<AudioUnitParameterInfo*>(outData);
      const OSStatus r = GetParameterInfo(inScope, inElement, info);
      if (r != noErr) {
        CFRelease(info.unitName);
        if (info.flags & kAudioUnitParameterFlag_CFNameRelease) CFRelease(info.cfNameString);
        std::memset(&info, 0, sizeof info);
        return r;
      }
      // The caller owns the name string.
      if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) &&
          !(info.flags & kAudioUnitParameterFlag_CFNameRelease)) {
        // The retain and the flag belong together: the flag tells the caller to release the
        // string, and the extra reference is what that release uses up. If the flag was already
        // set, a reference has been handed over and no second one is needed.
        CFRetain(info.cfNameString);
        info.flags |= kAudioUnitParameterFlag_CFNameRelease;
      }
      return noErr;
    }
    case kAudioUnitProperty_ParameterValueStrings:
      return GetParameterValueStrings(inScope, inElement, static_cast<CFArrayRef*>(outData));
    case kAudioUnitProperty_ElementCount:
      *static_cast<UInt32*>(outData) = GetScope(inScope).GetNumberOfElements();
      return noErr;
    case kAudioUnitProperty_Latency:
      *static_cast<Float64*>(outData) = GetLatency();
      return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
      const AUChannelInfo* infos = nullptr;
      const UInt32 n = SupportedNumChannels(&infos);
      std::memcpy(outData, infos, n * sizeof(AUChannelInfo));
      return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
      *static_cast<UInt32*>(outData) = mMaxFramesPerSlice;
      return noErr;
    case kAudioUnitProperty_GetUIComponentList:
      GetUIComponentDescs(static_cast<ComponentDescription*>(outData));
      return noErr;
    case kAudioUnitProperty_TailTime:
      *static_cast<Float64*>(outData) = GetTailTime();
      return noErr;
    // The exchange reads the error and resets it in one atomic step, so an error stored by a
    // render at the same moment is either returned now or kept for the next read.
    case kAudioUnitProperty_LastRenderError:
      *static_cast<OSStatus*>(outData) = mLastRenderError.exchange(noErr, std::memory_order_relaxed);
      return noErr;
    case kAudioUnitProperty_FactoryPresets:
      return GetPresets(static_cast<CFArrayRef*>(outData));
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_CurrentPreset: {
      auto& preset = *static_cast<AUPreset*>(outData);
      // Copies the name as a pointer. For CurrentPreset the caller only borrows it, and it is good
      // until the preset changes.
      preset = mCurrentPreset;
      // The present preset's name belongs to the caller.
      if (inID == kAudioUnitProperty_PresentPreset) CFRetain(preset.presetName);
      return noErr;
    }
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

// Reached through DispatchSetProperty, so inData is not null and the property is writable. Sizes
// have to match exactly here, unlike on reading, where a larger buffer will do.
OSStatus AUBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
  switch (inID) {
    case kAudioUnitProperty_ClassInfo: {
      if (inDataSize != sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
      const OSStatus r = RestoreState(*static_cast<const CFPropertyListRef*>(inData));
      // Announced only after a complete restore; a refused block has stored no parameter.
      if (r == noErr) PropertyChanged(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0);
      return r;
    }
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat: {
      // Starts from the current format so that a new sample rate replaces that one field and keeps
      // the rest. Both properties then share the same validation and change path.
      AudioStreamBasicDescription format = GetStreamFormat(inScope, inElement);
      const AudioStreamBasicDescription previous = format;
      if (inID == kAudioUnitProperty_SampleRate) {
        if (inDataSize != sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(&format.mSampleRate, inData, sizeof(Float64));
      } else {
        if (inDataSize != sizeof(AudioStreamBasicDescription))
          return kAudioUnitErr_InvalidPropertyValue;
        std::memcpy(&format, inData, sizeof format);
      }
      if (!ValidFormat(inScope, inElement, format)) return kAudioUnitErr_FormatNotSupported;
      // Setting the format already in use succeeds without calling ChangeStreamFormat or any
      // listener.
      if (std::memcmp(&format, &previous, sizeof format) == 0) return noErr;
      const OSStatus r = ChangeStreamFormat(inScope, inElement, previous, format);
      // A new sample rate is announced under the StreamFormat id too, so that is the one to listen
      // for.
      if (r == noErr) PropertyChanged(kAudioUnitProperty_StreamFormat, inScope, inElement);
      return r;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
      if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
      UInt32 frames;
      std::memcpy(&frames, inData, 4);
      // Allows 1 to 1048576 frames. The upper bound also keeps DoRender's byte count well inside
      // 32 bits: 1048576 * 4 = 4194304.
      if (frames == 0 || frames > (1u << 20)) return kAudioUnitErr_InvalidPropertyValue;
      if (frames != mMaxFramesPerSlice) SetMaxFramesPerSlice(frames);
      return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
      if (inDataSize != sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
      AURenderCallbackStruct callback;
      std::memcpy(&callback, inData, sizeof callback);
      GetInput(inElement)->SetInputCallback(callback);
      return noErr;
    }
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_CurrentPreset: {
      if (inDataSize != sizeof(AUPreset)) return kAudioUnitErr_InvalidPropertyValue;
      AUPreset preset;
      std::memcpy(&preset, inData, sizeof preset);
      // Numbers from 0 up select a factory preset and are left to NewFactoryPresetSet. A negative
      // number only changes the current preset's number and name, and no parameter.
      if (preset.presetNumber >= 0) return NewFactoryPresetSet(preset);
      if (!SetAFactoryPresetAsCurrent(preset)) return kAudioUnitErr_InvalidPropertyValue;
      return noErr;
    }
    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

void AUBase::PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope,
                             AudioUnitElement inElement) {
  // A copy, so that a listener may add or remove listeners.
  const std::vector<Listener> listeners = mListeners;
  // Listeners run at once, on the calling thread, in the order they were added. One that is
  // removed by an earlier listener during this loop is still called, since the copy holds it.
  for (const Listener& l : listeners)
    if (l.id == inID) l.proc(l.refCon, GetComponentInstance(), inID, inScope, inElement);
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32* outDataSize,
                                         Boolean* outWritable) {
  UInt32 size = 0;
  Boolean writable = false;
  const OSStatus r = GetPropertyInfo(inID, inScope, inElement, size, writable);
  if (r != noErr) return r;
  // Either pointer may be null if the caller does not want that answer, and on an error neither
  // target is written.
  if (outDataSize) *outDataSize = size;
  if (outWritable) *outWritable = writable;
  return noErr;
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, void* outData,
                                     UInt32* ioDataSize) {
  if (!ioDataSize) return kAudio_ParamError;
  UInt32 size = 0;
  Boolean writable = false;
  OSStatus r = GetPropertyInfo(inID, inScope, inElement, size, writable);
  if (r != noErr) return r;
  // A null buffer turns the call into a size query.
  if (!outData) {
    *ioDataSize = size;
    return noErr;
  }
  // Every property is answered whole or not at all.
  if (*ioDataSize < size) return kAudioUnitErr_InvalidPropertyValue;
  // Clearing first means that fields a getter leaves unset read as zero.
  std::memset(outData, 0, size);
  r = GetProperty(inID, inScope, inElement, outData);
  // Reports the bytes really filled, which may be fewer than the caller offered.
  if (r == noErr) *ioDataSize = size;
  return r;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, const void* inData,
                                     UInt32 inDataSize) {
  // Empty data is refused for every property, so none of them can be cleared by passing null.
  if (!inData || inDataSize == 0) return kAudio_ParamError;
  UInt32 size = 0;
  Boolean writable = false;
  const OSStatus r = GetPropertyInfo(inID, inScope, inElement, size, writable);
  if (r != noErr) return r;
  if (!writable) return kAudioUnitErr_PropertyNotWritable;
  return SetProperty(inID, inScope, inElement, inData, inDataSize);
}

// ---- entry

bool AUBase::CanDoSelector(SInt16 selector) {
  // Lists the same selectors that ComponentEntryDispatch handles itself; a selector added to one
  // must be added to the other, or hosts are told the wrong thing. The rest is left to
  // ComponentBase.
  switch (selector) {
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitGetParameterSelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitResetSelect:
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
    case kAudioUnitRenderSelect:
      return true;
    default:
      return ComponentBase::CanDoSelector(selector);
  }
}

ComponentResult AUBase::ComponentEntryDispatch(ComponentParameters* p, AUBase* obj) {
  using namespace qvau_detail;
  const int n = ArgCount(p);
  // Arguments are read by index from p->params, so each case that reads them compares the count
  // first.
  auto needs = [n](int count) { return n >= count; };
  switch (p->what) {
    case kAudioUnitInitializeSelect:
      return obj->DoInitialize();
    case kAudioUnitUninitializeSelect:
      obj->DoCleanup();
      return noErr;
    case kAudioUnitGetPropertyInfoSelect:
      if (!needs(5)) return kAudio_ParamError;
      return obj->DispatchGetPropertyInfo(U32Arg(p, 0), U32Arg(p, 1), U32Arg(p, 2),
                                          PtrArg<UInt32>(p, 3), PtrArg<Boolean>(p, 4));
    case kAudioUnitGetPropertySelect:
      if (!needs(5)) return kAudio_ParamError;
      return obj->DispatchGetProperty(U32Arg(p, 0), U32Arg(p, 1), U32Arg(p, 2), PtrArg<void>(p, 3),
                                      PtrArg<UInt32>(p, 4));
    case kAudioUnitSetPropertySelect:
      if (!needs(5)) return kAudio_ParamError;
      return obj->DispatchSetProperty(U32Arg(p, 0), U32Arg(p, 1), U32Arg(p, 2),
                                      PtrArg<const void>(p, 3), U32Arg(p, 4));
    case kAudioUnitGetParameterSelect: {
      if (!needs(4)) return kAudio_ParamError;
      auto* out = PtrArg<AudioUnitParameterValue>(p, 3);
      // GetParameter takes its result by reference, so a null pointer has to be stopped before it
      // is dereferenced.
      if (!out) return kAudio_ParamError;
      return obj->GetParameter(U32Arg(p, 0), U32Arg(p, 1), U32Arg(p, 2), *out);
    }
    case kAudioUnitSetParameterSelect:
      if (!needs(5)) return kAudio_ParamError;
      return obj->SetParameter(U32Arg(p, 0), U32Arg(p, 1), U32Arg(p, 2), F32Arg(p, 3), U32Arg(p, 4));
    case kAudioUnitResetSelect:
      if (!needs(2)) return kAudio_ParamError;
      return obj->Reset(U32Arg(p, 0), U32Arg(p, 1));
    case kAudioUnitRenderSelect: {
      if (!needs(5)) return kAudio_ParamError;
      auto* flags = PtrArg<AudioUnitRenderActionFlags>(p, 0);
      auto* ts = PtrArg<const AudioTimeStamp>(p, 1);
      // Only these two are dereferenced here. A null buffer list is passed on, and DoRender
      // refuses it and records the error.
      if (!flags || !ts) return kAudio_ParamError;
      return obj->DoRender(*flags, *ts, U32Arg(p, 2), U32Arg(p, 3), PtrArg<AudioBufferList>(p, 4));
    }
    case kAudioUnitAddPropertyListenerSelect: {
      if (!needs(3)) return kAudio_ParamError;
      auto proc = reinterpret_cast<AudioUnitPropertyListenerProc>(p->params[1]);
      if (!proc) return kAudio_ParamError;
      // No search for an equal entry is made: a listener added twice is called twice per change,
      // and one removal takes out both.
      obj->mListeners.push_back({U32Arg(p, 0), proc, PtrArg<void>(p, 2)});
      return noErr;
    }
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: {
      // The plain selector carries no user data, so it removes every registration of proc for this
      // property; the other removes only those with the same refCon.
      const bool withData = p->what == kAudioUnitRemovePropertyListenerWithUserDataSelect;
      if (!needs(withData ? 3 : 2)) return kAudio_ParamError;
      const AudioUnitPropertyID id = U32Arg(p, 0);
      auto proc = reinterpret_cast<AudioUnitPropertyListenerProc>(p->params[1]);
      void* refCon = withData ? PtrArg<void>(p, 2) : nullptr;
      auto& ls = obj->mListeners;
      // remove_if moves the kept listeners to the front in their old order and erase cuts off the
      // rest. Finding no match still counts as success.
      ls.erase(std::remove_if(ls.begin(), ls.end(),
                              [&](const Listener& l) {
                                return l.id == id && l.proc == proc && (!withData || l.refCon == refCon);
                              }),
               ls.end());
      return noErr;
    }
    default:
      return ComponentBase::ComponentEntryDispatch(p, obj);
  }
}
