// Types, codes and calls of the version 2 Audio Unit interface and of the
// Component Manager through which it is entered, as this product's Audio
// Unit and its hosts use them.
//
// The Component Manager stand-in: a host makes a ComponentInstanceRecord
// holding the component's entry function and description, then calls the
// component through the entry with a ComponentParameters block whose
// params[i] holds the i-th argument of the call (a pointer, an integer, or a
// float's bits in the low 32 bits). The inline calls below build that block;
// a component answers a ComponentResult.
#pragma once

#include <MacTypes.h>

#include "cf/CFPropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Component Manager

typedef SInt32 ComponentResult;

// ComponentBase copies this struct out of the instance record in its constructor, so a change made
// to the record afterwards does not reach the object.
struct ComponentDescription {
  OSType componentType;
  OSType componentSubType;
  OSType componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
};

// Upper limit for the arguments of one call. The widest wrappers below pass five; a new wrapper
// must stay within eight, because Call copies its arguments into params by count alone.
constexpr int kComponentParametersMax = 8;

struct ComponentParameters {
  UInt8 flags;
  // The receiver divides this back into a count: with 8-byte pointers five arguments give 40, and
  // ArgCount turns 40 into 5. ComponentEntryPoint refuses a block whose value is larger than
  // params itself.
  UInt8 paramSize;  // bytes of params in use: argument count * sizeof(intptr_t)
  SInt16 what;      // the selector
  UInt32 padding;
  // Slots past the arguments in use are zero, since Call clears the whole block first.
  intptr_t params[kComponentParametersMax];
};

// The second argument is the instance's storage as it was when the call was made;
// ComponentEntryPoint::Dispatch receives it as its typed object pointer.
typedef ComponentResult (*ComponentRoutine)(ComponentParameters* params, void* storage);

// Declared ahead because the types form a circle: the instance record holds a callback that takes
// an event, and an event holds a pointer to an instance record.
struct AudioUnitEvent;
// How a host hears parameter changes and gestures that a plug-in's own view
// announces (AUParameterSet, AUEventListenerNotify).
typedef void (*QVAUEventProc)(void* refCon, const AudioUnitEvent* event, Float32 value);

struct ComponentInstanceRecord {
  ComponentRoutine entry;           // the component's exported entry
  // Null until open has succeeded. ComponentEntryPoint takes a non-null value as "already open"
  // and then answers noErr without building a second object, so a host must start with null here.
  void* storage;                    // the component's object, set by it on open
  ComponentDescription description; // from the bundle's component description
  QVAUEventProc eventProc;          // the host's event listener, or null
  // Handed back unchanged as the first argument of eventProc.
  void* eventRefCon;
};

// This and the next two names are one pointer type, so an AudioUnit goes straight into the
// Component calls and the compiler cannot tell them apart.
typedef ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance AudioUnit;
typedef ComponentInstance AudioComponentInstance;

// The null test matters to the close branch of ComponentEntryPoint, which passes on the instance
// argument without checking it.
inline void SetComponentInstanceStorage(ComponentInstance ci, void* storage) {
  if (ci) ci->storage = storage;
}
// The pointer comes back untyped; a caller must cast it to the same type that was stored on open.
inline void* GetComponentInstanceStorage(ComponentInstance ci) { return ci ? ci->storage : nullptr; }

// Component Manager selectors are negative and the Audio Unit ones positive. Both travel in the
// same field, ComponentParameters::what, so a value may not occur in both lists.
enum : SInt16 {
  kComponentOpenSelect = -1,
  kComponentCloseSelect = -2,
  kComponentCanDoSelect = -3,
  kComponentVersionSelect = -4,
};

