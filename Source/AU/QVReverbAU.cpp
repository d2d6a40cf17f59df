/*
 * Presents a VST effect as an Audio Unit and acts as that effect's host. Parameter values live in
 * two places, the unit's global element and the effect's current program; the two levels are
 * decibels in the first and plain factors in the second, and EffectValue and ForwardToEffect
 * convert between them. Host writes go through SetParameter to the effect, while edits reported by
 * the effect go through CallbackProc to an open view. Saved state carries the base's dictionary
 * together with the effect's own chunk.
 */
#include "QVReverbAU.h"

#include "CFBundle.h"
#include "NRV_vst.h"
#include "ParameterTable.h"
#include "QVRAUCocoaView.h"
#include "QVRAUDialogs.h"
#include "QVRAUViewHandle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef QV_BUNDLE_IDENTIFIER
#error "QV_BUNDLE_IDENTIFIER names the deliverable's bundle"
#endif
#ifndef QV_AU_CLASS_SUFFIX
#error "QV_AU_CLASS_SUFFIX is the per-build class-name suffix"
#endif

namespace {

using Quenvale::CPreset;

constexpr AudioUnitParameterID kDryLevel = 0;
constexpr AudioUnitParameterID kWetLevel = 1;
constexpr AudioUnitParameterID kRevType = 2;
constexpr AudioUnitParameterID kQuality = 21;
constexpr UInt32 kHostParameters = 24;
// In place of a level that is not above 0: -160 dB.
constexpr double kSilentLevel = 1e-8;

bool IsLevel(AudioUnitParameterID id) { return id == kDryLevel || id == kWetLevel; }

double LevelToDecibels(double level) {
  // The negated comparison also catches NaN, so zero, negative and NaN levels all become -160 dB
  // and log10 never sees them. A level of 0.5 gives about -6.02 dB.
  if (!(level > 0.0)) level = kSilentLevel;
  return 20.0 * std::log10(level);
}

// The length of the well-formed UTF-8 character at s[i], 0 when there is none.
std::size_t CharacterLength(const std::string& s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // A NUL counts as malformed, so cleaned text never holds one in its middle.
  if (c == 0) return 0;
  if (c < 0x80) return 1;
  std::size_t len;
  UInt32 cp;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the Unicode range. C3 A9 decodes to 0xE9
  // and passes as a two-byte character; C0 80 decodes to 0, below 0x80, and is refused.
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return 0;
  return len;
}

// The text with every byte dropped that does not belong to a well-formed
// UTF-8 character (a character cut at the end included).
std::string WellFormed(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharacterLength(s, i);
    if (n == 0) {
      // Skips one byte, not the length the lead byte announced, so that a good character right
      // after a broken one survives: of C3 41 only C3 is dropped.
      ++i;
      continue;
    }
    out.append(s, i, n);
    i += n;
  }
  return out;
}

CFStringRef MakeString(const std::string& text) {
  // Core Foundation returns no string for malformed UTF-8, so the text is cleaned first. The
  // caller owns the result.
  const std::string clean = WellFormed(text);
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(clean.data()),
                                 CFIndex(clean.size()), kCFStringEncodingUTF8, false);
}

// UTF-8 copied into a fixed field, cut on a character boundary, NUL ended.
void CopyName(char* field, std::size_t size, const std::string& text) {
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t len = CharacterLength(text, n);
    // One byte stays free for the NUL, so size must be at least 1. With size 5, "abc" followed by
    // a two-byte character stops at n = 3, since 3 + 2 exceeds 4. A malformed byte ends the copy
    // too.
    if (len == 0 || n + len > size - 1) break;
    n += len;
  }
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

CFArrayRef MakeStringArray(const char* const* names, std::size_t count) {
  std::vector<const void*> strings;
  for (std::size_t i = 0; i < count; ++i) strings.push_back(MakeString(names[i]));
  CFArrayRef array = CFArrayCreate(nullptr, strings.data(), CFIndex(strings.size()), &kCFTypeArrayCallBacks);
  // The array's callbacks retain the strings, so the creation references are given up here and the
  // array alone keeps them alive. The caller owns the array.
  for (const void* s : strings) CFRelease(static_cast<CFTypeRef>(s));
  return array;
}

