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
#include "NRVEditorParameterViews.h"
#include "ParameterTable.h"
#include "ReflectionStruct.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
using Quenvale::CPreset;

// ---- the hand-over

int EditorHandOver::PlaceOf(int index) {
  // A parameter's index is its own place, and the program name's tag, which lies outside that
  // range, gets a place of its own. Other indices give -1, which Record drops.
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
  // The value is stored before the flags, and the flags with release order, so a reader that
  // acquires a raised flag also sees its value. Two records of one place before an idle step leave
  // only the later: after 0.2 and 0.7, 0.7 remains.
  values[place].store(value, std::memory_order_relaxed);
  pending[place].store(true, std::memory_order_release);
  anyPending.store(true, std::memory_order_release);
}

void EditorHandOver::Discard() {
  // The summary flag falls before the places. A Record running meanwhile raises its place first
  // and the summary after it, so no place can stay pending with the summary down, which would hide
  // it from HasPending.
  anyPending.store(false, std::memory_order_release);
  for (std::atomic<bool>& p : pending) p.store(false, std::memory_order_release);
}

// ---- the window's session

void NRVEditor::WindowOpened() {
  // Must run on the window's own thread, because setParameter compares its caller with the thread
  // recorded here.
  handOver.SetUserInterfaceThread(std::this_thread::get_id());
  if (frame) {
    frame->setFocusObserver(this);
    // The observer hears only of later changes, so the view that has the focus now is reported
    // once by hand.
    onFocusViewChanged(frame->getFocusView(), frame);
  }
}

// The observer goes first, so no focus change can raise the crossover flag again after it is
// lowered. Refreshes still waiting are dropped and do not reach a window opened later.
void NRVEditor::WindowClosing() {
  if (frame) frame->setFocusObserver(nullptr);
  handOver.SetCrossoverEditFocus(false);
  handOver.Discard();
}

void NRVEditor::onFocusViewChanged(CView* focus, CFrame* /*frame*/) {
  bool crossover = false;
  // Only a CControl has a tag, so the type is checked before the cast. No focus, or a view of
  // another kind, counts as not editing the crossover.
  if (focus && focus->isTypeOf("CControl")) {
    long const tag = static_cast<CControl*>(focus)->getTag();
    crossover = tag == kTagCrossoverSlider || tag == kTagFrequencyDisplay;
  }
  handOver.SetCrossoverEditFocus(crossover);
}

bool NRVEditor::isDampingChangedByEditControl() { return handOver.HasCrossoverEditFocus(); }

// ---- refresh

void NRVEditor::setParameter(VstInt32 index, float value) {
  // The thread is checked before anything of the window is touched; on a foreign thread Record is
  // the only step taken.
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
  // Held from fetching the program until the last refresh has used it.
  NRV_vst::CParameterLock lock(*fx);
  Quenvale::CPreset* program = fx->GetCurrentProgram();
  // The program's value now, not the one recorded: a later change made on
  // this thread may have refreshed the control since.
  handOver.TakePending([this, program](int index, float recorded) {
    // The name's tag is no parameter index, so the program is not asked for a value under it and
    // the recorded one is passed on.
    bool const parameter = index != NRV_vst::kProgramNameRefreshTag && program;
    RefreshNow(index, parameter ? program->GetNormalized(index) : recorded);
  });
}

