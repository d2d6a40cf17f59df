// The room-type picture names the room type it shows: each of the 13 frames
// of its image carries its own room type's name from the parameter table, in
// the page's label font at a legible size, and the main page shows the
// chosen room type's name. Names are compared as ink with the names drawn by
// the generator's own label drawing.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "GeneratorFonts.h"
#include "ImageIds.h"
#include "Images.h"
#include "NRVEditorMainPageLayout.h"
#include "ParameterTable.h"

#ifndef QV_EDITOR_IMAGE_DIR
#error "QV_EDITOR_IMAGE_DIR names the generated editor images"
#endif

namespace {

using namespace VSTGUI;
using edtest::EditorFixture;
namespace Layout = Quenvale::NRV_Reverb::MainPageLayout;

constexpr int kRoomTypes = 13;
// The name sits in the lowest rows of a frame, light on dark.
constexpr int kBand = 16;

struct Ink {
  int width = 0;
  std::vector<bool> on;
  uint32_t background = 0;  // the band's most frequent colour
};

bool Light(uint32_t argb) {
  const int r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  return std::max({r, g, b}) > 110;
}

// The light pixels of the band of a frame whose top-left is (left, top) and
// which is width by height, read through pixel(x, y).
template <class Pixel>
Ink BandInk(Pixel pixel, int left, int top, int width, int height) {
  Ink ink;
  ink.width = width;
  std::map<uint32_t, int> colours;
  for (int y = top + height - kBand; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const uint32_t p = pixel(x, y);
      ink.on.push_back(Light(p));
      ++colours[p];
    }
  for (const auto& c : colours)
    if (c.second > colours[ink.background]) ink.background = c.first;
  return ink;
}

uint32_t SurfacePixel(cairo_surface_t* s, int x, int y) {
  uint32_t p;
  std::memcpy(&p, cairo_image_surface_get_data(s) + std::size_t(y) * std::size_t(cairo_image_surface_get_stride(s)) +
                      std::size_t(x) * 4,
              4);
  return p;
}

double Overlap(const Ink& a, const Ink& b) {
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.on.size() && i < b.on.size(); ++i) {
    both += a.on[i] && b.on[i];
    either += a.on[i] || b.on[i];
  }
  return either ? double(both) / either : 0;
}

// How well a name in the page's label font, at one of the page's two label
// sizes (both at least the 9 pixels the page uses at the least), matches the
// band, at the best place near the band's centre.
double Match(const Ink& band, const std::string& name) {
  double best = 0;
  for (double size : {imagegen::type::kLegendSize, imagegen::type::kSmallSize})
    for (int dx = -2; dx <= 2; ++dx)
      for (int baseline = kBand - 8; baseline <= kBand - 1; ++baseline) {
        imagegen::Canvas canvas(band.width, kBand);
        // On the band's own ground, so that the edges of the letters blend alike.
        const uint32_t g = band.background;
        cairo_set_source_rgb(canvas.cr(), ((g >> 16) & 255) / 255.0, ((g >> 8) & 255) / 255.0, (g & 255) / 255.0);
        cairo_paint(canvas.cr());
        imagegen::DrawLabel(canvas, band.width / 2.0 + dx, baseline, name, imagegen::kCentre, size);
        cairo_surface_flush(canvas.surface());
        const Ink drawn = BandInk([&](int x, int y) { return SurfacePixel(canvas.surface(), x, y); }, 0, 0,
                                  band.width, kBand);
        best = std::max(best, Overlap(band, drawn));
      }
  return best;
}

// The room type whose name matches the band best, and how well.
std::pair<int, double> BestName(const Ink& band) {
  std::pair<int, double> best{-1, 0.0};
  for (int i = 0; i < kRoomTypes; ++i) {
    const double m = Match(band, g_ReverbTypeNames[i]);
    if (m > best.second) best = {i, m};
  }
  return best;
}

cairo_surface_t* PicturesImage() {
  const std::string file =
      std::string(QV_EDITOR_IMAGE_DIR) + "/bmp" + std::to_string(Quenvale::Images::kRoomTypePictures) + ".png";
  return cairo_image_surface_create_from_png(file.c_str());
}

TEST(RoomTypePicture, EachFrameCarriesItsRoomTypesName) {
  LoadGeneratorFonts();
  cairo_surface_t* image = PicturesImage();
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int frame = cairo_image_surface_get_height(image) / kRoomTypes;
  ASSERT_GE(frame, 2 * kBand) << "room for the plan above the name";
  for (int i = 0; i < kRoomTypes; ++i) {
    SCOPED_TRACE(g_ReverbTypeNames[i]);
    const Ink band = BandInk([&](int x, int y) { return SurfacePixel(image, x, y); }, 0, i * frame, width, frame);
    const std::pair<int, double> best = BestName(band);
    EXPECT_EQ(best.first, i) << "the frame shows " << (best.first >= 0 ? g_ReverbTypeNames[best.first] : "nothing");
    EXPECT_GT(best.second, 0.95);
  }
  cairo_surface_destroy(image);
}

using RoomTypePictureOnThePage = EditorFixture;

// Kept where QV_MAINPAGE_PNG_DIR says, to look at.
void Keep(VSTGUI::HeadlessFrame* surface, const std::string& name) {
  const char* dir = std::getenv("QV_MAINPAGE_PNG_DIR");
  if (dir && *dir) surface->writePNG(std::string(dir) + "/" + name);
}

TEST_F(RoomTypePictureOnThePage, TheMainPageShowsTheChosenRoomTypesName) {
  LoadGeneratorFonts();
  ASSERT_TRUE(Open());
  cairo_surface_t* image = PicturesImage();
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const CRect place = Layout::RoomTypePictureRect(cairo_image_surface_get_width(image),
                                                  cairo_image_surface_get_height(image));
  cairo_surface_destroy(image);
  const int left = int(place.left), top = int(place.top), width = int(place.getWidth()),
            height = int(place.getHeight());
  for (int type : {0, 8, 12, 5}) {
    SCOPED_TRACE(g_ReverbTypeNames[type]);
    effect->setParameter(Quenvale::NRV_Reverb::kRevType, float(type) / 12.f);
    editor()->getEditorFrame()->idle();
    const Ink band = BandInk([&](int x, int y) { return Surface()->getPixel(x, y); }, left, top, width, height);
    const std::pair<int, double> best = BestName(band);
    EXPECT_EQ(best.first, type);
    EXPECT_GT(best.second, 0.95);
    std::string file = std::string("main-page-") + g_ReverbTypeNames[type] + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    Keep(Surface(), file);
  }
  Close();
}

}  // namespace
