// What the generator draws: every image of the editor, by identifier.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Canvas.h"

namespace imagegen {

// The meter strips' well: lit segments run from kMeterWellBottom up over
// kMeterWellHeight pixels of each 93-pixel frame.
constexpr double kMeterWellBottom = 89;
constexpr double kMeterWellHeight = 84;

void DrawKnobBody(Canvas& c, double cx, double cy, double size, bool enabled = true);
// A text in the page's label font (the names printed beside the controls);
// answers its width.
double DrawLabel(Canvas& c, double x, double baseline, const std::string& s, Align align = kCentre,
                 double size = type::kLegendSize);
void DrawMainBackground(Canvas& c);
void DrawSetupBackground(Canvas& c);

struct Image {
  int id;
  int width;
  int height;
  std::function<void(Canvas&)> draw;
};

// Every image; the setup page's link shows the product's web address.
std::vector<Image> AllImages(const std::string& webAddress);

// What the link shows of the web address: the address without its scheme
// ("https://") and without a trailing slash.
std::string LinkText(const std::string& address);

}  // namespace imagegen
