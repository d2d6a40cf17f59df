/*
 * Turns parameter values into display text and, for the bit depth, typed text back into a value.
 * The two cut callbacks and the percent callback return false and leave the text untouched outside
 * their "off" case, so the result tells the caller whether a text was written.
 */
#include "DisplayModuleFunctions.h"

#include <cstdio>

namespace Quenvale {
namespace DisplayModuleFunctions {

bool LoCutDisplay(std::string& text, AutoType value) {
  if (value.ConvertToFloat() < 21.0f) {
    text = "off";
    return true;
  }
  return false;
}

bool HiCutDisplay(std::string& text, AutoType value) {
  if (value.ConvertToFloat() > 19999.0f) {
    text = "off";
    return true;
  }
  return false;
}

bool PercentOffDisplay(std::string& text, AutoType value) {
  if (value.ConvertToFloat() == 0.0f) {
    text = "off";
    return true;
  }
  return false;
}

bool BitDepthDisplay(std::string& text, AutoType value) {
  text = value.ConvertToFloat() == 1.0f ? "64 Bit" : "32 Bit";
  return true;
}

bool LevelEnableDisplay(std::string& text, AutoType value) {
  text = value.ConvertToFloat() == 1.0f ? "on" : "off";
  return true;
}

bool BitDepthFromDisplay(std::string const& text, AutoType& value) {
  int bits = 0;
  // At most three characters of the number are read and whatever follows is ignored, so "64" and
  // "64 Bit" both give 64; text that starts with no number fails here with the value unchanged.
  if (std::sscanf(text.c_str(), "%3d", &bits) != 1) return false;
  if (bits == 32) {
    value = AutoType::MakeInt(0);
    return true;
  }
  if (bits == 64) {
    value = AutoType::MakeInt(1);
    return true;
  }
  return false;  // 0 and 1 keep their plain meaning
}

}  // namespace DisplayModuleFunctions
}  // namespace Quenvale
