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
#include "NRVEditorParameterViews.h"
#include "ParameterTable.h"
#include "ReflectionStruct.h"
#include "TextCut.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
using Quenvale::CPreset;

namespace {

// Turns the current program into main page controls, with places and sizes taken from the layout
// tables. Sliders, knobs, the menu and the faders take values that ParameterValues has converted
// to their own control scale, while the two graph displays take plain or normalized values and are
// handed scaling policies of their own. Loops make the repeated kinds of control and single blocks
// make the rest. A slot is filled before its control is configured, so a failure halfway leaves
// the controls made so far reachable for deletion.
float Data(CPreset const& p, long tag) { return p.GetData(tag).ConvertToFloat(); }
float Min(CPreset const& p, long tag) { return p.GetDataMin(tag).ConvertToFloat(); }
float Max(CPreset const& p, long tag) { return p.GetDataMax(tag).ConvertToFloat(); }
float Default(CPreset const& p, long tag) { return p.GetDataDefault(tag).ConvertToFloat(); }

// A null bitmap measures 0, so sizes derived from a missing image collapse to an empty box or a
// zero frame height instead of reading through a null pointer.
CCoord W(CBitmap const* b) { return b ? b->getWidth() : 0; }
CCoord H(CBitmap const* b) { return b ? b->getHeight() : 0; }

// Hands back the concrete type, so the caller can go on with calls that CControl lacks, while the
// slot keeps the base pointer. If the allocation throws, this function is not entered and the slot
// keeps its old content.
template <class T>
T* Store(CControl*& slot, T* control) {
  slot = control;
  return control;
}

}  // namespace