// RemovePropertyListener has no inline call below; the WithUserData form has one, and it also
// sends the refCon.
enum : SInt16 {
  kAudioUnitInitializeSelect = 1,
  kAudioUnitUninitializeSelect = 2,
  kAudioUnitGetPropertyInfoSelect = 3,
  kAudioUnitGetPropertySelect = 4,
  kAudioUnitSetPropertySelect = 5,
  kAudioUnitGetParameterSelect = 6,
  kAudioUnitSetParameterSelect = 7,
  kAudioUnitResetSelect = 9,
  kAudioUnitAddPropertyListenerSelect = 10,
  kAudioUnitRemovePropertyListenerSelect = 11,
  kAudioUnitRenderSelect = 14,
  kAudioUnitRemovePropertyListenerWithUserDataSelect = 18,
};

// ---- status codes

enum : OSStatus {
  // The cast is needed because the hex pattern lies above the largest signed 32-bit value, and an
  // enum of type OSStatus refuses such a constant. As a status it reads -2147450879, so it counts
  // as negative like the other errors.
  badComponentInstance = OSStatus(0x80008001),
  badComponentSelector = OSStatus(0x80008002),
  fnfErr = -43,
  kAudio_UnimplementedError = -4,
  kAudio_ParamError = -50,
  kAudioUnitErr_InvalidProperty = -10879,
  kAudioUnitErr_InvalidParameter = -10878,
  kAudioUnitErr_InvalidElement = -10877,
  kAudioUnitErr_NoConnection = -10876,
  kAudioUnitErr_FailedInitialization = -10875,
  kAudioUnitErr_TooManyFramesToProcess = -10874,
  kAudioUnitErr_InvalidFile = -10871,
  kAudioUnitErr_FormatNotSupported = -10868,
  kAudioUnitErr_Uninitialized = -10867,
  kAudioUnitErr_InvalidScope = -10866,
  kAudioUnitErr_PropertyNotWritable = -10865,
  kAudioUnitErr_CannotDoInCurrentContext = -10863,
  kAudioUnitErr_InvalidPropertyValue = -10851,
  kAudioUnitErr_PropertyNotInUse = -10850,
  kAudioUnitErr_Initialized = -10849,
};

// ---- scopes, elements, properties, parameters

typedef UInt32 AudioUnitScope;
// Counted from 0 within a scope; AUScope::GetElement answers null for a number at or past the
// element count.
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;

enum : AudioUnitScope {
  kAudioUnitScope_Global = 0,
  kAudioUnitScope_Input = 1,
  kAudioUnitScope_Output = 2,
  kAudioUnitScope_Group = 3,
  kAudioUnitScope_Part = 4,
};

// Hosts pass these as plain integers of the public interface, so an entry cannot be renumbered to
// close a gap.
enum : AudioUnitPropertyID {
  kAudioUnitProperty_ClassInfo = 0,
  kAudioUnitProperty_SampleRate = 2,
  kAudioUnitProperty_ParameterList = 3,
  kAudioUnitProperty_ParameterInfo = 4,
  kAudioUnitProperty_StreamFormat = 8,
  kAudioUnitProperty_ElementCount = 11,
  kAudioUnitProperty_Latency = 12,
  kAudioUnitProperty_SupportedNumChannels = 13,
  kAudioUnitProperty_MaximumFramesPerSlice = 14,
  kAudioUnitProperty_ParameterValueStrings = 16,
  kAudioUnitProperty_GetUIComponentList = 18,
  kAudioUnitProperty_TailTime = 20,
  kAudioUnitProperty_BypassEffect = 21,
  kAudioUnitProperty_LastRenderError = 22,
  kAudioUnitProperty_SetRenderCallback = 23,
  kAudioUnitProperty_FactoryPresets = 24,
  kAudioUnitProperty_CurrentPreset = 28,
  kAudioUnitProperty_CocoaUI = 31,
  kAudioUnitProperty_PresentPreset = 36,
};

enum : UInt32 {
  kAudioUnitParameterUnit_Generic = 0,
  kAudioUnitParameterUnit_Indexed = 1,
  kAudioUnitParameterUnit_Boolean = 2,
  kAudioUnitParameterUnit_Percent = 3,
  kAudioUnitParameterUnit_Seconds = 4,
  kAudioUnitParameterUnit_Hertz = 8,
  kAudioUnitParameterUnit_Decibels = 13,
  kAudioUnitParameterUnit_Degrees = 15,
  kAudioUnitParameterUnit_Milliseconds = 24,
  kAudioUnitParameterUnit_Ratio = 25,
  kAudioUnitParameterUnit_CustomUnit = 26,
};
typedef UInt32 AudioUnitParameterUnit;
typedef UInt32 AudioUnitParameterOptions;

