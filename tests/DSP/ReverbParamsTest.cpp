// The engine object's defaults, its parameter derivation, the setters'
// clamps and the sizes of its buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "RevTypeParams.h"
#include "Reverb.h"
#include "ReverbTestSupport.h"

namespace {

// Builds engines in float and double, calls setters or CalcParams on them, and compares the stored
// and derived fields with constants or with formulas worked out here. The fields are read
// directly, so a wrong derivation shows without processing audio; a few tests run blocks as well.
// Several tests keep one engine through a sequence of calls, so their later expectations depend on
// the earlier setters. Exact comparisons against float constants widened to double mirror the
// setters' float arguments.
constexpr double kPi = 3.14159265358979323846;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The expected crossover coefficient, computed in double apart from the engine. It falls as the
// frequency rises and turns negative above a quarter of the rate: at 44100 Hz, 800 Hz gives about
// 0.892 and 21168 Hz about -0.88. At exactly a quarter of the rate the cosine vanishes, so tests
// must not use that frequency.
double CrossoverCoefficient(double f, double fs) {
  const double w = 2.0 * kPi / fs;
  return (1.0 - std::fabs(std::sin(f * w))) / std::cos(f * w);
}

template <typename T>
class ReverbParams : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ReverbParams, SampleTypes);

// These are the values before any derivation has run. They differ from what CalcParams gives for
// the same settings: 20 comb pairs here, 15 after part 0.
TYPED_TEST(ReverbParams, ConstructorDefaults) {
  CReverb<TypeParam> e;
  ASSERT_TRUE(e.ConstructorSucceded());
  EXPECT_EQ(e.get_bitDepth(), sizeof(TypeParam) == 8 ? kBitDepth64 : kBitDepth32);
  EXPECT_EQ(e.combPairs, 20);
  EXPECT_DOUBLE_EQ(e.combBase, 22.67);
  EXPECT_DOUBLE_EQ(e.combRatio, 2.0);
  EXPECT_EQ(e.allpassPairs, 10);
  EXPECT_DOUBLE_EQ(e.allpassBase, 2.267);
  EXPECT_DOUBLE_EQ(e.allpassSpan, 1.2);
  EXPECT_DOUBLE_EQ(e.hiRatio, 0.8);
  EXPECT_DOUBLE_EQ(e.midRatio, 1.0);
  EXPECT_DOUBLE_EQ(e.loRatio, 1.0);
  EXPECT_DOUBLE_EQ(e.hiMeanGain, 0.8);
  EXPECT_DOUBLE_EQ(e.midMeanGain, 1.0);
  EXPECT_DOUBLE_EQ(e.loMeanGain, 1.0);
  EXPECT_DOUBLE_EQ(e.crossLoMid, -0.7);
  EXPECT_DOUBLE_EQ(e.crossMidHi, 0.6);
  EXPECT_DOUBLE_EQ(e.shortFactor, 0.0);
  EXPECT_DOUBLE_EQ(e.decay, 2.0);
  EXPECT_DOUBLE_EQ(e.diffusion, 0.8);
  EXPECT_DOUBLE_EQ(e.density, 0.5);
  EXPECT_DOUBLE_EQ(e.widthMix, 0.8);
  EXPECT_DOUBLE_EQ(e.pairFraction, 1.0);
  EXPECT_DOUBLE_EQ(e.roomWidth, 0.8);
  EXPECT_DOUBLE_EQ(e.modulation, 0.0);
  EXPECT_DOUBLE_EQ(e.roomSize, 0.3);
  EXPECT_DOUBLE_EQ(e.predelay, 0.0);
  EXPECT_DOUBLE_EQ(e.echoIntensity, 0.0);
  EXPECT_DOUBLE_EQ(e.echoSize, 250.0);
  EXPECT_EQ(e.roomType, 0);
  // No quality has been chosen yet, which is why the first set_Quality call counts as a change
  // even when the rate stays the same.
  EXPECT_EQ(e.get_Quality(), -1);
  EXPECT_DOUBLE_EQ(e.attack, 0.0);
  EXPECT_DOUBLE_EQ(e.spread, 0.0);
  EXPECT_EQ(e.get_BlockSize(), 0);
  EXPECT_DOUBLE_EQ(e.internalRate, 44100.0);
  EXPECT_FLOAT_EQ(e.get_SampleRate(), 44100.0f);
  // As limits within the 20 pairs, 7 and 14 leave groups of 7, 7 and 6.
  EXPECT_EQ(e.pairsThird, 7);
  EXPECT_EQ(e.pairsTwoThirds, 14);
  EXPECT_EQ(e.wetLevel, 1.0f);
  EXPECT_EQ(e.dryLevel, 0.0f);
  EXPECT_TRUE(e.dryEnable);
  EXPECT_TRUE(e.wetEnable);
  EXPECT_DOUBLE_EQ(e.earlyLevel, 0.0);
  EXPECT_DOUBLE_EQ(e.lateIn, 1.0);
  EXPECT_DOUBLE_EQ(e.lateOut, 1.0);
  EXPECT_DOUBLE_EQ(e.loCutHz, 20.0);
  EXPECT_DOUBLE_EQ(e.hiCutHz, 10000.0);
  EXPECT_FALSE(e.loCutOn);
  EXPECT_FALSE(e.hiCutOn);
  EXPECT_EQ(e.emphasis[0], 0.0);
  EXPECT_EQ(e.emphasis[1], 0.0);
  // Units built for the largest configuration; no buffers yet.
  for (int k = 0; k < 80; ++k) {
    ASSERT_NE(e.comb[k], nullptr);
    EXPECT_EQ(e.comb[k]->get_Capacity(), 33000);
    ASSERT_NE(e.allpass[k], nullptr);
    EXPECT_EQ(e.allpass[k]->delay, 200);
    EXPECT_DOUBLE_EQ(e.allpass[k]->coefficient, -0.5);
  }
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(e.preDelay[side]->capacity, 110000);
    EXPECT_EQ(e.preDelay[side]->delay, 110000);
    EXPECT_EQ(e.inBuffer[side], nullptr);
    EXPECT_EQ(e.wetBuffer[side], nullptr);
    EXPECT_EQ(e.earlyBuffer[side], nullptr);
    EXPECT_EQ(e.lateRing[side], nullptr);
    EXPECT_EQ(e.inputCopy[side], nullptr);
  }
  // Both lengths stay 0 and the buffers null until a block size is known.
  EXPECT_EQ(e.ringLength, 0);
  EXPECT_EQ(e.workLength, 0);
}

