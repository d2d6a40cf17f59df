// The VST deliverable's editor in a host window: opened through the
// module's exported entry by the X11 test host, compared with the headless
// rendering of the same editor, switched between its pages with the
// pointer, opened and closed repeatedly, twice at once and with its
// parent destroyed first. The editor's images come from a folder of test
// images named by QV_EDITOR_IMAGES.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AllocationCounter.h"
#include "HeadlessPlatform.h"
#include "NRV_vst.h"
#include "TemporaryFolders.h"
#include "X11Host.h"
#include "XTestDriver.h"
#include "AEffGUIEditor.h"
#include "vstgui.h"

namespace {

using qvx11host::Display;
using qvx11host::Plugin;

constexpr int kWidth = 780, kHeight = 480;
constexpr uint32_t kMainColour = 0x5A5046, kSetupColour = 0x3C4650;

void writeImage(const std::string& folder, int id, int w, int h, uint32_t rgb, bool stripes) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
  cairo_paint(cr);
  if (stripes) {  // something for the comparison to see
    cairo_set_source_rgb(cr, 0.85, 0.65, 0.35);
    cairo_set_line_width(cr, 3);
    for (int x = 0; x < w; x += 37) {
      cairo_move_to(cr, x, 0);
      cairo_line_to(cr, x + 120, h);
    }
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  char name[32];
  std::snprintf(name, sizeof name, "/bmp%05d.png", id);
  cairo_surface_write_to_png(s, (folder + name).c_str());
  cairo_surface_destroy(s);
}

class VstEditorX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folders = new qvtest::TemporaryUserFolders("qv_vst_x11");
    images = folders->path() + "/images";
    mkdir(images.c_str(), 0755);
    writeImage(images, 10100, kWidth, kHeight, kMainColour, true);
    writeImage(images, 10200, kWidth, kHeight, kSetupColour, false);
    for (int id : {10109, 10110, 10111, 10112}) writeImage(images, id, 55, 32, 0x202020 + (id - 10109) * 0x303030, false);
    setenv("QV_EDITOR_IMAGES", images.c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("QV_EDITOR_IMAGES");
    delete folders;
    folders = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(display.ok()) << "no X server (DISPLAY)";
  }
  uint32_t pixel(Plugin& p, int x, int y) {
    const std::vector<uint32_t> px = display.readPixels(p.hostWindow(), p.width(), p.height());
    return px.empty() ? 0xFFFFFFFF : px[static_cast<size_t>(y) * p.width() + x];
  }
  void idleFor(Plugin& p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) p.idle(1, 10);
  }

  static qvtest::TemporaryUserFolders* folders;
  static std::string images;
  Display display;
};

qvtest::TemporaryUserFolders* VstEditorX11::folders = nullptr;
std::string VstEditorX11::images;

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

TEST_F(VstEditorX11, OpensAtItsImageSizeAndShowsTheHeadlessRenderingOfTheSameProgram) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.ok()) << plugin.error();
  int w = 0, h = 0;
  ASSERT_TRUE(plugin.editorRect(w, h));
  EXPECT_EQ(kWidth, w);
  EXPECT_EQ(kHeight, h);
  ASSERT_TRUE(plugin.openEditor());
  ASSERT_TRUE(plugin.editorRect(w, h));
  EXPECT_EQ(kWidth, w);
  EXPECT_EQ(kHeight, h);
  EXPECT_EQ(1u, display.countDescendants(plugin.hostWindow()));
  idleFor(plugin, 300);
  const std::vector<uint32_t> shown = display.readPixels(plugin.hostWindow(), kWidth, kHeight);

  // The same editor of an effect made here, drawn headless.
  NRV_vst effect(&quietHost);
  int parent = 0;
  auto* editor = static_cast<AEffGUIEditor*>(effect.getEditor());
  ASSERT_TRUE(editor->open(&parent));
  VSTGUI::HeadlessPlatform& headless = static_cast<VSTGUI::HeadlessPlatform&>(VSTGUI::GetPlatform());
  headless.getRunLoop().advance(100);
  editor->getFrame()->idle();
  VSTGUI::HeadlessFrame* frame = VSTGUI::HeadlessPlatform::getHeadlessFrame(editor->getFrame());
  ASSERT_NE(nullptr, frame);
  ASSERT_EQ(static_cast<size_t>(kWidth) * kHeight, shown.size());
  size_t different = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      different += (frame->getPixel(x, y) & 0xFFFFFF) != shown[static_cast<size_t>(y) * kWidth + x];
  EXPECT_EQ(0u, different);
  editor->close();
  EXPECT_EQ(kMainColour, shown[static_cast<size_t>(kHeight - 3) * kWidth + 2]);
  plugin.closeEditor();
}

