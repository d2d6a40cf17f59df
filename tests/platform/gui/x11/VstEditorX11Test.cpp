// The VST deliverable's editor in a host window: opened through the
// module's exported entry by the X11 test host, compared with the headless
// rendering of the same editor, switched between its pages with the
// pointer, opened and closed repeatedly, twice at once and with its
// parent destroyed first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <functional>
#include <chrono>
#include <thread>

#include "AllocationCounter.h"
#include "CPreference.h"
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

// The same editor of an effect made here, drawn headless.
class HeadlessEditor {
 public:
  HeadlessEditor() : effect_(&quietHost) {
    editor_ = static_cast<AEffGUIEditor*>(effect_.getEditor());
    opened_ = editor_->open(&parent_);
    settle();
  }
  ~HeadlessEditor() {
    if (opened_) editor_->close();
  }
  bool opened() const { return opened_; }
  VSTGUI::HeadlessFrame* frame() { return VSTGUI::HeadlessPlatform::getHeadlessFrame(editor_->getFrame()); }
  // The control at a point of the window, or null.
  VSTGUI::CControl* controlAt(int x, int y) {
    VSTGUI::CFrame* f = editor_->getFrame();
    return f ? dynamic_cast<VSTGUI::CControl*>(f->getViewAt(VSTGUI::CPoint(x, y), true)) : nullptr;
  }
  void click(int x, int y) {
    frame()->mouseDown(VSTGUI::CPoint(x, y));
    frame()->mouseUp(VSTGUI::CPoint(x, y));
    settle();
  }
  // Pixels differing from the window's.
  size_t differences(const std::vector<uint32_t>& shown, int width, int height) {
    if (shown.size() != static_cast<size_t>(width) * height) return shown.size() + 1;
    size_t different = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        different += (frame()->getPixel(x, y) & 0xFFFFFF) != shown[static_cast<size_t>(y) * width + x];
    return different;
  }

 private:
  static VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
  }
  void settle() {
    auto& headless = static_cast<VSTGUI::HeadlessPlatform&>(VSTGUI::GetPlatform());
    headless.getRunLoop().advance(100);
    if (editor_->getFrame()) editor_->getFrame()->idle();
  }
  NRV_vst effect_;
  AEffGUIEditor* editor_;
  int parent_ = 0;
  bool opened_ = false;
};

