// Block processing: routing, block-size independence, buffer aliasing, the
// pass-through while the engine is busy, and the real-time rules (no
// allocation, no waiting).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "Multiprocessing.h"
#include "Reverb.h"
#include "ReverbTestSupport.h"

namespace {

using qvtest::Stereo;

// Gives tests the engine's region.
template <typename T>
struct Probe : CReverb<T> {
  MPCriticalRegionID region() const { return this->engineRegion; }
};

template <typename T>
std::unique_ptr<Probe<T>> MakeProbe(float hostRate, long blockSize, int quality) {
  return qvtest::MakeConfigured<Probe<T>>(hostRate, blockSize, quality);
}

Stereo Noise(long length, long burst, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  Stereo s{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
  for (long i = 0; i < burst && i < length; ++i) {
    s.l[i] = d(gen);
    s.r[i] = d(gen);
  }
  return s;
}

template <typename T>
class ReverbProcess : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ReverbProcess, SampleTypes);

TYPED_TEST(ReverbProcess, OutputDoesNotDependOnTheHostBlockSize) {
  // Full spread staggers the comb inputs by up to 20/44.1 s; the largest
  // host block must still see only samples written before the block. At
  // equal host and internal rates the output is the same to the bit; with
  // rate conversion the converters' read phase is carried from block to
  // block and rounds differently, so the outputs agree to rounding only.
  struct Case {
    float hostRate;
    int quality;
    bool exact;
  };
  for (const Case c : {Case{44100.0f, 1, true}, Case{96000.0f, 2, true}, Case{22050.0f, 0, true},
                       Case{48000.0f, 1, false}, Case{44100.0f, 2, false}}) {
    auto big = qvtest::MakeEngine<TypeParam>(c.hostRate, 8192, c.quality);
    auto small = qvtest::MakeEngine<TypeParam>(c.hostRate, 8192, c.quality);
    for (auto* e : {big.get(), small.get()}) {
      e->set_Density(1.0f);
      e->set_Spread(1.0f);
      e->set_DryLevel(0.5f);
    }
    const Stereo input = Noise(8192 * 6, 8192 * 3, 7);
    const Stereo a = qvtest::Run(*big, input, 8192);
    const Stereo b = qvtest::Run(*small, input, 64);
    ASSERT_GT(qvtest::Energy(a.l, 8192 * 4), 0.0);
    for (size_t i = 0; i < a.l.size(); ++i) {
      if (c.exact) {
        ASSERT_EQ(a.l[i], b.l[i]) << "sample " << i << " rate " << c.hostRate;
        ASSERT_EQ(a.r[i], b.r[i]) << "sample " << i << " rate " << c.hostRate;
      } else {
        ASSERT_NEAR(a.l[i], b.l[i], 1e-5f) << "sample " << i << " rate " << c.hostRate;
        ASSERT_NEAR(a.r[i], b.r[i], 1e-5f) << "sample " << i << " rate " << c.hostRate;
      }
    }
  }
}

TYPED_TEST(ReverbProcess, HostBlockSizeSweepAgreesWithFiveHundredTwelveFrameBlocks) {
  // Settings of the first program, at 44100 Hz and "normal". The one place
  // where the host's block shows is the high cut's change of coefficients at
  // the start: the first block after it runs the old filter over its first
  // 10 samples and crossfades to the new one up to sample 40, cut short by a
  // shorter block. Without the high cut every block size gives the same bits
  // from the first sample on; with it, the same bits from sample 40 on and
  // before the end of the first block's old-filter part.
  constexpr long kReference = 512;
  constexpr long kCrossfadeEnd = 40, kOldFilter = 10;
  const long length = 44100 * 2;
  std::mt19937 gen(11);
  std::normal_distribution<float> white(0.0f, 0.25f);
  Stereo input{std::vector<float>(length), std::vector<float>(length)};
  float l = 0.0f, r = 0.0f;
  for (long i = 0; i < length; ++i) {  // a darker noise than white, as music is
    l = 0.9f * l + 0.3f * white(gen);
    r = 0.9f * r + 0.3f * white(gen);
    input.l[i] = l;
    input.r[i] = r;
  }
  auto configured = [](long block, bool hiCut) {
    auto e = qvtest::MakeEngine<TypeParam>(44100.0f, block, 1);
    e->set_DecayInSec(1.8f);
    e->set_RoomSize(0.4f);
    e->set_Diffusion(0.7f);
    e->set_Density(0.8f);
    e->set_Spread(0.1f);
    e->set_Damping(800.0f, 4000.0f, 0.6f, 1.0f, 1.0f);
    e->set_RoomWidth(0.89f);
    e->set_Modulation(0.1f);
    e->set_PostEQFreq(20.0f, 12000.0f);
    e->set_PostEQOnOff(false, hiCut);
    return e;
  };
  for (const bool hiCut : {false, true}) {
    const Stereo expected = qvtest::Run(*configured(kReference, hiCut), input, kReference);
    ASSERT_GT(qvtest::Energy(expected.l, length / 2), 0.0);
    for (const long block : {1L, 7L, 31L, 32L, 33L, 64L, 333L, 4096L}) {
      SCOPED_TRACE("block " + std::to_string(block) + (hiCut ? ", high cut" : ", no high cut"));
      const Stereo got = qvtest::Run(*configured(block, hiCut), input, block);
      const long fadeFrom = std::min(block, kOldFilter);
      for (long i = 0; i < length; ++i) {
        if (hiCut && block < kCrossfadeEnd && i >= fadeFrom && i < kCrossfadeEnd) continue;
        ASSERT_EQ(0, std::memcmp(&expected.l[i], &got.l[i], sizeof(float))) << "frame " << i;
        ASSERT_EQ(0, std::memcmp(&expected.r[i], &got.r[i], sizeof(float))) << "frame " << i;
      }
    }
  }
}

TYPED_TEST(ReverbProcess, InPlaceSeparateAndAliasedBuffersAgree) {
  const long n = 256, blocks = 40;
  const Stereo input = Noise(n * blocks, n * 4, 3);
  auto reference = qvtest::MakeEngine<TypeParam>(48000.0f, n, 1);
  reference->set_DryLevel(0.7f);
  const Stereo expected = qvtest::Run(*reference, input, n);

  enum class Layout { InPlace, Crossed };
  // Crossed: the left input lies in the right output and the right input in
  // the left output.
  for (Layout layout : {Layout::InPlace, Layout::Crossed}) {
    auto e = qvtest::MakeEngine<TypeParam>(48000.0f, n, 1);
    e->set_DryLevel(0.7f);
    std::vector<float> bufA(n), bufB(n);
    for (long b = 0; b < blocks; ++b) {
      const long s = b * n;
      float* in[2];
      float* out[2];
      if (layout == Layout::InPlace) {
        std::copy(input.l.begin() + s, input.l.begin() + s + n, bufA.begin());
        std::copy(input.r.begin() + s, input.r.begin() + s + n, bufB.begin());
        in[0] = out[0] = bufA.data();
        in[1] = out[1] = bufB.data();
      } else {
        std::copy(input.l.begin() + s, input.l.begin() + s + n, bufA.begin());
        std::copy(input.r.begin() + s, input.r.begin() + s + n, bufB.begin());
        in[0] = bufA.data();
        in[1] = bufB.data();
        out[0] = bufB.data();
        out[1] = bufA.data();
      }
      e->DoReverb(in, out, n, true);
      for (long i = 0; i < n; ++i) {
        ASSERT_EQ(out[0][i], expected.l[s + i]) << "block " << b << " sample " << i;
        ASSERT_EQ(out[1][i], expected.r[s + i]) << "block " << b << " sample " << i;
      }
    }
  }
}

TYPED_TEST(ReverbProcess, NonFiniteInputSamplesCountAsSilenceInTheReverb) {
  // One bad sample from upstream must not poison the feedback network: the
  // reverb hears silence in its place, the dry path passes it on as it came.
  const long n = 256, blocks = 201, bad = 7;
  const float badValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
  struct Rate {
    float hostRate;
    int quality;
  };
  for (const Rate rate : {Rate{44100.0f, 1}, Rate{48000.0f, 1}, Rate{96000.0f, 0}, Rate{22050.0f, 2}}) {
    for (const float value : badValues) {
      for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "rate " << rate.hostRate << " value " << value << " in place "
                                          << inPlace);
        Stereo input = Noise(n * blocks, n * blocks, 11);
        auto reference = qvtest::MakeEngine<TypeParam>(rate.hostRate, n, rate.quality);
        reference->set_DryLevel(0.5f);
        Stereo clean = input;
        clean.l[bad] = 0.0f;
        const Stereo expected = qvtest::Run(*reference, clean, n);
        input.l[bad] = value;

        auto e = qvtest::MakeEngine<TypeParam>(rate.hostRate, n, rate.quality);
        e->set_DryLevel(0.5f);
        std::vector<float> inL(n), inR(n), outL(n), outR(n);
        for (long b = 0; b < blocks; ++b) {
          const long s = b * n;
          std::copy(input.l.begin() + s, input.l.begin() + s + n, inL.begin());
          std::copy(input.r.begin() + s, input.r.begin() + s + n, inR.begin());
          float* in[2] = {inL.data(), inR.data()};
          float* out[2] = {inPlace ? inL.data() : outL.data(), inPlace ? inR.data() : outR.data()};
          e->DoReverb(in, out, n, true);
          for (long i = 0; i < n; ++i) {
            if (s + i == bad) {
              // The dry signal is what came in, scaled.
              ASSERT_FALSE(std::isfinite(out[0][i]));
              ASSERT_EQ(out[1][i], expected.r[s + i]);
              continue;
            }
            ASSERT_EQ(out[0][i], expected.l[s + i]) << "block " << b << " sample " << i;
            ASSERT_EQ(out[1][i], expected.r[s + i]) << "block " << b << " sample " << i;
          }
        }
      }
    }
  }
}

