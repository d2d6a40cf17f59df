// The effect under load: one audio thread calls processReplacing without a
// pause while other threads change parameters, switch programs, swap the
// engine's precision, suspend and resume and read the meters. The audio
// thread must allocate nothing, never wait for the effect's regions or the
// engine's own region, and produce finite output throughout.
//
// The regions are instrumented by linking this test with --wrap for the
// region functions: every region gets a serial number when it is made, and
// the audio thread's enters are recorded by serial. The only waits the audio
// thread may make are on the oscillators' regions: regions it never merely
// tries and that are not made while the effect is constructed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "EffectTestSupport.h"
#include "HeadlessPlatform.h"

using namespace Quenvale::NRV_Reverb;

// ---- region instrumentation

extern "C" {
OSStatus __real__Z21MPEnterCriticalRegionP24OpaqueMPCriticalRegionIDi(MPCriticalRegionID, Duration);
OSStatus __real__Z22MPCreateCriticalRegionPP24OpaqueMPCriticalRegionID(MPCriticalRegionID*);
}

namespace {

struct EnterRecord {
  unsigned long serial;
  bool waits;
};

std::mutex gRegistryMutex;
std::unordered_map<MPCriticalRegionID, unsigned long>* gSerials = nullptr;
unsigned long gNextSerial = 0;
thread_local std::set<unsigned long>* tCreatedHere = nullptr;  // collects while set
thread_local std::vector<EnterRecord>* tRecord = nullptr;       // the audio thread's enters
thread_local std::size_t tRecordCount = 0;
thread_local std::size_t tRecordDropped = 0;

unsigned long SerialOf(MPCriticalRegionID id) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  if (!gSerials) return 0;
  auto it = gSerials->find(id);
  return it == gSerials->end() ? 0 : it->second;
}

}  // namespace

extern "C" OSStatus __wrap__Z22MPCreateCriticalRegionPP24OpaqueMPCriticalRegionID(MPCriticalRegionID* id) {
  OSStatus const status = __real__Z22MPCreateCriticalRegionPP24OpaqueMPCriticalRegionID(id);
  if (status == noErr && id) {
    unsigned long serial;
    {
      std::lock_guard<std::mutex> lock(gRegistryMutex);
      if (!gSerials) gSerials = new std::unordered_map<MPCriticalRegionID, unsigned long>();
      serial = ++gNextSerial;
      (*gSerials)[*id] = serial;  // a reused address gets a new serial
    }
    if (tCreatedHere) tCreatedHere->insert(serial);
  }
  return status;
}

extern "C" OSStatus __wrap__Z21MPEnterCriticalRegionP24OpaqueMPCriticalRegionIDi(MPCriticalRegionID id,
                                                                            Duration timeout) {
  if (tRecord) {
    if (tRecordCount < tRecord->size())
      (*tRecord)[tRecordCount++] = EnterRecord{SerialOf(id), timeout != kDurationImmediate};
    else
      ++tRecordDropped;
  }
  return __real__Z21MPEnterCriticalRegionP24OpaqueMPCriticalRegionIDi(id, timeout);
}