enum : AudioUnitParameterOptions {
  kAudioUnitParameterFlag_CFNameRelease = 1u << 4,
  kAudioUnitParameterFlag_DisplaySquareRoot = 1u << 16,
  // Bits 16 to 18 hold one number from 1 to 5, not separate flags. Cubed is 3 << 16, which
  // contains the bits of both SquareRoot and Squared, so testing a single bit would mistake one
  // curve for another.
  kAudioUnitParameterFlag_DisplaySquared = 2u << 16,
  kAudioUnitParameterFlag_DisplayCubed = 3u << 16,
  kAudioUnitParameterFlag_DisplayCubeRoot = 4u << 16,
  kAudioUnitParameterFlag_DisplayExponential = 5u << 16,
  kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22,
  // Isolates the display curve as 0x470000: the three-bit number plus the separate logarithmic
  // bit. Mask the flags with it first, then compare for equality with one Display value.
  kAudioUnitParameterFlag_DisplayMask = (7u << 16) | (1u << 22),
  kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21,
  kAudioUnitParameterFlag_IsHighResolution = 1u << 23,
  kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
  kAudioUnitParameterFlag_IsReadable = 1u << 30,
  // The unsigned suffix is required, as bit 31 does not fit a positive signed 32-bit integer.
  kAudioUnitParameterFlag_IsWritable = 1u << 31,
};

// Counts the terminating zero, which leaves 51 bytes of text.
constexpr int kAudioUnitParameterNameLength = 52;

// cfNameString (with kAudioUnitParameterFlag_CFNameRelease) and unitName are
// owned by the caller, who releases them.
struct AudioUnitParameterInfo {
  char name[kAudioUnitParameterNameLength];
  CFStringRef unitName;
  UInt32 clumpID;
  CFStringRef cfNameString;
  AudioUnitParameterUnit unit;
  AudioUnitParameterValue minValue;
  AudioUnitParameterValue maxValue;
  AudioUnitParameterValue defaultValue;
  AudioUnitParameterOptions flags;
};

// Signed because the interface uses negative counts as wildcards: {-1, -1} means any count so long
// as input and output match, while {1, 2} means exactly mono in and stereo out.
struct AUChannelInfo {
  SInt16 inChannels;
  SInt16 outChannels;
};

// By the interface's convention a negative number marks a user preset, and factory presets count
// from 0 upwards.
struct AUPreset {
  SInt32 presetNumber;
  CFStringRef presetName;
};

// kAudioUnitProperty_CocoaUI: the bundle's URL and the view factory's class
// name, both owned by the caller.
struct AudioUnitCocoaViewInfo {
  CFURLRef mCocoaAUViewBundleLocation;
  // Declared with one entry, so sizeof the struct covers exactly one class name.
  CFStringRef mCocoaAUViewClass[1];
};

// ---- audio

enum : UInt32 {
  kAudioFormatLinearPCM = FourCharCode("lpcm"),
};
enum : UInt32 {
  kAudioFormatFlagIsFloat = 1u << 0,
  kAudioFormatFlagIsBigEndian = 1u << 1,
  kAudioFormatFlagIsSignedInteger = 1u << 2,
  kAudioFormatFlagIsPacked = 1u << 3,
  kAudioFormatFlagIsNonInterleaved = 1u << 5,
  // The big-endian bit stays clear, so this describes the machine's own floats on a little-endian
  // processor.
  kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
};

struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  UInt32 mFormatID;
  UInt32 mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  UInt32 mReserved;
};

