// The two page backgrounds: every printed legend sits at the place of the
// control it names. The rectangles are those of the controls on each page.
#include <cmath>
#include <string>

#include "Images.h"

namespace imagegen {

using namespace palette;

// Fixes weight, colour and tracking, so callers choose only place, alignment and size. The result
// of Canvas::text is passed on; TopBar uses that same result as the width of the word just drawn.
double DrawLabel(Canvas& c, double x, double baseline, const std::string& s, Align align, double size) {
  return c.text(x, baseline, s, size, type::kBold, kLegend, align, type::kLabelTracking);
}

namespace {

// Holds four edges, not a corner and a size: {18, 31, 104, 142} is 86 wide and 111 high. The third
// value must not be less than the first, nor the fourth less than the second, or w() and h() turn
// negative.
struct Box {
  double l, t, r, b;
  double w() const { return r - l; }
  double h() const { return b - t; }
};

void PageBackground(Canvas& c) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, c.height());
  // The stops are fractions of the gradient's length, which is the page height, so both pages get
  // the full run of colour whatever their size.
  cairo_pattern_add_color_stop_rgb(p, 0, kPageTop.r, kPageTop.g, kPageTop.b);
  cairo_pattern_add_color_stop_rgb(p, 1, kPageBottom.r, kPageBottom.g, kPageBottom.b);
  cairo_rectangle(c.cr(), 0, 0, c.width(), c.height());
  cairo_set_source(c.cr(), p);
  cairo_fill(c.cr());
  // The context took its own reference in cairo_set_source, so this gives up only the one from the
  // creation; without it each page drawn would leak a pattern.
  cairo_pattern_destroy(p);
}

void TopBar(Canvas& c) {
  cairo_rectangle(c.cr(), 0, 0, c.width(), 27);
  c.source(kTopBar);
  cairo_fill(c.cr());
  // Centred on 27.5, a stroke one unit wide fills the row from 27 to 28 directly under the bar; on
  // a whole number it would blur over two rows.
  c.line(0, 27.5, c.width(), 27.5, kPanelEdge);
  // The width of the first word places the second, 7 units after its end, so a change of font or
  // tracking moves both together.
  const double w = c.text(14, 18, "QUENVALE", 13, type::kBold, kLegend, kLeft, 1.2);
  c.text(14 + w + 7, 18, "REVERB", 13, type::kRegular, kAccent, kLeft, 1.2);
}

void Panel(Canvas& c, Box const& b) {
  // The shade is the same shape one unit lower and has to be drawn first: the body then goes over
  // it and leaves a thin rim below.
  c.fillRounded(b.l, b.t + 1, b.w(), b.h(), 6, kPanelShade);
  c.fillRoundedGradient(b.l, b.t, b.w(), b.h(), 6, Rgb(60, 54, 48), kPanel);
  c.strokeRounded(b.l, b.t, b.w(), b.h(), 6, kPanelEdge);
}

void Title(Canvas& c, double x, double baseline, std::string const& s, Align align = kLeft) {
  c.text(x, baseline, s, type::kTitleSize, type::kBold, kTitle, align, 1.0);
}

void Name(Canvas& c, double x, double baseline, std::string const& s, Align align = kCentre,
          double size = type::kLegendSize) {
  DrawLabel(c, x, baseline, s, align, size);
}

// A read-out field: the controls that draw the page behind their text find
// its colour here.
void Readout(Canvas& c, Box const& b) {
  // The edge reaches one unit beyond the box on each side, while the field fills exactly the box
  // with square corners, so a control of that size finds one flat colour right into its corners.
  c.fillRounded(b.l - 1, b.t - 1, b.w() + 2, b.h() + 2, 2.5, kReadoutEdge);
  cairo_rectangle(c.cr(), b.l, b.t, b.w(), b.h());
  c.source(kReadout);
  cairo_fill(c.cr());
}

void Screen(Canvas& c, Box const& b) {
  // The frame lies outside the box, which is the display area itself: {403, 55, 692, 154} gets a
  // frame from 401 to 694 across and from 53 to 156 down. Leave two units free around a screen.
  c.fillRounded(b.l - 2, b.t - 2, b.w() + 4, b.h() + 4, 4, kScreenEdge);
  c.fillRoundedGradient(b.l, b.t, b.w(), b.h(), 2, kScreenTop, kScreenBottom);
}

