// The VST 2.x effect base: the extended host opcodes (events, identity,
// canDo, chunks' companions, categories) and the extended host reports
// (begin and end of an edit, display update, window size).
#pragma once

#include "audioeffect.h"

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
      : AudioEffect(audioMaster, numPrograms, numParams) {}

  // The VST 2.x opcodes; everything else goes to AudioEffect::dispatcher.
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
  // Reports audioMasterBeginEdit / audioMasterEndEdit; true when the host
  // answered non-zero.
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);
  virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/) {
    return false;
  }
  virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
  virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
  virtual bool getEffectName(char* /*name*/) { return false; }
  virtual bool getVendorString(char* /*text*/) { return false; }
  virtual bool getProductString(char* /*text*/) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  // 1 can do, -1 cannot, 0 don't know.
  virtual VstInt32 canDo(char* /*text*/) { return 0; }
  virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
  virtual VstInt32 getGetTailSize() { return 0; }
  virtual bool setBypass(bool /*onOff*/) { return false; }
  virtual VstIntPtr vendorSpecific(VstInt32 /*lArg*/, VstIntPtr /*lArg2*/, void* /*ptrArg*/,
                                   float /*floatArg*/) {
    return 0;
  }
  virtual VstInt32 beginSetProgram() { return 0; }
  virtual VstInt32 endSetProgram() { return 0; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }
  virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
  virtual VstInt32 getNumMidiInputChannels() { return 0; }
  virtual VstInt32 getNumMidiOutputChannels() { return 0; }

  // Reports to the host.
  virtual bool updateDisplay();                            // audioMasterUpdateDisplay
  virtual bool ioChanged();                                // audioMasterIOChanged
  virtual bool sizeWindow(VstInt32 width, VstInt32 height);  // audioMasterSizeWindow
  virtual double updateSampleRate();                       // audioMasterGetSampleRate
  virtual VstInt32 updateBlockSize();                      // audioMasterGetBlockSize
  virtual VstInt32 canHostDo(char* text);                  // audioMasterCanDo
};
