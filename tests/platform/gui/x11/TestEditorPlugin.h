// A small effect with a toolkit editor for the window back end's tests: a
// knob (parameter 0), a horizontal slider (parameter 1), an option menu
// with a submenu (parameter 2), a text field for the program name and a
// probe view that logs the input reaching it. The same code is built into
// a plug-in module (opened by the X11 test host) and into the test itself
// (rendered headless, for the pixel comparison).
#pragma once

#include <string>

#include "AEffGUIEditor.h"
#include "audioeffectx.h"

namespace x11test {

constexpr int kEditorWidth = 320;
constexpr int kEditorHeight = 200;
// Where the controls sit (frame coordinates).
constexpr int kKnobLeft = 20, kKnobTop = 20, kKnobSize = 60;
constexpr int kSliderLeft = 100, kSliderTop = 30, kSliderRight = 300, kSliderBottom = 50;
constexpr int kMenuLeft = 100, kMenuTop = 70, kMenuRight = 200, kMenuBottom = 90;
constexpr int kTextLeft = 100, kTextTop = 110, kTextRight = 300, kTextBottom = 130;
constexpr int kPanelWidth = 150, kPanelHeight = 100;
constexpr int kProbeLeft = 20, kProbeTop = 140, kProbeRight = 300, kProbeBottom = 190;

class TestEffect : public AudioEffectX {
 public:
  explicit TestEffect(audioMasterCallback master);
  ~TestEffect() override;
  void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;

 private:
  float params_[3] = {0.25f, 0.5f, 0.f};
  char name_[25] = "Init";
};

// The input log of the probe view and the menu choices, one line each.
std::string& EditorLog();

}  // namespace x11test
