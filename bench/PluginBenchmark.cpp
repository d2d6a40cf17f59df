// The whole plug-in through its exported entry, as a host drives it: the
// realtime factor (seconds of audio per second of CPU) at each quality and
// at host blocks of 32, 64, 128, 512, 1024 and 4096 frames, and beside it, in
// the same run and on the same input, Dragonfly Room Reverb (Debian's
// dragonfly-reverb-vst, when installed; QV_BENCH_PEER names another VST 2
// plug-in file) and Debian's `sox reverb` as reference figures. With
// QV_BENCH_BASELINE naming another build of this plug-in, that build is
// measured too, so that two builds compare in one run. A summary at the end
// gives each factor and our CPU cost as a share of the peer's, twice: summed
// over all runs, and from each measurement's fastest pass, which a shared
// machine's interference (that only ever slows a pass) disturbs least.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VstHost.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;
// The host block sizes measured; the summary relates each to kReferenceBlock.
constexpr int kBlocks[] = {32, 64, 128, 512, 1024, 4096};
constexpr int kReferenceBlock = 512;
constexpr int kQualityParameter = 21;

// Deterministic stereo material: noise bursts and tones.
struct Input {
  std::vector<float> left, right;
  Input() : left(size_t(kRate) * kSeconds), right(left.size()) {
    uint32_t state = 1u;
    for (size_t i = 0; i < left.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      const double noise = (state >> 8) * (2.0 / 16777216.0) - 1.0;
      const double gate = (i / (kRate / 4)) % 2 ? 0.0 : 1.0;
      const double tone = std::sin(2 * 3.14159265358979 * 440.0 * double(i) / kRate);
      left[i] = float(0.2 * gate * noise + 0.1 * tone);
      right[i] = float(0.2 * gate * noise - 0.1 * tone);
    }
  }
};

const Input& input() {
  static Input in;
  return in;
}

const char* const kQualityNames[3] = {"lo", "normal", "ultra"};

// Seconds of audio and of CPU, summed over every run of one measurement, and
// the factor of its fastest pass.
struct Tally {
  double audio = 0, cpu = 0;
  double best = 0;
  double factor() const { return cpu > 0 ? audio / cpu : 0; }
};
std::map<std::string, Tally>& tallies() {
  static std::map<std::string, Tally> t;
  return t;
}

const char* peerPath() {
  const char* p = std::getenv("QV_BENCH_PEER");
  return p && *p ? p : "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
}

bool readable(const char* path) { return path && access(path, R_OK) == 0; }