TYPED_TEST(ReverbParams, PartZeroOfRoomTypeZero) {
  CReverb<TypeParam> e;
  e.CalcParams(0);
  EXPECT_EQ(e.combPairs, 15);
  EXPECT_EQ(e.allpassPairs, 2);
  EXPECT_NEAR(e.combBase, 14.747, 1e-9);
  EXPECT_NEAR(e.combRatio, 2.376, 1e-9);
  EXPECT_NEAR(e.allpassBase, 1.4742, 1e-9);
  EXPECT_DOUBLE_EQ(e.shortFactor, 0.4);
  // Matches 0.6 * (1 - diffusion): the default diffusion of 0.8 gives 0.12, 0.5 gives 0.3 and 1
  // gives 0.
  EXPECT_NEAR(e.earlyLevel, 0.12, 1e-12);
  // Final step with decay 2 s, mean gains 0.8/1/1, spread, echo, attack 0.
  EXPECT_NEAR(e.lateOut, 1.25307, 5e-6);
  EXPECT_NEAR(e.lateIn, 0.063455, 5e-7);
}

// 0.99 is the largest size set_RoomSize stores and 1 the largest density. The 34 pairs use 68 of
// the 80 combs built by the constructor.
TYPED_TEST(ReverbParams, LargeRoomAtFullSizeAndDensity) {
  CReverb<TypeParam> e;
  e.set_Type(2);
  e.set_RoomSize(0.99f);
  e.set_Density(1.0f);
  EXPECT_EQ(e.combPairs, 34);
  EXPECT_EQ(e.allpassPairs, 3);
  EXPECT_NEAR(e.combBase, 24.9, 1e-6);
  EXPECT_NEAR(e.combRatio, 8.925, 1e-6);
}

