// The window back end seen from a host: the X11 test host opens the test
// plug-in's editor in a top-level window on the test's X server and drives
// it with synthetic input.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <xcb/res.h>
#include <cairo.h>
#include <signal.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

#include "AllocationCounter.h"
#include "HeadlessPlatform.h"
#include "TemporaryFolders.h"
#include "TestEditorPlugin.h"
#include "X11Host.h"
#include "X11Platform.h"
#include "XTestDriver.h"

namespace {

using qvx11host::Display;
using qvx11host::HostEvent;
using qvx11host::Plugin;
using namespace x11test;

// Reads the log that the plug-in module keeps. RTLD_NOLOAD yields a handle only if the module is
// already in the process, so this sees the same copy that Plugin loaded and does not bring in a
// fresh one. An empty answer therefore means either that nothing was logged or that the module is
// not loaded. Instances share the one log, as the test with two editors shows.
std::string moduleLog() {
  void* h = dlopen(QV_X11_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return "";
  auto f = reinterpret_cast<const char* (*)()>(dlsym(h, "qvX11TestEditorLog"));
  // Copied into a std::string before dlclose, because the characters belong to the module.
  // RTLD_NOLOAD still adds a reference to the module, which the dlclose gives back.
  std::string log = f ? f() : "";
  dlclose(h);
  return log;
}

// Does nothing if the module is not loaded. SetUp calls it so that lines from an earlier test,
// left in a module that stayed loaded, do not show up in the next test's expected log.
void clearModuleLog() {
  void* h = dlopen(QV_X11_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return;
  if (auto f = reinterpret_cast<void (*)()>(dlsym(h, "qvX11TestEditorClearLog"))) f();
  dlclose(h);
}

// Idles the plug-in at about 100 Hz until done answers true or ms pass.
bool idleUntil(Plugin& plugin, const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // The idle comes before the question, so even a condition that holds from the start is asked
    // only after one idle pass.
    plugin.idle(1, 10);
    if (done()) return true;
  }
  // Asked once more after the deadline. With ms of 0 the loop body does not run, and this is then
  // the only check.
  return done();
}

// The condition is never true, so the whole time is spent idling. Tests use it to let input and
// drawing settle, and to give something unwanted the time to happen before they check that it did
// not.
void idleFor(Plugin& plugin, int ms) {
  idleUntil(plugin, [] { return false; }, ms);
}

class X11BackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use display
    // and input without checking them again.
    ASSERT_TRUE(display.ok()) << "no X server (DISPLAY)";
    ASSERT_TRUE(input.ok());
    clearModuleLog();
  }
  // Root position of a point of the editor opened at (hostX, hostY).
  void at(int x, int y) { input.moveTo(hostX + x, hostY + y); }

  // Tests hand this connection to their Plugin objects. Those are locals of the test body, so they
  // are destroyed before the fixture and its connection.
  Display display;
  XTestDriver input;
  // at() adds these, and they stay 0 here. A test that places an editor elsewhere adds the offset
  // itself, as in 300 + kProbeTop for an editor opened at y 300.
  int hostX = 0, hostY = 0;
};

// The headless rendering of the same editor, 0x00RRGGBB.
std::vector<uint32_t> headlessPixels() {
  // Runs the editor inside the test binary on the headless platform, not in the loaded plug-in
  // module. The result is row by row, so pixel (x, y) is at y * kEditorWidth + x. If the editor
  // does not open, the vector stays empty and the caller's size check fails.
  TestEffect effect(nullptr);
  // Serves just as a non-null parent address to open the headless editor with.
  int parent = 0;
  AEffEditor* editor = effect.getEditor();
  std::vector<uint32_t> pixels;
  if (!editor->open(&parent)) return pixels;
  auto* gui = static_cast<AEffGUIEditor*>(editor);
  gui->getFrame()->idle();
  VSTGUI::HeadlessFrame* frame = VSTGUI::HeadlessPlatform::getHeadlessFrame(gui->getFrame());
  // The mask drops the top byte so that the values compare directly with those read from the X
  // server. Without a headless frame the pixels are 0 but the vector keeps its full size, so the
  // failure shows up as differing pixels.
  for (int y = 0; y < kEditorHeight; ++y)
    for (int x = 0; x < kEditorWidth; ++x) pixels.push_back(frame ? frame->getPixel(x, y) & 0xFFFFFF : 0);
  editor->close();
  return pixels;
}

// Draws one editor through two back ends and demands identical pixels. The size is asked for
// before and after opening, because a host may size its window from either answer. One descendant
// of the host window means the editor adds a single child and no nested windows.
TEST_F(X11BackEnd, EditorIsAChildWindowAtTheFrameSizeAndDrawsTheHeadlessPixels) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.ok()) << plugin.error();
  int w = 0, h = 0;
  ASSERT_TRUE(plugin.editorRect(w, h));
  EXPECT_EQ(kEditorWidth, w);
  EXPECT_EQ(kEditorHeight, h);
  ASSERT_TRUE(plugin.openEditor());
  ASSERT_TRUE(plugin.editorRect(w, h));
  EXPECT_EQ(kEditorWidth, w);
  EXPECT_EQ(kEditorHeight, h);
  EXPECT_EQ(1u, display.countDescendants(plugin.hostWindow()));
  // Gives the editor time to draw before its window is read back.
  idleFor(plugin, 200);

  const std::vector<uint32_t> expected = headlessPixels();
  const std::vector<uint32_t> shown = display.readPixels(plugin.hostWindow(), kEditorWidth, kEditorHeight);
  ASSERT_EQ(expected.size(), shown.size());
  // Counting mismatches gives one figure on failure instead of two long pixel lists. Each
  // comparison adds 0 or 1.
  size_t different = 0;
  for (size_t i = 0; i < shown.size(); ++i) different += shown[i] != expected[i];
  EXPECT_EQ(0u, different) << "of " << shown.size() << " pixels";
  // The background and the probe's colour, as the editor paints them.
  EXPECT_EQ(0xDBD5CCu, shown[5 * kEditorWidth + 5]);
  EXPECT_EQ(0x285A8Cu, shown[(kProbeTop + 5) * kEditorWidth + kProbeLeft + 5]);
  plugin.closeEditor();
}

// Each press, wheel step, drag and hover change is logged by the views inside the module, and the
// whole sequence is compared once at the end. The pointer moves 30 pixels or more between the
// first four presses so that they stay single clicks.
TEST_F(X11BackEnd, ButtonsModifiersDoubleClicksWheelsAndHoverReachTheViews) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  const int px = kProbeLeft + 30, py = kProbeTop + 20;
  at(px, py);
  input.click(1);
  idleFor(plugin, 30);
  at(px + 30, py);  // far enough that the next press is no double-click
  input.click(3);
  idleFor(plugin, 30);
  // The modifier is pressed before the button and let go after it, so it is down for the whole
  // click.
  input.keyDown(XKB_KEY_Shift_L);
  input.click(2);
  input.keyUp(XKB_KEY_Shift_L);
  idleFor(plugin, 30);
  at(px + 60, py);
  input.keyDown(XKB_KEY_Control_L);
  input.keyDown(XKB_KEY_Alt_L);
  input.click(1);
  input.keyUp(XKB_KEY_Alt_L);
  input.keyUp(XKB_KEY_Control_L);
  idleFor(plugin, 500);  // longer than a double-click
  at(px + 100, py);
  input.click(1);
  input.click(1);  // a double-click
  idleFor(plugin, 30);
  input.click(4);  // wheel up
  input.click(5);  // wheel down
  input.click(6);  // wheel left
  input.keyDown(XKB_KEY_Shift_L);
  input.click(7);  // wheel right, with Shift
  input.keyUp(XKB_KEY_Shift_L);
  // This press follows the double-click at the same place and within its time, yet the expected
  // line is "down 0x2" and not "down 0x402": after a double-click the next press counts as a
  // single one again.
  input.press(1);
  at(px + 110, py + 5);  // a drag
  input.release(1);
  at(kKnobLeft + 30, kKnobTop + 30);  // onto the knob and off it again
  idleFor(plugin, 30);
  at(px, py);
  idleFor(plugin, 100);
  // The values add up from the steps above. Button 1 alone logs 0x2, button 3 logs 0x8, and the
  // wheel step with Shift shows Shift as 0x10. Button 2 with Shift is 0x14, thus 0x4 + 0x10.
  // Control and Alt with button 1 give 0x62, thus 0x2 + 0x60. The second press of the double-click
  // adds 0x400. Moves with no button down log nothing on the probe; they show up just as the
  // knob's enter and exit.
  EXPECT_EQ(
      "down 0x2\n"
      "down 0x8\n"
      "down 0x14\n"
      "down 0x62\n"
      "down 0x2\n"
      "down 0x402\n"
      "wheel y 1 0x0\n"
      "wheel y -1 0x0\n"
      "wheel x 1 0x0\n"
      "wheel x -1 0x10\n"
      "down 0x2\n"
      "drag 0x2\n"
      "enter knob\n"
      "exit knob\n",
      moduleLog());
  plugin.closeEditor();
}

