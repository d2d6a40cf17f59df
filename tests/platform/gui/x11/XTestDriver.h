// Synthetic pointer and keyboard input through the XTEST extension, on a
// connection of its own (as a user's hands are).
#pragma once

#include <xcb/xcb.h>

#include <string>

namespace x11test {

class XTestDriver {
 public:
  XTestDriver();
  ~XTestDriver();
  bool ok() const;
  void moveTo(int rootX, int rootY);
  void press(int button);
  void release(int button);
  void click(int button = 1);
  // Presses and releases the key of a key symbol (with Shift when the
  // symbol needs it).
  void key(uint32_t keysym);
  void keyDown(uint32_t keysym);
  void keyUp(uint32_t keysym);
  // Latin-1 characters, whose key symbols are their codes.
  void type(const std::string& latin1);
  // Puts keysym (and upper on Shift) on an unused key; true when done.
  bool addKey(uint32_t keysym, uint32_t upper);
  void sync();

 private:
  uint8_t keycodeOf(uint32_t keysym, bool* shifted);
  void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace x11test