// With size and density both at 0, the room types, 0 to 12, come down to the same smallest
// network: 4 comb pairs and no allpasses.
TYPED_TEST(ReverbParams, EveryRoomTypeAtSizeAndDensityZero) {
  CReverb<TypeParam> e;
  e.set_RoomSize(0.0f);
  e.set_Density(0.0f);
  for (int type = 0; type < 13; ++type) {
    e.set_Type(type);
    EXPECT_EQ(e.combPairs, 4) << "type " << type;
    EXPECT_EQ(e.allpassPairs, 0) << "type " << type;
  }
}

TYPED_TEST(ReverbParams, OutOfRangePartsRecomputeOnlyTheOutputGains) {
  CReverb<TypeParam> e;
  e.CalcParams(0);
  const int pairs = e.combPairs;
  for (int part : {8, -1}) {
    // The field is written directly, because set_DecayInSec could start a derivation itself. Only
    // the CalcParams call below can then carry the new decay into lateOut.
    e.decay = 4.0;
    e.CalcParams(part);
    EXPECT_EQ(e.combPairs, pairs);
    // With decay 4 and mean gains 0.8, 1 and 1 this is sqrt(1.01899 / 0.81240), about 1.120. At
    // decay 2 the same formula gives the 1.25307 expected in PartZeroOfRoomTypeZero.
    const double expected = std::sqrt((std::exp(1.38629 - 1.3375 * 4.0) + 1.0) /
                                      (0.5 * std::sqrt(0.8 * 0.8 + 1.0 + 1.0)));
    EXPECT_NEAR(e.lateOut, expected, 1e-12);
  }
}

// Lists the delays of the combs in use only. The two units of pair l stand at 2l and 2l + 1, so
// the length of the list also shows the pair count.
template <typename T>
std::vector<int> CombDelays(const CReverb<T>& e) {
  std::vector<int> d;
  for (int k = 0; k < 2 * e.combPairs; ++k) d.push_back(e.comb[k]->get_Delay());
  return d;
}
template <typename T>
std::vector<int> AllpassDelays(const CReverb<T>& e) {
  std::vector<int> d;
  for (int k = 0; k < 2 * e.allpassPairs; ++k) d.push_back(e.allpass[k]->delay);
  return d;
}

TYPED_TEST(ReverbParams, DelaysRepeatAfterReseedingWhateverElseDrawsNumbers) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  e->set_RoomWidth(0.95f);  // the allpass pairs draw their extra offsets too
  const auto combs = CombDelays(*e);
  const auto allpasses = AllpassDelays(*e);
  // 15 comb pairs and 2 allpass pairs, two units each. Fixing the sizes keeps the later
  // comparisons from passing on empty lists.
  ASSERT_EQ(combs.size(), 30u);
  ASSERT_EQ(allpasses.size(), 4u);
  // The C library's generator is not the engine's: drawing from it changes
  // nothing, and the engine leaves its sequence alone.
  std::srand(12345);
  for (int i = 0; i < 100; ++i) (void)std::rand();
  // Running these parts again must draw the same offsets again. A generator that simply went on
  // from where it stood would give other delays.
  e->CalcParams(1);
  e->CalcParams(4);
  EXPECT_EQ(CombDelays(*e), combs);
  EXPECT_EQ(AllpassDelays(*e), allpasses);

  std::srand(77);
  const int expected = std::rand();
  // Seeding again puts the C generator back to where its next number is the expected one. If a
  // setter below drew from it, the last check would see a later number.
  std::srand(77);
  e->set_RoomSize(0.5f);
  e->set_Density(0.7f);
  EXPECT_EQ(std::rand(), expected);
}