TEST_F(VstEditorX11, ThePageButtonsSwitchPagesUnderThePointer) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 200);
  EXPECT_EQ(kMainColour, pixel(plugin, 2, kHeight - 3));
  x11test::XTestDriver input;
  input.moveTo(690, 12);  // the setup page button
  input.click(1);
  idleFor(plugin, 200);
  EXPECT_EQ(kSetupColour, pixel(plugin, 2, kHeight - 3));
  input.moveTo(630, 12);  // the main page button
  input.click(1);
  idleFor(plugin, 200);
  EXPECT_EQ(kMainColour, pixel(plugin, 2, kHeight - 3));
  plugin.closeEditor();
}

TEST_F(VstEditorX11, FiftyOpensAndClosesTwoEditorsAtOnceAndAVanishedParent) {
  const size_t rootWindows = display.countDescendants(display.screen()->root);
  Plugin a(QV_VST_MODULE_PATH, display);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(a.openEditor()) << i;
    a.idle(2, 5);
    a.closeEditor();
  }
  EXPECT_EQ(rootWindows, display.countDescendants(display.screen()->root));

  Plugin b(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(a.openEditor(0, 0));
  ASSERT_TRUE(b.openEditor(0, 500));
  idleFor(a, 100);
  idleFor(b, 100);
  EXPECT_EQ(kMainColour, pixel(a, 2, kHeight - 3));
  EXPECT_EQ(kMainColour, pixel(b, 2, kHeight - 3));

  b.destroyHostWindow();
  idleFor(b, 50);
  idleFor(a, 50);
  b.dispatch(effEditClose);
  EXPECT_EQ(kMainColour, pixel(a, 2, kHeight - 3)) << "the other editor stays";
  a.closeEditor();
  EXPECT_EQ(rootWindows, display.countDescendants(display.screen()->root));
}

TEST_F(VstEditorX11, TheAudioThreadStaysAllocationFreeWhileTheEditorIdles) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  plugin.dispatch(effMainsChanged, 0, 1);
  ASSERT_TRUE(plugin.openEditor());
  std::atomic<bool> stop{false};
  std::atomic<bool> counting{false};
  size_t allocations = 1;
  long blocks = 0;
  std::thread audio([&] {
    std::vector<float> l(256, 0.25f), r(256, -0.25f), ol(256), orr(256);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    // A first block may size buffers; what follows must not allocate.
    plugin.effect()->processReplacing(plugin.effect(), in, out, 256);
    qvtest::ScopedAllocationCounter counter;
    counting = true;
    while (!stop) {
      plugin.effect()->processReplacing(plugin.effect(), in, out, 256);
      ++blocks;
    }
    allocations = counter.count();
  });
  while (!counting) std::this_thread::yield();
  x11test::XTestDriver input;
  for (int i = 0; i < 20; ++i) {
    input.moveTo(100 + i * 20, 200);
    idleFor(plugin, 20);
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks, 0);
  EXPECT_EQ(0u, allocations);
  plugin.dispatch(effMainsChanged, 0, 0);
  plugin.closeEditor();
}

}  // namespace
