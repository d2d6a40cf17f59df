/*
 * Shows the headless frame's image in an X window. The base class draws into the image; this class
 * notes each invalidated rectangle in drawn_, and update copies their union to the window once the
 * base class has redrawn. Copying, resizing and cursor changes send no requests after the window
 * is gone or the connection has become unusable.
 */
#include <cairo-xcb.h>
#include <cairo.h>

#include <cmath>

#include "X11Internal.h"

namespace VSTGUI {
namespace X11 {

// The frame takes over window and destroys it in the destructor unless it was marked gone; parent
// is only remembered. The visual must be the window's own, since cairo takes the pixel format from
// it.
X11Frame::X11Frame(X11Platform& platform, IPlatformFrameCallback* callback, const CRect& size, xcb_window_t window,
                   xcb_window_t parent, xcb_visualtype_t* visual)
    : HeadlessFrame(callback, size), platform_(platform), callback_(callback), window_(window), parent_(parent) {
  windowSurface_ = cairo_xcb_surface_create(platform.connection(), window, visual, getWidth(), getHeight());
  platform.rememberDevice(windowSurface_);
}

X11Frame::~X11Frame() {
  if (windowSurface_) {
    // Finishing the surface ends cairo's use of the window, so it comes before the window is
    // destroyed.
    cairo_surface_finish(windowSurface_);
    cairo_surface_destroy(windowSurface_);
  }
  if (platform_.connectionUsable()) {
    if (hasKeyboard && focusBefore)
      xcb_set_input_focus(platform_.connection(), XCB_INPUT_FOCUS_PARENT, focusBefore, XCB_CURRENT_TIME);
    // A window its parent took along is gone already; an error about it
    // would only arrive as an ignored event.
    if (!gone_) xcb_destroy_window(platform_.connection(), window_);
    xcb_flush(platform_.connection());
  }
}

void X11Frame::invalidRect(const CRect& rect) {
  drawn_.push_back(rect);
  HeadlessFrame::invalidRect(rect);
}

void X11Frame::update() {
  if (!hasPendingRedraw()) return;
  HeadlessFrame::update();
  std::vector<CRect> parts;
  // Taken after the base class has drawn, so rectangles added during the redraw are copied too.
  parts.swap(drawn_);
  CRect all;
  for (const CRect& r : parts) all.unite(r);
  // One copy of the parts' union: fewer requests, and nothing on the
  // screen shows a half-drawn state between parts.
  if (!all.isEmpty()) blit(all);
}

void X11Frame::blit(const CRect& rect) {
  if (gone_ || !windowSurface_ || !platform_.connectionUsable()) return;
  _cairo_surface* image = getSurface();
  if (!image) return;
  cairo_surface_flush(image);
  // Rounded outwards to whole pixels: 10.4 to 20.2 becomes 10 to 21. Fractional edges would be
  // blended with the old window contents.
  const double l = std::floor(rect.left), t = std::floor(rect.top);
  const double r = std::ceil(rect.right), b = std::ceil(rect.bottom);
  cairo_t* cr = cairo_create(windowSurface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_rectangle(cr, l, t, r - l, b - t);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(windowSurface_);
  xcb_flush(platform_.connection());
}

void X11Frame::setCursor(CCursorType cursor) {
  HeadlessFrame::setCursor(cursor);
  if (gone_ || !platform_.connectionUsable()) return;
  const uint32_t value = platform_.cursorFor(cursor);
  xcb_change_window_attributes(platform_.connection(), window_, XCB_CW_CURSOR, &value);
  xcb_flush(platform_.connection());
}

bool X11Frame::setSize(const CRect& size) {
  HeadlessFrame::setSize(size);
  // The old rectangles belong to the old size; the whole area is invalidated below instead.
  drawn_.clear();
  if (!windowSurface_) return true;  // still constructing
  if (!gone_ && platform_.connectionUsable()) {
    // The X protocol refuses a window with a width or height of 0.
    const uint32_t values[] = {static_cast<uint32_t>(std::max(1, getWidth())),
                               static_cast<uint32_t>(std::max(1, getHeight()))};
    xcb_configure_window(platform_.connection(), window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // Cairo does not follow the window's size by itself and would go on clipping to the old one.
    cairo_xcb_surface_set_size(windowSurface_, getWidth(), getHeight());
  }
  invalidRect(CRect(0, 0, getWidth(), getHeight()));
  return true;
}

}  // namespace X11
}  // namespace VSTGUI
