// The main page's 49 controls: made in their slot order from the current
// program, each stored in its MAINCONTROLS slot right after it is made, and
// set up only when it exists.
#include <new>

#include "CFreqDisplay.h"
#include "CHorizontalRangeSliderEx.h"
#include "CHorizontalSliderEx.h"
#include "CKnobEx.h"
#include "CMultiHandleFader.h"
#include "CPresetOptionMenu.h"
#include "CReverbDisplay.h"
#include "CTextEditEx.h"
#include "CTextEditHelper.h"
#include "CVuMeterAnim.h"
#include "InfoPanel.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "NRVEditorMainPageLayout.h"
#include "ParameterTable.h"
#include "ReflectionStruct.h"
#include "TextCut.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
using Quenvale::CPreset;

namespace {

float Norm(CPreset const& p, long tag) { return p.GetNormalized(tag); }
float Def(CPreset const& p, long tag) { return p.GetNormalizedFromData(tag, p.GetDataDefault(tag)); }
float Data(CPreset const& p, long tag) { return p.GetData(tag).ConvertToFloat(); }
float Min(CPreset const& p, long tag) { return p.GetDataMin(tag).ConvertToFloat(); }
float Max(CPreset const& p, long tag) { return p.GetDataMax(tag).ConvertToFloat(); }
float Default(CPreset const& p, long tag) { return p.GetDataDefault(tag).ConvertToFloat(); }
std::string Text(CPreset const& p, long tag) { return p.GetDisplayAndLabel(tag, ""); }

CCoord W(CBitmap const* b) { return b ? b->getWidth() : 0; }
CCoord H(CBitmap const* b) { return b ? b->getHeight() : 0; }

template <class T>
T* Store(CControl*& slot, T* control) {
  slot = control;
  return control;
}

}  // namespace

