/*
 * Draws shapes, text and bitmaps through cairo. A drawing method works between begin, which saves
 * cairo's state and sets the clip and antialiasing, and end, which restores it, so settings do not
 * leak into the next operation. Coordinates get the view's offset on the way, and lines and
 * straight outlines also pass through snap to meet the pixel grid. Text goes through selectFont,
 * which uses a font face shared by the whole process. Colours, line width and font are kept in
 * this object and handed to cairo when used.
 */
#include "CDrawContext.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <mutex>

#include "CBitmap.h"
#include "UTF8Text.h"

#ifndef QV_GUI_FONT_FILE
#define QV_GUI_FONT_FILE "DejaVuSans.ttf"
#endif

namespace VSTGUI {

CFontDesc::CFontDesc(const char* name, CCoord size, int32_t style)
    : name_(name ? name : ""), size_(size), style_(style) {}

namespace {

// The names do not affect drawing, because selectFont uses one face for them all; on screen these
// fonts differ only in size.
CFontDesc gSystemFont("Sans", 12);
CFontDesc gNormalFontVeryBig("Sans", 18);
CFontDesc gNormalFontBig("Sans", 14);
CFontDesc gNormalFont("Sans", 12);
CFontDesc gNormalFontSmall("Sans", 11);
CFontDesc gNormalFontSmaller("Sans", 10);
CFontDesc gNormalFontVerySmall("Sans", 9);
CFontDesc gSymbolFont("Symbol", 12);

// The one font face, loaded once and kept for the life of the process.
struct ToolkitFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
};

// Loads the face on the first call, and call_once makes later or concurrent callers share that
// result. A failure is kept too: the face stays null, there is no second try, and selectFont then
// returns false so that text is skipped.
cairo_font_face_t* toolkitFontFace() {
  static std::once_flag once;
  static ToolkitFont font;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&font.library) != 0) return;
    if (FT_New_Face(font.library, QV_GUI_FONT_FILE, 0, &font.face) != 0) {
      font.face = nullptr;
      return;
    }
    font.cairoFace = cairo_ft_font_face_create_for_ft_face(font.face, 0);
    if (cairo_font_face_status(font.cairoFace) != CAIRO_STATUS_SUCCESS) font.cairoFace = nullptr;
  });
  return font.cairoFace;
}

}  // namespace

const CFontRef kSystemFont = &gSystemFont;
const CFontRef kNormalFontVeryBig = &gNormalFontVeryBig;
const CFontRef kNormalFontBig = &gNormalFontBig;
const CFontRef kNormalFont = &gNormalFont;
const CFontRef kNormalFontSmall = &gNormalFontSmall;
const CFontRef kNormalFontSmaller = &gNormalFontSmaller;
const CFontRef kNormalFontVerySmall = &gNormalFontVerySmall;
const CFontRef kSymbolFont = &gSymbolFont;

const char* GetToolkitFontFile() { return QV_GUI_FONT_FILE; }

CDrawContext::CDrawContext(cairo_surface_t* surface)
    : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface)), font_(kNormalFont) {
  resetClipRect();
}

CDrawContext::~CDrawContext() {
  cairo_destroy(cr_);
  for (cairo_t* old : broken_) cairo_destroy(old);
  cairo_surface_destroy(surface_);
}

void CDrawContext::resetClipRect() {
  clip_ = CRect(0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_));
}

void CDrawContext::setFont(const CFontRef font, const CCoord& size, const int32_t& style) {
  // A null font falls back to the normal font and a size of 0 or less to the font's own, so null
  // with size 0 gives 12.
  font_ = font ? font : kNormalFont;
  fontSize_ = size > 0 ? size : font_->getSize();
  (void)style;  // one font file: bold and italic faces are not drawn differently
}

void CDrawContext::recover() {
  // A cairo error is sticky: once set, later calls on that context do nothing, so only a new
  // context can draw again.
  if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) return;
  cairo_t* fresh = cairo_create(surface_);
  if (cairo_status(fresh) != CAIRO_STATUS_SUCCESS) {  // no memory for one: stay as it is
    cairo_destroy(fresh);
    return;
  }
  broken_.push_back(cr_);
  cr_ = fresh;
}