// The begin / value... / end order of one parameter's gesture.
void expectGesture(const std::vector<HostEvent>& events, int index) {
  // The shortest gesture is one begin, one value and one end. Stopping here on fewer also keeps
  // front() and back() from being read on an empty list.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(43, events.front().opcode);
  EXPECT_EQ(index, events.front().index);
  EXPECT_EQ(44, events.back().opcode);
  EXPECT_EQ(index, events.back().index);
  // Everything between the first and last event must be a value change. With five events, i runs
  // over 1, 2 and 3, so a second begin or an early end in the middle fails.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(0, events[i].opcode);
    EXPECT_EQ(index, events[i].index);
  }
}

TEST_F(X11BackEnd, DraggingKnobAndSliderAutomatesInBeginValueEndOrder) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  // Linear mode is set before the editor opens, so that a straight vertical drag turns the knob.
  plugin.dispatch(effSetEditKnobMode, 0, VSTGUI::kLinearMode);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  const float knobBefore = plugin.getParameter(0);
  at(kKnobLeft + 30, kKnobTop + 40);
  input.press(1);
  idleFor(plugin, 20);
  // Root coordinates grow downwards, so subtracting dy moves the pointer up: from 40 below the
  // knob's top to 10 below it, in six steps of 5. The value must rise. The idle after each step
  // lets the editor take the moves one by one.
  for (int dy = 5; dy <= 30; dy += 5) {
    at(kKnobLeft + 30, kKnobTop + 40 - dy);
    idleFor(plugin, 20);
  }
  input.release(1);
  idleFor(plugin, 50);
  EXPECT_GT(plugin.getParameter(0), knobBefore);
  expectGesture(plugin.events(), 0);
  // The last event is the end of the gesture, so the one before it is the final value. It must be
  // what the plug-in now reports.
  EXPECT_FLOAT_EQ(plugin.getParameter(0), plugin.events()[plugin.events().size() - 2].value);

  // Cleared so that the slider's gesture is checked by itself; otherwise the knob's begin would
  // still be the first event.
  plugin.clearEvents();
  const float sliderBefore = plugin.getParameter(1);
  at(kSliderLeft + 100, kSliderTop + 10);
  input.press(1);
  idleFor(plugin, 20);
  for (int dx = 10; dx <= 60; dx += 10) {
    at(kSliderLeft + 100 + dx, kSliderTop + 10);
    idleFor(plugin, 20);
  }
  input.release(1);
  idleFor(plugin, 50);
  EXPECT_GT(plugin.getParameter(1), sliderBefore);
  expectGesture(plugin.events(), 1);
  plugin.closeEditor();
}

TEST_F(X11BackEnd, TypingInTheTextFieldRenamesTheProgram) {
  // A key for a letter beyond ASCII (before the editor reads the keymap).
  ASSERT_TRUE(input.addKey(XKB_KEY_eacute, XKB_KEY_Eacute));
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  ASSERT_EQ("Init", plugin.programName());
  at(kTextLeft + 50, kTextTop + 10);
  input.click(1);
  idleFor(plugin, 50);
  // "Init" has four letters, which the assertion above pins down, so four BackSpaces empty the
  // field.
  for (int i = 0; i < 4; ++i) input.key(XKB_KEY_BackSpace);
  input.type("Hall 7!");
  input.key(XKB_KEY_eacute);
  input.key(XKB_KEY_Eacute);
  input.key(XKB_KEY_Return);
  // The two accented letters take two bytes each in UTF-8, so the name has seven ASCII bytes and
  // four more.
  const std::string typed = "Hall 7!\xC3\xA9\xC3\x89";  // UTF-8
  EXPECT_TRUE(idleUntil(plugin, [&] { return plugin.programName() == typed; }));
  // Repeats the condition just waited for, because this form prints both strings when it fails.
  EXPECT_EQ(typed, plugin.programName());
  plugin.closeEditor();
}

// Runs the steps on a thread of their own (the menu is modal in the
// editor's thread, which only idles meanwhile).
void withHands(Plugin& plugin, const std::function<void(Display&, XTestDriver&)>& steps) {
  // Atomic because the hands thread sets it while the idling thread reads it. What the steps find
  // out goes into plain variables of the test; those are read after join, which orders the reads
  // after the writes.
  std::atomic<bool> done{false};
  std::thread hands([&] {
    // The thread opens its own connection and input driver, so it does not share the fixture's
    // with the test thread.
    Display own;
    XTestDriver input;
    steps(own, input);
    done = true;
  });
  // Idling ends when the steps are done or after 15 s. The join then waits for the steps in any
  // case but without idling the plug-in, so steps should fit well within that time.
  idleUntil(plugin, [&] { return done.load(); }, 15000);
  hands.join();
}