namespace {

float Plain(CPreset const& p, long tag) { return p.GetData(tag).ConvertToFloat(); }

void SetText(CControl* control, std::string const& text) {
  // A control that is not a CTextEdit is left alone, as the cast would not be valid for it.
  if (control && control->isTypeOf("CTextEdit")) static_cast<CTextEdit*>(control)->setText(text.c_str());
}

// What the reverb display makes of a parameter: a setting (of the plain or
// the normalized value), and whether its early reflections move with it.
struct ReverbDisplayView {
  long tag;
  void (CReverbDisplay::*set)(float);
  bool plain;
  bool reflections;
};
// A row without a setter, such as kRoomSize, changes the display through its reflections alone.
// The ratios are absent because the display takes all three at once, which RefreshNow does in its
// switch.
constexpr ReverbDisplayView kReverbDisplayViews[] = {
    {kRevType, nullptr, false, true},
    {kDecay, &CReverbDisplay::SetReverbTime, true, true},
    {kRoomSize, nullptr, false, true},
    {kDiffusion, nullptr, false, true},
    {kDensity, &CReverbDisplay::SetDensity, false, false},
    {kAttack, &CReverbDisplay::SetAttack, false, false},
    {kSpread, &CReverbDisplay::SetSpread, false, true},
    {kPredelay, &CReverbDisplay::SetPredelay, true, false},
    {kEchoInt, &CReverbDisplay::SetEchoInt, false, false},
    {kEchoSize, &CReverbDisplay::SetEchoSize, false, false},
};

ReverbDisplayView const* ReverbDisplayViewOf(long tag) {
  for (ReverbDisplayView const& v : kReverbDisplayViews)
    if (v.tag == tag) return &v;
  return nullptr;
}

}  // namespace

