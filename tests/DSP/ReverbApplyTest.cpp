// A batch of setter calls made between BeginApply and EndApply (the effect's
// hand-over, on the audio thread) leaves the engine exactly as the same calls
// made one by one: the same output, bit for bit, block after block, and the
// same derived values, in both precisions. The sequences are random and
// include what depends on each value or on the order: a room type changed
// and changed back within one batch (the network is silenced), the first
// modulation (its delay is cleared), the pre-delay and echo lines, and
// several values of one parameter in one batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "ReverbTestSupport.h"

namespace {

struct SetterCall {
  int op;
  float a[5];
};

constexpr int kOps = 18;

void Make(CReverbBase& e, SetterCall const& c) {
  float const* a = c.a;
  switch (c.op) {
    case 0: e.set_DryLevel(a[0]); break;
    case 1: e.set_WetLevel(a[0]); break;
    case 2: e.set_Type(int(a[0])); break;
    case 3: e.set_DecayInSec(a[0]); break;
    case 4: e.set_RoomSize(a[0]); break;
    case 5: e.set_Diffusion(a[0]); break;
    case 6: e.set_Density(a[0]); break;
    case 7: e.set_Attack(a[0]); break;
    case 8: e.set_Spread(a[0]); break;
    case 9: e.set_Predelay(a[0]); break;
    case 10: e.set_Damping(a[0], a[1], a[2], a[3], a[4]); break;
    case 11: e.set_RoomWidth(a[0]); break;
    case 12: e.set_Modulation(a[0]); break;
    case 13: e.set_Echo(a[0], a[1]); break;
    case 14: e.set_PostEQOnOff(a[0] != 0.f, a[1] != 0.f); break;
    case 15: e.set_PostEQFreq(a[0], a[1]); break;
    case 16: e.set_DryLevelEnable(a[0] != 0.f); break;
    case 17: e.set_WetLevelEnable(a[0] != 0.f); break;
  }
}

SetterCall RandomCall(std::mt19937& g, int previousType) {
  std::uniform_real_distribution<float> u(0.f, 1.f);
  SetterCall c{int(g() % kOps), {0, 0, 0, 0, 0}};
  switch (c.op) {
    case 0: case 1: c.a[0] = u(g) < 0.1f ? 0.f : u(g); break;
    case 2:
      // Mostly a neighbour or the type before (a change and its undo).
      c.a[0] = float(u(g) < 0.5f ? previousType : int(g() % 13));
      break;
    case 3: c.a[0] = 0.05f + 12.f * u(g) * u(g); break;
    case 9: c.a[0] = 300.f * u(g); break;
    case 10:
      c.a[0] = 20.f + 5480.f * u(g);
      c.a[1] = 200.f + 15800.f * u(g);
      c.a[2] = u(g) < 0.1f ? 0.05f : 0.05f + 1.95f * u(g);
      c.a[3] = 0.05f + 1.95f * u(g);
      c.a[4] = u(g) < 0.1f ? 0.05f : 0.05f + 1.95f * u(g);
      break;
    case 13: c.a[0] = u(g) < 0.2f ? 0.f : u(g); c.a[1] = 50.f + 700.f * u(g); break;
    case 14: case 16: case 17: c.a[0] = float(g() % 2); c.a[1] = float(g() % 2); break;
    case 15: c.a[0] = 20.f + 2000.f * u(g); c.a[1] = 500.f + 19500.f * u(g); break;
    default: c.a[0] = u(g); break;
  }
  return c;
}

template <typename T>
void ExpectSameDerivedState(CReverb<T> const& a, CReverb<T> const& b) {
  EXPECT_EQ(a.combPairs, b.combPairs);
  EXPECT_EQ(a.allpassPairs, b.allpassPairs);
  EXPECT_EQ(a.lateIn, b.lateIn);
  EXPECT_EQ(a.lateOut, b.lateOut);
  EXPECT_EQ(a.earlyLevel, b.earlyLevel);
  EXPECT_EQ(a.hiMeanGain, b.hiMeanGain);
  EXPECT_EQ(a.loMeanGain, b.loMeanGain);
  EXPECT_EQ(a.widthMix, b.widthMix);
  EXPECT_EQ(a.roomType, b.roomType);
  // Units out of use get their delays and gains anew before they come back
  // (every change of the pair counts reruns parts 1 to 4); their buffers are
  // compared below.
  for (int k = 0; k < 2 * a.combPairs; ++k) {
    EXPECT_EQ(a.comb[k]->get_Delay(), b.comb[k]->get_Delay()) << k;
    EXPECT_EQ(a.comb[k]->get_InputGain(), b.comb[k]->get_InputGain()) << k;
    EXPECT_EQ(a.comb[k]->get_InputDelay(), b.comb[k]->get_InputDelay()) << k;
    EXPECT_EQ(a.comb[k]->LoadKernelState().c0, b.comb[k]->LoadKernelState().c0) << k;
  }
  for (int k = 0; k < 2 * a.allpassPairs; ++k) EXPECT_EQ(a.allpass[k]->delay, b.allpass[k]->delay) << k;
  for (int k = 0; k < CReverb<T>::kCombCount; ++k) {
    EXPECT_TRUE(std::equal(a.comb[k]->get_Buffer(), a.comb[k]->get_Buffer() + a.comb[k]->get_Capacity(), b.comb[k]->get_Buffer())) << k;
    EXPECT_EQ(a.comb[k]->is_Cleared(), b.comb[k]->is_Cleared()) << k;
  }
  EXPECT_EQ(a.modDelay->delayL, b.modDelay->delayL);
  EXPECT_EQ(a.modDelay->depthR, b.modDelay->depthR);
  EXPECT_EQ(a.echoDelay->delayR, b.echoDelay->delayR);
  EXPECT_EQ(a.preDelay[0]->delay, b.preDelay[0]->delay);
}

template <typename T>
class ReverbApply : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ReverbApply, Precisions);