// A diagnostic line on standard output, flushed at once.
void WriteLine(const char* text) {
  std::fprintf(stdout, "%s\n", text);
  std::fflush(stdout);
}

NRV_vst* EffectOf(AEffect* effect) {
  // The object field is an untyped pointer to the AudioEffect base, so the cast goes to that type
  // first; going straight to the derived class could give a wrong address if the base is not at
  // its start.
  return effect ? static_cast<NRV_vst*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
}

}  // namespace

// ---- construction and destruction

QVReverbAU::QVReverbAU(ComponentInstance inComponentInstance)
    : AUEffectBase(inComponentInstance, false) {
  // Before the effect: its autoload preset may raise an alert.
  Quenvale::AU::InstallDialogPresenters();
  mEffect = new NRV_vst(&QVReverbAU::CallbackProc);
  // The host's own field of the record: the callback finds this unit there.
  mEffect->getAeffect()->resvd1 = reinterpret_cast<VstIntPtr>(this);
  mSuppressForward = false;
  try {
    mEffect->open();
    CreateElements();
    const UInt32 count = NumEffectParameters();
    // The global element gets its slots for ids 0 to count - 1 before the loop fills them.
    Globals().GetElement(0)->UseIndexedParameters(count);
    // This goes through the override below, so each finite value is stored in the unit and also
    // sent back to the effect. A level of 0 is stored as -160 dB and returns as 1e-8.
    for (UInt32 id = 0; id < count; ++id) SetParameter(id, kAudioUnitScope_Global, 0, EffectValue(id), 0);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the effect has to be deleted here.
    delete mEffect;
    mEffect = nullptr;
    throw;
  }
  mSuppressForward = false;
}

QVReverbAU::~QVReverbAU() {
  // A view that still shows the editor loses it before the effect goes, and
  // every view and factory of this unit forgets the unit.
  QVRAUUnitLink::UnitWillDispose(GetComponentInstance(), mEffect);
  if (mEffect) {
    mEffect->close();
    delete mEffect;
    mEffect = nullptr;
  }
}

UInt32 QVReverbAU::NumEffectParameters() const {
  const VstInt32 n = mEffect ? mEffect->getAeffect()->numParams : 0;
  // An effect with 30 parameters publishes 24. Without an effect, or with a count of 0 or less,
  // the result is 0 and the loops over ids do nothing.
  return n > 0 ? std::min(UInt32(n), kHostParameters) : 0;
}

// ---- parameters

AudioUnitParameterValue QVReverbAU::EffectValue(AudioUnitParameterID id) const {
  // The effect's parameter lock is held while its current program is looked up and read.
  NRV_vst::CParameterLock lock(*mEffect);
  const double plain = mEffect->GetCurrentProgram()->GetData(long(id)).ConvertToFloat();
  return AudioUnitParameterValue(IsLevel(id) ? LevelToDecibels(plain) : plain);
}

void QVReverbAU::ForwardToEffect(AudioUnitParameterID id, AudioUnitParameterValue value) {
  // The inverse of LevelToDecibels: 0 dB gives 1, and -6 dB gives about 0.501. Other ids are
  // already plain.
  const float plain = IsLevel(id) ? float(std::pow(10.0, double(value) / 20.0)) : value;
  float normalized;
  {
    // The lock covers only the conversion and is released before setParameter, which therefore
    // runs without this function holding it.
    NRV_vst::CParameterLock lock(*mEffect);
    normalized = mEffect->GetCurrentProgram()->GetNormalizedFromData(long(id), AutoType::MakeFloat(plain));
  }
  // Clamping lets NaN through, so a non-finite result is dropped before it. Finite results outside
  // 0 to 1 go to the nearer end.
  if (!std::isfinite(normalized)) return;
  mEffect->setParameter(VstInt32(id), std::clamp(normalized, 0.f, 1.f));
}

