// The images of the controls: knobs and their handle, film strips, buttons,
// switches and the parameter-entry panel. Film strips draw every frame with
// the code that draws a single one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImageIds.h"
#include "Images.h"
#include "ParameterNames.h"

namespace imagegen {

using namespace palette;
namespace ids = Quenvale::Images;

namespace {

// The toolkit's knob angles: value 0 at 225 degrees, turning clockwise
// through 270 degrees (mathematical angles, y up).
double KnobAngle(double value) { return 1.25 * M_PI - value * 1.5 * M_PI; }
// The same angle in cairo's coordinates (y down).
double CairoAngle(double value) { return -KnobAngle(value); }

// The light spot is a small circle of radius 0.1 r set up and to the left of the centre. Its far
// edge stays about 0.67 r from the centre, so it lies wholly inside the outer circle and the
// gradient covers the whole disc.
void RadialBody(Canvas& c, double cx, double cy, double r, Colour light, Colour dark) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.45, r * 0.1, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, light.r, light.g, light.b, light.a);
  cairo_pattern_add_color_stop_rgba(p, 1, dark.r, dark.g, dark.b, dark.a);
  // Starting a new sub-path keeps cairo from joining a leftover current point to the start of the
  // arc with a straight line.
  cairo_new_sub_path(c.cr());
  cairo_arc(c.cr(), cx, cy, r, 0, 2 * M_PI);
  cairo_set_source(c.cr(), p);
  cairo_fill(c.cr());
  // The context holds its own reference to the pattern once it is the source, so this gives up
  // only the one taken at creation.
  cairo_pattern_destroy(p);
}

// A button face of w x h at (x, y); pressed looks pushed in.
void ButtonFace(Canvas& c, double x, double y, double w, double h, bool pressed, double r = 3) {
  // The full rectangle is filled in the edge colour first; the gradient then covers all but its
  // outer pixel, which is left as the rim.
  c.fillRounded(x, y, w, h, r, kBodyEdge);
  if (pressed)
    c.fillRoundedGradient(x + 1, y + 1, w - 2, h - 2, r - 0.5, kButtonPressed, Rgb(54, 49, 44));
  else
    c.fillRoundedGradient(x + 1, y + 1, w - 2, h - 2, r - 0.5, Rgb(88, 80, 72), Rgb(64, 58, 52));
  // The half-pixel offset centres the one-pixel highlight on a pixel row, so it stays crisp. It
  // starts and ends r in from the sides to clear the rounded corners.
  if (!pressed) c.line(x + r, y + 1.5, x + w - r, y + 1.5, Rgb(255, 255, 255, 0.10));
}

void Triangle(Canvas& c, double cx, double cy, double size, bool pointsRight, const Colour& colour) {
  // The sign d mirrors the shape about cx. The base lies 0.45 of size behind the centre and the
  // tip 0.55 ahead, so size is the full length and the base is 1.2 times size: with size 7 and cx
  // 9.5 pointing right, x runs from 6.35 to 13.35.
  const double d = pointsRight ? 1 : -1;
  cairo_move_to(c.cr(), cx - d * size * 0.45, cy - size * 0.6);
  cairo_line_to(c.cr(), cx + d * size * 0.55, cy);
  cairo_line_to(c.cr(), cx - d * size * 0.45, cy + size * 0.6);
  cairo_close_path(c.cr());
  c.source(colour);
  cairo_fill(c.cr());
}

void TriangleVertical(Canvas& c, double cx, double cy, double size, bool pointsUp, const Colour& colour) {
  // Cairo's y grows downwards, so pointing up needs d = -1 to put the tip above cy.
  const double d = pointsUp ? -1 : 1;
  cairo_move_to(c.cr(), cx - size * 0.6, cy - d * size * 0.45);
  cairo_line_to(c.cr(), cx, cy + d * size * 0.55);
  cairo_line_to(c.cr(), cx + size * 0.6, cy - d * size * 0.45);
  cairo_close_path(c.cr());
  c.source(colour);
  cairo_fill(c.cr());
}

// Two frames stacked: the normal one on top, the pressed one below.
template <class F>
void TwoFrames(Canvas& c, int frameH, F frame) {
  // The callback draws in coordinates local to its frame and is told only whether it is in the
  // second one. The canvas must be 2 * frameH high. The switch and the radio button use the same
  // flag for "on", and the link for "highlighted".
  for (int f = 0; f < 2; ++f) {
    cairo_save(c.cr());
    cairo_translate(c.cr(), 0, f * frameH);
    cairo_rectangle(c.cr(), 0, 0, c.width(), frameH);
    // The clip keeps a stroke or shadow from spilling into the other frame. A clip can only
    // shrink, so the restore at the end of each pass is what lets the next frame draw at all.
    cairo_clip(c.cr());
    frame(c, f == 1);
    cairo_restore(c.cr());
  }
}

// The same stacking as TwoFrames for any number of frames, passing the frame's index from 0 to
// frames - 1. The canvas must be frames * frameH high, which AllImages sees to by registering the
// height as that product.
template <class F>
void Frames(Canvas& c, int frames, int frameH, F frame) {
  for (int f = 0; f < frames; ++f) {
    cairo_save(c.cr());
    cairo_translate(c.cr(), 0, f * frameH);
    cairo_rectangle(c.cr(), 0, 0, c.width(), frameH);
    cairo_clip(c.cr());
    frame(c, f);
    cairo_restore(c.cr());
  }
}

