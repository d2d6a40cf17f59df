// The reverb engine: one class template over the sample type, built for float
// (the 32-bit engine) and double (the 64-bit engine).
//
// The engine owns every unit of the network and every work buffer. Units are
// built once, in the constructor, for the largest configuration; only the
// work buffers and late-input rings are reallocated, by set_BlockSize.
//
// The data members are public so that tests can inspect the derived values;
// only the engine itself writes them, always under its region.
// The reference copy keeps a guard of its own: GCC's #pragma once takes a copy
// with the same text and time stamp as the product's header for that header.
#ifndef QVREF_REVERB_H
#define QVREF_REVERB_H

#include <atomic>

#include "Allpass.h"
#include "BiQuad.h"
#include "Comb.h"
#include "CombBank.h"
#include "Delay.h"
#include "Pattern.h"
#include "ReverbBase.h"
#include "ReverbRandom.h"
#include "ReverbStages.h"
#include "SampleRateConvert.h"
#include "StereoModDelay.h"

template <typename T>
class CReverb : public CReverbBase {
 public:
  static constexpr int kCombCount = 80;
  static constexpr int kAllpassCount = 80;
  static constexpr long kCombCapacity = 33000;
  static constexpr long kPredelayCapacity = 110000;
  static constexpr int kModLineLength = 80000;

  CReverb();
  ~CReverb() override;

  void DoReverb(float** in, float** out, long n, bool replacing) override;
  void DoSilence(float** in, float** out, long n, bool replacing) override;
  void set_DecayInSec(float seconds) override;
  void set_DryLevel(float linearGain) override;
  void set_WetLevel(float linearGain) override;
  void set_Type(int roomType) override;
  void set_Damping(float crossLowMidHz, float crossMidHighHz, float highRatio, float midRatio,
                   float lowRatio) override;
  void set_RoomSize(float size) override;
  void set_Attack(float attack) override;
  void set_Spread(float spread) override;
  void set_Diffusion(float diffusion) override;
  void set_Density(float density) override;
  void set_Echo(float intensity, float sizeMs) override;
  void set_Predelay(float ms) override;
  void set_RoomWidth(float width) override;
  void set_Modulation(float modulation) override;
  void set_PostEQFreq(float lowCutHz, float highCutHz) override;
  void get_PostEQFreq(float* lowCutHz, float* highCutHz) const override;
  void set_PostEQOnOff(bool lowCutOn, bool highCutOn) override;
  void set_Quality(int quality) override;
  void set_DryLevelEnable(bool on) override;
  void set_WetLevelEnable(bool on) override;
  void set_SampleRate(float hostRate) override;
  void set_BlockSize(long blockSize) override;
  float get_SampleRate() const override;
  long get_BlockSize() const override;
  int get_Quality() const override;
  void suspend() override;
  BitDepth_t get_bitDepth() const override;
  void get_Reflections(Quenvale::NRV_Reverb::ReflectionStruct* list) const override;
  bool ConstructorSucceded() override;
  // A batch of setter calls (the effect's hand-over): the derivation stages
  // that read nothing but stored values (kBatchDeferredStages) run once, at
  // EndApply; the stages that move live delay lines or clear units and the
  // setters' own clears follow each value, and the modulated delays' loop
  // clears of one batch are made as one.
  bool BeginApply() override;
  void EndApply() override;

  // Runs one stage of the derivation (a DerivationStage number, 0 to 7),
  // then the late gains; any other number runs the late gains alone. The
  // caller holds the region.
  void CalcParams(int part);
  // Runs the stages of a set in ascending order (StagesFedBy::...).
  void RunStages(StageSet stages);

  void ClearPointer();
  void DeletePointer();
  void DeleteBufferPointer();
  void ResetBuffer();

  // The internal rate of a quality (22050, 44100, 96000; 44100 for others).
  static double InternalRateOf(int quality);
  // Late-input ring length for an internal block of `size` samples at `fs`.
  static long RingLengthFor(long size, double fs);