OSStatus QVReverbAU::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                  UInt32 inBufferOffsetInFrames) {
  // These conditions govern only the forwarding. The base gets the write in every case and decides
  // itself about a bad scope, element or id, so a suppressed write still changes the unit's stored
  // value.
  if (mEffect && inScope == kAudioUnitScope_Global && inElement == 0 &&
      inID < NumEffectParameters() && std::isfinite(inValue) && !mSuppressForward.load())
    ForwardToEffect(inID, inValue);
  return AUEffectBase::SetParameter(inID, inScope, inElement, inValue, inBufferOffsetInFrames);
}

OSStatus QVReverbAU::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      AudioUnitParameterInfo& outParameterInfo) {
  AudioUnitParameterInfo& info = outParameterInfo;
  info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
  if (inScope != kAudioUnitScope_Global || !mEffect || inParameterID >= NumEffectParameters())
    return kAudioUnitErr_InvalidParameter;
  const VstInt32 id = VstInt32(inParameterID);

  char text[256] = {0};
  mEffect->getParameterName(id, text);
  info.cfNameString = MakeString(text);
  // The release flag hands the name string over: the host must release it.
  info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
  // CopyName stops at the first malformed byte, so the text is cleaned first; otherwise one stray
  // byte would cut off the rest of the name.
  CopyName(info.name, sizeof info.name, WellFormed(text));

  // The effect's limits for the levels are plain factors, so a fixed decibel range is published in
  // their place.
  if (IsLevel(inParameterID)) {
    info.unit = kAudioUnitParameterUnit_Decibels;
    info.minValue = -96.f;
    info.maxValue = 6.f;
    info.defaultValue = 0.f;
    return noErr;
  }
  {
    NRV_vst::CParameterLock lock(*mEffect);
    CPreset* program = mEffect->GetCurrentProgram();
    info.minValue = program->GetDataMin(id).ConvertToFloat();
    info.maxValue = program->GetDataMax(id).ConvertToFloat();
    info.defaultValue = program->GetDataDefault(id).ConvertToFloat();
  }
  // These two are choices from a list. Their texts come from GetParameterValueStrings, which must
  // accept the same ids, so they need no unit label.
  if (inParameterID == kRevType || inParameterID == kQuality) {
    info.unit = kAudioUnitParameterUnit_Indexed;
    return noErr;
  }
  char label[256] = {0};
  mEffect->getParameterLabel(id, label);
  info.unit = kAudioUnitParameterUnit_CustomUnit;
  info.unitName = MakeString(label);
  switch (inParameterID) {
    case 13: case 14: case 19: case 20:  // the four frequencies
      // The display curve is a code within a group of bits, not a flag of its own. The group is
      // cleared first, since OR-ing the cube root code onto another code would yield a third.
      info.flags &= ~kAudioUnitParameterFlag_DisplayMask;
      info.flags |= kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_DisplayCubeRoot;
      break;
    default:
      break;
  }
  return noErr;
}

OSStatus QVReverbAU::GetParameterValueStrings(AudioUnitScope inScope,
                                              AudioUnitParameterID inParameterID,
                                              CFArrayRef* outStrings) {
  // The error tells the host that a parameter has no value names, which holds for all but the two
  // lists.
  if (inScope != kAudioUnitScope_Global || (inParameterID != kRevType && inParameterID != kQuality))
    return kAudioUnitErr_InvalidProperty;
  // A null outStrings only asks whether names exist, so success is the whole answer.
  if (!outStrings) return noErr;
  *outStrings = inParameterID == kRevType ? MakeStringArray(g_ReverbTypeNames, 13)
                                          : MakeStringArray(g_QualityNames, 3);
  return noErr;
}

// ---- properties

