// The effect's changes reaching the window: setParameter refreshes every
// control, value text and display that shows the parameter. On the window's
// own thread it does so at once; on any other thread it only records the
// refresh, which the next idle step applies.
#include "CFreqDisplay.h"
#include "CHorizontalRangeSliderEx.h"
#include "CHorizontalSliderEx.h"
#include "CMultiHandleFader.h"
#include "CParameterEdit.h"
#include "CReverbDisplay.h"
#include "NRVEditor.h"
#include "NRVEditorMainPageLayout.h"
#include "ParameterTable.h"
#include "ReflectionStruct.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
using Quenvale::CPreset;

// ---- the hand-over

int EditorHandOver::PlaceOf(int index) {
  if (index >= 0 && index < kParameterPlaces) return index;
  if (index == NRV_vst::kProgramNameRefreshTag) return kProgramNamePlace;
  return -1;
}

int EditorHandOver::IndexOf(int place) {
  return place == kProgramNamePlace ? static_cast<int>(NRV_vst::kProgramNameRefreshTag) : place;
}

void EditorHandOver::Record(int index, float value) {
  int const place = PlaceOf(index);
  if (place < 0) return;
  values[place].store(value, std::memory_order_relaxed);
  pending[place].store(true, std::memory_order_release);
  anyPending.store(true, std::memory_order_release);
}

void EditorHandOver::Discard() {
  anyPending.store(false, std::memory_order_release);
  for (std::atomic<bool>& p : pending) p.store(false, std::memory_order_release);
}

// ---- the window's session

void NRVEditor::WindowOpened() {
  handOver.SetUserInterfaceThread(std::this_thread::get_id());
  if (frame) {
    frame->setFocusObserver(this);
    onFocusViewChanged(frame->getFocusView(), frame);
  }
}

void NRVEditor::WindowClosing() {
  if (frame) frame->setFocusObserver(nullptr);
  handOver.SetCrossoverEditFocus(false);
  handOver.Discard();
}

void NRVEditor::onFocusViewChanged(CView* focus, CFrame* /*frame*/) {
  bool crossover = false;
  if (focus && focus->isTypeOf("CControl")) {
    long const tag = static_cast<CControl*>(focus)->getTag();
    crossover = tag == kTagCrossoverSlider || tag == kTagFrequencyDisplay;
  }
  handOver.SetCrossoverEditFocus(crossover);
}

bool NRVEditor::isDampingChangedByEditControl() { return handOver.HasCrossoverEditFocus(); }

// ---- refresh

void NRVEditor::setParameter(VstInt32 index, float value) {
  if (!handOver.OnUserInterfaceThread()) {
    handOver.Record(index, value);
    return;
  }
  if (!editorOpen) return;
  RefreshNow(index, value);
}

void NRVEditor::ApplyPendingRefreshes() {
  if (!editorOpen || !handOver.HasPending()) return;
  NRV_vst* fx = getNRVEffect();
  if (!fx) return;
  NRV_vst::CParameterLock lock(*fx);
  Quenvale::CPreset* program = fx->GetCurrentProgram();
  // The program's value now, not the one recorded: a later change made on
  // this thread may have refreshed the control since.
  handOver.TakePending([this, program](int index, float recorded) {
    bool const parameter = index != NRV_vst::kProgramNameRefreshTag && program;
    RefreshNow(index, parameter ? program->GetNormalized(index) : recorded);
  });
}

namespace {

float Plain(CPreset const& p, long tag) { return p.GetData(tag).ConvertToFloat(); }
std::string Text(CPreset const& p, long tag) { return p.GetDisplayAndLabel(tag, ""); }

void SetText(CControl* control, std::string const& text) {
  if (control && control->isTypeOf("CTextEdit")) static_cast<CTextEdit*>(control)->setText(text.c_str());
}

}  // namespace

