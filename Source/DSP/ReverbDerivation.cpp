// The engine's parameter setters and the derivation of its working values
// from the parameters.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Reverb.h"
#include "ReverbSupport.h"
#include "RevTypeParams.h"
#include "ReverbStages.h"

// ---------------------------------------------------------------------------
// Parameter setters

template <typename T>
void CReverb<T>::set_DryLevel(float x) {
  // The setters hold the engine's region while they write. NaN becomes silence here, since a NaN
  // level would turn every sample it scales into NaN; other values pass unclamped, negative ones
  // included.
  RegionHold hold(engineRegion);
  dryLevel = std::isnan(x) ? 0.0f : x;
}

template <typename T>
void CReverb<T>::set_WetLevel(float x) {
  RegionHold hold(engineRegion);
  wetLevel = std::isnan(x) ? 0.0f : x;
}

template <typename T>
void CReverb<T>::set_DryLevelEnable(bool on) {
  RegionHold hold(engineRegion);
  dryEnable = on;
}

template <typename T>
void CReverb<T>::set_WetLevelEnable(bool on) {
  RegionHold hold(engineRegion);
  wetEnable = on;
}

// The type is clamped before it is compared, so an out-of-range number that lands on the current
// type returns early, without a suspend or any derivation. roomType has to be stored before the
// stages run, because they look up their table row by it.
template <typename T>
void CReverb<T>::set_Type(int t) {
  RegionHold hold(engineRegion);
  t = std::clamp(t, 0, kRevTypeCount - 1);
  if (t == roomType) return;
  pattern->set_ReflectionPattern(t);
  roomType = t;
  suspend();
  RunStages(StagesFedBy::kType);
}

template <typename T>
void CReverb<T>::set_DecayInSec(float seconds) {
  RegionHold hold(engineRegion);
  decay = AtLeast(seconds, 0.01f);
  // decay never falls below 0.01, so the pattern's factor stays between 0.01 and 1; a decay of 3 s
  // gives 1.
  pattern->decayFactor = std::min(decay, 1.0);
  pattern->CalcParams(1);
  pattern->CalcParams(3);
  RunStages(StagesFedBy::kDecay);
}

// Turns the two crossover frequencies, kept in Hz, into one-pole coefficients for the current
// internalRate. Until set_Damping has supplied frequencies it leaves the coefficients alone.
template <typename T>
void CReverb<T>::UpdateCrossovers() {
  if (!crossoverKnown) return;
  const double limit = static_cast<double>(0.48f) * internalRate;
  const double w = 2.0 * kPi / internalRate;
  auto coefficient = [&](double f) {
    // The limit of 0.48 of the rate keeps the angle below pi. The coefficient falls as the
    // frequency rises and turns negative above a quarter of the rate: at 48 kHz, 4000 Hz is an
    // angle of 30 degrees and gives (1 - 0.5) / 0.866 = 0.577.
    f = AtLeast(std::min(f, limit), 5.0);
    return (1.0 - std::fabs(std::sin(f * w))) / std::cos(f * w);
  };
  crossLoMid = coefficient(crossLoMidHz);
  crossMidHi = coefficient(crossMidHiHz);
}

template <typename T>
void CReverb<T>::set_Damping(float lowMid, float midHigh, float hi, float mid, float lo) {
  RegionHold hold(engineRegion);
  // A ratio below the smallest the effect offers (0.05, which switches its
  // band off) would make the loop grow; NaN goes to it as well.
  const float kMinRatio = 0.05f;
  hiRatio = AtLeast(hi, kMinRatio);
  midRatio = AtLeast(mid, kMinRatio);
  loRatio = AtLeast(lo, kMinRatio);
  double fLowMid = lowMid, fMidHigh = midHigh;
  // Crossovers in the wrong order are moved to either side of their mean: 3000 and 1000 Hz have
  // the mean 2000 and become 1800 and 2200. With a NaN the comparison is false, and the NaN is
  // replaced by 5 Hz below.
  if (fLowMid > fMidHigh) {
    const double m = (fLowMid + fMidHigh) / 2.0;
    fLowMid = 0.9 * m;
    fMidHigh = 1.1 * m;
  }
  crossLoMidHz = std::isnan(fLowMid) ? 5.0 : fLowMid;
  crossMidHiHz = std::isnan(fMidHigh) ? 5.0 : fMidHigh;
  crossoverKnown = true;
  UpdateCrossovers();
  RunStages(StagesFedBy::kDamping);
}