class VstEditorX11 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.ok()) << "no X server (DISPLAY)"; }
  std::vector<uint32_t> shown(Plugin& p) { return display.readPixels(p.hostWindow(), p.width(), p.height()); }
  // The pixels with the main page's info panel (275, 196, 385, 286) blanked.
  static std::vector<uint32_t> withoutInfoPanel(std::vector<uint32_t> pixels, int width) {
    for (int y = 196; y < 286; ++y)
      for (int x = 275; x < 385; ++x)
        if (size_t(y) * size_t(width) + size_t(x) < pixels.size()) pixels[size_t(y) * size_t(width) + size_t(x)] = 0;
    return pixels;
  }
  uint32_t pixel(Plugin& p, int x, int y) {
    const std::vector<uint32_t> px = shown(p);
    return px.empty() ? 0xFFFFFFFF : px[static_cast<size_t>(y) * p.width() + x];
  }
  void idleFor(Plugin& p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) p.idle(1, 10);
  }
  // Opens the room type menu with the pointer and chooses the second entry
  // below the current one with the keyboard, as a user's hands would on a
  // thread of their own while the host idles the editor; true when the menu
  // opened.
  bool chooseTheSecondRoomTypeBelow(Plugin& p) {
    std::atomic<bool> done{false};
    std::atomic<bool> opened{false};
    std::thread hands([&] {
      Display own;
      x11test::XTestDriver keys;
      keys.moveTo(340, 160);
      keys.click(1);
      for (int i = 0; i < 300 && !opened; ++i) {
        opened = own.overrideRedirectWindows().size() == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      keys.key(0xff54);  // Down: the first entry below
      keys.key(0xff54);  // Down: the second
      keys.key(0xff0d);  // Return
      for (int i = 0; i < 300 && !own.overrideRedirectWindows().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) p.idle(1, 10);
    hands.join();
    return opened;
  }

  // The preferences of these tests, one folder for the suite: a loaded
  // module keeps the folder its preference store was made with.
  static void SetUpTestSuite() { suiteFolders = new qvtest::TemporaryUserFolders("qv_vst_x11"); }
  static void TearDownTestSuite() {
    delete suiteFolders;
    suiteFolders = nullptr;
  }
  static qvtest::TemporaryUserFolders* suiteFolders;
  qvtest::TemporaryUserFolders& folders = *suiteFolders;
  Display display;
};

qvtest::TemporaryUserFolders* VstEditorX11::suiteFolders = nullptr;

TEST_F(VstEditorX11, OpensAtItsImageSizeAndShowsTheHeadlessRenderingOfBothPages) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.ok()) << plugin.error();
  int w = 0, h = 0;
  ASSERT_TRUE(plugin.editorRect(w, h));
  EXPECT_GT(w, 600);
  EXPECT_GT(h, 300);
  ASSERT_TRUE(plugin.openEditor());
  int w2 = 0, h2 = 0;
  ASSERT_TRUE(plugin.editorRect(w2, h2));
  EXPECT_EQ(w, w2);
  EXPECT_EQ(h, h2);
  EXPECT_EQ(1u, display.countDescendants(plugin.hostWindow()));
  idleFor(plugin, 300);

  HeadlessEditor headless;
  ASSERT_TRUE(headless.opened());
  ASSERT_NE(nullptr, headless.frame());
  ASSERT_EQ(w, headless.frame()->getWidth());
  EXPECT_EQ(0u, headless.differences(shown(plugin), w, h)) << "main page";
  const uint32_t mainPage = pixel(plugin, 20, h - 20);

  // The setup page button under the pointer, then the main page button.
  x11test::XTestDriver input;
  input.moveTo(690, 12);
  input.click(1);
  idleFor(plugin, 200);
  headless.click(690, 12);
  EXPECT_EQ(0u, headless.differences(shown(plugin), w, h)) << "setup page";
  EXPECT_NE(mainPage, pixel(plugin, 20, h - 20));
  input.moveTo(630, 12);
  input.click(1);
  idleFor(plugin, 200);
  headless.click(630, 12);
  EXPECT_EQ(0u, headless.differences(shown(plugin), w, h)) << "main page again";
  EXPECT_EQ(mainPage, pixel(plugin, 20, h - 20));
  plugin.closeEditor();
}

TEST_F(VstEditorX11, SetupPageSwitchesAndTheFolderDialogAnswerAsHeadless) {
  // The dialog program: a stand-in that answers a folder of this test.
  const std::string bin = folders.path() + "/bin", chosen = folders.path() + "/My Presets";
  mkdir(bin.c_str(), 0755);
  mkdir(chosen.c_str(), 0755);
  {
    std::ofstream s(bin + "/zenity");
    s << "#!/bin/sh\nprintf '%s\\n' '" << chosen << "'\n";
  }
  chmod((bin + "/zenity").c_str(), 0755);
  const std::string savedPath = std::getenv("PATH");
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 200);
  HeadlessEditor headless;
  x11test::XTestDriver input;
  auto clickBoth = [&](int x, int y) {
    input.moveTo(x, y);
    input.click(1);
    idleFor(plugin, 200);
    headless.click(x, y);
  };
  clickBoth(690, 12);  // the setup page
  const std::vector<uint32_t> before = shown(plugin);
  clickBoth(420, 207);  // the wheel switch
  EXPECT_NE(before, shown(plugin));
  EXPECT_EQ(0u, headless.differences(shown(plugin), plugin.width(), plugin.height())) << "switch turned";
  auto& platform = static_cast<VSTGUI::HeadlessPlatform&>(VSTGUI::GetPlatform());
  platform.scriptFileChoice({chosen});
  const std::vector<uint32_t> beforeFolder = shown(plugin);
  clickBoth(571, 359);  // the user folder button
  idleFor(plugin, 200);
  EXPECT_NE(beforeFolder, shown(plugin)) << "the folder shows on the page";
  EXPECT_EQ(0u, headless.differences(shown(plugin), plugin.width(), plugin.height())) << "folder chosen";
  setenv("PATH", savedPath.c_str(), 1);
  plugin.closeEditor();
}

