// The engine under two threads: the audio thread's block function against
// setters, quality, rate and block-size changes on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Reverb.h"
#include "ReverbTestSupport.h"

namespace {

// Runs DoReverb on one thread while another calls setters that reshape the same engine, and checks
// that the output stays finite. A second test has two threads change engines of their own and
// compares the delays with those of an engine set up alone. The plain bool finite needs no atomic:
// the audio thread alone writes it, and the main thread reads it after join.
template <typename T>
void AudioAgainstSetters() {
  auto e = qvtest::MakeEngine<T>(44100.0f, 256, 1);
  e->set_DryLevel(0.5f);
  std::atomic<bool> stop{false};
  std::atomic<long> processed{0};
  bool finite = true;
  std::thread audio([&] {
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    long count = 0;
    // At least 50 blocks run even if the setter rounds finish first, which the last expectation
    // relies on.
    while (!stop.load(std::memory_order_relaxed) || count < 50) {
      for (int i = 0; i < 256; ++i) {
        // The impulse position counts across blocks: 0, 97 and 194 in block 0, then 35 in block 1
        // (sample 291).
        inL[i] = (count * 256 + i) % 97 == 0 ? 1.0f : 0.0f;
        inR[i] = inL[i] * 0.5f;
      }
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      // Odd blocks add to the output of the even block before them, and the next even block
      // replaces it, so sums cannot pile up.
      e->DoReverb(in, out, 256, (count & 1) == 0);
      for (int i = 0; i < 256; ++i) finite = finite && std::isfinite(outL[i]) && std::isfinite(outR[i]);
      ++count;
      processed.store(count, std::memory_order_relaxed);
    }
  });
  for (int round = 0; round < 12; ++round) {
    e->set_RoomSize(0.1f * round / 1.5f);
    e->set_Density(1.0f - 0.08f * round);
    e->set_DecayInSec(0.5f + round);
    e->set_Damping(500.0f + 100 * round, 4000.0f, 0.6f, 1.0f, 1.2f);
    e->set_Modulation(0.1f * round);
    e->set_Echo(0.05f * round, 100.0f + 50 * round);
    e->set_Spread(0.08f * round);
    e->set_RoomWidth(0.08f * round);
    e->set_Attack(0.05f * round);
    e->set_Predelay(10.0f * round);
    e->set_PostEQFreq(20.0f + round, 12000.0f);
    e->set_PostEQOnOff(round & 1, round & 2);
    e->set_Type(round);
    e->set_Quality(round % 3);
    if (round % 4 == 3) e->set_SampleRate(round % 8 == 3 ? 48000.0f : 44100.0f);
    // Round 4 sets 512 and round 9 sets 256, so the audio thread's 256-frame blocks always fit.
    if (round % 5 == 4) e->set_BlockSize(round % 2 ? 256 : 512);
    e->suspend();
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(finite);
  EXPECT_GE(processed.load(), 50);
}

TEST(ReverbConcurrency, FloatEngineBlocksAgainstSetters) { AudioAgainstSetters<float>(); }
TEST(ReverbConcurrency, DoubleEngineBlocksAgainstSetters) { AudioAgainstSetters<double>(); }

TEST(ReverbConcurrency, EnginesOnTwoThreadsDrawTheirOwnDelays) {
  auto delaysOf = [](CReverb<float>& e) {
    std::vector<int> d;
    for (int k = 0; k < 2 * e.combPairs; ++k) d.push_back(e.comb[k]->get_Delay());
    for (int k = 0; k < 2 * e.allpassPairs; ++k) d.push_back(e.allpass[k]->delay);
    return d;
  };
  CReverb<float> alone;
  alone.set_RoomWidth(0.95f);
  alone.set_RoomSize(0.7f);
  alone.set_Density(0.9f);
  const std::vector<int> expected = delaysOf(alone);
  std::atomic<int> mismatches{0};
  auto worker = [&] {
    CReverb<float> e;
    for (int i = 0; i < 40; ++i) {
      e.set_RoomWidth(0.95f);
      e.set_RoomSize(0.7f);
      e.set_Density(0.9f);
      if (delaysOf(e) != expected) ++mismatches;
      // Moves the size away, so the next pass has to derive the expected delays anew.
      e.set_RoomSize(0.2f);
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
