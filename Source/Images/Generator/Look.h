// The editor's look in one place: the palette, the fonts and the sizes of
// the images. Every image the generator draws takes its colours and type
// from here.
#pragma once

namespace imagegen {

struct Colour {
  double r, g, b, a;
};

constexpr Colour Rgb(int r, int g, int b, double a = 1.0) { return Colour{r / 255.0, g / 255.0, b / 255.0, a}; }

namespace palette {
// Page: a dark warm brown-grey, a little lighter at the top.
constexpr Colour kPageTop = Rgb(46, 41, 37);
constexpr Colour kPageBottom = Rgb(36, 32, 29);
constexpr Colour kTopBar = Rgb(28, 25, 22);
// Quiet panels that frame the sections.
constexpr Colour kPanel = Rgb(55, 49, 44);
constexpr Colour kPanelEdge = Rgb(78, 70, 62);
constexpr Colour kPanelShade = Rgb(0, 0, 0, 0.35);
// Text printed on the page.
constexpr Colour kLegend = Rgb(214, 206, 194);
constexpr Colour kLegendDim = Rgb(150, 140, 128);
constexpr Colour kTitle = Rgb(236, 154, 64);  // section titles: the accent
// The one accent: handles, active switches, the curves of the displays.
constexpr Colour kAccent = Rgb(236, 154, 64);
constexpr Colour kAccentDark = Rgb(160, 96, 34);
// Read-outs: black text on warm beige; the preset name white on dark brown.
constexpr Colour kReadout = Rgb(219, 213, 204);
constexpr Colour kReadoutEdge = Rgb(120, 110, 98);
constexpr Colour kField = Rgb(70, 63, 56);
constexpr Colour kFieldEdge = Rgb(96, 87, 78);
// Screens of the two displays and the wells of meters and slider tracks.
// The displays draw dark outlines, white lines, grey band fills and amber
// reflections, so their screens are a mid-tone that shows all of them.
constexpr Colour kScreenTop = Rgb(124, 114, 103);
constexpr Colour kScreenBottom = Rgb(106, 97, 87);
constexpr Colour kScreenEdge = Rgb(22, 20, 18);
// The display's own band colours, for the legend beside each screen.
constexpr Colour kBandLowFill = Rgb(50, 50, 50, 100 / 255.0);
constexpr Colour kBandLowStroke = Rgb(70, 70, 70);
constexpr Colour kBandMidFill = Rgb(128, 128, 128, 100 / 255.0);
constexpr Colour kBandMidStroke = Rgb(135, 135, 135);
constexpr Colour kBandHighFill = Rgb(210, 210, 210, 100 / 255.0);
constexpr Colour kBandHighStroke = Rgb(240, 240, 240);
constexpr Colour kGroove = Rgb(18, 16, 14);
constexpr Colour kTick = Rgb(120, 110, 98);
// Knob and button bodies.
constexpr Colour kBodyLight = Rgb(104, 95, 86);
constexpr Colour kBodyDark = Rgb(62, 56, 50);
constexpr Colour kBodyEdge = Rgb(20, 18, 16);
constexpr Colour kButtonFace = Rgb(74, 67, 60);
constexpr Colour kButtonPressed = Rgb(44, 40, 36);
// Meter segments.
constexpr Colour kMeterOff = Rgb(52, 47, 42);
constexpr Colour kMeterLow = Rgb(200, 190, 160);
constexpr Colour kMeterHigh = Rgb(236, 154, 64);
constexpr Colour kMeterClip = Rgb(226, 76, 52);
constexpr Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kWhite = Rgb(255, 255, 255);
}  // namespace palette

namespace type {
enum Face { kRegular = 0, kBold = 1 };
// Pixel sizes.
constexpr double kTitleSize = 11;
constexpr double kLegendSize = 10;
constexpr double kSmallSize = 9;  // nothing smaller
constexpr double kBrandSize = 14;
// The labels printed beside the controls: bold, a little spaced.
constexpr double kLabelTracking = 0.6;
}  // namespace type

// Sizes of the images whose size the layout leaves to them.
namespace size {
constexpr int kPageWidth = 764;
constexpr int kPageHeight = 468;
constexpr int kSliderHandleW = 50, kSliderHandleH = 14;
constexpr int kLevelKnob = 54, kSmallKnob = 34, kRatioKnob = 30;
constexpr int kRatioFrames = 61;
constexpr int kMeterW = 16, kMeterFrameH = 93, kMeterFrames = 73;
constexpr int kKnobHandle = 7;
constexpr int kCrossoverHandleW = 11, kCrossoverHandleH = 13;
constexpr int kCutHandleW = 11, kCutHandleH = 12;
// The room-type picture at (318, 88): it may reach right to 385 (the room-type
// buttons' right edge) and down to 148 (its frame clears them at 152).
constexpr int kRoomPictureW = 67, kRoomPictureH = 60, kRoomTypes = 13;
constexpr int kPresetStepW = 18, kPresetStepH = 18;
constexpr int kQuickSaveW = 18, kQuickSaveH = 14;
constexpr int kRollOffW = 22, kRollOffH = 12;
constexpr int kEntryPanelW = 310, kEntryPanelH = 156;
constexpr int kWheelW = 120, kWheelFrameH = 24, kWheelFrames = 12;
}  // namespace size

}  // namespace imagegen
