// Small rules shared by the product's controls.
#pragma once

#include <cmath>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

// A right-click (right button alone) or a left double-click: the press goes
// to the double-click listener and starts no drag. Modifier keys do not
// matter.
inline bool IsDoubleClickPress(const VSTGUI::CButtonState& buttons) {
  const int32_t mouse = buttons.getMouseButtons();
  return mouse == VSTGUI::kRButton || (mouse == VSTGUI::kLButton && buttons.isDoubleClick());
}

// A value set from outside a control: kept in 0..1, and a value that is not
// finite leaves the current one.
inline float ExternalValue(float value, float current) {
  if (!std::isfinite(value)) return current;
  if (value < 0.f) return 0.f;
  if (value > 1.f) return 1.f;
  return value;
}

}  // namespace GUI
}  // namespace Quenvale
