// The reverb engine's interface and factory.
//
// The effect reaches the engine only through CReverbBase: it creates one with
// CReverbBase::CreateAndInit, swaps its precision with ChangeBitDepth, feeds
// it audio with DoReverb and pushes parameter values through the set_
// operations. All audio passes as 32-bit float whatever the engine's own
// sample type.
//
// Locking: the engine owns one recursive critical region. Every set_
// operation and suspend() hold it for their whole run (waiting for it);
// DoReverb and BeginApply only try it, and DoReverb passes its input through
// when it is busy or the engine has no block size; DoSilence and the get_
// operations do not use it.
#pragma once

#include "Multiprocessing.h"

namespace Quenvale {
namespace NRV_Reverb {
struct ReflectionStruct;
}  // namespace NRV_Reverb
}  // namespace Quenvale

// Engine precision: 0 = the 32-bit float engine, 1 = the 64-bit double engine.
enum BitDepth_t : int {
  kBitDepth32 = 0,
  kBitDepth64 = 1,
};

class CReverbBase {
 public:
  CReverbBase() {
    if (MPCreateCriticalRegion(&engineRegion) != noErr) engineRegion = nullptr;
  }
  // The region has exactly one owner: this destructor. Derived classes never
  // delete it, also not when their construction fails.
  virtual ~CReverbBase() {
    if (engineRegion) MPDeleteCriticalRegion(engineRegion);
    engineRegion = nullptr;
  }
  CReverbBase(const CReverbBase&) = delete;
  CReverbBase& operator=(const CReverbBase&) = delete;

  // Block processing (audio thread). in[1] may be null (right = left input);
  // an input may be the output buffer of its own or the other channel.
  // replacing true overwrites the outputs, false adds to them. A block longer
  // than the block size last set, or any block while none is set, leaves the
  // outputs untouched.
  virtual void DoReverb(float** in, float** out, long n, bool replacing) = 0;
  // Writes n zeros to both outputs when a block size is set and n fits it.
  virtual void DoSilence(float** in, float** out, long n, bool replacing) = 0;

  // Sound parameters.
  virtual void set_DecayInSec(float seconds) = 0;
  virtual void set_DryLevel(float linearGain) = 0;
  virtual void set_WetLevel(float linearGain) = 0;
  virtual void set_Type(int roomType) = 0;
  virtual void set_Damping(float crossLowMidHz, float crossMidHighHz, float highRatio,
                           float midRatio, float lowRatio) = 0;
  virtual void set_RoomSize(float size) = 0;
  virtual void set_Attack(float attack) = 0;
  virtual void set_Spread(float spread) = 0;
  virtual void set_Diffusion(float diffusion) = 0;
  virtual void set_Density(float density) = 0;
  virtual void set_Echo(float intensity, float sizeMs) = 0;
  virtual void set_Predelay(float ms) = 0;
  virtual void set_RoomWidth(float width) = 0;
  virtual void set_Modulation(float modulation) = 0;
  virtual void set_PostEQFreq(float lowCutHz, float highCutHz) = 0;
  virtual void get_PostEQFreq(float* lowCutHz, float* highCutHz) const = 0;
  virtual void set_PostEQOnOff(bool lowCutOn, bool highCutOn) = 0;

  // Configuration.
  virtual void set_Quality(int quality) = 0;
  virtual void set_DryLevelEnable(bool on) = 0;
  virtual void set_WetLevelEnable(bool on) = 0;
  virtual void set_SampleRate(float hostRate) = 0;
  virtual void set_BlockSize(long blockSize) = 0;
  virtual float get_SampleRate() const = 0;
  virtual long get_BlockSize() const = 0;
  virtual int get_Quality() const = 0;
  virtual void suspend() = 0;

  virtual BitDepth_t get_bitDepth() const = 0;
  // Appends the early reflections to the list and scales the stored gains by
  // the early level. A null list is ignored.
  virtual void get_Reflections(Quenvale::NRV_Reverb::ReflectionStruct* list) const = 0;
  virtual bool ConstructorSucceded() = 0;

  // A batch of setter calls made between two blocks (the effect's hand-over,
  // on the audio thread): BeginApply tries the region without waiting and
  // answers whether it holds it; the setters called until EndApply store
  // their values and make the effects that depend on each value at once, and
  // EndApply computes every derived value they touched once, then leaves the
  // region. The result equals the same setters called one by one.
  virtual bool BeginApply() {
    return engineRegion && MPEnterCriticalRegion(engineRegion, kDurationImmediate) == noErr;
  }
  virtual void EndApply() {
    if (engineRegion) MPExitCriticalRegion(engineRegion);
  }

  // Builds a new engine into *engine (deleting the old one first) and
  // configures it with the host rate, block size and quality. True when the
  // engine is ready. Never throws: an allocation failure answers false with
  // *engine null.
  static bool CreateAndInit(CReverbBase** engine, float hostRate, long blockSize, int quality,
                            BitDepth_t bitDepth);
  // Replaces *engine by an engine of the other precision that keeps only host
  // rate, block size and quality. False (nothing changed) without an engine or
  // when the precision is already the requested one.
  static bool ChangeBitDepth(CReverbBase** engine, BitDepth_t bitDepth);

 protected:
  // Null only when the region could not be created; such an engine reports
  // ConstructorSucceded() false.
  MPCriticalRegionID engineRegion = nullptr;
};
