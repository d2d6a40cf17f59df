// The back end's own message window: an alert or a question drawn with the
// toolkit in the editor's colours and font, for desktops without a dialog
// program. It never waits: the platform hands it its events at each turn
// of the run loop and takes the answer once it was given.
#include <cairo-xcb.h>
#include <cairo.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CDrawContext.h"
#include "X11Internal.h"

namespace VSTGUI {
namespace X11 {

namespace {

// The editor's look: the main page's dark warm background and its section
// titles' accent, the read-out beige for the text, the name field's brown
// for a plain button.
constexpr CColor kBack = {40, 35, 32, 255};
constexpr CColor kBorder = {84, 77, 69, 255};
constexpr CColor kHeader = {236, 154, 64, 255};
constexpr CColor kText = {219, 213, 204, 255};
constexpr CColor kButtonBack = {70, 63, 56, 255};
constexpr CColor kButtonText = {219, 213, 204, 255};
constexpr CColor kDefaultBack = {236, 154, 64, 255};
constexpr CColor kDefaultText = {30, 27, 25, 255};
constexpr CColor kPressed = {120, 108, 94, 255};
constexpr CColor kButtonEdge = {24, 21, 18, 255};

// The width is fixed and only the height follows the text. Less the padding on both sides, a line
// of text has 380 - 2 * 16 = 348 pixels.
constexpr int kWidth = 380;
constexpr int kPadding = 16;
constexpr int kHeaderHeight = 22;
constexpr int kLineHeight = 16;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr size_t kMaxLines = 30;

// The message cut into lines that fit the window, at spaces where it can.
std::vector<std::string> wrap(CDrawContext& context, const std::string& message, CCoord width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The test is <= so that an empty message still gives one empty line. If the message ends in a
  // line break, the last round starts at its size and adds an empty line.
  while (start <= message.size() && lines.size() < kMaxLines) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::string paragraph = message.substr(start, end - start);
    std::string line;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t next = paragraph.find(' ', i);
      if (next == std::string::npos) next = paragraph.size();
      std::string word = paragraph.substr(i, next - i);
      // An empty word stands for one more space in a row: after other text it keeps that space, at
      // the start of a line it adds nothing.
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (context.getStringWidth(candidate.c_str()) <= width || line.empty()) {
        line = candidate;
        // A word longer than the line is cut where it no longer fits
        // (never inside a UTF-8 sequence).
        while (context.getStringWidth(line.c_str()) > width && line.size() > 1) {
          // Begins at the last character, stepping back over UTF-8 continuation bytes (10xxxxxx),
          // because the whole line is known to be too wide.
          size_t cut = line.size() - 1;
          while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
          size_t fit = cut;
          // Measures shorter and shorter heads until one fits. Stopping at 1 keeps the head from
          // being empty, so the outer loop has less text left each time and ends.
          while (fit > 1 && context.getStringWidth(line.substr(0, fit).c_str()) > width) {
            --fit;
            while (fit > 1 && (static_cast<unsigned char>(line[fit]) & 0xC0) == 0x80) --fit;
          }
          lines.push_back(line.substr(0, fit));
          line = line.substr(fit);
        }
      } else {
        lines.push_back(line);
        line = word;
      }
      i = next + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Where everything in the window goes, shared by the drawing and the hit test so that the two
// agree. The cancel rectangle is set only for a question.
struct Layout {
  int width = kWidth, height = 0;
  std::vector<std::string> lines;
  CRect ok, cancel;
};

// Works from the message and the kind of window alone, so the constructor, draw and buttonAt can
// each compute it anew and get the same rectangles. Three lines of text give a text bottom of 16 +
// 22 + 48 = 86, buttons from 102 to 126 and a height of 142.
Layout layOut(const std::string& message, bool question) {
  Layout layout;
  // Measuring text needs a drawing context, so it gets a surface of one pixel; nothing is drawn on
  // it.
  _cairo_surface* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  {
    // The inner block ends the context before its surface is destroyed.
    CDrawContext context(probe);
    context.setFont(kNormalFont);
    layout.lines = wrap(context, message, kWidth - 2 * kPadding);
  }
  cairo_surface_destroy(probe);
  const int textBottom = kPadding + kHeaderHeight + static_cast<int>(layout.lines.size()) * kLineHeight;
  const int buttonTop = textBottom + kPadding;
  layout.height = buttonTop + kButtonHeight + kPadding;
  const int right = kWidth - kPadding;
  // The buttons sit at the right edge: OK from 288 to 364, and Cancel from 202 to 278 with the gap
  // of 10 between them.
  layout.ok = CRect(right - kButtonWidth, buttonTop, right, buttonTop + kButtonHeight);
  if (question)
    layout.cancel = CRect(layout.ok.left - kButtonGap - kButtonWidth, buttonTop, layout.ok.left - kButtonGap,
                          buttonTop + kButtonHeight);
  return layout;
}

void drawButton(CDrawContext& context, const CRect& r, const char* title, bool isDefault, bool pressed) {
  context.setFillColor(pressed ? kPressed : isDefault ? kDefaultBack : kButtonBack);
  context.fillRect(r);
  context.setFrameColor(kButtonEdge);
  context.setLineWidth(1);
  context.drawRect(r);
  context.setFont(kNormalFont);
  context.setFontColor(isDefault && !pressed ? kDefaultText : kButtonText);
  context.drawString(title, r, kCenterText);
}

// Draws the whole window into image (of the layout's size); pressed: the
// button held down (0 OK, 1 Cancel, -1 none).
void drawInto(_cairo_surface* image, const Layout& layout, const std::string& header, bool question, int pressed) {
  CDrawContext context(image);
  context.setFillColor(kBorder);
  context.fillRect(CRect(0, 0, layout.width, layout.height));
  context.setFillColor(kBack);
  context.fillRect(CRect(1, 1, layout.width - 1, layout.height - 1));
  context.setDrawMode(kAntiAliasing);
  context.setFont(kNormalFontBig);
  context.setFontColor(kHeader);
  context.drawString(header.c_str(), CRect(kPadding, kPadding, layout.width - kPadding, kPadding + kHeaderHeight - 6),
                     kLeftText);
  context.setFont(kNormalFont);
  context.setFontColor(kText);
  int top = kPadding + kHeaderHeight;
  for (const std::string& line : layout.lines) {
    context.drawString(line.c_str(), CRect(kPadding, top, layout.width - kPadding, top + kLineHeight), kLeftText);
    top += kLineHeight;
  }
  drawButton(context, layout.ok, "OK", true, pressed == 0);
  if (question) drawButton(context, layout.cancel, "Cancel", false, pressed == 1);
  cairo_surface_flush(image);
}

}  // namespace

// Renders the window with no button pressed and without an X connection. The caller owns the
// returned surface and has to destroy it.
_cairo_surface* DrawMessageWindowImage(const std::string& header, const std::string& message, bool question) {
  const Layout layout = layOut(message, question);
  _cairo_surface* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width, layout.height);
  drawInto(image, layout, header, question, -1);
  return image;
}

// Creates and shows the window, waiting for the server's replies about the owner's place. If the
// connection is unusable or there is no screen, it returns before a window exists;
// startMessageWindow checks ok() for that.
MessageWindow::MessageWindow(X11Platform& platform, xcb_window_t owner, const std::string& header,
                             const std::string& message, bool question, std::function<void(bool ok)> answer)
    : platform_(platform), owner_(owner), header_(header), message_(message), question_(question),
      answer_(std::move(answer)) {
  xcb_connection_t* c = platform.connection();
  xcb_screen_t* screen = platform.screen();
  if (!platform.connectionUsable() || !screen) return;
  const Layout layout = layOut(message_, question_);
  width_ = layout.width;
  height_ = layout.height;
  // Centred over the editor's window, inside the screen.
  int x = (screen->width_in_pixels - width_) / 2, y = (screen->height_in_pixels - height_) / 2;
  // If either reply fails, the position centred on the screen is kept. The geometry is used for
  // the size only, since its x and y are relative to the owner's parent; the second request finds
  // the corner on the root window.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, owner), nullptr);
  if (g) {
    const int ownerWidth = g->width, ownerHeight = g->height;
    std::free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, owner, screen->root, 0, 0), nullptr);
    if (t) {
      x = t->dst_x + (ownerWidth - width_) / 2;
      y = t->dst_y + (ownerHeight - height_) / 2;
      std::free(t);
    }
  }
  // The outer max wins if the window is larger than the screen, so its top left corner stays
  // visible.
  x = std::max(0, std::min(x, screen->width_in_pixels - width_));
  y = std::max(0, std::min(y, screen->height_in_pixels - height_));

