#include <cairo-xcb.h>
#include <cairo.h>
#include <poll.h>
#include <xcb/xcb_cursor.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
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

X11Platform& thePlatform() {
  static X11Platform platform;
  return platform;
}

constexpr uint32_t kFrameEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                  XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                  XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;

// Double-click limits: the second press of the same button this soon and
// this near the first.
constexpr uint32_t kDoubleClickTime = 400;
constexpr int kDoubleClickDistance = 4;

int32_t modifiersOf(uint16_t state) {
  int32_t m = 0;
  if (state & XCB_MOD_MASK_SHIFT) m |= kShift;
  if (state & XCB_MOD_MASK_CONTROL) m |= kControl;
  if (state & XCB_MOD_MASK_1) m |= kAlt;
  return m;
}

int32_t heldButtonsOf(uint16_t state) {
  int32_t b = 0;
  if (state & XCB_BUTTON_MASK_1) b |= kLButton;
  if (state & XCB_BUTTON_MASK_2) b |= kMButton;
  if (state & XCB_BUTTON_MASK_3) b |= kRButton;
  return b;
}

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

bool isWheel(uint8_t detail) { return detail >= 4 && detail <= 7; }

xcb_visualtype_t* findVisual(xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == id) return v.data;
  return nullptr;
}

}  // namespace

bool IsWindowId(void* parent) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(parent);
  return id != 0 && id <= 0x1FFFFFFFu;
}

bool IsHostWindowHandle(void* parent) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(parent);
  return id != 0 && (id <= 0xFFFFFFFFu || id == ~uintptr_t{0});
}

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

int RunAlertDialog(const std::string& header, const std::string& message) {
  X11Platform& platform = thePlatform();
  DialogWait wait;
  // On the editor's thread the windows keep drawing while the alert is up.
  if (platform.isActive() && platform.onUIThread()) wait = [&platform](int fd) { platform.serviceModal(fd, 50, nullptr); };
  const DialogOutcome outcome = RunDialog(AlertDialogCommands(header, message), wait);
  if (!outcome.started) return 0;
  return outcome.status == 0 ? 0 : 3;
}

// ---------------------------------------------------------------- X11Platform

X11Platform::~X11Platform() {
  // Frames still open at unload belong to a host that never closed them;
  // only the connection is let go.
  frames_.clear();
  floating_.clear();
  closeConnection();
}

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

void X11Platform::deactivateIfUnused() {
  if (!frames_.empty() || !floating_.empty()) return;
  closeConnection();
  runLoop_.dropTimers();
  if (isActive()) SetPlatform(nullptr);
}

bool X11Platform::connectionUsable() const { return connection_ && !xcb_connection_has_error(connection_); }

bool X11Platform::openConnection() {
  if (connection_) {
    if (connectionUsable()) return true;
    closeConnection();
  }
  // xcb_connect waits without end for a server that never answers.
  if (!DisplayAnswers(kServerAnswerTimeoutMs)) return false;
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (!connection_ || xcb_connection_has_error(connection_)) {
    closeConnection();
    return false;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
  screen_ = it.rem ? it.data : nullptr;
  if (!screen_) {
    closeConnection();
    return false;
  }
  if (xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection_);
    if (xkbContext_ && device >= 0)
      keymap_ = xkb_x11_keymap_new_from_device(xkbContext_, connection_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) keyState_ = xkb_x11_state_new_from_device(keymap_, connection_, device);
  }
  if (xcb_cursor_context_new(connection_, screen_, &cursorContext_) < 0) cursorContext_ = nullptr;
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                         "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WORKAREA"};
  xcb_atom_t* slots[] = {&atoms_.wmProtocols, &atoms_.wmDeleteWindow, &atoms_.netWmName, &atoms_.utf8String,
                         &atoms_.netWmWindowType, &atoms_.netWmWindowTypeUtility, &atoms_.netWorkArea};
  xcb_intern_atom_cookie_t cookies[7];
  for (int i = 0; i < 7; ++i)
    cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  for (int i = 0; i < 7; ++i) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
    *slots[i] = r ? r->atom : XCB_NONE;
    std::free(r);
  }
  return true;
}

