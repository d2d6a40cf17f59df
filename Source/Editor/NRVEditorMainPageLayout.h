// Where the main page's controls lie and how big they are: every place,
// size and style the main page is made from. Which parameter a control
// shows is the parameter table's (NRVEditorParameterViews.h).
#pragma once

#include "EditorControls.h"
#include "InfoPanel.h"
#include "vstgui.h"

namespace Quenvale {
namespace NRV_Reverb {
namespace MainPageLayout {

// A control placed by its top-left corner; its size follows from its image.
struct Corner {
  MAINCONTROLS::Slot slot;
  int x, y;
};

// The parameter sliders: 168 pixels wide and as high as their handle, which
// carries the label (two pixels shorter than the handle).
constexpr int kSliderWidth = 168;
constexpr int kSliderStyle = VSTGUI::kLeft;
constexpr int kSliderLabelInset = 2;
constexpr Corner kSliders[] = {
    {MAINCONTROLS::kDecaySlider, 168, 47},    {MAINCONTROLS::kPreDelaySlider, 148, 72},
    {MAINCONTROLS::kAttackSlider, 126, 102},  {MAINCONTROLS::kSpreadSlider, 110, 133},
    {MAINCONTROLS::kRoomSizeSlider, 86, 186}, {MAINCONTROLS::kRoomWidthSlider, 78, 216},
    {MAINCONTROLS::kDiffusionSlider, 73, 249}, {MAINCONTROLS::kDensitySlider, 70, 280},
};

// The level meters: from y 29 to 122, as wide as their film strip of 73
// frames of 93 pixels.
constexpr int kMeterBottom = 122;
constexpr int kMeterFrameHeight = 93, kMeterFrames = 73;
constexpr Corner kMeters[] = {
    {MAINCONTROLS::kInputMeter, 31, 29},
    {MAINCONTROLS::kOutputMeter, 77, 29},
};

// The knobs, square: the two level knobs 54 pixels, drawing their own
// pictures (inset 18); the others 34, on the page's (inset 8).
constexpr Corner kKnobs[] = {
    {MAINCONTROLS::kDryKnob, 29, 353},
    {MAINCONTROLS::kWetKnob, 88, 353},
    {MAINCONTROLS::kHighCutKnob, 233, 363},
    {MAINCONTROLS::kLowCutKnob, 174, 363},
    {MAINCONTROLS::kEchoIntensityKnob, 477, 363},
    {MAINCONTROLS::kEchoSizeKnob, 536, 363},
    {MAINCONTROLS::kModulationKnob, 613, 363},
};
constexpr int kLevelKnobSize = 54, kKnobSize = 34;
constexpr int kLevelKnobInset = 18, kKnobInset = 8;
constexpr bool IsLevelKnob(MAINCONTROLS::Slot slot) {
  return slot == MAINCONTROLS::kDryKnob || slot == MAINCONTROLS::kWetKnob;
}
inline VSTGUI::CRect KnobRect(Corner const& k) {
  int const side = IsLevelKnob(k.slot) ? kLevelKnobSize : kKnobSize;
  return VSTGUI::CRect(k.x, k.y, k.x + side, k.y + side);
}

// The band ratio knobs: 30 by 30, a film strip of 61 frames.
constexpr int kRatioKnobSize = 30, kRatioKnobFrames = 61;
constexpr Corner kRatioKnobs[] = {
    {MAINCONTROLS::kLowRatioKnob, 311, 392},
    {MAINCONTROLS::kMidRatioKnob, 359, 392},
    {MAINCONTROLS::kHighRatioKnob, 404, 392},
};

// The value texts under the knobs: one line 11 pixels high, 45 wide (34
// under the band ratio knobs).
constexpr Corner kValueTexts[] = {
    {MAINCONTROLS::kDryLevelText, 34, 417},      {MAINCONTROLS::kWetLevelText, 93, 417},
    {MAINCONTROLS::kLowCutText, 169, 417},       {MAINCONTROLS::kHighCutText, 228, 417},
    {MAINCONTROLS::kLowRatioText, 310, 427},     {MAINCONTROLS::kMidRatioText, 357, 427},
    {MAINCONTROLS::kHighRatioText, 404, 427},    {MAINCONTROLS::kEchoIntensityText, 472, 417},
    {MAINCONTROLS::kEchoSizeText, 531, 417},     {MAINCONTROLS::kModulationText, 609, 417},
    {MAINCONTROLS::kQualityText, 668, 417},      {MAINCONTROLS::kCrossLowMidText, 303, 347},
    {MAINCONTROLS::kCrossMidHighText, 392, 347},
};
constexpr int kValueTextHeight = 11, kValueTextWidth = 45, kRatioValueTextWidth = 34;
inline VSTGUI::CRect ValueTextRect(Corner const& t) {
  bool const ratio = t.slot >= MAINCONTROLS::kLowRatioText && t.slot <= MAINCONTROLS::kHighRatioText;
  return VSTGUI::CRect(t.x, t.y, t.x + (ratio ? kRatioValueTextWidth : kValueTextWidth), t.y + kValueTextHeight);
}
// Each value text has the tag of its place among them.
inline long ValueTextTag(MAINCONTROLS::Slot slot) {
  return kTagFirstValueText + (slot - MAINCONTROLS::kFirstValueText);
}
inline VSTGUI::CColor ValueTextBackColor() { return VSTGUI::MakeCColor(219, 213, 204, 255); }

// The buttons: fixed boxes, or a corner and the size of one of the image's
// two frames.
inline const VSTGUI::CRect kQualityButton(667, 357, 715, 404);
inline const VSTGUI::CRect kPrevRoomTypeButton(289, 153, 306, 168);
inline const VSTGUI::CRect kNextRoomTypeButton(373, 153, 386, 168);
inline const VSTGUI::CRect kBitDepthButton(540, 5, 560, 21);
constexpr Corner kPrevPresetButton = {MAINCONTROLS::kPrevPresetButton, 259, 4};
constexpr Corner kNextPresetButton = {MAINCONTROLS::kNextPresetButton, 508, 4};
constexpr Corner kQuickSaveButton = {MAINCONTROLS::kQuickSaveButton, 279, 6};
inline VSTGUI::CRect TwoFrameButtonRect(Corner const& c, VSTGUI::CCoord imageWidth, VSTGUI::CCoord imageHeight) {
  return VSTGUI::CRect(c.x, c.y, c.x + imageWidth, c.y + imageHeight / 2);
}

// The menus: drawn by the page behind them, the room-type menu with its
// entries checked and no text of its own.
inline const VSTGUI::CRect kRoomTypeMenu(308, 153, 372, 168);
inline const VSTGUI::CRect kPresetMenu(488, 6, 508, 21);
constexpr int kMenuStyle = VSTGUI::kNoDrawStyle;
constexpr int kRoomTypeMenuStyle = kMenuStyle | VSTGUI::kMultipleCheckStyle | VSTGUI::kNoTextStyle;

// The room-type picture: its top-left corner is fixed, and it is one frame
// of its image (13 frames, one per room type) in size; the image's size is
// bounded by the room between the time sliders and the displays.
constexpr int kRoomTypePictureLeft = 318, kRoomTypePictureTop = 88, kRoomTypePictureFrames = 13;
inline VSTGUI::CRect RoomTypePictureRect(VSTGUI::CCoord imageWidth, VSTGUI::CCoord imageHeight) {
  return VSTGUI::CRect(kRoomTypePictureLeft, kRoomTypePictureTop, kRoomTypePictureLeft + imageWidth,
                       kRoomTypePictureTop + imageHeight / kRoomTypePictureFrames);
}

// The preset name field.
inline const VSTGUI::CRect kPresetNameField(298, 6, 487, 20);

// The info panel: six lines of up to 25 characters, 11-pixel black text two
// pixels apart.
inline const VSTGUI::CRect kInfoPanel(275, 196, 385, 286);
inline Quenvale::GUI::INITINFODISPLAY InfoPanelLines() {
  return {6, 25, 2, 11, VSTGUI::MakeCColor(0, 0, 0, 255), VSTGUI::kNormalFontSmall, 0};
}

// The displays, and the fader of the cut frequencies under the frequency
// display: it reaches its handle's width past the display's right edge and
// is as high as its handle.
inline const VSTGUI::CRect kReverbDisplay(403, 55, 692, 154);
inline const VSTGUI::CRect kFrequencyDisplay(403, 189, 692, 282);
constexpr float kFrequencyDisplayPixelsPerDecibel = 2.f;
constexpr float kFrequencyDisplayMinCrossoverGap = 0.1f;
constexpr int kCutFaderLeft = 403, kCutFaderTop = 283, kCutFaderRight = 692;
inline VSTGUI::CRect CutFaderRect(VSTGUI::CCoord handleWidth, VSTGUI::CCoord handleHeight) {
  return VSTGUI::CRect(kCutFaderLeft, kCutFaderTop, kCutFaderRight + handleWidth, kCutFaderTop + handleHeight);
}

// The crossover range slider: its handles travel from 295 to 450; it is as
// high as the low handle.
constexpr int kCrossoverSliderLeft = 295, kCrossoverSliderTop = 361, kCrossoverSliderRight = 450;
constexpr float kCrossoverSliderMinGap = 0.1f;
constexpr int kCrossoverSliderStyle = VSTGUI::kLeft;
constexpr int kCrossoverSliderPushStyle = 1;
inline VSTGUI::CRect CrossoverSliderRect(VSTGUI::CCoord handleHeight) {
  return VSTGUI::CRect(kCrossoverSliderLeft, kCrossoverSliderTop, kCrossoverSliderRight,
                       kCrossoverSliderTop + handleHeight);
}

}  // namespace MainPageLayout
}  // namespace NRV_Reverb
}  // namespace Quenvale
