// Where the main page's controls lie: the fixed places of the sliders,
// meters, knobs and value texts, which the main page is made from.
#pragma once

#include "EditorControls.h"
#include "ParameterTable.h"
#include "vstgui.h"

namespace Quenvale {
namespace NRV_Reverb {
namespace MainPageLayout {

struct SliderPlace {
  MAINCONTROLS::Slot slot;
  long tag;
  int x, y;
};
// Each slider is 168 pixels wide and as high as its handle.
constexpr SliderPlace kSliders[] = {
    {MAINCONTROLS::kDecaySlider, kDecay, 168, 47},       {MAINCONTROLS::kPreDelaySlider, kPredelay, 148, 72},
    {MAINCONTROLS::kAttackSlider, kAttack, 126, 102},    {MAINCONTROLS::kSpreadSlider, kSpread, 110, 133},
    {MAINCONTROLS::kRoomSizeSlider, kRoomSize, 86, 186}, {MAINCONTROLS::kRoomWidthSlider, kRoomWidth, 78, 216},
    {MAINCONTROLS::kDiffusionSlider, kDiffusion, 73, 249}, {MAINCONTROLS::kDensitySlider, kDensity, 70, 280},
};

struct MeterPlace {
  MAINCONTROLS::Slot slot;
  long tag;
  int x;
};
// From y 29 to 122, as wide as the film strip.
constexpr MeterPlace kMeters[] = {
    {MAINCONTROLS::kInputMeter, kTagInputMeter, 31},
    {MAINCONTROLS::kOutputMeter, kTagOutputMeter, 77},
};

struct KnobPlace {
  MAINCONTROLS::Slot slot;
  long tag;
  VSTGUI::CRect size;
};
// The two level knobs draw their own pictures; the others the page's.
inline const KnobPlace kKnobs[] = {
    {MAINCONTROLS::kDryKnob, kDryLevel, VSTGUI::CRect(29, 353, 83, 407)},
    {MAINCONTROLS::kWetKnob, kWetLevel, VSTGUI::CRect(88, 353, 142, 407)},
    {MAINCONTROLS::kHighCutKnob, kHiCut, VSTGUI::CRect(233, 363, 267, 397)},
    {MAINCONTROLS::kLowCutKnob, kLoCut, VSTGUI::CRect(174, 363, 208, 397)},
    {MAINCONTROLS::kEchoIntensityKnob, kEchoInt, VSTGUI::CRect(477, 363, 511, 397)},
    {MAINCONTROLS::kEchoSizeKnob, kEchoSize, VSTGUI::CRect(536, 363, 570, 397)},
    {MAINCONTROLS::kModulationKnob, kModulation, VSTGUI::CRect(613, 363, 647, 397)},
};

struct RatioKnobPlace {
  MAINCONTROLS::Slot slot;
  long tag;
  int x;
};
// 30 by 30 from y 392.
constexpr RatioKnobPlace kRatioKnobs[] = {
    {MAINCONTROLS::kLowRatioKnob, kLoRatio, 311},
    {MAINCONTROLS::kMidRatioKnob, kMidRatio, 359},
    {MAINCONTROLS::kHighRatioKnob, kHiRatio, 404},
};

struct ValueTextPlace {
  int slot;
  long tag;
  long shows;  // the parameter whose text it shows
  VSTGUI::CRect size;
};
inline const ValueTextPlace kValueTexts[] = {
    {30, 162, kDryLevel, VSTGUI::CRect(34, 417, 79, 428)},
    {31, 163, kWetLevel, VSTGUI::CRect(93, 417, 138, 428)},
    {32, 164, kLoCut, VSTGUI::CRect(169, 417, 214, 428)},
    {33, 165, kHiCut, VSTGUI::CRect(228, 417, 273, 428)},
    {34, 166, kLoRatio, VSTGUI::CRect(310, 427, 344, 438)},
    {35, 167, kMidRatio, VSTGUI::CRect(357, 427, 391, 438)},
    {36, 168, kHiRatio, VSTGUI::CRect(404, 427, 438, 438)},
    {37, 169, kEchoInt, VSTGUI::CRect(472, 417, 517, 428)},
    {38, 170, kEchoSize, VSTGUI::CRect(531, 417, 576, 428)},
    {39, 171, kModulation, VSTGUI::CRect(609, 417, 654, 428)},
    {40, 172, kQuality, VSTGUI::CRect(668, 417, 713, 428)},
    {41, 173, kCrossLoMid, VSTGUI::CRect(303, 347, 348, 358)},
    {42, 174, kCrossMidHi, VSTGUI::CRect(392, 347, 437, 358)},
};

// The room-type picture: its top-left corner is fixed, and it is one frame
// of its image (13 frames, one per room type) in size; the image's size is
// bounded by the room between the time sliders and the displays.
constexpr int kRoomTypePictureLeft = 318, kRoomTypePictureTop = 88, kRoomTypePictureFrames = 13;
inline VSTGUI::CRect RoomTypePictureRect(VSTGUI::CCoord imageWidth, VSTGUI::CCoord imageHeight) {
  return VSTGUI::CRect(kRoomTypePictureLeft, kRoomTypePictureTop, kRoomTypePictureLeft + imageWidth,
                       kRoomTypePictureTop + imageHeight / kRoomTypePictureFrames);
}

// The value text (slot) that shows a parameter, or -1.
inline int ValueTextSlotOf(long parameter) {
  for (ValueTextPlace const& t : kValueTexts)
    if (t.shows == parameter) return t.slot;
  return -1;
}

}  // namespace MainPageLayout
}  // namespace NRV_Reverb
}  // namespace Quenvale