void X11Platform::closeConnection() {
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (xkbContext_) xkb_context_unref(xkbContext_);
  keyState_ = nullptr;
  keymap_ = nullptr;
  xkbContext_ = nullptr;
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

void X11Platform::rememberDevice(_cairo_surface* surface) {
  if (device_ || !surface) return;
  cairo_device_t* device = cairo_surface_get_device(surface);
  if (device) device_ = cairo_device_reference(device);
}

xcb_cursor_t X11Platform::cursorFor(CCursorType cursor) {
  for (auto& c : cursors_)
    if (c.first == cursor) return c.second;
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
  if (type != kDefaultNative || !IsHostWindowHandle(parent)) return fallback_.createFrame(frame, size, parent, type);
  uiThread_.store(std::this_thread::get_id());
  // A host's handle that cannot be a window, or no display to show one on:
  // no frame (the host is told the editor did not open).
  if (!IsWindowId(parent) || !openConnection()) {
    deactivateIfUnused();
    return nullptr;
  }
  const xcb_window_t parentWindow = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent));
  xcb_generic_error_t* error = nullptr;
  void* reply = nullptr;
  WaitForReply(connection_, xcb_get_geometry(connection_, parentWindow).sequence, kServerAnswerTimeoutMs, &reply,
               &error);
  auto* geometry = static_cast<xcb_get_geometry_reply_t*>(reply);
  std::free(error);
  xcb_screen_t* screen = nullptr;
  if (geometry) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it))
      if (it.data->root == geometry->root) screen = it.data;
    std::free(geometry);
  }
  xcb_visualtype_t* visual = screen ? findVisual(screen, screen->root_visual) : nullptr;
  if (!visual) {  // not a window of this display
    deactivateIfUnused();
    return nullptr;
  }
  const uint16_t width = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getWidth())));
  const uint16_t height = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getHeight())));
  const xcb_window_t window = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  const uint32_t values[] = {XCB_NONE, 0, kFrameEvents, screen->default_colormap};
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
    if (synced != 1 && connectionUsable()) xcb_destroy_window(connection_, window);
    deactivateIfUnused();
    return nullptr;
  }
  screen_ = screen;
  xcb_map_window(connection_, window);
  auto* platformFrame = new X11Frame(*this, frame, size, window, parentWindow, visual);
  frames_.push_back(platformFrame);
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
  frames_.erase(it);
  delete platformFrame;
  deactivateIfUnused();
}

X11Frame* X11Platform::frameOf(CFrame* frame) const {
  if (!frame) return nullptr;
  IPlatformFrame* pf = frame->getPlatformFrame();
  for (X11Frame* f : frames_)
    if (f == pf) return f;
  return nullptr;
}

X11Frame* X11Platform::frameOfWindow(xcb_window_t window) const {
  for (X11Frame* f : frames_)
    if (f->window() == window) return f;
  return nullptr;
}

CKeyCode X11Platform::translateKey(uint8_t keycode, uint16_t state, uint32_t* keysymOut) {
  CKeyCode key;
  key.modifier = static_cast<uint8_t>(modifiersOf(state));
  if (keysymOut) *keysymOut = 0;
  if (!keyState_) return key;
  xkb_state_update_mask(keyState_, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 3);
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyState_, keycode);
  if (keysymOut) *keysymOut = sym;
  switch (sym) {
    case XKB_KEY_BackSpace: key.virt = VKEY_BACK; break;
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
    if (cp >= 0x20 && cp != 0x7F) key.character = static_cast<int32_t>(cp);
  }
  return key;
}

// ---------------------------------------------------------------- floating windows

namespace {

// The top-level window (a child of the root) that holds window.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window) {
  for (int depth = 0; depth < 64; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return 0;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) return window;
    window = parent;
  }
  return 0;
}

}  // namespace

IPlatformFloatingWindow* X11Platform::createFloatingWindow(IPlatformFloatingWindowCallback* callback,
                                                           const CRect& size, CFrame* owner) {
  X11Frame* ownerFrame = frameOf(owner);
  if (!ownerFrame) return fallback_.createFloatingWindow(callback, size, owner);
  if (!callback || !connectionUsable() || ownerFrame->isGone()) return nullptr;
  const uint16_t width = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getWidth())));
  const uint16_t height = static_cast<uint16_t>(std::max<CCoord>(1, std::min<CCoord>(32767, size.getHeight())));
  const xcb_window_t window = xcb_generate_id(connection_);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  const uint32_t values[] = {XCB_NONE, 0, XCB_EVENT_MASK_STRUCTURE_NOTIFY, screen_->default_colormap};
  xcb_create_window(connection_, screen_->root_depth, window, screen_->root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
  // The window manager keeps the panel above the host window that holds
  // the editor, asks before closing it and gives it a tool window's frame.
  const xcb_window_t host = topLevelOf(connection_, ownerFrame->window());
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
  auto* floating = new X11FloatingWindow(*this, callback, window, size);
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
  floating_.erase(it);
  delete window;
  deactivateIfUnused();
}

X11FloatingWindow::X11FloatingWindow(X11Platform& platform, IPlatformFloatingWindowCallback* callback,
                                     xcb_window_t window, const CRect& size)
    : platform_(platform), callback_(callback), window_(window), size_(size) {}

X11FloatingWindow::~X11FloatingWindow() {
  if (!gone_ && platform_.connectionUsable()) {
    xcb_destroy_window(platform_.connection(), window_);
    xcb_flush(platform_.connection());
  }
}

void* X11FloatingWindow::getFrameParent() { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

void X11FloatingWindow::setTitle(const std::string& title) {
  if (gone_ || !platform_.connectionUsable()) return;
  xcb_connection_t* c = platform_.connection();
  const uint32_t length = static_cast<uint32_t>(title.size());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, platform_.atoms().netWmName, platform_.atoms().utf8String,
                      8, length, title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, platform_.atoms().utf8String, 8, length,
                      title.data());
  xcb_flush(c);
}