TYPED_TEST(ReverbProcess, HugeFiniteInputIsReverberatedAsAnyOther) {
  // 1e30 is a sample like any other: the response is the unit response
  // scaled by it (the network is linear), not silence.
  const long n = 512, length = n * 40;
  for (const float hostRate : {44100.0f, 48000.0f}) {
    SCOPED_TRACE(hostRate);
    auto unitEngine = qvtest::MakeEngine<TypeParam>(hostRate, n, 1);
    auto hugeEngine = qvtest::MakeEngine<TypeParam>(hostRate, n, 1);
    const Stereo unit = qvtest::Run(*unitEngine, qvtest::Impulse(length, 1.0f), n);
    const Stereo huge = qvtest::Run(*hugeEngine, qvtest::Impulse(length, 1.0e30f), n);
    for (long i = 0; i < length; ++i) ASSERT_TRUE(std::isfinite(huge.l[i]) && std::isfinite(huge.r[i])) << i;
    const double unitEnergy = qvtest::Energy(unit.l) + qvtest::Energy(unit.r);
    const double hugeEnergy = qvtest::Energy(huge.l) + qvtest::Energy(huge.r);
    ASSERT_GT(unitEnergy, 0.0);
    EXPECT_NEAR(hugeEnergy / unitEnergy / 1.0e60, 1.0, 1e-3);
  }
}

