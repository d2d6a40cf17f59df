#pragma once

#include <string>

#include "AutoType.h"
#include "VstDisplay.h"

namespace Quenvale {
namespace DisplayModuleFunctions {

// The product's display callbacks; each reads the value as float.
// Below 21 Hz the low cut is off.
bool LoCutDisplay(std::string& text, AutoType value);
// Above 19999 Hz the high cut is off.
bool HiCutDisplay(std::string& text, AutoType value);
// 0 % is off.
bool PercentOffDisplay(std::string& text, AutoType value);
// 1 is "64 Bit", anything else "32 Bit".
bool BitDepthDisplay(std::string& text, AutoType value);
// 1 is "on", anything else "off".
bool LevelEnableDisplay(std::string& text, AutoType value);

// Parse hook of the bit depth: a typed bit count (its own "32 Bit" and
// "64 Bit", or 32 and 64) selects the matching choice instead of being taken
// as the value 32 or 64, which would clamp to 1.
bool BitDepthFromDisplay(std::string const& text, AutoType& value);

}  // namespace DisplayModuleFunctions
}  // namespace Quenvale
