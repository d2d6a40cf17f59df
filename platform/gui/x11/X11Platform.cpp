/*
 * Connects the toolkit to an X server through xcb: it creates editor frames and floating panels,
 * turns X events into mouse and key calls, and runs menus, file choices, questions and alerts
 * without waiting for their answers. One platform object holds the connection, the window lists
 * and at most one menu and one dialog. A call of turnRunLoop reads events, hands out finished
 * answers, fires timers and then updates the frames. createFrame opens the connection if needed,
 * and it is closed once no frame or panel is left. Handlers may close windows, so windows are
 * looked up again afterwards.
 */
#include <cairo-xcb.h>
#include <cairo.h>
#include <poll.h>
#include <xcb/xcb_cursor.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "CFrame.h"
#include "DesktopDialog.h"
#include "X11Connect.h"
#include "X11Internal.h"

namespace VSTGUI {
namespace X11 {

namespace {

// Built on first use and destroyed when the library is unloaded or the program ends.
X11Platform& thePlatform() {
  static X11Platform platform;
  return platform;
}

// Structure events are included because a DestroyNotify is how dispatch learns that a frame's
// window was taken away.
constexpr uint32_t kFrameEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                  XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                  XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;

// Double-click limits: the second press of the same button this soon and
// this near the first.
constexpr uint32_t kDoubleClickTime = 400;
// In pixels and tested on each axis by itself, so a second press 4 to the right and 4 down still
// counts.
constexpr int kDoubleClickDistance = 4;

// Mod1 is taken as Alt. Lock keys and the other modifiers are left out, so Caps Lock does not
// change what a click means.
int32_t modifiersOf(uint16_t state) {
  int32_t m = 0;
  if (state & XCB_MOD_MASK_SHIFT) m |= kShift;
  if (state & XCB_MOD_MASK_CONTROL) m |= kControl;
  if (state & XCB_MOD_MASK_1) m |= kAlt;
  return m;
}

// X gives the buttons as they were before the event: a press is missing from its own state, while
// a release is still in it. dispatchInput therefore adds the event's own button.
int32_t heldButtonsOf(uint16_t state) {
  int32_t b = 0;
  if (state & XCB_BUTTON_MASK_1) b |= kLButton;
  if (state & XCB_BUTTON_MASK_2) b |= kMButton;
  if (state & XCB_BUTTON_MASK_3) b |= kRButton;
  return b;
}

// X uses 4 to 7 for wheel steps, so the side buttons start at 8. An unknown button gives 0 and
// adds nothing to the button state.
int32_t buttonBit(uint8_t detail) {
  switch (detail) {
    case 1: return kLButton;
    case 2: return kMButton;
    case 3: return kRButton;
    case 8: return kButton4;
    case 9: return kButton5;
    default: return 0;
  }
}

// Null if the screen does not have the visual, which createFrame takes as a parent it cannot use.
xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == id) return v.data;
  return nullptr;
}

}  // namespace

// X leaves the top three bits of its ids zero, so a larger number cannot name a window.
bool IsWindowId(void* parent) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(parent);
  return id != 0 && id <= 0x1FFFFFFFu;
}

// Wider than IsWindowId on purpose: a number such as 0x20000000 passes here and fails there, so
// createFrame refuses it with no frame. A pointer beyond 32 bits, other than all ones, goes to the
// fallback platform instead.
bool IsHostWindowHandle(void* parent) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(parent);
  return id != 0 && (id <= 0xFFFFFFFFu || id == ~uintptr_t{0});
}

// Once active, the platform stays in use whatever the parent is; createFrame sorts out the handles
// for itself.
bool ActivateForParent(void* parent) {
  if (thePlatform().isActive()) return true;
  if (!IsHostWindowHandle(parent)) return false;
  return thePlatform().activate();
}

bool IsActive() { return thePlatform().isActive(); }

IPlatform& GetX11Platform() { return thePlatform(); }

uint32_t GetFrameWindow(CFrame* frame) {
  X11Frame* f = thePlatform().frameOf(frame);
  return f ? f->window() : 0;
}

size_t GetOpenFrameCount() { return thePlatform().frameCount(); }

// Gives 0 both when the dialog could not be started and when it ended with status 0, and 3 for
// another status.
int RunAlertDialog(const std::string& header, const std::string& message) {
  const DialogOutcome outcome = RunDialog(AlertDialogCommands(header, message), nullptr);
  if (!outcome.started) return 0;
  return outcome.status == 0 ? 0 : 3;
}

bool PresentAlert(const std::string& header, const std::string& message) {
  return thePlatform().queueAlert(header, message);
}

// False means that no question was put and the answer will not be called. After true it is called
// later from the run loop, unless the editor closes first. The thread test relies on uiThread_,
// which createFrame and turnRunLoop record.
bool AskQuestion(const std::string& header, const std::string& message, std::function<void(bool ok)> answer) {
  X11Platform& platform = thePlatform();
  if (!platform.isActive() || !platform.onUIThread()) return false;
  return platform.startQuestion(header, message, std::move(answer));
}


// ---------------------------------------------------------------- X11Platform

X11Platform::~X11Platform() {
  // Frames still open at unload belong to a host that never closed them;
  // only the connection is let go. A dialog program still out is ended; a
  // menu still open is left as it is (its entries belong to that host's
  // editor).
  dialog_.reset();
  // Goes before closeConnection, because the window's destructor still sends requests over the
  // connection.
  message_.reset();
  (void)menu_.release();
  frames_.clear();
  floating_.clear();
  closeConnection();
}

// SetPlatform hands back the platform it replaced, so this installs itself first and puts the
// other one back if there was one.
bool X11Platform::activate() {
  IPlatform* previous = SetPlatform(this);
  if (previous && previous != this) {
    // Someone installed a platform of their own: it stays.
    SetPlatform(previous);
    return false;
  }
  return true;
}

bool X11Platform::isActive() const { return &GetPlatform() == this; }