void TextButton(Canvas& c, int w, int h, const std::string& label, bool active) {
  TwoFrames(c, h, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, w, h, pressed);
    const Colour text = active ? kAccent : kLegend;
    // The outline goes on after the face, which would otherwise cover it. It appears in both
    // frames, because the active state is a separate image and not a frame of this one.
    if (active) k.strokeRounded(0, 0, w, h, 3, kAccentDark);
    // Moving the text box down by one pixel makes the label sink with the face.
    k.textInBox(0, pressed ? 1 : 0, w, h, label, type::kSmallSize, type::kBold, text, 0.8);
  });
}

// ---- knobs

void LevelKnob(Canvas& c, bool enabled) { DrawKnobBody(c, 27, 27, size::kLevelKnob, enabled); }

void KnobHandle(Canvas& c) {
  // With a handle of 7 pixels m is 3.5, giving a dark disc of radius 3.2 and an accent disc of
  // radius 2.2, so a thin dark rim remains round the dot.
  const double m = size::kKnobHandle / 2.0;
  c.circle(m, m, m - 0.3, Rgb(0, 0, 0, 0.6));
  c.circle(m, m, m - 1.3, kAccent);
}

void RatioKnobFrame(Canvas& c, double value) {
  const double cx = 15, cy = 15;
  // In cairo's coordinates the travel runs from -225 degrees at value 0 to 45 degrees at value 1,
  // so the angle grows with the value and the groove leaves its gap at the bottom.
  c.arc(cx, cy, 12, CairoAngle(0), CairoAngle(1), kGroove, 3);
  // The ratio's neutral point (1) is the top; the arc grows from it.
  const double from = CairoAngle(0.5), to = CairoAngle(value);
  // Below the middle the value's angle is smaller than the top's, so the two are sorted to give an
  // increasing range: value 0.25 draws from -157.5 to -90 degrees. The strip's frames are 1/60
  // apart, so the 0.004 margin leaves out the arc in the middle frame alone.
  if (std::fabs(value - 0.5) > 0.004) c.arc(cx, cy, 12, std::min(from, to), std::max(from, to), kAccent, 3);
  c.circle(cx, cy, 8.5, kBodyEdge);
  RadialBody(c, cx, cy, 7.8, kBodyLight, kBodyDark);
  const double a = CairoAngle(value);
  // The pointer runs from radius 2.5 to 7, just inside the body's 7.8, and uses the same angle as
  // the end of the accent arc.
  c.line(cx + 2.5 * std::cos(a), cy + 2.5 * std::sin(a), cx + 7 * std::cos(a), cy + 7 * std::sin(a), kLegend, 1.6);
}

// ---- meters

void MeterFrame(Canvas& c, int frame) {
  // The division is done in double; in integers every frame but the last would give 0. With 73
  // frames, frame 0 gives 0 pixels, frame 36 gives 42 and frame 72 the full 84.
  const double lit = frame / double(size::kMeterFrames - 1) * kMeterWellHeight;
  c.fillRounded(1, 2, 14, 90, 2.5, kGroove);
  // Each segment takes three pixels, two lit and one of gap, so the 84-pixel well holds 28,
  // counted from the bottom up.
  const int segments = static_cast<int>(kMeterWellHeight / 3);
  for (int i = 0; i < segments; ++i) {
    const double bottom = kMeterWellBottom - 3 * i;
    const double top = bottom - 2;
    const double position = (3 * i + 2) / kMeterWellHeight;  // of the segment's top
    Colour on = kMeterLow;
    // The limits come to about 0.841 and 0.501 of the well's height. Measured at their tops,
    // segments 0 to 13 are low, 14 to 22 high and 23 to 27 clip. The highest limit has to be
    // tested first, since a clip segment passes the other test too.
    if (position > std::pow(10.0, -3 / 40.0))
      on = kMeterClip;
    else if (position > std::pow(10.0, -12 / 40.0))
      on = kMeterHigh;
    // A segment lights once the level passes the middle of its three-pixel step. Frame 0 lights
    // none, frame 36 lights segments 0 to 13, and the last frame lights all 28, as 82.5 is below
    // 84.
    const bool isLit = 3 * i + 1.5 < lit;
    cairo_rectangle(c.cr(), 3, top, 10, 2);
    c.source(isLit ? on : kMeterOff);
    cairo_fill(c.cr());
  }
}

// ---- handles

void SliderHandle(Canvas& c) {
  const double w = size::kSliderHandleW, h = size::kSliderHandleH;
  // The dark shape fills the whole image and the gradient is inset by one pixel, which leaves a
  // dark rim that sets the light handle off from the page.
  c.fillRounded(0, 0, w, h, 3, Rgb(30, 27, 24));
  c.fillRoundedGradient(1, 1, w - 2, h - 2, 2.5, Rgb(236, 231, 223), Rgb(204, 197, 187));
  // The value text is printed on the handle; an accent line under it marks the handle's middle.
  c.line(w / 2 - 6, h - 1.5, w / 2 + 6, h - 1.5, kAccent, 1);
}