// Counts the override-redirect windows, which is how the menus appear on the X server, until there
// are exactly count of them. It asks up to 300 times, 10 ms apart, so about 3 s. A count of 0
// waits for every menu to be gone. On a timeout it returns false and leaves *menus as it was.
bool waitForMenus(Display& d, size_t count, std::vector<Display::Rect>* menus = nullptr) {
  for (int i = 0; i < 300; ++i) {
    std::vector<Display::Rect> found = d.overrideRedirectWindows();
    if (found.size() == count) {
      if (menus) *menus = found;
      // As a user would, give a menu that just appeared a moment to take
      // the keyboard.
      std::this_thread::sleep_for(std::chrono::milliseconds(count ? 60 : 0));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Centre of entry `index` of a menu whose entries before it include
// `separators` separators.
int entryY(const Display::Rect& menu, int index, int separators = 0) {
  // index counts separators as entries, which is why they are subtracted again. "Halls" is index 3
  // with one separator before it: padding, two items, one separator, and half an item to reach the
  // middle.
  return menu.y + VSTGUI::X11::kMenuPadding + (index - separators) * VSTGUI::X11::kMenuItemHeight +
         separators * VSTGUI::X11::kMenuSeparatorHeight + VSTGUI::X11::kMenuItemHeight / 2;
}

TEST_F(X11BackEnd, MenuChoosesFromACascadingSubmenuWithTheMouse) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  // Each step sets its flag, and a step that fails returns early. Later flags then stay false, so
  // the expectations show how far the menu got.
  bool opened = false, cascaded = false, closed = false;
  withHands(plugin, [&](Display& d, XTestDriver& hands) {
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    std::vector<Display::Rect> menus;
    opened = waitForMenus(d, 1, &menus);
    if (!opened) return;
    hands.moveTo(menus[0].x + 30, entryY(menus[0], 3, 1));  // "Halls"
    cascaded = waitForMenus(d, 2, &menus);
    if (!cascaded) return;
    // The order of the two rectangles is not relied on. The submenu opens to the right of its
    // parent, so it is the one with the larger x.
    const Display::Rect sub = menus[1].x > menus[0].x ? menus[1] : menus[0];
    hands.moveTo(sub.x + 30, entryY(sub, 0));  // "Hall A"
    // Lets the menu follow the pointer to the entry before the click chooses it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // QV_X11_SNAPSHOT names a PNG file that shows the open menus.
    if (const char* snapshot = std::getenv("QV_X11_SNAPSHOT"))
      Display::writePNG(d.readPixels(d.screen()->root, 480, 260), 480, 260, snapshot);
    hands.click(1);
    closed = waitForMenus(d, 0);
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(cascaded);
  EXPECT_TRUE(closed);
  // The choice reaches the view on an idle, which may come after the menu window has gone.
  idleFor(plugin, 50);
  EXPECT_EQ("menu Hall A\n", moduleLog());
  plugin.closeEditor();
}

TEST_F(X11BackEnd, MenuFollowsTheKeyboardAndIsDismissedByEscapeOrAClickOutside) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  // One flag for each checkpoint. An early return leaves the last ones false, and the loop at the
  // end then reports them.
  bool steps[8] = {};
  withHands(plugin, [&](Display& d, XTestDriver& hands) {
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    steps[0] = waitForMenus(d, 1);
    hands.key(XKB_KEY_Escape);
    steps[1] = waitForMenus(d, 0);
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    steps[2] = waitForMenus(d, 1);
    // A point away from the editor and its menu, so the click counts as outside.
    hands.moveTo(900, 700);
    hands.click(1);
    steps[3] = waitForMenus(d, 0);
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    steps[4] = waitForMenus(d, 1);
    // The first Down marks Small and the second Large, so Return logs "menu Large".
    hands.key(XKB_KEY_Down);
    hands.key(XKB_KEY_Down);
    hands.key(XKB_KEY_Return);
    steps[5] = waitForMenus(d, 0);
    // A submenu taller than the screen: opened with Right, its last entry
    // reached by Up from the first (the menu scrolls to it).
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    std::vector<Display::Rect> menus;
    if (!waitForMenus(d, 1)) return;
    for (int i = 0; i < 4; ++i) hands.key(XKB_KEY_Down);  // Small, Large, Halls, Many
    hands.key(XKB_KEY_Right);
    // Takes the taller of the two menus, so the order in which they are listed does not matter.
    // The submenu must be cut to the limit instead of growing to the height of all its entries.
    steps[6] = waitForMenus(d, 2, &menus) && std::max(menus[0].height, menus[1].height) <= 1200;
    hands.key(XKB_KEY_Up);
    hands.key(XKB_KEY_Return);
    steps[7] = waitForMenus(d, 0);
  });
  for (bool s : steps) EXPECT_TRUE(s);
  idleFor(plugin, 50);
  // Escape and the click outside leave no line. The two lines come from the keyboard choices:
  // Large, and the last entry of the long submenu, which Up reached by wrapping round from the
  // first.
  EXPECT_EQ("menu Large\nmenu Entry 80\n", moduleLog());
  plugin.closeEditor();
}

TEST_F(X11BackEnd, AMenuThatCannotTakeTheKeyboardClosesAndLetsThePointerGo) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  bool keyboardHeld = false, gone = false, pointerFree = false, reopened = false, closed = false;
  withHands(plugin, [&](Display& d, XTestDriver& hands) {
    xcb_connection_t* c = d.connection();
    const xcb_window_t root = d.screen()->root;
    // Another client holds the keyboard while the menu opens.
    xcb_grab_keyboard_reply_t* k = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    // Grabs are exclusive between clients. The hands thread has its own connection, so while it
    // holds the keyboard the menu's own grab is refused.
    keyboardHeld = k && k->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(k);
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    // The wait comes first because no menu is there before the click has been handled either;
    // waitForMenus with 0 would succeed at once and prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    gone = waitForMenus(d, 0);
    xcb_grab_pointer_reply_t* p = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                            XCB_CURRENT_TIME),
        nullptr);
    // The grab succeeds only if no other client holds the pointer, so it shows that the back end
    // let its own pointer grab go when the keyboard was refused.
    pointerFree = p && p->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(p);
    // Both grabs are given back and flushed. These requests have no reply, so without the flush
    // they could sit in xcb's buffer and still block the menu that is opened next.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    // With the keyboard free the menu opens and follows it again (the
    // click comes past the double-click time, so it is a click of its own).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    hands.moveTo(kMenuLeft + 20, kMenuTop + 10);
    hands.click(1);
    reopened = waitForMenus(d, 1);
    hands.key(XKB_KEY_Escape);
    closed = waitForMenus(d, 0);
  });
  EXPECT_TRUE(keyboardHeld);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(pointerFree);
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(closed);
  idleFor(plugin, 50);
  // The refused menu and the one closed by Escape both end without a choice.
  EXPECT_EQ("", moduleLog());
  plugin.closeEditor();
}

// Windows and pixmaps the X server holds for the client that owns window.
struct ClientResources {
  // A value of -1 means that the server did not answer or that the client was not found, as
  // distinct from a count of 0.
  long windows = -1, pixmaps = -1, clients = -1;
};

// Uses the X-Resource extension. The server gives each client a base and a mask, and the ids that
// client makes are the base plus bits within the mask. Clearing the mask bits of a window id thus
// gives its owner's base: with base 0x400000 and mask 0x1FFFFF, window 0x400003 belongs to base
// 0x400000. With window 0 just the number of clients is filled in.
ClientResources resourcesOf(Display& d, xcb_window_t window) {
  ClientResources r;
  xcb_connection_t* c = d.connection();
  xcb_res_query_clients_reply_t* clients = xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
  if (!clients) return r;
  r.clients = xcb_res_query_clients_clients_length(clients);
  uint32_t base = 0;
  for (auto it = xcb_res_query_clients_clients_iterator(clients); it.rem; xcb_res_client_next(&it))
    if (window && (window & ~it.data->resource_mask) == it.data->resource_base) base = it.data->resource_base;
  std::free(clients);
  if (!base) return r;
  xcb_res_query_client_resources_reply_t* res =
      xcb_res_query_client_resources_reply(c, xcb_res_query_client_resources(c, base), nullptr);
  if (!res) return r;
  // From here on the counts are known. The reply lists types by atom, and a type that is not
  // listed keeps its 0.
  r.windows = r.pixmaps = 0;
  for (auto it = xcb_res_query_client_resources_types_iterator(res); it.rem; xcb_res_type_next(&it)) {
    xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->resource_type), nullptr);
    if (name) {
      // The name in the reply is not null-terminated, so its length is passed along.
      const std::string n(xcb_get_atom_name_name(name), static_cast<size_t>(xcb_get_atom_name_name_length(name)));
      if (n == "WINDOW") r.windows = it.data->count;
      if (n == "PIXMAP") r.pixmaps = it.data->count;
      std::free(name);
    }
  }
  std::free(res);
  return r;
}

// Takes the first child of the host window, or 0 if there is none or the query fails. That
// suffices because the editor puts a single child into the host window.
xcb_window_t editorWindowOf(Display& d, xcb_window_t host) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d.connection(), xcb_query_tree(d.connection(), host), nullptr);
  xcb_window_t child = 0;
  if (tree && xcb_query_tree_children_length(tree) > 0) child = xcb_query_tree_children(tree)[0];
  std::free(tree);
  return child;
}

