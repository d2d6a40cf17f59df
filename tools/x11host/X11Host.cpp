/*
 * Runs one plug-in inside a bare X11 host. A Display owns the server connection and must outlive
 * each Plugin, which keeps a reference to it for creating and destroying the editor's window.
 * Loading goes from the shared library to its entry point to a checked effect, and from then on
 * calls into the plug-in's dispatcher pass through one guard that answers 0 when no effect was
 * loaded. Calls in the other direction land in a static callback, which finds its Plugin again and
 * records edits under a mutex.
 */
#include "X11Host.h"

#include <cairo.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "aeffectx.h"

namespace qvx11host {

namespace {
// Stands in for the effect's back pointer while the entry point runs, when the plug-in may already
// call the host. Being per thread, it keeps plug-ins loading on different threads apart.
thread_local Plugin* gCreating = nullptr;
}

Display::Display() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) return;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Screens come as a list without random access, so DISPLAY ":0.1" (screen 1) takes one step.
  for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
  screen_ = it.data;
}

Display::~Display() {
  if (connection_) xcb_disconnect(connection_);
}

void Display::sync() {
  // The reply's content is irrelevant: the server answers requests in order, so its arrival proves
  // the earlier ones were handled.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

xcb_atom_t Display::atom(const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

xcb_window_t Display::createWindow(int x, int y, int width, int height, const std::string& title) {
  const xcb_window_t w = xcb_generate_id(connection_);
  // The values must follow the mask bits in ascending order, back pixel before event mask.
  // Structure events include the DestroyNotify that the tool's main loop ends on.
  const uint32_t values[] = {screen_->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, screen_->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  xcb_map_window(connection_, w);
  // The id goes to a plug-in that may use another connection, and the server keeps no order
  // between connections, so the window must exist before it is returned.
  sync();
  return w;
}

void Display::destroyWindow(xcb_window_t window) {
  xcb_destroy_window(connection_, window);
  sync();
}

std::vector<uint32_t> Display::readPixels(xcb_window_t window, int width, int height) {
  std::vector<uint32_t> pixels;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), ~0u),
      nullptr);
  if (!image) return pixels;
  const int length = xcb_get_image_data_length(image);
  // Accepts only images with at least 4 bytes per pixel: 100 x 50 needs 20000. Shallower formats
  // come out shorter and give an empty result.
  if (length >= width * height * 4) {
    const uint8_t* data = xcb_get_image_data(image);
    // Taken from the reply, so any padding at the row ends is skipped.
    const int stride = length / height;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, data + y * stride + x * 4, 4);
        // Clears the unused top byte: 0xFF102030 becomes 0x102030, which makes pixels comparable.
        pixels[static_cast<size_t>(y) * width + x] = p & 0xFFFFFF;
      }
  }
  std::free(image);
  return pixels;
}

bool Display::writePNG(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  if (pixels.size() != static_cast<size_t>(width) * height) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Copied row by row because cairo chooses its own stride, which may exceed width * 4.
  for (int y = 0; y < height; ++y)
    std::memcpy(data + y * stride, &pixels[static_cast<size_t>(y) * width], static_cast<size_t>(width) * 4);
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

size_t Display::countDescendants(xcb_window_t window) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
  if (!tree) return 0;
  size_t count = 0;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  // A window with two children, one of which has a child of its own, gives (1 + 1) + (1 + 0) = 3.
  // A window that vanishes during the walk adds nothing below itself.
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) count += 1 + countDescendants(children[i]);
  std::free(tree);
  return count;
}

std::vector<Display::Rect> Display::overrideRedirectWindows() {
  std::vector<Rect> found;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr);
  if (!tree) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
    // A null reply means the window went away after the tree was read; it is skipped.
    const bool menu = a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!menu) continue;
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr);
    if (g) found.push_back({g->x, g->y, g->width, g->height});
    std::free(g);
  }
  std::free(tree);
  return found;
}

// ---------------------------------------------------------------- Plugin

Plugin::Plugin(const std::string& path, Display& display) : display_(display) {
  // RTLD_NOW makes unresolved symbols fail here, with a dlerror text, instead of at some later
  // call.
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    error_ = dlerror();
    return;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(dlsym(library_, "VSTPluginMain"));
  if (!entry) {
    error_ = "no VSTPluginMain";
    return;
  }
  gCreating = this;
  effect_ = entry(&Plugin::callback);
  gCreating = nullptr;
  if (!effect_ || effect_->magic != kEffectMagic) {
    // Keeps ok() false and stops dispatch and the destructor from touching the rejected effect.
    effect_ = nullptr;
    error_ = "the entry answered no effect";
    return;
  }
  // Must precede effOpen: gCreating is already null, so edits reported during opening would
  // otherwise find no Plugin.
  effect_->resvd1 = reinterpret_cast<VstIntPtr>(this);
  dispatch(effOpen);
  // Rate and block size must match what callback answers when asked, 44100 and 512.
  dispatch(effSetSampleRate, 0, 0, nullptr, 44100.f);
  dispatch(effSetBlockSize, 0, 512);
}

// The library goes last, since the effect's code lives in it.
Plugin::~Plugin() {
  if (effect_) {
    if (window_) closeEditor();
    dispatch(effClose);
  }
  if (library_) dlclose(library_);
}

VstIntPtr Plugin::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
  Plugin* self = effect && effect->resvd1 ? reinterpret_cast<Plugin*>(effect->resvd1) : gCreating;
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      if (self) {
        {
          // The lock ends before onEditEvent runs. A handler may read events() or make the plug-in
          // report again, and either would deadlock on this non-recursive mutex.
          std::lock_guard<std::mutex> lock(self->mutex_);
          self->events_.push_back({opcode, index, opt});
        }
        if (self->onEditEvent) self->onEditEvent(HostEvent{opcode, index, opt});
      }
      return 1;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return effect_ ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

bool Plugin::editorRect(int& width, int& height) {
  ERect* rect = nullptr;
  // The plug-in points rect at a rectangle it owns, so nothing is freed here.
  if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  return width > 0 && height > 0;
}

bool Plugin::openEditor(int x, int y) {
  if (!editorRect(width_, height_)) return false;
  window_ = display_.createWindow(x, y, width_, height_, "Quenvale X11 test host");
  // The window id itself travels in the pointer argument, not the address of a variable.
  if (!dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window_)))) {
    display_.destroyWindow(window_);
    window_ = 0;
    return false;
  }
  return true;
}

void Plugin::closeEditor() {
  // Sent while the parent window still exists, so the plug-in can take down its own windows first.
  dispatch(effEditClose);
  if (window_) display_.destroyWindow(window_);
  window_ = 0;
}

void Plugin::destroyHostWindow() {
  if (window_) display_.destroyWindow(window_);
  // With the id cleared, a later closeEditor still sends effEditClose but does not destroy the
  // window twice.
  window_ = 0;
}

void Plugin::idle(int count, int intervalMs) {
  for (int i = 0; i < count; ++i) {
    dispatch(effEditIdle);
    // Sleeps after the last round too: 3 rounds at 20 ms take at least 60 ms.
    if (intervalMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
  }
}

float Plugin::getParameter(int index) { return effect_ ? effect_->getParameter(effect_, index) : 0.f; }

std::string Plugin::programName() {
  // Zeroed so that a plug-in that writes nothing yields an empty name.
  char name[64] = {};
  dispatch(effGetProgramName, 0, 0, name);
  return name;
}

std::vector<HostEvent> Plugin::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so callers can walk it while new edits arrive; the record
  // itself stays until clearEvents.
  return events_;
}

void Plugin::clearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

}  // namespace qvx11host