TYPED_TEST(ReverbApply, ABatchEqualsTheSameCallsOneByOne) {
  struct Case {
    float rate;
    long block;
    int quality;
    int maxCallsPerBlock;
    unsigned seed;
  } const cases[] = {
      {44100.f, 64, 1, 6, 1u},    // host automation: a few values before each block
      {48000.f, 128, 0, 30, 2u},  // program changes: many values at once
      {44100.f, 256, 2, 3, 3u},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.seed);
    auto one = qvtest::MakeEngine<TypeParam>(c.rate, c.block, c.quality);
    auto batched = qvtest::MakeEngine<TypeParam>(c.rate, c.block, c.quality);
    std::mt19937 g(c.seed);
    int type = 0;
    const long blocks = 300;
    const qvtest::Stereo input{qvtest::NoiseSignal(c.block * blocks, 0.3f, c.seed),
                               qvtest::NoiseSignal(c.block * blocks, 0.3f, c.seed + 100)};
    std::vector<float> inL(c.block), inR(c.block), aL(c.block), aR(c.block), bL(c.block), bR(c.block);
    long differing = 0;
    for (long k = 0; k < blocks; ++k) {
      int const count = int(g() % unsigned(c.maxCallsPerBlock + 1));
      ASSERT_TRUE(batched->BeginApply());
      for (int i = 0; i < count; ++i) {
        SetterCall const call = RandomCall(g, type);
        if (call.op == 2) type = int(call.a[0]);
        Make(*one, call);
        Make(*batched, call);
      }
      batched->EndApply();
      std::copy(input.l.begin() + k * c.block, input.l.begin() + (k + 1) * c.block, inL.begin());
      std::copy(input.r.begin() + k * c.block, input.r.begin() + (k + 1) * c.block, inR.begin());
      float* in[2] = {inL.data(), inR.data()};
      float* a[2] = {aL.data(), aR.data()};
      float* b[2] = {bL.data(), bR.data()};
      one->DoReverb(in, a, c.block, true);
      batched->DoReverb(in, b, c.block, true);
      differing += aL != bL || aR != bR;
    }
    EXPECT_EQ(0, differing) << "blocks whose output differs";
    ExpectSameDerivedState(*one, *batched);
    // What lets clears and delay changes zero only below the delay: every
    // element from a unit's delay to its capacity is zero.
    for (int k = 0; k < CReverb<TypeParam>::kCombCount; ++k) {
      const CComb<TypeParam>& comb = *one->comb[k];
      EXPECT_TRUE(std::all_of(comb.get_Buffer() + comb.get_Delay(), comb.get_Buffer() + comb.get_Capacity(),
                              [](TypeParam v) { return v == TypeParam(0); }))
          << "comb " << k;
      const CAllpass<TypeParam>& allpass = *one->allpass[k];
      EXPECT_TRUE(std::all_of(std::begin(allpass.buffer) + allpass.delay, std::end(allpass.buffer),
                              [](TypeParam v) { return v == TypeParam(0); }))
          << "allpass " << k;
    }
  }
}

}  // namespace