TYPED_TEST(ReverbParams, PairFractionDecidesWhichPairsDiffer) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  // 2w - 1 would be -0.4 here and is held at 0, so both units of a pair get the same delay.
  e->set_RoomWidth(0.3f);  // modulation off: pairFraction 0
  ASSERT_DOUBLE_EQ(e->pairFraction, 0.0);
  for (int l = 0; l < e->combPairs; ++l) EXPECT_EQ(e->comb[2 * l]->get_Delay(), e->comb[2 * l + 1]->get_Delay()) << l;
  e->set_RoomWidth(1.0f);  // pairFraction 2w - 1 = 1
  ASSERT_DOUBLE_EQ(e->pairFraction, 1.0);
  int differing = 0;
  for (int l = 0; l < e->combPairs; ++l) differing += e->comb[2 * l]->get_Delay() != e->comb[2 * l + 1]->get_Delay();
  // The bound is half of the pairs (7 of 15), not all of them, so a few pairs may come out equal
  // without failing the test.
  EXPECT_GE(differing, e->combPairs / 2);
}

TYPED_TEST(ReverbParams, CombDelaysFollowTheSeriesWithinTheirJitter) {
  // Type 0 defaults: the series runs from top = (0.3 Rt (1 - density) + 1) B
  // down toward B Rt ... every delay lies between the smaller and the larger
  // end, widened by the jitter, and each third of the bank spans the series.
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  const double B = e->combBase, Rt = e->combRatio;
  // With B = 14.747, Rt = 2.376 and density 0.5 this is about 20.0 ms, while B * Rt is about 35.0
  // ms. The start of the series is thus the smaller end here, and the minimum and maximum keep the
  // check valid for either order. With a fifth of the span added on both sides, delays from about
  // 17.0 to 38.0 ms are accepted.
  const double top = (0.3 * Rt * (1.0 - e->density) + 1.0) * B;
  const double lo = std::min(top, B * Rt), hi = std::max(top, B * Rt);
  const double span = hi - lo;
  for (int k = 0; k < 2 * e->combPairs; ++k) {
    // Quality 1 runs at 44100 Hz inside, so 44.1 samples make one millisecond.
    const double ms = e->comb[k]->get_Delay() / 44.1;
    EXPECT_GE(ms, lo - span * 0.2) << k;
    EXPECT_LE(ms, hi + span * 0.2) << k;
  }
}

struct RateCase {
  int quality;
  double internalRate;
  long workLength;
  long ringLength;
};

TYPED_TEST(ReverbParams, RateTableAndBufferSizes) {
  // The work length is the block converted to the internal rate, cut to an integer, plus 1 and a
  // margin of 10: at quality 2, 512 * 96000 / 44100 = 1114.56 gives 1114 + 11 = 1125. The ring
  // holds 0.6 s, so 57600 samples at 96000 Hz. Quality 7 is stored as given but runs at the rate
  // of quality 1.
  const RateCase cases[] = {
      {0, 22050.0, 267, 13230},
      {1, 44100.0, 523, 26460},
      {2, 96000.0, 1125, 57600},
      {7, 44100.0, 523, 26460},
  };
  for (const RateCase& c : cases) {
    auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, c.quality);
    EXPECT_EQ(e->get_Quality(), c.quality);
    EXPECT_DOUBLE_EQ(e->internalRate, c.internalRate) << c.quality;
    EXPECT_EQ(e->workLength, c.workLength) << c.quality;
    EXPECT_EQ(e->ringLength, c.ringLength) << c.quality;
    EXPECT_EQ(e->get_BlockSize(), 512);
    for (int side = 0; side < 2; ++side) {
      // The write pointer starts on the last element of the ring, not the first.
      EXPECT_EQ(e->ringWrite[side], e->lateRing[side] + e->ringLength - 1);
    }
  }
}