// Called after a window is removed and when createFrame fails. A panel alone keeps the connection
// alive, since its window lives on it. The global platform is reset only if it is still this one.
void X11Platform::deactivateIfUnused() {
  if (!frames_.empty() || !floating_.empty()) return;
  closeConnection();
  runLoop_.dropTimers();
  if (isActive()) SetPlatform(nullptr);
}

// An xcb connection that has failed stays failed, yet the pointer remains set until
// closeConnection. Testing the pointer alone is therefore not enough.
bool X11Platform::connectionUsable() const { return connection_ && !xcb_connection_has_error(connection_); }

bool X11Platform::openConnection() {
  if (connection_) {
    // A working connection is reused; a broken one is taken down completely and opened anew.
    if (connectionUsable()) return true;
    closeConnection();
  }
  // xcb_connect waits without end for a server that never answers.
  if (!DisplayAnswers(kServerAnswerTimeoutMs)) return false;
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  // xcb returns an object even when connecting fails, and that object must be disconnected too,
  // which closeConnection does.
  if (!connection_ || xcb_connection_has_error(connection_)) {
    closeConnection();
    return false;
  }
  // Walks to the screen the display name asks for. If the list ends before that, there is no
  // screen and opening fails.
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
  screen_ = it.rem ? it.data : nullptr;
  if (!screen_) {
    closeConnection();
    return false;
  }
  // Missing keyboard support does not stop the connection. keyState_ then stays null and
  // translateKey reports the modifiers only.
  if (xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection_);
    if (xkbContext_ && device >= 0)
      keymap_ = xkb_x11_keymap_new_from_device(xkbContext_, connection_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) keyState_ = xkb_x11_state_new_from_device(keymap_, connection_, device);
  }
  // Without a cursor context cursorFor yields XCB_NONE, and the window shows its parent's cursor.
  if (xcb_cursor_context_new(connection_, screen_, &cursorContext_) < 0) cursorContext_ = nullptr;
  // The names and the slots below are paired by index, so a new atom has to be added at the same
  // place in both.
  const char* names[] = {"WM_PROTOCOLS",        "WM_DELETE_WINDOW", "_NET_WM_NAME",
                         "UTF8_STRING",         "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WORKAREA",       "WM_STATE",         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_STATE",       "_NET_WM_STATE_MODAL"};
  xcb_atom_t* slots[] = {&atoms_.wmProtocols,     &atoms_.wmDeleteWindow,         &atoms_.netWmName,
                         &atoms_.utf8String,      &atoms_.netWmWindowType,        &atoms_.netWmWindowTypeUtility,
                         &atoms_.netWorkArea,     &atoms_.wmState,                &atoms_.netWmWindowTypeDialog,
                         &atoms_.netWmState,      &atoms_.netWmStateModal};
  constexpr int kAtomCount = sizeof names / sizeof names[0];
  xcb_intern_atom_cookie_t cookies[kAtomCount];
  // All requests go out before the first reply is read, so the eleven atoms cost about one round
  // trip instead of eleven.
  for (int i = 0; i < kAtomCount; ++i)
    cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  for (int i = 0; i < kAtomCount; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
    *slots[i] = r ? r->atom : XCB_NONE;
    std::free(r);
  }
  return true;
}

// Also cleans up after a half-finished openConnection and may be called twice: what is not set is
// skipped, and what is released is set to null.
void X11Platform::closeConnection() {
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkbContext_) xkb_context_unref(xkbContext_);
  keyState_ = nullptr;
  keymap_ = nullptr;
  xkbContext_ = nullptr;
  // Freeing a cursor is a request to the server, so it is left out when the connection has failed.
  if (connection_ && connectionUsable())
    for (auto& c : cursors_)
      if (c.second) xcb_free_cursor(connection_, c.second);
  cursors_.clear();
  if (cursorContext_) xcb_cursor_context_free(cursorContext_);
  cursorContext_ = nullptr;
  // cairo keeps a device per connection: it must end before the connection.
  if (device_) {
    cairo_device_finish(device_);
    cairo_device_destroy(device_);
    device_ = nullptr;
  }
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
  screen_ = nullptr;
}

// Keeps the device of the first surface that has one, with a reference of its own, so it outlives
// that surface until closeConnection finishes it.
void X11Platform::rememberDevice(_cairo_surface* surface) {
  if (device_ || !surface) return;
  cairo_device_t* device = cairo_surface_get_device(surface);
  if (device) device_ = cairo_device_reference(device);
}

// Loads a cursor at its first use and remembers it until the connection closes. A failed load is
// remembered too, as XCB_NONE, and is not tried again.
xcb_cursor_t X11Platform::cursorFor(CCursorType cursor) {
  for (auto& c : cursors_)
    if (c.first == cursor) return c.second;
  // Cursor themes name the same shape differently, so the names are tried in order and the first
  // that loads is taken.
  std::vector<const char*> names;
  switch (cursor) {
    case kCursorWait: names = {"watch", "wait"}; break;
    case kCursorHSize: names = {"sb_h_double_arrow", "ew-resize"}; break;
    case kCursorVSize: names = {"sb_v_double_arrow", "ns-resize"}; break;
    case kCursorSizeAll: names = {"fleur", "move"}; break;
    case kCursorNESWSize: names = {"bottom_left_corner", "nesw-resize"}; break;
    case kCursorNWSESize: names = {"bottom_right_corner", "nwse-resize"}; break;
    case kCursorCopy: names = {"copy", "dnd-copy", "plus"}; break;
    case kCursorNotAllowed: names = {"not-allowed", "crossed_circle", "X_cursor"}; break;
    case kCursorHand: names = {"hand2", "pointer", "hand1"}; break;
    default: names = {"left_ptr", "default"}; break;
  }
  xcb_cursor_t id = XCB_NONE;
  if (cursorContext_)
    for (const char* name : names) {
      id = xcb_cursor_load_cursor(cursorContext_, name);
      if (id != XCB_NONE) break;
    }
  cursors_.emplace_back(cursor, id);
  return id;
}