template <typename T>
void CReverb<T>::set_RoomSize(float size) {
  RegionHold hold(engineRegion);
  roomSize = ClampLow(size, 0.0f, 0.99f);
  pattern->set_RoomSize(roomSize);
  RunStages(StagesFedBy::kRoomSize);
}

template <typename T>
void CReverb<T>::set_Attack(float x) {
  RegionHold hold(engineRegion);
  attack = ClampLow(x, 0.0f, 1.0f);
  // Runs from -0.5 at no attack to 0 at full attack.
  pattern->directGain = 0.5 * attack - 0.5;
  RunStages(StagesFedBy::kAttack);
}

template <typename T>
void CReverb<T>::set_Spread(float x) {
  RegionHold hold(engineRegion);
  spread = ClampLow(x, 0.0f, 1.0f);
  pattern->spreadFactor = ClampLow(0.5 * spread + 0.07, 0.0, 1.0);
  pattern->CalcParams(1);
  pattern->CalcParams(3);
  RunStages(StagesFedBy::kSpread);
}

template <typename T>
void CReverb<T>::set_Diffusion(float x) {
  RegionHold hold(engineRegion);
  diffusion = ClampLow(x, 0.0f, 1.0f);
  RunStages(StagesFedBy::kDiffusion);
}

template <typename T>
void CReverb<T>::set_Density(float x) {
  RegionHold hold(engineRegion);
  density = ClampLow(x, 0.0f, 1.0f);
  RunStages(StagesFedBy::kDensity);
  pattern->set_Density(density);
}

// Sets the echo's loop to 10 percent below the size on the left and 10 percent above it on the
// right, so the sides do not repeat together: 300 ms gives 270 and 330 ms. At zero intensity the
// size argument is ignored and 300 ms is used.
template <typename T>
void CReverb<T>::set_Echo(float intensity, float sizeMs) {
  RegionHold hold(engineRegion);
  const float i = ClampLow(intensity, 0.0f, 1.0f);
  echoIntensity = i;
  echoSize = (i == 0.0f) ? 300.0 : static_cast<double>(ClampLow(sizeMs, 50.0f, 750.0f));
  const double R = echoDelay->rate;
  const long dL = TruncClamped(0.9 * echoSize / 1000.0 * R, 0, kModLineLength);
  const long dR = TruncClamped(1.1 * echoSize / 1000.0 * R, 0, kModLineLength);
  SetLoop(1, dL, dR);
  RunStages(StagesFedBy::kEcho);
}

// Changes the delay of both lines at once and zeroes what the old setting left beyond the new
// delay, so a later, longer delay does not replay old sound. No derivation stage is run for it.
template <typename T>
void CReverb<T>::set_Predelay(float ms) {
  RegionHold hold(engineRegion);
  predelay = std::isnan(ms) ? 0.0 : static_cast<double>(ms);
  const long d = TruncClamped(predelay / 1000.0 * internalRate, 0, kPredelayCapacity);
  for (int side = 0; side < 2; ++side) {
    CDelay<T>* line = preDelay[side];
    // Zero from the new delay on; beyond the extent the line is zero already.
    const long end = std::min(predelayExtent[side], line->capacity);
    if (d < end) std::fill(line->buffer + d, line->buffer + end, T(0));
    line->delay = d;
    // The line writes below its new delay only (a position past it starts over).
    predelayExtent[side] = std::max(d, 1L);
  }
}

