// Base of an Audio Unit: global, input and output scopes with their
// elements, parameters, stream formats, the maximum frames per slice, the
// standard properties, rendering with the input pulled through the host's
// render callback, the class-info dictionary of a saved state and the
// current preset. A subclass overrides the virtual operations it needs.
#pragma once

#include "AUScopeElement.h"
#include "ComponentBase.h"

#include <atomic>
#include <vector>

class AUBase : public ComponentBase {
 public:
  static constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;

  AUBase(ComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements);
  ~AUBase() override;

  // Cleans up an initialized unit before it is deleted.
  void PreDestructor() override;

  // Makes the scopes' elements; done once (later calls do nothing).
  virtual void CreateElements();

  // ---- life cycle
  virtual OSStatus Initialize() { return noErr; }
  virtual void Cleanup() {}
  virtual OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement);
  // Sizes the audio buffers of every input and output element for the
  // maximum frames per slice. Throws on allocation failure.
  virtual void ReallocateBuffers();
  bool IsInitialized() const { return mInitialized; }

  // ---- properties; the dispatcher checks sizes and pointers against what
  // GetPropertyInfo reports before GetProperty and SetProperty are called.
  virtual OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32& outDataSize,
                                   Boolean& outWritable);
  virtual OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData);
  virtual OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
  // Tells the registered property listeners.
  void PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement);

  // ---- parameters
  virtual OSStatus GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                AudioUnitElement inElement, AudioUnitParameterValue& outValue);
  virtual OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                UInt32 inBufferOffsetInFrames);
  virtual OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                    AudioUnitParameterInfo& outParameterInfo);
  // outStrings null: only whether the parameter has value strings.
  virtual OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inID,
                                            CFArrayRef* outStrings);
  // The global scope's element 0 value, or 0.
  AudioUnitParameterValue GetParameter(AudioUnitParameterID inID);

  // ---- saved state (the class-info dictionary)
  // A new dictionary: "version" 0, "type", "subtype", "manufacturer", "data"
  // (the parameter values of every scope) and "name" (the current preset's).
  virtual OSStatus SaveState(CFPropertyListRef* outData);
  // Checks the whole dictionary first: it must be a dictionary of version 0
  // for this component, with well-formed "data" and a string "name";
  // otherwise kAudioUnitErr_InvalidPropertyValue and nothing changes. Then
  // stores the values (in the elements, not through SetParameter) and makes
  // "name" the current preset (number -1).
  virtual OSStatus RestoreState(CFPropertyListRef inData);

  // ---- presets
  // Factory presets: an array of AUPreset records; none by default.
  virtual OSStatus GetPresets(CFArrayRef* outData) const;
  virtual OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset);
  // Makes the preset current (its name retained).
  bool SetAFactoryPresetAsCurrent(const AUPreset& inPreset);
  const AUPreset& GetCurrentPreset() const { return mCurrentPreset; }

  // ---- channels, formats, timing
  // The channel configurations offered; 0 = any.
  virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
  // Linear PCM, 32-bit float, one buffer per channel, a positive finite rate
  // and at least one channel.
  virtual bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                           const AudioStreamBasicDescription& inNewFormat);
  virtual bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }
  virtual OSStatus ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                      const AudioStreamBasicDescription& inPrevFormat,
                                      const AudioStreamBasicDescription& inNewFormat);
  const AudioStreamBasicDescription& GetStreamFormat(AudioUnitScope inScope,
                                                     AudioUnitElement inElement) const;
  // The output element 0's sample rate.
  Float64 GetSampleRate() const;
  UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
  void SetMaxFramesPerSlice(UInt32 frames);
  virtual Float64 GetLatency() { return 0.0; }
  virtual Float64 GetTailTime() { return 0.0; }
  virtual bool SupportsTail() { return false; }

  // ---- custom views (Carbon): none by default
  virtual int GetNumCustomUIComponents() { return 0; }
  virtual void GetUIComponentDescs(ComponentDescription*) {}

  // ---- rendering
  // Called by DoRender after its checks, with the output element's buffers
  // ready: the subclass pulls its input and fills the output.
  virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags,
                          const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames);
  // The render call: refuses an uninitialized unit, more frames than the
  // maximum (before any input is pulled), another output bus and a buffer
  // list that does not fit the output format.
  OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);

  // ---- scopes and elements
  AUScope& GetScope(AudioUnitScope inScope);
  AUScope& Globals() { return mScopes[kAudioUnitScope_Global]; }
  AUScope& Inputs() { return mScopes[kAudioUnitScope_Input]; }
  AUScope& Outputs() { return mScopes[kAudioUnitScope_Output]; }
  // Null for a scope or element the unit does not have.
  AUElement* GetElement(AudioUnitScope inScope, AudioUnitElement inElement);
  AUInputElement* GetInput(AudioUnitElement inElement);
  AUOutputElement* GetOutput(AudioUnitElement inElement);

  // ---- entry
  static ComponentResult ComponentEntryDispatch(ComponentParameters* params, AUBase* obj);
  static bool CanDoSelector(SInt16 selector);

  OSStatus DoInitialize();
  void DoCleanup();
  OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, UInt32* outDataSize,
                                   Boolean* outWritable);
  OSStatus DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
  OSStatus DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, const void* inData, UInt32 inDataSize);

 private:
  bool ValidScope(AudioUnitScope scope) const { return scope <= kAudioUnitScope_Output; }
  OSStatus CheckChannelConfiguration();

  struct Listener {
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void* refCon;
  };

  UInt32 mNumInputs;
  UInt32 mNumOutputs;
  bool mElementsCreated = false;
  bool mInitialized = false;
  UInt32 mMaxFramesPerSlice = kDefaultMaxFramesPerSlice;
  AUScope mScopes[3];
  AUPreset mCurrentPreset{-1, nullptr};
  std::vector<Listener> mListeners;
  std::atomic<OSStatus> mLastRenderError{noErr};
};