IPlatformFrame* X11Platform::createFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                         PlatformType type) {
  // Frames of another type or with a parent that is no X handle are the fallback platform's;
  // destroyFrame tells them apart by looking in frames_.
  if (type != kDefaultNative || !IsHostWindowHandle(parent)) return fallback_.createFrame(frame, size, parent, type);
  uiThread_.store(std::this_thread::get_id());
  // A host's handle that cannot be a window, or no display to show one on:
  // no frame (the host is told the editor did not open).
  if (!IsWindowId(parent) || !openConnection()) {
    // The platform may have been activated just for this parent, so a failure with nothing else
    // open takes it out again.
    deactivateIfUnused();
    return nullptr;
  }
  const xcb_window_t parentWindow = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent));
  xcb_generic_error_t* error = nullptr;
  void* reply = nullptr;
  // Waits with a time limit, since the plain xcb reply call would block for as long as the server
  // stalls. No reply leaves geometry null, and the visual test below then refuses the parent.
  WaitForReply(connection_, xcb_get_geometry(connection_, parentWindow).sequence, kServerAnswerTimeoutMs, &reply,
               &error);
  auto* geometry = static_cast<xcb_get_geometry_reply_t*>(reply);
  std::free(error);
  xcb_screen_t* screen = nullptr;
  if (geometry) {
    // The parent may be on another screen than the default one; its root window tells which.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it))
      if (it.data->root == geometry->root) screen = it.data;
    std::free(geometry);
  }
  xcb_visualtype_t* visual = screen ? findVisual(screen, screen->root_visual) : nullptr;
  if (!visual) {  // not a window of this display
    deactivateIfUnused();
    return nullptr;
  }
  // X refuses a size of 0, and its coordinates are signed 16-bit numbers. A width of 0 becomes 1,
  // one of 40000 becomes 32767.
  const uint16_t width = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getWidth())));
  const uint16_t height = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getHeight())));
  const xcb_window_t window = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  const uint32_t values[] = {XCB_NONE, 0, kFrameEvents, screen->default_colormap};
  // The checked form keeps an error for the call below; otherwise it would turn up among the
  // events, after the frame had been handed out.
  const xcb_void_cookie_t made =
      xcb_create_window_checked(connection_, screen->root_depth, window, parentWindow, 0, 0, width, height, 0,
                                XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
  // A reply to a later request settles the check without waiting on it.
  const int synced = WaitForReply(connection_, xcb_get_input_focus(connection_).sequence, kServerAnswerTimeoutMs,
                                  &reply, &error);
  std::free(reply);
  std::free(error);
  error = synced == 1 ? xcb_request_check(connection_, made) : nullptr;
  if (synced != 1 || error) {  // the parent went away or cannot hold a window, or the server stalls
    std::free(error);
    // If the server did not answer in time, it may still create the window later, so a destroy
    // request is queued behind it. After a reported error there is no window to destroy.
    if (synced != 1 && connectionUsable()) xcb_destroy_window(connection_, window);
    deactivateIfUnused();
    return nullptr;
  }
  // Panels, message windows and the work area use this screen from now on, in place of the
  // display's default.
  screen_ = screen;
  // The events this causes are read by pumpEvents, which finds the frame once it is in frames_.
  xcb_map_window(connection_, window);
  auto* platformFrame = new X11Frame(*this, frame, size, window, parentWindow, visual);
  frames_.push_back(platformFrame);
  ++openFrames_;
  const uint32_t cursor = cursorFor(kCursorDefault);
  xcb_change_window_attributes(connection_, window, XCB_CW_CURSOR, &cursor);
  xcb_flush(connection_);
  return platformFrame;
}

void X11Platform::destroyFrame(IPlatformFrame* platformFrame) {
  auto it = std::find(frames_.begin(), frames_.end(), platformFrame);
  if (it == frames_.end()) {
    fallback_.destroyFrame(platformFrame);
    return;
  }
  // Taken off the list before the callbacks below run, so they can no longer find this frame.
  frames_.erase(it);
  --openFrames_;
  // Its menu and dialogs end with it: the program is ended, and no answer
  // reaches an editor that closed.
  X11Frame* frame = static_cast<X11Frame*>(platformFrame);
  // Done while the frame still exists, because its window id is what the menu and the dialogs are
  // matched by.
  endDialogsOf(frame->window());
  delete platformFrame;
  // Comes last, because it may close the connection that ending the dialogs still uses.
  deactivateIfUnused();
}

// Null for no frame and for a frame of the fallback platform, which is how the other methods
// decide who handles a call.
X11Frame* X11Platform::frameOf(CFrame* frame) const {
  if (!frame) return nullptr;
  IPlatformFrame* pf = frame->getPlatformFrame();
  for (X11Frame* f : frames_)
    if (f == pf) return f;
  return nullptr;
}

// Windows are kept as ids across callbacks and looked up here, so a closed frame gives null
// instead of a dangling pointer.
X11Frame* X11Platform::frameOfWindow(xcb_window_t window) const {
  for (X11Frame* f : frames_)
    if (f->window() == window) return f;
  return nullptr;
}

