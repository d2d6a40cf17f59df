// The mouse wheel on the editor's window: the parameter of the control under
// the pointer moves to the next multiple of a step of musical size (decibels
// for the levels, hundredths of a second for the decay, whole Hz for the
// frequencies), coarse or fine by the Shift key, which a preference inverts.
#include <cmath>

#include "NRVEditor.h"
#include "NRVEditorWheelSteps.h"
#include "ParameterTable.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;

namespace WheelSteps {

namespace {

float N(double x) { return static_cast<float>(x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5)); }

}  // namespace

// The first switch turns plain into a count w of small units and picks the step s in those units,
// the middle part moves w to a multiple of s, and the last switch converts back. A tag added to
// one switch needs its matching unit in the other. *result stays untouched when the answer is
// false.
bool Step(long tag, float plain, bool coarse, bool up, float* result) {
  float w = 0.f, s = 1.f;
  switch (tag) {
    case kDryLevel:
    case kWetLevel:
      // Hundredths of a decibel: a gain of 0.5 gives -602, which lies below -600 and so takes a
      // coarse step of 100.
      w = N(2000.0 * std::log10(static_cast<double>(plain)));
      if (w >= -600) s = coarse ? 50.f : 1.f;
      else if (w >= -1600) s = coarse ? 100.f : 50.f;
      else s = coarse ? 500.f : 100.f;
      break;
    case kDecay:
      w = N(100.0 * plain);
      if (coarse) s = w >= 1000 ? 100.f : w >= 200 ? 10.f : w >= 50 ? 5.f : 2.f;
      else s = w >= 200 ? 5.f : w >= 50 ? 2.f : 1.f;
      break;
    case kRoomSize:
      // Coarse counts whole units and fine counts tenths, which is why the last switch divides by
      // 10 only for fine.
      w = coarse ? N(plain) : N(10.0 * plain);
      s = coarse ? (w >= 30 ? 2.f : 1.f) : 1.f;
      break;
    case kPredelay:
      w = N(plain);
      if (coarse) s = w >= 100 ? 50.f : w >= 50 ? 10.f : w >= 10 ? 5.f : 1.f;
      else s = w >= 100 ? 10.f : w >= 50 ? 2.f : 1.f;
      break;
    case kHiRatio:
    case kMidRatio:
    case kLoRatio:
      w = N(100.0 * plain);
      if (coarse) s = w >= 50 ? 5.f : 2.f;
      else s = w >= 100 ? 2.f : 1.f;
      break;
    case kCrossLoMid:
    case kCrossMidHi:
    case kLoCut:
    case kHiCut:
      w = N(plain);
      s = w >= 10000 ? 500.f : w >= 1000 ? 100.f : w >= 250 ? 50.f : 10.f;
      if (!coarse) s /= 10.f;
      break;
    case kDiffusion:
    case kDensity:
    case kAttack:
    case kSpread:
    case kRoomWidth:
    case kModulation:
    case kEchoInt:
    case kEchoSize:
      w = N(plain);
      s = coarse ? (tag == kEchoSize ? 10.f : 5.f) : 1.f;
      break;
    default:
      return false;
  }

  // The distance from w back to the multiple nearer zero; fmod keeps the sign of w, hence fabs.
  // With w = -602 and s = 100, r is 2: up gives -600, down gives -700.
  float const r = std::fabs(std::fmod(w, s));
  if (up) {
    if (w >= 0) w = w + (s - r);
    else w = r == 0.f ? w + s : w + r;
  } else {
    if (w >= 0) w = r == 0.f ? w - s : w - r;
    else w = w - (s - r);
  }

  switch (tag) {
    case kDryLevel:
    case kWetLevel: *result = static_cast<float>(std::pow(10.0, w / 2000.0)); break;
    case kDecay:
    case kHiRatio:
    case kMidRatio:
    case kLoRatio: *result = w / 100.f; break;
    case kRoomSize: *result = coarse ? w : w / 10.f; break;
    default: *result = w; break;
  }
  return true;
}

}  // namespace WheelSteps

CControl* NRVEditor::GetCtrlFromPoint(CPoint const& where) {
  if (!frame) return nullptr;
  CView* view = frame->getViewAt(where, true);
  return view && view->isTypeOf("CControl") ? static_cast<CControl*>(view) : nullptr;
}

bool NRVEditor::HandleMouseWheel(CPoint const& where, CMouseWheelAxis const& /*axis*/, float const& distance,
                                 CButtonState const& buttons) {
  bool const up = distance > 0;
  CControl* control = GetCtrlFromPoint(where);
  NRV_vst* fx = getNRVEffect();
  if (!control || !fx) return false;
  long const tag = control->getTag();
  if (tag < 0 || tag > 20 || tag == kRevType) return false;
  bool const shift = (buttons.getButtonState() & kShift) != 0;
  // Without flipShift the bare wheel is coarse and Shift makes it fine; with it the two swap.
  bool const coarse = shift == flipShift;
  float normalized;
  {
    // The lock covers reading the value and normalizing it, and is released before
    // setParameterAutomated is called.
    NRV_vst::CParameterLock lock(*fx);
    Quenvale::CPreset* program = fx->GetCurrentProgram();
    if (!program) return false;
    float stepped;
    if (!WheelSteps::Step(tag, program->GetData(tag).ConvertToFloat(), coarse, up, &stepped)) return false;
    normalized = program->GetNormalizedFromData(tag, AutoType::MakeFloat(stepped));
  }
  fx->setParameterAutomated(tag, normalized);
  return true;
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