// The canonical format of an Audio Unit: 32-bit float, one buffer per channel.
inline AudioStreamBasicDescription QVCanonicalAUFormat(Float64 sampleRate, UInt32 channels) {
  // The braces zero every field; mReserved gets its value only from here.
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = 4;
  f.mFramesPerPacket = 1;
  // With non-interleaved audio this counts one channel, not all of them, so it stays 4 for stereo
  // too. A slice of 512 stereo frames is two buffers of 2048 bytes, not one of 4096.
  f.mBytesPerFrame = 4;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  return f;
}

// mNumberChannels counts the channels interleaved within this one buffer, which is 1 in the
// canonical format; the number of channels in the stream is then the number of buffers.
struct AudioBuffer {
  UInt32 mNumberChannels;
  UInt32 mDataByteSize;
  void* mData;
};

struct AudioBufferList {
  UInt32 mNumberBuffers;
  // The array runs past its declared size, so a list for n buffers needs the offset of mBuffers
  // plus n times sizeof(AudioBuffer). With 8-byte pointers stereo takes 8 + 2 * 16 = 40 bytes,
  // while sizeof(AudioBufferList) is 24. Copying a list by plain assignment carries over the first
  // buffer only.
  AudioBuffer mBuffers[1];  // mNumberBuffers of them
};

struct SMPTETime {
  SInt16 mSubframes;
  SInt16 mSubframeDivisor;
  UInt32 mCounter;
  UInt32 mType;
  UInt32 mFlags;
  SInt16 mHours;
  SInt16 mMinutes;
  SInt16 mSeconds;
  SInt16 mFrames;
};

// Goes into AudioTimeStamp::mFlags; a reader should use mSampleTime only when this bit is set.
enum : UInt32 { kAudioTimeStampSampleTimeValid = 1u << 0 };

struct AudioTimeStamp {
  Float64 mSampleTime;
  UInt64 mHostTime;
  Float64 mRateScalar;
  UInt64 mWordClockTime;
  SMPTETime mSMPTETime;
  UInt32 mFlags;
  UInt32 mReserved;
};

// The flags travel by pointer through AudioUnitRender and the render callback, so the callee can
// report back in the same word, for instance by setting OutputIsSilence.
enum : AudioUnitRenderActionFlags {
  kAudioUnitRenderAction_PreRender = 1u << 2,
  kAudioUnitRenderAction_PostRender = 1u << 3,
  kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
};

typedef OSStatus (*AURenderCallback)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                     const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                     UInt32 inNumberFrames, AudioBufferList* ioData);

// A null inputProc means "not connected": AUInputElement::HasConnection tests just that field, so
// storing a struct with a null inputProc disconnects the input.
struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  void* inputProcRefCon;
};

typedef void (*AudioUnitPropertyListenerProc)(void* inRefCon, AudioUnit inUnit,
                                              AudioUnitPropertyID inID, AudioUnitScope inScope,
                                              AudioUnitElement inElement);

// ---- calls through the component's entry

namespace qvau_detail {

// T also deduces a const type, so read-only pointers such as inData pass without a const_cast. The
// constness is lost in the integer, and the receiver has to restore it in its own type.
template <class T>
inline intptr_t Arg(T* p) { return reinterpret_cast<intptr_t>(p); }
// Zero-extends where intptr_t has 64 bits; U32Arg cuts the slot back to 32 bits.
inline intptr_t Arg(UInt32 v) { return intptr_t(v); }
// Keeps the sign when widening, so a negative selector such as -1 sent by CallComponentCanDo is
// still -1 when the receiver narrows it to SInt16.
inline intptr_t Arg(SInt32 v) { return intptr_t(v); }
// Copies the bits instead of converting the number, because a conversion would drop the fraction:
// 0.5 would become 0. Sent as 0x3F000000 it comes back exactly through F32Arg.
inline intptr_t Arg(Float32 v) {
  UInt32 bits;
  std::memcpy(&bits, &v, 4);
  return intptr_t(bits);
}

// Packs the arguments in the order given, so a wrapper's argument order below is the index order
// the component reads. Changing it in one place breaks the other without a compile error.
template <class... A>
inline ComponentResult Call(ComponentInstance ci, SInt16 what, A... args) {
  // Answers before any block is built, so the wrappers may be called with a null unit.
  if (!ci || !ci->entry) return badComponentInstance;
  ComponentParameters p{};
  p.what = what;
  p.paramSize = UInt8(sizeof...(A) * sizeof(intptr_t));
  // The leading 0 keeps the array from having no elements when a call takes no arguments, as
  // CallComponentVersion does; the loop therefore reads from i + 1.
  const intptr_t values[] = {0, Arg(args)...};
  for (std::size_t i = 0; i < sizeof...(A); ++i) p.params[i] = values[i + 1];
  // Storage is read here and passed by value. It is null during open, and on close the entry still
  // holds the object after it has cleared the field in the record.
  return ci->entry(&p, ci->storage);
}

}  // namespace qvau_detail