// Fills either the virtual key or the character, not both; the modifiers are set in every case. A
// caller that passes keysymOut gets 0 when there is no keymap.
CKeyCode X11Platform::translateKey(uint8_t keycode, uint16_t state, uint32_t* keysymOut) {
  CKeyCode key;
  key.modifier = static_cast<uint8_t>(modifiersOf(state));
  if (keysymOut) *keysymOut = 0;
  if (!keyState_) return key;
  // The keyboard state is taken whole from the event: the low 8 bits are the modifiers, bits 13
  // and 14 the layout group. A state of 0x2001 means Shift in group 1.
  xkb_state_update_mask(keyState_, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 3);
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyState_, keycode);
  if (keysymOut) *keysymOut = sym;
  switch (sym) {
    case XKB_KEY_BackSpace: key.virt = VKEY_BACK; break;
    // Shift and Tab arrive as a keysym of their own; it becomes the same key, with the shift left
    // in the modifier.
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: key.virt = VKEY_TAB; break;
    case XKB_KEY_Return: key.virt = VKEY_RETURN; break;
    case XKB_KEY_KP_Enter: key.virt = VKEY_ENTER; break;
    case XKB_KEY_Escape: key.virt = VKEY_ESCAPE; break;
    case XKB_KEY_Left: key.virt = VKEY_LEFT; break;
    case XKB_KEY_Up: key.virt = VKEY_UP; break;
    case XKB_KEY_Right: key.virt = VKEY_RIGHT; break;
    case XKB_KEY_Down: key.virt = VKEY_DOWN; break;
    case XKB_KEY_Delete: key.virt = VKEY_DELETE; break;
    default: break;
  }
  if (key.virt == 0) {
    const uint32_t cp = xkb_state_key_get_utf32(keyState_, keycode);
    // Control codes are not characters: Ctrl+A yields 1, which is below 0x20, so the character
    // stays 0.
    if (cp >= 0x20 && cp != 0x7F) key.character = static_cast<int32_t>(cp);
  }
  return key;
}

// ---------------------------------------------------------------- floating windows

namespace {

}  // namespace

IPlatformFloatingWindow* X11Platform::createFloatingWindow(IPlatformFloatingWindowCallback* callback,
                                                           const CRect& size, CFrame* owner) {
  X11Frame* ownerFrame = frameOf(owner);
  if (!ownerFrame) return fallback_.createFloatingWindow(callback, size, owner);
  // A null result creates nothing. An owner whose window is already gone cannot carry a panel.
  if (!callback || !connectionUsable() || ownerFrame->isGone()) return nullptr;
  const uint16_t width = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getWidth())));
  const uint16_t height = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getHeight())));
  const xcb_window_t window = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  // No input is asked for here, since the panel's contents are a frame in a child window of its
  // own, which asks for its events itself.
  const uint32_t values[] = {XCB_NONE, 0, XCB_EVENT_MASK_STRUCTURE_NOTIFY, screen_->default_colormap};
  // A child of the root and not mapped yet: setPosition places it and show brings it up.
  xcb_create_window(connection_, screen_->root_depth, window, screen_->root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
  // The window manager keeps the panel above the host window that holds
  // the editor (set again at each showing: a host may move its window into
  // another after opening the editor), asks before closing it and gives it
  // a tool window's frame.
  const xcb_window_t host = hostTopLevelOf(ownerFrame->window());
  if (host)
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                        1, &host);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_.wmProtocols, XCB_ATOM_ATOM, 32, 1,
                      &atoms_.wmDeleteWindow);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                      &atoms_.netWmWindowTypeUtility);
  static const char wmClass[] = "quenvale-reverb\0Quenvale Reverb";
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof wmClass, wmClass);
  // A fixed size, placed where the panel asks (program-specified position).
  uint32_t hints[18] = {};
  hints[0] = 4 | 16 | 32;  // PPosition, PMinSize, PMaxSize
  hints[5] = hints[7] = width;
  hints[6] = hints[8] = height;
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                      32, 18, hints);
  // The panel keeps the owner's window id, not a pointer, so an owner that has closed is noticed
  // by a failed lookup.
  auto* floating = new X11FloatingWindow(*this, callback, window, size, ownerFrame->window());
  floating_.push_back(floating);
  xcb_flush(connection_);
  return floating;
}

void X11Platform::destroyFloatingWindow(IPlatformFloatingWindow* window) {
  auto it = std::find(floating_.begin(), floating_.end(), window);
  if (it == floating_.end()) {
    fallback_.destroyFloatingWindow(window);
    return;
  }
  // Leaves the list first, so events still queued for its window find no panel.
  floating_.erase(it);
  delete window;
  deactivateIfUnused();
}

// Climbs from the window to the first one that carries WM_STATE, or else to the one just below the
// root. It waits for up to two replies per level, and returns 0 if the connection or a tree query
// fails.
xcb_window_t X11Platform::hostTopLevelOf(xcb_window_t window) {
  if (!connectionUsable()) return 0;
  xcb_connection_t* c = connection_;
  xcb_window_t belowRoot = 0;
  // The limit ends the climb even if the tree changes under it while the host moves windows.
  for (int depth = 0; depth < 64 && window; ++depth) {
    // The window manager marks the top-level windows it manages with
    // WM_STATE; with a reparenting one, the root's child is its own frame.
    if (atoms_.wmState) {
      // Only the presence of the property matters: a type of none means it is not set.
      xcb_get_property_reply_t* p =
          xcb_get_property_reply(c, xcb_get_property(c, 0, window, atoms_.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                                 nullptr);
      const bool managed = p && p->type != XCB_NONE;
      std::free(p);
      if (managed) return window;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) break;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) {
      belowRoot = window;
      break;
    }
    window = parent;
  }
  return belowRoot;
}

// The server calls a window viewable only if its ancestors are mapped too, so a host that hides an
// outer window is noticed here. Costs a round trip.
bool X11Platform::isViewable(xcb_window_t window) {
  if (!connectionUsable() || !window) return false;
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

X11FloatingWindow::X11FloatingWindow(X11Platform& platform, IPlatformFloatingWindowCallback* callback,
                                     xcb_window_t window, const CRect& size, xcb_window_t owner)
    : platform_(platform), callback_(callback), window_(window), owner_(owner), size_(size) {}

// The owner's place in root coordinates, or a default rectangle if the server cannot tell. The
// geometry's own x and y are relative to the parent window, so the corner is translated to the
// root.
CRect X11FloatingWindow::getOwnerRect() const {
  if (!platform_.connectionUsable()) return CRect();
  xcb_connection_t* c = platform_.connection();
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, owner_), nullptr);
  if (!g) return CRect();
  const xcb_window_t root = g->root;
  const int width = g->width, height = g->height;
  std::free(g);
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, owner_, root, 0, 0), nullptr);
  if (!t) return CRect();
  const CRect rect(t->dst_x, t->dst_y, t->dst_x + width, t->dst_y + height);
  std::free(t);
  return rect;
}

