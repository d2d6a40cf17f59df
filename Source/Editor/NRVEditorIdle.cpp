// The editor's periodic step, run by its own timer while the window is open:
// the refreshes other threads left, the parameter-entry panel, the level
// meters about every 75 ms, the welcome text of the info panel during its
// first three seconds, and the toolkit's redraw. And the mouse-observer
// hooks that drive the info panel.
#include "CParameterEdit.h"
#include "CVuMeterAnim.h"
#include "InfoPanel.h"
#include "NRVEditor.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;

namespace {

char const* const cWelcomeMsg[6] = {"Welcome to", "", "Quenvale", "", "R e v e r b !", ""};

constexpr uint64_t kMeterPollInterval = 75;  // milliseconds

}  // namespace

void NRVEditor::idle() {
  if (!editorOpen) return;
  ApplyPendingRefreshes();
  if (currentPage == kPageNone) {
    AEffGUIEditor::idle();
    return;
  }
  uint64_t const now = getTicks();
  if (firstIdle) {
    lastTick = now;
    nextMeterPoll = now;
    firstIdle = false;
  }
  if (parameterEdit) parameterEdit->idle();
  if (now > nextMeterPoll) {
    nextMeterPoll = now + kMeterPollInterval;
    float in = 0.f, out = 0.f;
    if (NRV_vst* fx = getNRVEffect()) fx->getVU(&in, &out);
    if (currentPage == kPageMain) {
      auto* input = static_cast<GUI::CVuMeterAnim*>(mainControls[MAINCONTROLS::kInputMeter]);
      auto* output = static_cast<GUI::CVuMeterAnim*>(mainControls[MAINCONTROLS::kOutputMeter]);
      if (levelMeterEnabled) {
        if (input) input->setValue(in);
        if (output) output->setValue(out);
      }
      if (input) input->onIdle();
      if (output) output->onIdle();
    }
    if (welcomeActive) {
      welcomeRemaining -= static_cast<int64_t>(now - lastTick);
      lastTick = now;
      if (welcomeRemaining <= 0) {
        welcomeActive = false;
      } else if (GUI::CInfoDisplay* panel = GetInfoPanel()) {
        for (int line = 0; line < 6; ++line) panel->SetLine(line, cWelcomeMsg[line], kCenterText);
      }
    }
  }
  AEffGUIEditor::idle();
}

void NRVEditor::onMouseEntered(CView* view, CFrame* /*frame*/) { UpdateDisplayForView(view); }

void NRVEditor::onMouseExited(CView* /*view*/, CFrame* /*frame*/) { ClearDisplay(); }

}  // namespace NRV_Reverb
}  // namespace Quenvale