// The instance is also sent as an argument, because the entry sees only the block and the storage
// and needs the record to store the new object in.
inline ComponentResult CallComponentOpen(ComponentInstance ci) {
  return qvau_detail::Call(ci, kComponentOpenSelect, ci);
}
// Sends the instance so that its storage can be cleared; the record can then be opened again.
// Closing an instance that has no object answers noErr.
inline ComponentResult CallComponentClose(ComponentInstance ci) {
  return qvau_detail::Call(ci, kComponentCloseSelect, ci);
}
// Needs an open instance: ComponentEntryPoint passes this selector on to the object and answers
// badComponentInstance when there is none.
inline ComponentResult CallComponentVersion(ComponentInstance ci) {
  return qvau_detail::Call(ci, kComponentVersionSelect);
}
// The answer is 1 or 0 rather than a status, and a negative value is an error, so test for a
// result above 0. It works before open, since CanDoSelector is static.
inline ComponentResult CallComponentCanDo(ComponentInstance ci, SInt16 selector) {
  return qvau_detail::Call(ci, kComponentCanDoSelect, SInt32(selector));
}

// Open the component first. Until storage is set, ComponentEntryPoint answers badComponentInstance
// to Audio Unit selectors such as this one.
inline OSStatus AudioUnitInitialize(AudioUnit u) {
  return qvau_detail::Call(u, kAudioUnitInitializeSelect);
}
inline OSStatus AudioUnitUninitialize(AudioUnit u) {
  return qvau_detail::Call(u, kAudioUnitUninitializeSelect);
}
inline OSStatus AudioUnitGetPropertyInfo(AudioUnit u, AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32* outDataSize,
                                         Boolean* outWritable) {
  return qvau_detail::Call(u, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize,
                           outWritable);
}
// ioDataSize works both ways: the caller puts in the room at outData and reads back the size of
// the value.
inline OSStatus AudioUnitGetProperty(AudioUnit u, AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, void* outData, UInt32* ioDataSize) {
  return qvau_detail::Call(u, kAudioUnitGetPropertySelect, id, scope, element, outData,
                           ioDataSize);
}
// The size goes by value here, unlike in AudioUnitGetProperty, where the same slot holds a
// pointer.
inline OSStatus AudioUnitSetProperty(AudioUnit u, AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, const void* inData,
                                     UInt32 inDataSize) {
  return qvau_detail::Call(u, kAudioUnitSetPropertySelect, id, scope, element, inData,
                           inDataSize);
}
inline OSStatus AudioUnitGetParameter(AudioUnit u, AudioUnitParameterID id, AudioUnitScope scope,
                                      AudioUnitElement element, AudioUnitParameterValue* outValue) {
  return qvau_detail::Call(u, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}
// The value in slot 3 is the one float among these calls and must be read with F32Arg. Read as an
// integer, 1.0 would appear as 1065353216.
inline OSStatus AudioUnitSetParameter(AudioUnit u, AudioUnitParameterID id, AudioUnitScope scope,
                                      AudioUnitElement element, AudioUnitParameterValue value,
                                      UInt32 bufferOffsetInFrames) {
  return qvau_detail::Call(u, kAudioUnitSetParameterSelect, id, scope, element, value,
                           bufferOffsetInFrames);
}
inline OSStatus AudioUnitReset(AudioUnit u, AudioUnitScope scope, AudioUnitElement element) {
  return qvau_detail::Call(u, kAudioUnitResetSelect, scope, element);
}
inline OSStatus AudioUnitRender(AudioUnit u, AudioUnitRenderActionFlags* ioActionFlags,
                                const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                UInt32 inNumberFrames, AudioBufferList* ioData) {
  return qvau_detail::Call(u, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp,
                           inOutputBusNumber, inNumberFrames, ioData);
}
inline OSStatus AudioUnitAddPropertyListener(AudioUnit u, AudioUnitPropertyID id,
                                             AudioUnitPropertyListenerProc proc, void* refCon) {
  // The function pointer travels as void*, so the component must cast it back to
  // AudioUnitPropertyListenerProc before calling it.
  return qvau_detail::Call(u, kAudioUnitAddPropertyListenerSelect, id,
                           reinterpret_cast<void*>(proc), refCon);
}
// Sends proc and refCon together, so that one function registered with several refCons can be
// removed for just one of them.
inline OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit u, AudioUnitPropertyID id,
                                                            AudioUnitPropertyListenerProc proc,
                                                            void* refCon) {
  return qvau_detail::Call(u, kAudioUnitRemovePropertyListenerWithUserDataSelect, id,
                           reinterpret_cast<void*>(proc), refCon);
}