void CrossoverHandle(Canvas& c, bool low) {
  const double w = size::kCrossoverHandleW, h = size::kCrossoverHandleH;
  c.fillRounded(0, 0, w, h, 2.5, kBodyEdge);
  c.fillRoundedGradient(1, 1, w - 2, h - 2, 2, Rgb(246, 176, 96), kAccentDark);
  // The two handles differ only in this mark: on the 11-pixel width it stands at x = 7.5 for the
  // low one and at 3.5 for the high one.
  const double x = low ? w - 3.5 : 3.5;
  c.line(x, 3, x, h - 3, Rgb(40, 28, 16), 1);
}

void CutHandle(Canvas& c) {
  const double w = size::kCutHandleW, h = size::kCutHandleH;
  // A five-sided shape with its tip at the top middle and shoulders at y = 5. The half-pixel inset
  // keeps the one-pixel outline, which is centred on the path, inside the image.
  cairo_move_to(c.cr(), w / 2, 0.5);
  cairo_line_to(c.cr(), w - 0.5, 5);
  cairo_line_to(c.cr(), w - 0.5, h - 0.5);
  cairo_line_to(c.cr(), 0.5, h - 0.5);
  cairo_line_to(c.cr(), 0.5, 5);
  cairo_close_path(c.cr());
  c.source(kAccent);
  // The plain fill would clear the path; preserving it lets the stroke below outline the same
  // shape.
  cairo_fill_preserve(c.cr());
  c.source(Rgb(40, 28, 16));
  cairo_set_line_width(c.cr(), 1);
  cairo_stroke(c.cr());
  c.line(w / 2, 4, w / 2, h - 3, Rgb(40, 28, 16), 1);
}

void RollOff(Canvas& c) {
  const double w = size::kRollOffW, h = size::kRollOffH;
  // The halves are placed by translation alone, without a clip. They stay apart because each curve
  // keeps between y = 2 and y = h - 2, which leaves room for the 1.5-pixel stroke.
  for (int half = 0; half < 2; ++half) {
    cairo_save(c.cr());
    cairo_translate(c.cr(), 0, half * h);
    cairo_new_path(c.cr());
    // Upper half: the low side rises into the pass band; lower half: the high side falls.
    for (int i = 0; i <= 40; ++i) {
      const double t = i / 40.0;
      const double x = 1 + t * (w - 2);
      // s is the height of the curve from 0 to 1, and running it backwards mirrors the second
      // half.
      const double s = half == 0 ? t : 1 - t;
      // The power makes the curve steep at first and flat near the top. With h = 12 the first half
      // starts at y = 10, is already at about 3.7 halfway along and ends at 2.
      const double y = 2 + (h - 4) * std::pow(1 - s, 2.2);
      if (i == 0)
        cairo_move_to(c.cr(), x, y);
      else
        cairo_line_to(c.cr(), x, y);
    }
    c.source(kAccent);
    cairo_set_line_width(c.cr(), 1.5);
    cairo_stroke(c.cr());
    cairo_restore(c.cr());
  }
}

// ---- buttons

void PresetStep(Canvas& c, bool next) {
  TwoFrames(c, size::kPresetStepH, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, size::kPresetStepW, size::kPresetStepH, pressed);
    // The arrow is nudged half a pixel the way it points and drops one pixel when pressed. The
    // direction flag serves as pointsRight, so "next" points right.
    Triangle(k, 9 + (next ? 0.5 : -0.5), 9 + (pressed ? 1 : 0), 7, next, pressed ? kAccent : kLegend);
  });
}

void RoomStep(Canvas& c, int w, bool next) {
  // The width is passed in because the two buttons differ, 17 and 13 pixels. It must equal the
  // width registered for the image in AllImages, and the 15-pixel frames must fill its height of
  // 30.
  TwoFrames(c, 15, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, w, 15, pressed, 2.5);
    Triangle(k, w / 2.0, 7.5 + (pressed ? 1 : 0), 6, next, pressed ? kAccent : kLegend);
  });
}

void QuickSave(Canvas& c, bool dirty) {
  const double w = size::kQuickSaveW, h = size::kQuickSaveH;
  TwoFrames(c, static_cast<int>(h), [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, w, h, pressed, 2.5);
    // The ink tells whether there are unsaved changes and is the same in both frames; being
    // pressed shows only in the face and the one-pixel shift.
    const Colour ink = dirty ? kAccent : kLegendDim;
    const double dy = pressed ? 1 : 0;
    // A tray with an arrow going down into it.
    k.line(4.5, 8 + dy, 4.5, 11 + dy, ink, 1);
    k.line(4, 11.5 + dy, 14, 11.5 + dy, ink, 1);
    k.line(13.5, 8 + dy, 13.5, 11 + dy, ink, 1);
    k.line(9, 2.5 + dy, 9, 8 + dy, ink, 1.4);
    // The arrow head's tip at 9.5 reaches below the stem's end at 8 and stops above the tray's
    // floor at 11.5, so the three parts stay readable at this size.
    cairo_move_to(k.cr(), 6, 6 + dy);
    cairo_line_to(k.cr(), 9, 9.5 + dy);
    cairo_line_to(k.cr(), 12, 6 + dy);
    k.source(ink);
    cairo_set_line_width(k.cr(), 1.4);
    cairo_stroke(k.cr());
  });
}