TYPED_TEST(ReverbProcess, NullRightInputUsesTheLeftAlsoInPlace) {
  const long n = 128, blocks = 30;
  const Stereo input = Noise(n * blocks, n * 3, 5);
  Stereo mono{input.l, input.l};
  auto reference = qvtest::MakeEngine<TypeParam>(44100.0f, n, 1);
  reference->set_DryLevel(1.0f);
  const Stereo expected = qvtest::Run(*reference, mono, n);

  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, n, 1);
  e->set_DryLevel(1.0f);
  std::vector<float> left(n), right(n);
  for (long b = 0; b < blocks; ++b) {
    std::copy(input.l.begin() + b * n, input.l.begin() + (b + 1) * n, left.begin());
    float* in[2] = {left.data(), nullptr};
    float* out[2] = {left.data(), right.data()};
    e->DoReverb(in, out, n, true);
    for (long i = 0; i < n; ++i) {
      ASSERT_EQ(left[i], expected.l[b * n + i]);
      ASSERT_EQ(right[i], expected.r[b * n + i]);
    }
  }
}

TYPED_TEST(ReverbProcess, AccumulatingAddsToTheOutputs) {
  const long n = 512;
  const Stereo input = Noise(n * 4, n, 11);
  auto a = qvtest::MakeEngine<TypeParam>(44100.0f, n, 1);
  auto b = qvtest::MakeEngine<TypeParam>(44100.0f, n, 1);
  const Stereo replaced = qvtest::Run(*a, input, n);
  std::vector<float> inL(n), inR(n), outL(n), outR(n);
  for (long blk = 0; blk < 4; ++blk) {
    std::copy(input.l.begin() + blk * n, input.l.begin() + (blk + 1) * n, inL.begin());
    std::copy(input.r.begin() + blk * n, input.r.begin() + (blk + 1) * n, inR.begin());
    std::fill(outL.begin(), outL.end(), 0.25f);
    std::fill(outR.begin(), outR.end(), -0.25f);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    b->DoReverb(in, out, n, false);
    for (long i = 0; i < n; ++i) {
      ASSERT_FLOAT_EQ(outL[i], 0.25f + replaced.l[blk * n + i]);
      ASSERT_FLOAT_EQ(outR[i], -0.25f + replaced.r[blk * n + i]);
    }
  }
}