template <typename T>
void CReverb<T>::set_RoomWidth(float x) {
  RegionHold hold(engineRegion);
  roomWidth = ClampLow(x, 0.0f, 1.0f);
  const double w = roomWidth;
  // With little modulation the width works in two halves: up to 0.5 only widthMix grows, then
  // pairFraction takes over. A width of 0.75 gives widthMix 1 and pairFraction 0.5. With more
  // modulation both grow over the whole range, and 0.75 gives 0.866 and 0.75.
  if (modulation <= 0.2) {
    if (w < 0.5) {
      widthMix = std::sqrt(2.0 * w);
      pairFraction = 0.0;
    } else {
      widthMix = 1.0;
      pairFraction = 2.0 * w - 1.0;
    }
  } else {
    widthMix = std::sqrt(w);
    pairFraction = w;
  }
  RunStages(StagesFedBy::kRoomWidth);
  pattern->panWidth = 2.0 * roomWidth;
  pattern->CalcParams(2);
  pattern->CalcParams(3);
}

template <typename T>
void CReverb<T>::set_Modulation(float x) {
  RegionHold hold(engineRegion);
  // The stored modulation lies between 0.1 and 1, so after the first call it is not zero again
  // through this setter, and the clear below happens only when leaving a zero set elsewhere.
  const float v = 0.1f + 0.9f * ClampLow(x, 0.0f, 1.0f);
  if (modulation == 0.0 && v > 0.0f) ClearModDelay(*modDelay);
  modulation = v;
  RunStages(StagesFedBy::kModulation);
  // The split between widthMix and pairFraction depends on whether modulation exceeds 0.2, so the
  // width is applied again after the new value is stored. This takes the region a second time, so
  // the hold must be able to nest.
  set_RoomWidth(static_cast<float>(roomWidth));
}

template <typename T>
void CReverb<T>::set_PostEQFreq(float lowCutHz, float highCutHz) {
  RegionHold hold(engineRegion);
  // Both frequencies stay positive and below the internal Nyquist limit; NaN
  // goes to the lower bound.
  const double limit = static_cast<double>(0.48f) * internalRate;
  loCutHz = ClampLow(static_cast<double>(lowCutHz), 5.0, limit);
  hiCutHz = AtLeast(static_cast<double>(highCutHz), 5.0);
  RunStages(StagesFedBy::kPostEQFreq);
}

template <typename T>
void CReverb<T>::get_PostEQFreq(float* lowCutHz, float* highCutHz) const {
  // Both pointers are required; if either is null, neither value is written.
  if (!lowCutHz || !highCutHz) return;
  *lowCutHz = static_cast<float>(loCutHz);
  *highCutHz = static_cast<float>(hiCutHz);
}

template <typename T>
void CReverb<T>::set_PostEQOnOff(bool lowCutOn, bool highCutOn) {
  RegionHold hold(engineRegion);
  // The post filters are derived whatever these switches say, so switching needs no stage to run.
  loCutOn = lowCutOn;
  hiCutOn = highCutOn;
}

// ---------------------------------------------------------------------------
// Parameter derivation

template <typename T>
bool CReverb<T>::BeginApply() {
  // Does not wait: if the region is busy the batch is refused. On true the caller owns the region
  // until the matching EndApply, which must not be called after false, since it leaves the region.
  if (!engineRegion || MPEnterCriticalRegion(engineRegion, kDurationImmediate) != noErr) return false;
  ++batchDepth;
  return true;
}

template <typename T>
void CReverb<T>::EndApply() {
  // Only the outermost EndApply does the postponed work. The depth must be zero before RunStages,
  // or CalcParams would postpone the same stages again, and batchParts is copied and emptied first
  // so that the next batch starts with none.
  if (batchDepth == 1) {
    FlushLoopClears();
    batchDepth = 0;
    const StageSet parts = batchParts;
    batchParts = 0;
    RunStages(parts);
  } else if (batchDepth > 1) {
    --batchDepth;
  }
  MPExitCriticalRegion(engineRegion);
}