// Looks for leaks in two ways. In the first half nothing else is open, so the back end's
// connection itself must go. But the server frees a client's resources when its connection closes,
// which would hide a forgotten pixmap. The second half therefore keeps another editor open, so
// that the connection survives and anything left behind adds up on it.
TEST_F(X11BackEnd, OpeningAndClosingFiftyTimesLeavesNoWindowPixmapOrConnection) {
  const size_t rootWindows = display.countDescendants(display.screen()->root);
  // Counted before any editor opens. Passing window 0 asks for the client count alone.
  const long clients = resourcesOf(display, 0).clients;
  Plugin other(QV_X11_TEST_PLUGIN, display);
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(plugin.openEditor()) << i;
    plugin.idle(2, 5);
    plugin.closeEditor();
  }
  EXPECT_EQ(rootWindows, display.countDescendants(display.screen()->root));
  EXPECT_EQ(clients, resourcesOf(display, 0).clients) << "the back end's connection closes with its last frame";

  // With another editor open the connection stays; what one editor makes
  // it takes along again.
  ASSERT_TRUE(other.openEditor(400, 0));
  other.idle(3, 5);
  // The other editor's window serves to find the client whose resources are counted; the windows
  // of both instances belong to that one connection.
  const ClientResources before = resourcesOf(display, editorWindowOf(display, other.hostWindow()));
  // Also catches a failed query, whose counts stay at -1 and would otherwise compare equal to a
  // second failure.
  ASSERT_GE(before.windows, 1);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(plugin.openEditor()) << i;
    plugin.idle(2, 5);
    plugin.closeEditor();
  }
  other.idle(2, 5);
  const ClientResources after = resourcesOf(display, editorWindowOf(display, other.hostWindow()));
  EXPECT_EQ(before.windows, after.windows);
  EXPECT_EQ(before.pixmaps, after.pixmaps);
  other.closeEditor();
}

// Both editors live in one module and write to one log, so the expected text grows across the
// test: one press on a, one on b, then another on b after a has closed. Closing a must not take
// away what b still needs.
TEST_F(X11BackEnd, TwoInstancesShowAndReactAtOnce) {
  Plugin a(QV_X11_TEST_PLUGIN, display);
  Plugin b(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(a.openEditor(0, 0));
  ASSERT_TRUE(b.openEditor(0, 300));
  idleFor(a, 100);
  idleFor(b, 100);
  for (Plugin* p : {&a, &b}) {
    const std::vector<uint32_t> px = display.readPixels(p->hostWindow(), kEditorWidth, kEditorHeight);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(0xDBD5CCu, px[5 * kEditorWidth + 5]);
  }
  input.moveTo(kProbeLeft + 10, kProbeTop + 10);
  input.click(1);
  idleFor(a, 30);
  input.moveTo(kProbeLeft + 200, 300 + kProbeTop + 10);
  input.click(3);
  idleFor(b, 30);
  EXPECT_EQ("down 0x2\ndown 0x8\n", moduleLog());
  a.closeEditor();
  // The other editor goes on alone.
  input.moveTo(kProbeLeft + 10, 300 + kProbeTop + 10);
  input.click(1);
  idleFor(b, 30);
  EXPECT_EQ("down 0x2\ndown 0x8\ndown 0x2\n", moduleLog());
  b.closeEditor();
}

// Destroying a window destroys its children on the server too, so the editor's window vanishes
// without the plug-in having asked for it. The idles let it learn of that, and the close then has
// to cope with a window that no longer exists.
TEST_F(X11BackEnd, ParentDestroyedBeforeCloseEndsCleanly) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 50);
  plugin.destroyHostWindow();
  idleFor(plugin, 50);
  // Sent as a bare dispatch, since the host window is already gone.
  plugin.dispatch(effEditClose);
  // And the editor opens again afterwards.
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  const std::vector<uint32_t> px = display.readPixels(plugin.hostWindow(), kEditorWidth, kEditorHeight);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(0xDBD5CCu, px[5 * kEditorWidth + 5]);
  plugin.closeEditor();
}

TEST_F(X11BackEnd, AParentThatIsNoWindowOrAMissingDisplayFailsTheOpenCleanly) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  EXPECT_EQ(0, plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{0x1FFFFF00})));
  // The close is sent even after a refused open, as a host might do, and must do no harm.
  plugin.dispatch(effEditClose);
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", ":97", 1);
  const xcb_window_t host = display.createWindow(0, 0, 50, 50, "host");
  EXPECT_EQ(0, plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{host})));
  plugin.dispatch(effEditClose);
  // Put back before the last open, which shows that the two failed attempts leave the back end
  // usable.
  setenv("DISPLAY", saved.c_str(), 1);
  display.destroyWindow(host);
  ASSERT_TRUE(plugin.openEditor());
  plugin.closeEditor();
}

// Ends the test binary when a step does not come back within its time: an
// open that hangs in the connection would otherwise hold the whole run.
class Watchdog {
 public:
  // A helper thread sleeps on the condition variable until the destructor sets finished_ or the
  // time is up. The predicate also covers a destructor that ran before the wait began, and
  // wake-ups without a cause.
  Watchdog(int seconds, std::string what) : thread_([this, seconds, what] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
        std::fprintf(stderr, "FAILED: %s did not return within %d s\n", what.c_str(), seconds);
        // Leaves at once, without destructors or exit handlers. The watched call is still stuck in
        // another thread, so an orderly end could hang as well.
        std::_Exit(1);
      }
    }) {}
  ~Watchdog() {
    {
      // The flag is set under the lock so that the helper cannot check it, miss the change and
      // then go to sleep past the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  // Declared last on purpose. Members are initialised in the order of declaration, and the thread
  // uses the mutex, the condition variable and the flag as soon as it starts.
  std::thread thread_;
};

// effEditOpen with DISPLAY set to display (null: unset) for the moment; the
// answer and the milliseconds it took.
std::pair<VstIntPtr, long> openWith(Plugin& plugin, const char* display, void* parent) {
  // DISPLAY has to be set on entry. It is put back before returning, so a test can call this again
  // and again with different values.
  const std::string saved = std::getenv("DISPLAY");
  if (display)
    setenv("DISPLAY", display, 1);
  else
    unsetenv("DISPLAY");
  const auto start = std::chrono::steady_clock::now();
  VstIntPtr answer;
  {
    // The inner block ends the watch as soon as the open returns. Its 20 s lie far above the 2 s
    // that the tests allow, so a slow open shows up as a failed expectation and just a hang ends
    // the whole binary.
    Watchdog watchdog(20, std::string("effEditOpen with DISPLAY ") + (display ? display : "unset"));
    answer = plugin.dispatch(effEditOpen, 0, 0, parent);
  }
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  // Sent whatever the answer was, so that the next call starts from a closed editor. It comes
  // after the time is taken and does not count towards it.
  plugin.dispatch(effEditClose);
  setenv("DISPLAY", saved.c_str(), 1);
  return {answer, ms};
}

// A display number whose local socket name is free.
int freeDisplayNumber() {
  // A number is free if neither the socket file nor the abstract socket name is in use. The file
  // is checked with stat, the abstract name by binding to it for a moment. If all of 700 to 799
  // are taken, the answer is -1.
  for (int n = 700; n < 800; ++n) {
    struct stat st;
    const std::string file = "/tmp/.X11-unix/X" + std::to_string(n);
    if (stat(file.c_str(), &st) == 0) continue;
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The first byte of sun_path stays 0, which on Linux marks an abstract name. Such a name is as
    // long as the address length says, so that length must be exact: for "/tmp/.X11-unix/X700" it
    // is the offset of sun_path plus 1 plus 19.
    std::memcpy(a.sun_path + 1, file.data(), file.size());
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + file.size())) == 0;
    // An abstract name goes away with its socket, so nothing has to be removed and the caller can
    // bind to it.
    close(fd);
    if (free) return n;
  }
  return -1;
}