// ---- parameter events for a plug-in's own view (the AudioToolbox calls)

struct AudioUnitParameter {
  AudioUnit mAudioUnit;
  AudioUnitParameterID mParameterID;
  AudioUnitScope mScope;
  AudioUnitElement mElement;
};

typedef UInt32 AudioUnitEventType;
// AUParameterSet sends the value change itself; the gesture and property events are built by the
// caller and go through AUEventListenerNotify.
enum : AudioUnitEventType {
  kAudioUnitEvent_ParameterValueChange = 0,
  kAudioUnitEvent_BeginParameterChangeGesture = 1,
  kAudioUnitEvent_EndParameterChangeGesture = 2,
  kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitEvent {
  AudioUnitEventType mEventType;
  AudioUnitParameter mParameter;
};

typedef void* AUParameterListenerRef;
typedef void* AUEventListenerRef;

// Sets the parameter through the unit's entry, then tells the host's
// listener of the change (value event).
inline OSStatus AUParameterSet(AUParameterListenerRef, void*, const AudioUnitParameter* parameter,
                               AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) {
  // The listener reference and the sending object are unnamed and have no effect, so a caller may
  // pass null for both.
  if (!parameter || !parameter->mAudioUnit) return kAudio_ParamError;
  const OSStatus r = AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID,
                                           parameter->mScope, parameter->mElement, value,
                                           bufferOffsetInFrames);
  // When the unit refuses the value the host hears nothing, so it does not record a change that
  // never took place.
  if (r != noErr) return r;
  ComponentInstance ci = parameter->mAudioUnit;
  if (ci->eventProc) {
    // The event lives on this stack frame and the callback runs before the function returns, so a
    // listener that wants to keep the event must copy it. The value goes beside it because the
    // event has no field for one.
    AudioUnitEvent event{kAudioUnitEvent_ParameterValueChange, *parameter};
    ci->eventProc(ci->eventRefCon, &event, value);
  }
  return noErr;
}

// Tells the host's listener of a gesture or property event.
inline OSStatus AUEventListenerNotify(AUEventListenerRef, void*, const AudioUnitEvent* event) {
  if (!event || !event->mParameter.mAudioUnit) return kAudio_ParamError;
  ComponentInstance ci = event->mParameter.mAudioUnit;
  // Gestures carry no value, so 0 fills the argument. A value change sent this way would also
  // arrive as 0 and would not set the parameter; AUParameterSet is the call for that.
  if (ci->eventProc) ci->eventProc(ci->eventRefCon, event, 0.f);
  return noErr;
}
