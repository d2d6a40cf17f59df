/*
 * Finds rows of kParameterViews and converts values between the program and the controls. A caller
 * looks up a row by slot, by tag and slot, or by tag alone for dispatch, and hands it to
 * ParameterValues, which switches on the row's scale. ToControl and PlainToControl go from the
 * parameter to the control, and ToNormalized goes back. Nothing here writes to the program; a
 * caller has to store the result itself.
 */
#include "NRVEditorParameterViews.h"

#include "CPreset.h"

namespace Quenvale {
namespace NRV_Reverb {

namespace {

// The internal parameter on whose scale the range slider shows a crossover.
long CrossoverScaleOf(long tag) { return tag == kCrossLoMid ? kCrossDisp1 : kCrossDisp2; }

// Scales whose control changes its parameter by itself. A kRevType change thus goes through the
// menu's kEntryIndex row, not the picture's kFrame row, and kCrossLoMid, which has only kText and
// kCrossover rows, gets null from DispatchViewOf.
bool Dispatched(ControlScale scale) {
  switch (scale) {
    case ControlScale::kNormalized:
    case ControlScale::kLabelled:
    case ControlScale::kEntryIndex:
    case ControlScale::kStep:
    case ControlScale::kToggle:
      return true;
    default:
      return false;
  }
}

}  // namespace

ParameterView const* ParameterViewOfSlot(MAINCONTROLS::Slot slot) {
  for (ParameterView const& v : kParameterViews)
    if (v.slot == slot) return &v;
  return nullptr;
}

ParameterView const* ParameterViewOf(long tag, MAINCONTROLS::Slot slot) {
  for (ParameterView const& v : kParameterViews)
    if (v.tag == tag && v.slot == slot) return &v;
  return nullptr;
}

ParameterView const* DispatchViewOf(long tag) {
  for (ParameterView const& v : kParameterViews)
    if (v.tag == tag && Dispatched(v.scale)) return &v;
  return nullptr;
}

// Only the first three scales use the normalized argument. The others read the program, which must
// therefore hold the new value before this is called.
float ParameterValues::ToControl(ParameterView const& v, float normalized) const {
  float const plain = p.GetData(v.tag).ConvertToFloat();
  switch (v.scale) {
    case ControlScale::kNormalized:
    case ControlScale::kLabelled:
    case ControlScale::kFrame:
      return normalized;
    case ControlScale::kEntryIndex:
      return plain;
    case ControlScale::kCrossover:
      return p.GetNormalizedFromData(CrossoverScaleOf(v.tag), AutoType::MakeFloat(plain));
    case ControlScale::kFrequency:
      return scales.FrequencyToNormalized(plain);
    case ControlScale::kToggle:
      return p.GetData(v.tag).ConvertToBool() ? 1.f : 0.f;
    default:
      return 0.f;
  }
}

float ParameterValues::ToControl(ParameterView const& v) const { return ToControl(v, p.GetNormalized(v.tag)); }

float ParameterValues::PlainToControl(ParameterView const& v, AutoType const& plain) const {
  switch (v.scale) {
    case ControlScale::kNormalized:
    case ControlScale::kLabelled:
    case ControlScale::kFrame:
      return p.GetNormalizedFromData(v.tag, plain);
    case ControlScale::kCrossover:
      return p.GetNormalizedFromData(CrossoverScaleOf(v.tag), AutoType::MakeFloat(plain.ConvertToFloat()));
    case ControlScale::kFrequency:
      return scales.FrequencyToNormalized(plain.ConvertToFloat());
    default:
      return plain.ConvertToFloat();
  }
}

float ParameterValues::ToNormalized(ParameterView const& v, float controlValue) const {
  switch (v.scale) {
    case ControlScale::kEntryIndex:
      return p.GetNormalizedFromData(v.tag, AutoType::MakeFloat(controlValue));
    // The handle's position is on the editor's frequency scale and the parameter has its own, so
    // the value passes through Hz between the two.
    case ControlScale::kFrequency:
      return p.GetNormalizedFromData(v.tag, AutoType::MakeFloat(scales.NormalizedToFrequency(controlValue)));
    case ControlScale::kStep: {
      int next = p.GetData(v.tag).ConvertToInt() + 1;
      // With a maximum of 2, presses starting from 0 give 1, 2 and then 0 again.
      if (next > p.GetDataMax(v.tag).ConvertToInt()) next = 0;
      return p.GetNormalizedFromData(v.tag, AutoType::MakeInt(next));
    }
    case ControlScale::kToggle:
      // The control's value is ignored: the program's state decides, and exactly 0.5 counts as
      // off, so it turns on.
      return p.GetNormalized(v.tag) > 0.5f ? 0.f : 1.f;
    default:
      return controlValue;
  }
}

bool ParameterValues::Enabled(long tag) const {
  if (tag == kDryLevel) return p.GetData(kDryLevelEnable).ConvertToBool();
  if (tag == kWetLevel) return p.GetData(kWetLevelEnable).ConvertToBool();
  return true;
}

std::string ParameterValues::Text(long tag, bool enabled) const {
  return enabled ? p.GetDisplayAndLabel(tag, "") : std::string("muted");
}

std::string ParameterValues::Text(long tag) const { return Text(tag, Enabled(tag)); }

}  // namespace NRV_Reverb
}  // namespace Quenvale