TEST_F(X11BackEnd, AHandleThatIsNoWindowOrNoDisplayAnswersZero) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  const xcb_window_t host = display.createWindow(0, 0, 50, 50, "host");
  // Has to outlive the table below, which keeps pointers into this string.
  const std::string real = std::getenv("DISPLAY");
  // Each case is either a bad parent on the real display or a real window on a display that cannot
  // be reached. All must be refused in under 2 s. The value with all bits set is wider than a
  // 32-bit window id on a 64-bit build.
  struct Case {
    const char* what;
    void* parent;
    const char* display;
  } const cases[] = {
      {"0x20000000", reinterpret_cast<void*>(uintptr_t{0x20000000}), real.c_str()},
      {"0xffffffff", reinterpret_cast<void*>(uintptr_t{0xffffffff}), real.c_str()},
      {"(void*)-1", reinterpret_cast<void*>(~uintptr_t{0}), real.c_str()},
      {"an id of no window", reinterpret_cast<void*>(uintptr_t{0x1FFFFF00}), real.c_str()},
      {"a window with DISPLAY unset", reinterpret_cast<void*>(uintptr_t{host}), nullptr},
      {"a window with an empty DISPLAY", reinterpret_cast<void*>(uintptr_t{host}), ""},
      {"a window with DISPLAY of no server", reinterpret_cast<void*>(uintptr_t{host}), ":97"},
  };
  for (const Case& c : cases) {
    const auto result = openWith(plugin, c.display, c.parent);
    EXPECT_EQ(0, result.first) << c.what;
    EXPECT_LT(result.second, 2000) << c.what;
  }
  // Checks that no refused open got as far as putting a child into the real window.
  EXPECT_EQ(0u, display.countDescendants(host)) << "no window was left behind";
  display.destroyWindow(host);
  ASSERT_TRUE(plugin.openEditor());
  plugin.closeEditor();
}

// Tries two kinds of silence: a bare listening socket, and a real server that has been stopped. In
// both the connection itself succeeds and the answer to the setup never comes, so the back end
// needs a time limit of its own to get out.
TEST_F(X11BackEnd, AServerThatNeverAnswersFailsTheOpenWithinTwoSeconds) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  const xcb_window_t host = display.createWindow(0, 0, 50, 50, "host");
  void* parent = reinterpret_cast<void*>(uintptr_t{host});

  // A socket that takes connections and never says a word.
  const int number = freeDisplayNumber();
  ASSERT_GE(number, 0);
  const std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, file.data(), file.size());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a),
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + file.size())));
  // accept is never called. The kernel completes connections to a listening socket by itself, up
  // to the backlog, so the client gets through and then waits.
  ASSERT_EQ(0, listen(listener, 8));
  const std::string silent = ":" + std::to_string(number);
  // The second round shows that the first failure left nothing behind that makes the next attempt
  // hang or succeed.
  for (int round = 0; round < 2; ++round) {
    const auto result = openWith(plugin, silent.c_str(), parent);
    EXPECT_EQ(0, result.first);
    EXPECT_LE(result.second, 2000);
  }
  close(listener);

  // A server that stopped: its socket still takes connections.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const pid_t xvfb = fork();
  ASSERT_GE(xvfb, 0);
  if (xvfb == 0) {
    close(fds[0]);
    // Xvfb picks a free display number itself and writes it to the descriptor named by -displayfd,
    // here 3. That is how the parent learns the number.
    dup2(fds[1], 3);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24", nullptr);
    // Reached if Xvfb could not be started. _exit keeps the child from running the exit handlers
    // it inherited from the test binary.
    _exit(127);
  }
  // The parent's copy of the write end must be closed. Otherwise the read below would not see the
  // end of the pipe when the child dies without writing, and would wait for good.
  close(fds[1]);
  char text[16] = {};
  ssize_t got = 0;
  // The number may arrive in pieces, so reading goes on until a newline, the end of the pipe or a
  // full buffer. One byte less than the buffer is read, so the text stays null-terminated, and
  // atoi stops at the newline: "5\n" becomes ":5".
  while (got < static_cast<ssize_t>(sizeof text - 1)) {
    const ssize_t r = read(fds[0], text + got, sizeof text - 1 - got);
    if (r <= 0 || std::strchr(text, '\n')) break;
    got += r;
  }
  close(fds[0]);
  const std::string stopped = std::string(":") + std::to_string(std::atoi(text));
  ASSERT_GT(std::strlen(text), 0u) << "the second Xvfb did not start";
  // A stopped process answers nothing, but the kernel still takes connections on its listening
  // socket.
  kill(xvfb, SIGSTOP);
  const auto result = openWith(plugin, stopped.c_str(), parent);
  EXPECT_EQ(0, result.first);
  EXPECT_LE(result.second, 2000);
  // Continued first, because a stopped process does not act on SIGTERM until it runs again, and
  // waitpid would wait for it.
  kill(xvfb, SIGCONT);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  display.destroyWindow(host);
  ASSERT_TRUE(plugin.openEditor()) << "the real display still serves";
  plugin.closeEditor();
}

// Top-level windows transient for host, and whether each is mapped.
std::vector<std::pair<xcb_window_t, bool>> panelsOf(Display& d, xcb_window_t host) {
  // Looks at the direct children of the root window, mapped or not. A window that a window manager
  // has put into a frame of its own is therefore not found. If the tree cannot be read, the list
  // is empty.
  std::vector<std::pair<xcb_window_t, bool>> panels;
  xcb_connection_t* c = d.connection();
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, d.screen()->root), nullptr);
  if (!tree) return panels;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    const xcb_window_t w = xcb_query_tree_children(tree)[i];
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // The property holds one window id, thus 4 bytes. A window without the property, or one with
    // another type, gives a length of 0. A window that vanished since the tree was read gives no
    // reply and is passed over.
    const bool transient = p && xcb_get_property_value_length(p) == 4 &&
                           *static_cast<xcb_window_t*>(xcb_get_property_value(p)) == host;
    std::free(p);
    if (!transient) continue;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    // Viewable means that the window and all its ancestors are mapped.
    panels.emplace_back(w, a && a->map_state == XCB_MAP_STATE_VIEWABLE);
    std::free(a);
  }
  std::free(tree);
  return panels;
}

std::string titleOf(Display& d, xcb_window_t w) {
  xcb_connection_t* c = d.connection();
  const char name[] = "_NET_WM_NAME";
  // The 1 asks for the atom only if it already exists, so this query does not create it on the
  // server.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
  std::string title;
  if (atom) {
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom->atom, XCB_ATOM_ANY, 0, 256), nullptr);
    // The value is not null-terminated, so the length comes from the reply. The 256 in the request
    // counts units of 4 bytes, so up to 1024 bytes of title are read.
    if (p) title.assign(static_cast<char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
    std::free(p);
    std::free(atom);
  }
  return title;
}

TEST_F(X11BackEnd, AFloatingPanelIsATopLevelWindowTransientForTheHostWindow) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 50);
  auto panels = panelsOf(display, plugin.hostWindow());
  ASSERT_EQ(1u, panels.size()) << "made with the editor's window";
  EXPECT_FALSE(panels[0].second) << "and hidden";
  at(kProbeLeft + 10, kProbeTop + 10);
  input.click(1);
  input.click(1);
  // The double-click on the probe shows the panel. at(0) throws if the panel has gone from the
  // list, which fails the test instead of reading past the end.
  EXPECT_TRUE(idleUntil(plugin, [&] { return panelsOf(display, plugin.hostWindow()).at(0).second; }));
  idleFor(plugin, 50);
  const xcb_window_t panel = panels[0].first;
  EXPECT_EQ("Test Panel \xC3\xA9", titleOf(display, panel));
  const std::vector<uint32_t> px = display.readPixels(panel, kPanelWidth, kPanelHeight);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(0x783C1Eu, px[10 * kPanelWidth + 10]);
  // The last pixel of the last row, so the panel is painted over its full size.
  EXPECT_EQ(0x783C1Eu, px[(kPanelHeight - 1) * kPanelWidth + kPanelWidth - 1]);

  // The window manager's close request reaches the panel, which hides.
  xcb_connection_t* c = display.connection();
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = panel;
  message.type = display.atom("WM_PROTOCOLS");
  message.data.data32[0] = display.atom("WM_DELETE_WINDOW");
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is how a window manager's close request arrives too.
  xcb_send_event(c, 0, panel, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  display.sync();
  EXPECT_TRUE(idleUntil(plugin, [&] { return !panelsOf(display, plugin.hostWindow()).at(0).second; }));
  EXPECT_NE(std::string::npos, moduleLog().find("panel close request\n"));
  // Kept before the close, because the panels are looked up by this id afterwards.
  const xcb_window_t host = plugin.hostWindow();
  plugin.dispatch(effEditClose);
  EXPECT_TRUE(panelsOf(display, host).empty()) << "gone with the editor's window";
  plugin.closeEditor();
}