// One plug-in started at a quality (< 0: its own settings) and a block size,
// with its buffers: runs whole blocks of the input.
//
// Only processReplacing is timed. As a host's buffers hold what the host has
// just produced, each stretch of up to kStageFrames frames is first copied,
// untimed, into a buffer that stays in the cache, and the plug-in reads its
// blocks from there. Copied inside the timed loop, straight from the 3.5 MB
// input, every short block waited on the main memory for its input, in the
// harness's copy: at 32 frames that was some 8 % of the measured CPU, for
// our plug-in and the peer alike.
struct BlockRun {
  static constexpr size_t kStageFrames = 8192;
  qvhost::VstPlugin& plugin;
  size_t block;
  std::vector<float> stageL, stageR, outL, outR;
  double cpu = 0;  // a caller's sum of slice()
  BlockRun(qvhost::VstPlugin& p, int quality, int blockSize) : plugin(p), block(size_t(blockSize)) {
    if (quality >= 0) plugin.setParam(kQualityParameter, float(quality) / 2.f);
    plugin.start(float(kRate), blockSize);
    const size_t stage = std::max(block, kStageFrames / block * block);
    stageL.resize(stage);
    stageR.resize(stage);
    outL.resize(block);
    outR.resize(block);
  }
  // The whole blocks of `frames` frames from `pos` on; returns their CPU
  // seconds.
  double slice(const Input& in, size_t pos, size_t frames) {
    const size_t blocks = frames / block;
    const size_t perStage = stageL.size() / block;
    float* outs[2] = {outL.data(), outR.data()};
    double seconds = 0;
    for (size_t b = 0; b < blocks;) {
      const size_t count = std::min(perStage, blocks - b);
      const long from = long(pos + b * block), to = from + long(count * block);
      std::copy(in.left.begin() + from, in.left.begin() + to, stageL.begin());
      std::copy(in.right.begin() + from, in.right.begin() + to, stageR.begin());
      timespec t0{}, t1{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
      for (size_t k = 0; k < count; ++k) {
        float* ins[2] = {stageL.data() + k * block, stageR.data() + k * block};
        plugin.processReplacing(ins, outs, VstInt32(block));
        benchmark::DoNotOptimize(outL.data());
      }
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
      seconds += double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
      b += count;
    }
    return seconds;
  }
};

// Runs the input through the plug-in at `path` in blocks of `block` frames
// and records the CPU time under `name`. quality < 0 leaves the plug-in's own
// settings.
void MeasurePlugin(benchmark::State& state, const char* path, const std::string& name, int quality, int block) {
  if (!readable(path)) {
    state.SkipWithError("plug-in not installed");
    return;
  }
  qvhost::VstPlugin plugin(path);
  if (!plugin.ok()) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  BlockRun run(plugin, quality, block);
  const Input& in = input();
  const size_t frames = size_t(block);
  // Whole blocks only: the seconds of audio one pass runs through.
  const double passSeconds = double(in.left.size() / frames * frames) / kRate;
  double cpuSeconds = 0, fastestPass = 0;
  for (auto _ : state) {
    const double pass = run.slice(in, 0, in.left.size());
    cpuSeconds += pass;
    if (fastestPass == 0 || pass < fastestPass) fastestPass = pass;
  }
  state.counters["realtime_factor"] = passSeconds * double(state.iterations()) / cpuSeconds;
  Tally& t = tallies()[name];
  if (fastestPass > 0) t.best = std::max(t.best, passSeconds / fastestPass);
  t.audio += passSeconds * double(state.iterations());
  t.cpu += cpuSeconds;
  state.SetLabel(name);
}

// Names a measurement: "<what> <quality> @<block>".
std::string Name(const std::string& what, int block) { return what + " @" + std::to_string(block); }

void QualityAndBlockArgs(benchmark::internal::Benchmark* b) {
  for (int q = 0; q < 3; ++q)
    for (int block : kBlocks) b->Args({q, block});
}
void BlockArgs(benchmark::internal::Benchmark* b) {
  for (int block : kBlocks) b->Arg(block);
}

void BM_PluginRealtimeFactor(benchmark::State& state) {
  const int quality = int(state.range(0)), block = int(state.range(1));
  MeasurePlugin(state, QV_VST_PLUGIN_PATH, Name(std::string("quality ") + kQualityNames[quality], block), quality,
                block);
}
BENCHMARK(BM_PluginRealtimeFactor)->Apply(QualityAndBlockArgs)->Unit(benchmark::kMillisecond);

// Another build of this plug-in, for a before-and-after comparison.
void BM_BaselineRealtimeFactor(benchmark::State& state) {
  const int quality = int(state.range(0)), block = int(state.range(1));
  const char* path = std::getenv("QV_BENCH_BASELINE");
  if (!path || !*path) {
    state.SkipWithError("QV_BENCH_BASELINE not set");
    return;
  }
  MeasurePlugin(state, path, Name(std::string("baseline quality ") + kQualityNames[quality], block), quality,
                block);
}
BENCHMARK(BM_BaselineRealtimeFactor)->Apply(QualityAndBlockArgs)->Unit(benchmark::kMillisecond);

// The peer, with its own default settings.
void BM_PeerRealtimeFactor(benchmark::State& state) {
  const int block = int(state.range(0));
  MeasurePlugin(state, peerPath(), Name("peer", block), -1, block);
}
BENCHMARK(BM_PeerRealtimeFactor)->Apply(BlockArgs)->Unit(benchmark::kMillisecond);

// Two set-ups through the same input, slice by slice in turn, so that both
// meet the machine in the same state: on a shared machine whose speed swings
// within seconds, the ratio of their CPU times holds where each one's own
// factor does not. One slice is kSliceFrames frames (whole blocks of each).
struct Side {
  const char* path;
  int quality;  // < 0: the plug-in's own settings
  int block;
};
constexpr size_t kSliceFrames = 8192;

// The CPU seconds of each side, summed over every run of one measurement.
struct PairTally {
  double a = 0, b = 0;
  double ratio() const { return b > 0 ? a / b : 0; }
};
std::map<std::string, PairTally>& pairedTallies() {
  static std::map<std::string, PairTally> t;
  return t;
}
// One instance of each side of a pair, made in a chosen order.
struct Couple {
  std::optional<qvhost::VstPlugin> pa, pb;
  std::optional<BlockRun> ra, rb;
};

void MeasurePaired(benchmark::State& state, const std::string& name, const Side& a, const Side& b) {
  for (const Side* side : {&a, &b}) {
    if (!readable(side->path)) {
      state.SkipWithError("plug-in not installed");
      return;
    }
  }
  // Where an instance's memory lies moves its speed at short blocks by a
  // few percent: of two instances of one plug-in file made one after the
  // other, the one made first ran 1 to 4 % apart from the second. So each
  // side runs as two instances, one made before the other side's and one
  // after, and its CPU is theirs together.
  Couple couples[2];
  for (int c = 0; c < 2; ++c) {
    Couple& u = couples[c];
    const bool bFirst = c == 1;
    if (bFirst) u.pb.emplace(b.path);
    u.pa.emplace(a.path);
    if (!bFirst) u.pb.emplace(b.path);
    if (!u.pa->ok() || !u.pb->ok()) {
      state.SkipWithError(!u.pa->ok() ? u.pa->error().c_str() : u.pb->error().c_str());
      return;
    }
    if (bFirst) u.rb.emplace(*u.pb, b.quality, b.block);
    u.ra.emplace(*u.pa, a.quality, a.block);
    if (!bFirst) u.rb.emplace(*u.pb, b.quality, b.block);
  }
  const Input& in = input();
  const size_t slices = in.left.size() / kSliceFrames;
  for (auto _ : state) {
    for (size_t k = 0; k < slices; ++k) {
      // Which couple, and in it which side, goes first changes from slice
      // to slice.
      for (int j = 0; j < 2; ++j) {
        Couple& u = couples[(k + j) % 2];
        BlockRun& first = k % 2 ? *u.rb : *u.ra;
        BlockRun& second = k % 2 ? *u.ra : *u.rb;
        first.cpu += first.slice(in, k * kSliceFrames, kSliceFrames);
        second.cpu += second.slice(in, k * kSliceFrames, kSliceFrames);
      }
    }
  }
  const double cpuA = couples[0].ra->cpu + couples[1].ra->cpu;
  const double cpuB = couples[0].rb->cpu + couples[1].rb->cpu;
  state.counters["cpu_ratio"] = cpuB > 0 ? cpuA / cpuB : 0;
  PairTally& t = pairedTallies()[name];
  t.a += cpuA;
  t.b += cpuB;
  state.SetLabel(name);
}

// Our CPU at each quality and block as a share of the peer's at that block.
void BM_PairedWithPeer(benchmark::State& state) {
  const int quality = int(state.range(0)), block = int(state.range(1));
  MeasurePaired(state, Name(std::string("peer quality ") + kQualityNames[quality], block),
                {QV_VST_PLUGIN_PATH, quality, block}, {peerPath(), -1, block});
}
BENCHMARK(BM_PairedWithPeer)->Apply(QualityAndBlockArgs)->Unit(benchmark::kMillisecond);

// Our CPU at each quality and block relative to ours at kReferenceBlock.
void BM_PairedWithReferenceBlock(benchmark::State& state) {
  const int quality = int(state.range(0)), block = int(state.range(1));
  if (block == kReferenceBlock) {
    state.SkipWithError("the reference block itself");
    return;
  }
  MeasurePaired(state, Name(std::string("block quality ") + kQualityNames[quality], block),
                {QV_VST_PLUGIN_PATH, quality, block}, {QV_VST_PLUGIN_PATH, quality, kReferenceBlock});
}
BENCHMARK(BM_PairedWithReferenceBlock)->Apply(QualityAndBlockArgs)->Unit(benchmark::kMillisecond);

// Our CPU relative to the baseline build's (QV_BENCH_BASELINE), at the same
// quality and block.
void BM_PairedWithBaseline(benchmark::State& state) {
  const int quality = int(state.range(0)), block = int(state.range(1));
  const char* path = std::getenv("QV_BENCH_BASELINE");
  if (!path || !*path) {
    state.SkipWithError("QV_BENCH_BASELINE not set");
    return;
  }
  MeasurePaired(state, Name(std::string("baseline quality ") + kQualityNames[quality], block),
                {QV_VST_PLUGIN_PATH, quality, block}, {path, quality, block});
}
BENCHMARK(BM_PairedWithBaseline)->Apply(QualityAndBlockArgs)->Unit(benchmark::kMillisecond);

std::string writeInputFile() {
  char path[] = "/tmp/qv-bench-XXXXXX.wav";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return {};
  close(fd);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) return {};
  const Input& in = input();
  std::vector<float> frames(in.left.size() * 2);
  for (size_t i = 0; i < in.left.size(); ++i) {
    frames[2 * i] = in.left[i];
    frames[2 * i + 1] = in.right[i];
  }
  sf_writef_float(f, frames.data(), sf_count_t(in.left.size()));
  sf_close(f);
  return path;
}

