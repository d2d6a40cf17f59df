// Per-sample cost of the engine's hot units, float and double. Each benchmark
// processes blocks of kBlock internal samples; items are samples (per channel).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Allpass.h"
#include "BiQuad.h"
#include "Comb.h"
#include "Delay.h"
#include "SampleRateConvert.h"
#include "StereoModDelay.h"

namespace {

// 512 * 96000 / 44100 = 1114.6, rounded up to 1115, so one block here matches one 512-sample host
// block.
constexpr long kBlock = 1115;  // 512 host samples at 44.1 kHz, internal 96 kHz

// Returns n samples of repeatable noise: the fixed seed gives every run and both sample types the
// same sequence, so timings can be compared.
template <typename T>
std::vector<T> Noise(long n) {
  std::vector<T> v(n);
  unsigned s = 12345;
  for (auto& x : v) {
    // Unsigned arithmetic wraps, which the generator relies on. The shift keeps the upper 23 bits,
    // 0 to 8388607; taking off 4194304 and dividing by it gives -1 up to just under 1, and the
    // last factor halves that. The first step leaves s at 87628868, so the shift gives 171150 and
    // x is about -0.48.
    s = s * 1664525u + 1013904223u;
    x = T(int(s >> 9) - (1 << 22)) / T(1 << 22) * T(0.5);
  }
  return v;
}

template <typename T>
void BM_Comb(benchmark::State& state) {
  // comb is given raw pointers into ring below, so ring must keep its size and outlive the comb;
  // being declared first, it is destroyed after it.
  std::vector<T> ring = Noise<T>(26460), out(kBlock, T(0));
  auto comb = std::make_unique<CComb<T>>(33000);
  comb->set_DelayInSamples(1499);
  comb->set_3BandDamping(-0.7, 0.6, 0.99990, 0.99995, 0.99998);
  comb->AttachRing(ring.data(), long(ring.size()));
  comb->set_InputDelay(2998, ring.data() + ring.size() - 1);
  for (auto _ : state) {
    comb->Do3BandComb(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

template <typename T>
void BM_AllpassChain(benchmark::State& state) {
  // Ten allpasses in a row on one channel, as the late chain at full density.
  std::vector<std::unique_ptr<CAllpass<T>>> chain;
  for (int k = 0; k < 10; ++k) {
    chain.push_back(std::make_unique<CAllpass<T>>());
    // Delays run from 100 to 433 samples (100 + 37 * 9), so no two stages share a length.
    chain.back()->set_DelayInSamples(100 + 37 * k);
  }
  std::vector<T> x = Noise<T>(kBlock), buf(kBlock);
  for (auto _ : state) {
    // The chain works in place, so the input is copied back on each pass; otherwise every pass
    // would filter the previous output again. The copy is part of the measured time.
    buf = x;
    for (auto& a : chain) a->DoAllpassReplace(buf.data(), buf.data(), kBlock);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock * 10);
  state.SetLabel("per allpass");
}

template <typename T>
void BM_ModDelay(benchmark::State& state) {
  auto d = std::make_unique<CStereoModDelay<T>>();
  d->delayL = 13000;
  d->delayR = 9700;
  d->depthL = 200;
  d->halfDepthL = 100;
  d->set_Rate(0.19, 0.23);
  d->set_3BandDamping(0.9, -0.9, 0.9999, 0.9999, 0.9999);
  std::vector<T> x = Noise<T>(kBlock), l(kBlock), r(kBlock);
  for (auto _ : state) {
    l = x;
    r = x;
    d->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), kBlock);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel("stereo sample");
}

template <typename T>
void BM_PreDelay(benchmark::State& state) {
  auto d = std::make_unique<CDelay<T>>(110000);
  d->delay = 4410;
  std::vector<T> x = Noise<T>(kBlock);
  for (auto _ : state) {
    d->DoDelay(x.data(), x.data(), kBlock);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

template <typename T>
void BM_ConvertRoundTrip(benchmark::State& state) {
  // 44.1 kHz host, 96 kHz internal: one input and one output converter.
  const long host = 512;
  auto in = std::make_unique<CSampleRateConvert<T>>();
  auto out = std::make_unique<CSampleRateConvert<T>>();
  // Only the 96 kHz ends are set; the host ends stay at the values the constructor gives.
  in->targetRate = out->sourceRate = 96000;
  in->set_AntiAlias();
  out->set_AntiAlias();
  in->set_BlockSize(host, kBlock);
  out->set_BlockSize(kBlock, host);
  in->active = out->active = true;
  std::vector<float> x = Noise<float>(host), y(host, 0.0f);
  // 512 host samples come to 1114.6 internal ones, which is not a whole number; the buffer has 10
  // samples to spare over kBlock.
  std::vector<T> mid(kBlock + 10);
  for (auto _ : state) {
    // The count returned here, not kBlock, goes to the output converter as its input length.
    const long m = in->DoConvertInput(x.data(), mid.data(), host);
    out->DoConvertOutput(mid.data(), y.data(), m, host);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * host);
  state.SetLabel("host sample");
}

template <typename T>
void BM_ConvertDown(benchmark::State& state) {
  // 96 kHz host, 44.1 kHz internal: the filtered input side.
  const long host = 1024, internal = long(host * 44100.0 / 96000.0) + 1;
  auto in = std::make_unique<CSampleRateConvert<T>>();
  in->sourceRate = 96000;
  in->set_AntiAlias();
  // internal is 1024 * 44100 / 96000 = 470.4, cut to 470 and raised by 1 to 471.
  in->set_BlockSize(host, internal);
  in->active = true;
  std::vector<float> x = Noise<float>(host);
  std::vector<T> mid(internal + 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(in->DoConvertInput(x.data(), mid.data(), host));
  }
  state.SetItemsProcessed(state.iterations() * host);
  state.SetLabel("host sample");
}

template <typename T>
void BM_BiQuad(benchmark::State& state) {
  auto f = std::make_unique<CBiQuad<T>>();
  f->period = 1.0 / 96000;
  f->set_TP2(8000, 2.5);
  std::vector<T> x = Noise<T>(kBlock);
  for (auto _ : state) {
    f->DoBiQuad(x.data(), x.data(), kBlock);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

}  // namespace

// Each unit is registered for float and then double, so the two costs appear next to each other in
// the report.
BENCHMARK_TEMPLATE(BM_Comb, float);
BENCHMARK_TEMPLATE(BM_Comb, double);
BENCHMARK_TEMPLATE(BM_AllpassChain, float);
BENCHMARK_TEMPLATE(BM_AllpassChain, double);
BENCHMARK_TEMPLATE(BM_ModDelay, float);
BENCHMARK_TEMPLATE(BM_ModDelay, double);
BENCHMARK_TEMPLATE(BM_PreDelay, float);
BENCHMARK_TEMPLATE(BM_PreDelay, double);
BENCHMARK_TEMPLATE(BM_ConvertRoundTrip, float);
BENCHMARK_TEMPLATE(BM_ConvertRoundTrip, double);
BENCHMARK_TEMPLATE(BM_ConvertDown, float);
BENCHMARK_TEMPLATE(BM_ConvertDown, double);
BENCHMARK_TEMPLATE(BM_BiQuad, float);
BENCHMARK_TEMPLATE(BM_BiQuad, double);

BENCHMARK_MAIN();
