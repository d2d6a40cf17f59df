// The whole plug-in through its exported entry, as a host drives it: the
// realtime factor (seconds of audio per second of CPU) at each quality, and
// beside it, in the same run, Debian's `sox reverb` on the same input as a
// reference figure.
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
#include <string>
#include <vector>

#include "VstHost.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;
constexpr int kBlock = 512;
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

void BM_PluginRealtimeFactor(benchmark::State& state) {
  qvhost::VstPlugin plugin(QV_VST_PLUGIN_PATH);
  if (!plugin.ok()) {
    state.SkipWithError(plugin.error().c_str());
    return;
  }
  const int quality = int(state.range(0));
  plugin.setParam(kQualityParameter, float(quality) / 2.f);
  plugin.start(float(kRate), kBlock);
  const Input& in = input();
  std::vector<float> outL(kBlock), outR(kBlock), inL(kBlock), inR(kBlock);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  double cpuSeconds = 0;
  for (auto _ : state) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (size_t pos = 0; pos + kBlock <= in.left.size(); pos += kBlock) {
      std::copy(in.left.begin() + long(pos), in.left.begin() + long(pos + kBlock), inL.begin());
      std::copy(in.right.begin() + long(pos), in.right.begin() + long(pos + kBlock), inR.begin());
      plugin.processReplacing(ins, outs, kBlock);
      benchmark::DoNotOptimize(outL.data());
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    cpuSeconds += double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
  }
  state.counters["realtime_factor"] = double(kSeconds) * double(state.iterations()) / cpuSeconds;
  state.SetLabel(quality == 0 ? "quality lo" : quality == 1 ? "quality normal" : "quality ultra");
}
BENCHMARK(BM_PluginRealtimeFactor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
