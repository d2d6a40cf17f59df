#include "StereoModDelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "Multiprocessing.h"

namespace {

// One thread runs the delay, another sets rates: the handoff of the pending
// rate goes through the oscillators' regions only (checked under TSan), and
// the audio thread waits for a region only when a change is pending.
TEST(FastSinConcurrency, PendingRateHandoffIsRaceFree) {
  auto d = std::make_unique<CStereoModDelay<float>>();
  d->delayL = 3000;
  d->delayR = 4000;
  d->set_3BandDamping(0.9, -0.9, 0.9999, 0.9999, 0.9999);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  MPThreadRegionStats audioStats;
  std::thread audio([&] {
    MPResetThreadRegionStats();
    std::vector<float> l(256), r(256);
    while (!stop.load()) {
      for (int i = 0; i < 256; ++i) l[i] = r[i] = float((i % 32) - 16) / 16.0f;
      d->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), 256);
      blocks.fetch_add(1);
    }
    audioStats = MPGetThreadRegionStats();
  });
  const int changes = 2000;
  for (int k = 0; k < changes; ++k) {
    d->set_Rate((k % 100) / 100.0, ((k * 7) % 100) / 100.0);
    if (k % 50 == 0) std::this_thread::yield();
  }
  d->set_Rate(0.25, 0.75);
  while (blocks.load() < 50) std::this_thread::yield();
  const long seen = blocks.load();
  while (blocks.load() < seen + 2) std::this_thread::yield();
  stop = true;
  audio.join();
  // The last change reached the audio thread.
  EXPECT_FALSE(d->oscL.pending);
  EXPECT_FALSE(d->oscR.pending);
  EXPECT_NEAR(2 * M_PI * d->oscL.frequency / d->oscL.sampleRate, d->oscL.omega, 1e-15);
  EXPECT_NEAR(2 * M_PI * d->oscR.frequency / d->oscR.sampleRate, d->oscR.omega, 1e-15);
  EXPECT_FLOAT_EQ(float(44100.0 / d->periodL), float(d->oscL.frequency));
  // The audio thread only waits inside Update, at most once per change seen.
  EXPECT_EQ(0u, audioStats.tries);
  EXPECT_LE(audioStats.waitingEnters, 2u * (changes + 1));
  EXPECT_GE(audioStats.waitingEnters, 2u);
}

TEST(FastSinConcurrency, BlockWithoutPendingChangeTakesNoRegionAndAllocatesNothing) {
  auto d = std::make_unique<CStereoModDelay<double>>();
  d->delayL = 100;
  d->delayR = 200;
  std::vector<double> l(512, 0.5), r(512, -0.5);
  d->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), 512);  // takes the pending start
  MPResetThreadRegionStats();
  qvtest::ScopedAllocationCounter counter;
  d->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), 512);
  EXPECT_EQ(0u, MPGetThreadRegionStats().waitingEnters);
  d->set_Rate(0.5, 0.5);
  MPResetThreadRegionStats();
  d->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), 512);
  EXPECT_EQ(2u, MPGetThreadRegionStats().waitingEnters);
  EXPECT_EQ(0u, counter.count());
}

}  // namespace
