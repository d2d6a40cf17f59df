// A small X11 VST 2.4 host: loads a plug-in through its exported entry,
// opens the plug-in's editor in a top-level window of its own (effEditOpen
// gets that window's id, as Linux hosts do), drives effEditIdle and records
// the automation the editor reports, in order. Used by the X11 test host
// tool and by the window back end's tests; it speaks XCB on its own
// connection, as a host's toolkit would.
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "aeffect.h"

namespace qvx11host {

struct HostEvent {
  int opcode;  // audioMasterAutomate 0, audioMasterBeginEdit 43, audioMasterEndEdit 44
  int index;
  float value;
};

class Display {
 public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  bool ok() const { return connection_ && !xcb_connection_has_error(connection_); }
  xcb_connection_t* connection() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  // Waits until the server handled every request sent so far.
  void sync();
  // The atom of name, interned when it is new (XCB_NONE on failure).
  xcb_atom_t atom(const char* name);
  // A mapped top-level window.
  xcb_window_t createWindow(int x, int y, int width, int height, const std::string& title);
  void destroyWindow(xcb_window_t window);
  // Pixels of a window (0x00RRGGBB), row by row; empty on failure.
  std::vector<uint32_t> readPixels(xcb_window_t window, int width, int height);
  // Writes pixels of readPixels as a PNG file (for a person to look at).
  static bool writePNG(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);
  // Windows in window's tree below it (children, grandchildren...).
  size_t countDescendants(xcb_window_t window);
  // Mapped override-redirect windows on the root (the pop-up menus), in
  // stacking order, with their root positions and sizes.
  struct Rect {
    int x, y, width, height;
  };
  std::vector<Rect> overrideRedirectWindows();

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

class Plugin {
 public:
  Plugin(const std::string& path, Display& display);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  bool ok() const { return effect_ != nullptr; }
  const std::string& error() const { return error_; }
  AEffect* effect() const { return effect_; }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f);

  // effEditGetRect; false without a rectangle.
  bool editorRect(int& width, int& height);
  // Opens the editor in a new top-level window at (x, y); false when the
  // plug-in refused.
  bool openEditor(int x = 0, int y = 0);
  void closeEditor();
  // Destroys the host window while the editor is still open.
  void destroyHostWindow();
  // effEditIdle `count` times, `intervalMs` apart.
  void idle(int count = 1, int intervalMs = 0);
  xcb_window_t hostWindow() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

  float getParameter(int index);
  std::string programName();
  std::vector<HostEvent> events();
  void clearEvents();
  // Called on every automation, begin-edit and end-edit the plug-in reports,
  // after it is recorded; a host may call the plug-in back from there.
  std::function<void(const HostEvent&)> onEditEvent;

 private:
  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  Display& display_;
  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  std::string error_;
  xcb_window_t window_ = 0;
  int width_ = 0, height_ = 0;
  std::mutex mutex_;
  std::vector<HostEvent> events_;
};

}  // namespace qvx11host