void BitDepth(Canvas& c, bool bits64) {
  TwoFrames(c, 16, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, 20, 16, pressed, 2.5);
    // Label and colour both follow the bit depth and not the press, so the state can be read in
    // either frame.
    k.textInBox(0, pressed ? 1 : 0, 20, 16, bits64 ? "64" : "32", type::kSmallSize, type::kBold,
                bits64 ? kAccent : kLegend);
  });
}

void Quality(Canvas& c) {
  TwoFrames(c, 47, [&](Canvas& k, bool pressed) {
    // The face is inset by one pixel on every side of the 48 by 47 frame, which keeps it apart
    // from the other frame of the strip.
    ButtonFace(k, 1, 1, 46, 45, pressed, 6);
    const double dy = pressed ? 1 : 0;
    const Colour ink = pressed ? kAccent : kLegend;
    // Three bars of rising height: the three internal rates.
    for (int i = 0; i < 3; ++i) {
      const double bh = 8 + i * 6;
      // The bars share a foot at y = 31 and grow upwards, so the top is found by subtracting the
      // height: 8, 14 and 20 pixels. The tallest is in the accent colour in both frames.
      k.fillRounded(14 + i * 8, 31 - bh + dy, 5, bh, 1.5, i == 2 ? kAccent : ink);
    }
    k.text(24, 41 + dy, "RATE", type::kSmallSize, type::kBold, kLegendDim, kCentre, 0.6);
  });
}

void FolderButton(Canvas& c) {
  TwoFrames(c, 24, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, 28, 24, pressed, 3);
    const double dy = pressed ? 1 : 0;
    const Colour ink = pressed ? kAccent : kLegend;
    // The tab is drawn 1.5 pixels into the folder's body so that the two fuse into one outline;
    // the dark inset drawn last hollows the body out.
    k.fillRounded(7, 8 + dy, 6, 3, 1, ink);
    k.fillRounded(7, 9.5 + dy, 14, 8.5, 1.5, ink);
    k.fillRounded(8.5, 11.5 + dy, 11, 5, 1, kButtonPressed);
  });
}

