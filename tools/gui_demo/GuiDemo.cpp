// Renders the editor's two pages into PNG files, for a person to look at:
//   gui_demo [output folder]
// writes main-page.png, setup-page.png and entry-panel.png (the parameter-
// entry panel for the decay; the current folder by default).
// The editor runs on the toolkit's headless back end with a throw-away
// preference folder, so nothing of the user's settings is read or changed.
// With QV_EDITOR_IMAGES naming a folder of "bmp%05d.png" files, those
// images are drawn instead of the compiled ones.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <boost/filesystem.hpp>

#include "CParameterEdit.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "NRV_vst.h"
#include "ParameterTable.h"

namespace {

VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

bool Render(VSTGUI::CFrame* frame, const std::string& path) {
  frame->idle();
  VSTGUI::HeadlessFrame* surface = VSTGUI::HeadlessPlatform::getHeadlessFrame(frame);
  if (!surface || !surface->writePNG(path)) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using Quenvale::NRV_Reverb::NRVEditor;
  const std::string folder = argc > 1 ? argv[1] : ".";
  boost::system::error_code made;
  boost::filesystem::create_directories(folder, made);

  char templ[] = "/tmp/qv_gui_demo_XXXXXX";
  const char* config = mkdtemp(templ);
  if (!config) return 1;
  setenv("XDG_CONFIG_HOME", config, 1);
  setenv("XDG_DATA_DIRS", config, 1);
  setenv("XDG_DATA_HOME", config, 1);

  int result = 1;
  {
    NRV_vst effect(&HostCallback);
    auto* editor = dynamic_cast<NRVEditor*>(effect.getEditor());
    int parent = 0;
    if (editor && editor->open(&parent)) {
      VSTGUI::CFrame* frame = editor->getEditorFrame();
      bool ok = Render(frame, folder + "/main-page.png");
      editor->ClosePage();
      editor->OpenPage(Quenvale::NRV_Reverb::kPageSetup);
      ok = Render(frame, folder + "/setup-page.png") && ok;
      editor->ControlDoubleClick(nullptr, Quenvale::NRV_Reverb::kDecay);
      if (Quenvale::NRV_Reverb::CParameterEdit* panel = editor->getParameterEdit())
        ok = Render(panel->getFrame(), folder + "/entry-panel.png") && ok;
      editor->close();
      result = ok ? 0 : 1;
    } else {
      std::fprintf(stderr, "the editor did not open\n");
    }
  }
  boost::system::error_code error;
  boost::filesystem::remove_all(config, error);
  return result;
}
