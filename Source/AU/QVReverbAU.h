// The Audio Unit effect that hosts one effect object: it publishes the
// effect's 24 host parameters (ids = tags; the two levels in decibels),
// forwards audio, host parameter changes, resets and saved state, and acts as
// the effect's VST host through CallbackProc.
#pragma once

#include "AUEffectBase.h"
#include "aeffect.h"

#include <atomic>
#include <string>

class NRV_vst;

enum : AudioUnitPropertyID {
  // The instance's NRV_vst pointer (8 bytes, read-only, in any scope).
  kQVRAUProperty_Effect = 64000,
  // While non-zero, host parameter writes are stored but not passed to the
  // effect (written as 4 or 8 bytes, global scope).
  kQVRAUProperty_SuppressForward = 64001,
};

constexpr ComponentResult kQVReverbAUVersion = 0x00160015;

class QVReverbAU : public AUEffectBase {
 public:
  explicit QVReverbAU(ComponentInstance inComponentInstance);
  ~QVReverbAU() override;

  ComponentResult Version() override { return kQVReverbAUVersion; }
  OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
  OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                           AudioUnitElement inElement, UInt32& outDataSize,
                           Boolean& outWritable) override;
  OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, void* outData) override;
  OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                       AudioUnitElement inElement, const void* inData, UInt32 inDataSize) override;
  OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                        AudioUnitElement inElement, AudioUnitParameterValue inValue,
                        UInt32 inBufferOffsetInFrames) override;
  OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                            AudioUnitParameterInfo& outParameterInfo) override;
  OSStatus SaveState(CFPropertyListRef* outData) override;
  OSStatus RestoreState(CFPropertyListRef inData) override;
  OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    CFArrayRef* outStrings) override;
  // No custom (Carbon) view is announced.
  int GetNumCustomUIComponents() override { return 0; }
  void GetUIComponentDescs(ComponentDescription*) override {}
  Float64 GetTailTime() override { return 1.0; }
  bool SupportsTail() override { return true; }
  UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
  bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                   const AudioStreamBasicDescription& inNewFormat) override;
  void ReallocateBuffers() override;
  OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                              const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                              UInt32 inFramesToProcess) override;

  // The effect's host callback (its audioMaster).
  static VstIntPtr CallbackProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                void* ptr, float opt);

  NRV_vst* GetEffect() const { return mEffect; }

 private:
  // The Audio Unit value of a host parameter from the effect's current program.
  AudioUnitParameterValue EffectValue(AudioUnitParameterID id) const;
  // A plain Audio Unit value (decibels for ids 0 and 1) to the effect.
  void ForwardToEffect(AudioUnitParameterID id, AudioUnitParameterValue value);
  // The effect's program name as the host sees it: at most 24 bytes, ending
  // on a whole UTF-8 character.
  std::string HostProgramName() const;
  // Suspends the effect, gives it this unit's rate and maximum frames, resumes.
  void RestartEffect();
  UInt32 NumEffectParameters() const;

  NRV_vst* mEffect = nullptr;
  std::atomic<bool> mSuppressForward{false};
};