  // ---- members ----
  float* inputCopy[2] = {nullptr, nullptr};
  T* inBuffer[2] = {nullptr, nullptr};
  T* wetBuffer[2] = {nullptr, nullptr};
  T* earlyBuffer[2] = {nullptr, nullptr};
  T* lateRing[2] = {nullptr, nullptr};
  T volatile* ringWrite[2] = {nullptr, nullptr};
  long ringLength = 0;
  long workLength = 0;
  CDelay<T>* preDelay[2];
  CComb<T>* comb[kCombCount];
  CAllpass<T>* allpass[kAllpassCount];
  CPattern<T>* pattern;
  CStereoModDelay<T>* modDelay;
  CStereoModDelay<T>* echoDelay;
  CBiQuad<T>* postEQLeft[2];
  CBiQuad<T>* postEQRight[2];
  CSampleRateConvert<T>* inConvert[2];
  CSampleRateConvert<T>* outConvert[2];
  int combPairs = 20;
  double combBase = 22.67;
  double combRatio = 2.0;
  int allpassPairs = 10;
  double allpassBase = 2.267;
  double allpassSpan = 1.2;
  double hiRatio = 0.8, midRatio = 1.0, loRatio = 1.0;
  double hiMeanGain = 0.8, midMeanGain = 1.0, loMeanGain = 1.0;
  double crossLoMid = -0.7, crossMidHi = 0.6;
  double shortFactor = 0.0;
  double decay = 2.0;
  double diffusion = 0.8;
  double density = 0.5;
  double widthMix = 0.8;
  double pairFraction = 1.0;
  double roomWidth = 0.8;
  double modulation = 0.0;
  double roomSize = 0.3;
  double predelay = 0.0;
  double echoIntensity = 0.0;
  double echoSize = 250.0;
  int roomType = 0;
  int quality = -1;
  double attack = 0.0;
  double spread = 0.0;
  // Read by the block function before it tries the region, hence atomic.
  std::atomic<long> blockSize{0};
  double internalRate = 44100.0;
  double hostRate = 44100.0;
  int pairsThird = 7, pairsTwoThirds = 14;
  float wetLevel = 1.0f;
  float dryLevel = 0.0f;
  bool dryEnable = true;
  bool wetEnable = true;
  double earlyLevel = 0.0;
  double lateIn = 1.0;
  double lateOut = 1.0;
  double loCutHz = 20.0;
  double hiCutHz = 10000.0;
  bool loCutOn = false;
  bool hiCutOn = false;
  bool constructed = false;
  double emphasis[2] = {0.0, 0.0};

  // The two crossover frequencies of the last set_Damping (after the
  // exchange of a crossed pair, before the rate limit), so that a quality
  // change can recompute their coefficients for the new internal rate.
  bool crossoverKnown = false;
  double crossLoMidHz = 0.0, crossMidHiHz = 0.0;
  // The generator behind the delay jitter, reseeded by CalcParams.
  CReverbRandom random;
  // The comb bank's lanes of one block (built on the audio thread, no
  // allocation).
  QVDSP::CombLane<T> combLanes[kCombCount];
  QVDSP::CombLane<T> activeLanes[kCombCount];

  // The batch in progress (BeginApply .. EndApply), only under the region.
  int batchDepth = 0;
  StageSet batchParts = 0;  // the stages that wait for EndApply (StageBitOfNumber)
  // A gathered loop clear of one line of a modulated delay: ClearLineAhead
  // from `from` up to `to` ahead of its write index.
  struct LoopClear {
    bool pending = false;
    long from = 0, to = 0;
  };
  LoopClear loopClears[2][2];  // [modDelay, echoDelay][left, right]
  // Every element of a pre-delay line from here on is zero (the line writes
  // only below its delay).
  long predelayExtent[2] = {kPredelayCapacity, kPredelayCapacity};

 private:
  // The stages of the derivation (ReverbStages.h), each named for what it
  // derives.
  void DeriveCountsAndBases();
  void DeriveCombDelays();
  void DeriveDecayGains();
  void DeriveCombInputs();
  void DeriveAllpassDelays();
  void DeriveAllpassCoefficients();
  void DerivePostFilters();
  void DeriveModulation();
  void DeriveLateGains();

  void UpdateCrossovers();
  // SetModDelayLoop of modDelay (unit 0) or echoDelay (1), its clears
  // gathered while a batch runs.
  void SetLoop(int unit, long delayL, long delayR);
  void GatherLoopClear(LoopClear& gathered, T* line, int writeIndex, long from, long keepBehind);
  void FlushLoopClears();
  void PassThrough(float** in, float** out, long n);
};

extern template class CReverb<float>;
extern template class CReverb<double>;

#endif  // QVREF_REVERB_H