OSStatus QVReverbAU::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, UInt32& outDataSize,
                                     Boolean& outWritable) {
  if (inID == kQVRAUProperty_Effect) {
    outDataSize = sizeof(NRV_vst*);
    outWritable = false;
    return noErr;
  }
  if (inScope == kAudioUnitScope_Global) {
    switch (inID) {
      case kAudioUnitProperty_CocoaUI:
        outDataSize = sizeof(AudioUnitCocoaViewInfo);
        outWritable = false;
        return noErr;
      case kQVRAUProperty_SuppressForward:
        outDataSize = sizeof(UInt64);
        outWritable = true;
        return noErr;
      default:
        break;
    }
  }
  return AUEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus QVReverbAU::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, void* outData) {
  if (inID == kQVRAUProperty_Effect) {
    if (!outData) return kAudio_ParamError;
    NRV_vst* effect = mEffect;
    // Copies the pointer, not the effect: the unit remains the owner, and the pointer is dead once
    // the unit is destroyed. Copying bytes puts no alignment demand on outData.
    std::memcpy(outData, &effect, sizeof effect);
    return noErr;
  }
  if (inID == kAudioUnitProperty_CocoaUI && inScope == kAudioUnitScope_Global) {
    // Looked up by identifier because the process's main bundle is the host's, not this one.
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(QV_BUNDLE_IDENTIFIER));
    if (!bundle) return fnfErr;
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    if (!url) return fnfErr;
    auto* info = static_cast<AudioUnitCocoaViewInfo*>(outData);
    // The URL and the class name are both handed over with a reference that the caller must
    // release.
    info->mCocoaAUViewBundleLocation = url;
    info->mCocoaAUViewClass[0] = MakeString("QVRAUCocoaViewFactory" QV_AU_CLASS_SUFFIX);
    return noErr;
  }
  return AUEffectBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus QVReverbAU::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, const void* inData,
                                 UInt32 inDataSize) {
  if (inID == kQVRAUProperty_Effect) return kAudioUnitErr_PropertyNotWritable;
  if (inID == kQVRAUProperty_SuppressForward && inScope == kAudioUnitScope_Global) {
    if (!inData) return kAudio_ParamError;
    UInt64 value;
    // The value may come as 4 or 8 bytes; any other size is refused and leaves the flag as it was.
    if (inDataSize == sizeof(UInt32)) {
      UInt32 v;
      std::memcpy(&v, inData, sizeof v);
      value = v;
    } else if (inDataSize == sizeof(UInt64)) {
      std::memcpy(&value, inData, sizeof value);
    } else {
      return kAudioUnitErr_InvalidPropertyValue;
    }
    // Any non-zero value suppresses. Setting it back to 0 does not send the values stored
    // meanwhile: the effect hears only of later writes.
    mSuppressForward = value != 0;
    return noErr;
  }
  return AUEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

// ---- life cycle and audio

void QVReverbAU::RestartEffect() {
  // VST expects rate and block size to change while the effect is suspended, so suspend and resume
  // enclose both calls. Callers check mEffect first.
  mEffect->suspend();
  mEffect->setSampleRate(float(GetSampleRate()));
  mEffect->setBlockSize(VstInt32(GetMaxFramesPerSlice()));
  mEffect->resume();
}

OSStatus QVReverbAU::Reset(AudioUnitScope inScope, AudioUnitElement inElement) {
  if (mEffect) RestartEffect();
  return AUEffectBase::Reset(inScope, inElement);
}

void QVReverbAU::ReallocateBuffers() {
  AUEffectBase::ReallocateBuffers();
  // The effect is restarted after the base is done, so that it learns the unit's current rate and
  // maximum frames along with the new buffers.
  if (mEffect) RestartEffect();
}

UInt32 QVReverbAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
  // Static, because the caller receives a pointer to it that must outlive this call. The single
  // entry allows stereo in with stereo out, and the count of 1 is returned for a null outInfo too.
  static const AUChannelInfo kChannels[] = {{2, 2}};
  if (outInfo) *outInfo = kChannels;
  return 1;
}

bool QVReverbAU::ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                             const AudioStreamBasicDescription& inNewFormat) {
  // The base's checks come first and this only narrows them: a mono format that the base accepts
  // is still refused in the global, input and output scopes.
  if (!AUEffectBase::ValidFormat(inScope, inElement, inNewFormat)) return false;
  switch (inScope) {
    case kAudioUnitScope_Global:
    case kAudioUnitScope_Input:
    case kAudioUnitScope_Output:
      return inNewFormat.mChannelsPerFrame == 2;
    default:
      return true;
  }
}