TYPED_TEST(ReverbParams, RingsHoldTheLargestStaggerPlusABlock) {
  // A block of 32768 host samples at quality 1 gives 32769 internal samples;
  // at full spread the combs read up to 20/44.1 s behind the writer, so the
  // ring must hold both.
  for (int quality : {0, 1, 2}) {
    auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 32768, quality);
    e->set_Spread(1.0f);
    // Quality 0 gives 16385 samples, already more than the 13230 that 0.6 s needs at 22050 Hz. The
    // ring therefore has to grow with the block and cannot rest on its minimum length.
    const long size = static_cast<long>(32768 * (e->internalRate / 44100.0)) + 1;
    EXPECT_EQ(e->workLength, size + 10);
    int largest = 0;
    for (int k = 0; k < 2 * e->combPairs; ++k) largest = std::max(largest, e->comb[k]->get_InputDelay());
    // Without a real stagger the ring check below would test the block length alone.
    EXPECT_GT(largest, 0);
    EXPECT_GE(e->ringLength, largest + size) << quality;
    EXPECT_GE(e->ringLength, static_cast<long>(0.6 * e->internalRate));
  }
}

TYPED_TEST(ReverbParams, QualityOnlyRunsOnAChange) {
  CReverb<TypeParam> e;
  e.set_SampleRate(44100.0f);
  // The first call runs fully although the rate is already 44100.
  e.set_Quality(1);
  // The constructor leaves 20 pairs, so 15 shows that the derivation really ran.
  EXPECT_EQ(e.combPairs, 15);
  // The rings are null until a block size is set, so this must come before the marker is written
  // into one.
  e.set_BlockSize(512);
  // Any work done by a second call would silence the rings.
  e.lateRing[0][5] = TypeParam(0.25);
  e.set_Quality(1);
  EXPECT_EQ(e.lateRing[0][5], TypeParam(0.25));
}

TYPED_TEST(ReverbParams, SampleRateIgnoresNonsense) {
  // 48000 differs from the constructor's 44100, so a rejected rate can be told apart from a fall
  // back to the default.
  auto e = qvtest::MakeEngine<TypeParam>(48000.0f, 512, 1);
  for (float bad : {0.0f, -44100.0f, kNaN, kInf, -kInf}) {
    e->set_SampleRate(bad);
    EXPECT_FLOAT_EQ(e->get_SampleRate(), 48000.0f);
    EXPECT_EQ(e->get_BlockSize(), 512);
  }
}

TYPED_TEST(ReverbParams, BlockSizeZeroStopsProcessingAndSuspendStaysInside) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  e->set_BlockSize(0);
  EXPECT_EQ(e->get_BlockSize(), 0);
  EXPECT_EQ(e->workLength, 523);  // buffers stay as they were
  e->suspend();                   // clears inside them (ASan watches)
  // The output is filled with 7 so that the comparison proves the pass-through wrote every sample.
  // Both channels share one buffer, which works because they carry the same input.
  std::vector<float> in(64, 0.5f), out(64, 7.0f);
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {out.data(), out.data()};
  e->DoReverb(i, o, 64, true);  // no processing: the input passes through
  EXPECT_EQ(out, in);
}

TYPED_TEST(ReverbParams, SampleRateWithoutBlockSizeAllocatesNothing) {
  CReverb<TypeParam> e;
  e.set_SampleRate(48000.0f);
  EXPECT_EQ(e.inBuffer[0], nullptr);
  EXPECT_EQ(e.lateRing[0], nullptr);
  EXPECT_EQ(e.get_BlockSize(), 0);
}

