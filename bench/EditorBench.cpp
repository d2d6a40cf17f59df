// What the editor costs a host: making one (once per effect instance, with
// the background image read for the window's size) and opening and closing
// its window (every time the user shows it), on the headless back end.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "NRV_vst.h"

namespace {

VstIntPtr Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct Folders {
  Folders() {
    char templ[] = "/tmp/qv-bench-editor-XXXXXX";
    const char* folder = mkdtemp(templ);
    if (folder) {
      setenv("XDG_CONFIG_HOME", folder, 1);
      setenv("XDG_DATA_DIRS", folder, 1);
      setenv("XDG_DATA_HOME", folder, 1);
    }
  }
};
Folders gFolders;

void BM_MakeEditor(benchmark::State& state) {
  for (auto _ : state) {
    Quenvale::NRV_Reverb::NRVEditor editor(nullptr);
    benchmark::DoNotOptimize(&editor);
  }
}
BENCHMARK(BM_MakeEditor)->Unit(benchmark::kMicrosecond);

void BM_OpenAndCloseWindow(benchmark::State& state) {
  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform scoped(&platform);
  NRV_vst effect(&Host);
  int parent = 0;
  for (auto _ : state) {
    effect.dispatcher(effEditOpen, 0, 0, &parent, 0.f);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.f);
  }
}
BENCHMARK(BM_OpenAndCloseWindow)->Unit(benchmark::kMillisecond);

void BM_DrawWholeWindow(benchmark::State& state) {
  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform scoped(&platform);
  NRV_vst effect(&Host);
  int parent = 0;
  effect.dispatcher(effEditOpen, 0, 0, &parent, 0.f);
  auto* editor = dynamic_cast<Quenvale::NRV_Reverb::NRVEditor*>(effect.getEditor());
  VSTGUI::CFrame* frame = editor->getEditorFrame();
  for (auto _ : state) {
    frame->invalid();
    frame->idle();
  }
  effect.dispatcher(effEditClose, 0, 0, nullptr, 0.f);
}
BENCHMARK(BM_DrawWholeWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