void NRVEditor::RefreshNow(int index, float value) {
  if (!editorOpen) return;
  NRV_vst* fx = getNRVEffect();
  CPreset* program = fx ? fx->GetCurrentProgram() : nullptr;
  MAINCONTROLS& m = mainControls;
  auto* reverb = static_cast<CReverbDisplay*>(m[MAINCONTROLS::kReverbDisplay]);
  auto* freq = static_cast<CFreqDisplay*>(m[MAINCONTROLS::kFrequencyDisplay]);

  auto fetchReflections = [&] {
    if (!reverb || !fx) return;
    ReflectionStruct reflections;
    reflections.count = 0;
    if (fx->ExchangeGetReflections(reflections)) {
      reverb->SetReflections(reflections);
      reverb->setDirty(true);
    }
  };
  auto valueText = [&](long parameter) -> CControl* {
    int const slot = MainPageLayout::ValueTextSlotOf(parameter);
    return slot < 0 ? nullptr : m[static_cast<std::size_t>(slot)];
  };
  auto sliderOf = [&](long tag) -> CHorizontalLabelSlider* {
    for (MainPageLayout::SliderPlace const& s : MainPageLayout::kSliders)
      if (s.tag == tag) return static_cast<CHorizontalLabelSlider*>(m[s.slot]);
    return nullptr;
  };
  auto knobOf = [&](long tag) -> CControl* {
    for (MainPageLayout::KnobPlace const& k : MainPageLayout::kKnobs)
      if (k.tag == tag) return m[k.slot];
    for (MainPageLayout::RatioKnobPlace const& k : MainPageLayout::kRatioKnobs)
      if (k.tag == tag) return m[k.slot];
    return nullptr;
  };
  auto levelText = [&](long level, bool enabled) {
    if (program) SetText(valueText(level), enabled ? Text(*program, level) : std::string("muted"));
  };

  if (program) {
    switch (index) {
      case kDryLevel:
      case kWetLevel:
        if (CControl* knob = knobOf(index)) knob->setValue(value);
        levelText(index, program->GetData(index == kDryLevel ? kDryLevelEnable : kWetLevelEnable).ConvertToBool());
        break;
      case kRevType:
        if (CControl* menu = m[MAINCONTROLS::kRoomTypeMenu]) menu->setValue(Plain(*program, kRevType));
        if (CControl* picture = m[MAINCONTROLS::kRoomTypePicture]) {
          picture->setValue(value);
          picture->setDirty(true);
        }
        fetchReflections();
        break;
      case kDecay:
      case kRoomSize:
      case kDiffusion:
      case kDensity:
      case kAttack:
      case kSpread:
      case kPredelay:
      case kRoomWidth: {
        CHorizontalLabelSlider* slider = sliderOf(index);
        if (index == kDecay && (!slider || !reverb)) break;
        if (slider) {
          slider->setValue(value);
          slider->setLabel(Text(*program, index));
          slider->setDirty(true);
        }
        if (!reverb) break;
        switch (index) {
          case kDecay: reverb->SetReverbTime(Plain(*program, kDecay)); fetchReflections(); break;
          case kRoomSize:
          case kDiffusion: fetchReflections(); break;
          case kDensity: reverb->SetDensity(value); reverb->setDirty(true); break;
          case kAttack: reverb->SetAttack(value); reverb->setDirty(true); break;
          case kSpread: reverb->SetSpread(value); fetchReflections(); break;
          case kPredelay: reverb->SetPredelay(Plain(*program, kPredelay)); reverb->setDirty(true); break;
          default: break;
        }
        break;
      }
      case kHiRatio:
      case kMidRatio:
      case kLoRatio: {
        if (CControl* knob = knobOf(index)) knob->setValue(value);
        float const lo = Plain(*program, kLoRatio), mid = Plain(*program, kMidRatio), hi = Plain(*program, kHiRatio);
        if (reverb) {
          reverb->SetRatios(lo, mid, hi);
          reverb->setDirty(true);
        }
        if (freq) {
          freq->SetRatio(lo, mid, hi);
          freq->setDirty(true);
        }
        SetText(valueText(index), Text(*program, index));
        break;
      }
      case kCrossLoMid:
      case kCrossMidHi: {
        if (auto* range = static_cast<CHorizontalRangeSliderEx*>(m[MAINCONTROLS::kCrossoverSlider])) {
          long const scale = index == kCrossLoMid ? kCrossDisp1 : kCrossDisp2;
          range->setValueTagged(static_cast<int>(index),
                                program->GetNormalizedFromData(scale, AutoType::MakeFloat(Plain(*program, index))));
          range->setDirty(true);
        }
        if (freq) {
          freq->SetCrossFreq(Plain(*program, kCrossLoMid), Plain(*program, kCrossMidHi));
          freq->setDirty(true);
        }
        SetText(valueText(index), Text(*program, index));
        break;
      }
      case kModulation:
      case kEchoInt:
      case kEchoSize:
        if (CControl* knob = knobOf(index)) knob->setValue(value);
        if (reverb && index == kEchoInt) {
          reverb->SetEchoInt(value);
          reverb->setDirty(true);
        } else if (reverb && index == kEchoSize) {
          reverb->SetEchoSize(value);
          reverb->setDirty(true);
        }
        SetText(valueText(index), Text(*program, index));
        break;
      case kLoCut:
      case kHiCut: {
        if (CControl* knob = knobOf(index)) knob->setValue(value);
        if (freq && fx) {
          float lowCut = 0.f, highCut = 0.f;
          if (fx->ExchangeGetPostEQFreq(lowCut, highCut)) freq->SetPostEqFreq(lowCut, highCut);
          freq->setDirty(true);
        }
        if (auto* fader = static_cast<CMultiHandleFader*>(m[MAINCONTROLS::kCutFader])) {
          if (CVstScalingBase<float> const* scale = scalingPolicies[0])
            fader->setValueTagged(static_cast<int>(index),
                                  scale->ScaleToNormalized(Plain(*program, index), 15.f, 20000.f));
          fader->setDirty(true);
        }
        SetText(valueText(index), Text(*program, index));
        break;
      }
      case kQuality:
        SetText(valueText(kQuality), Text(*program, kQuality));
        break;
      case kDryLevelEnable:
      case kWetLevelEnable: {
        bool const dry = index == kDryLevelEnable;
        bool const on = program->GetNormalized(index) > 0.5f;
        if (CControl* knob = m[dry ? MAINCONTROLS::kDryKnob : MAINCONTROLS::kWetKnob]) {
          GlobalBitmap const image = dry ? (on ? kBmpDryKnobEnabled : kBmpDryKnobDisabled)
                                         : (on ? kBmpWetKnobEnabled : kBmpWetKnobDisabled);
          knob->setBackground(globalBitmaps[image]);
          knob->setDirty(true);
        }
        levelText(dry ? kDryLevel : kWetLevel, on);
        break;
      }
      case kBitDepth:
        if (CControl* button = m[MAINCONTROLS::kBitDepthButton]) {
          button->setBackground(globalBitmaps[program->GetNormalized(kBitDepth) > 0.5f ? kBmpBitDepth64 : kBmpBitDepth32]);
          button->setDirty(true);
        }
        break;
      case kLoCutOnOff:
        if (freq) {
          freq->SetLoCutOnOff(value != 0.f);
          freq->setDirty(true);
        }
        break;
      case kHiCutOnOff:
        if (freq) {
          freq->SetHiCutOnOff(value != 0.f);
          freq->setDirty(true);
        }
        break;
      case NRV_vst::kProgramNameRefreshTag:
        if (CControl* field = m[MAINCONTROLS::kPresetNameField]) {
          SetText(field, program->GetPresetName());
          field->setDirty(true);
        }
        currentPresetFile.clear();
        SetPresetDirty(true);
        break;
      default:
        break;
    }
  }

  if (parameterEdit && parameterEdit->GetParameterTag() == index) parameterEdit->UpdateDisplay();
  SetPresetDirty(true);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