void NRVEditor::MakeMainControls(CPreset& program, ControlBitmaps const& images) {
  using namespace MainPageLayout;
  MAINCONTROLS& m = mainControls;
  CPreset const& p = program;
  CBitmap* const bg = globalBitmaps[kBmpMainBackground];
  // The window is built from the program as it stands now (the caller holds
  // the parameter region): refreshes recorded before are stale.
  handOver.SetUserInterfaceThread(std::this_thread::get_id());
  handOver.Discard();

  // Parameter sliders (slots 0 to 7).
  CBitmap* const sliderHandle = images[ControlBitmaps::kSliderHandle];
  for (SliderPlace const& s : kSliders) {
    CRect const size(s.x, s.y, s.x + 168, s.y + H(sliderHandle));
    auto* slider = Store(m[s.slot], new CHorizontalLabelSlider(
                                        size, this, s.tag, s.x, static_cast<int>(s.x + 168 - W(sliderHandle)),
                                        sliderHandle, bg, CPoint(s.x, s.y), 8, this, false,
                                        CRect(0, 0, W(sliderHandle), H(sliderHandle) - 2)));
    slider->setValue(Norm(p, s.tag));
    slider->setFreeClick(false);
    slider->setDefaultValue(Def(p, s.tag));
    slider->setWheelInc(0.001f);
    slider->setLabel(Text(p, s.tag));
    if (s.tag == kDecay) slider->setUseHitTestMask(true);
  }

  // Level meters (slots 8 and 9).
  for (MeterPlace const& place : kMeters) {
    CBitmap* const strip = images[place.tag == kTagInputMeter ? ControlBitmaps::kInputMeterStrip
                                                                : ControlBitmaps::kOutputMeterStrip];
    CRect const size(place.x, 29, place.x + W(strip), 122);
    auto* meter = Store(m[place.slot], new CVuMeterAnim(size, strip, 93, 73));
    meter->setTag(place.tag);
    meter->setBackground(bg);
    meter->setBackOffset(size.getTopLeft());
    meter->setFallBackdBPerSec(20.f);
    meter->setValue(0.f);
    meter->setOldValue(0.f);
    meter->setMapper(&MeterMapFromLinFloat);
  }

  // Knobs (slots 10 to 16).
  CBitmap* const knobHandle = images[ControlBitmaps::kKnobHandle];
  for (KnobPlace const& k : kKnobs) {
    CBitmap* background = bg;
    if (k.tag == kDryLevel)
      background = globalBitmaps[Norm(p, kDryLevelEnable) > 0.5f ? kBmpDryKnobEnabled : kBmpDryKnobDisabled];
    else if (k.tag == kWetLevel)
      background = globalBitmaps[Norm(p, kWetLevelEnable) > 0.5f ? kBmpWetKnobEnabled : kBmpWetKnobDisabled];
    bool const ownPicture = k.tag == kDryLevel || k.tag == kWetLevel;
    CPoint const offset = ownPicture ? CPoint(0, 0) : k.size.getTopLeft();
    auto* knob = Store(m[k.slot], new CKnobEx(k.size, this, k.tag, background, knobHandle, offset, this));
    knob->setValue(Norm(p, k.tag));
    knob->setInsetValue(ownPicture ? 18 : 8);
    knob->setDefaultValue(Def(p, k.tag));
    knob->setWheelInc(0.001f);
    knob->setZoomFactor(10.f);
  }

  // Quality button (slot 17).
  CPoint origin(0, 0);
  {
    CBitmap* const image = images[ControlBitmaps::kQualityButton];
    Store(m[MAINCONTROLS::kQualityButton],
          new CMouseUpButton(CRect(667, 357, 715, 404), this, kQuality, H(image) / 2, image, origin));
  }

  // Band ratio knobs (slots 18 to 20).
  CBitmap* const ratioStrip = images[ControlBitmaps::kRatioKnobStrip];
  for (RatioKnobPlace const& k : kRatioKnobs) {
    CPoint offset(0, 0);
    auto* knob = Store(m[k.slot], new CAnimKnobEx(CRect(k.x, 392, k.x + 30, 422), this, k.tag, 61, 30,
                                                  ratioStrip, offset, bg, this));
    knob->setValue(Norm(p, k.tag));
    knob->setDefaultValue(Def(p, k.tag));
    knob->setWheelInc(0.001f);
    knob->setZoomFactor(10.f);
  }

  // Value texts (slots 30 to 42).
  for (ValueTextPlace const& t : kValueTexts) {
    auto* text = Store(m[t.slot], new CTextEditEx(t.size, this, t.tag, "", nullptr, 0));
    text->Set_setTextEnable(true);
    text->setMouseEnabled(false);
    text->setFontColor(kBlackCColor);
    text->setBackColor(MakeCColor(219, 213, 204, 255));
    text->setBackOffset(t.size.getTopLeft());
    text->setBackground(bg);
    text->setFont(kNormalFontSmall);
    text->setHoriAlign(kCenterText);
    std::string shown = Text(p, t.shows);
    if ((t.shows == kDryLevel && !p.GetData(kDryLevelEnable).ConvertToBool()) ||
        (t.shows == kWetLevel && !p.GetData(kWetLevelEnable).ConvertToBool()))
      shown = "muted";
    text->setText(shown.c_str());
  }

  // Room-type menu (slot 21).
  {
    auto* menu = Store(m[MAINCONTROLS::kRoomTypeMenu],
                       new COptionMenu(CRect(308, 153, 372, 168), this, kRevType, bg, nullptr, 4096));
    menu->setStyle(4096 | 0xC00);
    menu->setBackOffset(CPoint(308, 153));
    for (char const* name : g_ReverbTypeNames) menu->addEntry(name, -1, 0);
    menu->setValue(Data(p, kRevType));
  }

  // Preset name field (slot 44): the program's whole name.
  if (CTextEdit* field = Store(m[MAINCONTROLS::kPresetNameField],
                               CTextEditHelper::createTextEdit(CRect(298, 6, 487, 20), this, kTagPresetName, "",
                                                               frame, nullptr, 0))) {
    field->setMouseEnabled(true);
    field->setFontColor(kWhiteCColor);
    field->setBackColor(kPresetNameEditBkgColor);
    field->setBackOffset(CPoint(298, 6));
    field->setBackground(bg);
    field->setHoriAlign(kCenterText);
    field->setText(Quenvale::CutText(p.GetPresetName(), Quenvale::kPresetNameLimit).c_str());
  }

  // Room-type buttons (slots 22, 23).
  {
    CBitmap* const prev = images[ControlBitmaps::kPrevRoomTypeButton];
    CBitmap* const next = images[ControlBitmaps::kNextRoomTypeButton];
    Store(m[MAINCONTROLS::kPrevRoomTypeButton],
          new CMouseUpButton(CRect(289, 153, 306, 168), this, kTagPrevRoomType, H(prev) / 2, prev, origin));
    Store(m[MAINCONTROLS::kNextRoomTypeButton],
          new CMouseUpButton(CRect(373, 153, 386, 168), this, kTagNextRoomType, H(next) / 2, next, origin));
  }

  // Room-type picture (slot 28).
  {
    CBitmap* const pictures = images[ControlBitmaps::kRoomTypePictures];
    constexpr int frames = MainPageLayout::kRoomTypePictureFrames;
    auto* picture = Store(m[MAINCONTROLS::kRoomTypePicture],
                          new CMovieBitmap(MainPageLayout::RoomTypePictureRect(W(pictures), H(pictures)), this,
                                           kTagRoomTypePicture, frames, H(pictures) / frames, pictures, origin));
    picture->setValue(Norm(p, kRevType));
  }

  // Bit-depth button (slot 29).
  {
    CBitmap* const image = globalBitmaps[kBmpBitDepth32];
    auto* button = Store(m[MAINCONTROLS::kBitDepthButton],
                         new CMouseUpButton(CRect(540, 5, 560, 21), this, kBitDepth, H(image) / 2, image, origin));
    button->setValue(p.GetData(kBitDepth).ConvertToBool() ? 1.f : 0.f);
    button->setBackground(globalBitmaps[Norm(p, kBitDepth) > 0.5f ? kBmpBitDepth64 : kBmpBitDepth32]);
  }

  // Info panel (slot 43).
  {
    INITINFODISPLAY const init = {6, 25, 2, 11, MakeCColor(0, 0, 0, 255), kNormalFontSmall, 0};
    auto* panel = Store(m[MAINCONTROLS::kInfoPanel],
                        new CInfoDisplay(init, CRect(275, 196, 385, 286), nullptr, kTagInfoPanel, bg));
    panel->setBackOffset(CPoint(275, 196));
    panel->setMouseEnabled(false);
    panel->Clear();
  }

  // Reverb display (slot 45).
  {
    static int const tags[3] = {kDecay, kAttack, kPredelay};
    auto* display = Store(m[MAINCONTROLS::kReverbDisplay],
                          new CReverbDisplay(CRect(403, 55, 692, 154), this, kTagReverbDisplay, 3, tags, 0.f, 20.f,
                                             bg, scalingPolicies[1]));
    display->InitReverbTime(Data(p, kDecay), Min(p, kDecay), Max(p, kDecay), Default(p, kDecay));
    display->InitPredelay(Data(p, kPredelay), Min(p, kPredelay), Max(p, kPredelay), Default(p, kPredelay));
    display->SetAttack(Norm(p, kAttack));
    display->SetEchoInt(Norm(p, kEchoInt));
    display->SetEchoSize(Norm(p, kEchoSize));
    display->SetSpread(Norm(p, kSpread));
    display->SetDensity(Norm(p, kDensity));
    display->SetRatios(Data(p, kLoRatio), Data(p, kMidRatio), Data(p, kHiRatio));
    if (NRV_vst* fx = getNRVEffect()) {
      ReflectionStruct reflections;
      reflections.count = 0;
      if (fx->ExchangeGetReflections(reflections))
        display->SetReflections(reflections);
    }
  }

  // Crossover range slider (slot 48): on the scale of the internal
  // parameters 37 and 38.
  {
    CPoint offset(295, 361);
    CBitmap* const low = images[ControlBitmaps::kLowCrossoverHandle];
    CBitmap* const high = images[ControlBitmaps::kHighCrossoverHandle];
    auto* slider = Store(m[MAINCONTROLS::kCrossoverSlider],
                         new CHorizontalRangeSliderEx(CRect(295, 361, 450, 361 + H(low)), this, kTagCrossoverSlider,
                                                      kCrossLoMid, kCrossMidHi, 295, 450, low, bg, offset, 0.1f, 8,
                                                      1, high, this));
    auto lowScale = [&p](float hz) { return p.GetNormalizedFromData(kCrossDisp1, AutoType::MakeFloat(hz)); };
    auto highScale = [&p](float hz) { return p.GetNormalizedFromData(kCrossDisp2, AutoType::MakeFloat(hz)); };
    slider->setMaxTagged(kCrossLoMid, lowScale(Max(p, kCrossLoMid)));
    slider->setMinTagged(kCrossMidHi, highScale(Min(p, kCrossMidHi)));
    slider->setMinTagged(kCrossLoMid, lowScale(Min(p, kCrossLoMid)));
    slider->setMaxTagged(kCrossMidHi, highScale(Max(p, kCrossMidHi)));
    slider->setDefaultValueTagged(kCrossLoMid, lowScale(Default(p, kCrossLoMid)));
    slider->setDefaultValueTagged(kCrossMidHi, highScale(Default(p, kCrossMidHi)));
    slider->setValueTagged(kCrossLoMid, lowScale(Data(p, kCrossLoMid)));
    slider->setValueTagged(kCrossMidHi, highScale(Data(p, kCrossMidHi)));
    slider->setFreeClick(false);
  }

  // Frequency display (slot 46).
  {
    static int const tags[5] = {kLoRatio, kMidRatio, kHiRatio, kCrossLoMid, kCrossMidHi};
    auto* display = Store(m[MAINCONTROLS::kFrequencyDisplay],
                          new CFreqDisplay(CRect(403, 189, 692, 282), this, kTagFrequencyDisplay, 5, tags, bg, 2.f,
                                           15.f, 20000.f, 0.03f, 5.5f, 0.1f, scalingPolicies[0], scalingPolicies[2]));
    if (NRV_vst* fx = getNRVEffect()) {
      float lowCut = 0.f, highCut = 0.f;
      if (fx->ExchangeGetPostEQFreq(lowCut, highCut)) display->SetPostEqFreq(lowCut, highCut);
    }
    display->SetLoCutOnOff(p.GetData(kLoCutOnOff).ConvertToBool());
    display->SetHiCutOnOff(p.GetData(kHiCutOnOff).ConvertToBool());
    display->SetCrossFreqMax(Max(p, kCrossLoMid), Max(p, kCrossMidHi));
    display->SetCrossFreqMin(Min(p, kCrossLoMid), Min(p, kCrossMidHi));
    display->SetCrossFreqDef(Default(p, kCrossLoMid), Default(p, kCrossMidHi));
    display->SetRatioMin(Min(p, kLoRatio), Min(p, kMidRatio), Min(p, kHiRatio));
    display->SetRatioMax(Max(p, kLoRatio), Max(p, kMidRatio), Max(p, kHiRatio));
    display->SetRatioDef(Default(p, kLoRatio), Default(p, kMidRatio), Default(p, kHiRatio));
    display->SetCrossFreq(Data(p, kCrossLoMid), Data(p, kCrossMidHi));
    display->SetRatio(Data(p, kLoRatio), Data(p, kMidRatio), Data(p, kHiRatio));
    display->SetRollOffBitmap(images[ControlBitmaps::kCutRollOffMarks]);
    // Pressed, it takes the focus (the range slider takes it for its drags
    // itself): the effect then leaves the crossovers to it.
    display->setWantsFocus(true);
  }

  // Preset buttons, preset menu and quick save (slots 24 to 27).
  {
    CBitmap* const prev = images[ControlBitmaps::kPrevPresetButton];
    CBitmap* const next = images[ControlBitmaps::kNextPresetButton];
    Store(m[MAINCONTROLS::kPrevPresetButton],
          new CMouseUpButton(CRect(259, 4, 259 + W(prev), 4 + H(prev) / 2), this, kTagPrevPreset, H(prev) / 2, prev,
                             origin));
    Store(m[MAINCONTROLS::kNextPresetButton],
          new CMouseUpButton(CRect(508, 4, 508 + W(next), 4 + H(next) / 2), this, kTagNextPreset, H(next) / 2, next,
                             origin));
    Store(m[MAINCONTROLS::kPresetMenu],
          new CPresetOptionMenu(CRect(488, 6, 508, 21), this, kTagPresetMenu, bg, nullptr, 4096));
    CBitmap* const clean = globalBitmaps[kBmpQuickSaveClean];
    CBitmap* const shown = globalBitmaps[presetDirty ? kBmpQuickSaveDirty : kBmpQuickSaveClean];
    auto* save = Store(m[MAINCONTROLS::kQuickSaveButton],
                       new CMouseUpButton(CRect(279, 6, 279 + W(clean), 6 + H(clean) / 2), this, kTagQuickSave,
                                          H(clean) / 2, shown, origin));
    save->setMouseEnabled(presetDirty);
  }

  // Low-cut/high-cut fader (slot 47): on the editor's frequency scale.
  {
    int tags[2] = {kLoCut, kHiCut};
    CBitmap* const handle = images[ControlBitmaps::kCutHandle];
    CBitmap* handles[2] = {handle, handle};
    auto* fader = Store(m[MAINCONTROLS::kCutFader],
                        new CMultiHandleFader(CRect(403, 283, 692 + W(handle), 283 + H(handle)), this, this,
                                              kTagCutFader, 2, tags, bg, handles));
    CVstScalingBase<float> const* scale = scalingPolicies[0];
    auto f = [scale](float hz) { return scale ? scale->ScaleToNormalized(hz, 15.f, 20000.f) : 0.f; };
    fader->setValueTagged(kHiCut, f(Data(p, kHiCut)));
    fader->setValueTagged(kLoCut, f(Data(p, kLoCut)));
    fader->setDefaultValueTagged(kLoCut, f(Default(p, kLoCut)));
    fader->setDefaultValueTagged(kHiCut, f(Default(p, kHiCut)));
    if (CHorizontalSliderEx* h = fader->getFaderObjectByTag(kHiCut)) {
      h->setMinNormalizedValue(f(Min(p, kHiCut)));
      h->setMaxNormalizedValue(f(Max(p, kHiCut)));
    }
    if (CHorizontalSliderEx* h = fader->getFaderObjectByTag(kLoCut)) {
      h->setMinNormalizedValue(f(Min(p, kLoCut)));
      h->setMaxNormalizedValue(f(Max(p, kLoCut)));
    }
  }
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