void CDrawContext::begin() {
  // Recovery must come before the save, so that the save and the restore in end act on the same
  // context.
  recover();
  cairo_save(cr_);
  // Cairo's save and restore do not cover the current path, so leftovers from direct drawing
  // through getCairo are dropped here; otherwise they would become part of the clip.
  cairo_new_path(cr_);
  cairo_rectangle(cr_, clip_.left, clip_.top, clip_.getWidth(), clip_.getHeight());
  cairo_clip(cr_);
  cairo_set_antialias(cr_, drawMode_ == kAntiAliasing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

void CDrawContext::end() {
  cairo_restore(cr_);
  // Checked again here so that code fetching the context after a failed operation gets a working
  // one.
  recover();
}

void CDrawContext::setSourceColor(const CColor& c) {
  cairo_set_source_rgba(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Lines of odd width in aliased mode run through pixel centres, so that a
// one-pixel line covers exactly one row or column of pixels.
CPoint CDrawContext::snap(const CPoint& p) const {
  CPoint q = p + offset_;
  // With width 1, x = 10 moves to 10.5 and the stroke covers 10 to 11, exactly one column. With
  // width 2 it stays at 10 and covers 9 to 11, already whole pixels.
  if (drawMode_ == kAliasing && static_cast<long>(std::lround(lineWidth_)) % 2 == 1) {
    q.x = std::floor(q.x) + 0.5;
    q.y = std::floor(q.y) + 0.5;
  }
  return q;
}

void CDrawContext::strokeCurrentPath() {
  cairo_set_line_width(cr_, lineWidth_);
  setSourceColor(frameColor_);
  cairo_stroke(cr_);
}

void CDrawContext::tracePoints(const CPoint* points, int32_t count, bool snapped) {
  for (int32_t i = 0; i < count; ++i) {
    const CPoint p = snapped ? snap(points[i]) : points[i] + offset_;
    if (i == 0)
      cairo_move_to(cr_, p.x, p.y);
    else
      cairo_line_to(cr_, p.x, p.y);
  }
}

void CDrawContext::lineTo(const CPoint& point) {
  drawLine(penPosition_, point);
  penPosition_ = point;
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to) {
  begin();
  const CPoint a = snap(from), b = snap(to);
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  // The square cap adds half a line width at both ends, so the end pixels are drawn too: from x =
  // 2 to 6 at width 1, the snapped 2.5 to 6.5 grows to 2 to 7, which is pixels 2 to 6.
  cairo_set_line_cap(cr_, drawMode_ == kAliasing ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
  strokeCurrentPath();
  end();
}

void CDrawContext::drawPolyline(const CPoint* points, int32_t count) {
  if (!points || count < 2) return;
  begin();
  tracePoints(points, count, true);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  strokeCurrentPath();
  end();
}

void CDrawContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style) {
  if (!points || count < 2) return;
  begin();
  if (style != kDrawStroked) {
    tracePoints(points, count, false);
    cairo_close_path(cr_);
    setSourceColor(fillColor_);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    // The fill used up its path, and the outline needs snapped points anyway, so the points are
    // traced a second time.
    tracePoints(points, count, true);
    cairo_close_path(cr_);
    strokeCurrentPath();
  }
  end();
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
  CRect r = rect;
  r.normalize();
  begin();
  if (style != kDrawStroked) {
    cairo_rectangle(cr_, r.left + offset_.x, r.top + offset_.y, r.getWidth(), r.getHeight());
    setSourceColor(fillColor_);
    cairo_fill(cr_);
  }
  if (style != kDrawFilled) {
    // The outline lies on the rectangle's inner pixels.
    const CPoint a = snap(r.getTopLeft());
    // Right and bottom are exclusive. For 0 to 10 the fill covers pixels 0 to 9, and a one-pixel
    // outline runs from 0.5 to 9.5, so it stays on pixels 0 and 9.
    const CPoint b = snap(CPoint(r.right - 1, r.bottom - 1));
    cairo_rectangle(cr_, a.x, a.y, b.x - a.x, b.y - a.y);
    strokeCurrentPath();
  }
  end();
}

void CDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
  CRect r = rect;
  r.normalize();
  // A zero width or height would give a scale that cannot be inverted, which puts cairo into its
  // error state.
  if (r.isEmpty()) return;
  begin();
  const CPoint c = r.getCenter() + offset_;
  cairo_save(cr_);
  cairo_translate(cr_, c.x, c.y);
  cairo_scale(cr_, r.getWidth() / 2, r.getHeight() / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  // The path survives the restore, but the scale does not. Stroking under the scale would stretch
  // the line width along with the unit circle.
  cairo_restore(cr_);
  if (style != kDrawStroked) {
    setSourceColor(fillColor_);
    if (style == kDrawFilledAndStroked)
      cairo_fill_preserve(cr_);
    else
      cairo_fill(cr_);
  }
  if (style != kDrawFilled) strokeCurrentPath();
  end();
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color) {
  begin();
  const CPoint p = point + offset_;
  // Rounding down makes the square cover one whole pixel even when the point has a fraction.
  cairo_rectangle(cr_, std::floor(p.x), std::floor(p.y), 1, 1);
  setSourceColor(color);
  cairo_fill(cr_);
  end();
}

// Changes the font state of the cairo context, so callers wrap it in a save and restore. Hinting
// is off so that glyph shapes and advances are not fitted to the pixel grid. A font whose own size
// is 0 is drawn at 12.
bool CDrawContext::selectFont(bool antialias) {
  cairo_font_face_t* face = toolkitFontFace();
  if (!face) return false;
  cairo_set_font_face(cr_, face);
  cairo_set_font_size(cr_, fontSize_ > 0 ? fontSize_ : 12);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  return true;
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align, bool antialias) {
  if (!text || !*text) return;
  const std::string utf8 = qvutf8::MakeValidUTF8(text);
  begin();
  if (selectFont(antialias)) {
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(cr_, utf8.c_str(), &te);
    cairo_font_extents(cr_, &fe);
    CCoord x = rect.left;
    if (align == kCenterText)
      x = rect.left + (rect.getWidth() - te.x_advance) / 2;
    else if (align == kRightText)
      x = rect.right - te.x_advance;
    // Centres the span from ascent to descent and gives the baseline. With height 20, ascent 11
    // and descent 3 the baseline is 14 below the top, leaving 3 free above and below.
    const CCoord y = rect.top + (rect.getHeight() + fe.ascent - fe.descent) / 2;
    cairo_move_to(cr_, std::round(x + offset_.x), std::round(y + offset_.y));
    setSourceColor(fontColor_);
    cairo_show_text(cr_, utf8.c_str());
  }
  end();
}

void CDrawContext::drawString(const char* text, const CPoint& point, bool antialias) {
  if (!text || !*text) return;
  const std::string utf8 = qvutf8::MakeValidUTF8(text);
  begin();
  if (selectFont(antialias)) {
    cairo_move_to(cr_, point.x + offset_.x, point.y + offset_.y);
    setSourceColor(fontColor_);
    cairo_show_text(cr_, utf8.c_str());
  }
  end();
}

// Measures without begin, as neither clip nor path matters here. The result is the advance, so
// trailing spaces count; it is 0 for null or empty text, a missing face or a cairo error.
CCoord CDrawContext::getStringWidth(const char* text) {
  if (!text || !*text) return 0;
  const std::string utf8 = qvutf8::MakeValidUTF8(text);
  recover();
  cairo_save(cr_);
  CCoord width = 0;
  if (selectFont(true)) {
    cairo_text_extents_t te;
    cairo_text_extents(cr_, utf8.c_str(), &te);
    if (cairo_status(cr_) == CAIRO_STATUS_SUCCESS) width = te.x_advance;
  }
  cairo_restore(cr_);
  recover();
  return width;
}

void CDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha) {
  if (!bitmap || !bitmap->getSurface() || dest.isEmpty() || alpha <= 0) return;
  begin();
  CRect d = dest;
  d.offset(offset_.x, offset_.y);
  cairo_rectangle(cr_, d.left, d.top, d.getWidth(), d.getHeight());
  cairo_clip(cr_);
  // The bitmap's origin is placed so that offset falls on the corner of dest: with dest at x = 50
  // and offset 20 the origin lies at 30, and bitmap column 20 appears at 50. The bitmap is not
  // scaled; the clip above cuts off the rest.
  cairo_set_source_surface(cr_, bitmap->getSurface(), d.left - offset.x, d.top - offset.y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  if (alpha >= 1.f)
    cairo_paint(cr_);
  else
    cairo_paint_with_alpha(cr_, alpha);
  end();
}

}  // namespace VSTGUI