// The begin / value... / end order of one parameter's gesture, among what
// the host saw.
void expectGesture(const std::vector<qvx11host::HostEvent>& all, int index) {
  std::vector<qvx11host::HostEvent> events;
  for (const auto& e : all)
    if (e.index == index) events.push_back(e);
  ASSERT_GE(events.size(), 3u) << "parameter " << index;
  EXPECT_EQ(43, events.front().opcode);
  EXPECT_EQ(44, events.back().opcode);
  for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(0, events[i].opcode) << i;
}

void dragBy(x11test::XTestDriver& input, Plugin& plugin, int x, int y, int dx, int dy,
            const std::function<void(Plugin&, int)>& idle) {
  input.moveTo(x, y);
  input.press(1);
  idle(plugin, 30);
  for (int step = 1; step <= 6; ++step) {
    input.moveTo(x + dx * step / 6, y + dy * step / 6);
    idle(plugin, 30);
  }
  input.release(1);
  idle(plugin, 60);
}

TEST_F(VstEditorX11, DecaySliderKnobNameFieldAndRoomMenuWorkUnderThePointer) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 300);
  auto idle = [this](Plugin& p, int ms) { idleFor(p, ms); };
  x11test::XTestDriver input;

  // The decay slider (parameter 3) by its handle, 168 pixels of travel
  // from x 168 at y 47.
  HeadlessEditor sizes;  // an editor made here installs the same images
  ASSERT_TRUE(sizes.controlAt(250, 380)) << "the main page shows its high-cut knob";
  auto* handle = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(10101));
  const int hw = static_cast<int>(handle->getWidth()), hh = static_cast<int>(handle->getHeight());
  handle->forget();
  ASSERT_GT(hw, 0);
  const float decay = plugin.getParameter(3);
  const int hx = 168 + static_cast<int>(decay * (168 - hw)) + hw / 2, hy = 47 + hh / 2;
  plugin.clearEvents();
  dragBy(input, plugin, hx, hy, 40, 0, idle);
  EXPECT_GT(plugin.getParameter(3), decay);
  expectGesture(plugin.events(), 3);

  // The high-cut knob (parameter 20), dragged upwards.
  const float hiCut = plugin.getParameter(20);
  plugin.clearEvents();
  dragBy(input, plugin, 250, 385, 0, -40, idle);
  EXPECT_NE(plugin.getParameter(20), hiCut);
  expectGesture(plugin.events(), 20);

  // The program's name in the name field.
  input.moveTo(390, 13);
  input.click(1);
  idleFor(plugin, 60);
  for (int i = 0; i < 40; ++i) input.key(0xff08);  // BackSpace
  input.type("Cathedral");
  input.key(0xff0d);  // Return
  idleFor(plugin, 100);
  EXPECT_EQ("Cathedral", plugin.programName());

  // The room type menu (parameter 2): opened with the pointer, the entry
  // below the current one chosen with the keyboard.
  const float room = plugin.getParameter(2);
  const bool opened = chooseTheSecondRoomTypeBelow(plugin);
  idleFor(plugin, 60);
  EXPECT_TRUE(opened);
  EXPECT_NE(room, plugin.getParameter(2));
  plugin.closeEditor();
}

// A program name holding noncharacters (U+FFFE, U+FFFF, U+FDD0, U+10FFFF),
// as a host, a chunk or a preset file may give it: the window shows the
// whole page, as with a plain name, every time it opens; the sanitizer run
// sees that nothing of cairo is left behind.
TEST_F(VstEditorX11, AProgramNameWithNoncharactersLeavesThePageWhole) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  // Pixels outside the name field (298, 6, 487, 20) and the info panel.
  auto page = [&] {
    std::vector<uint32_t> px = withoutInfoPanel(shown(plugin), plugin.width());
    for (int y = 6; y < 20; ++y)
      for (int x = 298; x < 487; ++x)
        if (size_t(y) * size_t(plugin.width()) + size_t(x) < px.size()) px[size_t(y) * size_t(plugin.width()) + size_t(x)] = 0;
    return px;
  };
  char plain[] = "Hall A";
  plugin.dispatch(effSetProgramName, 0, 0, plain);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 300);
  const std::vector<uint32_t> normal = page();
  ASSERT_FALSE(normal.empty());
  plugin.closeEditor();
  char odd[] = "Hall \xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF";
  plugin.dispatch(effSetProgramName, 0, 0, odd);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(plugin.openEditor()) << i;
    idleFor(plugin, 150);
    const std::vector<uint32_t> now = page();
    ASSERT_EQ(normal.size(), now.size());
    size_t differing = 0;
    for (size_t k = 0; k < now.size(); ++k) differing += now[k] != normal[k];
    EXPECT_EQ(0u, differing) << "open " << i;
    plugin.closeEditor();
  }
}