OSStatus QVReverbAU::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                        const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                        UInt32 inFramesToProcess) {
  // Channels arrive as separate buffers, left and right, so a single interleaved stereo buffer is
  // refused.
  if (inBuffer.mNumberBuffers < 2 || outBuffer.mNumberBuffers < 2) return kAudio_ParamError;
  float* ins[2] = {static_cast<float*>(inBuffer.mBuffers[0].mData),
                   static_cast<float*>(inBuffer.mBuffers[1].mData)};
  float* outs[2] = {static_cast<float*>(outBuffer.mBuffers[0].mData),
                    static_cast<float*>(outBuffer.mBuffers[1].mData)};
  mEffect->processReplacing(ins, outs, VstInt32(inFramesToProcess));
  // The flag may arrive set for silent input, but the reverb can still be sounding then; left set,
  // it would let the host skip the tail.
  ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
  return noErr;
}

// ---- saved state

std::string QVReverbAU::HostProgramName() const {
  // SaveState writes this form of the name and RestoreState compares with it, so both must obtain
  // it here.
  char text[256] = {0};
  mEffect->getProgramName(text);
  return WellFormed(text);
}

OSStatus QVReverbAU::SaveState(CFPropertyListRef* outData) {
  if (!outData) return kAudio_ParamError;
  // Made the current preset before the base saves, because the base writes the current preset's
  // name into the state.
  CFStringRef name = MakeString(HostProgramName());
  AUPreset preset{0, name};
  SetAFactoryPresetAsCurrent(preset);
  CFRelease(name);

  const OSStatus r = AUEffectBase::SaveState(outData);
  if (r != noErr) return r;
  CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, *outData);
  if (!copy) return kAudioUnitErr_InvalidPropertyValue;
  void* bytes = nullptr;
  // The flag asks for the current program only, not the whole bank. CFDataCreate copies the bytes,
  // so the effect's buffer is not needed afterwards. An empty chunk adds no "vstdata", and a later
  // restore then relies on the base's values.
  const VstInt32 length = mEffect->getChunk(&bytes, true);
  if (length > 0 && bytes) {
    CFDataRef chunk = CFDataCreate(nullptr, static_cast<const UInt8*>(bytes), CFIndex(length));
    CFDictionarySetValue(copy, CFSTR("vstdata"), chunk);
    CFRelease(chunk);
  }
  // The copy takes the place of the base's dictionary, whose reference is given up here; the
  // caller then owns the copy.
  CFRelease(*outData);
  *outData = copy;
  return noErr;
}