  window_ = xcb_generate_id(c);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  const uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                          XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // The values must follow the order of the mask's bits, lowest first. With no back pixmap the
  // server leaves the contents unpainted until draw fills them, which avoids a flash.
  const uint32_t values[] = {XCB_NONE, 0, events, screen->default_colormap};
  xcb_create_window(c, screen->root_depth, window_, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, mask, values);
  const X11Atoms& atoms = platform.atoms();
  const xcb_window_t host = platform.hostTopLevelOf(owner);
  if (host)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &host);
  // With this protocol set, the window manager sends a message for its close button, which handle
  // takes as a no, instead of cutting the client's connection.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms.wmProtocols, XCB_ATOM_ATOM, 32, 1,
                      &atoms.wmDeleteWindow);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                      &atoms.netWmWindowTypeDialog);
  // Set directly because the window is not mapped yet; once it is, a change of state has to be
  // asked of the window manager.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms.netWmState, XCB_ATOM_ATOM, 32, 1,
                      &atoms.netWmStateModal);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atoms.netWmName, atoms.utf8String, 8,
                      static_cast<uint32_t>(header_.size()), header_.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, atoms.utf8String, 8,
                      static_cast<uint32_t>(header_.size()), header_.data());
  static const char wmClass[] = "quenvale-reverb\0Quenvale Reverb";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                      wmClass);
  uint32_t hints[18] = {};
  hints[0] = 4 | 16 | 32;  // PPosition, PMinSize, PMaxSize: a fixed size where it was put
  hints[5] = hints[7] = static_cast<uint32_t>(width_);
  hints[6] = hints[8] = static_cast<uint32_t>(height_);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  xcb_visualtype_t* visual = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) visual = v.data;
  windowSurface_ = cairo_xcb_surface_create(c, window_, visual, width_, height_);
  // The platform keeps cairo's device for the connection so that closeConnection can finish it
  // before disconnecting.
  platform.rememberDevice(windowSurface_);
  image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  // Mapped last, when the properties the window manager reads at mapping are set. The first
  // drawing follows from the expose event.
  xcb_map_window(c, window_);
  xcb_flush(c);
}