// Hosts that close the editor, or close and open it again (as some do on a
// program change), from inside the callback that reports a slider's drag:
// at its press, during its moves and at its release.
TEST_F(VstEditorX11, AHostClosingOrReopeningTheEditorFromItsCallbacksDuringADragIsSurvived) {
  HeadlessEditor sizes;  // an editor made here installs the same images
  auto* handle = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(10101));
  const int hw = static_cast<int>(handle->getWidth()), hh = static_cast<int>(handle->getHeight());
  handle->forget();
  ASSERT_GT(hw, 0);
  auto idle = [this](Plugin& p, int ms) { idleFor(p, ms); };
  x11test::XTestDriver input;
  struct Case {
    int opcode;  // the callback the host re-enters from
    bool reopen;
  } const cases[] = {{0, false}, {43, false}, {44, false}, {0, true}, {43, true}, {44, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reopen ? "reopened" : "closed") + " from host opcode " + std::to_string(c.opcode));
    Plugin plugin(QV_VST_MODULE_PATH, display);
    ASSERT_TRUE(plugin.openEditor());
    idleFor(plugin, 200);
    int reentered = 0;
    plugin.onEditEvent = [&](const qvx11host::HostEvent& e) {
      if (e.opcode != c.opcode || e.index != 3 || reentered++) return;
      plugin.dispatch(effEditClose);
      if (c.reopen) {
        EXPECT_EQ(1, plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{plugin.hostWindow()})));
      }
    };
    const float decay = plugin.getParameter(3);
    const int hx = 168 + static_cast<int>(decay * (168 - hw)) + hw / 2, hy = 47 + hh / 2;
    plugin.clearEvents();
    dragBy(input, plugin, hx, hy, 40, 0, idle);
    plugin.onEditEvent = nullptr;
    EXPECT_EQ(1, reentered);
    std::vector<qvx11host::HostEvent> events;
    for (const auto& e : plugin.events())
      if (e.index == 3 && e.opcode != 0) events.push_back(e);
    ASSERT_EQ(2u, events.size()) << "one gesture, begun and ended";
    EXPECT_EQ(43, events.front().opcode);
    EXPECT_EQ(44, events.back().opcode);
    EXPECT_EQ(c.reopen ? 1u : 0u, display.countDescendants(plugin.hostWindow()));

    // The editor works on: opened anew (or still open), it drags again.
    if (!c.reopen) {
      plugin.closeEditor();
      ASSERT_TRUE(plugin.openEditor());
    }
    idleFor(plugin, 200);
    const float before = plugin.getParameter(3);
    const int x = 168 + static_cast<int>(before * (168 - hw)) + hw / 2;
    dragBy(input, plugin, x, hy, -30, 0, idle);
    EXPECT_LT(plugin.getParameter(3), before);
    plugin.closeEditor();
  }
}