// Changes the loop delays of the modulated delay (unit 0) or the echo (unit 1). Outside a batch
// this happens at once; inside one the delays change now, while the clearing of the lines is
// gathered for FlushLoopClears.
template <typename T>
void CReverb<T>::SetLoop(int unit, long delayL, long delayR) {
  CStereoModDelay<T>& d = unit == 0 ? *modDelay : *echoDelay;
  if (batchDepth == 0) {
    SetModDelayLoop(d, delayL, delayR);
    return;
  }
  // The range to clear starts at the shorter of the old and new delays, so it must be gathered
  // before the delay fields are overwritten. The last depth + 2 samples are left out of it.
  GatherLoopClear(loopClears[unit][0], d.lineL, d.writeIndexL, std::min<long>(delayL, d.delayL), d.depthL + 2L);
  GatherLoopClear(loopClears[unit][1], d.lineR, d.writeIndexR, std::min<long>(delayR, d.delayR), d.depthR + 2L);
  d.delayL = static_cast<int>(delayL);
  d.delayR = static_cast<int>(delayR);
}

// The clears of one batch meet the same line at the same write index with
// nothing read in between, so overlapping ones are made as one.
template <typename T>
void CReverb<T>::GatherLoopClear(LoopClear& c, T* line, int writeIndex, long from, long keepBehind) {
  constexpr long N = CStereoModDelay<T>::kLineLength;
  const long to = N - keepBehind;
  if (from < 1) from = 1;
  if (from >= to) return;  // ClearLineAhead would clear nothing
  // Ranges that overlap or touch are widened into one: a pending 100 to 900 and a new 50 to 900
  // become 50 to 900. Disjoint ranges are not joined, as that would also wipe the samples between
  // them; the pending one is cleared now and its place taken by the new one.
  if (c.pending && from <= c.to && c.from <= to) {
    c.from = std::min(c.from, from);
    c.to = std::max(c.to, to);
    return;
  }
  if (c.pending) ClearLineAhead(line, writeIndex, c.from, N - c.to);
  c.pending = true;
  c.from = from;
  c.to = to;
}

template <typename T>
void CReverb<T>::FlushLoopClears() {
  constexpr long N = CStereoModDelay<T>::kLineLength;
  for (int unit = 0; unit < 2; ++unit) {
    CStereoModDelay<T>& d = unit == 0 ? *modDelay : *echoDelay;
    LoopClear* c = loopClears[unit];
    // Slot 0 is the left line and slot 1 the right, as in SetLoop. ClearLineAhead takes the count
    // kept at the end rather than the end itself, hence N minus the stored end.
    if (c[0].pending) ClearLineAhead(d.lineL, d.writeIndexL, c[0].from, N - c[0].to);
    if (c[1].pending) ClearLineAhead(d.lineR, d.writeIndexR, c[1].from, N - c[1].to);
    c[0].pending = c[1].pending = false;
  }
}

template <typename T>
void CReverb<T>::RunStages(StageSet stages) {
  // Stages run in ascending number, whatever order they were requested in, because later ones read
  // what earlier ones store, such as combPairs and combBase.
  for (int part = 0; part < kDerivationStageCount; ++part)
    if (stages & (1u << part)) CalcParams(part);
  // A number one past the last stage matches no case in CalcParams, so only the late gains are
  // derived.
  if (stages & kLateGainsOnly) CalcParams(kDerivationStageCount);
}

template <typename T>
void CReverb<T>::CalcParams(int part) {
  // Inside a batch, the stages that only read stored values wait for its end.
  if (batchDepth > 0 && (StageBitOfNumber(part) & kBatchDeferredStages)) {
    // The late gains are skipped along with the stage; they follow when EndApply runs the recorded
    // bits.
    batchParts |= StageBitOfNumber(part);
    return;
  }
  switch (static_cast<DerivationStage>(part)) {
    case DerivationStage::kCounts: DeriveCountsAndBases(); break;
    case DerivationStage::kCombDelays: DeriveCombDelays(); break;
    case DerivationStage::kDecayGains: DeriveDecayGains(); break;
    case DerivationStage::kCombInputs: DeriveCombInputs(); break;
    case DerivationStage::kAllpassDelays: DeriveAllpassDelays(); break;
    case DerivationStage::kAllpassCoefficients: DeriveAllpassCoefficients(); break;
    case DerivationStage::kPostFilters: DerivePostFilters(); break;
    case DerivationStage::kModulation: DeriveModulation(); break;
    default: break;
  }
  DeriveLateGains();
}

