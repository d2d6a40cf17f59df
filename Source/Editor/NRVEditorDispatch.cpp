// What the editor does when one of its controls changes: a parameter change
// on the effect, a program rename, a page switch, a preset action, a
// preference change or the product's web address; then the info panel shows
// the control's new state. Also the Alt-click that mutes a level.
#include "CFreqDisplay.h"
#include "CHorizontalRangeSliderEx.h"
#include "CMultiHandleFader.h"
#include "CReverbDisplay.h"
#include "NRVEditor.h"
#include "NRVEditorParameterViews.h"
#include "ParameterTable.h"
#include "PlatformServices.h"
#include "TextCut.h"

// The build setting that also gives the setup page's link its text.
#ifndef QV_PRODUCT_WEB_ADDRESS
#error "QV_PRODUCT_WEB_ADDRESS is the product's web address (a build setting)"
#endif

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
using Quenvale::CPreset;

char const* const kProductWebAddress = QV_PRODUCT_WEB_ADDRESS;

namespace {

// The normalized value of a plain value, read under the parameter region;
// the effect is called afterwards, outside it.
float NormalizedOf(NRV_vst& fx, long tag, AutoType const& plain) {
  NRV_vst::CParameterLock lock(fx);
  CPreset* program = fx.GetCurrentProgram();
  return program ? program->GetNormalizedFromData(tag, plain) : 0.f;
}

float NormalizedOf(NRV_vst& fx, long tag, float plain) { return NormalizedOf(fx, tag, AutoType::MakeFloat(plain)); }

// The normalized value for a control's value, through the control's row.
float NormalizedOf(NRV_vst& fx, ParameterView const& view, float controlValue, GUISCALINGPOLICYS const& scales) {
  // A knob's or a slider's value is the normalized value already.
  if (view.scale == ControlScale::kNormalized || view.scale == ControlScale::kLabelled) return controlValue;
  NRV_vst::CParameterLock lock(fx);
  CPreset* program = fx.GetCurrentProgram();
  return program ? ParameterValues(*program, scales).ToNormalized(view, controlValue) : 0.f;
}

float PlainOf(NRV_vst& fx, long tag) {
  NRV_vst::CParameterLock lock(fx);
  CPreset* program = fx.GetCurrentProgram();
  return program ? program->GetData(tag).ConvertToFloat() : 0.f;
}

}  // namespace

