/*
 * Bridges the host's plain C calls to a C++ effect object, and the effect's reports back to the
 * host. The constructor fills the AEffect record with the free functions below and stores the
 * object in it; a host call recovers that object, checks its arguments and calls the matching
 * virtual method inside a try block. Opcodes take one more step through dispatcher, which checks
 * index, value and ptr as each opcode needs. Reports run the other way, through callAudioMaster.
 * effClose deletes the object and the record inside it, so it must be the last call on that
 * record.
 */
#include "audioeffect.h"

#include <cmath>
#include <cstring>

#include "aeffeditor.h"
#include "vsttext.h"

namespace {

// The cast back from void* is exact because the constructor stores its this pointer as an
// AudioEffect*, not as a pointer to a derived class.
AudioEffect* effectOf(AEffect* e) {
  return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// The record's entries. Each refuses a record without an effect and keeps
// every exception inside the plug-in.
VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt) {
  AudioEffect* effect = effectOf(e);
  if (!effect) return 0;
  try {
    // The editor's window system runs at every host idle, even when the
    // effect's own dispatcher ignores the idle.
    if (opcode == effEditIdle)
      if (AEffEditor* editor = effect->getEditor()) editor->runPlatformLoop();
    // After effClose the effect is already deleted when this returns, so the code below may use it
    // only for opcodes that leave it alive; testing for effEditOpen first ensures that.
    const VstIntPtr result = effect->dispatcher(opcode, index, value, ptr, opt);
    if (opcode == effEditOpen && result)
      if (AEffEditor* editor = effect->getEditor()) editor->runPlatformLoop();
    return result;
  } catch (...) {
    return 0;
  }
}

// A block is processed only with both channel tables, every output channel
// and a positive frame count; input channels are the effect's to check.
template <typename Sample>
bool blockUsable(AEffect* e, Sample** inputs, Sample** outputs, VstInt32 sampleFrames) {
  if (!inputs || !outputs || sampleFrames <= 0) return false;
  // The count comes from the record, so setNumOutputs also decides how many pointers are checked:
  // with 2 outputs, a table of one valid pointer and one null is refused.
  for (VstInt32 i = 0; i < e->numOutputs; ++i)
    if (!outputs[i]) return false;
  return true;
}

void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  AudioEffect* effect = effectOf(e);
  if (!effect || !blockUsable(e, inputs, outputs, sampleFrames)) return;
  try {
    effect->process(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void processReplacingClass(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
  AudioEffect* effect = effectOf(e);
  if (!effect || !blockUsable(e, inputs, outputs, sampleFrames)) return;
  try {
    effect->processReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

void processDoubleReplacingClass(AEffect* e, double** inputs, double** outputs,
                                 VstInt32 sampleFrames) {
  AudioEffect* effect = effectOf(e);
  if (!effect || !blockUsable(e, inputs, outputs, sampleFrames)) return;
  try {
    effect->processDoubleReplacing(inputs, outputs, sampleFrames);
  } catch (...) {
  }
}

// Host parameters are 0 .. numParams-1; a NaN value is no value.
void setParameterClass(AEffect* e, VstInt32 index, float value) {
  AudioEffect* effect = effectOf(e);
  if (!effect || index < 0 || index >= e->numParams || std::isnan(value)) return;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterClass(AEffect* e, VstInt32 index) {
  AudioEffect* effect = effectOf(e);
  if (!effect || index < 0 || index >= e->numParams) return 0.f;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.f;
  }
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms,
                         VstInt32 numParams)
    : numPrograms(numPrograms), numParams(numParams), audioMaster(audioMaster) {
  // Clearing comes first: it zeroes the fields not assigned below, such as flags and initialDelay,
  // which start at 0 until a setter changes them.
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffectClass;
  cEffect.process = processClass;
  cEffect.setParameter = setParameterClass;
  cEffect.getParameter = getParameterClass;
  // Both counts exist twice, here for the host and in the base for dispatcher. Change them through
  // setNumPrograms and setNumParams, which write both copies.
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.f;
  cEffect.object = this;
  cEffect.user = nullptr;
  cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
  cEffect.version = 1;
  // Both pointers are set whatever the effect supports; canProcessReplacing and canDoubleReplacing
  // announce the support separately, in the flags.
  cEffect.processReplacing = processReplacingClass;
  cEffect.processDoubleReplacing = processDoubleReplacingClass;
}

// Runs after the derived destructors, so an editor deleted here can no longer use the derived
// parts of the effect.
AudioEffect::~AudioEffect() {
  delete editor;
  editor = nullptr;
  cEffect.object = nullptr;
}

// Replaces the pointer without deleting the editor held before, which stays the caller's to
// delete.
void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

// The value is applied before the report, so a host that reads the parameter back from inside its
// callback gets the new one.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  reportAutomation(index, value);
}

VstIntPtr AudioEffect::callAudioMaster(VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                       void* ptr, float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::reportAutomation(VstInt32 index, float value) {
  callAudioMaster(audioMasterAutomate, index, 0, nullptr, value);
}

VstInt32 AudioEffect::getMasterVersion() {
  // A host that has a callback but does not answer is a VST 1 host.
  if (!audioMaster) return 0;
  VstInt32 version = VstInt32(callAudioMaster(audioMasterVersion));
  return version ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
  return VstInt32(callAudioMaster(audioMasterCurrentId));
}

void AudioEffect::masterIdle() { callAudioMaster(audioMasterIdle); }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  using vsttext::copyOut;
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      // The host frees the effect with this opcode; nothing of it is touched
      // afterwards.
      try {
        // An exception from close ends here, because it must not skip the delete below.
        close();
      } catch (...) {
      }
      // Needs an effect made with plain new; the virtual destructor runs the derived ones first.
      delete this;
      return 1;
    case effSetProgram:
      // The range is tested at full width before narrowing, so with 64-bit values 0x100000000 is
      // ignored rather than taken as program 0.
      if (value >= 0 && value < numPrograms) setProgram(VstInt32(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (!ptr) return 0;
      setProgramName(static_cast<char*>(ptr));
      return 1;
    case effGetProgramName:
      return copyOut(ptr, kVstMaxProgNameLen, [&](char* text) {
        getProgramName(text);
        return VstIntPtr(1);
      });
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
      // Tested here as well as in copyOut, because the refusal of a bad index writes an empty text
      // through ptr.
      if (!ptr) return 0;
      if (index < 0 || index >= numParams) {
        *static_cast<char*>(ptr) = 0;
        return 0;
      }
      // The limits leave out the NUL: the label "decibels/s" reaches the host as "decibels", 8
      // bytes plus the NUL.
      const size_t limit = opcode == effGetParamLabel   ? vsttext::kLabelLimit
                           : opcode == effGetParamName ? vsttext::kNameLimit
                                                       : vsttext::kDisplayLimit;
      return copyOut(ptr, limit, [&](char* text) {
        if (opcode == effGetParamLabel)
          getParameterLabel(index, text);
        else if (opcode == effGetParamName)
          getParameterName(index, text);
        else
          getParameterDisplay(index, text);
        return VstIntPtr(1);
      });
    }
    case effSetSampleRate:
      if (!std::isfinite(opt) || opt <= 0.f) return 0;
      setSampleRate(opt);
      return 1;
    case effSetBlockSize:
      // A larger value would not survive the cast to VstInt32: 0x80000000 would come out negative.
      if (value <= 0 || value > VstIntPtr(0x7FFFFFFF)) return 0;
      setBlockSize(VstInt32(value));
      return 1;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      if (!ptr) return 0;
      *static_cast<ERect**>(ptr) = nullptr;
      return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      if (!editor || !ptr) return 0;
      return editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (!editor) return 0;
      editor->close();
      return 1;
    case effEditIdle:
      if (!editor) return 0;
      editor->idle();
      return 1;
    case effGetChunk: {
      if (!ptr) return 0;
      void** data = static_cast<void**>(ptr);
      *data = nullptr;
      VstInt32 size = getChunk(data, index != 0);
      // A size without a pointer, or a pointer without a size, counts as no chunk, and the host
      // then sees null and 0 together. A valid chunk is not copied here, so its bytes must outlive
      // this call.
      if (size <= 0 || !*data) {
        *data = nullptr;
        return 0;
      }
      return size;
    }
    case effSetChunk:
      if (!ptr || value <= 0 || value > VstIntPtr(0x7FFFFFFF)) return 0;
      return setChunk(ptr, VstInt32(value), index != 0);
    case effGetVstVersion:
      return getVstVersion();
    default:
      return 0;
  }
}
