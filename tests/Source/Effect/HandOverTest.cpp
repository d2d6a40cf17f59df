// The hand-over of parameter values to the audio thread, with real engines:
// - a host thread automating every parameter while audio runs (the audio
//   thread setting some itself, the editor querying the reflections) never
//   turns a block into a pass-through, the audio thread allocates nothing,
//   and the engine ends in the state the synchronous road gives the same
//   values;
// - quality switches from another thread never leave the host's output
//   unwritten (the output buffers are filled with NaN before every block);
// - random parameter sequences and program changes give, block after block,
//   the output of an engine whose setters are called at once (the synchronous
//   road), bit for bit, in both precisions;
// - values set while no audio runs reach the engine before the next query.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "EffectTestSupport.h"
#include "ReflectionStruct.h"
#include "Reverb.h"
#include "TestSignals.h"

using namespace Quenvale::NRV_Reverb;

namespace {

constexpr float kRate = 44100.f;
constexpr int kBlock = 64;

// The real engine factory, keeping the engine it made last.
struct Capture {
  static std::atomic<CReverbBase*>& last() {
    static std::atomic<CReverbBase*> e{nullptr};
    return e;
  }
  static bool CreateAndInit(CReverbBase** engine, float rate, long block, int quality, BitDepth_t depth) {
    bool const ok = CReverbBase::CreateAndInit(engine, rate, block, quality, depth);
    last().store(engine ? *engine : nullptr);
    return ok;
  }
  static bool ChangeBitDepth(CReverbBase** engine, BitDepth_t depth) {
    bool const ok = CReverbBase::ChangeBitDepth(engine, depth);
    last().store(engine ? *engine : nullptr);
    return ok;
  }
  static NRV_vst::SEngineFactory table() {
    NRV_vst::SEngineFactory t;
    t.CreateAndInit = &Capture::CreateAndInit;
    t.ChangeBitDepth = &Capture::ChangeBitDepth;
    return t;
  }
};

std::unique_ptr<NRV_vst> MakeEffect(bool wants64) {
  auto effect = std::make_unique<NRV_vst>(&fxtest::Host::callback);
  effect->SetEngineFactory(Capture::table());
  effect->setParameterSelf(kBitDepth, wants64 ? 1.f : 0.f);
  effect->setBlockSizeAndSampleRate(kBlock, kRate);
  effect->resume();
  return effect;
}

// The synchronous road: the engine call a stored value asks for, made at once.
void PushNow(CReverbBase& e, Quenvale::CPreset& p, long tag) {
  auto plain = [&p](long t) { return p.GetData(t).ConvertToFloat(); };
  auto level = [&](long t) { return plain(t) <= p.GetDataMin(t).ConvertToFloat() ? 0.f : plain(t); };
  switch (tag) {
    case kDryLevel: e.set_DryLevel(level(tag)); break;
    case kWetLevel: e.set_WetLevel(level(tag)); break;
    case kRevType: e.set_Type(p.GetData(tag).ConvertToInt()); break;
    case kDecay: e.set_DecayInSec(plain(tag)); break;
    case kRoomSize: e.set_RoomSize(p.GetNormalized(tag)); break;
    case kDiffusion: e.set_Diffusion(p.GetNormalized(tag)); break;
    case kDensity: e.set_Density(p.GetNormalized(tag)); break;
    case kAttack: e.set_Attack(p.GetNormalized(tag)); break;
    case kSpread: e.set_Spread(p.GetNormalized(tag)); break;
    case kPredelay: e.set_Predelay(plain(tag)); break;
    case kHiRatio: case kMidRatio: case kLoRatio: case kCrossLoMid: case kCrossMidHi:
      e.set_Damping(plain(kCrossLoMid), plain(kCrossMidHi), plain(kHiRatio), plain(kMidRatio), plain(kLoRatio));
      break;
    case kRoomWidth: e.set_RoomWidth(p.GetNormalized(tag)); break;
    case kModulation: e.set_Modulation(plain(tag) / 100.f); break;
    case kEchoInt: case kEchoSize: e.set_Echo(p.GetNormalized(kEchoInt), plain(kEchoSize)); break;
    case kLoCut: case kHiCut:
      e.set_PostEQOnOff(p.GetData(kLoCutOnOff).ConvertToBool(), p.GetData(kHiCutOnOff).ConvertToBool());
      e.set_PostEQFreq(plain(kLoCut), plain(kHiCut));
      break;
    case kDryLevelEnable: e.set_DryLevelEnable(p.GetData(tag).ConvertToBool()); break;
    case kWetLevelEnable: e.set_WetLevelEnable(p.GetData(tag).ConvertToBool()); break;
    default: break;
  }
}

// A new engine given every value of the program as a full update gives it.
std::unique_ptr<CReverbBase> SynchronousEngine(Quenvale::CPreset& p, bool wants64) {
  CReverbBase* engine = nullptr;
  EXPECT_TRUE(CReverbBase::CreateAndInit(&engine, kRate, kBlock, p.GetData(kQuality).ConvertToInt(),
                                         wants64 ? kBitDepth64 : kBitDepth32));
  for (long tag = 0; tag < kNumHostParameters; ++tag) PushNow(*engine, p, tag);
  return std::unique_ptr<CReverbBase>(engine);
}

template <typename T>
void ExpectSameDerivedState(CReverb<T> const& a, CReverb<T> const& b) {
  EXPECT_EQ(a.combPairs, b.combPairs);
  EXPECT_EQ(a.allpassPairs, b.allpassPairs);
  EXPECT_EQ(a.lateIn, b.lateIn);
  EXPECT_EQ(a.lateOut, b.lateOut);
  EXPECT_EQ(a.earlyLevel, b.earlyLevel);
  EXPECT_EQ(a.roomType, b.roomType);
  EXPECT_EQ(a.decay, b.decay);
  EXPECT_EQ(a.modulation, b.modulation);
  EXPECT_EQ(a.dryLevel, b.dryLevel);
  EXPECT_EQ(a.wetLevel, b.wetLevel);
  EXPECT_EQ(a.dryEnable, b.dryEnable);
  EXPECT_EQ(a.loCutHz, b.loCutHz);
  EXPECT_EQ(a.hiCutOn, b.hiCutOn);
  EXPECT_EQ(a.crossLoMid, b.crossLoMid);
  for (int k = 0; k < 2 * a.combPairs; ++k) {
    EXPECT_EQ(a.comb[k]->get_Delay(), b.comb[k]->get_Delay()) << k;
    EXPECT_EQ(a.comb[k]->get_InputGain(), b.comb[k]->get_InputGain()) << k;
    EXPECT_EQ(a.comb[k]->LoadKernelState().c0, b.comb[k]->LoadKernelState().c0) << k;
  }
  for (int k = 0; k < 2 * a.allpassPairs; ++k) EXPECT_EQ(a.allpass[k]->delay, b.allpass[k]->delay) << k;
  EXPECT_EQ(a.modDelay->delayL, b.modDelay->delayL);
  EXPECT_EQ(a.echoDelay->delayR, b.echoDelay->delayR);
  EXPECT_EQ(a.preDelay[1]->delay, b.preDelay[1]->delay);
}

void ExpectSameDerivedState(CReverbBase* a, CReverbBase* b) {
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->get_bitDepth(), b->get_bitDepth());
  if (a->get_bitDepth() == kBitDepth64)
    ExpectSameDerivedState(*static_cast<CReverb<double>*>(a), *static_cast<CReverb<double>*>(b));
  else
    ExpectSameDerivedState(*static_cast<CReverb<float>*>(a), *static_cast<CReverb<float>*>(b));
}