TYPED_TEST(ReverbParams, SetterClampsAndExamples) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  // Room types run from 0 to 12, and values outside go to the nearer end.
  e->set_Type(13);
  EXPECT_EQ(e->roomType, 12);
  e->set_Type(-1);
  EXPECT_EQ(e->roomType, 0);

  e->set_RoomSize(1.0f);
  // The limit is the float 0.99 widened to double. The double literal 0.99 is a different number
  // and would fail this exact comparison.
  EXPECT_EQ(e->roomSize, static_cast<double>(0.99f));
  e->set_RoomSize(-3.0f);
  EXPECT_EQ(e->roomSize, 0.0);
  e->set_Attack(2.0f);
  EXPECT_EQ(e->attack, 1.0);
  EXPECT_DOUBLE_EQ(e->pattern->directGain, 0.0);
  e->set_Spread(-1.0f);
  EXPECT_EQ(e->spread, 0.0);
  EXPECT_DOUBLE_EQ(e->pattern->spreadFactor, 0.07);
  e->set_Diffusion(1.5f);
  EXPECT_EQ(e->diffusion, 1.0);
  EXPECT_EQ(e->earlyLevel, 0.0);
  e->set_Density(1.5f);
  EXPECT_EQ(e->density, 1.0);

  e->set_DecayInSec(0.0f);
  EXPECT_EQ(e->decay, static_cast<double>(0.01f));
  // The pattern's decay factor follows the decay below 1 s and is capped at 1, as the 3 s case
  // shows.
  EXPECT_DOUBLE_EQ(e->pattern->decayFactor, static_cast<double>(0.01f));
  e->set_DecayInSec(3.0f);
  EXPECT_EQ(e->pattern->decayFactor, 1.0);

  // At intensity 0 the size argument is not used: 600 is within the range, yet 300 is stored. With
  // an intensity above 0 the size is limited to 50 to 750 ms.
  e->set_Echo(0.0f, 600.0f);
  EXPECT_EQ(e->echoSize, 300.0);
  e->set_Echo(0.5f, 20.0f);
  EXPECT_EQ(e->echoSize, 50.0);
  EXPECT_EQ(e->echoIntensity, 0.5);
  e->set_Echo(0.5f, 2000.0f);
  EXPECT_EQ(e->echoSize, 750.0);
  // The two sides lie 10 percent below and above the echo size: 675 ms is 29767.5 samples, cut to
  // 29767, and 825 ms is 36382.5, cut to 36382.
  EXPECT_EQ(e->echoDelay->delayL, static_cast<int>(0.9 * 750.0 / 1000.0 * 44100.0));
  EXPECT_EQ(e->echoDelay->delayR, static_cast<int>(1.1 * 750.0 / 1000.0 * 44100.0));

  e->set_Predelay(0.0f);
  EXPECT_EQ(e->preDelay[0]->delay, 0);
  EXPECT_EQ(e->preDelay[1]->delay, 0);
  e->set_Predelay(5000.0f);  // 220500 samples
  EXPECT_EQ(e->preDelay[0]->delay, 110000);
  e->set_Predelay(10.0f);
  EXPECT_EQ(e->preDelay[1]->delay, 441);

  // The argument 0 to 1 is mapped to 0.1 + 0.9 * value, so once this setter has run the
  // constructor's 0 cannot be reached through it again.
  e->set_Modulation(0.0f);
  EXPECT_EQ(e->modulation, static_cast<double>(0.1f));
  e->set_Modulation(1.0f);
  EXPECT_EQ(e->modulation, static_cast<double>(0.1f + 0.9f));

  // The two cuts are limited separately to between 5 Hz and 0.48 of the rate, and are not sorted:
  // here the low cut ends up far above the high cut.
  e->set_PostEQFreq(30000.0f, 1.0f);
  EXPECT_EQ(e->loCutHz, static_cast<double>(0.48f) * 44100.0);
  EXPECT_EQ(e->hiCutHz, 5.0);
  e->set_PostEQFreq(100.0f, 8000.0f);
  float lo = -1.0f, hi = -1.0f;
  // If either pointer is null, neither value is written, which is why the variables keep their -1
  // through the first two calls.
  e->get_PostEQFreq(&lo, nullptr);
  EXPECT_EQ(lo, -1.0f);
  e->get_PostEQFreq(nullptr, &hi);
  EXPECT_EQ(hi, -1.0f);
  e->get_PostEQFreq(&lo, &hi);
  EXPECT_EQ(lo, 100.0f);
  EXPECT_EQ(hi, 8000.0f);
}