// visible_ is what the panel was asked to be, hiddenWithOwner_ that it was unmapped for its
// owner's sake. A shown panel whose owner is hidden is unmapped and flagged; when the owner
// returns, the flag is cleared and the panel mapped again if it is still wanted.
void X11FloatingWindow::followOwner(bool ownerViewable) {
  if (gone_ || !platform_.connectionUsable()) return;
  if (visible_ && !hiddenWithOwner_ && !ownerViewable) {
    hiddenWithOwner_ = true;
    xcb_unmap_window(platform_.connection(), window_);
    xcb_flush(platform_.connection());
  } else if (hiddenWithOwner_ && ownerViewable) {
    hiddenWithOwner_ = false;
    if (visible_) map();
  }
}

X11FloatingWindow::~X11FloatingWindow() {
  // A window marked gone was already destroyed on the server, so destroying it again would only
  // bring an error.
  if (!gone_ && platform_.connectionUsable()) {
    xcb_destroy_window(platform_.connection(), window_);
    xcb_flush(platform_.connection());
  }
}

// The window id travels as a pointer, in the form createFrame expects for a parent.
void* X11FloatingWindow::getFrameParent() { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

void X11FloatingWindow::setTitle(const std::string& title) {
  if (gone_ || !platform_.connectionUsable()) return;
  xcb_connection_t* c = platform_.connection();
  const uint32_t length = static_cast<uint32_t>(title.size());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, platform_.atoms().netWmName, platform_.atoms().utf8String,
                      8, length, title.data());
  // Both names are set, for window managers that read only the older property.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, platform_.atoms().utf8String, 8, length,
                      title.data());
  xcb_flush(c);
}

void X11FloatingWindow::setPosition(const CPoint& topLeft) {
  position_ = topLeft;
  if (gone_ || !platform_.connectionUsable()) return;
  // Goes through a signed number so that a place left of or above the screen keeps its value: -10
  // is sent as 0xFFFFFFF6, which the server reads as -10.
  const uint32_t values[] = {static_cast<uint32_t>(static_cast<int32_t>(topLeft.x)),
                             static_cast<uint32_t>(static_cast<int32_t>(topLeft.y))};
  xcb_configure_window(platform_.connection(), window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(platform_.connection());
}

CRect X11FloatingWindow::getWorkArea() const {
  xcb_screen_t* screen = platform_.screen();
  if (!screen || !platform_.connectionUsable()) return CRect();
  CRect area(0, 0, screen->width_in_pixels, screen->height_in_pixels);
  xcb_connection_t* c = platform_.connection();
  // The desktop's work area, when a window manager publishes one.
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, platform_.atoms().netWorkArea, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  // Needs four 32-bit values: x, y, width and height. With 0, 32, 1920 and 1048 the area ends at
  // 1080; otherwise the full screen is used.
  if (p && p->format == 32 && xcb_get_property_value_length(p) >= 16) {
    const uint32_t* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
    area = CRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
  }
  std::free(p);
  return area;
}

void X11FloatingWindow::show() {
  // The wish is recorded even if the window cannot be mapped now; followOwner maps it when a
  // hidden owner comes back.
  visible_ = true;
  if (gone_ || !platform_.connectionUsable() || hiddenWithOwner_) return;
  map();
}

void X11FloatingWindow::map() {
  const xcb_window_t host = platform_.hostTopLevelOf(owner_);
  if (host)
    xcb_change_property(platform_.connection(), XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &host);
  xcb_map_window(platform_.connection(), window_);
  // Mapping a window that is already up does not raise it, so the stacking is set as well.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(platform_.connection(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(platform_.connection());
}

void X11FloatingWindow::hide() {
  visible_ = false;
  // Cleared so that the owner's return does not bring back a panel that was closed meanwhile.
  hiddenWithOwner_ = false;
  if (gone_ || !platform_.connectionUsable()) return;
  xcb_unmap_window(platform_.connection(), window_);
  xcb_flush(platform_.connection());
}

// ---------------------------------------------------------------- events

void X11Platform::updateKeyboardFocus(xcb_window_t window) {
  X11Frame* f = frameOfWindow(window);
  if (!f || f->isGone() || !connectionUsable()) return;
  // A callback that is not a CFrame has no focus view and so does not take the keyboard.
  auto* frame = dynamic_cast<CFrame*>(f->callback());
  CView* focus = frame ? frame->getFocusView() : nullptr;
  const bool wants = focus && focus->isTypeOf("CTextEdit");
  // The server is asked only when the need changes; hasKeyboard remembers what was done, so
  // calling this each turn stays cheap.
  if (wants && !f->hasKeyboard) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    // None (keys go nowhere) is not worth restoring: the parent gets them then.
    f->focusBefore = reply && reply->focus != f->window() && reply->focus != XCB_NONE ? reply->focus : f->parent();
    std::free(reply);
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, f->window(), XCB_CURRENT_TIME);
    f->hasKeyboard = true;
  } else if (!wants && f->hasKeyboard) {
    // Back to where the keyboard was (an error for a window gone since is
    // only an ignored event).
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, f->focusBefore, XCB_CURRENT_TIME);
    f->hasKeyboard = false;
  }
}

namespace {

// The window whose input, menu or dialog answer is being handled: a
// question or an alert raised meanwhile belongs to that editor.
class Acting {
 public:
  // Sets the window for the life of the object and puts the earlier one back at the end, on early
  // returns too. Nested handling thus unwinds to the outer window.
  Acting(xcb_window_t& slot, xcb_window_t window) : slot_(slot), before_(slot) { slot_ = window; }
  ~Acting() { slot_ = before_; }
  Acting(const Acting&) = delete;
  Acting& operator=(const Acting&) = delete;

