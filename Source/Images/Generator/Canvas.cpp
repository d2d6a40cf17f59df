/*
 * Draws shapes, text and pieces of other canvases onto an ARGB image surface through Cairo.
 * LoadFonts has to run before any text is measured or drawn, because all canvases share the faces
 * it loads. A shape method builds a path, sets its colour and then fills or strokes, which also
 * clears the path for the next one. Text is measured first with the same font settings it is drawn
 * with, so that alignment matches the result.
 */
#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace imagegen {

namespace {
// Indexed by type::Face, in LoadFonts' order: regular, then bold. The Cairo faces use the FreeType
// faces without owning them, so gFtFaces must live as long as anything draws text.
cairo_font_face_t* gFaces[2] = {nullptr, nullptr};
FT_Library gLibrary = nullptr;
FT_Face gFtFaces[2] = {nullptr, nullptr};
}  // namespace

// A font that cannot be loaded ends the process with status 1, so drawing never starts with a null
// face.
void LoadFonts(const char* regularFile, const char* boldFile) {
  if (FT_Init_FreeType(&gLibrary) != 0) {
    std::fprintf(stderr, "imagegen: no FreeType\n");
    std::exit(1);
  }
  const char* files[2] = {regularFile, boldFile};
  for (int i = 0; i < 2; ++i) {
    if (FT_New_Face(gLibrary, files[i], 0, &gFtFaces[i]) != 0) {
      std::fprintf(stderr, "imagegen: cannot read the font %s\n", files[i]);
      std::exit(1);
    }
    gFaces[i] = cairo_ft_font_face_create_for_ft_face(gFtFaces[i], 0);
  }
}

// cr_ is made from surface_, so the class must declare surface_ first: members are initialized in
// order of declaration.
Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)),
      width_(width),
      height_(height) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::source(const Colour& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

// The radius is cut to half the shorter side, so a 20 by 10 box with r = 8 gets 5 and round ends.
// Cairo joins the four corner arcs with the straight edges.
void Canvas::roundedPath(double x, double y, double w, double h, double r) {
  if (r > w / 2) r = w / 2;
  if (r > h / 2) r = h / 2;
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void Canvas::fillRounded(double x, double y, double w, double h, double r, const Colour& c) {
  roundedPath(x, y, w, h, r);
  source(c);
  cairo_fill(cr_);
}

// Cairo centres a stroke on its path, so the path is inset by half the width to keep the ink
// inside the box: with x = 0, w = 10 and a line of 2 it runs from 1 to 9 and paints 0 to 10.
void Canvas::strokeRounded(double x, double y, double w, double h, double r, const Colour& c, double lineWidth) {
  roundedPath(x + lineWidth / 2, y + lineWidth / 2, w - lineWidth, h - lineWidth, r);
  source(c);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

// The gradient spans exactly the box's height. The context keeps its own reference to the pattern,
// so it can be destroyed here.
void Canvas::fillRoundedGradient(double x, double y, double w, double h, double r, const Colour& top,
                                 const Colour& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  roundedPath(x, y, w, h, r);
  cairo_set_source(cr_, p);
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void Canvas::line(double x0, double y0, double x1, double y1, const Colour& c, double lineWidth) {
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  source(c);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

void Canvas::circle(double cx, double cy, double r, const Colour& c) {
  // Without a new sub-path, Cairo would draw a line from any current point to the start of the
  // arc.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
  source(c);
  cairo_fill(cr_);
}

void Canvas::ring(double cx, double cy, double r, const Colour& c, double lineWidth) {
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
  source(c);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

// Angles are in radians and grow clockwise on screen. When to is below from, the arc runs
// backwards; plain cairo_arc would add full turns to the end angle instead. The round caps reach
// half a line width past both ends, and the cap is reset because it would otherwise persist into
// later strokes.
void Canvas::arc(double cx, double cy, double r, double from, double to, const Colour& c, double lineWidth) {
  cairo_new_sub_path(cr_);
  if (to >= from)
    cairo_arc(cr_, cx, cy, r, from, to);
  else
    cairo_arc_negative(cr_, cx, cy, r, from, to);
  source(c);
  cairo_set_line_width(cr_, lineWidth);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr_);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
}

// Metric hinting rounds advances to whole pixels.
void Canvas::font(double size, type::Face face) {
  cairo_set_font_face(cr_, gFaces[face]);
  cairo_set_font_size(cr_, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr_, o);
  cairo_font_options_destroy(o);
}

// Tracking is added between characters but not after the last: three characters of advance 6 with
// tracking 2 give 22.
double Canvas::textWidth(const std::string& s, double size, type::Face face, double tracking) {
  font(size, face);
  if (tracking == 0) {
    cairo_text_extents_t te;
    cairo_text_extents(cr_, s.c_str(), &te);
    return te.x_advance;
  }
  double w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Characters of one byte only are spaced; the legends are ASCII.
    char one[2] = {s[i], 0};
    cairo_text_extents_t te;
    cairo_text_extents(cr_, one, &te);
    w += te.x_advance + (i + 1 < s.size() ? tracking : 0);
  }
  return w;
}

// y is the baseline. Rounding comes after alignment, so glyphs start on whole pixels: centring a
// width of 21 on x = 50 gives 39.5, drawn from 40. The returned width is the unrounded measure.
double Canvas::text(double x, double y, const std::string& s, double size, type::Face face, const Colour& c,
                    Align align, double tracking) {
  const double w = textWidth(s, size, face, tracking);
  if (align == kCentre) x -= w / 2;
  if (align == kRight) x -= w;
  x = std::round(x);
  y = std::round(y);
  font(size, face);
  source(c);
  if (tracking == 0) {
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, s.c_str());
    return w;
  }
  double pen = x;
  for (char ch : s) {
    char one[2] = {ch, 0};
    cairo_text_extents_t te;
    cairo_text_extents(cr_, one, &te);
    cairo_move_to(cr_, pen, y);
    cairo_show_text(cr_, one);
    pen += te.x_advance + tracking;
  }
  return w;
}

// With y = 0, h = 20 and size 10 the baseline is 13.65, which text rounds to 14.
void Canvas::textInBox(double x, double y, double w, double h, const std::string& s, double size, type::Face face,
                       const Colour& c, double tracking) {
  font(size, face);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  // Capitals centred: their height is about 0.73 of the size in this face.
  const double baseline = y + (h + size * 0.73) / 2;
  text(x + w / 2, baseline, s, size, face, c, kCentre, tracking);
}

// The source surface is shifted so that its point (sx, sy) lands on (x, y): sx = 30 and x = 100
// put its origin at 70. The clip limits the copy to w by h, and the restore removes it again.
// Transparent source pixels leave what is beneath them visible.
void Canvas::paint(const Canvas& from, double sx, double sy, double w, double h, double x, double y) {
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
  cairo_set_source_surface(cr_, from.surface(), x - sx, y - sy);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

}  // namespace imagegen