// Needs the parameter lock held throughout, because values, ranges, defaults and texts are all
// read from the program here and must belong to one state. The bitmaps in images are only
// borrowed: the caller drops them once all controls are made, so a control that keeps one needs
// its own reference.
void NRVEditor::MakeMainControls(CPreset& program, ControlBitmaps const& images) {
  using namespace MainPageLayout;
  using Scales = GUISCALINGPOLICYS;
  MAINCONTROLS& m = mainControls;
  CPreset const& p = program;
  ParameterValues const values(p, scalingPolicies);
  CBitmap* const bg = globalBitmaps[kBmpMainBackground];
  // The window is built from the program as it stands now (the caller holds
  // the parameter region): refreshes recorded before are stale.
  handOver.SetUserInterfaceThread(std::this_thread::get_id());
  handOver.Discard();
  // The parameter a control shows, with its value, default and text.
  auto viewOf = [](MAINCONTROLS::Slot slot) -> ParameterView const& { return *ParameterViewOfSlot(slot); };
  // A default is stored in plain units, so it takes the same conversion as the value. Without it,
  // a reset would land on a different point of the control's scale than the parameter's default.
  auto defaultOf = [&](ParameterView const& v) { return values.PlainToControl(v, p.GetDataDefault(v.tag)); };

  // Parameter sliders (slots 0 to 7).
  CBitmap* const sliderHandle = images[ControlBitmaps::kSliderHandle];
  for (Corner const& s : kSliders) {
    ParameterView const& v = viewOf(s.slot);
    // The box is as high as the handle, so an image of another height changes the control's height
    // with no edit to the layout.
    CRect const size(s.x, s.y, s.x + kSliderWidth, s.y + H(sliderHandle));
    // The two position arguments bound the handle's left edge, so the right limit is the box's
    // right edge less the handle's width. For the decay slider at x 168 with a handle 20 pixels
    // wide, the travel runs from 168 to 168 + 168 - 20 = 316.
    auto* slider = Store(m[s.slot], new CHorizontalLabelSlider(
                                        size, this, v.tag, s.x, static_cast<int>(s.x + kSliderWidth - W(sliderHandle)),
                                        sliderHandle, bg, CPoint(s.x, s.y), kSliderStyle, this, false,
                                        CRect(0, 0, W(sliderHandle), H(sliderHandle) - kSliderLabelInset)));
    slider->setValue(values.ToControl(v));
    // With free click off, a press beside the handle does not make the slider jump there; the
    // handle itself has to be grabbed.
    slider->setFreeClick(false);
    slider->setDefaultValue(defaultOf(v));
    // A wheel step of 0.001 takes 1000 steps to cross a scale from 0 to 1. The knobs below use the
    // same step, so the wheel feels alike on both.
    slider->setWheelInc(0.001f);
    slider->setLabel(values.Text(v.tag));
    if (v.tag == kDecay) slider->setUseHitTestMask(true);
  }

  // Level meters (slots 8 and 9).
  for (Corner const& place : kMeters) {
    bool const input = place.slot == MAINCONTROLS::kInputMeter;
    CBitmap* const strip = images[input ? ControlBitmaps::kInputMeterStrip : ControlBitmaps::kOutputMeterStrip];
    // The bottom is fixed, not measured from the strip: 122 less the top at 29 gives 93, exactly
    // one frame. Moving a meter vertically means changing kMeterBottom as well.
    CRect const size(place.x, place.y, place.x + W(strip), kMeterBottom);
    auto* meter = Store(m[place.slot], new CVuMeterAnim(size, strip, kMeterFrameHeight, kMeterFrames));
    meter->setTag(input ? kTagInputMeter : kTagOutputMeter);
    meter->setBackground(bg);
    // The background is the whole page picture, so the offset has to be the control's own corner.
    // The meter then repaints the piece of page it covers; with an offset of 0, 0 it would show
    // the page's top-left corner instead.
    meter->setBackOffset(size.getTopLeft());
    // The fall rate is in decibels per second: after a peak, a drop of 60 dB takes three seconds.
    meter->setFallBackdBPerSec(20.f);
    // Current and previous value both start at 0, so the meter begins at rest with no fall from an
    // earlier level.
    meter->setValue(0.f);
    meter->setOldValue(0.f);
    // The mapper stands between the level passed to the meter and the position it shows, so levels
    // are handed over unmapped.
    meter->setMapper(&MeterMapFromLinFloat);
  }

  // Knobs (slots 10 to 16).
  CBitmap* const knobHandle = images[ControlBitmaps::kKnobHandle];
  for (Corner const& k : kKnobs) {
    ParameterView const& v = viewOf(k.slot);
    CRect const size = KnobRect(k);
    CBitmap* background = bg;
    // The two level knobs show by their background whether their level is switched on. The switch
    // is read as normalized: 1.0 picks the enabled picture, while 0.0 and exactly 0.5 pick the
    // disabled one.
    if (v.tag == kDryLevel)
      background = globalBitmaps[p.GetNormalized(kDryLevelEnable) > 0.5f ? kBmpDryKnobEnabled : kBmpDryKnobDisabled];
    else if (v.tag == kWetLevel)
      background = globalBitmaps[p.GetNormalized(kWetLevelEnable) > 0.5f ? kBmpWetKnobEnabled : kBmpWetKnobDisabled];
    // A level knob's background is a picture of the knob alone, drawn from its own corner at 0, 0.
    // The other knobs cut their background out of the page picture and so need their position as
    // the offset. Choosing the picture by tag above and the offset by slot here must stay in step.
    bool const ownPicture = IsLevelKnob(k.slot);
    CPoint const offset = ownPicture ? CPoint(0, 0) : size.getTopLeft();
    auto* knob = Store(m[k.slot], new CKnobEx(size, this, v.tag, background, knobHandle, offset, this));
    knob->setValue(values.ToControl(v));
    knob->setInsetValue(ownPicture ? kLevelKnobInset : kKnobInset);
    knob->setDefaultValue(defaultOf(v));
    knob->setWheelInc(0.001f);
    knob->setZoomFactor(10.f);
  }

  // Quality button (slot 17).
  CPoint origin(0, 0);
  {
    // The same name stands for three things here: the image index, the MAINCONTROLS slot and,
    // unqualified, the layout's rectangle. Half the image height is passed because the image
    // stacks two frames.
    CBitmap* const image = images[ControlBitmaps::kQualityButton];
    Store(m[MAINCONTROLS::kQualityButton], new CMouseUpButton(kQualityButton, this, viewOf(MAINCONTROLS::kQualityButton).tag,
                                                              H(image) / 2, image, origin));
  }

  // Band ratio knobs (slots 18 to 20).
  CBitmap* const ratioStrip = images[ControlBitmaps::kRatioKnobStrip];
  for (Corner const& k : kRatioKnobs) {
    ParameterView const& v = viewOf(k.slot);
    CPoint offset(0, 0);
    // The frame height equals the knob's side, 30 pixels, so a strip of 61 frames is 61 * 30 =
    // 1830 pixels high. Changing the size without redrawing the strip would cut the frames at the
    // wrong places.
    auto* knob = Store(m[k.slot], new CAnimKnobEx(CRect(k.x, k.y, k.x + kRatioKnobSize, k.y + kRatioKnobSize), this,
                                                  v.tag, kRatioKnobFrames, kRatioKnobSize, ratioStrip, offset, bg,
                                                  this));
    knob->setValue(values.ToControl(v));
    knob->setDefaultValue(defaultOf(v));
    knob->setWheelInc(0.001f);
    knob->setZoomFactor(10.f);
  }

  // Value texts (slots 30 to 42).
  for (Corner const& t : kValueTexts) {
    CRect const size = ValueTextRect(t);
    // The tag is the text's place in its group, not a parameter: the first text gets
    // kTagFirstValueText and the next one more. The parameter behind the text therefore has to be
    // found through its slot, as the setText call below does.
    auto* text = Store(m[t.slot], new CTextEditEx(size, this, ValueTextTag(t.slot), "", nullptr, 0));
    text->Set_setTextEnable(true);
    // These fields only report values; with the mouse off, a click cannot open them for typing.
    text->setMouseEnabled(false);
    text->setFontColor(kBlackCColor);
    text->setBackColor(ValueTextBackColor());
    text->setBackOffset(size.getTopLeft());
    text->setBackground(bg);
    text->setFont(kNormalFontSmall);
    text->setHoriAlign(kCenterText);
    text->setText(values.Text(viewOf(t.slot).tag).c_str());
  }

  // Room-type menu (slot 21).
  {
    ParameterView const& v = viewOf(MAINCONTROLS::kRoomTypeMenu);
    // The menu is built with the plain no-draw style and then given the full room-type style,
    // which adds check marks and hides the menu's own text.
    auto* menu = Store(m[MAINCONTROLS::kRoomTypeMenu],
                       new COptionMenu(kRoomTypeMenu, this, v.tag, bg, nullptr, kMenuStyle));
    menu->setStyle(kRoomTypeMenuStyle);
    menu->setBackOffset(kRoomTypeMenu.getTopLeft());
    // Index -1 appends, so entries keep the order of g_ReverbTypeNames. That order must match the
    // room-type parameter, since the menu's value is an entry index.
    for (char const* name : g_ReverbTypeNames) menu->addEntry(name, -1, 0);
    // Set after the entries are in: VSTGUI's option menu ignores a value that has no entry, so on
    // an empty menu the selection would be lost.
    menu->setValue(values.ToControl(v));
  }

  // Preset name field (slot 44): the program's whole name.
  if (CTextEdit* field = Store(m[MAINCONTROLS::kPresetNameField],
                               CTextEditHelper::createTextEdit(kPresetNameField, this, kTagPresetName, "", frame,
                                                               nullptr, 0))) {
    // Unlike the value texts, this field accepts the mouse, so the user can click into it and type
    // a name.
    field->setMouseEnabled(true);
    field->setFontColor(kWhiteCColor);
    field->setBackColor(kPresetNameEditBkgColor);
    field->setBackOffset(kPresetNameField.getTopLeft());
    field->setBackground(bg);
    field->setHoriAlign(kCenterText);
    // The name is cut to kPresetNameLimit before it is shown, so a longer name in the program does
    // not reach the field at full length.
    field->setText(Quenvale::CutText(p.GetPresetName(), Quenvale::kPresetNameLimit).c_str());
  }

  // Room-type buttons (slots 22, 23).
  {
    CBitmap* const prev = images[ControlBitmaps::kPrevRoomTypeButton];
    CBitmap* const next = images[ControlBitmaps::kNextRoomTypeButton];
    Store(m[MAINCONTROLS::kPrevRoomTypeButton],
          new CMouseUpButton(kPrevRoomTypeButton, this, kTagPrevRoomType, H(prev) / 2, prev, origin));
    Store(m[MAINCONTROLS::kNextRoomTypeButton],
          new CMouseUpButton(kNextRoomTypeButton, this, kTagNextRoomType, H(next) / 2, next, origin));
  }

  // Room-type picture (slot 28).
  {
    CBitmap* const pictures = images[ControlBitmaps::kRoomTypePictures];
    constexpr int frames = kRoomTypePictureFrames;
    // The box and the frame height both come from the image height divided by 13, so exactly one
    // picture shows at a time. An image 650 pixels high gives 50 for both.
    auto* picture = Store(m[MAINCONTROLS::kRoomTypePicture],
                          new CMovieBitmap(RoomTypePictureRect(W(pictures), H(pictures)), this, kTagRoomTypePicture,
                                           frames, H(pictures) / frames, pictures, origin));
    picture->setValue(values.ToControl(viewOf(MAINCONTROLS::kRoomTypePicture)));
  }

  // Bit-depth button (slot 29).
  {
    ParameterView const& v = viewOf(MAINCONTROLS::kBitDepthButton);
    CBitmap* const image = globalBitmaps[kBmpBitDepth32];
    auto* button = Store(m[MAINCONTROLS::kBitDepthButton],
                         new CMouseUpButton(kBitDepthButton, this, v.tag, H(image) / 2, image, origin));
    button->setValue(values.ToControl(v));
    // The button was built with the 32-bit picture, which also set its frame height. Only the
    // background is swapped here, so both pictures need frames of the same height.
    button->setBackground(globalBitmaps[p.GetNormalized(kBitDepth) > 0.5f ? kBmpBitDepth64 : kBmpBitDepth32]);
  }

  // Info panel (slot 43).
  {
    auto* panel = Store(m[MAINCONTROLS::kInfoPanel],
                        new CInfoDisplay(InfoPanelLines(), kInfoPanel, nullptr, kTagInfoPanel, bg));
    panel->setBackOffset(kInfoPanel.getTopLeft());
    panel->setMouseEnabled(false);
    // Starts the panel empty, after its background offset is in place.
    panel->Clear();
  }

  // Reverb display (slot 45).
  {
    // Static storage keeps the array valid after this function returns, even if the display holds
    // on to the pointer. The count of 3 passed beside it must match.
    static int const tags[3] = {kDecay, kAttack, kPredelay};
    auto* display = Store(m[MAINCONTROLS::kReverbDisplay],
                          new CReverbDisplay(kReverbDisplay, this, kTagReverbDisplay, 3, tags, Scales::kMinTime,
                                             Scales::kMaxTime, bg, scalingPolicies[Scales::kTime]));
    // Decay and predelay go in as plain values with their range and default, because the display
    // is given the time policy to place them itself. The shape settings below go in normalized,
    // and the ratios plain.
    display->InitReverbTime(Data(p, kDecay), Min(p, kDecay), Max(p, kDecay), Default(p, kDecay));
    display->InitPredelay(Data(p, kPredelay), Min(p, kPredelay), Max(p, kPredelay), Default(p, kPredelay));
    display->SetAttack(p.GetNormalized(kAttack));
    display->SetEchoInt(p.GetNormalized(kEchoInt));
    display->SetEchoSize(p.GetNormalized(kEchoSize));
    display->SetSpread(p.GetNormalized(kSpread));
    display->SetDensity(p.GetNormalized(kDensity));
    display->SetRatios(Data(p, kLoRatio), Data(p, kMidRatio), Data(p, kHiRatio));
    if (NRV_vst* fx = getNRVEffect()) {
      ReflectionStruct reflections;
      // The count is cleared first, so the struct describes no reflections until the effect fills
      // it. If the exchange returns false, nothing is passed on to the display.
      reflections.count = 0;
      if (fx->ExchangeGetReflections(reflections)) display->SetReflections(reflections);
    }
  }

  // Crossover range slider (slot 48): on the scale of the internal
  // parameters 37 and 38.
  {
    CPoint offset(kCrossoverSliderLeft, kCrossoverSliderTop);
    CBitmap* const low = images[ControlBitmaps::kLowCrossoverHandle];
    CBitmap* const high = images[ControlBitmaps::kHighCrossoverHandle];
    auto* slider = Store(m[MAINCONTROLS::kCrossoverSlider],
                         new CHorizontalRangeSliderEx(CrossoverSliderRect(H(low)), this, kTagCrossoverSlider,
                                                      kCrossLoMid, kCrossMidHi, kCrossoverSliderLeft,
                                                      kCrossoverSliderRight, low, bg, offset, kCrossoverSliderMinGap,
                                                      kCrossoverSliderStyle, kCrossoverSliderPushStyle, high, this));
    // The lookup takes the parameter as well as the slot, because this one control carries two
    // parameters and the slot alone could not tell them apart.
    ParameterView const& lo = *ParameterViewOf(kCrossLoMid, MAINCONTROLS::kCrossoverSlider);
    ParameterView const& hi = *ParameterViewOf(kCrossMidHi, MAINCONTROLS::kCrossoverSlider);
    // Each handle has its own range on the shared track. All four limits are in place before the
    // defaults and values, so those calls already find the final ranges.
    slider->setMaxTagged(kCrossLoMid, values.PlainToControl(lo, p.GetDataMax(kCrossLoMid)));
    slider->setMinTagged(kCrossMidHi, values.PlainToControl(hi, p.GetDataMin(kCrossMidHi)));
    slider->setMinTagged(kCrossLoMid, values.PlainToControl(lo, p.GetDataMin(kCrossLoMid)));
    slider->setMaxTagged(kCrossMidHi, values.PlainToControl(hi, p.GetDataMax(kCrossMidHi)));
    slider->setDefaultValueTagged(kCrossLoMid, defaultOf(lo));
    slider->setDefaultValueTagged(kCrossMidHi, defaultOf(hi));
    slider->setValueTagged(kCrossLoMid, values.ToControl(lo));
    slider->setValueTagged(kCrossMidHi, values.ToControl(hi));
    slider->setFreeClick(false);
  }

  // Frequency display (slot 46).
  {
    // Ratios first, then crossovers; as in the reverb display, the array is static and its count
    // is passed separately.
    static int const tags[5] = {kLoRatio, kMidRatio, kHiRatio, kCrossLoMid, kCrossMidHi};
    auto* display = Store(m[MAINCONTROLS::kFrequencyDisplay],
                          new CFreqDisplay(kFrequencyDisplay, this, kTagFrequencyDisplay, 5, tags, bg,
                                           kFrequencyDisplayPixelsPerDecibel, Scales::kMinFrequency,
                                           Scales::kMaxFrequency, Scales::kMinRatio, Scales::kMaxRatio,
                                           kFrequencyDisplayMinCrossoverGap, scalingPolicies[Scales::kFrequency],
                                           scalingPolicies[Scales::kRatio]));
    if (NRV_vst* fx = getNRVEffect()) {
      float lowCut = 0.f, highCut = 0.f;
      // The two cut frequencies come from the effect, not from the program's parameters. They are
      // passed on only when the exchange succeeds, so the zeros above never reach the display.
      if (fx->ExchangeGetPostEQFreq(lowCut, highCut)) display->SetPostEqFreq(lowCut, highCut);
    }
    display->SetLoCutOnOff(p.GetData(kLoCutOnOff).ConvertToBool());
    display->SetHiCutOnOff(p.GetData(kHiCutOnOff).ConvertToBool());
    // Ranges, defaults and values all go in plain units here, whereas the range slider got the
    // same crossovers converted to its control scale. Swapping the two forms would still compile
    // but put the curve in the wrong place.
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
          new CMouseUpButton(TwoFrameButtonRect(kPrevPresetButton, W(prev), H(prev)), this, kTagPrevPreset,
                             H(prev) / 2, prev, origin));
    Store(m[MAINCONTROLS::kNextPresetButton],
          new CMouseUpButton(TwoFrameButtonRect(kNextPresetButton, W(next), H(next)), this, kTagNextPreset,
                             H(next) / 2, next, origin));
    Store(m[MAINCONTROLS::kPresetMenu], new CPresetOptionMenu(kPresetMenu, this, kTagPresetMenu, bg, nullptr, kMenuStyle));
    CBitmap* const clean = globalBitmaps[kBmpQuickSaveClean];
    // The picture follows presetDirty, but the button's size and frame height are taken from the
    // clean picture in both cases, so the dirty one has to match it.
    CBitmap* const shown = globalBitmaps[presetDirty ? kBmpQuickSaveDirty : kBmpQuickSaveClean];
    auto* save = Store(m[MAINCONTROLS::kQuickSaveButton],
                       new CMouseUpButton(TwoFrameButtonRect(kQuickSaveButton, W(clean), H(clean)), this,
                                          kTagQuickSave, H(clean) / 2, shown, origin));
    // With nothing changed there is nothing to save, so the button does not react to the mouse
    // until the preset is dirty.
    save->setMouseEnabled(presetDirty);
  }

  // Low-cut/high-cut fader (slot 47): on the editor's frequency scale.
  {
    int tags[2] = {kLoCut, kHiCut};
    CBitmap* const handle = images[ControlBitmaps::kCutHandle];
    // Both handles share one bitmap; the position in this array pairs each with the tag at the
    // same index, low cut first.
    CBitmap* handles[2] = {handle, handle};
    auto* fader = Store(m[MAINCONTROLS::kCutFader], new CMultiHandleFader(CutFaderRect(W(handle), H(handle)), this,
                                                                         this, kTagCutFader, 2, tags, bg, handles));
    ParameterView const& lo = *ParameterViewOf(kLoCut, MAINCONTROLS::kCutFader);
    ParameterView const& hi = *ParameterViewOf(kHiCut, MAINCONTROLS::kCutFader);
    fader->setValueTagged(kHiCut, values.ToControl(hi));
    fader->setValueTagged(kLoCut, values.ToControl(lo));
    fader->setDefaultValueTagged(kLoCut, defaultOf(lo));
    fader->setDefaultValueTagged(kHiCut, defaultOf(hi));
    // The limits belong to the single handles inside the fader, so each is fetched by its
    // parameter's tag. A tag without a handle is skipped and gets no limits.
    for (ParameterView const* v : {&hi, &lo})
      if (CHorizontalSliderEx* h = fader->getFaderObjectByTag(static_cast<int>(v->tag))) {
        h->setMinNormalizedValue(values.PlainToControl(*v, p.GetDataMin(v->tag)));
        h->setMaxNormalizedValue(values.PlainToControl(*v, p.GetDataMax(v->tag)));
      }
  }
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