void Switch(Canvas& c) {
  // Here the lower frame means "on", not "pressed", so nothing shifts down between the two frames.
  TwoFrames(c, 18, [&](Canvas& k, bool on) {
    k.fillRounded(0.5, 0.5, 18, 17, 3.5, kBodyEdge);
    if (on) {
      k.fillRoundedGradient(1.5, 1.5, 16, 15, 3, Rgb(246, 176, 96), kAccentDark);
      cairo_move_to(k.cr(), 5, 9.5);
      cairo_line_to(k.cr(), 8.3, 12.8);
      cairo_line_to(k.cr(), 14, 5.8);
      k.source(Rgb(40, 28, 16));
      cairo_set_line_width(k.cr(), 2);
      // The round join softens the corner of the tick. It belongs to cairo's saved state, so the
      // restore in TwoFrames ends its effect with the frame.
      cairo_set_line_join(k.cr(), CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(k.cr());
    } else {
      k.fillRoundedGradient(1.5, 1.5, 16, 15, 3, Rgb(40, 36, 32), Rgb(58, 52, 47));
    }
  });
}

void Radio(Canvas& c) {
  TwoFrames(c, 13, [&](Canvas& k, bool on) {
    k.circle(6.5, 6.5, 6.2, kBodyEdge);
    k.circle(6.5, 6.5, 5.2, Rgb(48, 43, 39));
    // The rim and the well are the same in both frames; the accent dot alone marks the chosen
    // state.
    if (on) k.circle(6.5, 6.5, 3.4, kAccent);
  });
}

// The product's web address as the link shows it, in the legend size, or
// in the smallest size when it is too long for that; an address too long for
// either stops the build.
void Link(Canvas& c, const std::string& address) {
  // The checks work on the shortened text, since that is what gets drawn. They run when the image
  // is drawn, not when AllImages builds its list.
  const std::string text = LinkText(address);
  double size = type::kLegendSize;
  if (c.textWidth(text, size, type::kRegular) > c.width() - 2) size = type::kSmallSize;
  // The width is measured again because size may just have changed. The limit leaves one pixel on
  // each side, 145 of the image's 147. An address that is only a scheme shortens to nothing and is
  // refused here too.
  if (text.empty() || c.textWidth(text, size, type::kRegular) > c.width() - 2) {
    std::fprintf(stderr, "imagegen: the web address \"%s\" does not fit the setup page's link (%d pixels)\n",
                 address.c_str(), c.width() - 2);
    std::exit(1);
  }
  TwoFrames(c, 13, [&](Canvas& k, bool highlighted) {
    const Colour ink = highlighted ? kAccentDark : Rgb(70, 63, 56);
    // The width returned by the drawing call sets the length of the underline, so the line fits
    // the text at whichever size was chosen.
    const double w = k.text(1, 10, text, size, type::kRegular, ink);
    if (highlighted) k.line(1, 11.5, 1 + w, 11.5, ink, 1);
  });
}

// ---- room pictures: a floor plan per room type, with a source, a listener
// and a few reflection paths.

struct RoomShape {
  // Fractions of the frame after a margin of 6 pixels is taken off, not of the whole picture.
  double w, h;      // of the floor, 0..1 of the frame
  // Read only for rooms that are neither parallel nor curved; the curved branch merely checks that
  // it is 0.
  int openings;     // 0 closed, 1 open on one side, 2 open on two
  int diffusers;    // little blocks along the walls
  // RoomPicture has six bounce points, so a larger number would still draw six paths.
  int rays;         // reflection paths drawn
  // Tested before curved, so a row with both set would be drawn as two walls.
  bool parallel;    // two long walls only (slap back)
  bool curved;      // rounded walls (resonant)
};

// The row number is the room type's index and also picks the name from g_ReverbTypeNames, so both
// tables must keep the same order. A row left out at the end would compile and give a room of zero
// size.
const RoomShape kRooms[size::kRoomTypes] = {
    {0.78, 0.70, 0, 0, 3, false, true},    // smooth
    {0.46, 0.38, 0, 0, 2, false, false},   // small
    {0.88, 0.86, 0, 0, 4, false, false},   // large
    {0.66, 0.58, 0, 0, 3, false, false},   // medium
    {0.72, 0.66, 0, 4, 5, false, false},   // strong
    {0.52, 0.72, 0, 0, 2, false, false},   // fast
    {0.80, 0.74, 2, 0, 3, false, false},   // open
    {0.90, 0.44, 0, 0, 3, false, false},   // wide
    {0.86, 0.60, 0, 0, 2, true, false},    // slap back
    {0.70, 0.70, 0, 8, 5, false, false},   // dense
    {0.62, 0.52, 0, 2, 6, false, false},   // impact
    {0.74, 0.64, 1, 0, 2, false, false},   // light
    {0.60, 0.80, 0, 0, 4, false, true},    // resonate
};

// Each frame: the floor plan above, the room type's name below it in the
// page's label font.
constexpr double kRoomNameBand = 15;

void RoomName(Canvas& c, const std::string& name) {
  const double W = size::kRoomPictureW, H = size::kRoomPictureH;
  // The band runs from y = 45 to 59 in the 60-pixel frame and stops one pixel short of the sides
  // and the bottom, so the picture's background shows as a thin border.
  cairo_rectangle(c.cr(), 1, H - kRoomNameBand, W - 2, kRoomNameBand - 1);
  c.source(Rgb(24, 21, 19));
  cairo_fill(c.cr());
  c.line(1, H - kRoomNameBand + 0.5, W - 1, H - kRoomNameBand + 0.5, kPanelEdge);
  // The legend size, or the small one for a name that would come near the edges.
  double size = type::kLegendSize;
  // Tracking widens the text, so it has to be part of the measurement. On the 67-pixel frame a
  // name wider than 57 pixels drops to the small size, which keeps about 5 pixels free on each
  // side.
  if (c.textWidth(name, size, type::kBold, type::kLabelTracking) > W - 10) size = type::kSmallSize;
  DrawLabel(c, W / 2, H - 4, name, kCentre, size);
}

void RoomPicture(Canvas& c, int index) {
  // H is the height left for the plan, 45 pixels, while the background below it still covers the
  // full 60 so that the name band has something to lie on.
  const double W = size::kRoomPictureW, H = size::kRoomPictureH - kRoomNameBand;
  c.fillRoundedGradient(0, 0, W, size::kRoomPictureH, 2, Rgb(40, 36, 32), Rgb(30, 27, 24));
  RoomName(c, g_ReverbTypeNames[index]);
  const RoomShape& r = kRooms[index];
  // The first room, 0.78 by 0.70, becomes about 47.6 by 27.3 pixels, and the line below centres it
  // at about (9.7, 8.9).
  const double rw = r.w * (W - 6), rh = r.h * (H - 6);
  const double x0 = (W - rw) / 2, y0 = (H - rh) / 2;
  const Colour wall = kLegend;
  // The two branches that stroke a path themselves rely on this width. It has to be set after
  // RoomName, which draws a line of its own.
  cairo_set_line_width(c.cr(), 1.5);
  c.source(wall);
  if (r.parallel) {
    // Half the line width is added or taken off so that the walls lie just inside the floor's
    // edges.
    c.line(x0, y0 + 0.75, x0 + rw, y0 + 0.75, wall, 1.5);
    c.line(x0, y0 + rh - 0.75, x0 + rw, y0 + rh - 0.75, wall, 1.5);
  } else if (r.curved) {
    c.roundedPath(x0, y0, rw, rh, std::min(rw, rh) * 0.45);
    c.source(wall);
    cairo_stroke(c.cr());
    // This compares the table's fractions, not pixels. The last row, 0.60 by 0.80, passes although
    // it is wider than high on screen; the other curved row, 0.78 by 0.70, does not.
    if (r.openings == 0 && r.h > r.w) {
      // The resonant room: an inner shell that rings.
      c.roundedPath(x0 + 5, y0 + 5, rw - 10, rh - 10, std::min(rw, rh) * 0.35);
      c.source(kLegendDim);
      cairo_set_line_width(c.cr(), 1);
      cairo_stroke(c.cr());
    }
  } else {
    c.roundedPath(x0, y0, rw, rh, 1);
    c.source(wall);
    cairo_stroke(c.cr());
    // Openings: gaps cut in the walls.
    for (int o = 0; o < r.openings; ++o) {
      // The first opening is in the right wall and the second lower down in the left, so two
      // openings face each other at different heights.
      const double gy = o == 0 ? y0 + rh * 0.3 : y0 + rh * 0.55;
      const double gx = o == 0 ? x0 + rw : x0;
      // A patch four pixels wide is centred on the wall to hide its whole 1.5-pixel stroke. Its
      // colour lies between the two ends of the background gradient, so the gap blends in. The
      // walls have to be drawn first.
      cairo_rectangle(c.cr(), gx - 2, gy, 4, rh * 0.25);
      c.source(Rgb(34, 31, 27));
      cairo_fill(c.cr());
    }
  }
  for (int d = 0; d < r.diffusers; ++d) {
    // Blocks sit at the middles of equal shares of the width: four give 0.125, 0.375, 0.625 and
    // 0.875, alternating between the top and bottom walls. With no diffusers the loop does not
    // run, so there is no division by zero.
    const double t = (d + 0.5) / r.diffusers;
    const bool top = d % 2 == 0;
    const double dx = x0 + 3 + t * (rw - 9), dy = top ? y0 + 2 : y0 + rh - 5;
    c.fillRounded(dx, dy, 3, 3, 0.5, kLegendDim);
  }
  // Source (accent) and listener (light), and the paths between them by the walls.
  const double sx = x0 + rw * 0.28, sy = y0 + rh * 0.62, lx = x0 + rw * 0.72, ly = y0 + rh * 0.40;
  // Fractions of the floor, each with one coordinate at 0 or 1 so that the point lies on a wall.
  // They are picked by hand and not computed as true reflections, so the paths fit every room
  // size.
  const double bounce[6][2] = {{0.5, 0.0}, {1.0, 0.55}, {0.45, 1.0}, {0.0, 0.35}, {0.8, 0.0}, {0.2, 1.0}};
  for (int i = 0; i < r.rays && i < 6; ++i) {
    const double bx = x0 + bounce[i][0] * rw, by = y0 + bounce[i][1] * rh;
    cairo_move_to(c.cr(), sx, sy);
    cairo_line_to(c.cr(), bx, by);
    cairo_line_to(c.cr(), lx, ly);
    c.source(Rgb(236, 154, 64, 0.45));
    cairo_set_line_width(c.cr(), 1);
    cairo_stroke(c.cr());
  }
  // The dots go on last to cover the ends of the paths that meet in them.
  c.circle(sx, sy, 2.4, kAccent);
  c.circle(lx, ly, 2.0, kReadout);
}

// ---- the parameter-entry panel

void EntryPanel(Canvas& c) {
  const double W = size::kEntryPanelW, H = size::kEntryPanelH;
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, H);
  // These stops take no alpha, so the panel is opaque from edge to edge whatever the palette's
  // alpha says.
  cairo_pattern_add_color_stop_rgb(p, 0, kPageTop.r, kPageTop.g, kPageTop.b);
  cairo_pattern_add_color_stop_rgb(p, 1, kPageBottom.r, kPageBottom.g, kPageBottom.b);
  cairo_rectangle(c.cr(), 0, 0, W, H);
  cairo_set_source(c.cr(), p);
  cairo_fill(c.cr());
  cairo_pattern_destroy(p);
  c.strokeRounded(0, 0, W, H, 0, kPanelEdge);
  // Top row: chooser, name (white on black), value field, unit.
  cairo_rectangle(c.cr(), 8, 11, W - 16, 24);
  c.source(kTopBar);
  cairo_fill(c.cr());
  cairo_rectangle(c.cr(), 24, 17, 15, 15);
  c.source(kButtonFace);
  cairo_fill(c.cr());
  cairo_move_to(c.cr(), 27.5, 22);
  cairo_line_to(c.cr(), 35.5, 22);
  cairo_line_to(c.cr(), 31.5, 27);
  cairo_close_path(c.cr());
  c.source(kLegend);
  cairo_fill(c.cr());
  cairo_rectangle(c.cr(), 40, 15, 100, 15);
  c.source(kBlack);
  cairo_fill(c.cr());
  // One pixel larger on every side than the field filled next, which turns what remains visible
  // into its border.
  c.fillRounded(149, 14, 102, 17, 2, kFieldEdge);
  cairo_rectangle(c.cr(), 150, 15, 100, 15);
  c.source(kField);
  cairo_fill(c.cr());
  cairo_rectangle(c.cr(), 255, 15, 40, 15);
  c.source(kBlack);
  cairo_fill(c.cr());
  // The three wheels, coarse to fine.
  const char* steps[3] = {"COARSE", "FINE", "FINEST"};
  const double wheelTops[3] = {46, 78, 112};
  for (int i = 0; i < 3; ++i) {
    // Each well is 4 pixels wider and higher than a wheel frame of 120 by 24, so a wheel placed at
    // x = 131 and the listed top has a dark rim of 2 pixels all round.
    c.fillRounded(129, wheelTops[i] - 2, 124, 28, 4, kBodyEdge);
    c.text(258, wheelTops[i] + 16, steps[i], type::kSmallSize, type::kBold, kLegend, kLeft, 0.6);
  }
}

