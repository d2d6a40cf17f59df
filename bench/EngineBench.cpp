// Cost of the whole engine per second of audio: the realtime factor is the
// number of seconds of stereo audio one second of CPU time computes, at a
// 44.1 kHz host with 512-sample blocks, for each quality and precision, with
// the default parameters and with the heaviest room; beside it, when the
// tests are built, the plain per-sample engine the tests keep as the
// reference (the engine before its block functions were vectorised), so that
// both compare in one run. QV_BENCH_SSE2=1 holds the vector units at SSE2,
// QV_BENCH_AVX2=1 at AVX2.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "Comb.h"
#include "CombBank.h"
#include "FpuTools.h"
#include "ReverbBase.h"
#include "VectorUnits.h"
#ifdef QV_HAVE_REFERENCE_ENGINE
#include "reference/ReferenceEngine.h"
#endif

namespace {

constexpr float kHostRate = 44100.0f;
constexpr long kBlock = 512;
// The host blocks of EngineAtBlock.
constexpr long kHostBlocks[] = {32, 64, 128, 512, 4096};

enum Room { kDefaultRoom = 0, kHeaviestRoom = 1 };

// The effect's starting program, pushed as the effect does.
void PushDefaults(CReverbBase& e) {
  Quenvale::FPU::defaultFloatingPointGuard guard;
  e.set_DryLevel(0.0f);
  e.set_WetLevel(1.0f);
  e.set_Type(0);
  e.set_DecayInSec(1.8f);
  e.set_RoomSize(0.6f);
  e.set_Diffusion(0.7f);
  e.set_Density(0.8f);
  e.set_Attack(0.0f);
  e.set_Spread(0.1f);
  e.set_Predelay(0.0f);
  e.set_Damping(800.0f, 4000.0f, 0.6f, 1.0f, 1.0f);
  e.set_RoomWidth(160.0f / 180.0f);
  e.set_Modulation(0.1f);
  e.set_Echo(0.0f, 400.0f);
  e.set_PostEQFreq(20.0f, 12000.0f);
  e.set_PostEQOnOff(false, true);
  e.set_DryLevelEnable(true);
  e.set_WetLevelEnable(true);
}

// The plain engine, configured as CReverbBase::CreateAndInit configures one.
CReverbBase* MakePlainEngine(int quality, BitDepth_t depth, long block) {
#ifdef QV_HAVE_REFERENCE_ENGINE
  Quenvale::FPU::defaultFloatingPointGuard guard;
  CReverbBase* e = nullptr;
  if (depth == kBitDepth64) {
    e = new qvref::CReverb<double>();
  } else {
    e = new qvref::CReverb<float>();
  }
  e->set_SampleRate(kHostRate);
  e->set_Quality(quality);
  e->set_BlockSize(block);
  return e;
#else
  (void)quality;
  (void)depth;
  return nullptr;
#endif
}

// One engine over blocks of `block` samples.
void RunEngine(benchmark::State& state, int quality, BitDepth_t depth, Room room, bool plain, long block) {
  const char* sse2 = std::getenv("QV_BENCH_SSE2");
  const char* avx2 = std::getenv("QV_BENCH_AVX2");
  if (sse2 && *sse2 == '1') {
    QVDSP::ForceVectorLevelForTesting(QVDSP::VectorLevel::kSSE2);
  } else if (avx2 && *avx2 == '1') {
    QVDSP::ForceVectorLevelForTesting(QVDSP::VectorLevel::kAVX2);
  }
  CReverbBase* engine = nullptr;
  if (plain) {
    engine = MakePlainEngine(quality, depth, block);
    if (!engine) {
      state.SkipWithError("the plain engine comes with the tests");
      return;
    }
  } else if (!CReverbBase::CreateAndInit(&engine, kHostRate, block, quality, depth)) {
    state.SkipWithError("engine creation failed");
    return;
  }
  PushDefaults(*engine);
  if (room == kHeaviestRoom) {
    Quenvale::FPU::defaultFloatingPointGuard guard;
    engine->set_Type(6);  // "open"
    engine->set_RoomSize(0.99f);
    engine->set_Density(1.0f);
  }
  std::mt19937 gen(1);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> inL(block), inR(block), outL(block), outR(block);
  for (long i = 0; i < block; ++i) {
    inL[i] = noise(gen);
    inR[i] = noise(gen);
  }
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  for (int warm = 0; warm < 20; ++warm) engine->DoReverb(in, out, block, true);
  for (auto _ : state) {
    engine->DoReverb(in, out, block, true);
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * block / kHostRate, benchmark::Counter::kIsRate);
  state.SetLabel(std::string(quality == 0 ? "lo" : quality == 1 ? "normal" : "ultra") +
                 (depth == kBitDepth64 ? " 64-bit" : " 32-bit") + (room == kHeaviestRoom ? " open/0.99/1" : " default") +
                 (plain ? " plain" : "") + (block != kBlock ? " @" + std::to_string(block) : std::string()));
  delete engine;
}

void EngineRealtime(benchmark::State& state) {
  RunEngine(state, static_cast<int>(state.range(0)), static_cast<BitDepth_t>(state.range(1)),
            static_cast<Room>(state.range(2)), state.range(3) != 0, kBlock);
}

// The default program at each quality in 32-bit, at each host block: what
// the engine costs per block beside what it costs per sample.
void EngineAtBlock(benchmark::State& state) {
  RunEngine(state, static_cast<int>(state.range(0)), kBitDepth32, kDefaultRoom, false, state.range(1));
}

BENCHMARK(EngineRealtime)
    ->ArgNames({"quality", "bits64", "heavy", "plain"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(EngineAtBlock)
    ->ArgNames({"quality", "block"})
    ->ArgsProduct({{1, 2}, {std::begin(kHostBlocks), std::end(kHostBlocks)}})
    ->Unit(benchmark::kMicrosecond);

// The comb bank of the heaviest room at the highest rate: 68 combs over one
// block of 1115 internal samples, one comb after the other (arg 0) or
// interleaved (arg 1). Reported per comb and sample.
template <typename T>
void CombBank(benchmark::State& state) {
  constexpr int kCombs = 68;
  constexpr long kSamples = 1115;
  const long ringLength = 57600;
  std::vector<T> ring[2] = {std::vector<T>(ringLength, T(0.001)), std::vector<T>(ringLength, T(-0.001))};
  std::vector<std::unique_ptr<CComb<T>>> combs;
  std::vector<T> out[2] = {std::vector<T>(kSamples), std::vector<T>(kSamples)};
  std::vector<QVDSP::CombLane<T>> lanes, scratch(kCombs);
  for (int k = 0; k < kCombs; ++k) {
    auto c = std::make_unique<CComb<T>>(33000);
    c->set_DelayInSamples(2000 + 97 * k);
    c->AttachRing(ring[k & 1].data(), ringLength);
    c->set_InputDelay(0, ring[k & 1].data() + ringLength - 1);
    c->set_3BandDamping(0.7, -0.3, 0.9999, 0.99995, 0.99998);
    lanes.push_back({c.get(), out[(k >> 1) & 1].data()});
    combs.push_back(std::move(c));
  }
  const bool interleaved = state.range(0) != 0;
  for (auto _ : state) {
    if (interleaved) {
      QVDSP::RunCombBank(lanes.data(), kCombs, kSamples, scratch.data());
    } else {
      for (auto& lane : lanes) lane.comb->Do3BandComb(lane.out, kSamples);
    }
    benchmark::DoNotOptimize(out[0].data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCombs * kSamples);
}
BENCHMARK_TEMPLATE(CombBank, float)->ArgName("interleaved")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(CombBank, double)->ArgName("interleaved")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
