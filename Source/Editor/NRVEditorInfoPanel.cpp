// The info panel's texts: what the control under the mouse is, its value with
// unit, and hints (muting, the band decay times, crossovers and ratios).
#include <iomanip>
#include <sstream>

#include "InfoPanel.h"
#include "NRVEditor.h"
#include "ParameterTable.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using Quenvale::CPreset;
using Quenvale::GUI::CInfoDisplay;

namespace {

// Text shorter than width gets leading blanks up to it.
std::string Field(std::string const& text, int width) {
  std::ostringstream s;
  // The width is a minimum: "0.5" in width 4 becomes " 0.5", while longer text passes uncut and
  // pushes the rest of its line to the right.
  s << std::setw(width) << text;
  return s.str();
}

// A band's decay time is the main decay multiplied by that band's ratio: 2.0 and 1.5 give " 3.00"
// plus the decay's label. It reads the program directly, so the caller must hold the parameter
// lock.
std::string BandTime(CPreset const& p, long ratioTag) {
  float const decay = p.GetData(kDecay).ConvertToFloat();
  float const ratio = p.GetData(ratioTag).ConvertToFloat();
  float const time = ratio * decay;
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << std::setw(5) << time << ' ' << p.GetLabel(kDecay);
  return s.str();
}

}  // namespace

CInfoDisplay* NRVEditor::GetInfoPanel() const {
  // The slot may be null, so callers test the result; the cast itself checks nothing.
  return static_cast<CInfoDisplay*>(mainControls[MAINCONTROLS::kInfoPanel]);
}

void NRVEditor::ClearDisplay() {
  // While the welcome text runs, the idle step owns the panel, so leaving a control must not wipe
  // it.
  if (CInfoDisplay* panel = GetInfoPanel())
    if (!welcomeActive) panel->Clear();
}

// Runs when the mouse enters a view and again at the end of valueChanged, so the text follows a
// control while it is being changed.
void NRVEditor::UpdateDisplayForView(CView* view) {
  CInfoDisplay* panel = GetInfoPanel();
  // The type test must come before the cast to CControl below, since the mouse may enter any kind
  // of view.
  if (welcomeActive || !panel || !view || view == panel || !view->isTypeOf("CControl")) return;
  NRV_vst* fx = getNRVEffect();
  if (!fx || !fx->GetCurrentProgram()) return;
  long const tag = static_cast<CControl*>(view)->getTag();
  // The cut fader's handles carry their own parameter tags, so its own tag names no single value;
  // the panel keeps its present text.
  if (tag == kTagCutFader) return;
  if ((tag == kTagFrequencyDisplay && !mainControls[MAINCONTROLS::kFrequencyDisplay]) ||
      (tag == kTagReverbDisplay && !mainControls[MAINCONTROLS::kReverbDisplay]))
    return;

  std::string lines[6];
  {
    NRV_vst::CParameterLock lock(*fx);
    // The program is fetched again because the check above ran outside the lock. The inner block
    // ends the lock before the panel is touched.
    CPreset const* program = fx->GetCurrentProgram();
    if (!program) return;
    CPreset const& p = *program;
    auto text = [&p](long t) { return p.GetDisplayAndLabel(t, " "); };
    switch (tag) {
      case kDryLevel:
      case kWetLevel: {
        // The parameter stores "enabled", so muted is its inverse.
        bool const muted = !p.GetData(tag == kDryLevel ? kDryLevelEnable : kWetLevelEnable).ConvertToBool();
        lines[1] = p.GetName(tag) + (muted ? " [muted]" : "");
        lines[3] = text(tag);
        lines[5] = muted ? "alt-click to unmute" : "alt-click to mute";
        break;
      }
      case kTagCrossoverSlider:
        lines[0] = p.GetName(kCrossLoMid);
        lines[1] = text(kCrossLoMid);
        lines[3] = p.GetName(kCrossMidHi);
        lines[4] = text(kCrossMidHi);
        break;
      case kTagFrequencyDisplay:
        lines[0] = "  Crossover";
        lines[1] = "   Lo-Mid   Mid-Hi";
        lines[2] = "  " + Field(p.GetDisplay(kCrossLoMid) + p.GetLabel(kCrossLoMid), 6) + "  " +
                   Field(p.GetDisplay(kCrossMidHi) + p.GetLabel(kCrossMidHi), 6);
        lines[3] = "Ratio";
        lines[4] = "   Low   Mid   High";
        lines[5] = "    " + p.GetDisplay(kLoRatio) + "  " + Field(p.GetDisplay(kMidRatio), 4) + "   " +
                   Field(p.GetDisplay(kHiRatio), 4);
        break;
      case kTagReverbDisplay:
        lines[0] = " Low Reverb Time";
        lines[1] = BandTime(p, kLoRatio);
        lines[2] = " Mid Reverb Time";
        lines[3] = BandTime(p, kMidRatio);
        lines[4] = " High Reverb Time";
        lines[5] = BandTime(p, kHiRatio);
        break;
      case kTagRoomTypePicture:
        lines[1] = p.GetName(kRevType);
        lines[3] = text(kRevType);
        break;
      case kTagInputMeter:
      case kTagOutputMeter:
        lines[0] = "Left VU:";
        lines[1] = "Input Signal";
        lines[3] = "Right VU:";
        lines[4] = "Output Signal";
        break;
      case kTagPrevRoomType: lines[2] = "Previous Room Type"; break;
      case kTagNextRoomType: lines[2] = "Next Room Type"; break;
      case kTagPrevPreset: lines[2] = "Previous Preset"; break;
      case kTagNextPreset: lines[2] = "Next Preset"; break;
      case kTagPresetName: lines[2] = "Preset Name"; break;
      case kTagPresetMenu: lines[2] = "Preset Handling"; break;
      case kTagQuickSave: lines[2] = "Quick Save"; break;
      default:
        // Tags without a case of their own are looked up as parameter tags.
        lines[1] = p.GetName(tag);
        lines[3] = text(tag);
        break;
    }
  }
  // Empty lines are skipped below, so without this clear they would keep the previous control's
  // text.
  panel->Clear();
  for (int line = 0; line < 6; ++line)
    if (!lines[line].empty()) panel->SetLine(line, lines[line], kCenterText);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
