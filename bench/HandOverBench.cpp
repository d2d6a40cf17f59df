// What the parameter road costs, measured through the deliverable's exported
// entry as a host drives it (44.1 kHz, the default program at "normal", 64-frame
// blocks):
// - setParameter on the calling thread, by parameter (median and largest of
//   many calls alternating between two values, while no audio runs);
// - the audio thread's block when every parameter but quality changed before it
//   (23 setParameter calls, then the block, on one thread), with the 32-bit and
//   the 64-bit engine: the calls, the block after them (which applies them), and
//   both, against the block's 1451 us budget;
// - effSetProgram and effSetChunk on their own thread (median, largest), and
//   the block that follows each;
// - pass-through blocks while a host thread automates every parameter (the
//   dry level is at -oo, so a block whose output equals its input is one).
// QV_BENCH_PLUGIN names another build of the plug-in file to measure instead.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VstHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kRate = 44100.f;
constexpr int kBlock = 64;
constexpr int kQuality = 21;
constexpr int kDryLevel = 0;
constexpr double kBudgetUs = 1e6 * kBlock / kRate;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double at(double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
  }
  double max() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

struct Audio {
  std::vector<float> inL, inR, outL, outR;
  unsigned state = 1u;
  Audio() : inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock) {}
  void fill() {
    for (int i = 0; i < kBlock; ++i) {
      state = state * 1664525u + 1013904223u;
      inL[i] = float((state >> 8) * (0.4 / 16777216.0) - 0.2);
      inR[i] = -inL[i];
    }
  }
  // Processes one block; true when the output is the input (a pass-through).
  bool run(qvhost::VstPlugin& p) {
    fill();
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    p.processReplacing(in, out, kBlock);
    return std::memcmp(inL.data(), outL.data(), sizeof(float) * kBlock) == 0 &&
           std::memcmp(inR.data(), outR.data(), sizeof(float) * kBlock) == 0;
  }
};

// A slow sweep of every parameter but quality, one value per block.
float Sweep(int tag, long block) {
  double const phase = 0.003 * double(block) + 0.37 * tag;
  return float(0.5 + 0.45 * std::sin(phase));
}

void Start(qvhost::VstPlugin& p) {
  p.start(kRate, kBlock);
  p.setParam(kDryLevel, 0.f);
}

// The 64-bit engine, through a program chunk whose BitDepth is 1.
void SetBitDepth64(qvhost::VstPlugin& p) {
  void* data = nullptr;
  VstIntPtr const size = p.dispatch(effGetChunk, 1, 0, &data);
  std::string chunk(static_cast<char*>(data), size_t(size));
  std::string const from = "<BitDepth Value=\"0\"", to = "<BitDepth Value=\"1\"";
  size_t const at = chunk.find(from);
  if (at == std::string::npos) {
    std::fprintf(stderr, "no BitDepth in the program chunk\n");
    return;
  }
  chunk.replace(at, from.size(), to);
  p.dispatch(effSetChunk, 1, VstIntPtr(chunk.size()), &chunk[0]);
}

}  // namespace

