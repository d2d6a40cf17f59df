// Renders a frame with a few toolkit controls into a PNG file, for a person
// to look at: gui_demo [output.png]
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "HeadlessPlatform.h"
#include "vstgui.h"

namespace {

// Writes the demo's images into folder: a slider handle (bmp10101) and a
// 31-frame film strip of a ring filling up (bmp10105).
void writeDemoImages(const std::string& folder) {
  cairo_surface_t* handle = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 14, 20);
  cairo_t* cr = cairo_create(handle);
  cairo_set_source_rgb(cr, 0.85, 0.75, 0.55);
  cairo_rectangle(cr, 1, 1, 12, 18);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.3, 0.25, 0.2);
  cairo_move_to(cr, 7, 3);
  cairo_line_to(cr, 7, 17);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(handle, (folder + "/bmp10101.png").c_str());
  cairo_surface_destroy(handle);

  const int frames = 31, size = 40;
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size * frames);
  cr = cairo_create(strip);
  for (int f = 0; f < frames; ++f) {
    const double cx = size / 2.0, cy = f * size + size / 2.0;
    cairo_set_line_width(cr, 5);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
    cairo_arc(cr, cx, cy, 14, 0.75 * M_PI, 2.25 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1.0, 0.75, 0.1);
    cairo_arc(cr, cx, cy, 14, 0.75 * M_PI, 0.75 * M_PI + 1.5 * M_PI * f / (frames - 1) + 1e-3);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(strip, (folder + "/bmp10105.png").c_str());
  cairo_surface_destroy(strip);
}

// A translucent band-like picture drawn with polygons and lines.
class Curve : public VSTGUI::CView {
 public:
  explicit Curve(const VSTGUI::CRect& r) : CView(r) {}
  void draw(VSTGUI::CDrawContext* context) override {
    using namespace VSTGUI;
    const CPoint saved = context->getOffset();
    context->setOffset(CPoint(saved.x + getViewSize().left, saved.y + getViewSize().top));
    const CCoord w = getWidth(), h = getHeight();
    context->setDrawMode(kAntiAliasing);
    const CColor fills[3] = {MakeCColor(50, 50, 50, 100), MakeCColor(128, 128, 128, 100),
                             MakeCColor(210, 210, 210, 100)};
    for (int band = 0; band < 3; ++band) {
      std::vector<CPoint> poly{CPoint(0, h), CPoint(0, 10)};
      for (int x = 0; x <= w; x += 4)
        poly.emplace_back(x, 10 + (h - 10) * x / w * (1.0 + band * 0.6) + 4 * std::sin(x * 0.2));
      poly.emplace_back(w, h);
      context->setFillColor(fills[band]);
      context->drawPolygon(poly.data(), static_cast<int32_t>(poly.size()), kDrawFilled);
    }
    context->setDrawMode(kAliasing);
    context->setFrameColor(MakeCColor(255, 192, 24));
    for (int i = 0; i < 12; ++i) context->drawLine(CPoint(20 + i * 13, h), CPoint(20 + i * 13, h - 60 + i * 4));
    context->setOffset(saved);
    setDirty(false);
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace VSTGUI;
  const std::string output = argc > 1 ? argv[1] : "gui_demo.png";
  char templ[] = "/tmp/qv_gui_demo_XXXXXX";
  const char* folder = mkdtemp(templ);
  if (!folder) return 1;
  writeDemoImages(folder);
  CBitmap::setResourceFolder(folder);

  auto* frame = new CFrame(CRect(0, 0, 420, 220), nullptr);
  if (!frame->open(nullptr)) return 1;
  auto* page = new CViewContainer(CRect(0, 0, 420, 220));
  page->setBackgroundColor(MakeCColor(219, 213, 204));
  frame->addView(page);

  auto* knob = new CKnob(CRect(20, 20, 74, 74), nullptr, 0, nullptr, nullptr);
  knob->setColorHandle(kBlackCColor);
  knob->setValue(0.7f);
  page->addView(knob);

  auto* strip = new CBitmap(CResourceDescription(10105));
  auto* ring = new CAnimKnob(CRect(90, 27, 130, 67), nullptr, 12, 31, 40, strip);
  ring->setValue(0.4f);
  page->addView(ring);
  strip->forget();

  auto* handle = new CBitmap(CResourceDescription(10101));
  auto* slider = new CHorizontalSlider(CRect(20, 100, 188, 120), nullptr, 3, 20, 174, handle, nullptr);
  slider->setValue(0.35f);
  page->addView(slider);
  handle->forget();

  auto* menu = new COptionMenu(CRect(150, 30, 240, 50), nullptr, 2);
  for (const char* name : {"smooth", "small", "large", "medium"}) menu->addEntry(name);
  menu->setValue(2);
  menu->setFont(kNormalFontSmall);
  menu->setBackColor(MakeCColor(70, 63, 56));
  page->addView(menu);

  auto* text = new CTextEdit(CRect(20, 140, 188, 156), nullptr, 154, "Quenvale \xC3\xA9 \xFF invalid");
  text->setFont(kNormalFontSmall);
  text->setBackColor(MakeCColor(70, 63, 56));
  text->setStyle(kNoFrame);
  page->addView(text);

  auto* value = new CParamDisplay(CRect(20, 170, 188, 186));
  value->setFont(kNormalFontSmall);
  value->setFontColor(kBlackCColor);
  value->setTransparency(true);
  value->setValue(0.35f);
  page->addView(value);

  auto* missing = new CBitmap(CResourceDescription(54321));
  page->addView(new CMovieBitmap(CRect(150, 60, 240, 90), nullptr, 153, 13, 30, missing));
  missing->forget();

  page->addView(new Curve(CRect(250, 20, 400, 200)));

  frame->idle();
  // Change a control and redraw, as the editor's idle does.
  knob->setValue(0.3f);
  frame->idle();
  HeadlessFrame* surface = HeadlessPlatform::getHeadlessFrame(frame);
  const bool written = surface && surface->writePNG(output);
  frame->close();
  for (const char* name : {"/bmp10101.png", "/bmp10105.png"}) std::remove((std::string(folder) + name).c_str());
  rmdir(folder);
  if (!written) {
    std::fprintf(stderr, "could not write %s\n", output.c_str());
    return 1;
  }
  std::printf("wrote %s\n", output.c_str());
  return 0;
}
