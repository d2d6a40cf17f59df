/*
 * Injects pointer and keyboard events into the X server through XTEST requests on a private
 * connection. Every event goes through fake, which waits for a server round trip, so the server
 * has handled it before the sending method returns. The key methods look the keysym up in the
 * server's current keyboard map each time, so a symbol placed there by addKey is found at the next
 * lookup. Check ok() after construction, because a failed connection leaves root_ at 0.
 */
#include "XTestDriver.h"

#include <xcb/xtest.h>

#include <cstdlib>

namespace x11test {

namespace {
constexpr uint32_t kShiftL = 0xffe1;
}

XTestDriver::XTestDriver() {
  // xcb_connect returns an object even on failure, hence the error query here and in ok(); the
  // destructor has to release that object too.
  connection_ = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection_)) return;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XTestDriver::~XTestDriver() {
  if (connection_) xcb_disconnect(connection_);
}

bool XTestDriver::ok() const { return connection_ && !xcb_connection_has_error(connection_); }

void XTestDriver::fake(uint8_t type, uint8_t detail, int x, int y) {
  // Only a motion event needs the root window and the position; its detail of 0 makes the position
  // absolute.
  xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
  sync();
}

void XTestDriver::sync() {
  // The server handles a connection's requests in order, so the reply to this query proves that
  // everything sent before it was handled. The reply itself is just freed.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XTestDriver::moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
void XTestDriver::press(int button) { fake(XCB_BUTTON_PRESS, static_cast<uint8_t>(button)); }
void XTestDriver::release(int button) { fake(XCB_BUTTON_RELEASE, static_cast<uint8_t>(button)); }
void XTestDriver::click(int button) {
  press(button);
  release(button);
}

// Returns 0, which is no valid keycode, when the keysym is in neither the plain nor the Shift
// column.
uint8_t XTestDriver::keycodeOf(uint32_t keysym, bool* shifted) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const uint8_t first = setup->min_keycode, last = setup->max_keycode;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<uint8_t>(last - first + 1)), nullptr);
  uint8_t found = 0;
  *shifted = false;
  if (map) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    // The map is one flat array with per symbols for each keycode: with first 8 and per 7, the
    // Shift symbol of code 38 is at (38 - 8) * 7 + 1 = 211.
    for (int code = first; code <= last && !found; ++code)
      for (int col = 0; col < per && col < 2; ++col)
        if (syms[(code - first) * per + col] == keysym) {
          found = static_cast<uint8_t>(code);
          *shifted = col == 1;
          break;
        }
    std::free(map);
  }
  return found;
}

void XTestDriver::keyDown(uint32_t keysym) {
  bool shifted = false;
  const uint8_t code = keycodeOf(keysym, &shifted);
  fake(XCB_KEY_PRESS, code);
}

void XTestDriver::keyUp(uint32_t keysym) {
  bool shifted = false;
  const uint8_t code = keycodeOf(keysym, &shifted);
  fake(XCB_KEY_RELEASE, code);
}

void XTestDriver::key(uint32_t keysym) {
  bool shifted = false;
  const uint8_t code = keycodeOf(keysym, &shifted);
  bool unused = false;
  const uint8_t shift = keycodeOf(kShiftL, &unused);
  // Shift goes down before the key and up after it, or the client would see the unshifted symbol.
  if (shifted) fake(XCB_KEY_PRESS, shift);
  fake(XCB_KEY_PRESS, code);
  fake(XCB_KEY_RELEASE, code);
  if (shifted) fake(XCB_KEY_RELEASE, shift);
}

bool XTestDriver::addKey(uint32_t keysym, uint32_t upper) {
  bool shifted = false;
  if (keycodeOf(keysym, &shifted)) return true;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const uint8_t first = setup->min_keycode, last = setup->max_keycode;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<uint8_t>(last - first + 1)), nullptr);
  if (!map) return false;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  const int per = map->keysyms_per_keycode;
  int unused = 0;
  // Takes the highest keycode with no symbol in any column, so that no key in use is overwritten.
  for (int code = last; code >= first && !unused; --code) {
    bool empty = true;
    for (int col = 0; col < per; ++col) empty = empty && syms[(code - first) * per + col] == 0;
    if (empty) unused = code;
  }
  std::free(map);
  if (!unused) return false;
  const xcb_keysym_t both[] = {keysym, upper};
  xcb_change_keyboard_mapping(connection_, 1, static_cast<xcb_keycode_t>(unused), 2, both);
  sync();
  return keycodeOf(keysym, &shifted) != 0;
}

void XTestDriver::type(const std::string& latin1) {
  // Without the cast, 0xE9 would sign-extend to 0xFFFFFFE9 where char is signed.
  for (char c : latin1) key(static_cast<unsigned char>(c));
}

}  // namespace x11test
