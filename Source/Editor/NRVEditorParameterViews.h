// Which main-page control shows which parameter, and how a value passes
// between the program and the control: the one mapping that making the
// main page, refreshing it and dispatching its changes share. Where the
// controls lie is the layout's (NRVEditorMainPageLayout.h).
#pragma once

#include <string>

#include "AutoType.h"
#include "EditorControls.h"
#include "GUIScalingPolicys.h"
#include "ParameterTable.h"

namespace Quenvale {
class CPreset;

namespace NRV_Reverb {

// How a control holds its parameter's value.
enum class ControlScale {
  kNormalized,  // the parameter's normalized value (the knobs)
  kLabelled,    // the same, with the parameter's text on the handle (the sliders)
  kFrame,       // the same, one picture per value (the room-type picture)
  kEntryIndex,  // the plain value, the index of a menu entry (the room-type menu)
  kCrossover,   // normalized on the scale of the internal crossover parameters 37 and 38 (the range slider)
  kFrequency,   // the editor's frequency scale, 15 to 20000 Hz (the cut fader's handles)
  kText,        // the parameter's text, "muted" for a disabled level (the value texts)
  kStep,        // no value: a press steps to the next setting, after the last to the first (quality)
  kToggle,      // on or off; a press switches the internal parameter (bit depth)
};

struct ParameterView {
  long tag;                 // the parameter
  MAINCONTROLS::Slot slot;  // the control that shows it
  ControlScale scale;
};

// Every control that shows a parameter, in the order a refresh meets them.
inline constexpr ParameterView kParameterViews[] = {
    {kDecay, MAINCONTROLS::kDecaySlider, ControlScale::kLabelled},
    {kPredelay, MAINCONTROLS::kPreDelaySlider, ControlScale::kLabelled},
    {kAttack, MAINCONTROLS::kAttackSlider, ControlScale::kLabelled},
    {kSpread, MAINCONTROLS::kSpreadSlider, ControlScale::kLabelled},
    {kRoomSize, MAINCONTROLS::kRoomSizeSlider, ControlScale::kLabelled},
    {kRoomWidth, MAINCONTROLS::kRoomWidthSlider, ControlScale::kLabelled},
    {kDiffusion, MAINCONTROLS::kDiffusionSlider, ControlScale::kLabelled},
    {kDensity, MAINCONTROLS::kDensitySlider, ControlScale::kLabelled},
    {kDryLevel, MAINCONTROLS::kDryKnob, ControlScale::kNormalized},
    {kWetLevel, MAINCONTROLS::kWetKnob, ControlScale::kNormalized},
    {kHiCut, MAINCONTROLS::kHighCutKnob, ControlScale::kNormalized},
    {kLoCut, MAINCONTROLS::kLowCutKnob, ControlScale::kNormalized},
    {kEchoInt, MAINCONTROLS::kEchoIntensityKnob, ControlScale::kNormalized},
    {kEchoSize, MAINCONTROLS::kEchoSizeKnob, ControlScale::kNormalized},
    {kModulation, MAINCONTROLS::kModulationKnob, ControlScale::kNormalized},
    {kQuality, MAINCONTROLS::kQualityButton, ControlScale::kStep},
    {kLoRatio, MAINCONTROLS::kLowRatioKnob, ControlScale::kNormalized},
    {kMidRatio, MAINCONTROLS::kMidRatioKnob, ControlScale::kNormalized},
    {kHiRatio, MAINCONTROLS::kHighRatioKnob, ControlScale::kNormalized},
    {kRevType, MAINCONTROLS::kRoomTypeMenu, ControlScale::kEntryIndex},
    {kRevType, MAINCONTROLS::kRoomTypePicture, ControlScale::kFrame},
    {kBitDepth, MAINCONTROLS::kBitDepthButton, ControlScale::kToggle},
    {kDryLevel, MAINCONTROLS::kDryLevelText, ControlScale::kText},
    {kWetLevel, MAINCONTROLS::kWetLevelText, ControlScale::kText},
    {kLoCut, MAINCONTROLS::kLowCutText, ControlScale::kText},
    {kHiCut, MAINCONTROLS::kHighCutText, ControlScale::kText},
    {kLoRatio, MAINCONTROLS::kLowRatioText, ControlScale::kText},
    {kMidRatio, MAINCONTROLS::kMidRatioText, ControlScale::kText},
    {kHiRatio, MAINCONTROLS::kHighRatioText, ControlScale::kText},
    {kEchoInt, MAINCONTROLS::kEchoIntensityText, ControlScale::kText},
    {kEchoSize, MAINCONTROLS::kEchoSizeText, ControlScale::kText},
    {kModulation, MAINCONTROLS::kModulationText, ControlScale::kText},
    {kQuality, MAINCONTROLS::kQualityText, ControlScale::kText},
    {kCrossLoMid, MAINCONTROLS::kCrossLowMidText, ControlScale::kText},
    {kCrossMidHi, MAINCONTROLS::kCrossMidHighText, ControlScale::kText},
    {kCrossLoMid, MAINCONTROLS::kCrossoverSlider, ControlScale::kCrossover},
    {kCrossMidHi, MAINCONTROLS::kCrossoverSlider, ControlScale::kCrossover},
    {kLoCut, MAINCONTROLS::kCutFader, ControlScale::kFrequency},
    {kHiCut, MAINCONTROLS::kCutFader, ControlScale::kFrequency},
};

// The row of a control that shows one parameter (null for the multi-value
// controls and the editor's own).
ParameterView const* ParameterViewOfSlot(MAINCONTROLS::Slot slot);
// The row of one parameter on a control that shows several.
ParameterView const* ParameterViewOf(long tag, MAINCONTROLS::Slot slot);
// The row through which a control tagged with a parameter changes it (null
// for tags no control changes on its own).
ParameterView const* DispatchViewOf(long tag);

// The value conversions of a row, for the program p.
class ParameterValues {
 public:
  ParameterValues(CPreset const& program, GUISCALINGPOLICYS const& scales) : p(program), scales(scales) {}
  // The control's value for the parameter's value now, given as its
  // normalized value.
  float ToControl(ParameterView const& view, float normalized) const;
  // The control's value for the parameter's normalized value in the program.
  float ToControl(ParameterView const& view) const;
  // The control's value for a plain value (a default or a bound).
  float PlainToControl(ParameterView const& view, AutoType const& plain) const;
  // The parameter's normalized value for the control's value (for a step or
  // a toggle: the next setting). Not for the range slider, whose values the
  // dispatch passes through the internal parameters of its scale.
  float ToNormalized(ParameterView const& view, float controlValue) const;
  // What a value text shows: the parameter's text, or "muted" for a level
  // that is not enabled.
  std::string Text(long tag, bool enabled) const;
  std::string Text(long tag) const;
  // The level's enable (dry or wet), true for any other parameter.
  bool Enabled(long tag) const;

 private:
  CPreset const& p;
  GUISCALINGPOLICYS const& scales;
};

}  // namespace NRV_Reverb
}  // namespace Quenvale
