// The README's pictures of the editor (docs/main-page.png and
// docs/setup-page.png) are what the editor draws now: gui_demo renders the
// pages afresh and every pixel must match the committed picture. When the
// editor's look changes, scripts/render-docs.sh renders them again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TemporaryFolders.h"

#ifndef QV_GUI_DEMO_PATH
#error "QV_GUI_DEMO_PATH names the built gui_demo"
#endif
#ifndef QV_DOCS_DIR
#error "QV_DOCS_DIR names the committed docs folder"
#endif

namespace {

// A PNG file's pixels as premultiplied ARGB, whatever format it was stored in.
struct Picture {
  // Becomes true only when the file decoded and the copy surface ended without error; width and
  // height are already set before that.
  bool ok = false;
  int width = 0, height = 0;
  // Rows follow one another without padding, so pixel (x, y) is at index y * width + x.
  std::vector<std::uint32_t> pixels;
};

// Cairo hands back an error surface instead of null when the file can't be read, so the status is
// tested before use and the surface is destroyed on both paths.
Picture Load(const std::string& file) {
  Picture picture;
  cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(png);
    picture.height = cairo_image_surface_get_height(png);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(argb);
    // Copies colour and alpha as they are instead of blending them with the target.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing must be finished before the pixel memory is read directly.
    cairo_surface_flush(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < picture.height; ++y) {
      // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
      picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    picture.ok = cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(argb);
  }
  cairo_surface_destroy(png);
  return picture;
}

const char kHowToFix[] =
    "\nThe README's editor pictures are stale: run scripts/render-docs.sh (it needs a built build/plain) and "
    "commit docs/main-page.png and docs/setup-page.png.";

TEST(DocPictures, TheCommittedPicturesAreWhatTheEditorDrawsNow) {
  qvtest::TemporaryFolder fresh("qv-doc-pictures");
  // Unsetting QV_EDITOR_IMAGES keeps a value from the caller's environment out of the render.
  // Output goes to a log beside the pictures.
  const std::string command = "env -u QV_EDITOR_IMAGES '" + std::string(QV_GUI_DEMO_PATH) + "' '" + fresh.path() +
                              "' > '" + fresh.path() + "/log.txt' 2>&1";
  const int status = std::system(command.c_str());
  // std::system answers a wait status, so a normal exit is established before the exit code is
  // read.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "gui_demo failed: " << command;

  for (const char* page : {"main-page.png", "setup-page.png"}) {
    SCOPED_TRACE(page);
    const std::string committedFile = std::string(QV_DOCS_DIR) + "/" + page;
    const Picture committed = Load(committedFile), rendered = Load(fresh.path() + "/" + page);
    ASSERT_TRUE(rendered.ok) << "gui_demo wrote no readable " << page;
    ASSERT_TRUE(committed.ok) << committedFile << " is missing or no PNG." << kHowToFix;
    // The comparison below indexes both pictures by the rendered size, so it relies on this. Equal
    // pixel counts would not do: 2x3 and 3x2 both hold six.
    ASSERT_TRUE(committed.width == rendered.width && committed.height == rendered.height)
        << "docs/" << page << " is " << committed.width << "x" << committed.height << ", the editor draws "
        << rendered.width << "x" << rendered.height << "." << kHowToFix;
    std::size_t differing = 0, first = 0;
    // The counter is incremented only for a differing pair, and its old value is 0 just once,
    // which fixes the first index. With a width of 100, index 250 is reported as (50, 2).
    for (std::size_t i = 0; i < rendered.pixels.size(); ++i)
      if (committed.pixels[i] != rendered.pixels[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "docs/" << page << ": " << differing << " pixels differ from a fresh render, the first at ("
                             << first % std::size_t(rendered.width) << ", " << first / std::size_t(rendered.width)
                             << ")." << kHowToFix;
  }
}

}  // namespace
