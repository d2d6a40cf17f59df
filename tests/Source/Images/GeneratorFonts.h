// The generator's two fonts, loaded once for the whole test program.
#pragma once

#include "Canvas.h"

#ifndef QV_GUI_FONT_FILE
#error "QV_GUI_FONT_FILE and QV_IMAGEGEN_BOLD_FONT name the generator's fonts"
#endif

inline void LoadGeneratorFonts() {
  static const bool loaded = (imagegen::LoadFonts(QV_GUI_FONT_FILE, QV_IMAGEGEN_BOLD_FONT), true);
  (void)loaded;
}
