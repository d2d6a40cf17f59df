// Images by resource identifier: a file of the resource folder comes first,
// then the images compiled into the program; the size can be read from the
// header alone.
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CBitmap.h"

namespace {

using namespace VSTGUI;

// Encodes a blank w by h image in memory. The tests tell images apart by size alone, so nothing is
// drawn on it.
std::vector<unsigned char> Png(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  std::vector<unsigned char> bytes;
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // Cairo may deliver the file in several pieces, so each is appended. The vector arrives
        // through the closure because a lambda that captures something could not be passed as a C
        // function pointer.
        auto* out = static_cast<std::vector<unsigned char>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

// Hands out the one shared vector for writing: a test that changes it must put the image back,
// since the static outlives the test.
std::vector<unsigned char>& Compiled() {
  static std::vector<unsigned char> bytes = Png(30, 20);
  return bytes;
}

// Knows a single identifier and leaves the outputs alone for others. The pointer leads into the
// shared vector, so it holds only until that is resized or replaced.
bool Lookup(int32_t id, const unsigned char** data, std::size_t* size) {
  if (id != 4242) return false;
  *data = Compiled().data();
  *size = Compiled().size();
  return true;
}

class BitmapResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the generated name into it.
    char templ[] = "/tmp/qv-bitmaps-XXXXXX";
    folder = mkdtemp(templ);
    previous = CBitmap::getResourceFolder();
    CBitmap::setResourceFolder(folder);
    CBitmap::setCompiledResources(&Lookup);
  }
  // The lookup and the folder are process-wide and are put back for other tests. The file goes
  // before the folder, since rmdir removes only empty ones; where no file was written, the removal
  // fails without effect.
  void TearDown() override {
    CBitmap::setCompiledResources(nullptr);
    CBitmap::setResourceFolder(previous);
    std::remove((folder + "/bmp04242.png").c_str());
    rmdir(folder.c_str());
  }
  void WriteFile(const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen((folder + "/bmp04242.png").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string folder, previous;
};

TEST_F(BitmapResources, CompiledImagesAreFoundWithoutAFile) {
  auto* image = new CBitmap(CResourceDescription(4242));
  EXPECT_TRUE(image->isLoaded());
  EXPECT_EQ(30, image->getWidth());
  EXPECT_EQ(20, image->getHeight());
  image->forget();
  // Starting at 1 shows that the call wrote both values.
  CCoord w = 1, h = 1;
  EXPECT_TRUE(CBitmap::getResourceSize(4242, &w, &h));
  EXPECT_EQ(30, w);
  EXPECT_EQ(20, h);
}

TEST_F(BitmapResources, AFileOfTheFolderComesFirst) {
  // 7 by 9 differs from the compiled 30 by 20 in both directions, so the size tells which source
  // was used.
  WriteFile(Png(7, 9));
  auto* image = new CBitmap(CResourceDescription(4242));
  EXPECT_EQ(7, image->getWidth());
  image->forget();
  CCoord w = 0, h = 0;
  EXPECT_TRUE(CBitmap::getResourceSize(4242, &w, &h));
  EXPECT_EQ(7, w);
  EXPECT_EQ(9, h);
}

TEST_F(BitmapResources, AnUnreadableFileFallsBackToTheCompiledImage) {
  // Nine bytes that are no PNG. Loading and the size query must each notice this and go on to the
  // compiled image.
  WriteFile({'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  auto* image = new CBitmap(CResourceDescription(4242));
  EXPECT_EQ(30, image->getWidth());
  image->forget();
  CCoord w = 0, h = 0;
  EXPECT_TRUE(CBitmap::getResourceSize(4242, &w, &h));
  EXPECT_EQ(30, w);
}

TEST_F(BitmapResources, AnUnknownIdentifierIsAnEmptyImage) {
  auto* image = new CBitmap(CResourceDescription(4243));
  EXPECT_FALSE(image->isLoaded());
  EXPECT_EQ(0, image->getWidth());
  image->forget();
  // Nonzero at first, to show that a failed query clears both outputs.
  CCoord w = 5, h = 5;
  EXPECT_FALSE(CBitmap::getResourceSize(4243, &w, &h));
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
  // A compiled image whose bytes are cut short is no image either.
  Compiled().resize(40);
  // Forty bytes still hold the 8-byte signature and the 25-byte header chunk with the size, but no
  // complete picture, so a readable header must not count as loaded.
  image = new CBitmap(CResourceDescription(4242));
  EXPECT_FALSE(image->isLoaded());
  image->forget();
  Compiled() = Png(30, 20);
}

TEST_F(BitmapResources, AnEmptyFolderNamesNoFile) {
  WriteFile(Png(7, 9));
  // The 7 by 9 file still exists, but without a folder it must not be found. TearDown removes it
  // through the fixture's own copy of the path.
  CBitmap::setResourceFolder("");
  EXPECT_EQ("", CBitmap::resourcePath(4242));
  CCoord w = 0, h = 0;
  EXPECT_TRUE(CBitmap::getResourceSize(4242, &w, &h));
  EXPECT_EQ(30, w);
}

}  // namespace
