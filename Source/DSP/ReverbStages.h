// The stages of the engine's derivation of its working values from the
// parameters (CReverb::CalcParams), by the numbers the engine's callers and
// its documentation give them, and the stages that each parameter feeds.
// Every stage ends with the late gains (lateOut, lateIn).
#pragma once

enum class DerivationStage : int {
  kCounts = 0,               // comb and allpass pair counts, base delays, short factor, early level
  kCombDelays = 1,           // comb delays, unused combs cleared, the modulated delay's loop
  kDecayGains = 2,           // three-band loop gains of combs, echo and modulated delay; mean gains
  kCombInputs = 3,           // comb input delays, input offsets and short-comb scaling
  kAllpassDelays = 4,        // allpass delays, unused allpasses cleared
  kAllpassCoefficients = 5,  // allpass coefficients
  kPostFilters = 6,          // post low-pass and high-pass
  kModulation = 7,           // rates and depths of both modulated delays
};

constexpr int kDerivationStageCount = 8;

// A set of stages: bit s for stage s, and one bit past them for the late
// gains alone (what CalcParams runs for any other number).
using StageSet = unsigned;

constexpr StageSet kLateGainsOnly = 1u << kDerivationStageCount;
constexpr StageSet kAllStages = kLateGainsOnly - 1u;

constexpr StageSet StageBit(DerivationStage s) { return 1u << static_cast<int>(s); }

// The bit of a stage number as CalcParams takes it.
constexpr StageSet StageBitOfNumber(int part) {
  return part >= 0 && part < kDerivationStageCount ? 1u << part : kLateGainsOnly;
}

template <typename... S>
constexpr StageSet Stages(S... stages) {
  return (StageBit(stages) | ... | 0u);
}

// Inside a batch of setter calls (BeginApply .. EndApply) these stages, which
// read nothing but stored values, run once at its end; the others move live
// delay lines or clear units and run with each value.
constexpr StageSet kBatchDeferredStages =
    Stages(DerivationStage::kDecayGains, DerivationStage::kCombInputs,
           DerivationStage::kAllpassCoefficients, DerivationStage::kPostFilters) |
    kLateGainsOnly;

// The stages each setter runs, always in ascending order.
namespace StagesFedBy {
using S = DerivationStage;
constexpr StageSet kType = kAllStages;
constexpr StageSet kQuality = kAllStages;
constexpr StageSet kDecay = Stages(S::kDecayGains);
constexpr StageSet kDamping = Stages(S::kDecayGains);
constexpr StageSet kRoomSize = Stages(S::kCounts, S::kCombDelays, S::kDecayGains, S::kCombInputs,
                                      S::kAllpassDelays, S::kModulation);
constexpr StageSet kAttack = Stages(S::kCombInputs);
constexpr StageSet kSpread = Stages(S::kDecayGains, S::kCombInputs);
constexpr StageSet kDiffusion = Stages(S::kCounts, S::kCombInputs, S::kAllpassDelays);
constexpr StageSet kDensity =
    Stages(S::kCounts, S::kCombDelays, S::kDecayGains, S::kCombInputs, S::kAllpassDelays);
constexpr StageSet kEcho = Stages(S::kDecayGains);
constexpr StageSet kRoomWidth = Stages(S::kCombDelays, S::kDecayGains, S::kCombInputs, S::kAllpassDelays);
constexpr StageSet kModulation = Stages(S::kModulation);
constexpr StageSet kPostEQFreq = Stages(S::kPostFilters);
}  // namespace StagesFedBy
