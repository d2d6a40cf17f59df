/*
 * Adds the VST 2.x opcodes on top of the base effect and wraps the matching reports to the host. A
 * host call enters the dispatcher here first; opcodes it knows become virtual calls whose bool
 * answers turn into 1 or 0, and the others pass down to the base. The report methods go through
 * callAudioMaster, so without a host callback they see 0 and answer false or keep the stored
 * setting.
 */
#include "audioeffectx.h"

#include "aeffeditor.h"
#include "vsttext.h"

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  using vsttext::copyOut;
  switch (opcode) {
    case effProcessEvents:
      if (!ptr) return 0;
      return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
      if (index < 0 || index >= numParams) return 0;
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      // A null text asks whether text entry is supported at all.
      if (index < 0 || index >= numParams) return 0;
      return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
      // value carries the category and index the program. When the method answers false without
      // writing, the host's buffer still becomes an empty text, since copyOut starts from a zeroed
      // one.
      return copyOut(ptr, kVstMaxProgNameLen, [&](char* text) {
        return getProgramNameIndexed(VstInt32(value), index, text) ? VstIntPtr(1) : VstIntPtr(0);
      });
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return copyOut(ptr, vsttext::kEffectNameLimit, [&](char* text) {
        return getEffectName(text) ? VstIntPtr(1) : VstIntPtr(0);
      });
    case effGetVendorString:
      return copyOut(ptr, vsttext::kVendorLimit, [&](char* text) {
        return getVendorString(text) ? VstIntPtr(1) : VstIntPtr(0);
      });
    case effGetProductString:
      return copyOut(ptr, vsttext::kProductLimit, [&](char* text) {
        return getProductString(text) ? VstIntPtr(1) : VstIntPtr(0);
      });
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      if (!ptr) return 0;
      return canDo(static_cast<char*>(ptr));
    case effGetTailSize:
      return getGetTailSize();
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editor) return 0;
      // value keeps just its low byte, so 0x10D becomes 0x0D; the modifiers arrive as a float, so
      // 3.0 becomes 3.
      VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
      bool handled = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
      return handled ? 1 : 0;
    }
    case effSetEditKnobMode:
      if (!editor) return 0;
      return editor->setKnobMode(VstInt32(value)) ? 1 : 0;
    case effBeginSetProgram:
      return beginSetProgram();
    case effEndSetProgram:
      return endSetProgram();
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetProcessPrecision:
      return setProcessPrecision(VstInt32(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // effClose deletes this object inside the base call, so nothing here may touch a member
      // after it.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

bool AudioEffectX::beginEdit(VstInt32 index) {
  return callAudioMaster(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) {
  return callAudioMaster(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::updateDisplay() { return callAudioMaster(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::ioChanged() { return callAudioMaster(audioMasterIOChanged) != 0; }

// The width travels in the index argument and the height in value.
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  return callAudioMaster(audioMasterSizeWindow, width, height) != 0;
}

double AudioEffectX::updateSampleRate() {
  VstIntPtr rate = callAudioMaster(audioMasterGetSampleRate);
  // An answer of 0 or less keeps the stored rate. The member is written directly, so an override
  // of setSampleRate does not run and must be called separately if it derives anything from the
  // rate.
  if (rate > 0) sampleRate = float(rate);
  return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
  VstIntPtr size = callAudioMaster(audioMasterGetBlockSize);
  // The upper bound is tested before the cast, so an oversized answer keeps the old block size
  // instead of wrapping.
  if (size > 0 && size <= VstIntPtr(0x7FFFFFFF)) blockSize = VstInt32(size);
  return blockSize;
}

VstInt32 AudioEffectX::canHostDo(char* text) {
  if (!text) return 0;
  return callAudioMaster(audioMasterCanDo, 0, 0, text) != 0 ? 1 : 0;
}