void X11FloatingWindow::setPosition(const CPoint& topLeft) {
  position_ = topLeft;
  if (gone_ || !platform_.connectionUsable()) return;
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
  if (p && p->format == 32 && xcb_get_property_value_length(p) >= 16) {
    const uint32_t* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
    area = CRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
  }
  std::free(p);
  return area;
}

void X11FloatingWindow::show() {
  visible_ = true;
  if (gone_ || !platform_.connectionUsable()) return;
  xcb_map_window(platform_.connection(), window_);
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(platform_.connection(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(platform_.connection());
}

void X11FloatingWindow::hide() {
  visible_ = false;
  if (gone_ || !platform_.connectionUsable()) return;
  xcb_unmap_window(platform_.connection(), window_);
  xcb_flush(platform_.connection());
}

// ---------------------------------------------------------------- events

void X11Platform::updateKeyboardFocus(xcb_window_t window) {
  X11Frame* f = frameOfWindow(window);
  if (!f || f->isGone() || !connectionUsable()) return;
  auto* frame = dynamic_cast<CFrame*>(f->callback());
  CView* focus = frame ? frame->getFocusView() : nullptr;
  const bool wants = focus && focus->isTypeOf("CTextEdit");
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

void X11Platform::dispatchInput(xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & 0x7F;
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
        if (type == XCB_BUTTON_RELEASE) return;
        const CMouseWheelAxis axis = e->detail <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX;
        const float distance = (e->detail == 4 || e->detail == 6) ? 1.f : -1.f;
        cb->platformOnMouseWheel(where, axis, distance, CButtonState(heldButtonsOf(e->state) | mods));
        return;
      }
      const int32_t bit = buttonBit(e->detail);
      if (type == XCB_BUTTON_PRESS) {
        int32_t buttons = bit | heldButtonsOf(e->state) | mods;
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

void X11Platform::dispatch(xcb_generic_event_t* event, MenuSession* menu, bool modal) {
  const uint8_t type = event->response_type & 0x7F;
  if (type == 0) return;  // an error, e.g. about a window its parent took along
  if (menu && menu->handle(event)) return;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
      if (X11Frame* f = frameOfWindow(e->window)) f->blit(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      if (X11Frame* f = frameOfWindow(e->window)) f->markGone();
      for (X11FloatingWindow* w : floating_)
        if (w->window() == e->window) w->markGone();
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (e->type != atoms_.wmProtocols || e->data.data32[0] != atoms_.wmDeleteWindow) return;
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
  if (!modal) dispatchInput(event);
}

void X11Platform::pumpEvents(MenuSession* menu, bool modal) {
  if (!connectionUsable()) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    dispatch(event, menu, modal);
    std::free(event);
    if (!connectionUsable()) return;
  }
}

void X11Platform::updateFrames() {
  for (X11Frame* f : std::vector<X11Frame*>(frames_))
    if (std::find(frames_.begin(), frames_.end(), f) != frames_.end()) f->update();
}

bool X11Platform::onUIThread() const { return uiThread_.load() == std::this_thread::get_id(); }

void X11Platform::turnRunLoop() {
  uiThread_.store(std::this_thread::get_id());
  if (turning_ || !connection_) return;
  ++turning_;
  pumpEvents(nullptr, false);
  runLoop_.fireDueTimers();
  runLoop_.runPosted();
  updateFrames();
  for (X11Frame* f : std::vector<X11Frame*>(frames_)) updateKeyboardFocus(f->window());
  if (connectionUsable()) xcb_flush(connection_);
  --turning_;
}

void X11Platform::serviceModal(int extraFd, int timeoutMs, MenuSession* menu) {
  if (!connectionUsable()) return;
  ++turning_;
  xcb_flush(connection_);
  pollfd fds[3] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {runLoop_.wakeDescriptor(), POLLIN, 0},
                   {extraFd, POLLIN, 0}};
  const nfds_t count = extraFd >= 0 ? 3 : 2;
  // Events already read into the connection's queue do not wake poll.
  if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(connection_)) {
    dispatch(queued, menu, true);
    std::free(queued);
  } else {
    poll(fds, count, runLoop_.timeUntilNextTimer(timeoutMs));
  }
  pumpEvents(menu, true);
  runLoop_.fireDueTimers();
  runLoop_.runPosted();
  updateFrames();
  if (connectionUsable()) xcb_flush(connection_);
  --turning_;
}

PlatformMenuResult X11Platform::popupMenu(COptionMenu* menu, CFrame* frame) {
  X11Frame* f = frameOf(frame);
  if (!f) return fallback_.popupMenu(menu, frame);
  if (!menu || !connectionUsable() || f->isGone()) return {};
  MenuSession session(*this, menu, f);
  return session.run();
}

bool X11Platform::runFileSelector(const FileSelectorRequest& request, CFrame* frame,
                                  std::vector<std::string>& chosen) {
  X11Frame* f = frameOf(frame);
  if (!f && !(frame == nullptr && !frames_.empty())) return fallback_.runFileSelector(request, frame, chosen);
  // The editor's windows keep drawing while the dialog runs; their input
  // waits, the dialog being modal.
  return RunFileDialog(request, chosen, [this](int fd) { serviceModal(fd, 50, nullptr); });
}

}  // namespace X11
}  // namespace VSTGUI