TYPED_TEST(ReverbProcess, BusyRegionPassesTheInputThroughExactly) {
  const long n = 300;
  auto e = MakeProbe<TypeParam>(44100.0f, 512, 1);
  e->set_DryLevel(1.0f);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    MPEnterCriticalRegion(e->region(), kDurationForever);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    MPExitCriticalRegion(e->region());
  });
  while (stage.load() != 1) std::this_thread::yield();

  const Stereo input = Noise(n, n, 9);
  std::vector<float> outL(n, 3.0f), outR(n, 3.0f);
  float* in[2] = {const_cast<float*>(input.l.data()), const_cast<float*>(input.r.data())};
  float* out[2] = {outL.data(), outR.data()};
  e->DoReverb(in, out, n, true);
  EXPECT_EQ(outL, input.l);
  EXPECT_EQ(outR, input.r);
  // Accumulating: nothing is touched.
  std::fill(outL.begin(), outL.end(), 3.0f);
  e->DoReverb(in, out, n, false);
  EXPECT_EQ(outL, std::vector<float>(n, 3.0f));
  // A null right input passes the left to both sides; crossed buffers swap.
  std::vector<float> a = input.l, b = input.r;
  float* crossedIn[2] = {a.data(), b.data()};
  float* crossedOut[2] = {b.data(), a.data()};
  e->DoReverb(crossedIn, crossedOut, n, true);
  EXPECT_EQ(b, input.l);
  EXPECT_EQ(a, input.r);
  float* monoIn[2] = {in[0], nullptr};
  e->DoReverb(monoIn, out, n, true);
  EXPECT_EQ(outR, input.l);

  stage = 2;
  holder.join();
}

