// Resource identifiers of the editor's images. Identifier N names the image
// "bmp%05d.png" (N with five digits). The generator under Source/Images draws
// every one of them; the editor and the controls load them by these numbers.
#pragma once

namespace Quenvale {
namespace Images {

enum ImageId : int {
  // Parameter-entry panel.
  kEntryPanelBackground = 10015,
  kEntryWheel = 10016,           // film strip, frames 24 pixels high
  kEntryDefaultButton = 10017,   // two frames 32 pixels apart
  kEntryMaximumButton = 10018,
  kEntryMinimumButton = 10019,

  // Main page controls.
  kCutHandle = 10023,
  kPrevRoomTypeButton = 10024,   // two frames each
  kNextRoomTypeButton = 10025,
  kPrevPresetButton = 10026,
  kNextPresetButton = 10027,
  kRoomTypePictures = 10028,     // 13 frames

  kMainBackground = 10100,       // also the editor's size
  kSliderHandle = 10101,
  kLowCrossoverHandle = 10102,
  kHighCrossoverHandle = 10103,
  kRatioKnobStrip = 10105,       // 61 frames of 30 pixels
  kKnobHandle = 10106,
  kMainPageButton = 10109,       // other page shown; two frames
  kMainPageButtonActive = 10110, // main page shown
  kSetupPageButton = 10111,
  kSetupPageButtonActive = 10112,
  kInputMeterStrip = 10113,      // 73 frames of 93 pixels
  kOutputMeterStrip = 10114,
  kQuickSaveDirty = 10116,       // changes to save
  kQuickSaveClean = 10117,       // nothing to save
  kCutRollOffMarks = 10118,
  kBitDepth32 = 10119,           // two frames of 16 pixels
  kBitDepth64 = 10120,
  kWetKnobEnabled = 10121,
  kWetKnobDisabled = 10122,
  kDryKnobEnabled = 10123,
  kDryKnobDisabled = 10124,
  kQualityButton = 10128,        // two frames

  // Setup page.
  kSetupBackground = 10200,
  kUserFolderButton = 10201,     // two frames of 24 pixels
  kOnOffSwitch = 10203,          // off above on
  kRadioButton = 10204,          // off above on
  kLinkImage = 10205,            // normal above highlighted, 13 pixels apart
};

}  // namespace Images
}  // namespace Quenvale