// The three band colours of a display, stacked beside its screen.
void BandLegend(Canvas& c, double x, double top) {
  struct Band {
    const char* name;
    Colour fill, stroke;
  };
  const Band bands[] = {{"HIGH", kBandHighFill, kBandHighStroke},
                        {"MID", kBandMidFill, kBandMidStroke},
                        {"LOW", kBandLowFill, kBandLowStroke}};
  double y = top;
  for (Band const& b : bands) {
    // The screen colour goes underneath so that any transparency in the band's fill mixes with it
    // and not with the panel.
    c.fillRounded(x - 6, y, 12, 9, 1.5, kScreenTop);
    c.fillRounded(x - 6, y, 12, 9, 1.5, b.fill);
    c.strokeRounded(x - 6, y, 12, 9, 1.5, b.stroke);
    c.text(x, y + 19, b.name, type::kSmallSize, type::kRegular, kLegendDim, kCentre);
    // A swatch is 9 high and its label's baseline lies 19 below its top, which leaves 7 units to
    // the next swatch. From a top of 66 the swatches start at 66, 92 and 118, and the last
    // baseline is 137.
    y += 26;
  }
}

// A slider's track: a groove under the handle's travel and a five-step scale.
void SliderTrack(Canvas& c, double x, double y, double length, double handleW, double h) {
  const double mid = y + h / 2;
  // The radius is half the groove's height of 5, which makes the ends fully round.
  c.fillRounded(x + 1, mid - 2.5, length - 2, 5, 2.5, kGroove);
  c.line(x + 3, mid + 2.5, x + length - 3, mid + 2.5, Rgb(255, 255, 255, 0.06));
  for (int i = 0; i <= 4; ++i) {
    // The length includes the handle, so its centre travels only from x + handleW / 2 to x +
    // length - handleW / 2, and the five ticks divide that travel. With x 401, length 293 and
    // handle width 4 the centres are 403, 475.25, 547.5, 619.75 and 692, drawn at 403.5, 475.5,
    // 548.5, 620.5 and 692.5. The rounding plus one half keeps each line on a single pixel column.
    const double tx = std::round(x + handleW / 2 + i * (length - handleW) / 4) + 0.5;
    // Both halves of a tick stop 3.5 from the middle, one unit clear of the groove, which reaches
    // 2.5.
    c.line(tx, y + 0.5, tx, mid - 3.5, kTick);
    c.line(tx, mid + 3.5, tx, y + h - 0.5, kTick);
  }
}

// The body of a small knob printed on the page; the moving dot is the
// handle image.
void KnobBody(Canvas& c, double l, double t, double size) { DrawKnobBody(c, l + size / 2, t + size / 2, size); }

// The place is the top left corner of the track; the name's own place is derived from it, so
// moving a slider takes one change here.
struct SliderLegend {
  const char* name;
  double x, y;
};

}  // namespace