// Comb and allpass pair counts and base delays, the short-comb factor and the
// early level.
template <typename T>
void CReverb<T>::DeriveCountsAndBases() {
  const RevTypeRow& room = RevTypeRowOf(roomType);
  // The two products are truncated separately. roomSize stops at 0.99, so it adds at most 5 pairs;
  // size 0.5 at density 0 gives 3 + 0 + 4 = 7.
  combPairs = std::clamp(
      static_cast<int>(6.0 * roomSize) + static_cast<int>(density * room.combPairsPerDensity) + 4, 4,
      kCombCount / 2);
  // The square makes allpasses come in late: half density gives a quarter of the full count,
  // before truncation.
  allpassPairs =
      std::clamp(static_cast<int>(density * density * room.allpassPairsAtFullDensity), 0, kAllpassCount / 2);
  combBase = room.combBasePerSize * roomSize + room.combBaseAtZero;
  combRatio = room.combRatioPerSize * roomSize + room.combRatioAtZero;
  allpassBase = room.allpassBasePerSize * roomSize + room.allpassBaseAtZero;
  shortFactor = room.shortFactor;
  earlyLevel = 0.6 * (1.0 - diffusion);
}

// The comb delays, a jittered geometric series dealt to the pairs; combs out
// of use cleared; the modulated delay's loop.
template <typename T>
void CReverb<T>::DeriveCombDelays() {
  const RevTypeRow& room = RevTypeRowOf(roomType);
  const double fs = internalRate;
  const int P = combPairs;
  const double B = combBase, Rt = combRatio, s = room.combSeriesBase;
  const double top = (0.3 * Rt * (1.0 - density) + 1.0) * B;
  const double a = std::log(top) / std::log(s);
  // Makes the series fall or rise geometrically from top at k = 0 towards combBase * combRatio,
  // which it would reach at k = 2P. The series base must be positive and not 1, since its
  // logarithm is a divisor.
  const double step = (std::log(top) - std::log(B * Rt)) / (-2.0 * P * std::log(s));
  // The fixed seed gives the same delays for the same parameters each time; adding or reordering
  // draws changes all the later ones.
  random.Seed(34);
  // Entries up to this index get delays of their own; beyond it the two of a pair share one. With
  // 8 pairs and pairFraction 0.5 the limit is 7, so the first four pairs differ. It is odd, so
  // copying starts at an even k and k + 1 stays inside the list.
  const int limit = 2 * static_cast<int>(pairFraction * P) - 1;
  int list[kCombCount];
  double prev = top;
  for (int k = 0; k < 2 * P; ++k) {
    const double y = std::pow(s, k * step + a);
    const double u = random.Uniform();
    // The jitter is scaled by the distance to the previous jittered value, not to the previous
    // point of the series: y = 90 after 100 with u = 0.25 gives 95. The first entry has no
    // distance and stays at top.
    const double v = y + (u - 0.5) * 2.0 * (y - prev);
    prev = v;
    list[k] = static_cast<int>(TruncClamped(v * 0.001 * fs, 0, kCombCapacity));
    if (k > limit) {
      ++k;
      list[k] = list[k - 1];
    }
  }
  pairsThird = P / 3;
  pairsTwoThirds = 2 * pairsThird;
  // Deals the list so that neighbouring entries 2j and 2j + 1 always form one left and right pair.
  // With P = 7 the thirds hold two pairs each: pairs 0 and 1 take entries 0, 1 and 6, 7, pairs 2
  // and 3 take 2, 3 and 8, 9 with sides swapped, pairs 4 and 5 take 4, 5 and 10, 11, and the
  // leftover pair 6 takes 13 and 12.
  for (int l = 0; l < P; ++l) {
    int left, right;
    if (l < pairsThird) {
      const int i = l;
      left = list[6 * i];
      right = list[6 * i + 1];
    } else if (l < pairsTwoThirds) {
      const int i = l - pairsThird;
      left = list[6 * i + 3];
      right = list[6 * i + 2];
    } else if (l < 3 * pairsThird) {
      const int i = l - pairsTwoThirds;
      left = list[6 * i + 4];
      right = list[6 * i + 5];
    } else {
      left = list[2 * l + 1];
      right = list[2 * l];
    }
    comb[2 * l]->set_DelayInSamples(left);
    comb[2 * l + 1]->set_DelayInSamples(right);
  }
  // A comb that is already clear is skipped, so repeated calls do not wipe the same memory again.
  for (int k = 2 * P; k < kCombCount; ++k)
    if (!comb[k]->is_Cleared()) comb[k]->Clear();
  const double o = 0.9 * roomSize + 0.6;
  const double R = modDelay->rate;
  // The sides get different lengths: at room size 0 they are 184.2 and 137.4 ms.
  SetLoop(0, TruncClamped(307.0 * o / 1000.0 * R, 0, kModLineLength),
          TruncClamped(229.0 * o / 1000.0 * R, 0, kModLineLength));
}