// CPU seconds of one `sox IN OUT reverb` run, or a negative value when sox
// cannot be run.
double soxCpuSeconds(const std::string& in, const std::string& out) {
  std::vector<std::string> args = {"sox", "-V1", in, out, "reverb"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void BM_SoxReverbReference(benchmark::State& state) {
  const std::string in = writeInputFile();
  const std::string out = in.empty() ? std::string() : in.substr(0, in.size() - 4) + "-out.wav";
  if (in.empty()) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  double cpuSeconds = 0;
  for (auto _ : state) {
    const double s = soxCpuSeconds(in, out);
    if (s < 0) {
      state.SkipWithError("sox could not be run");
      break;
    }
    cpuSeconds += s;
    state.SetIterationTime(s);
  }
  if (cpuSeconds > 0) state.counters["realtime_factor"] = double(kSeconds) * double(state.iterations()) / cpuSeconds;
  std::remove(in.c_str());
  std::remove(out.c_str());
}
BENCHMARK(BM_SoxReverbReference)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The summary: one table per measured build, the realtime factor at each
// quality and block, our CPU as a share of the peer's at the same block, and
// the CPU at each block relative to the CPU at kReferenceBlock; `best` takes
// each measurement's fastest pass in place of the sum over its runs.
void PrintSummary(bool best) {
  const auto& t = tallies();
  if (t.empty()) return;
  auto factor = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : best ? it->second.best : it->second.factor();
  };
  std::printf("\nrealtime factors (seconds of audio per CPU second, %s):\n",
              best ? "each from its fastest pass" : "summed over all runs");
  std::printf("  %-24s", "block (frames)");
  for (int block : kBlocks) std::printf(" %9d", block);
  std::printf("\n");
  auto row = [&](const std::string& label, auto&& cell) {
    std::printf("  %-24s", label.c_str());
    for (int block : kBlocks) {
      const double v = cell(block);
      if (v > 0) {
        std::printf(" %9.2f", v);
      } else {
        std::printf(" %9s", "-");
      }
    }
    std::printf("\n");
  };
  const bool havePeer = factor(Name("peer", kReferenceBlock)) > 0;
  if (havePeer) row("peer", [&](int block) { return factor(Name("peer", block)); });
  for (const char* build : {"", "baseline "}) {
    for (const char* quality : kQualityNames) {
      const std::string what = std::string(build) + "quality " + quality;
      if (factor(Name(what, kReferenceBlock)) <= 0) continue;
      row(what, [&](int block) { return factor(Name(what, block)); });
      if (havePeer) {
        row("  CPU / peer's", [&](int block) {
          const double f = factor(Name(what, block)), p = factor(Name("peer", block));
          return f > 0 && p > 0 ? p / f : 0.0;
        });
      }
      row("  CPU / CPU @" + std::to_string(kReferenceBlock), [&](int block) {
        const double f = factor(Name(what, block)), r = factor(Name(what, kReferenceBlock));
        return f > 0 ? r / f : 0.0;
      });
    }
  }
  if (havePeer) std::printf("  (peer: %s)\n", peerPath());
}

// The paired measurements: CPU ratios of two set-ups run slice by slice in
// turn.
void PrintPairedSummary() {
  const auto& t = pairedTallies();
  if (t.empty()) return;
  std::printf("\nCPU ratios, the two sides alternated slice by slice (%zu frames):\n", kSliceFrames);
  std::printf("  %-24s", "block (frames)");
  for (int block : kBlocks) std::printf(" %9d", block);
  std::printf("\n");
  for (const char* what : {"peer", "block", "baseline"}) {
    for (const char* quality : kQualityNames) {
      const std::string prefix = std::string(what) + " quality " + quality;
      bool any = false;
      for (int block : kBlocks) any = any || t.count(Name(prefix, block));
      if (!any) continue;
      const std::string versus = what[0] == 'p'   ? "peer's"
                                 : what[1] == 'l' ? "CPU @" + std::to_string(kReferenceBlock)
                                                  : "baseline's";
      const std::string label = std::string(quality) + ": CPU / " + versus;
      std::printf("  %-24s", label.c_str());
      for (int block : kBlocks) {
        const auto it = t.find(Name(prefix, block));
        if (it != t.end() && it->second.ratio() > 0) {
          std::printf(" %9.3f", it->second.ratio());
        } else {
          std::printf(" %9s", "-");
        }
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary(false);
  PrintSummary(true);
  PrintPairedSummary();
  return 0;
}