// The same from the automation of a menu's choice, which the window's idle
// delivers after the menu has closed.
TEST_F(VstEditorX11, AHostClosingOrReopeningTheEditorFromAMenuChoicesAutomationIsSurvived) {
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "closed");
    Plugin plugin(QV_VST_MODULE_PATH, display);
    ASSERT_TRUE(plugin.openEditor());
    idleFor(plugin, 200);
    int reentered = 0;
    plugin.onEditEvent = [&](const qvx11host::HostEvent& e) {
      if (e.opcode != 0 || e.index != 2 || reentered++) return;
      plugin.dispatch(effEditClose);
      if (reopen) {
        EXPECT_EQ(1, plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{plugin.hostWindow()})));
      }
    };
    plugin.clearEvents();
    const float room = plugin.getParameter(2);
    // The room type menu: opened with the pointer, the second entry below
    // chosen with the keyboard.
    EXPECT_TRUE(chooseTheSecondRoomTypeBelow(plugin));
    idleFor(plugin, 100);
    plugin.onEditEvent = nullptr;
    EXPECT_EQ(1, reentered);
    EXPECT_NE(room, plugin.getParameter(2));
    int open = 0;
    for (const auto& e : plugin.events()) open += e.opcode == 43 ? 1 : e.opcode == 44 ? -1 : 0;
    EXPECT_EQ(0, open) << "every begun edit ended";
    EXPECT_EQ(reopen ? 1u : 0u, display.countDescendants(plugin.hostWindow()));
    EXPECT_TRUE(display.overrideRedirectWindows().empty()) << "no menu left behind";
    plugin.closeEditor();
  }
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
  ASSERT_TRUE(b.openEditor(0, 560));
  // Both show the same program; the info panel is left out of the comparison,
  // since what it shows is each editor's own history (the welcome text runs
  // once per instance and stays until the pointer moves over a control).
  idleFor(a, 100);
  idleFor(b, 100);
  const std::vector<uint32_t> first = withoutInfoPanel(shown(a), a.width());
  const std::vector<uint32_t> second = withoutInfoPanel(shown(b), b.width());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second) << "both show the same program";

  b.destroyHostWindow();
  idleFor(b, 50);
  idleFor(a, 50);
  b.dispatch(effEditClose);
  EXPECT_EQ(first, withoutInfoPanel(shown(a), a.width())) << "the other editor stays";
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

namespace {

std::string fileText(const std::string& path) {
  std::ifstream s(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream s(path, std::ios::binary);
  s << text;
}

// A stand-in zenity in a folder put first on PATH: a file choice answers
// `chosen`; a question or an alert records its arguments in `asked` and
// answers with the status read from `answer` (0 OK, 1 Cancel).
class StandInZenity {
 public:
  StandInZenity(const std::string& folder, const std::string& chosen) : bin_(folder), saved_(std::getenv("PATH")) {
    mkdir(bin_.c_str(), 0755);
    writeFile(bin_ + "/zenity", "#!/bin/sh\ncase \"$1\" in\n--file-selection) printf '%s\\n' '" + chosen +
                                    "';;\n*) printf '%s\\n' \"$@\" >> '" + bin_ + "/asked'; exit $(cat '" + bin_ +
                                    "/answer');;\nesac\n");
    chmod((bin_ + "/zenity").c_str(), 0755);
    answer(0);
    setenv("PATH", (bin_ + ":" + saved_).c_str(), 1);
  }
  ~StandInZenity() { setenv("PATH", saved_.c_str(), 1); }
  void answer(int status) { writeFile(bin_ + "/answer", std::to_string(status) + "\n"); }
  std::string asked() const { return fileText(bin_ + "/asked"); }
  void clear() { std::remove((bin_ + "/asked").c_str()); }

 private:
  std::string bin_, saved_;
};

}  // namespace

// "Save Preset As..." onto a file that exists asks the user in the
// editor's window; OK replaces the file, Cancel keeps it. The question is
// answered on a later idle.
TEST_F(VstEditorX11, SavePresetAsOntoAnExistingFileReplacesItOnOkAndKeepsItOnCancel) {
  const std::string target = folders.path() + "/Existing.fxp";
  StandInZenity zenity(folders.path() + "/savebin", target);
  const std::string old = "not yet a preset";
  for (int status : {1, 0}) {
    writeFile(target, old);
    zenity.answer(status);
    zenity.clear();
    Plugin plugin(QV_VST_MODULE_PATH, display);
    ASSERT_TRUE(plugin.openEditor());
    idleFor(plugin, 300);
    x11test::XTestDriver input;
    input.moveTo(498, 13);  // the preset menu
    input.click(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (display.overrideRedirectWindows().empty() && std::chrono::steady_clock::now() < end) idleFor(plugin, 20);
    ASSERT_EQ(1u, display.overrideRedirectWindows().size());
    idleFor(plugin, 100);
    input.key(XKB_KEY_Down);  // "Load Preset"
    input.key(XKB_KEY_Down);  // "Save Preset As..."
    input.key(XKB_KEY_Return);
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (zenity.asked().empty() && std::chrono::steady_clock::now() < asked) idleFor(plugin, 20);
    idleFor(plugin, 300);
    EXPECT_NE(std::string::npos, zenity.asked().find("--question")) << status;
    EXPECT_NE(std::string::npos, zenity.asked().find("Existing.fxp")) << zenity.asked();
    if (status == 0) {
      EXPECT_NE(old, fileText(target)) << "OK replaces the file";
      EXPECT_EQ("CcnK", fileText(target).substr(0, 4));
    } else {
      EXPECT_EQ(old, fileText(target)) << "Cancel keeps it";
    }
    plugin.closeEditor();
  }
}

// An alert raised while no editor window is open (a damaged autoload
// preset as the effect is made) goes to standard error at once and is
// shown when the editor opens.
TEST_F(VstEditorX11, AnAlertRaisedBeforeTheEditorOpensIsShownWhenItOpens) {
  const std::string user = folders.path() + "/autoload user";
  mkdir(user.c_str(), 0755);
  boost::filesystem::path userPath(user), before;
  namespace QP = Quenvale::Persistence;
  const bool hadUserPath = QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &before);
  ASSERT_TRUE(Quenvale::Persistence::CPreference::Instance().SetPreference(
      Quenvale::Persistence::kPreferenceUserPath, &userPath));
  writeFile(user + "/autoload.fxp", "CcnK broken");
  StandInZenity zenity(folders.path() + "/alertbin", "");
  testing::internal::CaptureStderr();
  {
    Plugin plugin(QV_VST_MODULE_PATH, display);
    ASSERT_TRUE(plugin.ok());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("autoload.fxp")) << "said at once on standard error: " << err;
    idleFor(plugin, 100);
    EXPECT_EQ("", zenity.asked()) << "nothing shown without a window";
    ASSERT_TRUE(plugin.openEditor());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (zenity.asked().empty() && std::chrono::steady_clock::now() < end) idleFor(plugin, 20);
    EXPECT_NE(std::string::npos, zenity.asked().find("--info"));
    EXPECT_NE(std::string::npos, zenity.asked().find("autoload.fxp")) << zenity.asked();
    plugin.closeEditor();
  }
  std::remove((user + "/autoload.fxp").c_str());
  if (hadUserPath) QP::CPreference::Instance().SetPreference(QP::kPreferenceUserPath, &before);
}