void DrawMainBackground(Canvas& c) {
  using namespace size;
  // Each step paints over the earlier ones, so the order is page, panels, then what lies on the
  // panels. This call covers the whole page and has to stay first.
  PageBackground(c);
  TopBar(c);

  // Preset strip: previous, quick save, name, menu, next.
  c.fillRounded(253, 2, 278, 23, 5, Rgb(40, 36, 32));
  c.strokeRounded(253, 2, 278, 23, 5, kPanelEdge);
  // One unit larger on each side than the field that follows, which leaves a thin edge showing
  // around it.
  c.fillRounded(297, 5, 191, 16, 2, kFieldEdge);
  cairo_rectangle(c.cr(), 298, 6, 189, 14);
  c.source(kField);
  cairo_fill(c.cr());
  // The preset menu's arrow.
  cairo_rectangle(c.cr(), 488, 6, 20, 15);
  c.source(kButtonFace);
  cairo_fill(c.cr());
  // The triangle is centred on 498, the middle of the button face from 488 to 508, and its tip
  // points down at 16.
  cairo_move_to(c.cr(), 493.5, 11);
  cairo_line_to(c.cr(), 502.5, 11);
  cairo_line_to(c.cr(), 498, 16);
  cairo_close_path(c.cr());
  c.source(kLegend);
  cairo_fill(c.cr());

  // Meters with their decibel scale.
  Panel(c, {18, 31, 104, 142});
  // The printed figure drops the minus sign, so the level used for the position is kept apart from
  // the text.
  struct Mark {
    int db;
    const char* text;
  };
  for (Mark m : {Mark{0, "0"}, Mark{-6, "6"}, Mark{-12, "12"}, Mark{-24, "24"}, Mark{-48, "48"}}) {
    // Dividing by 40 gives the square root of the amplitude ratio: 0 dB is 1, -12 dB about 0.50
    // and -48 dB about 0.06. The 0 mark thus stands a full kMeterWellHeight above the well's
    // bottom, and the low levels keep more room than a plain amplitude scale would give them.
    const double f = std::pow(10.0, m.db / 40.0);
    const double y = std::round(29 + kMeterWellBottom - f * kMeterWellHeight) + 0.5;
    c.line(49, y, 52, y, kTick);
    c.line(73, y, 76, y, kTick);
    // The figure is centred at 62.5, midway between the left tick's start at 49 and the right
    // tick's end at 76; the 3.5 drops the baseline so that the digits stand about level with the
    // ticks.
    c.text(62.5, y + 3.5, m.text, type::kSmallSize, type::kRegular, kLegendDim, kCentre);
  }
  Name(c, 39, 135, "IN");
  Name(c, 85, 135, "OUT");
  c.text(62.5, 135, "dB", type::kSmallSize, type::kRegular, kLegendDim, kCentre);

  // Time and room: each slider named above its start.
  const SliderLegend sliders[] = {{"DECAY", 168, 47},     {"PRE-DELAY", 148, 72}, {"ATTACK", 126, 102},
                                  {"SPREAD", 110, 133},   {"SIZE", 86, 186},      {"WIDTH", 78, 216},
                                  {"DIFFUSION", 73, 249}, {"DENSITY", 70, 280}};
  for (SliderLegend const& s : sliders) {
    // All these sliders share one length, so DECAY runs from 168 to 336 and only the starting
    // corner differs from row to row.
    SliderTrack(c, s.x, s.y, 168, kSliderHandleW, kSliderHandleH);
    Name(c, s.x + 1, s.y - 3, s.name, kLeft, type::kSmallSize);
  }
  Title(c, 112, 58, "TIME");
  Title(c, 22, 197, "ROOM");

  // Room type: picture frame, the type menu between its two buttons.
  c.fillRounded(316, 86, kRoomPictureW + 4, kRoomPictureH + 4, 3, kScreenEdge);
  c.fillRounded(288, 152, 99, 17, 3, kScreenEdge);
  cairo_rectangle(c.cr(), 308, 153, 64, 15);
  c.source(kField);
  cairo_fill(c.cr());
  // 337.5 is the middle of the frame above it, which runs from 288 to 387.
  Name(c, 337.5, 182, "ROOM TYPE", kCentre, type::kSmallSize);

  // Info panel: black text on the read-out colour.
  c.fillRounded(273, 194, 114, 94, 4, kReadoutEdge);
  c.fillRounded(274, 195, 112, 92, 3, kReadout);

  // Reverb display, damping display with the cut fader and its frequency scale.
  Title(c, 396, 44, "REVERB");
  Panel(c, {396, 48, 724, 162});
  Screen(c, {403, 55, 692, 154});
  Title(c, 396, 172, "DAMPING");
  Panel(c, {396, 176, 724, 314});
  Screen(c, {403, 189, 692, 282});
  // The track starts two units left of the screen and ends two units right of it, half the
  // handle's width of 4, so that the handle's centre can reach both screen edges, 403 and 692.
  SliderTrack(c, 403 - 2, 283, 289 + 4, 4, kCutHandleH);
  struct Hz {
    double f;
    const char* text;
  };
  for (Hz h : {Hz{20, "20"}, Hz{100, "100"}, Hz{500, "500"}, Hz{1000, "1k"}, Hz{2000, "2k"}, Hz{5000, "5k"},
               Hz{10000, "10k"}, Hz{20000, "20k"}}) {
    // The scale runs from 15 Hz at the screen's left edge to 20000 Hz at its right edge, 19985
    // being the difference. The root spreads the low end: 20 Hz falls near 430 and 1 kHz near 525,
    // where a linear scale would put it near 417. A mark below 15 would give pow a negative base
    // and no usable number.
    const double x = 403 + std::pow((h.f - 15) / 19985, 1 / 3.5) * 289;
    c.text(x, 306, h.text, type::kSmallSize, type::kRegular, kLegendDim, kCentre);
  }
  c.text(410, 306, "Hz", type::kSmallSize, type::kRegular, kLegendDim, kCentre);
  // 708 is midway between the screen's right edge at 692 and the panel's at 724.
  BandLegend(c, 708, 66);
  BandLegend(c, 708, 198);

  // Bottom row: output levels, cuts, bands, echo, modulation and quality.
  Title(c, 18, 331, "OUTPUT");
  Panel(c, {18, 336, 150, 446});
  Name(c, 56, 349, "DRY");
  Name(c, 115, 349, "WET");
  Title(c, 158, 331, "CUTS");
  Panel(c, {158, 336, 282, 446});
  Name(c, 191, 357, "LOW CUT", kCentre, type::kSmallSize);
  Name(c, 250, 357, "HIGH CUT", kCentre, type::kSmallSize);
  // KnobBody takes the top left corner, but the name above is placed by its centre, so moving a
  // knob means changing both, and its read-out box in the list further down.
  KnobBody(c, 174, 363, kSmallKnob);
  KnobBody(c, 233, 363, kSmallKnob);
  Title(c, 290, 331, "BANDS");
  Panel(c, {290, 336, 456, 446});
  c.text(370, 356, "X-OVER", type::kSmallSize, type::kBold, kLegend, kCentre);
  // With a handle width of 1 the ticks use almost the whole length: the first is drawn at 296.5
  // and the last at 450.5.
  SliderTrack(c, 295, 361, 155, 1, kCrossoverHandleH);
  Name(c, 326, 388, "LOW", kCentre, type::kSmallSize);
  Name(c, 374, 388, "MID", kCentre, type::kSmallSize);
  Name(c, 419, 388, "HIGH", kCentre, type::kSmallSize);
  Title(c, 464, 331, "ECHO");
  Panel(c, {464, 336, 584, 446});
  Name(c, 494, 357, "INTENSITY", kCentre, type::kSmallSize);
  Name(c, 553, 357, "SIZE", kCentre, type::kSmallSize);
  KnobBody(c, 477, 363, kSmallKnob);
  KnobBody(c, 536, 363, kSmallKnob);
  Title(c, 592, 331, "MOD");
  // Aligned right, the title ends at the panel's right edge. MOD and QUALITY share one panel,
  // parted by the upright line at 661.5.
  Title(c, 724, 331, "QUALITY", kRight);
  Panel(c, {592, 336, 724, 446});
  c.line(661.5, 344, 661.5, 438, kPanelEdge);
  Name(c, 630, 357, "DEPTH", kCentre, type::kSmallSize);
  KnobBody(c, 613, 363, kSmallKnob);

  // The right edge: the product's name, written upwards.
  cairo_save(c.cr());
  cairo_translate(c.cr(), 748, 446);
  // After the move and the quarter turn, x runs up the page from 446 and y runs to the right from
  // 748. The line at y -4.5 therefore stands at page x 743.5 and climbs 410 units to page y 36.
  // Turning before moving would send the origin elsewhere.
  cairo_rotate(c.cr(), -M_PI / 2);
  c.line(0, -4.5, 410, -4.5, Rgb(255, 255, 255, 0.05));
  const double brand = c.text(0, 0, "QUENVALE", type::kSmallSize, type::kBold, kLegendDim, kLeft, 3.0);
  c.text(brand + 10, 0, "STEREO REVERB", type::kSmallSize, type::kRegular, Rgb(110, 101, 92), kLeft, 3.0);
  // Brings back the upright coordinates; the read-outs below would otherwise be drawn turned and
  // shifted.
  cairo_restore(c.cr());

  // The value texts of the knobs, the ratios, the crossovers and the quality.
  const Box values[] = {{34, 417, 79, 428},   {93, 417, 138, 428},  {169, 417, 214, 428}, {228, 417, 273, 428},
                        {310, 427, 344, 438}, {357, 427, 391, 438}, {404, 427, 438, 438}, {472, 417, 517, 428},
                        {531, 417, 576, 428}, {609, 417, 654, 428}, {668, 417, 713, 428}, {303, 347, 348, 358},
                        {392, 347, 437, 358}};
  // Has to follow the panels, which would paint over these fields.
  for (Box const& b : values) Readout(c, b);
}