void Wheel(Canvas& c) {
  const double W = size::kWheelW, H = size::kWheelFrameH;
  const int ridges = 18;
  Frames(c, size::kWheelFrames, static_cast<int>(H), [&](Canvas& k, int f) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, W, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.12, 0.11, 0.10);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.42, 0.38, 0.34);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.12, 0.11, 0.10);
    k.roundedPath(0, 0, W, H, 3);
    cairo_set_source(k.cr(), p);
    cairo_fill(k.cr());
    cairo_pattern_destroy(p);
    // Ridges on a turning cylinder, one step of turn per frame.
    const double step = M_PI / ridges;
    const double phase = f * step / size::kWheelFrames;
    for (int i = -1; i <= ridges; ++i) {
      const double a = -M_PI / 2 + i * step + phase;
      // Ridges at or behind the cylinder's visible edge are dropped. The loop goes past both ends
      // of the half circle, and this test decides what is seen.
      if (a <= -M_PI / 2 || a >= M_PI / 2) continue;
      // The sine projects the cylinder onto the flat image, so ridges crowd together towards the
      // ends: one at 30 degrees is drawn at x = 89 on the 120-pixel wheel. The cosine then fades
      // the ridge and its highlight as they turn away.
      const double x = W / 2 + (W / 2 - 2) * std::sin(a);
      const double light = std::cos(a);
      k.line(x, 3, x, H - 3, Rgb(20, 18, 16, 0.5 + 0.4 * light), 1.2);
      k.line(x + 1.2, 3, x + 1.2, H - 3, Rgb(255, 255, 255, 0.12 * light), 1);
    }
  });
}