int main() {
  char const* path = std::getenv("QV_BENCH_PLUGIN");
  std::string const file = path && *path ? path : QV_VST_PLUGIN_PATH;
  std::printf("plug-in: %s\nblock %d frames at %.0f Hz, budget %.0f us\n\n", file.c_str(), kBlock, kRate,
              kBudgetUs);

  {  // setParameter by parameter, no audio running
    qvhost::VstPlugin p(file);
    if (!p.ok()) {
      std::fprintf(stderr, "%s\n", p.error().c_str());
      return 1;
    }
    Start(p);
    Audio audio;
    std::printf("setParameter on the calling thread (us): parameter, median, max\n");
    for (int tag = 0; tag < p.numParams(); ++tag) {
      if (tag == kQuality) continue;
      Stats s;
      float const base = p.getParam(tag);
      for (int i = 0; i < 400; ++i) {
        float const v = (i & 1) ? base : std::fmod(base + 0.31f, 1.f);
        auto const t0 = Clock::now();
        p.setParam(tag, v);
        s.add(Us(Clock::now() - t0));
        if (i % 8 == 7) audio.run(p);  // let handed-over values reach the engine
      }
      std::printf("  %-16s %8.2f %9.1f\n", p.paramName(tag).c_str(), s.at(0.5), s.max());
    }
  }

  for (int bits : {32, 64}) {  // every parameter but quality before each block, on the audio thread
    qvhost::VstPlugin p(file);
    Start(p);
    if (bits == 64) SetBitDepth64(p);
    Audio audio;
    Stats plain, calls, block, both;
    long overHalf = 0;
    for (long b = 0; b < 500; ++b) {
      auto const t0 = Clock::now();
      audio.run(p);
      plain.add(Us(Clock::now() - t0));
    }
    for (long b = 0; b < 3000; ++b) {
      auto const t0 = Clock::now();
      for (int tag = 0; tag < p.numParams(); ++tag)
        if (tag != kQuality) p.setParam(tag, Sweep(tag, b));
      auto const t1 = Clock::now();
      audio.run(p);
      auto const t2 = Clock::now();
      calls.add(Us(t1 - t0));
      block.add(Us(t2 - t1));
      both.add(Us(t2 - t0));
      overHalf += Us(t2 - t0) > kBudgetUs / 2;
    }
    std::printf("\n%d-bit engine, 23 setParameter calls before each block, all on the audio thread (us):\n"
                "  the calls: median %.1f, max %.1f; the block after them: median %.1f, p99 %.1f, max %.1f\n"
                "  (a block without changes: median %.1f); calls and block: median %.1f, p99 %.1f, max %.1f;\n"
                "  blocks over half the budget: %ld of 3000\n",
                bits, calls.at(0.5), calls.max(), block.at(0.5), block.at(0.99), block.max(), plain.at(0.5),
                both.at(0.5), both.at(0.99), both.max(), overHalf);
  }

  {  // a host thread automates; the audio thread runs blocks
    qvhost::VstPlugin p(file);
    Start(p);
    Audio audio;
    std::atomic<bool> stop{false};
    std::atomic<long> sets{0};
    std::thread host([&] {
      long b = 0;
      while (!stop.load()) {
        for (int tag = 0; tag < p.numParams(); ++tag)
          if (tag != kQuality) p.setParam(tag, Sweep(tag, b));
        sets.fetch_add(1);
        ++b;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
    Stats blocks;
    long dry = 0;
    long const n = 6000;
    for (long b = 0; b < n; ++b) {
      auto const t0 = Clock::now();
      dry += audio.run(p);
      blocks.add(Us(Clock::now() - t0));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    host.join();
    std::printf("host-thread automation (%ld rounds of 23 values): pass-through blocks %ld of %ld; "
                "block median %.1f us, p99 %.1f, max %.1f\n",
                sets.load(), dry, n, blocks.at(0.5), blocks.at(0.99), blocks.max());
  }

  {  // effSetProgram and effSetChunk on the calling thread
    qvhost::VstPlugin p(file);
    Start(p);
    Audio audio;
    // Programs that differ (decay, room type, size), all at the same quality.
    for (int k = 0; k < 10; ++k) {
      p.dispatch(effSetProgram, 0, k);
      p.setParam(2, float(k) / 12.f);
      p.setParam(3, 0.1f + 0.08f * float(k));
      p.setParam(4, 0.9f - 0.08f * float(k));
    }
    void* data = nullptr;
    VstIntPtr const size = p.dispatch(effGetChunk, 1, 0, &data);
    std::string const chunk(static_cast<char*>(data), size_t(size));
    Stats program, programBlock, setChunk, chunkBlock;
    for (int i = 0; i < 400; ++i) {
      auto t0 = Clock::now();
      p.dispatch(effSetProgram, 0, i % 10);
      program.add(Us(Clock::now() - t0));
      t0 = Clock::now();
      audio.run(p);
      programBlock.add(Us(Clock::now() - t0));
      std::string copy = chunk;
      t0 = Clock::now();
      p.dispatch(effSetChunk, 1, VstIntPtr(copy.size()), &copy[0]);
      setChunk.add(Us(Clock::now() - t0));
      t0 = Clock::now();
      audio.run(p);
      chunkBlock.add(Us(Clock::now() - t0));
    }
    std::printf("\neffSetProgram: median %.1f us, max %.1f; the block after it: median %.1f, max %.1f\n",
                program.at(0.5), program.max(), programBlock.at(0.5), programBlock.max());
    std::printf("effSetChunk (program, %zu bytes): median %.1f us, max %.1f; the block after it: median "
                "%.1f, max %.1f\n",
                chunk.size(), setChunk.at(0.5), setChunk.max(), chunkBlock.at(0.5), chunkBlock.max());
  }
  return 0;
}