TYPED_TEST(ReverbProcess, BlocksTheEngineCannotRunPassTheirInputThrough) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 256, 1);
  e->set_DryLevel(1.0f);
  std::vector<float> in(257), outL(257, 2.0f), outR(257, 2.0f);
  for (size_t k = 0; k < in.size(); ++k) in[k] = 0.001f * float(k);
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {outL.data(), outR.data()};
  // Longer than the block size: the input passes through, the state stays.
  e->DoReverb(i, o, 257, true);
  EXPECT_EQ(outL, in);
  EXPECT_EQ(outR, in);
  EXPECT_EQ(e->ringWrite[0], e->lateRing[0] + e->ringLength - 1);
  // Accumulating: nothing is added.
  std::fill(outL.begin(), outL.end(), 2.0f);
  e->DoReverb(i, o, 257, false);
  EXPECT_EQ(outL, std::vector<float>(257, 2.0f));
  // Silence is written whatever the block size.
  e->DoSilence(i, o, 257, true);
  EXPECT_EQ(outL, std::vector<float>(257, 0.0f));
  // Null and empty blocks return at once.
  std::fill(outL.begin(), outL.end(), 2.0f);
  e->DoReverb(i, o, 0, true);
  e->DoReverb(i, o, -5, true);
  e->DoReverb(nullptr, o, 16, true);
  e->DoReverb(i, nullptr, 16, true);
  float* noLeft[2] = {nullptr, in.data()};
  e->DoReverb(noLeft, o, 16, true);
  float* noRightOut[2] = {outL.data(), nullptr};
  e->DoReverb(i, noRightOut, 16, true);
  EXPECT_EQ(outL, std::vector<float>(257, 2.0f));
  EXPECT_EQ(e->ringWrite[0], e->lateRing[0] + e->ringLength - 1);
  // Without a block size (a new engine, or one in the middle of a quality
  // change) the block still writes its output.
  CReverb<TypeParam> fresh;
  std::fill(outL.begin(), outL.end(), 2.0f);
  fresh.DoReverb(i, o, 16, true);
  EXPECT_EQ(std::vector<float>(in.begin(), in.begin() + 16), std::vector<float>(outL.begin(), outL.begin() + 16));
  std::fill(outL.begin(), outL.end(), 2.0f);
  fresh.DoSilence(i, o, 16, true);
  EXPECT_EQ(outL[0], 0.0f);
  EXPECT_EQ(outL[16], 2.0f);
}

TYPED_TEST(ReverbProcess, DryPathIsSampleAligned) {
  auto e = qvtest::MakeEngine<TypeParam>(48000.0f, 512, 2);
  e->set_WetLevel(0.0f);
  e->set_DryLevel(0.5f);
  const Stereo input = Noise(2048, 2048, 13);
  const Stereo out = qvtest::Run(*e, input, 512);
  for (size_t i = 0; i < out.l.size(); ++i) {
    ASSERT_EQ(out.l[i], 0.5f * input.l[i]);
    ASSERT_EQ(out.r[i], 0.5f * input.r[i]);
  }
}

TYPED_TEST(ReverbProcess, CombPairsCrossInTwos) {
  // 9 pairs (room size 0.84, density 0: no allpasses); diffusion 1 removes
  // the early sound, so the output is the comb bank's alone. Each comb is
  // heard alone in turn: its output must reach the side its pair sends to.
  for (int k = 0; k < 18; ++k) {
    auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
    e->set_Density(0.0f);
    e->set_RoomSize(0.84f);
    e->set_Diffusion(1.0f);
    ASSERT_EQ(e->combPairs, 9);
    ASSERT_EQ(e->allpassPairs, 0);
    for (int j = 0; j < 18; ++j)
      if (j != k) e->comb[j]->AttachRing(nullptr, 0);  // a comb without a ring is silent
    const Stereo out = qvtest::Run(*e, qvtest::Impulse(44100 / 2), 512);
    const int pair = k / 2;
    const bool crossed = (pair % 4) >= 2;
    const bool toLeft = ((k % 2) == 0) != crossed;
    const double left = qvtest::Energy(out.l), right = qvtest::Energy(out.r);
    if (toLeft) {
      EXPECT_GT(left, 0.0) << "comb " << k;
      EXPECT_EQ(right, 0.0) << "comb " << k;
    } else {
      EXPECT_GT(right, 0.0) << "comb " << k;
      EXPECT_EQ(left, 0.0) << "comb " << k;
    }
  }
}

