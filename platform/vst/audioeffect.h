// Base class of a VST 2.4 effect: owns the AEffect record the host sees,
// turns the host's calls on that record into virtual operations of the
// effect and carries the effect's reports back to the host callback.
//
// Every function the host reaches through the record refuses a missing
// record or effect, refuses null pointers where the opcode needs one, and
// lets no C++ exception escape into the host.
#pragma once

#include "aeffectx.h"

class AEffEditor;

class AudioEffect {
 public:
  // numPrograms and numParams go into the base and into the AEffect record.
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  // Deletes the editor still held (an effect that deletes its editor itself
  // clears the pointer with setEditor(nullptr) first).
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // Host opcodes (effOpen .. effGetVstVersion) to the operations below.
  // Unknown opcodes answer 0. effClose deletes this effect.
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
  virtual void setBlockSize(VstInt32 newBlockSize) { blockSize = newBlockSize; }

  // Audio. The accumulating process adds into the outputs; its default adds
  // nothing.
  virtual void process(float** /*inputs*/, float** /*outputs*/, VstInt32 /*sampleFrames*/) {}
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                      VstInt32 /*sampleFrames*/) {}

  // Parameters (normalized 0..1).
  virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
  virtual float getParameter(VstInt32 /*index*/) { return 0.f; }
  // setParameter, then the automation report to the host.
  virtual void setParameterAutomated(VstInt32 index, float value);

  // Programs.
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual void setProgramName(char* /*name*/) {}
  virtual void getProgramName(char* name) { *name = 0; }

  // Parameter texts; the buffers hold at least 256 bytes.
  virtual void getParameterLabel(VstInt32 /*index*/, char* label) { *label = 0; }
  virtual void getParameterDisplay(VstInt32 /*index*/, char* text) { *text = 0; }
  virtual void getParameterName(VstInt32 /*index*/, char* text) { *text = 0; }

  // Chunks: getChunk points *data at the effect's own bytes and answers
  // their size; setChunk answers 1 when applied.
  virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
  virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/ = false) {
    return 0;
  }

  virtual VstInt32 getVstVersion() { return kVstVersion; }

  // Settings of the record and the base.
  void setUniqueID(VstInt32 iD) { cEffect.uniqueID = iD; }
  void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  void setNumPrograms(VstInt32 programs) { numPrograms = cEffect.numPrograms = programs; }
  void setNumParams(VstInt32 params) { numParams = cEffect.numParams = params; }
  void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  // The base holds the editor; a non-null editor sets the has-editor flag.
  void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }

  float getSampleRate() const { return sampleRate; }
  VstInt32 getBlockSize() const { return blockSize; }
  VstInt32 getNumPrograms() const { return numPrograms; }
  VstInt32 getNumParams() const { return numParams; }
  AEffect* getAeffect() { return &cEffect; }

  // Reports to the host. Each answers 0 (false) without a host callback.
  VstIntPtr callAudioMaster(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                            void* ptr = nullptr, float opt = 0.f);
  // audioMasterAutomate: index = parameter, opt = normalized value.
  void reportAutomation(VstInt32 index, float value);
  VstInt32 getMasterVersion();       // audioMasterVersion
  VstInt32 getCurrentUniqueId();     // audioMasterCurrentId
  void masterIdle();                 // audioMasterIdle

 protected:
  void setFlag(VstInt32 flag, bool state) {
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
  }

  float sampleRate = 44100.f;
  VstInt32 blockSize = 1024;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 curProgram = 0;
  audioMasterCallback audioMaster;
  AEffEditor* editor = nullptr;
  AEffect cEffect;
};

// Made by the deliverable: creates its effect for the host's callback.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