// The three-band loop gains of the combs, the echo and the modulated delay,
// and the mean gains of the bands.
template <typename T>
void CReverb<T>::DeriveDecayGains() {
  const RevTypeRow& room = RevTypeRowOf(roomType);
  const double fs = internalRate;
  const double t = combBase / 1000.0;
  const double p = 1.0 / (t * fs);
  // The gain after t seconds of a decay that falls 60 dB in X seconds. Raised to p, one over the
  // samples in t, it becomes the gain per sample: t = 0.05 and X = 1 give 0.708, and at 48 kHz
  // 0.708 to the power 1/2400 is 0.999856.
  auto E = [t](double X) { return std::pow(10.0, -3.0 * t / X); };
  const double minRatio = static_cast<double>(0.05f);
  const double Q = 0.8 * std::sqrt(echoIntensity) + 0.04 + 0.1 * spread;
  // More echo or spread shortens the comb decay, while Q2 below lengthens that of the echo. Q is
  // at most 0.94, so K stays above 0.2 and the decay times stay positive.
  const double K = 1.0 - 0.9 * Q * Q;
  const double Th = decay * hiRatio * K, Tm = decay * midRatio * K, Tl = decay * loRatio * K;
  double gH = std::pow(E(Th), p), gM = std::pow(E(Tm), p), gL = std::pow(E(Tl), p);
  // The smallest ratio switches its band off. The equality holds because set_Damping clamps to the
  // same float 0.05f; a double 0.05 would not match. The mid band has no such switch.
  if (hiRatio == minRatio) gH = 0.0;
  if (loRatio == minRatio) gL = 0.0;
  double combLoMid = crossLoMid;
  double loMean = E(Tl);
  const bool veryShort = Th < 0.08 && Tm < 0.08 && Tl < 0.08;
  // When all three decay times are under 0.08 s the low band is held at 0.2 s, even if its ratio
  // had switched it off. This also keeps loMeanGain from vanishing, and with it the divisor in
  // DeriveLateGains.
  if (veryShort) {
    gL = std::pow(E(0.2), p);
    combLoMid = 0.9981;
    loMean = E(0.2);
  }
  for (int k = 0; k < 2 * combPairs; ++k)
    comb[k]->set_3BandDamping(combLoMid, crossMidHi, gH, gM, gL);
  hiMeanGain = E(Th);
  midMeanGain = E(Tm);
  loMeanGain = loMean;
  const double Q2 = std::sqrt(1.3 * Q);
  const double Eh = decay * hiRatio * Q2, Em = decay * midRatio * Q2, El = decay * loRatio * Q2;
  double eH = std::pow(E(Eh), p), eM = std::pow(E(Em), p), eL = std::pow(E(El), p);
  if (hiRatio == minRatio) eH = 0.0;
  if (loRatio == minRatio) eL = 0.0;
  echoDelay->set_3BandDamping(crossLoMid, crossMidHi, eH, eM, eL);
  // The mean gains are averaged over combs and echo, so the comb values must have been stored
  // above first.
  hiMeanGain = (hiMeanGain + E(Eh)) / 2.0;
  midMeanGain = (midMeanGain + E(Em)) / 2.0;
  loMeanGain = (loMeanGain + E(El)) / 2.0;
  const double x = std::min(1.5, 0.5 * decay);
  // Spreads the type's feedback and the decay over the samples of t and uses the one gain in all
  // three bands; the decay time stops growing at 1.5 s, that is from a decay of 3 s on.
  const double gm = std::pow(room.modFeedback * E(x), p);
  modDelay->set_3BandDamping(0.9, -0.9, gm, gm, gm);
}