TEST_F(X11BackEnd, AFileChoiceRunsTheDialogProgramWhileTheEditorKeepsDrawing) {
  qvtest::TemporaryFolder bin("qv_x11_dialog");
  {
    // The block closes the file before it is made executable and run; a script that is still open
    // for writing may fail to start.
    std::ofstream s(bin.path() + "/zenity");
    s << "#!/bin/sh\nsleep 1\nprintf '%s\\n' '/presets/Hall \xC3\xA9.fxp'\n";
  }
  chmod((bin.path() + "/zenity").c_str(), 0755);
  const std::string savedPath = std::getenv("PATH");
  // The folder goes to the front of PATH, so its zenity is found before an installed one, while sh
  // and sleep are still found behind it.
  setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor(0, 0));
  idleFor(plugin, 50);
  uint32_t duringDialog = 0;
  // The script runs for 1 s from the click. The window is hidden and shown after about 300 ms and
  // read at about 500 ms, well inside that second. The last wait takes the steps to about 1.5 s,
  // so the answer arrives while the plug-in is still being idled.
  withHands(plugin, [&](Display& d, XTestDriver& hands) {
    hands.moveTo(kProbeLeft + 10, kProbeTop + 10);
    // Control with button 2 on the probe asks for a file; it logs "down 0x24" first.
    hands.keyDown(XKB_KEY_Control_L);
    hands.click(2);
    hands.keyUp(XKB_KEY_Control_L);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The host window loses its content (unmapped and mapped again) while
    // the dialog is up: the editor draws it again meanwhile.
    xcb_unmap_window(d.connection(), plugin.hostWindow());
    xcb_map_window(d.connection(), plugin.hostWindow());
    d.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<uint32_t> px = d.readPixels(plugin.hostWindow(), kEditorWidth, kEditorHeight);
    if (!px.empty()) duringDialog = px[5 * kEditorWidth + 5];
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // past the dialog's end
  });
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(0xDBD5CCu, duringDialog);
  EXPECT_EQ("down 0x24\nchose /presets/Hall \xC3\xA9.fxp\n", moduleLog());
  plugin.closeEditor();
}

TEST_F(X11BackEnd, TheAudioThreadDoesNotAllocateWhileTheEditorIdles) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  std::atomic<bool> stop{false};
  // Starts at 1, so the test fails if the audio thread does not get to store its count.
  size_t allocations = 1;
  std::thread audio([&] {
    std::vector<float> l(64, 0.5f), r(64, 0.5f), ol(64), orr(64);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    // Created after the buffers, so their allocations are not counted.
    qvtest::ScopedAllocationCounter counter;
    while (!stop) plugin.effect()->processReplacing(plugin.effect(), in, out, 64);
    allocations = counter.count();
  });
  // Moves the pointer while idling, so that the editor has events to handle and does not just sit
  // still.
  for (int i = 0; i < 10; ++i) {
    at(kProbeLeft + 10 + i * 10, kProbeTop + 10);
    idleFor(plugin, 20);
  }
  stop = true;
  // The join comes before allocations is read, as the audio thread writes it without a lock.
  audio.join();
  EXPECT_EQ(0u, allocations);
  plugin.closeEditor();
}

}  // namespace

namespace {

// A stand-in dialog program on PATH for one test: it writes its process id
// and its arguments into files of the folder, waits `seconds`, prints
// answer and exits with status.
class StandInDialog {
 public:
  // Writes a small shell script under the given name and puts its folder first on PATH. The answer
  // and the folder's path stand in single quotes in the script, so neither may contain one. The
  // arguments file is overwritten by each run, so it shows those of the latest run alone.
  StandInDialog(const std::string& name, const std::string& answer, int status, double seconds)
      : bin_("qv_x11_standin"), savedPath_(std::getenv("PATH")) {
    {
      std::ofstream s(bin_.path() + "/" + name);
      s << "#!/bin/sh\necho $$ > '" << bin_.path() << "/pid'\nprintf '%s\\n' \"$@\" > '" << bin_.path()
        << "/args'\nsleep " << seconds << "\nprintf '%s\\n' '" << answer << "'\nexit " << status << "\n";
    }
    chmod((bin_.path() + "/" + name).c_str(), 0755);
    setenv("PATH", (bin_.path() + ":" + savedPath_).c_str(), 1);
  }
  // Runs before the members are destroyed, so PATH stops naming the folder before the folder goes.
  ~StandInDialog() { setenv("PATH", savedPath_.c_str(), 1); }
  // Answers 0 until the script has started and written its id, so a value above 0 tells that the
  // program is running or has run.
  int pid() const {
    std::ifstream s(bin_.path() + "/pid");
    int p = 0;
    s >> p;
    return p;
  }
  std::string arguments() const {
    std::ifstream s(bin_.path() + "/args");
    return std::string(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
  }

 private:
  qvtest::TemporaryFolder bin_;
  std::string savedPath_;
};

// PATH without any dialog program for one test.
class NoDialogProgram {
 public:
  NoDialogProgram() : empty_("qv_x11_nodialog"), savedPath_(std::getenv("PATH")) {
    // PATH names just this empty folder, so no program is found by its name while the object
    // lives.
    setenv("PATH", empty_.path().c_str(), 1);
  }
  ~NoDialogProgram() { setenv("PATH", savedPath_.c_str(), 1); }