TYPED_TEST(ReverbParams, DampingCrossovers) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  // Crossed frequencies are spread around their mean: 1800 and 2200 Hz.
  e->set_Damping(3000.0f, 1000.0f, 0.5f, 1.0f, 1.5f);
  EXPECT_NEAR(e->crossLoMid, CrossoverCoefficient(1800.0, 44100.0), 1e-12);
  EXPECT_NEAR(e->crossMidHi, CrossoverCoefficient(2200.0, 44100.0), 1e-12);
  EXPECT_EQ(e->hiRatio, 0.5);
  EXPECT_EQ(e->midRatio, 1.0);
  EXPECT_EQ(e->loRatio, 1.5);
  // 30000 Hz at 44100 is limited to 0.48 x 44100 = 21168 Hz.
  e->set_Damping(800.0f, 30000.0f, 1.0f, 1.0f, 1.0f);
  // The tolerance is wider because the limit uses the float 0.48, which puts the frequency
  // slightly off 21168 Hz.
  EXPECT_NEAR(e->crossMidHi, CrossoverCoefficient(21168.0, 44100.0), 1e-6);
}

TYPED_TEST(ReverbParams, QualityChangeKeepsTheCrossoverFrequencies) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  e->set_Damping(800.0f, 4000.0f, 0.6f, 1.0f, 1.0f);
  // The engine starts at quality 1, so each step is a real change of rate. The coefficient for 800
  // Hz is about 0.892 at 44100 Hz but 0.949 at 96000 Hz; keeping the old one would move the
  // crossover.
  for (int q : {2, 0, 1}) {
    e->set_Quality(q);
    const double fs = e->internalRate;
    EXPECT_NEAR(e->crossLoMid, CrossoverCoefficient(800.0, fs), 1e-12) << q;
    EXPECT_NEAR(e->crossMidHi, CrossoverCoefficient(4000.0, fs), 1e-12) << q;
  }
}

TYPED_TEST(ReverbParams, WidthRule) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  struct Case {
    float modulation;  // < 0 leaves the constructor value 0
    float width;
    double widthMix, pairFraction;
  };
  // With stored modulation up to 0.2, the mix is sqrt(2w) capped at 1 and the pair fraction is 2w
  // - 1, not below 0: width 0.8 gives 1 and 0.6. Above that, the mix is sqrt(w) and the fraction
  // w; the argument 0.5 is stored as 0.55 and falls here. The cases share one engine, so those
  // without modulation must come first.
  const Case cases[] = {
      {-1.0f, 0.3f, std::sqrt(0.6), 0.0},
      {-1.0f, 0.8f, 1.0, 2.0 * static_cast<double>(0.8f) - 1.0},
      {0.0f, 0.3f, std::sqrt(0.6), 0.0},  // stores 0.1: still at most 0.2
      {0.5f, 0.8f, std::sqrt(static_cast<double>(0.8f)), static_cast<double>(0.8f)},
  };
  for (const Case& c : cases) {
    if (c.modulation >= 0.0f) e->set_Modulation(c.modulation);
    e->set_RoomWidth(c.width);
    EXPECT_NEAR(e->widthMix, c.widthMix, 1e-6) << c.width;
    EXPECT_NEAR(e->pairFraction, c.pairFraction, 1e-6) << c.width;
    EXPECT_DOUBLE_EQ(e->pattern->panWidth, 2.0 * static_cast<double>(c.width));
  }
}