 private:
  xcb_window_t& slot_;
  xcb_window_t before_;
};

}  // namespace

void X11Platform::dispatchInput(xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & 0x7F;
  // The window sits alike in all input events.
  const bool input = type >= XCB_KEY_PRESS && type <= XCB_LEAVE_NOTIFY;
  // An event that is not input leaves the current window as it is.
  Acting acting(acting_, input ? reinterpret_cast<xcb_button_press_event_t*>(event)->event : acting_);
  xcb_window_t window = 0;
  switch (type) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      window = e->event;
      X11Frame* f = frameOfWindow(window);
      if (!f) return;
      IPlatformFrameCallback* cb = f->callback();
      CPoint where(e->event_x, e->event_y);
      const int32_t mods = modifiersOf(e->state);
      if (isWheel(e->detail)) {
        // X sends a press and a release for each wheel step, and counting both would scroll twice.
        if (type == XCB_BUTTON_RELEASE) return;
        const CMouseWheelAxis axis = e->detail <= kWheelDown ? kMouseWheelAxisY : kMouseWheelAxisX;
        const float distance = (e->detail == kWheelUp || e->detail == kWheelLeft) ? 1.f : -1.f;
        cb->platformOnMouseWheel(where, axis, distance, CButtonState(heldButtonsOf(e->state) | mods));
        return;
      }
      const int32_t bit = buttonBit(e->detail);
      if (type == XCB_BUTTON_PRESS) {
        int32_t buttons = bit | heldButtonsOf(e->state) | mods;
        // The times are unsigned, so the difference stays right when the server's clock wraps.
        // Presses at 1000 and 1300 make a double click; one at 1500 is then a single press again.
        const bool repeat = e->detail == f->lastPressButton && e->time - f->lastPressTime <= kDoubleClickTime &&
                            std::abs(e->event_x - f->lastPressX) <= kDoubleClickDistance &&
                            std::abs(e->event_y - f->lastPressY) <= kDoubleClickDistance;
        if (repeat) {
          buttons |= kDoubleClick;
          f->lastPressButton = 0;  // a third press starts anew
        } else {
          f->lastPressButton = e->detail;
          f->lastPressTime = e->time;
          f->lastPressX = e->event_x;
          f->lastPressY = e->event_y;
        }
        cb->platformOnMouseDown(where, CButtonState(buttons));
      } else {
        // The released button is reported as held, since a handler needs to know which one went
        // up.
        cb->platformOnMouseUp(where, CButtonState((heldButtonsOf(e->state) | bit) | mods));
      }
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
      window = e->event;
      X11Frame* f = frameOfWindow(window);
      if (!f) return;
      CPoint where(e->event_x, e->event_y);
      f->callback()->platformOnMouseMoved(where, CButtonState(heldButtonsOf(e->state) | modifiersOf(e->state)));
      break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(event);
      window = e->event;
      X11Frame* f = frameOfWindow(window);
      // The pointer only passed between the frame and a child window inside it, so it has not left
      // or entered the frame.
      if (!f || e->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
      CPoint where(e->event_x, e->event_y);
      const CButtonState buttons(heldButtonsOf(e->state) | modifiersOf(e->state));
      if (type == XCB_ENTER_NOTIFY)
        f->callback()->platformOnMouseMoved(where, buttons);
      else
        f->callback()->platformOnMouseExited(where, buttons);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
      window = e->event;
      X11Frame* f = frameOfWindow(window);
      if (!f) return;
      CKeyCode key = translateKey(e->detail, e->state, nullptr);
      if (key.virt == 0 && key.character == 0) return;  // a modifier alone
      if (type == XCB_KEY_PRESS)
        f->callback()->platformOnKeyDown(key);
      else
        f->callback()->platformOnKeyUp(key);
      break;
    }
    default:
      return;
  }
  // The frame may have closed in the handler: it is looked up again.
  updateKeyboardFocus(window);
}

void X11Platform::dispatch(xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & 0x7F;
  if (type == 0) {  // an error, e.g. about a window its parent took along
    errorLog_.report(*reinterpret_cast<const xcb_generic_error_t*>(event));
    return;
  }
  // The menu and the message window see the event first; true from either means it is used up.
  if (menu_ && menu_->handle(event)) return;
  if (message_ && message_->handle(event)) return;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
      if (X11Frame* f = frameOfWindow(e->window)) f->blit(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      // The window is gone on the server, but the object stays until destroyFrame is called for
      // it.
      if (X11Frame* f = frameOfWindow(e->window)) f->markGone();
      for (X11FloatingWindow* w : floating_)
        if (w->window() == e->window) w->markGone();
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (e->type != atoms_.wmProtocols || e->data.data32[0] != atoms_.wmDeleteWindow) return;
      // Goes over a copy because the close request may destroy the panel and change the list.
      for (X11FloatingWindow* w : std::vector<X11FloatingWindow*>(floating_))
        if (w->window() == e->window) {
          w->callback()->platformOnCloseRequest();
          break;
        }
      return;
    }
    case XCB_FOCUS_OUT:
    case XCB_FOCUS_IN:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
      return;
    default:
      break;
  }
  // Input while a menu is open goes nowhere (the menu is modal); while a
  // dialog is out, the editor it belongs to takes none.
  if (menu_) return;
  if (X11Frame* owner = dialogOwner()) {
    const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);  // the window sits alike in all input events
    // A release still ends the press that started the dialog.
    if (type >= XCB_KEY_PRESS && type <= XCB_LEAVE_NOTIFY && type != XCB_BUTTON_RELEASE && e->event == owner->window())
      return;
  }
  dispatchInput(event);
}

void X11Platform::pumpEvents() {
  if (!connectionUsable()) return;
  // Takes what has arrived without waiting. xcb allocates an event with malloc, so it is freed
  // here after its handling.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    dispatch(event);
    std::free(event);
    // A handler may have closed the last frame and with it the connection.
    if (!connectionUsable()) return;
  }
}

