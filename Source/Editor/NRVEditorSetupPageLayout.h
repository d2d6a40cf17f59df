// Where the setup page's controls and the two page buttons lie.
#pragma once

#include "EditorControls.h"
#include "vstgui.h"

namespace Quenvale {
namespace NRV_Reverb {
namespace SetupPageLayout {

// The labels.
inline const VSTGUI::CRect kVersionLabel(263, 111, 563, 126);
inline const VSTGUI::CRect kUserFolderLabel(169, 351, 554, 366);
inline const VSTGUI::CRect kNoticeLabel(556, 446, 756, 460);

// The user-folder button: one frame of its image is 24 pixels high.
inline const VSTGUI::CRect kUserFolderButton(557, 347, 585, 371);
constexpr int kUserFolderButtonFrameHeight = 24;

// The switches and the knob mode's radio buttons.
struct SwitchPlace {
  SETUPCONTROLS::Slot slot;
  VSTGUI::CRect size;
};
inline const SwitchPlace kSwitches[] = {
    {SETUPCONTROLS::kShiftFlipSwitch, VSTGUI::CRect(411, 228, 430, 246)},
    {SETUPCONTROLS::kMouseWheelSwitch, VSTGUI::CRect(411, 198, 430, 216)},
    {SETUPCONTROLS::kLevelMeterSwitch, VSTGUI::CRect(562, 213, 581, 231)},
    {SETUPCONTROLS::kKeepDryWetSwitch, VSTGUI::CRect(245, 294, 264, 312)},
    {SETUPCONTROLS::kKeepBitDepthSwitch, VSTGUI::CRect(411, 294, 430, 312)},
};
inline const VSTGUI::CRect kCircularKnobRadio(247, 232, 260, 245);
inline const VSTGUI::CRect kLinearKnobRadio(247, 203, 260, 216);

// The link over the version label; its hover picture lies 13 pixels down
// its image.
inline const VSTGUI::CRect kLinkControl(262, 112, 409, 125);
constexpr int kLinkHoverOffset = 13;

// The page buttons, on both pages.
inline const VSTGUI::CRect kMainPageButton(605, 5, 660, 21);
inline const VSTGUI::CRect kSetupPageButton(667, 5, 722, 21);

}  // namespace SetupPageLayout
}  // namespace NRV_Reverb
}  // namespace Quenvale
