// Opens a plug-in's editor in a window of its own, as a Linux VST host
// does, and drives its idle until the window is closed or the time is up:
//   qvrx11host PLUGIN.so [--seconds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "X11Host.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qvrx11host PLUGIN.so [--seconds N]\n");
    return 2;
  }
  double seconds = 0;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[++i]);
  qvx11host::Display display;
  if (!display.ok()) {
    std::fprintf(stderr, "qvrx11host: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  qvx11host::Plugin plugin(argv[1], display);
  if (!plugin.ok()) {
    std::fprintf(stderr, "qvrx11host: %s\n", plugin.error().c_str());
    return 1;
  }
  if (!plugin.openEditor(40, 40)) {
    std::fprintf(stderr, "qvrx11host: the plug-in opened no editor\n");
    return 1;
  }
  xcb_connection_t* c = display.connection();
  // Ask the window manager to send the close request instead of killing us.
  const xcb_atom_t protocols = display.atom("WM_PROTOCOLS"), deleteWindow = display.atom("WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, plugin.hostWindow(), protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
  xcb_flush(c);
  std::printf("editor open: %d x %d\n", plugin.width(), plugin.height());
  const auto start = std::chrono::steady_clock::now();
  bool running = true;
  while (running) {
    plugin.idle(1, 20);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const uint8_t type = e->response_type & 0x7F;
      if (type == XCB_CLIENT_MESSAGE &&
          reinterpret_cast<xcb_client_message_event_t*>(e)->data.data32[0] == deleteWindow)
        running = false;
      if (type == XCB_DESTROY_NOTIFY) running = false;
      std::free(e);
    }
    if (xcb_connection_has_error(c)) running = false;
    if (seconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
      running = false;
  }
  plugin.closeEditor();
  return 0;
}
