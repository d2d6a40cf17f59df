// The editor's control tables: one pointer per slot in a fixed order, each
// non-null slot holding the one reference its control was made with. The
// pages only list the controls; these tables own them.
#pragma once

#include <cstddef>

#include "vstgui.h"

namespace Quenvale {
namespace NRV_Reverb {

template <std::size_t N>
struct CControlTable {
  static constexpr std::size_t kSlots = N;
  VSTGUI::CControl* slot[N] = {};

  VSTGUI::CControl*& operator[](std::size_t i) { return slot[i]; }
  VSTGUI::CControl* operator[](std::size_t i) const { return slot[i]; }
  // Drops the reference of every non-null slot once; the slots keep their
  // (now dangling) values until Clear.
  void Delete() {
    for (VSTGUI::CControl* c : slot)
      if (c) c->forget();
  }
  void Clear() {
    for (VSTGUI::CControl*& c : slot) c = nullptr;
  }
  std::size_t Count() const {
    std::size_t n = 0;
    for (VSTGUI::CControl* c : slot) n += c != nullptr;
    return n;
  }
};

// Main page. The slot is also how the editor finds a control.
struct MAINCONTROLS : CControlTable<49> {
  enum Slot {
    kDecaySlider = 0, kPreDelaySlider, kAttackSlider, kSpreadSlider, kRoomSizeSlider, kRoomWidthSlider,
    kDiffusionSlider, kDensitySlider,
    kInputMeter = 8, kOutputMeter,
    kDryKnob = 10, kWetKnob, kHighCutKnob, kLowCutKnob, kEchoIntensityKnob, kEchoSizeKnob, kModulationKnob,
    kQualityButton = 17,
    kLowRatioKnob = 18, kMidRatioKnob, kHighRatioKnob,
    kRoomTypeMenu = 21, kPrevRoomTypeButton, kNextRoomTypeButton, kPrevPresetButton, kNextPresetButton,
    kPresetMenu = 26, kQuickSaveButton, kRoomTypePicture, kBitDepthButton,
    kDryLevelText = 30, kWetLevelText, kLowCutText, kHighCutText, kLowRatioText, kMidRatioText, kHighRatioText,
    kEchoIntensityText, kEchoSizeText, kModulationText, kQualityText, kCrossLowMidText, kCrossMidHighText,
    kFirstValueText = kDryLevelText, kLastValueText = kCrossMidHighText,
    kInfoPanel = 43, kPresetNameField, kReverbDisplay, kFrequencyDisplay, kCutFader, kCrossoverSlider,
  };
};

// Setup page.
struct SETUPCONTROLS : CControlTable<12> {
  enum Slot {
    kVersionLabel = 0, kUserFolderButton, kUserFolderLabel, kShiftFlipSwitch, kMouseWheelSwitch,
    kLevelMeterSwitch, kLinearKnobRadio, kCircularKnobRadio, kKeepDryWetSwitch, kKeepBitDepthSwitch,
    kNoticeLabel, kLinkControl,
  };
};

// The page buttons, shown on both pages.
struct GLOBALCONTROLS : CControlTable<2> {
  enum Slot { kMainPageButton = 0, kSetupPageButton = 1 };
};

// Tags of the editor's own controls (0 to 24 are parameter indices).
enum EditorTag : long {
  kTagSetupPageButton = 142,
  kTagMainPageButton = 143,
  kTagCrossoverSlider = 145,
  kTagFrequencyDisplay = 146,
  kTagReverbDisplay = 147,
  kTagCutFader = 148,
  kTagPrevRoomType = 149,
  kTagNextRoomType = 150,
  kTagPrevPreset = 151,
  kTagNextPreset = 152,
  kTagRoomTypePicture = 153,
  kTagPresetName = 154,
  kTagOutputMeter = 155,
  kTagInputMeter = 156,
  kTagPresetMenu = 157,
  kTagQuickSave = 158,
  kTagInfoPanel = 159,
  kTagLabel = 161,
  kTagFirstValueText = 162,
  kTagLastValueText = 174,
  kTagUserFolderButton = 175,
  kTagMouseWheelSwitch = 176,
  kTagLevelMeterSwitch = 177,
  kTagCircularKnobRadio = 178,
  kTagLinearKnobRadio = 179,
  kTagShiftFlipSwitch = 180,
  kTagKeepDryWetSwitch = 181,
  kTagKeepBitDepthSwitch = 182,
  kTagLinkControl = 183,
};

// The pages.
enum tagPAGE : int { kPageNone = -1, kPageMain = 0, kPageSetup = 1 };

}  // namespace NRV_Reverb
}  // namespace Quenvale