TYPED_TEST(ReverbParams, NotANumberGoesToTheLowerBound) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  e->set_RoomSize(kNaN);
  EXPECT_EQ(e->roomSize, 0.0);
  e->set_Density(kNaN);
  EXPECT_EQ(e->density, 0.0);
  e->set_Diffusion(kNaN);
  EXPECT_EQ(e->diffusion, 0.0);
  e->set_Attack(kNaN);
  EXPECT_EQ(e->attack, 0.0);
  e->set_Spread(kNaN);
  EXPECT_EQ(e->spread, 0.0);
  e->set_RoomWidth(kNaN);
  EXPECT_EQ(e->roomWidth, 0.0);
  e->set_Modulation(kNaN);
  EXPECT_EQ(e->modulation, static_cast<double>(0.1f));
  e->set_DecayInSec(kNaN);
  EXPECT_EQ(e->decay, static_cast<double>(0.01f));
  // A NaN intensity becomes 0, so the size takes the 300 used for a silent echo. In the next call
  // the intensity is valid and the NaN size goes to its own lower bound, 50.
  e->set_Echo(kNaN, kNaN);
  EXPECT_EQ(e->echoIntensity, 0.0);
  EXPECT_EQ(e->echoSize, 300.0);
  e->set_Echo(0.5f, kNaN);
  EXPECT_EQ(e->echoSize, 50.0);
  e->set_Predelay(kNaN);
  EXPECT_EQ(e->preDelay[0]->delay, 0);
  e->set_Predelay(kInf);
  EXPECT_EQ(e->preDelay[0]->delay, 110000);
  e->set_Predelay(-kInf);
  EXPECT_EQ(e->preDelay[0]->delay, 0);
  e->set_DryLevel(kNaN);
  EXPECT_EQ(e->dryLevel, 0.0f);
  e->set_WetLevel(kNaN);
  EXPECT_EQ(e->wetLevel, 0.0f);
  // The dry level is now 0, so the energy check at the end needs the wet signal back.
  e->set_WetLevel(1.0f);
  e->set_Damping(kNaN, kNaN, kNaN, -1.0f, kNaN);
  EXPECT_EQ(e->hiRatio, static_cast<double>(0.05f));
  EXPECT_EQ(e->midRatio, static_cast<double>(0.05f));
  EXPECT_EQ(e->loRatio, static_cast<double>(0.05f));
  EXPECT_TRUE(std::isfinite(e->crossLoMid));
  EXPECT_TRUE(std::isfinite(e->crossMidHi));
  e->set_PostEQFreq(kNaN, kNaN);
  EXPECT_EQ(e->loCutHz, 5.0);
  EXPECT_EQ(e->hiCutHz, 5.0);
  // Switches both filters on, so that the frequencies set from NaN take part in the run below.
  e->set_PostEQOnOff(true, true);
  e->set_PostEQFreq(kNaN, 10000.0f);

  // Whatever came in, the engine's output stays finite.
  auto ir = qvtest::Run(*e, qvtest::Impulse(44100), 512);
  for (size_t i = 0; i < ir.l.size(); ++i) {
    ASSERT_TRUE(std::isfinite(ir.l[i]) && std::isfinite(ir.r[i])) << i;
  }
  // Finite output alone would also be true of a silent engine.
  EXPECT_GT(qvtest::Energy(ir.l), 0.0);
}

TYPED_TEST(ReverbParams, ReflectionsAreScaledByTheEarlyLevel) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  e->set_Diffusion(0.5f);  // early level 0.3
  Quenvale::NRV_Reverb::ReflectionStruct raw{}, scaled{};
  raw.count = 0;
  scaled.count = 0;
  e->pattern->getReflections(&raw);
  e->get_Reflections(&scaled);
  ASSERT_EQ(scaled.count, raw.count);
  // Each row of the pattern gives two entries.
  ASSERT_EQ(raw.count, 24);  // pattern 0 has 12 rows
  for (int k = 0; k < 24; ++k) {
    // Only the gains are scaled by the early level; the times must come through unchanged.
    EXPECT_EQ(scaled.entries[k].timeMs, raw.entries[k].timeMs);
    EXPECT_FLOAT_EQ(scaled.entries[k].gain, static_cast<float>(raw.entries[k].gain * 0.3));
  }
  e->get_Reflections(nullptr);  // ignored
}

}  // namespace