 private:
  qvtest::TemporaryFolder empty_;
  std::string savedPath_;
};

// The longest of the host's effEditIdle calls while it idles for ms.
std::chrono::steady_clock::duration longestIdle(Plugin& plugin, int ms, const std::function<void()>& meanwhile = {}) {
  // Times just the plug-in's idle call. The meanwhile callback and the 10 ms pause lie outside the
  // measured part, so they do not lengthen the result.
  std::chrono::steady_clock::duration longest{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    const auto start = std::chrono::steady_clock::now();
    plugin.idle(1, 0);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    if (meanwhile) meanwhile();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return longest;
}

long long toMs(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Signal 0 sends nothing and just asks whether the process exists. A child that has ended but has
// not been waited for still exists, so true also means that it was reaped. The check for pid > 0
// matters because kill takes 0 and negative numbers as process groups.
bool processGone(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// The mapped message window transient for host (titled title), or 0.
xcb_window_t messageWindow(Display& d, xcb_window_t host, const std::string& title) {
  // Skips hidden windows, so the editor's panel, which exists from the start and is transient for
  // the same host, is not mistaken for a message.
  for (const auto& w : panelsOf(d, host))
    if (w.second && titleOf(d, w.first) == title) return w.first;
  return 0;
}

}  // namespace

// The host's thread is never held: a menu held open for 10 s and a dialog
// program that takes 10 s leave every effEditIdle short, and the host's
// idle goes on all the while. (The longest idle is printed: its figure
// belongs to the benchmarks; the bound here only tells a held thread.)
TEST_F(X11BackEnd, AMenuOrADialogHeldOpenTenSecondsNeverHoldsTheHostsIdle) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  at(kMenuLeft + 20, kMenuTop + 10);
  // Clicked from the test's own thread, without withHands: the idle calls return while the menu is
  // open, so one thread can both drive the input and play the host.
  input.click(1);
  ASSERT_TRUE(idleUntil(plugin, [&] { return display.overrideRedirectWindows().size() == 1; }));
  const auto menuLongest = longestIdle(plugin, 10000);
  EXPECT_EQ(1u, display.overrideRedirectWindows().size()) << "still open after 10 s";
  input.key(XKB_KEY_Escape);
  EXPECT_TRUE(idleUntil(plugin, [&] { return display.overrideRedirectWindows().empty(); }));

  StandInDialog zenity("zenity", "/presets/Slow.fxp", 0, 10);
  at(kProbeLeft + 10, kProbeTop + 10);
  input.keyDown(XKB_KEY_Control_L);
  input.click(2);
  input.keyUp(XKB_KEY_Control_L);
  // Half a second more than the script sleeps, so the measurement covers the end of the dialog
  // too.
  const auto dialogLongest = longestIdle(plugin, 10500, [] {});
  EXPECT_TRUE(idleUntil(plugin, [&] { return moduleLog().find("chose") != std::string::npos; }, 3000));
  std::printf("longest effEditIdle: %lld ms with a menu open 10 s, %lld ms with a dialog out 10 s\n",
              toMs(menuLongest), toMs(dialogLongest));
  // A thread held by the menu or the dialog would show up as about 10000 ms, so the bound can be
  // generous and still tell the two apart on a slow machine.
  EXPECT_LT(toMs(menuLongest), 1000);
  EXPECT_LT(toMs(dialogLongest), 1000);
  EXPECT_NE(std::string::npos, moduleLog().find("chose /presets/Slow.fxp\n"));
  plugin.closeEditor();
}

TEST_F(X11BackEnd, ASecondDialogIsRefusedAndClosingTheEditorEndsTheProgramWithoutALateAnswer) {
  StandInDialog zenity("zenity", "/presets/Late.fxp", 0, 5);
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  auto chooseFile = [&] {
    at(kProbeLeft + 10, kProbeTop + 10);
    input.keyDown(XKB_KEY_Control_L);
    input.click(2);
    input.keyUp(XKB_KEY_Control_L);
  };
  chooseFile();
  // Waits until the program really runs, so that the second request meets a dialog that is out.
  ASSERT_TRUE(idleUntil(plugin, [&] { return zenity.pid() > 0; }));
  // The editor takes no input while its dialog is out: the second press
  // never reaches the probe.
  chooseFile();
  idleFor(plugin, 200);
  EXPECT_EQ("down 0x24\n", moduleLog());
  const int pid = zenity.pid();
  EXPECT_FALSE(processGone(pid));
  plugin.dispatch(effEditClose);
  // Checked straight after the close with no idle between, so the close itself has to end the
  // program and wait for it.
  EXPECT_TRUE(processGone(pid)) << "the dialog program ends with the editor";
  // Further idles give a late answer its chance to arrive before the log is compared again.
  plugin.idle(20, 10);
  EXPECT_EQ("down 0x24\n", moduleLog()) << "no answer reaches the closed editor";
  plugin.closeEditor();
}

// Without zenity or kdialog the question is the back end's own window:
// transient for the host window, OK by a click, Cancel by Escape, answered
// on a later idle while the host idles on.
TEST_F(X11BackEnd, WithoutADialogProgramTheQuestionIsTheToolkitsOwnWindow) {
  NoDialogProgram none;
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor(0, 0));
  idleFor(plugin, 100);
  // Shift and Control with button 2 on the probe ask the question, logged as "down 0x34".
  auto ask = [&] {
    idleFor(plugin, 450);  // never a double-click with the press before
    at(kProbeLeft + 10, kProbeTop + 10);
    input.keyDown(XKB_KEY_Shift_L);
    input.keyDown(XKB_KEY_Control_L);
    input.click(2);
    input.keyUp(XKB_KEY_Control_L);
    input.keyUp(XKB_KEY_Shift_L);
  };
  const std::string title = "Replace Preset";
  xcb_window_t window = 0;
  ask();
  ASSERT_TRUE(idleUntil(plugin, [&] { return (window = messageWindow(display, plugin.hostWindow(), title)) != 0; }))
      << moduleLog() << [&] {
           // Evaluated on failure alone: lists each panel with its id, whether it is shown, and
           // its title.
           std::string all;
           for (const auto& w : panelsOf(display, plugin.hostWindow()))
             all += std::to_string(w.first) + (w.second ? " shown " : " hidden ") + titleOf(display, w.first) + "\n";
           return all;
         }();
  idleFor(plugin, 100);
  xcb_get_geometry_reply_t* g =
      xcb_get_geometry_reply(display.connection(), xcb_get_geometry(display.connection(), window), nullptr);
  ASSERT_TRUE(g);
  const int width = g->width, height = g->height;
  std::free(g);
  const std::vector<uint32_t> px = display.readPixels(window, width, height);
  ASSERT_EQ(size_t(width) * height, px.size());
  // QV_X11_MESSAGE_SNAPSHOT names a PNG file that shows the window.
  if (const char* snapshot = std::getenv("QV_X11_MESSAGE_SNAPSHOT")) Display::writePNG(px, width, height, snapshot);
  EXPECT_EQ(0x282320u, px[size_t(height / 3) * width + width - 6]) << "the main page's dark background";
  // The same pixels as drawn for a look at it.
  _cairo_surface* image = VSTGUI::X11::DrawMessageWindowImage(title, "\"Hall.fxp\" exists already. Replace it?", true);
  ASSERT_EQ(width, cairo_image_surface_get_width(image));
  ASSERT_EQ(height, cairo_image_surface_get_height(image));
  // cairo's stride is in bytes and may be more than the width needs, so it is divided by 4 to step
  // through rows of 32-bit pixels. The top byte is masked off before the comparison.
  const uint32_t okPixel = reinterpret_cast<const uint32_t*>(
      cairo_image_surface_get_data(image))[size_t(height - 20) * (cairo_image_surface_get_stride(image) / 4) + width - 20];
  cairo_surface_destroy(image);
  EXPECT_EQ(okPixel & 0xFFFFFF, px[size_t(height - 20) * width + width - 20]);
  EXPECT_EQ("down 0x34\n", moduleLog()) << "not answered yet";

  // A click on OK (the right-hand button at the bottom).
  xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
      display.connection(), xcb_translate_coordinates(display.connection(), window, display.screen()->root, 0, 0),
      nullptr);
  ASSERT_TRUE(t);
  const int wx = t->dst_x, wy = t->dst_y;
  std::free(t);
  // 54 pixels in from the right edge and 28 up from the bottom, which falls inside the button.
  input.moveTo(wx + width - 16 - 38, wy + height - 16 - 12);
  input.click(1);
  EXPECT_TRUE(idleUntil(plugin, [&] { return moduleLog().find("answer") != std::string::npos; }));
  EXPECT_EQ("down 0x34\nanswer OK\n", moduleLog());
  EXPECT_TRUE(idleUntil(plugin, [&] { return messageWindow(display, plugin.hostWindow(), title) == 0; }));

  // Escape answers Cancel, Return answers OK.
  for (const auto& keyAndAnswer : {std::make_pair(XKB_KEY_Escape, "Cancel"), std::make_pair(XKB_KEY_Return, "OK")}) {
    // Cleared for each round, so that the wait for "answer" is not met by the line from the round
    // before.
    clearModuleLog();
    ask();
    ASSERT_TRUE(idleUntil(plugin, [&] { return messageWindow(display, plugin.hostWindow(), title) != 0; }))
        << moduleLog();
    idleFor(plugin, 100);
    input.key(keyAndAnswer.first);
    EXPECT_TRUE(idleUntil(plugin, [&] { return moduleLog().find("answer") != std::string::npos; }));
    EXPECT_EQ(std::string("down 0x34\nanswer ") + keyAndAnswer.second + "\n", moduleLog());
  }