// The entry panel opens beside the editor, transient for the host's
// top-level window, and hides and returns with the editor's window.
TEST_F(VstEditorX11, TheEntryPanelOpensBesideTheEditorAndFollowsTheHostWindow) {
  Plugin plugin(QV_VST_MODULE_PATH, display);
  ASSERT_TRUE(plugin.openEditor(0, 0));
  idleFor(plugin, 300);
  x11test::XTestDriver input;
  input.moveTo(250, 380);  // the high-cut knob
  input.click(3);          // a right-click opens the entry panel
  xcb_connection_t* c = display.connection();
  auto panel = [&]() -> std::pair<xcb_window_t, bool> {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, display.screen()->root), nullptr);
    std::pair<xcb_window_t, bool> found{0, false};
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
      const xcb_window_t w = xcb_query_tree_children(tree)[i];
      xcb_get_property_reply_t* p = xcb_get_property_reply(
          c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
      const bool transient = p && xcb_get_property_value_length(p) == 4 &&
                             *static_cast<xcb_window_t*>(xcb_get_property_value(p)) == plugin.hostWindow();
      std::free(p);
      if (!transient) continue;
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      found = {w, a && a->map_state == XCB_MAP_STATE_VIEWABLE};
      std::free(a);
    }
    std::free(tree);
    return found;
  };
  auto idleUntilShown = [&](bool shown) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (panel().second != shown && std::chrono::steady_clock::now() < end) idleFor(plugin, 20);
    return panel().second == shown;
  };
  ASSERT_TRUE(idleUntilShown(true)) << "transient for the host's top-level window";
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, panel().first), nullptr);
  ASSERT_TRUE(g);
  EXPECT_GE(g->x, plugin.width()) << "beside the editor, right of it";
  EXPECT_LT(g->x, plugin.width() + 40);
  std::free(g);
  xcb_unmap_window(c, plugin.hostWindow());
  display.sync();
  EXPECT_TRUE(idleUntilShown(false)) << "hidden with the editor";
  xcb_map_window(c, plugin.hostWindow());
  display.sync();
  EXPECT_TRUE(idleUntilShown(true)) << "back with it";
  plugin.closeEditor();
}