// Goes through the whole table, since one parameter can have several rows: kLoCut moves its knob,
// its text and a handle of the cut fader.
void NRVEditor::RefreshControls(CPreset const& program, int index, float value, bool enabled) {
  ParameterValues const values(program, scalingPolicies);
  for (ParameterView const& v : kParameterViews) {
    if (v.tag != index) continue;
    CControl* const control = mainControls[v.slot];
    if (!control) continue;
    switch (v.scale) {
      case ControlScale::kNormalized:
      case ControlScale::kEntryIndex:
        control->setValue(values.ToControl(v, value));
        break;
      case ControlScale::kLabelled:
        control->setValue(values.ToControl(v, value));
        // The cast rests on the table: a kLabelled row must name a slot that holds a
        // CHorizontalLabelSlider. The control is marked dirty afterwards because the label can
        // change while the value stays the same.
        static_cast<CHorizontalLabelSlider*>(control)->setLabel(values.Text(v.tag));
        control->setDirty(true);
        break;
      case ControlScale::kFrame:
        control->setValue(values.ToControl(v, value));
        control->setDirty(true);
        break;
      case ControlScale::kCrossover:
      case ControlScale::kFrequency:
        // Both handles share one control, so the tag tells it which of them to move. Here too the
        // slot must hold the type cast to.
        static_cast<CMultiControlEx*>(control)->setValueTagged(static_cast<int>(v.tag), values.ToControl(v, value));
        control->setDirty(true);
        break;
      case ControlScale::kText:
        SetText(control, values.Text(v.tag, enabled));
        break;
      // Neither has a value to set. The quality shows in its kText row, and the bit depth button
      // gets its picture in RefreshNow.
      case ControlScale::kStep:
      case ControlScale::kToggle:
        break;
    }
  }
}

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
    // If the effect has no reflections to give, the display keeps those it has.
    if (fx->ExchangeGetReflections(reflections)) {
      reverb->SetReflections(reflections);
      reverb->setDirty(true);
    }
  };
  auto redraw = [](CControl* control) {
    if (control) control->setDirty(true);
  };

  // The decay shows on its slider and the reverb display together.
  bool const decayShown = m[MAINCONTROLS::kDecaySlider] && reverb;
  // Without a decay slider or a reverb display, a decay change skips the whole block and reaches
  // only the parameter edit and the modified mark below.
  if (program && (index != kDecay || decayShown)) {
    // The controls that show the parameter, then what the displays and the
    // level knobs make of it.
    ParameterValues const values(*program, scalingPolicies);
    RefreshControls(*program, index, value, values.Enabled(index));
    if (ReverbDisplayView const* r = ReverbDisplayViewOf(index)) {
      // The setter gets the plain value or the normalized one, as its row says: kDecay passes the
      // plain value, kDensity the normalized one.
      if (reverb && r->set) (reverb->*(r->set))(r->plain ? Plain(*program, index) : value);
      if (r->reflections)
        fetchReflections();
      else
        redraw(reverb);
    }
    switch (index) {
      case kHiRatio:
      case kMidRatio:
      case kLoRatio: {
        // The displays take the three ratios as a set, so a change of one sends all of them, read
        // from the program.
        float const lo = Plain(*program, kLoRatio), mid = Plain(*program, kMidRatio), hi = Plain(*program, kHiRatio);
        if (reverb) reverb->SetRatios(lo, mid, hi);
        redraw(reverb);
        if (freq) freq->SetRatio(lo, mid, hi);
        redraw(freq);
        break;
      }
      case kCrossLoMid:
      case kCrossMidHi:
        if (freq) freq->SetCrossFreq(Plain(*program, kCrossLoMid), Plain(*program, kCrossMidHi));
        redraw(freq);
        break;
      case kLoCut:
      case kHiCut:
        if (freq && fx) {
          // The frequencies come from the effect, not from the program's parameters. If the effect
          // gives none, the display keeps its old ones and is still redrawn.
          float lowCut = 0.f, highCut = 0.f;
          if (fx->ExchangeGetPostEQFreq(lowCut, highCut)) freq->SetPostEqFreq(lowCut, highCut);
          freq->setDirty(true);
        }
        break;
      case kDryLevelEnable:
      case kWetLevelEnable: {
        // The level knob's picture, and its value text: muted or the level.
        bool const dry = index == kDryLevelEnable;
        // The enables have no row in the table, so the level's knob and text are updated here.
        // With kDryLevelEnable at 0 the dry knob gets its disabled picture and the text reads
        // "muted".
        bool const on = program->GetNormalized(index) > 0.5f;
        if (CControl* knob = m[dry ? MAINCONTROLS::kDryKnob : MAINCONTROLS::kWetKnob]) {
          GlobalBitmap const image = dry ? (on ? kBmpDryKnobEnabled : kBmpDryKnobDisabled)
                                         : (on ? kBmpWetKnobEnabled : kBmpWetKnobDisabled);
          knob->setBackground(globalBitmaps[image]);
          knob->setDirty(true);
        }
        SetText(m[dry ? MAINCONTROLS::kDryLevelText : MAINCONTROLS::kWetLevelText],
                values.Text(dry ? kDryLevel : kWetLevel, on));
        break;
      }
      case kBitDepth:
        if (CControl* button = m[MAINCONTROLS::kBitDepthButton]) {
          // The picture follows the program's value: above 0.5 it is kBmpBitDepth64, otherwise
          // kBmpBitDepth32.
          button->setBackground(globalBitmaps[program->GetNormalized(kBitDepth) > 0.5f ? kBmpBitDepth64 : kBmpBitDepth32]);
          button->setDirty(true);
        }
        break;
      case kLoCutOnOff:
        if (freq) freq->SetLoCutOnOff(value != 0.f);
        redraw(freq);
        break;
      case kHiCutOnOff:
        if (freq) freq->SetHiCutOnOff(value != 0.f);
        redraw(freq);
        break;
      case NRV_vst::kProgramNameRefreshTag:
        if (CControl* field = m[MAINCONTROLS::kPresetNameField]) {
          SetText(field, program->GetPresetName());
          field->setDirty(true);
        }
        // A new name cuts the program off from its file, so the next Quick Save asks where to
        // write. Loading and saving set the path again after their own renaming.
        currentPresetFile.clear();
        SetPresetDirty(true);
        break;
      default:
        break;
    }
  }

  if (parameterEdit && parameterEdit->GetParameterTag() == index) parameterEdit->UpdateDisplay();
  // Any refresh that gets this far marks the program modified, which is why loading and saving
  // clear the mark after they have set the name.
  SetPresetDirty(true);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