TYPED_TEST(ReverbProcess, RingWritePositionsComeBackAfterOneRingLength) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);  // equal rates
  const long length = e->ringLength;
  ASSERT_EQ(length, 26460);
  const auto startL = e->ringWrite[0];
  const auto startR = e->ringWrite[1];
  long done = 0;
  std::vector<float> in(512, 0.1f), outL(512), outR(512);
  float* i[2] = {in.data(), in.data()};
  float* o[2] = {outL.data(), outR.data()};
  while (done < length) {
    const long n = std::min(512L, length - done);
    e->DoReverb(i, o, n, true);
    done += n;
    if (done < length) {
      EXPECT_NE(e->ringWrite[0], startL);
    }
  }
  EXPECT_EQ(e->ringWrite[0], startL);
  EXPECT_EQ(e->ringWrite[1], startR);
}

TYPED_TEST(ReverbProcess, PredelayShiftsTheWholeResponse) {
  const long length = 44100;
  auto a = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  auto b = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  b->set_Predelay(50.0f);  // 2205 samples; a delay of 0 plays one sample late
  const Stereo ra = qvtest::Run(*a, qvtest::Impulse(length), 512);
  const Stereo rb = qvtest::Run(*b, qvtest::Impulse(length), 512);
  const long shift = 2204;
  for (long i = 0; i < shift; ++i) {
    ASSERT_LT(std::fabs(rb.l[i]), 1e-12f) << i;
  }
  for (long i = 0; i + shift < length; ++i) {
    ASSERT_EQ(rb.l[i + shift], ra.l[i]) << i;
    ASSERT_EQ(rb.r[i + shift], ra.r[i]) << i;
  }
}

TYPED_TEST(ReverbProcess, ShorteningThePredelayBehindItsPositionLosesNoInput) {
  // Both engines run the same silence, one with a 50 ms pre-delay that is
  // then taken back to 0 while its line stands past the new delay. An
  // impulse right after that is reverberated as by the engine that never
  // had a pre-delay, not swallowed by the shortened line.
  auto a = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  auto b = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  b->set_Predelay(50.0f);
  const Stereo silence{std::vector<float>(300), std::vector<float>(300)};
  qvtest::Run(*a, silence, 512);
  qvtest::Run(*b, silence, 512);
  b->set_Predelay(0.0f);
  a->suspend();
  b->suspend();
  const Stereo ra = qvtest::Run(*a, qvtest::Impulse(8192), 512);
  const Stereo rb = qvtest::Run(*b, qvtest::Impulse(8192), 512);
  EXPECT_GT(qvtest::Energy(ra.l), 1e-3);
  EXPECT_EQ(ra.l, rb.l);
  EXPECT_EQ(ra.r, rb.r);
}

TYPED_TEST(ReverbProcess, SettingTheSameRoomTypeKeepsTheTail) {
  auto a = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  auto b = qvtest::MakeEngine<TypeParam>(44100.0f, 512, 1);
  const Stereo input = qvtest::Impulse(512);
  qvtest::Run(*a, input, 512);
  qvtest::Run(*b, input, 512);
  b->set_Type(0);
  const Stereo silence{std::vector<float>(4096), std::vector<float>(4096)};
  const Stereo ta = qvtest::Run(*a, silence, 512);
  const Stereo tb = qvtest::Run(*b, silence, 512);
  EXPECT_GT(qvtest::Energy(ta.l), 0.0);
  EXPECT_EQ(ta.l, tb.l);
  // Another room type silences the network first.
  b->set_Type(1);
  const Stereo tc = qvtest::Run(*b, silence, 512);
  EXPECT_LT(qvtest::Energy(tc.l), 1e-20);
}