// The comb inputs: input delays (stagger by spread), input offsets (attack)
// and the short-comb scaling.
template <typename T>
void CReverb<T>::DeriveCombInputs() {
  const double fs = internalRate;
  const int P = combPairs;
  // The input offsets follow a geometric curve from 1 - 0.9 * attack towards 1 + 2 * attack. At
  // full attack the first offset is 0.1 - 0.5 = -0.4; at zero attack all are 0. The factor 0.9
  // keeps the logarithm finite.
  const double lo = std::log(1.0 - 0.9 * attack);
  const double hi = std::log(2.0 * attack + 1.0);
  const double step = (hi - lo) / P;
  const int threshold = static_cast<int>(fs * roomSize * 10.0 / 44.1);
  for (int k = 0; k < P; ++k) {
    const double x = k * 20.0 / 44.1;
    // Pair 0 is not delayed and later pairs are delayed in equal steps: at 44100 Hz with 10 pairs
    // and spread 0.5 the step is about 1000 samples.
    const int d = static_cast<int>(fs * x / P * spread);
    const double v = attack * (std::exp(k * step + lo) - 0.5);
    for (int side = 0; side < 2; ++side) {
      // Without rings yet the comb keeps only the input delay; the ring
      // attachment of set_BlockSize places its read position.
      comb[2 * k + side]->ConfigureInput({d, v, shortFactor, threshold}, ringWrite[side]);
    }
  }
}

// The allpass delays, jittered and shuffled; allpasses out of use cleared.
template <typename T>
void CReverb<T>::DeriveAllpassDelays() {
  const double fs = internalRate;
  const int N = allpassPairs;
  const double S = allpassBase;
  // Without pairs there is nothing to space, and the test avoids a division by zero.
  const double step = N > 0 ? (allpassSpan * S - S) / N : 0.0;
  random.Seed(34);
  int list[kAllpassCount / 2];
  double x = S;
  for (int k = 0; k < N; ++k) {
    list[k] = static_cast<int>(TruncClamped(x * 0.001 * fs, 0, 1L << 30));
    const double u = random.Uniform();
    // Each step moves on by step plus up to 0.135 ms either way for a draw from 0 to 1. The jitter
    // adds up along the list, as x carries it forward.
    x = x + 0.27 * u - 0.135 + step;
  }
  for (int k = 0; k < N; ++k) {
    const double u = random.Uniform();
    // The minimum keeps the index in the list should the draw be exactly 1.
    const int j = std::min(static_cast<int>(N * u), N - 1);
    std::swap(list[j], list[k]);
  }
  for (int k = 0; k < N; ++k) {
    allpass[2 * k]->set_DelayInSamples(static_cast<unsigned int>(list[k]));
    // Only near full width does the right side get up to 100 extra samples; otherwise both sides
    // share one delay. No number is drawn when the offset is off.
    const int e = roomWidth > 0.9 ? static_cast<int>(100.0 * random.Uniform()) : 0;
    allpass[2 * k + 1]->set_DelayInSamples(static_cast<unsigned int>(list[k] + e));
  }
  for (int k = 2 * N; k < kAllpassCount; ++k)
    if (!allpass[k]->cleared) ClearAllpass(*allpass[k]);
}

