// Rendering into the headless surface: redraw at idle, repaint from what
// lies beneath, missing images, invalid text, PNG images and files.
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "FifoRelease.h"
#include "FileText.h"
#include "GuiTestSupport.h"
#include "TemporaryFolders.h"

using namespace VSTGUI;

namespace {

// A PNG of w x h whose top half is colour a and bottom half colour b.
void writeTwoColourPng(const std::string& path, int w, int h, CColor a, CColor b) {
  // A new cairo image surface starts fully transparent, so the two rectangles have to cover it
  // completely. Cairo takes channels from 0 to 1, hence the division: 255 becomes 1.0.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, a.red / 255.0, a.green / 255.0, a.blue / 255.0, a.alpha / 255.0);
  // Halved as a floating value, so the two parts always add up to h. A height of 40 gives rows 0
  // to 19 in colour a and 20 to 39 in colour b.
  cairo_rectangle(cr, 0, 0, w, h / 2.0);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, b.red / 255.0, b.green / 255.0, b.blue / 255.0, b.alpha / 255.0);
  cairo_rectangle(cr, 0, h / 2.0, w, h / 2.0);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

// Copies a rectangle row by row, leaving out its right and bottom edges. The pixel (x, y) ends up
// at (y - top) * width + (x - left), which lets a caller cut a smaller area out of the result.
std::vector<uint32_t> pixels(HeadlessFrame* s, const CRect& r) {
  std::vector<uint32_t> out;
  for (int y = static_cast<int>(r.top); y < r.bottom; ++y)
    for (int x = static_cast<int>(r.left); x < r.right; ++x) out.push_back(s->getPixel(x, y));
  return out;
}

// Starts each test with the background already painted, so pixels read before a view is added are
// a usable reference.
class Render : public guitest::FrameFixture {
 protected:
  void SetUp() override {
    // Blue 80 is 0x50, so an untouched pixel reads 0xFF000050.
    frame->setBackgroundColor(MakeCColor(0, 0, 80));
    frame->idle();
  }
};

TEST_F(Render, AChangedControlIsRedrawnAtIdle) {
  auto* knob = new CKnob(CRect(20, 20, 80, 80), nullptr, 1, nullptr, nullptr);
  knob->setValue(0.f);
  frame->addView(knob);
  frame->idle();
  const CRect area(20, 20, 80, 80);
  const auto before = pixels(surface, area);
  // Setting a value only marks the control; the pixels follow when idle runs.
  knob->setValue(1.f);
  EXPECT_EQ(pixels(surface, area), before) << "nothing is drawn before idle";
  EXPECT_TRUE(knob->isDirty());
  frame->idle();
  EXPECT_NE(pixels(surface, area), before);
  EXPECT_FALSE(knob->isDirty());
  // Equal pixels would not show a needless redraw, so the surface's update count is compared
  // instead.
  const int updates = surface->getUpdateCount();
  frame->idle();  // nothing changed: no redraw
  EXPECT_EQ(surface->getUpdateCount(), updates);
}

// A view that lets its background through must have that background repainted first. Blending onto
// its own old pixels would brighten them: with white at alpha 100, red goes from 0 to 100, and a
// second blend would make it about 161.
TEST_F(Render, ATranslucentViewRedrawnTwiceGivesTheSamePixels) {
  auto* view = new guitest::Probe(CRect(30, 30, 90, 70), 1, &log);
  view->color = MakeCColor(255, 255, 255, 100);
  frame->addView(view);
  frame->idle();
  const auto first = pixels(surface, CRect(0, 0, 200, 100));
  // Two ways to ask for a redraw are tried, invalidating the area here and the dirty mark below;
  // both must give the first picture again.
  view->invalid();
  frame->idle();
  view->setDirty(true);
  frame->idle();
  EXPECT_EQ(pixels(surface, CRect(0, 0, 200, 100)), first);
  // The blend really is translucent: neither the background nor white.
  const uint32_t p = surface->getPixel(40, 40);
  EXPECT_NE(p, 0xFFFFFFFFu);
  // The point (5, 5) lies outside the view, so it still shows the plain background.
  EXPECT_NE(p, surface->getPixel(5, 5));
}

TEST_F(Render, AMissingImageIsEmptyAndDrawsNothing) {
  auto* missing = new CBitmap(CResourceDescription(54321));
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
  EXPECT_EQ(missing->getHeight(), 0);
  auto* view = new CMovieBitmap(CRect(10, 10, 60, 60), nullptr, 1, 13, 20, missing);
  auto* knob = new CKnob(CRect(70, 10, 120, 60), nullptr, 2, missing, missing);
  // Both views hold their own references, so the bitmap lives on until they are gone.
  missing->forget();
  // Taken before the views are added, so it shows the bare background the movie view must leave
  // unchanged.
  const auto background = pixels(surface, CRect(10, 10, 60, 60));
  frame->addView(view);
  frame->addView(knob);
  // A middle value asks for a picture further down the strip, although the empty image has no rows
  // at all.
  view->setValue(0.5f);
  frame->idle();
  EXPECT_EQ(pixels(surface, CRect(10, 10, 60, 60)), background);
}

TEST_F(Render, InvalidUtf8TextStillRenders) {
  // Holds four kinds of damage: a byte that never occurs in UTF-8, a lead byte followed by a
  // bracket, a three-byte sequence cut after two bytes, and a stray continuation byte.
  auto* label = new CTextEdit(CRect(10, 10, 190, 40), nullptr, 1, "\xFF\xC3(bad \xE2\x82 text\x80");
  label->setFont(kNormalFontBig);
  label->setFontColor(kWhiteCColor);
  label->setBackColor(kBlackCColor);
  frame->addView(label);
  frame->idle();
  int bright = 0;
  // The low byte is the blue channel. White glyphs on black push it above 128, while the frame's
  // own blue of 80 would not count.
  for (uint32_t p : pixels(surface, CRect(10, 10, 190, 40)))
    if ((p & 0xFF) > 128) ++bright;
  EXPECT_GT(bright, 20) << "glyphs were drawn";
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(qvutf8::MakeValidUTF8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

// Asks cairo for a degenerate transform straight through the context,
// which puts the context into cairo's error state, as any refused operation
// (a text it cannot take) does.
class CairoBreaker : public CView {
 public:
  explicit CairoBreaker(const CRect& r) : CView(r) {}
  void draw(CDrawContext* context) override {
    cairo_t* cr = context->getCairo();
    // A scale of zero has no inverse, which cairo refuses. The error then sticks to this cairo_t,
    // and later drawing calls on it have no effect.
    cairo_scale(cr, 0, 0);
    // Recorded so the test can show that the error really occurred, and did not pass merely
    // because cairo accepted the call.
    broke = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
    setDirty(false);
  }
  bool broke = false;
};

TEST_F(Render, ARefusedDrawingCostsOnlyItselfAndTheRestOfThePassIsDrawn) {
  // The same row of views with a plain text, and with noncharacters in it.
  auto row = [&](const char* name) {
    auto* label = new CTextEdit(CRect(10, 10, 190, 40), nullptr, 1, name);
    label->setFont(kNormalFontBig);
    label->setFontColor(kWhiteCColor);
    label->setBackColor(kBlackCColor);
    // Placed between the label and the knob, so the knob is drawn after the failure and the label
    // before it.
    auto* breaker = new CairoBreaker(CRect(10, 45, 60, 60));
    auto* after = new CKnob(CRect(100, 50, 150, 100), nullptr, 2, nullptr, nullptr);
    after->setValue(0.3f);
    frame->addView(label);
    frame->addView(breaker);
    frame->addView(after);
    // Invalidates everything, so that all three views are drawn in the same pass.
    frame->invalid();
    frame->idle();
    EXPECT_TRUE(breaker->broke);
    std::vector<uint32_t> all = pixels(surface, CRect(0, 0, 200, 200));
    frame->removeAll();
    return all;
  };
  // Two real replacement characters, U+FFFD, serve as the expected picture. The second text has
  // U+FFFE and U+FDD0 in their places, and each must turn into exactly one replacement for the
  // rows to match.
  const auto plain = row("Hall \xEF\xBF\xBD\xEF\xBF\xBD B");
  const auto odd = row("Hall \xEF\xBF\xBE\xEF\xB7\x90 B");
  EXPECT_EQ(odd, plain) << "noncharacters are drawn as replacement characters";
  // Draws the same knob at the same place and value with no failing view beside it, as the
  // reference for the knob in the row.
  const auto knobOnly = [&] {
    auto* after = new CKnob(CRect(100, 50, 150, 100), nullptr, 2, nullptr, nullptr);
    after->setValue(0.3f);
    frame->addView(after);
    frame->invalid();
    frame->idle();
    std::vector<uint32_t> knob = pixels(surface, CRect(100, 50, 150, 100));
    frame->removeAll();
    return knob;
  }();
  // Cuts the knob's area out of the full picture, whose rows are 200 pixels wide: its first pixel
  // (100, 50) sits at 50 * 200 + 100 = 10100.
  std::vector<uint32_t> knobInRow;
  for (int y = 50; y < 100; ++y)
    for (int x = 100; x < 150; ++x) knobInRow.push_back(plain[static_cast<size_t>(y * 200 + x)]);
  EXPECT_EQ(knobInRow, knobOnly) << "the knob drawn after the refused drawing";
}

TEST_F(Render, PngImagesLoadAndDrawFromAnOffset) {
  const qvtest::TemporaryFolder temporary("qv-gui-render");
  const std::string& folder = temporary.path();
  ASSERT_FALSE(folder.empty());
  // The file name is formed from the resource number, which is how the description 10028 finds it
  // below.
  writeTwoColourPng(folder + "/bmp10028.png", 20, 40, kRedCColor, kGreenCColor);
  // The folder applies to every bitmap loaded afterwards, not just to this test, so it is set back
  // at the end, before the temporary folder goes.
  CBitmap::setResourceFolder(folder);
  auto* strip = new CBitmap(CResourceDescription(10028));
  ASSERT_TRUE(strip->isLoaded());
  EXPECT_EQ(strip->getWidth(), 20);
  EXPECT_EQ(strip->getHeight(), 40);
  // The strip holds two pictures of 20 rows each. Value 0 shows rows 0 to 19, which are red, and
  // value 1 starts at row 20, which is green.
  auto* movie = new CMovieBitmap(CRect(100, 10, 120, 30), nullptr, 1, 2, 20, strip);
  strip->forget();
  frame->addView(movie);
  movie->setValue(0.f);
  frame->idle();
  // Pixels read as alpha, red, green, blue from the high byte down. The point is the middle of the
  // view.
  EXPECT_EQ(surface->getPixel(110, 20), 0xFFFF0000u);
  movie->setValue(1.f);
  frame->idle();
  EXPECT_EQ(surface->getPixel(110, 20), 0xFF00FF00u);

  const std::string png = folder + "/frame.png";
  ASSERT_TRUE(surface->writePNG(png));
  // Read back by cairo itself, so the check does not depend on the toolkit's own image loading.
  cairo_surface_t* back = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 200);
  cairo_surface_destroy(back);
  CBitmap::setResourceFolder(".");
}

TEST_F(Render, ImagesAreReadOnlyFromRegularFilesAndNeverWaitedFor) {
  const qvtest::TemporaryFolder temporary("qv-gui-fifo");
  const std::string& folder = temporary.path();
  // Opening a pipe for reading normally blocks until someone opens it for writing, and here nobody
  // does. A folder of the same naming pattern is made next, as another thing that is not a regular
  // file.
  ASSERT_EQ(0, ::mkfifo((folder + "/bmp10029.png").c_str(), 0600));
  ::mkdir((folder + "/bmp10030.png").c_str(), 0700);
  writeTwoColourPng(folder + "/whole.png", 20, 40, kRedCColor, kGreenCColor);
  {
    // A cut-off image does not load.
    std::string bytes = qvtest::ReadFile(folder + "/whole.png");
    // Half of the bytes keep a valid PNG beginning, so only reading the image data can reveal the
    // damage.
    qvtest::WriteFile(folder + "/bmp10031.png", bytes.substr(0, bytes.size() / 2));
  }
  CBitmap::setResourceFolder(folder);
  CBitmap* fifo = nullptr;
  // The loading runs inside the helper, which reports whether it came to an end although nobody
  // writes to the pipe. The bitmap is handed out through the captured pointer.
  EXPECT_TRUE(qvtest::FinishesWithoutAWriter(folder + "/bmp10029.png",
                                             [&] { fifo = new CBitmap(CResourceDescription(10029)); }));
  EXPECT_FALSE(fifo->isLoaded());
  fifo->forget();
  for (int id : {10030, 10031}) {
    auto* bitmap = new CBitmap(CResourceDescription(id));
    EXPECT_FALSE(bitmap->isLoaded()) << id;
    bitmap->forget();
  }
  CBitmap::setResourceFolder(".");
}

TEST_F(Render, ContainersDrawTheirChildrenInTheirOwnCoordinates) {
  auto* page = new CViewContainer(CRect(50, 20, 150, 80));
  page->setBackgroundColor(kBlackCColor);
  auto* child = new guitest::Probe(CRect(10, 10, 20, 20), 1, &log);
  child->color = kWhiteCColor;
  page->addView(child);
  frame->addView(page);
  frame->idle();
  // The child spans 60 to 70 by 30 to 40 in the frame, its own rectangle shifted by the page's
  // corner. The next point lies in the page but outside the child, and the last outside both.
  EXPECT_EQ(surface->getPixel(65, 35), 0xFFFFFFFFu);  // 50 + 10 .. , 20 + 10 ..
  EXPECT_EQ(surface->getPixel(55, 25), 0xFF000000u);
  EXPECT_EQ(surface->getPixel(5, 5), 0xFF000050u);
  // Moves reach the child in its container's coordinates.
  CPoint p(65, 35);
  // Only the container's corner is subtracted: 65 - 50 and 35 - 20 give (15, 15). The child's own
  // offset of 10 stays in, because a view's rectangle is expressed in its container's coordinates.
  child->frameToLocal(p);
  EXPECT_EQ(p, CPoint(15, 15));
}

}  // namespace
