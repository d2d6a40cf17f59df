// Small drawing helpers over cairo for the image generator: shapes, text in
// the product's face, and an image being drawn.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

#include <string>

#include "Look.h"

namespace imagegen {

// The two weights of the one face; loaded once by main.
void LoadFonts(const char* regularFile, const char* boldFile);

enum Align { kLeft, kCentre, kRight };

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void source(const Colour& c);
  void roundedPath(double x, double y, double w, double h, double r);
  void fillRounded(double x, double y, double w, double h, double r, const Colour& c);
  void strokeRounded(double x, double y, double w, double h, double r, const Colour& c, double lineWidth = 1);
  // A vertical gradient between two colours inside a rounded rectangle.
  void fillRoundedGradient(double x, double y, double w, double h, double r, const Colour& top,
                           const Colour& bottom);
  void line(double x0, double y0, double x1, double y1, const Colour& c, double lineWidth = 1);
  void circle(double cx, double cy, double r, const Colour& c);
  void ring(double cx, double cy, double r, const Colour& c, double lineWidth);
  void arc(double cx, double cy, double r, double from, double to, const Colour& c, double lineWidth);

  // Text with its baseline at y; tracking adds space between characters.
  // Answers the width drawn.
  double text(double x, double y, const std::string& s, double size, type::Face face, const Colour& c,
              Align align = kLeft, double tracking = 0);
  double textWidth(const std::string& s, double size, type::Face face, double tracking = 0);
  // Text centred (both ways) in a box.
  void textInBox(double x, double y, double w, double h, const std::string& s, double size, type::Face face,
                 const Colour& c, double tracking = 0);

  // Copies a part of another canvas to (x, y).
  void paint(const Canvas& from, double sx, double sy, double w, double h, double x, double y);

 private:
  void font(double size, type::Face face);

  cairo_surface_t* surface_;
  cairo_t* cr_;
  int width_;
  int height_;
};

}  // namespace imagegen