void X11Platform::updateFrames() {
  // An update may close other frames, so the copy is walked and a frame is used only if it is
  // still in the list.
  for (X11Frame* f : std::vector<X11Frame*>(frames_))
    if (std::find(frames_.begin(), frames_.end(), f) != frames_.end()) f->update();
}

bool X11Platform::onUIThread() const { return uiThread_.load() == std::this_thread::get_id(); }

void X11Platform::turnRunLoop() {
  uiThread_.store(std::this_thread::get_id());
  // A handler may run the host's loop and come back here; the inner call returns at once, so
  // events and answers are not handled inside one another.
  if (turning_ || !connection_) return;
  ++turning_;
  // Input and answers come before timers and posted calls, and the frames are updated after them,
  // so what these change is shown in the same turn.
  pumpEvents();
  serviceMenu();
  serviceDialogs();
  followOwners();
  runLoop_.fireDueTimers();
  runLoop_.runPosted();
  updateFrames();
  // Timers, posted calls and answers can move the text focus without an input event, so each frame
  // is looked at again.
  for (X11Frame* f : std::vector<X11Frame*>(frames_)) updateKeyboardFocus(f->window());
  // Sends the requests queued during the turn, such as the unmapping in MessageWindow::answer,
  // unless the connection was closed on the way.
  if (connectionUsable()) xcb_flush(connection_);
  --turning_;
}

// ---------------------------------------------------------------- menus and dialogs

void X11Platform::serviceMenu() {
  if (!menu_) return;
  X11Frame* f = frameOfWindow(menu_->frameWindow());
  // A menu whose editor the host hid (or whose window went away) closes.
  if (!connectionUsable() || !f || f->isGone() || !isViewable(f->window())) {
    finishMenu(false);
    return;
  }
  menu_->grab();
  if (menu_->finished()) finishMenu(false);
}

void X11Platform::finishMenu(bool abandoned) {
  if (!menu_) return;
  // A menu closed before a choice gives an empty result. The abandoned mark tells the receiver
  // that its editor is closing.
  PlatformMenuResult result = menu_->finished() ? menu_->result() : PlatformMenuResult();
  if (abandoned) {
    result = PlatformMenuResult();
    result.abandoned = true;
  }
  // Moved out first, because the callback may start another menu and store its own callback in the
  // same place.
  PlatformMenuDone done = std::move(menuDone_);
  menuDone_ = nullptr;
  Acting acting(acting_, menu_->frameWindow());
  // The menu's windows and grabs are gone before its answer is handled,
  // which may open the next menu or dialog.
  menu_.reset();
  if (done) done(result);
}

bool X11Platform::dialogOut() const { return dialog_ != nullptr || message_ != nullptr; }

// Null also when the owner's frame has closed, so no editor is then held back from input.
X11Frame* X11Platform::dialogOwner() const {
  const xcb_window_t owner = dialog_ ? dialog_->owner : message_ ? message_->owner() : 0;
  return owner ? frameOfWindow(owner) : nullptr;
}

void X11Platform::serviceDialogs() {
  if (dialog_ && dialog_->process.poll()) {
    // Taken out of dialog_ before the callback runs, so that the callback can start the next
    // dialog.
    std::unique_ptr<PendingDialog> ended = std::move(dialog_);
    Acting acting(acting_, ended->owner);
    // An alert has no callback; startNextAlert leaves it empty.
    if (ended->done) ended->done(ended->process.outcome(), false);
  }
  if (message_ && message_->answered()) {
    std::unique_ptr<MessageWindow> ended = std::move(message_);
    Acting acting(acting_, ended->owner());
    // The answer is taken from the window, the window destroyed and only then the answer run, so a
    // new question can be put from it.
    std::function<void()> answer = ended->takeAnswer();
    ended.reset();
    if (answer) answer();
  }
  // A waiting alert is shown when neither the callbacks above nor an earlier dialog left one out.
  if (!dialogOut()) startNextAlert();
}

void X11Platform::endDialogsOf(xcb_window_t window) {
  if (menu_ && menu_->frameWindow() == window) finishMenu(true);
  if (dialog_ && dialog_->owner == window) {
    std::unique_ptr<PendingDialog> ended = std::move(dialog_);
    // The program is ended first, then its callback told that it was abandoned: a file choice
    // passes that on, and a question drops its answer.
    ended->process.terminate();
    if (ended->done) ended->done(ended->process.outcome(), true);
  }
  if (message_ && message_->owner() == window) message_.reset();  // its answer is dropped
}

void X11Platform::followOwners() {
  for (X11FloatingWindow* w : std::vector<X11FloatingWindow*>(floating_)) {
    X11Frame* owner = frameOfWindow(w->owner());
    if (!owner || owner->isGone()) continue;
    // Asking whether the owner is viewable waits for the server, so it is done for shown panels
    // only.
    if (w->isVisible()) w->followOwner(isViewable(w->owner()));
  }
}

// The callback is run at once with the fallback's result or with an empty one if the menu is
// refused, and otherwise later by finishMenu.
void X11Platform::startPopupMenu(COptionMenu* menu, CFrame* frame, PlatformMenuDone done) {
  X11Frame* f = frameOf(frame);
  if (!f) {
    done(fallback_.popupMenu(menu, frame));
    return;
  }
  // One menu at a time, none while a dialog of the editor is out.
  if (!menu || menu_ || dialogOwner() == f || !connectionUsable() || f->isGone()) {
    done(PlatformMenuResult());
    return;
  }
  menu_.reset(new MenuSession(*this, menu, f));
  // Stored before the menu starts, so finishMenu finds it.
  menuDone_ = std::move(done);
  menu_->start();
}

PlatformMenuResult X11Platform::popupMenu(COptionMenu* menu, CFrame* frame) {
  // A menu is never waited for in a window: see startPopupMenu.
  if (!frameOf(frame)) return fallback_.popupMenu(menu, frame);
  return {};
}