  // Closed with the editor, unanswered.
  clearModuleLog();
  ask();
  ASSERT_TRUE(idleUntil(plugin, [&] { return messageWindow(display, plugin.hostWindow(), title) != 0; }))
      << moduleLog();
  const xcb_window_t host = plugin.hostWindow();
  plugin.dispatch(effEditClose);
  EXPECT_TRUE(panelsOf(display, host).empty());
  plugin.idle(10, 10);
  // Just the press is logged: closing the editor drops the question without answering it.
  EXPECT_EQ("down 0x34\n", moduleLog());
  plugin.closeEditor();
}

// A host that hides the editor's window (Ardour does on closing a plug-in
// window) takes its menu and its panel along; the panel comes back with it.
TEST_F(X11BackEnd, HidingTheHostWindowClosesTheMenuAndHidesThePanelUntilItReturns) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 100);
  at(kMenuLeft + 20, kMenuTop + 10);
  input.click(1);
  ASSERT_TRUE(idleUntil(plugin, [&] { return display.overrideRedirectWindows().size() == 1; }));
  xcb_unmap_window(display.connection(), plugin.hostWindow());
  display.sync();
  // The host window is unmapped from outside, so the back end has to notice it during an idle and
  // close the menu itself.
  EXPECT_TRUE(idleUntil(plugin, [&] { return display.overrideRedirectWindows().empty(); }));
  EXPECT_EQ("", moduleLog()) << "closed without a choice";
  xcb_map_window(display.connection(), plugin.hostWindow());
  display.sync();
  idleFor(plugin, 100);

  at(kProbeLeft + 10, kProbeTop + 10);
  input.click(1);
  input.click(1);
  auto panelShown = [&] { return panelsOf(display, plugin.hostWindow()).at(0).second; };
  ASSERT_TRUE(idleUntil(plugin, panelShown));
  xcb_unmap_window(display.connection(), plugin.hostWindow());
  display.sync();
  // The panel still exists and stays in the list; it is just no longer viewable. After the host
  // window is mapped again it must return without another click.
  EXPECT_TRUE(idleUntil(plugin, [&] { return !panelShown(); })) << "hidden with the editor";
  xcb_map_window(display.connection(), plugin.hostWindow());
  display.sync();
  EXPECT_TRUE(idleUntil(plugin, panelShown)) << "and back with it";
  plugin.closeEditor();
}

// Alerts raised on a host thread while the editor idles are shown one after
// the other in the editor's window, a repeat of a waiting one once; the
// raising thread never waits. Without an editor window they are refused
// (the deliverable then keeps them).
TEST_F(X11BackEnd, AlertsFromAHostThreadAreShownInTurnWithoutWaiting) {
  StandInDialog zenity("zenity", "", 0, 0.2);
  // Loads the module or adds a reference to it, and so keeps the function pointer valid. It is
  // released after the inner block, when the Plugin is gone.
  void* module = dlopen(QV_X11_TEST_PLUGIN, RTLD_NOW);
  ASSERT_TRUE(module);
  auto present = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(module, "qvX11TestPresentAlert"));
  ASSERT_TRUE(present);
  {
    Plugin plugin(QV_X11_TEST_PLUGIN, display);
    EXPECT_EQ(0, present("Header", "no window"));
    ASSERT_TRUE(plugin.openEditor());
    std::atomic<long long> longestCall{0};
    std::thread host([&] {
      for (const char* m : {"first", "second", "first"}) {
        const auto start = std::chrono::steady_clock::now();
        present("Header", m);
        // Just this thread writes the value, so the separate read and store do not conflict. The
        // test reads it after the join.
        longestCall = std::max<long long>(longestCall, toMs(std::chrono::steady_clock::now() - start));
      }
    });
    host.join();  // all three raised before the editor's next idle
    // The script overwrites its arguments on each run, so this text appears once the second alert
    // is being shown.
    EXPECT_TRUE(idleUntil(plugin, [&] { return zenity.arguments().find("--text=second") != std::string::npos; }));
    // One dialog takes 200 ms, so a call that waited for it would go over this bound.
    EXPECT_LT(longestCall.load(), 100);
    idleFor(plugin, 600);
    // After 600 ms a third dialog would have started and replaced the arguments with "first".
    // Finding "second" still there shows that the repeat was dropped.
    EXPECT_NE(std::string::npos, zenity.arguments().find("--text=second")) << "shown last";
    plugin.closeEditor();
  }
  dlclose(module);
}

// Under a reparenting window manager the root's child is the manager's
// frame: the panel is transient for the host's own top-level window inside
// it (the one marked WM_STATE), also when the host moved it there after the
// editor opened.
TEST_F(X11BackEnd, UnderAReparentingWindowManagerThePanelIsTransientForTheManagedWindow) {
  Plugin plugin(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(plugin.openEditor());
  idleFor(plugin, 50);
  xcb_connection_t* c = display.connection();
  const xcb_window_t host = plugin.hostWindow();
  // The test plays the window manager: it makes a frame on the root and moves the host window into
  // it after the editor has opened.
  const xcb_window_t managerFrame = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, managerFrame, display.screen()->root, 0, 0, kEditorWidth + 10,
                    kEditorHeight + 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, managerFrame);
  xcb_reparent_window(c, host, managerFrame, 0, 0);
  const uint32_t state[2] = {1, 0};  // NormalState, no icon
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, host, display.atom("WM_STATE"), display.atom("WM_STATE"), 32, 2,
                      state);
  display.sync();
  idleFor(plugin, 50);
  at(kProbeLeft + 10, kProbeTop + 10);
  input.click(1);
  input.click(1);
  // panelsOf looks through the root's children, so this also shows that the panel itself stayed a
  // top-level window and was not moved into the frame.
  EXPECT_TRUE(idleUntil(plugin, [&] {
    const auto panels = panelsOf(display, host);
    return panels.size() == 1 && panels[0].second;
  })) << "shown, transient for the host's window";
  EXPECT_TRUE(panelsOf(display, managerFrame).empty()) << "not for the manager's frame";
  plugin.closeEditor();
  // Destroyed after the editor has closed, since destroying a window takes the windows inside it
  // along.
  xcb_destroy_window(c, managerFrame);
  display.sync();
}

// With two editors open, a question belongs to the editor that asked it:
// transient for its host window, that editor alone waiting for it.
TEST_F(X11BackEnd, AQuestionBelongsToTheEditorThatAskedIt) {
  NoDialogProgram none;
  Plugin first(QV_X11_TEST_PLUGIN, display), second(QV_X11_TEST_PLUGIN, display);
  ASSERT_TRUE(first.openEditor(0, 0));
  ASSERT_TRUE(second.openEditor(0, 400));  // opened last
  // Each instance gets its own idle calls in turn, as a host with two editors open would give
  // them; idling one alone would leave the other's events waiting.
  auto idleBoth = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      first.idle(1, 5);
      second.idle(1, 5);
    }
  };
  idleBoth(100);
  at(kProbeLeft + 10, kProbeTop + 10);
  input.keyDown(XKB_KEY_Shift_L);
  input.keyDown(XKB_KEY_Control_L);
  input.click(2);
  input.keyUp(XKB_KEY_Control_L);
  input.keyUp(XKB_KEY_Shift_L);
  const std::string title = "Replace Preset";
  // Limits the wait for the question to 3 s; the expectations after the loop then report whether
  // it came.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!messageWindow(display, first.hostWindow(), title) && std::chrono::steady_clock::now() < end) idleBoth(20);
  EXPECT_NE(0u, messageWindow(display, first.hostWindow(), title)) << "the first editor's question";
  EXPECT_EQ(0u, messageWindow(display, second.hostWindow(), title));
  // The other editor still takes input meanwhile.
  input.moveTo(kProbeLeft + 10, 400 + kProbeTop + 10);
  input.click(1);
  idleBoth(200);
  // Searched for instead of compared as a whole, because the log also holds the first editor's
  // press.
  EXPECT_NE(std::string::npos, moduleLog().find("down 0x2\n")) << moduleLog();
  input.key(XKB_KEY_Escape);
  first.closeEditor();
  second.closeEditor();
}