OSStatus QVReverbAU::RestoreState(CFPropertyListRef inData) {
  if (CFGetTypeID(inData) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  CFTypeRef chunk = static_cast<CFTypeRef>(CFDictionaryGetValue(inData, CFSTR("vstdata")));
  CFTypeRef name = static_cast<CFTypeRef>(CFDictionaryGetValue(inData, CFSTR("name")));
  // A missing key is fine, but one of the wrong type refuses the state before the unit or the
  // effect has changed.
  if ((chunk && CFGetTypeID(chunk) != CFDataGetTypeID()) ||
      (name && CFGetTypeID(name) != CFStringGetTypeID()))
    return kAudioUnitErr_InvalidPropertyValue;
  // The base checks the rest of the dictionary before it changes anything.
  const OSStatus r = AUEffectBase::RestoreState(inData);
  if (r != noErr) return r;

  bool chunkApplied = false;
  if (chunk && CFDataGetLength(chunk) > 0) {
    // setChunk takes a writable pointer, so it gets a copy of the bytes. The last argument matches
    // the one in SaveState: a single program. Any result but 1 falls back to the base's values.
    std::vector<char> bytes(CFDataGetBytePtr(chunk), CFDataGetBytePtr(chunk) + CFDataGetLength(chunk));
    chunkApplied = mEffect->setChunk(bytes.data(), VstInt32(bytes.size()), true) == 1;
  }
  const UInt32 count = NumEffectParameters();
  // Writing to the element directly bypasses this class's SetParameter, so values just read from
  // the effect are not sent back to it.
  AUElement* globals = Globals().GetElement(0);
  // When the chunk was applied and the state also has "data", neither loop runs: the unit keeps
  // the base's values and the effect keeps the chunk's.
  if (chunkApplied) {
    // Without values of its own in the state, the unit takes the program
    // the chunk restored.
    if (!CFDictionaryContainsKey(inData, CFSTR("data")))
      for (UInt32 id = 0; id < count; ++id) globals->SetParameter(id, EffectValue(id));
  } else {
    // The effect takes the values the base restored.
    for (UInt32 id = 0; id < count; ++id) {
      AudioUnitParameterValue v = 0.f;
      // ForwardToEffect is called directly, so restored values reach the effect even while host
      // writes are suppressed.
      if (globals->GetParameter(id, v) == noErr && std::isfinite(v)) ForwardToEffect(id, v);
    }
  }
  // The name is the host's 24-character form: it renames the program only
  // when the host renamed the preset, never cutting the full restored name.
  if (name) {
    const std::string text = CFStringGetCStringPtr(name, kCFStringEncodingUTF8);
    if (text != HostProgramName()) mEffect->setProgramName(text);
  }
  return noErr;
}

// ---- the effect's host callback

VstIntPtr QVReverbAU::CallbackProc(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr /*value*/, void* ptr, float /*opt*/) {
  // The effect calls this through a plain function pointer, so an exception is turned into the
  // answer 0 and does not unwind through the effect.
  try {
    if (!effect) return 0;
    QVRAUViewReceiver* view = nullptr;
    // Without a record, or with one of another platform type, view stays null and edits and
    // gestures are dropped.
    if (auto* handle = static_cast<QVRAUViewHandle*>(effect->user))
      if (handle->platformType == kQVRAUViewPlatformType) view = handle->view;
    // Null until the constructor has stored the unit, so requests made while the effect is being
    // constructed get the fallback values below.
    auto* unit = reinterpret_cast<QVReverbAU*>(effect->resvd1);

    switch (opcode) {
      case audioMasterAutomate:
        // Only ids the unit can publish are passed on; 24 and above are ignored.
        if (view && index >= 0 && index < VstInt32(kHostParameters)) {
          NRV_vst* nrv = EffectOf(effect);
          float plain;
          {
            NRV_vst::CParameterLock lock(*nrv);
            plain = nrv->GetCurrentProgram()->GetData(index).ConvertToFloat();
          }
          // The value is read from the program because the callback's own argument is normalized.
          // A level goes out plain, 0.5 and not -6.02. The lock is already released, so the view
          // may call back into the unit.
          view->setVSTParameter(unsigned(index), plain);
        }
        return 0;
      case audioMasterVersion:
        WriteLine("plug called audioMasterVersion");
        return 2;
      case audioMasterGetSampleRate: {
        WriteLine("plug called audioMasterGetSampleRate");
        // The unit's own rate (44100 before a unit holds the effect).
        const float rate = unit ? float(unit->GetSampleRate()) : 44100.f;
        // The rate goes back through the effect's dispatcher, whose last argument is a float; the
        // callback's integer result could not carry a fraction.
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
        return 0;
      }
      case audioMasterGetBlockSize: {
        WriteLine("plug called audioMasterGetBlockSize");
        const VstIntPtr frames = unit ? VstIntPtr(unit->GetMaxFramesPerSlice()) : 512;
        // Answered the same way as the rate, with the frame count in the dispatcher's integer
        // value argument.
        effect->dispatcher(effect, effSetBlockSize, 0, frames, nullptr, 0.f);
        return 0;
      }
      case audioMasterCanDo: {
        WriteLine("plug called audioMasterCanDo");
        const char* text = static_cast<const char*>(ptr);
        if (!text) return 0;
        return (std::strcmp(text, "sendVstEvents") == 0 || std::strcmp(text, "sendVstMidiEvent") == 0 ||
                std::strcmp(text, "supplyIdle") == 0)
                   ? 1
                   : 0;
      }
      case audioMasterBeginEdit:
        if (view && index >= 0) view->beginGesture(unsigned(index));
        return 0;
      case audioMasterEndEdit:
        if (view && index >= 0) view->endGesture(unsigned(index));
        return 0;
      default:
        return 0;
    }
  } catch (...) {
    return 0;
  }
}
