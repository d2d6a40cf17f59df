// Colours of the frequency display and the reverb display.
#pragma once

#include "GUITypes.h"

namespace Quenvale {
namespace GUI {

inline constexpr VSTGUI::CColor RevColorFreqMiddle = {255, 255, 255, 100};   // 0 dB line
inline constexpr VSTGUI::CColor RevColorFreqLoHiCut = {5, 5, 5, 255};        // filter curve
inline constexpr VSTGUI::CColor RevColorReflFill = {255, 192, 24, 255};      // reflection lines
inline constexpr VSTGUI::CColor RevColorReflShadowFill = {100, 100, 100, 50};  // their shadows
inline constexpr VSTGUI::CColor RevColorLoFill = {50, 50, 50, 100};
inline constexpr VSTGUI::CColor RevColorLoStroke = {70, 70, 70, 255};
inline constexpr VSTGUI::CColor RevColorMidFill = {128, 128, 128, 100};
inline constexpr VSTGUI::CColor RevColorMidStroke = {135, 135, 135, 255};
inline constexpr VSTGUI::CColor RevColorHiFill = {210, 210, 210, 100};
inline constexpr VSTGUI::CColor RevColorHiStroke = {240, 240, 240, 255};
// Per band: low, mid, high.
inline constexpr VSTGUI::CColor RevColorFill[3] = {RevColorLoFill, RevColorMidFill, RevColorHiFill};
inline constexpr VSTGUI::CColor RevColorStroke[3] = {RevColorLoStroke, RevColorMidStroke, RevColorHiStroke};

}  // namespace GUI
}  // namespace Quenvale
