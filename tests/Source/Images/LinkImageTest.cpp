// The setup page's link shows the address it opens: the address the link
// hands to the desktop's opener, without its scheme, is the text drawn in
// the link's image (compared as ink with that text drawn by the generator's
// own text helper, at the places and sizes the link may use).
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestSupport.h"
#include "GeneratorFonts.h"
#include "ImageIds.h"
#include "PlatformServices.h"
#include "TemporaryFolders.h"

#ifndef QV_EDITOR_IMAGE_DIR
#error "QV_EDITOR_IMAGE_DIR names the generated editor images"
#endif

namespace {

using namespace VSTGUI;
using edtest::EditorFixture;

constexpr int kLinkWidth = 147, kLinkHeight = 13;  // one frame of the link image

// Ink of a frame: the pixels whose alpha is more than a quarter.
using Ink = std::vector<bool>;

Ink InkOf(cairo_surface_t* s, int top) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  Ink ink(std::size_t(kLinkWidth * kLinkHeight), false);
  for (int y = 0; y < kLinkHeight; ++y)
    for (int x = 0; x < kLinkWidth; ++x) {
      uint32_t p;
      std::memcpy(&p, data + std::size_t(top + y) * std::size_t(stride) + std::size_t(x) * 4, 4);
      ink[std::size_t(y * kLinkWidth + x)] = (p >> 24) > 64;
    }
  return ink;
}

// Shared ink over all ink of the two.
double Overlap(const Ink& a, const Ink& b) {
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either ? double(both) / either : 0;
}

// How well a text drawn with the generator's helper matches the ink, at
// the best of the places and sizes the link may draw it.
double BestMatch(const Ink& drawn, const std::string& text) {
  double best = 0;
  for (double size : {imagegen::type::kLegendSize, imagegen::type::kSmallSize})
    for (int x = 0; x <= 3; ++x)
      for (int baseline = 8; baseline <= 12; ++baseline) {
        imagegen::Canvas canvas(kLinkWidth, kLinkHeight);
        canvas.text(x, baseline, text, size, imagegen::type::kRegular, imagegen::palette::kBlack);
        best = std::max(best, Overlap(drawn, InkOf(canvas.surface(), 0)));
      }
  return best;
}

// What the link hands to the opener when it is clicked.
std::string OpenedAddress(HeadlessFrame* surface, const std::string& folder) {
  const std::string opener = folder + "/opener", out = folder + "/opened";
  {
    std::ofstream s(opener);
    s << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out << ".tmp'\nmv '" << out << ".tmp' '" << out << "'\n";
  }
  ::chmod(opener.c_str(), 0700);
  PlatformSetURLOpener(opener);
  surface->mouseMoved(CPoint(335, 118));
  surface->mouseDown(CPoint(335, 118));
  surface->mouseUp(CPoint(335, 118));
  surface->mouseMoved(CPoint(700, 300));
  std::string got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, got);
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  PlatformSetURLOpener("xdg-open");
  return got;
}

using LinkImage = EditorFixture;

TEST_F(LinkImage, TheLinkShowsTheAddressItOpens) {
  LoadGeneratorFonts();
  ASSERT_TRUE(Open());
  HeadlessFrame* surface = Surface();
  surface->mouseDown(CPoint(694, 13));  // the setup page button
  surface->mouseUp(CPoint(694, 13));
  const qvtest::TemporaryFolder folder("qv-link");
  const std::string address = OpenedAddress(surface, folder.path());
  Close();
  ASSERT_FALSE(address.empty()) << "the link opened nothing";
  const std::size_t scheme = address.find("://");
  ASSERT_NE(scheme, std::string::npos) << address;
  const std::string kind = address.substr(0, scheme);
  EXPECT_TRUE(kind == "https" || kind == "http") << address;
  std::string shown = address.substr(scheme + 3);
  if (!shown.empty() && shown.back() == '/') shown.pop_back();

  const std::string file = std::string(QV_EDITOR_IMAGE_DIR) + "/bmp" + std::to_string(Quenvale::Images::kLinkImage) + ".png";
  cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << file;
  ASSERT_EQ(cairo_image_surface_get_width(image), kLinkWidth);
  ASSERT_EQ(cairo_image_surface_get_height(image), 2 * kLinkHeight);
  const Ink drawn = InkOf(image, 0);  // the frame shown while the pointer is elsewhere
  EXPECT_GT(BestMatch(drawn, shown), 0.99) << "the link shows \"" << shown << "\"";
  // The comparison tells texts apart: the whole address, a longer one, one
  // more character and another site do not match.
  for (const std::string& other : {address, shown + "/reverb", shown + "/", std::string("www.quenvale.com")})
    EXPECT_LT(BestMatch(drawn, other), 0.98) << other;
  cairo_surface_destroy(image);
}

}  // namespace