TYPED_TEST(ReverbProcess, RealTimePathAllocatesNothingAndNeverWaits) {
  auto e = qvtest::MakeEngine<TypeParam>(48000.0f, 512, 2);
  e->set_Modulation(0.6f);
  e->set_Echo(0.5f, 300.0f);
  e->set_PostEQOnOff(true, true);
  e->set_PostEQFreq(100.0f, 8000.0f);
  const Stereo input = Noise(512, 512, 1);
  std::vector<float> inL = input.l, inR = input.r, outL(512), outR(512);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  float* inPlace[2] = {outL.data(), outR.data()};
  {
    qvtest::ScopedAllocationCounter counter;
    for (int b = 0; b < 20; ++b) {
      e->DoReverb(in, out, 512, true);
      e->DoReverb(inPlace, inPlace, 512, false);
      e->DoSilence(in, out, 512, true);
    }
    EXPECT_EQ(counter.count(), 0u);
  }
  // Once the oscillators have taken their pending rate change (the one
  // brief lock allowed), a block only tries the engine's region.
  MPResetThreadRegionStats();
  for (int b = 0; b < 50; ++b) e->DoReverb(in, out, 512, true);
  const MPThreadRegionStats stats = MPGetThreadRegionStats();
  EXPECT_EQ(stats.waitingEnters, 0u);
  EXPECT_EQ(stats.tries, 50u);
  EXPECT_EQ(stats.busyTries, 0u);
  // A rate change is the only time the block takes a waiting lock, and only
  // the oscillators' own regions.
  e->set_Modulation(0.3f);
  MPResetThreadRegionStats();
  e->DoReverb(in, out, 512, true);
  const MPThreadRegionStats afterChange = MPGetThreadRegionStats();
  EXPECT_EQ(afterChange.tries, 1u);
  EXPECT_LE(afterChange.waitingEnters, 4u);
  EXPECT_EQ(afterChange.blockedEnters, 0u);
}

}  // namespace

namespace {

template <typename T>
class ReverbLines : public ::testing::Test {};
TYPED_TEST_SUITE(ReverbLines, SampleTypes);

// Distance of ring index i ahead of the write index w (lines run 1..N).
long Ahead(long i, long w, long N) { return ((i - w) % N + N) % N; }

TYPED_TEST(ReverbLines, ChangingADelayKeepsTheLiveSignalOfTheModulatedLines) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 1024, 1);
  e->set_Echo(1.0f, 600.0f);
  e->set_Modulation(0.5f);
  const Stereo input = Noise(1024 * 60, 1024 * 60, 21);
  qvtest::Run(*e, input, 1024);
  constexpr long N = CStereoModDelay<TypeParam>::kLineLength;
  for (CStereoModDelay<TypeParam>* unit : {e->echoDelay, e->modDelay}) {
    const std::vector<TypeParam> before(unit->lineL + 1, unit->lineL + N + 1);
    const long w = unit->writeIndexL;
    const long oldDelay = unit->delayL;
    ASSERT_GT(w, oldDelay + 2) << "the write index must have moved past the delay";
    const long keep = unit->depthL + 2;
    if (unit == e->echoDelay) {
      e->set_Echo(1.0f, 700.0f);  // a longer loop
    } else {
      e->set_RoomSize(0.6f);  // a longer loop for the modulated delay
    }
    ASSERT_GT(unit->delayL, oldDelay);
    long live = 0;
    for (long i = 1; i <= N; ++i) {
      const long a = Ahead(i, w, N);
      const bool fedBack = a < oldDelay;      // feedback already written for the next samples
      const bool recent = a >= N - keep;      // still reached by the modulated read
      const TypeParam now = unit->lineL[i];
      if (fedBack || recent) {
        ASSERT_EQ(now, before[i - 1]) << "index " << i << " ahead " << a;
        live += before[i - 1] != TypeParam(0);
      } else {
        ASSERT_EQ(now, TypeParam(0)) << "stale index " << i << " ahead " << a;
      }
    }
    EXPECT_GT(live, oldDelay / 2);
  }
}

TYPED_TEST(ReverbLines, ShrinkingTheRoomWhileItSoundsStaysInsideThePattern) {
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 1024, 2);
  e->set_Type(6);
  e->set_RoomSize(0.99f);
  e->set_Density(1.0f);
  const Stereo input = Noise(1024 * 20, 1024 * 20, 4);
  qvtest::Run(*e, input, 1024);
  e->set_RoomSize(0.0f);
  const Stereo after = qvtest::Run(*e, input, 1024);
  for (size_t i = 0; i < after.l.size(); ++i) {
    ASSERT_TRUE(std::isfinite(after.l[i]) && std::isfinite(after.r[i])) << i;
  }
  EXPECT_GT(qvtest::Energy(after.l), 0.0);
}

}  // namespace
