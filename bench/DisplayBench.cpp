// The cost of drawing the two displays at the editor's sizes: a plain redraw
// (geometry cached) and a redraw after a setter made the geometry stale.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "CDrawContext.h"
#include "CFreqDisplay.h"
#include "CReverbDisplay.h"
#include "GUIScalingPolicys.h"
#include "ReflectionStruct.h"

namespace {

using namespace VSTGUI;
using Quenvale::GUI::CFreqDisplay;
using Quenvale::GUI::CReverbDisplay;

// An image surface in memory with a context drawing to it. Members are initialised in declaration
// order, so surface has to stay declared before context, which is constructed from it.
struct Surface {
  explicit Surface(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), context(surface) {}
  ~Surface() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
  CDrawContext context;
};

// The lengths of both arrays are passed by hand to the display constructors, as 5 and 3, and have
// to change together with them.
const int kFreqTags[5] = {12, 11, 10, 13, 14};
const int kReverbTags[3] = {3, 7, 9};

// Limits go in before values, and the values lie inside them: 800 between 20 and 5500, 4000
// between 200 and 16000, the ratios between 0.05 and 5. The caller gives the display back with
// forget().
CFreqDisplay* MakeFreqDisplay(const Quenvale::CVstScalingBase<float>* freq,
                              const Quenvale::CVstScalingBase<float>* ratio) {
  auto* d = new CFreqDisplay(CRect(0, 0, 289, 93), nullptr, 146, 5, kFreqTags, nullptr, 2.f, 15.f, 20000.f, 0.03f,
                             5.5f, 0.1f, freq, ratio);
  d->SetPostEqFreq(80.f, 9000.f);
  d->SetLoCutOnOff(true);
  d->SetHiCutOnOff(true);
  d->SetCrossFreqMax(5500.f, 16000.f);
  d->SetCrossFreqMin(20.f, 200.f);
  d->SetRatioMin(0.05f, 0.05f, 0.05f);
  d->SetRatioMax(5.f, 5.f, 5.f);
  d->SetCrossFreq(800.f, 4000.f);
  d->SetRatio(1.4f, 1.f, 0.6f);
  return d;
}

CReverbDisplay* MakeReverbDisplay(const Quenvale::CVstScalingBase<float>* time) {
  auto* d = new CReverbDisplay(CRect(0, 0, 289, 99), nullptr, 147, 3, kReverbTags, 0.f, 20.f, nullptr, time);
  d->InitReverbTime(2.5f, 0.2f, 45.2f, 1.8f);
  d->InitPredelay(20.f, 0.f, 1000.f, 0.f);
  d->SetAttack(0.3f);
  d->SetEchoInt(0.4f);
  d->SetEchoSize(0.5f);
  d->SetSpread(0.1f);
  d->SetDensity(0.8f);
  d->SetRatios(1.4f, 1.f, 0.6f);
  d->SetReverbTime(2.5f);
  Quenvale::NRV_Reverb::ReflectionStruct list{};
  list.count = 0;
  // Forty entries: the first argument rises from 3 to 84.9, the second falls from 0.7 to about
  // 0.1.
  for (int i = 0; i < 40; ++i) list.append(3.f + 2.1f * float(i), 0.7f / (1.f + 0.15f * float(i)));
  d->SetReflections(list);
  return d;
}

void BM_FreqDisplayDraw(benchmark::State& state) {
  Quenvale::NRV_Reverb::GUISCALINGPOLICYS scalings;
  scalings.Create();
  CFreqDisplay* d = MakeFreqDisplay(scalings[scalings.kFrequency], scalings[scalings.kRatio]);
  Surface s(289, 93);
  const bool stale = state.range(0) != 0;
  float lo = 80.f;
  for (auto _ : state) {
    // Counts 81, 82 and so on up to 400, then starts again at 80, so no call repeats the frequency
    // of the one before.
    if (stale) d->SetPostEqFreq(lo = lo < 400.f ? lo + 1.f : 80.f, 9000.f);
    d->draw(&s.context);
    // Makes the compiler treat memory as read here, so that it cannot drop the drawing's writes as
    // unused.
    benchmark::ClobberMemory();
  }
  // The display was given pointers taken from scalings, so it is released before they are
  // destroyed.
  d->forget();
  scalings.Destroy();
}
// Registers two runs, staleCurve 0 for the plain redraw and 1 for the redraw after a setter call.
BENCHMARK(BM_FreqDisplayDraw)->ArgName("staleCurve")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReverbDisplayDraw(benchmark::State& state) {
  Quenvale::NRV_Reverb::GUISCALINGPOLICYS scalings;
  scalings.Create();
  CReverbDisplay* d = MakeReverbDisplay(scalings[scalings.kTime]);
  Surface s(289, 99);
  const bool stale = state.range(0) != 0;
  float decay = 2.5f;
  for (auto _ : state) {
    if (stale) {
      // Goes up by 0.01 from 2.5 to about 6 and then starts over, some 350 steps, so the time
      // differs at each draw. The setter calls are part of the measured time.
      d->SetReverbTime(decay = decay < 6.f ? decay + 0.01f : 2.5f);
      d->SetPredelay(20.f);
    }
    d->draw(&s.context);
    benchmark::ClobberMemory();
  }
  d->forget();
  scalings.Destroy();
}
BENCHMARK(BM_ReverbDisplayDraw)->ArgName("staleGeometry")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