namespace {

TEST(EffectStress, AudioNeverWaitsAllocatesOrBreaksWhileEverythingElseChanges) {
  // Every region made while the effect is built is the effect's own (its two
  // regions, and the preference store's when this is the first effect).
  std::set<unsigned long> effectRegions;
  tCreatedHere = &effectRegions;
  auto effect = std::make_unique<NRV_vst>(&fxtest::Host::callback);
  tCreatedHere = nullptr;
  ASSERT_GE(effectRegions.size(), 2u);
  effect->setBlockSizeAndSampleRate(512, 44100.f);
  effect->resume();

  // The editor's window stays open on this (the user-interface) thread, its
  // timer driven by the run loop, while the audio runs.
  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform scoped(&platform);
  int parent = 0;
  ASSERT_EQ(1, effect->dispatcher(effEditOpen, 0, 0, &parent, 0.f));

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<bool> finite{true};
  std::size_t allocations = 0;
  std::vector<EnterRecord> enters(1u << 20);
  std::size_t enterCount = 0, dropped = 0;

  std::thread audio([&] {
    std::vector<float> l(256), r(256), ol(256), orr(256);
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = sample(noise), r[i] = sample(noise);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    tRecord = &enters;
    {
      qvtest::ScopedAllocationCounter counter;
      while (!stop.load(std::memory_order_relaxed)) {
        effect->processReplacing(in, out, 256);
        for (std::size_t i = 0; i < 256; ++i)
          if (!std::isfinite(ol[i]) || !std::isfinite(orr[i])) finite.store(false);
        blocks.fetch_add(1, std::memory_order_relaxed);
      }
      allocations = counter.count();
    }
    tRecord = nullptr;
    enterCount = tRecordCount;
    dropped = tRecordDropped;
  });

  auto forAWhile = [&](auto step) {
    return std::thread([&, step]() mutable {
      std::minstd_rand random(std::hash<std::thread::id>()(std::this_thread::get_id()) & 0xFFFF);
      while (!stop.load(std::memory_order_relaxed)) {
        step(random);
        std::this_thread::yield();
      }
    });
  };
  std::vector<std::thread> others;
  others.push_back(forAWhile([&](std::minstd_rand& random) {  // host automation
    std::uniform_real_distribution<float> value(0.f, 1.f);
    effect->setParameter(VstInt32(random() % 24), value(random));
  }));
  others.push_back(forAWhile([&](std::minstd_rand& random) {  // the editor's edits and reads
    std::uniform_real_distribution<float> value(0.f, 1.f);
    effect->setParameterAutomated(VstInt32(random() % 24), value(random));
    char text[256];
    effect->getParameterDisplay(VstInt32(random() % 24), text);
    float in, out;
    effect->getVU(&in, &out);
  }));
  others.push_back(forAWhile([&](std::minstd_rand& random) {  // programs
    effect->setProgram(VstInt32(random() % 10));
    effect->setProgramName(std::string("program ") + std::to_string(random() % 100));
    char name[256];
    effect->getProgramNameIndexed(0, VstInt32(random() % 10), name);
    effect->getProgramName(name);
  }));
  others.push_back(forAWhile([&](std::minstd_rand& random) {  // precision
    effect->setParameterSelf(kBitDepth, float(random() % 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  others.push_back(forAWhile([&](std::minstd_rand& random) {  // the host's lifecycle
    effect->suspend();
    effect->setBlockSize(random() % 2 ? 128 : 512);
    effect->setSampleRate(random() % 2 ? 44100.f : 48000.f);
    effect->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }));

  // Bounded in time: runs for a fixed while, then everything stops.
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end && blocks.load() < 200000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform.getRunLoop().advance(20);
  }
  stop.store(true);
  audio.join();
  for (auto& t : others) t.join();
  effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f);

  EXPECT_GT(blocks.load(), 10);
  EXPECT_TRUE(finite.load());
  EXPECT_EQ(0u, allocations);
  EXPECT_EQ(0u, dropped);

  // What the audio thread tried: the effect's engine region and the engines' own.
  std::set<unsigned long> tried;
  for (std::size_t i = 0; i < enterCount; ++i)
    if (!enters[i].waits) tried.insert(enters[i].serial);
  EXPECT_FALSE(tried.empty());
  unsigned long waitsOnEffect = 0, waitsOnTried = 0, unknown = 0;
  for (std::size_t i = 0; i < enterCount; ++i) {
    if (enters[i].serial == 0) ++unknown;
    if (!enters[i].waits) continue;
    waitsOnEffect += effectRegions.count(enters[i].serial);
    waitsOnTried += tried.count(enters[i].serial);
  }
  EXPECT_EQ(0u, unknown);
  EXPECT_EQ(0u, waitsOnEffect) << "the audio thread waited for one of the effect's regions";
  EXPECT_EQ(0u, waitsOnTried) << "the audio thread waited for a region it otherwise only tries";

  // The effect still works afterwards: with a fresh effect's settings and the
  // dry signal off, an impulse comes out as a reverb tail, not as silence nor
  // as the impulse passed through.
  {
    NRV_vst fresh(&fxtest::Host::callback);
    for (VstInt32 tag = 0; tag < 24; ++tag) effect->setParameter(tag, fresh.getParameter(tag));
  }
  effect->setParameter(kDryLevelEnable, 0.f);
  effect->setParameterSelf(kBitDepth, 0.f);
  effect->resume();
  std::vector<float> l(256, 0.f), r(256, 0.f), ol(256), orr(256);
  l[0] = r[0] = 1.f;
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  double tail = 0;  // energy of both channels after the impulse's own sample
  for (int block = 0; block < 40; ++block) {
    effect->processReplacing(in, out, 256);
    for (std::size_t i = 0; i < 256; ++i) {
      ASSERT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i])) << "block " << block << " sample " << i;
      if (block > 0 || i > 0) tail += double(ol[i]) * ol[i] + double(orr[i]) * orr[i];
    }
    l[0] = r[0] = 0.f;
  }
  EXPECT_GT(tail, 1e-3) << "the reverb is silent after the stress";
}

}  // namespace