class HandOver : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { fxtest::Host::reset(); }
};

// A host thread automates every parameter while the audio thread runs its
// blocks, with `pause` between them (none: as fast as it can; a few
// milliseconds: a host whose blocks come farther apart than a query's
// first wait), and an editor queries the reflections now and then.
//
// While blocks come, no block passes through. Before the first block, and
// when no block has started for the effect's pause limit (four block
// intervals and 5 ms), audio counts as stopped and a query applies the values
// itself under the engine region; a block that starts in that moment passes
// through. Queries made before the first block meet it so on a loaded
// machine, and the test's audio thread (no real-time priority) can be held
// that long by the scheduler. A pass-through block within 100 ms of the start
// or of such a gap is counted apart: it is the rule for stopped audio, not a
// block lost while audio runs.
void AutomateWhileAudioRuns(bool wants64, std::chrono::microseconds pause) {
  auto effect = MakeEffect(wants64);
  effect->setParameter(kDryLevel, 0.f);  // -oo: a pass-through block is the input unchanged

  std::vector<float> const noiseL = qvtest::NoiseSignal(kBlock * 64, 0.3f, 1);
  std::vector<float> const noiseR = qvtest::NoiseSignal(kBlock * 64, 0.3f, 2);
  std::atomic<bool> stop{false};
  std::atomic<long> rounds{0};
  long blocks = 0, unwritten = 0;
  std::size_t audioAllocations = 0;
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> starts(std::size_t(1) << 21);  // each block's start
  std::vector<long> passedThrough;                              // the blocks that passed through
  passedThrough.reserve(starts.size());
  std::thread audio([&] {
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    while ((!stop.load() || blocks < 20) && std::size_t(blocks) < starts.size()) {
      starts[std::size_t(blocks)] = Clock::now();
      long const at = (blocks % 64) * kBlock;
      std::copy(noiseL.begin() + at, noiseL.begin() + at + kBlock, inL.begin());
      std::copy(noiseR.begin() + at, noiseR.begin() + at + kBlock, inR.begin());
      std::fill(outL.begin(), outL.end(), std::nanf(""));
      std::fill(outR.begin(), outR.end(), std::nanf(""));
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      {
        qvtest::ScopedAllocationCounter counter;
        // Some hosts send automation on their audio thread, before the block.
        VstInt32 const tag = VstInt32(1 + blocks % (kNumHostParameters - 1));
        if (tag != kQuality) effect->setParameter(tag, float(blocks % 101) / 100.f);
        effect->processReplacing(in, out, kBlock);
        audioAllocations += counter.count();
      }
      if (outL == inL && outR == inR) passedThrough.push_back(blocks);
      ++blocks;
      for (int i = 0; i < kBlock; ++i) unwritten += std::isnan(outL[i]) || std::isnan(outR[i]);
      if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
      else
        std::this_thread::yield();
    }
  });
  std::thread host([&] {
    std::mt19937 g(7);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
      for (VstInt32 tag = 1; tag < kNumHostParameters; ++tag)
        if (tag != kQuality) effect->setParameter(tag, u(g));
      rounds.fetch_add(1);
      // About a round per block, as a host's automation thread sends them.
      std::this_thread::sleep_for(std::chrono::microseconds(rounds.load() % 4 ? 200 : 1500));
    }
  });
  std::thread editor([&] {
    while (!stop.load()) {
      ReflectionStruct list{};
      effect->ExchangeData(kExchangeGetReflections, &list, sizeof list);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  host.join();
  stop.store(true);
  audio.join();
  editor.join();

  EXPECT_GT(rounds.load(), 20);
  EXPECT_GE(blocks, 20);
  auto const pauseLimit = 4 * pause + std::chrono::milliseconds(5);
  long lost = 0, afterStoppedAudio = 0;
  for (long const block : passedThrough) {
    // Before the first block, audio had not run for any time at all.
    bool stopped = false;
    for (long j = block; !stopped && starts[block] - starts[j] <= std::chrono::milliseconds(100); --j)
      stopped = j == 0 || starts[j] - starts[j - 1] > pauseLimit;
    ++(stopped ? afterStoppedAudio : lost);
  }
  EXPECT_EQ(0, lost) << "of " << blocks << " blocks (and " << afterStoppedAudio
                     << " more after audio started or was held longer than the pause limit)";
  EXPECT_EQ(0, unwritten);
  EXPECT_EQ(0u, audioAllocations);

  // One more block applies what the last round handed over.
  std::vector<float> l(kBlock, 0.f), r(kBlock, 0.f);
  float* io[2] = {l.data(), r.data()};
  effect->processReplacing(io, io, kBlock);
  auto reference = SynchronousEngine(*effect->GetCurrentProgram(), wants64);
  ExpectSameDerivedState(Capture::last().load(), reference.get());
}

TEST_P(HandOver, HostThreadAutomationNeverPassesABlockThroughNorAllocatesOnTheAudioThread) {
  AutomateWhileAudioRuns(GetParam(), std::chrono::microseconds(0));
}

TEST_P(HandOver, BlocksFarApartAreWaitedForByTheEditorsQueriesNotTakenFrom) {
  AutomateWhileAudioRuns(GetParam(), std::chrono::microseconds(3000));
}

TEST_P(HandOver, QualitySwitchesFromAnotherThreadLeaveNoBlockUnwritten) {
  auto effect = MakeEffect(GetParam());
  std::atomic<bool> stop{false};
  std::atomic<long> switches{0};
  long blocks = 0, unwritten = 0;
  std::thread audio([&] {
    std::vector<float> inL = qvtest::NoiseSignal(kBlock, 0.3f, 3), inR = inL, outL(kBlock), outR(kBlock);
    while (!stop.load() || blocks < 20) {
      std::fill(outL.begin(), outL.end(), std::nanf(""));
      std::fill(outR.begin(), outR.end(), std::nanf(""));
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      effect->processReplacing(in, out, kBlock);
      ++blocks;
      for (int i = 0; i < kBlock; ++i) unwritten += std::isnan(outL[i]) || std::isnan(outR[i]);
    }
  });
  std::thread user([&] {
    float const qualities[] = {0.f, 0.5f, 1.f, 0.5f};
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; i < 12 || std::chrono::steady_clock::now() < end; ++i) {
      effect->setParameter(kQuality, qualities[i % 4]);
      if (i % 8 == 7) effect->setProgram(VstInt32(i % 10));  // programs bring their own quality
      switches.fetch_add(1);
    }
  });
  user.join();
  stop.store(true);
  audio.join();
  EXPECT_GE(switches.load(), 12);
  EXPECT_GE(blocks, 20);
  EXPECT_EQ(0, unwritten) << "samples left as the host's buffer held them";
}

TEST_P(HandOver, RandomSequencesGiveTheSynchronousRoadsOutputBitForBit) {
  bool const wants64 = GetParam();
  auto effect = MakeEffect(wants64);
  if (wants64) {
    // Every program at 64 bits, so that a program change swaps no engine.
    for (VstInt32 k = 9; k >= 0; --k) {
      effect->setProgram(k);
      effect->setParameterSelf(kBitDepth, 1.f);
    }
    effect->resume();  // applies what is pending and silences the network
  }
  Quenvale::CPreset& program = *effect->GetCurrentProgram();
  auto reference = SynchronousEngine(program, wants64);
  std::mt19937 g(wants64 ? 11 : 12);
  std::uniform_real_distribution<float> u(0.f, 1.f);
  long const blocks = 400;
  std::vector<float> const inL = qvtest::NoiseSignal(kBlock * blocks, 0.3f, 5);
  std::vector<float> const inR = qvtest::NoiseSignal(kBlock * blocks, 0.3f, 6);
  std::vector<float> l(kBlock), r(kBlock), el(kBlock), er(kBlock), rl(kBlock), rr(kBlock);
  long differing = 0;
  for (long k = 0; k < blocks; ++k) {
    // Now and then a program change: every value, in the order of a full update.
    if (g() % 40 == 0) {
      effect->setProgram(VstInt32(g() % 10));
      for (long tag = 0; tag < kNumHostParameters; ++tag) PushNow(*reference, program, tag);
    }
    // Some blocks get nothing, some one value, some a burst.
    int const count = int(g() % 4 == 0 ? g() % 24 : g() % 3);
    for (int i = 0; i < count; ++i) {
      long tag = long(g() % kNumHostParameters);
      if (tag == kQuality) continue;
      // The room type mostly stays, so that the network has time to ring.
      float const v = tag == kRevType && g() % 4 ? program.GetNormalized(kRevType) : u(g);
      if (program.GetNormalized(tag) == v) continue;
      effect->setParameter(VstInt32(tag), v);
      PushNow(*reference, program, tag);
    }
    std::copy(inL.begin() + k * kBlock, inL.begin() + (k + 1) * kBlock, l.begin());
    std::copy(inR.begin() + k * kBlock, inR.begin() + (k + 1) * kBlock, r.begin());
    float* in[2] = {l.data(), r.data()};
    float* eo[2] = {el.data(), er.data()};
    float* ro[2] = {rl.data(), rr.data()};
    effect->processReplacing(in, eo, kBlock);
    reference->DoReverb(in, ro, kBlock, true);
    differing += el != rl || er != rr;
  }
  EXPECT_EQ(0, differing) << "of " << blocks << " blocks";
  ExpectSameDerivedState(Capture::last().load(), reference.get());
}

TEST_P(HandOver, ValuesSetWhileNoAudioRunsReachTheEngineBeforeTheNextQuery) {
  bool const wants64 = GetParam();
  auto effect = MakeEffect(wants64);
  Quenvale::CPreset& program = *effect->GetCurrentProgram();
  effect->setParameter(kRevType, program.GetNormalizedFromData(kRevType, AutoType::MakeFloat(7.f)));
  effect->setParameter(kRoomSize, 0.8f);
  effect->setParameter(kDiffusion, 0.2f);
  effect->setParameter(kLoCut, 0.4f);
  float frequencies[2] = {0.f, 0.f};
  ASSERT_TRUE(effect->ExchangeData(kExchangeGetPostEQFreq, frequencies, sizeof frequencies));
  EXPECT_EQ(program.GetData(kLoCut).ConvertToFloat(), frequencies[0]);

  auto reference = SynchronousEngine(program, wants64);
  ReflectionStruct got{}, expected{};
  ASSERT_TRUE(effect->ExchangeData(kExchangeGetReflections, &got, sizeof got));
  reference->get_Reflections(&expected);
  ASSERT_EQ(expected.count, got.count);
  ASSERT_GT(got.storedCount(), 0);
  for (int i = 0; i < got.storedCount(); ++i) {
    EXPECT_EQ(expected.entries[i].timeMs, got.entries[i].timeMs) << i;
    EXPECT_EQ(expected.entries[i].gain, got.entries[i].gain) << i;
  }

  // More values than the hand-over holds between two blocks: they reach the
  // engine all the same.
  std::mt19937 g(3);
  for (int i = 0; i < 5000; ++i) {
    VstInt32 const tag = VstInt32(1 + g() % (kNumHostParameters - 1));
    if (tag != kQuality) effect->setParameter(tag, float(g() % 1000) / 999.f);
  }
  ASSERT_TRUE(effect->ExchangeData(kExchangeGetPostEQFreq, frequencies, sizeof frequencies));
  EXPECT_EQ(program.GetData(kLoCut).ConvertToFloat(), frequencies[0]);
  reference = SynchronousEngine(program, wants64);
  ExpectSameDerivedState(Capture::last().load(), reference.get());
}

INSTANTIATE_TEST_SUITE_P(Precisions, HandOver, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "Engine64" : "Engine32"; });

}  // namespace