void DrawSetupBackground(Canvas& c) {
  PageBackground(c);
  TopBar(c);

  // About: the product, the link to its web page and the version (black text).
  c.fillRounded(246, 46, 334, 88, 8, kReadoutEdge);
  c.fillRoundedGradient(247, 47, 332, 86, 7, Rgb(230, 225, 217), kReadout);
  c.text(262, 84, "QUENVALE", 24, type::kBold, Rgb(46, 41, 37), kLeft, 2.0);
  // The measured size, weight and tracking must equal those of the word drawn before, or the gap
  // of 12 between the two words would be wrong.
  c.text(262 + c.textWidth("QUENVALE", 24, type::kBold, 2.0) + 12, 84, "REVERB", 24, type::kRegular,
         kAccentDark, kLeft, 2.0);
  c.text(263, 101, "Stereo algorithmic reverb", 11, type::kRegular, Rgb(90, 82, 74));
  c.line(262, 106.5, 564, 106.5, Rgb(0, 0, 0, 0.15));

  // The settings, each with a line on what it does.
  auto setting = [&](double x, double baseline, const char* name, const char* what) {
    Name(c, x, baseline, name, kLeft);
    // The explanation hangs 11 units under its name, so a setting needs that much room below the
    // baseline it is given.
    c.text(x, baseline + 11, what, type::kSmallSize, type::kRegular, kLegendDim);
  };
  Title(c, 236, 176, "KNOBS");
  Title(c, 402, 176, "MOUSE");
  Title(c, 553, 176, "DISPLAY");
  Panel(c, {236, 182, 396, 256});
  Panel(c, {402, 182, 547, 256});
  Panel(c, {553, 182, 746, 256});
  setting(266, 210, "LINEAR DRAG", "drag up and down");
  setting(266, 239, "CIRCULAR DRAG", "drag around the knob");
  setting(436, 207, "WHEEL EDITS", "wheel steps the value");
  setting(436, 237, "FLIP SHIFT", "Shift for coarse steps");
  setting(587, 222, "LEVEL METERS", "input and output levels");

  Title(c, 236, 278, "WHEN A PRESET LOADS");
  Panel(c, {236, 284, 547, 322});
  setting(270, 301, "KEEP DRY/WET", "levels stay as set");
  setting(436, 301, "KEEP BIT DEPTH", "engine stays as set");

  Title(c, 162, 337, "USER PRESET FOLDER");
  Panel(c, {162, 342, 592, 376});
  c.fillRounded(168, 350, 388, 17, 2, kFieldEdge);
  cairo_rectangle(c.cr(), 169, 351, 385, 15);
  c.source(kField);
  cairo_fill(c.cr());

  // How the controls take the mouse and the keys.
  Title(c, 18, 176, "MOUSE AND KEYS");
  Panel(c, {18, 182, 226, 322});
  struct Hint {
    const char* keys;
    const char* what;
  };
  const Hint hints[] = {{"SHIFT + DRAG", "ten times finer"},
                        {"CTRL + CLICK", "back to the default value"},
                        {"ALT + DRAG", "a knob in the other mode"},
                        {"DOUBLE OR RIGHT-CLICK", "type an exact value"},
                        {"WHEEL", "steps the value, Shift for fine"}};
  double y = 200;
  for (Hint const& h : hints) {
    setting(28, y, h.keys, h.what);
    // Five hints from 200 in steps of 25 put the last name at 300 and its explanation at 311,
    // inside the panel that ends at 322. A sixth would run out of it.
    y += 25;
  }
  // Footer: the notice line prints black here.
  cairo_rectangle(c.cr(), 0, 440, c.width(), c.height() - 440);
  c.source(kReadout);
  cairo_fill(c.cr());
  // Fills the row from 439 to 440, just above the footer, so it takes nothing from the footer's
  // own area.
  c.line(0, 439.5, c.width(), 439.5, kReadoutEdge);
  c.text(14, 457, "Settings apply to every instance of the plug-in.", 10, type::kRegular, Rgb(70, 63, 56));
}

}  // namespace imagegen