// The icon is 0 for maximum and 1 for minimum, and any other value gives the default's dot;
// AllImages passes 2. The symbol sits near the top, at y = 9 of 32, and the rest of the face is
// left plain.
void EntryButton(Canvas& c, int icon) {
  TwoFrames(c, 32, [&](Canvas& k, bool pressed) {
    ButtonFace(k, 0, 0, 94, 32, pressed, 4);
    const double dy = pressed ? 1 : 0;
    const Colour ink = pressed ? kAccent : kLegendDim;
    if (icon == 0) {  // maximum
      TriangleVertical(k, 47, 9 + dy, 6, true, ink);
    } else if (icon == 1) {  // minimum
      TriangleVertical(k, 47, 9 + dy, 6, false, ink);
    } else {  // default
      k.circle(47, 9 + dy, 3, ink);
    }
  });
}

}  // namespace

// Sizes from 50 up get the large design. The level knob's 54 gives an outer radius of 25.5 and a
// body of 17.5, while a size of 34 gives 15.5 and 12. The body is fixed within each design, so
// another size moves only the scale.
void DrawKnobBody(Canvas& c, double cx, double cy, double size, bool enabled) {
  const bool big = size >= 50;
  const double outer = size / 2 - 1.5;
  const double body = big ? 17.5 : 12;
  // Scale: eleven ticks over the knob's travel.
  for (int i = 0; i <= 10; ++i) {
    // Ticks are 27 degrees apart and use the same angles as the ratio knob's pointer, so they line
    // up with the values. When enabled, both ends and the middle are brighter.
    const double a = CairoAngle(i / 10.0);
    const double r0 = big ? outer - 4 : outer - 2.5;
    const Colour tick = !enabled ? Rgb(90, 82, 74) : (i == 0 || i == 10 || i == 5) ? kLegend : kTick;
    c.line(cx + r0 * std::cos(a), cy + r0 * std::sin(a), cx + outer * std::cos(a), cy + outer * std::sin(a),
           tick, big ? 1.4 : 1.1);
  }
  // The shadow, rim and body are painted from the back to the front, each smaller than the one
  // before; the shadow shows mostly below because it is one pixel lower.
  c.circle(cx, cy + 1, body + 1.5, Rgb(0, 0, 0, 0.45));
  c.circle(cx, cy, body + 1, kBodyEdge);
  if (enabled)
    RadialBody(c, cx, cy, body, kBodyLight, kBodyDark);
  else
    RadialBody(c, cx, cy, body, Rgb(70, 64, 58), Rgb(46, 42, 38));
  if (big) {
    // A cap inside the rim; the handle's dot circles on it.
    c.ring(cx, cy, body - 3.5, Rgb(0, 0, 0, 0.25), 1);
    // Only the large design gets the cross. A small disabled knob is told apart by its duller
    // ticks and body alone.
    if (!enabled) {
      c.line(cx - 5, cy - 5, cx + 5, cy + 5, Rgb(150, 140, 128), 1.5);
      c.line(cx - 5, cy + 5, cx + 5, cy - 5, Rgb(150, 140, 128), 1.5);
    }
  }
}