// The allpass coefficients.
template <typename T>
void CReverb<T>::DeriveAllpassCoefficients() {
  // The coefficient is the same for all allpasses, in use or not, and depends on no parameter.
  for (int k = 0; k < kAllpassCount; ++k) allpass[k]->coefficient = -0.5;
}

// The post filters: low-pass at the high cut, high-pass at the low cut.
template <typename T>
void CReverb<T>::DerivePostFilters() {
  // Slot 0 of each side is the low-pass and slot 1 the high-pass; both sides get equal settings.
  postEQLeft[0]->set_TP2(hiCutHz, 2.5);
  postEQRight[0]->set_TP2(hiCutHz, 2.5);
  postEQLeft[1]->set_HP2(loCutHz, 2.5);
  postEQRight[1]->set_HP2(loCutHz, 2.5);
}

// The rates and depths of the modulated delay and the echo.
template <typename T>
void CReverb<T>::DeriveModulation() {
  const double m = modulation;
  double D = 0.0, F = 0.0;
  if (m == 0.0) {
    D = F = 0.0;
  } else if (m <= 0.6) {
    D = 2.0 * m;
    F = 1.0;
  } else {
    D = 1.2;
    F = 1.0 + 0.4 * (m - 0.6);
  }
  const double c13 = ClampLow(0.13 * D, 0.0, 1.0);
  const double c18 = ClampLow(0.18 * D, 0.0, 1.0);
  const double c21 = ClampLow(0.21 * D, 0.0, 1.0);
  auto depths = [](CStereoModDelay<T>& d, double cl, double cr) {
    const double R = d.rate;
    // The depth is in samples and grows with the square of the control: at full modulation c21 is
    // 0.252, which at 48 kHz gives 0.05 * 48000 * 0.0635 = 152 samples.
    d.depthL = static_cast<int>(0.05 * R * cl * cl);
    d.depthR = static_cast<int>(0.05 * R * cr * cr);
    d.halfDepthL = d.depthL * 0.5;
    d.halfDepthR = d.depthR * 0.5;
  };
  modDelay->set_Rate(0.19 * F, 0.23 * F);
  depths(*modDelay, c18, c21);
  echoDelay->set_Rate(0.45 * F, 0.35 * F);
  depths(*echoDelay, c13, c18);
}

// The late gains, the last step of every stage.
template <typename T>
void CReverb<T>::DeriveLateGains() {
  const double meanGain =
      std::sqrt(hiMeanGain * hiMeanGain + midMeanGain * midMeanGain + loMeanGain * loMeanGain);
  // The constant is the logarithm of 4, so the numerator falls from near 5 at very short decays
  // towards 1 at long ones, which raises short reverbs. A low mean gain raises the level too.
  lateOut = std::sqrt((std::exp(1.38629 - 1.3375 * decay) + 1.0) / (0.5 * meanGain));
  // lateOut is a factor here and must be computed first. Dividing by combPairs + 10 offsets the
  // greater number of combs: 4 pairs give 3.5 / 14 = 0.25.
  lateIn = (0.5 * roomSize + 0.5) * ((0.3 * diffusion + 0.7) * 3.5 / (combPairs + 10)) *
           (1.2 * shortFactor + 1.0) *
           ((spread + 0.2) * 0.8 * echoIntensity + 0.4 + 0.2 * spread) * (1.0 - 0.2 * attack * attack) *
           lateOut;
}

// The member templates are defined in a source file, so other sources can link only against the
// types instantiated here.
template class CReverb<float>;
template class CReverb<double>;
