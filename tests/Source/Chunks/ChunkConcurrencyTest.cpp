// Chunks and the exchange channel under several threads at once: the audio
// thread, host threads that save and restore programs and banks, a host
// automating parameters and switching programs, and the editor asking for
// reflections and cut frequencies. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ChunkTestSupport.h"
#include "ReflectionStruct.h"

using namespace chunktest;
using namespace Quenvale::NRV_Reverb;

namespace {

class ChunkConcurrencyTest : public ChunkFixture {};

#ifdef QV_TSAN_BUILD
constexpr int kRounds = 16;
#else
constexpr int kRounds = 60;
#endif

}  // namespace

TEST_F(ChunkConcurrencyTest, ChunksExchangeAudioAndParametersTogether) {
  auto effect = MakeEffect();
  effect->setSampleRate(44100.f);
  effect->setBlockSize(256);
  effect->resume();

  // Chunks made beforehand by another instance: a program and a bank.
  std::string program, bank;
  {
    auto other = MakeEffect();
    other->setParameter(kDecay, 0.6f);
    other->setParameterSelf(kBitDepth, 1.f);
    other->setProgramName(std::string("From elsewhere"));
    program = ChunkOf(*other, true);
    bank = ChunkOf(*other, false);
  }

  std::atomic<bool> stop{false};
  std::atomic<int> applied{0};
  std::vector<std::thread> threads;

  threads.emplace_back([&] {  // the audio thread
    std::vector<float> l(256, 0.1f), r(256, -0.1f), ol(256), orr(256);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    // A block every millisecond or so, as a host's audio thread runs (a
    // thread that never pauses would starve the waiting host threads).
    while (!stop.load()) {
      effect->processReplacing(in, out, 256);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  threads.emplace_back([&] {  // a host saving and restoring its project: the only getChunk caller
    for (int i = 0; i < kRounds; ++i) {
      bool const isPreset = i % 2 == 0;
      std::string const saved = ChunkOf(*effect, isPreset);
      applied += SetChunkText(*effect, saved, isPreset);
    }
  });
  threads.emplace_back([&] {  // a host restoring chunks of another instance
    for (int i = 0; i < kRounds; ++i) applied += SetChunkText(*effect, i % 3 ? program : bank, i % 3 != 0);
  });
  threads.emplace_back([&] {  // host automation and program changes
    for (int i = 0; i < kRounds * 4; ++i) {
      effect->setParameter(i % 24, float(i % 10) / 10.f);
      if (i % 16 == 0) effect->setProgram((i / 16) % 10);
    }
  });
  threads.emplace_back([&] {  // the editor's display queries
    for (int i = 0; i < kRounds * 2; ++i) {
      ReflectionStruct list;
      list.count = 0;
      EXPECT_TRUE(effect->ExchangeData(kExchangeGetReflections, &list, 328));
      // Whatever the other threads do, the pair is written, low cut first,
      // each within its parameter's range (Lo Cut 20 to 10000 Hz, Hi Cut 200
      // to 20000 Hz).
      float freq[2] = {std::nanf(""), std::nanf("")};
      EXPECT_TRUE(effect->ExchangeData(kExchangeGetPostEQFreq, freq, 8));
      EXPECT_TRUE(freq[0] >= 20.f && freq[0] <= 10000.f) << "low cut " << freq[0];
      EXPECT_TRUE(freq[1] >= 200.f && freq[1] <= 20000.f) << "high cut " << freq[1];
      std::string name = "Editor " + std::to_string(i);
      effect->ExchangeData(kExchangeSetProgramName, &name, 8);
    }
  });

  for (std::size_t i = 1; i < threads.size(); ++i) threads[i].join();
  stop = true;
  threads[0].join();
  EXPECT_EQ(2 * kRounds, applied.load());

  // The effect still answers whole chunks that read back.
  std::string const last = ChunkOf(*effect, false);
  auto fresh = MakeEffect();
  EXPECT_EQ(1, SetChunkText(*fresh, last, false));
}
