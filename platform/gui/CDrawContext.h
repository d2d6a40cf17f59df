// Drawing into a pixel surface: lines, rectangles, polygons, ellipses,
// bitmaps and text. Every operation is shifted by the context's offset (the
// origin of the view being drawn) and limited to its clip rectangle. Text is
// drawn with one fixed font file so that output is the same on every machine.
#pragma once

#include <string>
#include <vector>

#include "CBaseObject.h"
#include "GUITypes.h"

struct _cairo;
struct _cairo_surface;

namespace VSTGUI {

class CBitmap;

// A font: a name (kept for the owner; every font draws with the toolkit's one
// font file), a size in pixels and CTxtFace style bits.
class CFontDesc : public CBaseObject {
 public:
  CFontDesc(const char* name = "", CCoord size = 0, int32_t style = 0);
  const std::string& getName() const { return name_; }
  CCoord getSize() const { return size_; }
  int32_t getStyle() const { return style_; }
  void setSize(CCoord size) { size_ = size; }
  void setStyle(int32_t style) { style_ = style; }

 private:
  std::string name_;
  CCoord size_;
  int32_t style_;
};

typedef CFontDesc* CFontRef;

// The toolkit's stock fonts (never released).
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;
extern const CFontRef kSymbolFont;

// Path of the font file every text is drawn with.
const char* GetToolkitFontFile();

class CDrawContext {
 public:
  // Draws into a cairo image surface (ARGB32); the context keeps its own
  // reference to the surface.
  explicit CDrawContext(_cairo_surface* surface);
  ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  void setOffset(const CPoint& offset) { offset_ = offset; }
  const CPoint& getOffset() const { return offset_; }

  void setDrawMode(CDrawMode mode) { drawMode_ = mode; }
  CDrawMode getDrawMode() const { return drawMode_; }
  void setLineWidth(CCoord width) { lineWidth_ = width; }
  CCoord getLineWidth() const { return lineWidth_; }
  void setFrameColor(const CColor& color) { frameColor_ = color; }
  CColor getFrameColor() const { return frameColor_; }
  void setFillColor(const CColor& color) { fillColor_ = color; }
  CColor getFillColor() const { return fillColor_; }

  // size 0 keeps the font's own size; style -1 keeps the font's own style.
  void setFont(const CFontRef font, const CCoord& size = 0, const int32_t& style = -1);
  CFontRef getFont() const { return font_; }
  CCoord getFontSize() const { return fontSize_; }
  void setFontColor(const CColor& color) { fontColor_ = color; }
  CColor getFontColor() const { return fontColor_; }

  // Clip rectangle in surface coordinates (the offset does not apply).
  void setClipRect(const CRect& clip) { clip_ = clip; }
  CRect& getClipRect(CRect& clip) const { clip = clip_; return clip; }
  void resetClipRect();

  void moveTo(const CPoint& point) { penPosition_ = point; }
  void lineTo(const CPoint& point);
  void drawLine(const CPoint& from, const CPoint& to);
  // An open polyline through count points.
  void drawPolyline(const CPoint* points, int32_t count);
  void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked);
  void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
  void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
  void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
  void drawPoint(const CPoint& point, const CColor& color);

  // Text in the current font and font colour, placed in rect with the given
  // alignment and centred vertically. Invalid UTF-8 is repaired first.
  void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText, bool antialias = true);
  // Text with its baseline starting at point.
  void drawString(const char* text, const CPoint& point, bool antialias = true);
  CCoord getStringWidth(const char* text);

  // Draws the part of bitmap that starts at offset into dest, with opacity alpha (0..1).
  void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(0, 0), float alpha = 1.f);

  // The cairo context to draw into directly. A context that went into
  // cairo's error state is replaced at the next operation of this class, so
  // fetch it again after drawing through the class; the old one stays valid
  // (drawing nothing) until this object ends.
  _cairo* getCairo() const { return cr_; }
  _cairo_surface* getSurface() const { return surface_; }

 private:
  void begin();
  void end();
  // Replaces a context in cairo's error state by a fresh one, so that one
  // refused operation (a text cairo cannot take, a degenerate transform)
  // costs only itself and not the rest of the pass.
  void recover();
  void setSourceColor(const CColor& color);
  // Strokes the current path with the line width and the frame colour.
  void strokeCurrentPath();
  // Adds the points as one open path, moved by the offset and, when
  // snapped, onto the pixel grid lines are drawn on.
  void tracePoints(const CPoint* points, int32_t count, bool snapped);
  bool selectFont(bool antialias);
  CPoint snap(const CPoint& p) const;

  _cairo_surface* surface_;
  _cairo* cr_;
  std::vector<_cairo*> broken_;  // replaced contexts, released with this object
  CPoint offset_;
  CPoint penPosition_;
  CDrawMode drawMode_ = kAliasing;
  CCoord lineWidth_ = 1;
  CColor frameColor_ = kBlackCColor;
  CColor fillColor_ = kWhiteCColor;
  CColor fontColor_ = kWhiteCColor;
  CFontRef font_;
  CCoord fontSize_ = 12;
  CRect clip_;
};

}  // namespace VSTGUI