void NRVEditor::valueChanged(CControl* control) {
  NRV_vst* fx = getNRVEffect();
  if (!control || !fx || !fx->GetCurrentProgram()) return;
  MAINCONTROLS& m = mainControls;
  long const tag = control->getTag();
  if (ParameterView const* view = DispatchViewOf(tag)) {
    // A control of one parameter. The quality button steps only while the
    // main page's controls exist.
    if (view->scale != ControlScale::kStep || m.Count() > 0) {
      float const normalized = NormalizedOf(*fx, *view, control->getValue(), scalingPolicies);
      // The internal bit depth is no host parameter.
      if (view->scale == ControlScale::kToggle)
        fx->setParameterSelf(tag, normalized);
      else
        fx->setParameterAutomated(tag, normalized);
    }
    UpdateDisplayForView(control);
    return;
  }
  switch (tag) {
    case kTagSetupPageButton:
      if (editorOpen && currentPage != kPageSetup) {
        ClosePage();
        OpenPage(kPageSetup);
      }
      break;
    case kTagMainPageButton:
      if (editorOpen && currentPage != kPageMain) {
        ClosePage();
        OpenPage(kPageMain);
      }
      break;
    case kTagCrossoverSlider: {
      auto* range = static_cast<CMultiControlEx*>(control);
      fx->setParameterSelf(kCrossDisp1, range->getValueTagged(kCrossLoMid));
      fx->setParameterSelf(kCrossDisp2, range->getValueTagged(kCrossMidHi));
      fx->setParameterAutomated(kCrossLoMid, NormalizedOf(*fx, kCrossLoMid, PlainOf(*fx, kCrossDisp1)));
      fx->setParameterAutomated(kCrossMidHi, NormalizedOf(*fx, kCrossMidHi, PlainOf(*fx, kCrossDisp2)));
      break;
    }
    case kTagFrequencyDisplay:
      if (auto* freq = static_cast<CFreqDisplay*>(m[MAINCONTROLS::kFrequencyDisplay])) {
        float const f13 = freq->TranslateNormDispCoordToFreq(freq->getValueTagged(kCrossLoMid));
        float const f14 = freq->TranslateNormDispCoordToFreq(freq->getValueTagged(kCrossMidHi));
        float const r12 = freq->TranslateNormToRatio(freq->getValueTagged(kLoRatio));
        float const r11 = freq->TranslateNormToRatio(freq->getValueTagged(kMidRatio));
        float const r10 = freq->TranslateNormToRatio(freq->getValueTagged(kHiRatio));
        fx->setParameterAutomated(kCrossLoMid, NormalizedOf(*fx, kCrossLoMid, f13));
        fx->setParameterAutomated(kCrossMidHi, NormalizedOf(*fx, kCrossMidHi, f14));
        fx->setParameterAutomated(kLoRatio, NormalizedOf(*fx, kLoRatio, r12));
        fx->setParameterAutomated(kMidRatio, NormalizedOf(*fx, kMidRatio, r11));
        fx->setParameterAutomated(kHiRatio, NormalizedOf(*fx, kHiRatio, r10));
      }
      break;
    case kTagReverbDisplay:
      if (auto* reverb = static_cast<CReverbDisplay*>(m[MAINCONTROLS::kReverbDisplay])) {
        float const seconds = reverb->TranslateNormToTime(reverb->getValueTagged(kDecay));
        fx->setParameterAutomated(kDecay, NormalizedOf(*fx, kDecay, seconds));
      }
      break;
    case kTagCutFader:
      if (auto* fader = static_cast<CMultiHandleFader*>(m[MAINCONTROLS::kCutFader])) {
        int const handles = fader->getNumControls();
        for (int i = 0; i < handles; ++i) {
          long const handleTag = fader->getTagIndexed(i);
          if (ParameterView const* view = ParameterViewOf(handleTag, MAINCONTROLS::kCutFader))
            fx->setParameterAutomated(handleTag, NormalizedOf(*fx, *view, fader->getValueIndexed(i), scalingPolicies));
        }
      }
      break;
    case kTagPrevRoomType:
    case kTagNextRoomType:
      if (m[MAINCONTROLS::kRoomTypeMenu]) {
        int v = static_cast<int>(PlainOf(*fx, kRevType)) + (tag == kTagNextRoomType ? 1 : -1);
        if (v < 0) v = kNumRevTypes - 1;
        if (v > kNumRevTypes - 1) v = 0;
        fx->setParameterAutomated(kRevType, NormalizedOf(*fx, kRevType, static_cast<float>(v)));
      }
      break;
    case kTagPresetName:
      if (CControl* field = m[MAINCONTROLS::kPresetNameField]) {
        auto* edit = static_cast<CTextEdit*>(field);
        std::string text = Quenvale::CutText(edit->getText(), Quenvale::kPresetNameLimit);
        edit->setText(text.c_str());
        currentPresetFile.clear();
        SetPresetDirty(true);
        fx->ExchangeSetProgramName(text);
      }
      break;
    case kTagLinkControl:
      PlatformOpenURL(kProductWebAddress);
      break;
    default:
      // Previous and next preset, the preset menu, quick save, the user
      // folder and the setup switches.
      HandlePresetControl(control);
      break;
  }
  UpdateDisplayForView(control);
}

long NRVEditor::controlModifierClicked(CControl* control, CButtonState buttons) {
  if (!control || buttons.getButtonState() != (kLButton | kAlt)) return 0;
  long enable;
  if (control->getTag() == kDryLevel) enable = kDryLevelEnable;
  else if (control->getTag() == kWetLevel) enable = kWetLevelEnable;
  else return 0;
  NRV_vst* fx = getNRVEffect();
  if (!fx) return 0;
  fx->setParameterAutomated(enable, PlainOf(*fx, enable) > 0.5f ? 0.f : 1.f);
  return 1;
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