std::string LinkText(const std::string& address) {
  std::string text = address;
  const std::size_t scheme = text.find("://");
  if (scheme != std::string::npos) text.erase(0, scheme + 3);
  // One slash at most is removed, and the test for empty text comes first because back() on an
  // empty string is undefined.
  if (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::vector<Image> AllImages(const std::string& webAddress) {
  using namespace size;
  std::vector<Image> all;
  // Nothing is drawn here: each entry keeps a function to be run later on a canvas of the given
  // size. The size and the drawing code are stated separately, so changing one means changing the
  // other.
  auto add = [&](int id, int w, int h, std::function<void(Canvas&)> draw) { all.push_back({id, w, h, draw}); };
  add(ids::kEntryPanelBackground, kEntryPanelW, kEntryPanelH, EntryPanel);
  add(ids::kEntryWheel, kWheelW, kWheelFrameH * kWheelFrames, Wheel);
  // For two-frame images the height given is twice the frame height used by the drawing function,
  // here 2 * 32.
  add(ids::kEntryDefaultButton, 94, 64, [](Canvas& c) { EntryButton(c, 2); });
  add(ids::kEntryMaximumButton, 94, 64, [](Canvas& c) { EntryButton(c, 0); });
  add(ids::kEntryMinimumButton, 94, 64, [](Canvas& c) { EntryButton(c, 1); });
  add(ids::kCutHandle, kCutHandleW, kCutHandleH, CutHandle);
  add(ids::kPrevRoomTypeButton, 17, 30, [](Canvas& c) { RoomStep(c, 17, false); });
  add(ids::kNextRoomTypeButton, 13, 30, [](Canvas& c) { RoomStep(c, 13, true); });
  add(ids::kPrevPresetButton, kPresetStepW, 2 * kPresetStepH, [](Canvas& c) { PresetStep(c, false); });
  add(ids::kNextPresetButton, kPresetStepW, 2 * kPresetStepH, [](Canvas& c) { PresetStep(c, true); });
  add(ids::kRoomTypePictures, kRoomPictureW, kRoomPictureH * kRoomTypes,
      [](Canvas& c) { Frames(c, kRoomTypes, kRoomPictureH, RoomPicture); });
  add(ids::kMainBackground, kPageWidth, kPageHeight, DrawMainBackground);
  add(ids::kSliderHandle, kSliderHandleW, kSliderHandleH, SliderHandle);
  add(ids::kLowCrossoverHandle, kCrossoverHandleW, kCrossoverHandleH, [](Canvas& c) { CrossoverHandle(c, true); });
  add(ids::kHighCrossoverHandle, kCrossoverHandleW, kCrossoverHandleH,
      [](Canvas& c) { CrossoverHandle(c, false); });
  add(ids::kRatioKnobStrip, kRatioKnob, kRatioKnob * kRatioFrames, [](Canvas& c) {
    // Dividing by the frame count less one makes the first frame exactly 0 and the last exactly 1;
    // the middle frame, 30 of 0 to 60, gives the neutral 0.5.
    Frames(c, kRatioFrames, kRatioKnob, [](Canvas& k, int f) { RatioKnobFrame(k, f / double(kRatioFrames - 1)); });
  });
  add(ids::kKnobHandle, kKnobHandle, kKnobHandle, KnobHandle);
  add(ids::kMainPageButton, 55, 32, [](Canvas& c) { TextButton(c, 55, 16, "MAIN", false); });
  add(ids::kMainPageButtonActive, 55, 32, [](Canvas& c) { TextButton(c, 55, 16, "MAIN", true); });
  add(ids::kSetupPageButton, 55, 32, [](Canvas& c) { TextButton(c, 55, 16, "SETUP", false); });
  add(ids::kSetupPageButtonActive, 55, 32, [](Canvas& c) { TextButton(c, 55, 16, "SETUP", true); });
  add(ids::kInputMeterStrip, kMeterW, kMeterFrameH * kMeterFrames,
      [](Canvas& c) { Frames(c, kMeterFrames, kMeterFrameH, MeterFrame); });
  add(ids::kOutputMeterStrip, kMeterW, kMeterFrameH * kMeterFrames,
      [](Canvas& c) { Frames(c, kMeterFrames, kMeterFrameH, MeterFrame); });
  add(ids::kQuickSaveDirty, kQuickSaveW, 2 * kQuickSaveH, [](Canvas& c) { QuickSave(c, true); });
  add(ids::kQuickSaveClean, kQuickSaveW, 2 * kQuickSaveH, [](Canvas& c) { QuickSave(c, false); });
  add(ids::kCutRollOffMarks, kRollOffW, 2 * kRollOffH, RollOff);
  add(ids::kBitDepth32, 20, 32, [](Canvas& c) { BitDepth(c, false); });
  add(ids::kBitDepth64, 20, 32, [](Canvas& c) { BitDepth(c, true); });
  // The wet and dry knobs are drawn alike but registered under separate identifiers, as are the
  // input and output meters.
  add(ids::kWetKnobEnabled, kLevelKnob, kLevelKnob, [](Canvas& c) { LevelKnob(c, true); });
  add(ids::kWetKnobDisabled, kLevelKnob, kLevelKnob, [](Canvas& c) { LevelKnob(c, false); });
  add(ids::kDryKnobEnabled, kLevelKnob, kLevelKnob, [](Canvas& c) { LevelKnob(c, true); });
  add(ids::kDryKnobDisabled, kLevelKnob, kLevelKnob, [](Canvas& c) { LevelKnob(c, false); });
  add(ids::kQualityButton, 48, 94, Quality);
  add(ids::kSetupBackground, kPageWidth, kPageHeight, DrawSetupBackground);
  add(ids::kUserFolderButton, 28, 48, FolderButton);
  add(ids::kOnOffSwitch, 19, 36, Switch);
  add(ids::kRadioButton, 13, 26, Radio);
  // The address is captured by value because the stored function outlives this call, and a
  // reference to the parameter could dangle by the time it draws. The width of 147 is also what
  // Link measures the text against.
  add(ids::kLinkImage, 147, 26, [webAddress](Canvas& c) { Link(c, webAddress); });
  return all;
}

}  // namespace imagegen
