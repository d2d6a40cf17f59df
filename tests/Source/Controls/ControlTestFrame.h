// A small test frame for the product's controls: a headless platform with an
// open frame, an editor, a control listener and a double-click listener that
// write one shared log (so the order of begin, values and end shows), and
// test images drawn with cairo into a temporary resource folder.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CDoubleClickListener.h"
#include "CMultiControlEx.h"
#include "HeadlessPlatform.h"
#include "LineLog.h"
#include "TemporaryFolders.h"
#include "vstgui.h"

namespace controltest {

using Log = qvtest::LineLog;

inline std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f", static_cast<double>(v));
  return text;
}

// Host-facing edit gestures, as the frame passes them to its editor.
class Editor : public VSTGUI::VSTGUIEditorInterface {
 public:
  explicit Editor(Log* log) : log_(log) {}
  int32_t knobMode = VSTGUI::kLinearMode;
  int begins = 0, ends = 0;
  void beginEdit(long index) override {
    ++begins;
    log_->add("begin " + std::to_string(index));
  }
  void endEdit(long index) override {
    ++ends;
    log_->add("end " + std::to_string(index));
  }
  int32_t getKnobMode() const override { return knobMode; }

 private:
  Log* log_;
};

// Reports "value <tag> <value>" for a single-value control and
// "values <tag> <v0> <v1> ..." for a multi-value one.
class Listener : public VSTGUI::CControlListener {
 public:
  explicit Listener(Log* log) : log_(log) {}
  long modifierAnswer = 0;
  int outOfRange = 0;  // reported values outside 0..1 (or not numbers)
  void valueChanged(VSTGUI::CControl* c) override {
    if (c->isTypeOf("CMultiControlEx")) {
      auto* m = static_cast<Quenvale::GUI::CMultiControlEx*>(c);
      std::string line = "values " + std::to_string(c->getTag());
      for (int i = 0; i < m->getNumControls(); ++i) {
        check(m->getValueIndexed(i));
        line += " " + Num(m->getValueIndexed(i));
      }
      log_->add(line);
    } else {
      check(c->getValue());
      log_->add("value " + std::to_string(c->getTag()) + " " + Num(c->getValue()));
    }
  }
  long controlModifierClicked(VSTGUI::CControl* c, VSTGUI::CButtonState) override {
    log_->add("modifier " + std::to_string(c->getTag()));
    return modifierAnswer;
  }

 private:
  void check(float v) { outOfRange += !(v >= 0.f && v <= 1.f); }
  Log* log_;
};

class DoubleClicks : public Quenvale::GUI::CDoubleClickListener {
 public:
  explicit DoubleClicks(Log* log) : log_(log) {}
  VSTGUI::CControl* lastControl = nullptr;
  void ControlDoubleClick(VSTGUI::CControl* control, int tag) override {
    lastControl = control;
    log_->add("double " + std::to_string(tag));
  }

 private:
  Log* log_;
};

// Images drawn for a test, loaded as toolkit bitmaps (each holds one
// reference that the test gives away or releases).
class Images {
 public:
  Images() : folder_("qv-controls-images") {}

  VSTGUI::CBitmap* make(int w, int h, const std::function<void(cairo_t*)>& paint) {
    const std::string name = "image" + std::to_string(next_++) + ".png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (folder_.path() + "/" + name).c_str());
    cairo_surface_destroy(s);
    const std::string previous = VSTGUI::CBitmap::getResourceFolder();
    VSTGUI::CBitmap::setResourceFolder(folder_.path());
    auto* bitmap = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(name.c_str()));
    VSTGUI::CBitmap::setResourceFolder(previous);
    return bitmap;
  }

  VSTGUI::CBitmap* solid(int w, int h, VSTGUI::CColor c) {
    return make(w, h, [c](cairo_t* cr) {
      SetColor(cr, c);
      cairo_paint(cr);
    });
  }

  // A vertical film strip of frames of w x h; frame i is filled with
  // colour(i).
  VSTGUI::CBitmap* strip(int w, int h, int frames, const std::function<VSTGUI::CColor(int)>& colour) {
    return make(w, h * frames, [=](cairo_t* cr) {
      for (int i = 0; i < frames; ++i) {
        SetColor(cr, colour(i));
        cairo_rectangle(cr, 0, i * h, w, h);
        cairo_fill(cr);
      }
    });
  }

  static void SetColor(cairo_t* cr, VSTGUI::CColor c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
  }

 private:
  qvtest::TemporaryFolder folder_;
  int next_ = 0;
};

// Frame colour as 0xAARRGGBB, the headless surface's pixel format.
inline uint32_t Argb(VSTGUI::CColor c) {
  return (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue);
}

constexpr VSTGUI::CColor kPage = {40, 44, 52, 255};

// A headless platform, an open frame of the given size whose page image is
// kPage, and the logs.
class ControlFrame : public ::testing::Test {
 protected:
  explicit ControlFrame(int width = 400, int height = 200)
      : guard_(&platform), editor(&log), listener(&log), doubleClicks(&log) {
    frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, width, height), &editor);
    EXPECT_TRUE(frame->open(nullptr));
    surface = VSTGUI::HeadlessPlatform::getHeadlessFrame(frame);
    page = images.solid(width, height, kPage);
    frame->setBackground(page);
  }
  ~ControlFrame() override {
    closeFrame();
    page->forget();
    EXPECT_EQ(listener.outOfRange, 0) << "a control reported a value outside 0..1";
  }

 public:
  void closeFrame() {
    if (frame) frame->close();
    frame = nullptr;
    surface = nullptr;
  }

 protected:
  // Draws everything and writes the frame to a PNG in the test's output
  // folder (kept for looking at) when QV_CONTROLS_PNG_DIR is set.
  void render(const std::string& name) {
    frame->invalid();
    frame->idle();
    if (const char* dir = std::getenv("QV_CONTROLS_PNG_DIR")) surface->writePNG(std::string(dir) + "/" + name + ".png");
  }

  uint32_t pixel(double x, double y) const { return surface->getPixel(static_cast<int>(x), static_cast<int>(y)); }

  VSTGUI::HeadlessPlatform platform;

 private:
  VSTGUI::ScopedPlatform guard_;

 protected:
  Log log;
  Editor editor;
  Listener listener;
  DoubleClicks doubleClicks;
  Images images;
  VSTGUI::CFrame* frame = nullptr;
  VSTGUI::HeadlessFrame* surface = nullptr;
  VSTGUI::CBitmap* page = nullptr;
};

}  // namespace controltest