bool X11Platform::runFileSelector(const FileSelectorRequest& request, CFrame* frame,
                                  std::vector<std::string>& chosen) {
  // A file choice is never waited for in a window: see startFileSelector.
  if (!frameOf(frame) && !(frame == nullptr && !frames_.empty()))
    return fallback_.runFileSelector(request, frame, chosen);
  // Reached also with no frame given while frames of this platform are open. The caller sees a
  // cancelled choice with an empty list.
  chosen.clear();
  return false;
}

bool X11Platform::startFileSelector(const FileSelectorRequest& request, CFrame* frame, PlatformFileSelectorDone done) {
  X11Frame* f = frame ? frameOf(frame) : editorFrame();
  if (!f) return IPlatform::startFileSelector(request, frame, std::move(done));
  // False means that nothing was started and the callback will not be called, unlike the missing
  // program below, which counts as a cancelled choice.
  if (dialogOut()) return false;
  std::unique_ptr<PendingDialog> dialog(new PendingDialog);
  if (!dialog->process.start(FileDialogCommands(request))) {
    done(false, {}, false);  // no program: cancelled, as reported on standard error
    return true;
  }
  dialog->owner = f->window();
  // Copied because the request may no longer exist when the program ends.
  const bool multiple = request.allowMultiple;
  dialog->done = [done, multiple](const DialogOutcome& outcome, bool abandoned) {
    const std::vector<std::string> paths = abandoned ? std::vector<std::string>() : ParseChosenPaths(outcome, multiple);
    done(!paths.empty(), paths, abandoned);
  };
  dialog_ = std::move(dialog);
  return true;
}

// Picks the editor a dialog belongs to: the one being handled if there is one, otherwise the
// newest open frame. A frame whose parent is a floating panel is passed over in both cases.
X11Frame* X11Platform::editorFrame() const {
  if (acting_) {
    X11Frame* f = frameOfWindow(acting_);
    if (f && !f->isGone()) {
      bool inPanel = false;
      for (X11FloatingWindow* w : floating_) inPanel = inPanel || w->window() == f->parent();
      if (!inPanel) return f;
    }
  }
  // New frames are added at the end, so going backwards finds the newest first.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    X11Frame* f = *it;
    if (f->isGone()) continue;
    bool inPanel = false;
    for (X11FloatingWindow* w : floating_) inPanel = inPanel || w->window() == f->parent();
    if (!inPanel) return f;
  }
  return nullptr;
}

// Tries a dialog program first and the back end's own window second. False means neither could be
// shown, and the answer is not called.
bool X11Platform::startQuestion(const std::string& header, const std::string& message,
                                std::function<void(bool ok)> answer) {
  if (dialogOut() || !connectionUsable()) return false;
  X11Frame* f = editorFrame();
  if (!f) return false;
  std::unique_ptr<PendingDialog> dialog(new PendingDialog);
  if (dialog->process.start(QuestionDialogCommands(header, message))) {
    dialog->owner = f->window();
    dialog->done = [answer](const DialogOutcome& outcome, bool abandoned) {
      // Yes means that the program ran and ended with 0; another outcome counts as no.
      if (!abandoned) answer(outcome.started && outcome.status == 0);
    };
    dialog_ = std::move(dialog);
    return true;
  }
  return startMessageWindow(f, header, message, true, std::move(answer));
}

// Touches the queue under its lock and draws nothing, so the alert appears later from
// serviceDialogs. False tells the caller that no frame is open to show it.
bool X11Platform::queueAlert(const std::string& header, const std::string& message) {
  if (!hasOpenFrame()) return false;
  std::lock_guard<std::mutex> lock(alertMutex_);
  // The same text still waiting is not queued twice. One already on screen has left the queue, so
  // it can be queued again.
  for (const Alert& a : alerts_)
    if (a.header == header && a.message == message) return true;
  // acting_ is read on the UI thread only; from another thread the alert has no owner, and
  // startNextAlert chooses an editor.
  alerts_.push_back({header, message, onUIThread() ? acting_ : 0});
  return true;
}

void X11Platform::startNextAlert() {
  if (!connectionUsable()) return;
  // Tested before the queue is touched, so without an editor the alert stays waiting.
  X11Frame* f = editorFrame();
  if (!f) return;
  Alert alert;
  {
    // The lock covers only the taking, so a thread that raises an alert does not wait while a
    // program is started.
    std::lock_guard<std::mutex> lock(alertMutex_);
    if (alerts_.empty()) return;
    alert = alerts_.front();
    alerts_.pop_front();
  }
  // Shown by the editor that raised it, while it is still open.
  if (X11Frame* raiser = alert.owner ? frameOfWindow(alert.owner) : nullptr)
    if (!raiser->isGone()) f = raiser;
  std::unique_ptr<PendingDialog> dialog(new PendingDialog);
  if (dialog->process.start(AlertDialogCommands(alert.header, alert.message))) {
    dialog->owner = f->window();
    dialog_ = std::move(dialog);
    return;
  }
  // If neither a program nor a window can show the alert, its text goes to standard error, as it
  // has already left the queue.
  if (!startMessageWindow(f, alert.header, alert.message, false, [](bool) {}))
    std::fprintf(stderr, "[%s] %s\n", alert.header.c_str(), alert.message.c_str());
}

bool X11Platform::startMessageWindow(X11Frame* owner, const std::string& header, const std::string& message,
                                     bool question, std::function<void(bool ok)> answer) {
  std::unique_ptr<MessageWindow> window(
      new MessageWindow(*this, owner->window(), header, message, question, std::move(answer)));
  // A window that could not be created is destroyed here with its callback, and message_ stays
  // empty, so no dialog counts as out.
  if (!window->ok()) return false;
  message_ = std::move(window);
  return true;
}

}  // namespace X11
}  // namespace VSTGUI