// Does not call the answer: a window that is dropped unanswered takes the callback with it.
MessageWindow::~MessageWindow() {
  if (windowSurface_) {
    cairo_surface_finish(windowSurface_);
    cairo_surface_destroy(windowSurface_);
  }
  if (image_) cairo_surface_destroy(image_);
  if (window_ && platform_.connectionUsable()) {
    xcb_destroy_window(platform_.connection(), window_);
    xcb_flush(platform_.connection());
  }
}

void MessageWindow::draw() {
  if (!image_ || !windowSurface_) return;
  // The picture is composed off screen and copied in one paint, so no half-drawn state is seen.
  drawInto(image_, layOut(message_, question_), header_, question_, pressed_);
  cairo_t* cr = cairo_create(windowSurface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(windowSurface_);
  if (platform_.connectionUsable()) xcb_flush(platform_.connection());
}

// Returns the same codes that pressed_ holds and drawInto expects: 0, 1 or -1.
int MessageWindow::buttonAt(int x, int y) const {
  const Layout layout = layOut(message_, question_);
  const CPoint p(x, y);
  if (layout.ok.pointInside(p)) return 0;
  if (question_ && layout.cancel.pointInside(p)) return 1;
  return -1;
}

// The first answer counts and later ones are ignored. This only records the choice and hides the
// window; serviceDialogs runs the callback afterwards, once handle has returned and the window
// object is gone.
void MessageWindow::answer(bool ok) {
  if (answered_) return;
  answered_ = true;
  result_ = ok;
  if (platform_.connectionUsable()) xcb_unmap_window(platform_.connection(), window_);
}

// Packs the callback and the result into a function that no longer needs this object, so the
// caller can destroy the window before running it. A second call returns nullptr.
std::function<void()> MessageWindow::takeAnswer() {
  std::function<void(bool)> answer = std::move(answer_);
  answer_ = nullptr;
  const bool ok = result_;
  if (!answer) return nullptr;
  return [answer, ok] { answer(ok); };
}

// True means the event belonged to this window and is used up; false lets X11Platform::dispatch
// pass it on.
bool MessageWindow::handle(xcb_generic_event_t* event) {
  if (!window_) return false;
  const uint8_t type = event->response_type & 0x7F;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
      if (e->window != window_) return false;
      // The count tells how many expose events still follow; drawing the whole window once at the
      // last is enough.
      if (e->count == 0) draw();
      return true;
    }
    case XCB_MAP_NOTIFY: {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (e->window != window_) return false;
      // The keys go to the question while it is up.
      xcb_set_input_focus(platform_.connection(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
      return true;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      if (e->event != window_) return false;
      if (e->detail != 1) return true;
      const int button = buttonAt(e->event_x, e->event_y);
      if (type == XCB_BUTTON_PRESS) {
        pressed_ = button;
        draw();
      } else {
        // Press and release must meet on the same button. Pressing OK, sliding off and releasing
        // gives -1 against 0, and the window stays open.
        const bool same = button >= 0 && button == pressed_;
        pressed_ = -1;
        draw();
        if (same) answer(button == 0);
      }
      return true;
    }
    case XCB_KEY_PRESS: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
      if (e->event != window_) return false;
      uint32_t sym = 0;
      platform_.translateKey(e->detail, e->state, &sym);
      if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter)
        answer(true);
      else if (sym == XKB_KEY_Escape)
        answer(false);
      return true;
    }
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
      if (e->window != window_) return false;
      if (e->type == platform_.atoms().wmProtocols && e->data.data32[0] == platform_.atoms().wmDeleteWindow)
        answer(false);
      return true;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      if (e->window != window_) return false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace X11
}  // namespace VSTGUI
