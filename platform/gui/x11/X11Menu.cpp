/*
 * Runs a modal pop-up menu as a stack of windows, one for each open menu. start opens the root
 * menu at the pointer; after that the session advances through the events given to handle, while
 * grab is repeated until it holds the pointer and keyboard. The stack levels_ is the shared state:
 * index 0 is the root menu, and each later level is a submenu of the one before it. Positions are
 * in root window coordinates, so one hit test serves all levels. A choice or a dismissal only sets
 * done_; the destructor releases the grabs and closes the windows.
 */
#include <cairo-xcb.h>
#include <cairo.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>

#include "CDrawContext.h"
#include "COptionMenu.h"
#include "X11Internal.h"

namespace VSTGUI {
namespace X11 {

namespace {

constexpr CColor kMenuBack = {58, 52, 46, 255};
constexpr CColor kMenuBorder = {24, 21, 18, 255};
constexpr CColor kMenuText = {232, 224, 210, 255};
constexpr CColor kMenuDisabled = {130, 121, 110, 255};
constexpr CColor kMenuAccent = {214, 164, 86, 255};
constexpr CColor kMenuHighlightText = {28, 24, 20, 255};
constexpr CColor kMenuSeparator = {92, 84, 74, 255};
// The text of an entry lies between these two columns. openLevel adds them to the measured width
// and draw leaves them free for the tick and the arrow, so the marks drawn there have to fit in
// them.
constexpr int kCheckColumn = 20;
constexpr int kArrowColumn = 18;
constexpr int kMinWidth = 90;
// In ticks of the run loop: after this time a button release may choose even if the pointer has
// neither moved over the menu nor pressed in it.
constexpr uint64_t kOpeningReleaseTime = 300;

constexpr uint32_t kMenuEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_KEY_PRESS;

// The layout, the drawing and the hit test all take row heights from here; they have to agree, or
// clicks would land on the wrong entry.
int entryHeight(CMenuItem* item) { return item->isSeparator() ? kMenuSeparatorHeight : kMenuItemHeight; }

}  // namespace

// Only the id of the frame's window is kept, not the frame itself.
MenuSession::MenuSession(X11Platform& platform, COptionMenu* menu, X11Frame* frame)
    : platform_(platform), root_(menu), frameWindow_(frame->window()) {}

MenuSession::~MenuSession() {
  if (grabbed_ && platform_.connectionUsable()) {
    xcb_ungrab_pointer(platform_.connection(), XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(platform_.connection(), XCB_CURRENT_TIME);
  }
  closeLevelsAbove(0);
}

bool MenuSession::ownsWindow(xcb_window_t window) const {
  for (const Level& l : levels_)
    if (l.window == window) return true;
  return false;
}

// Lays out the menu, creates its window and pushes it as the deepest level. The position asked for
// is a wish: the window is moved left or up when it would cross the screen's edge.
bool MenuSession::openLevel(COptionMenu* menu, int x, int y) {
  xcb_connection_t* c = platform_.connection();
  xcb_screen_t* screen = platform_.screen();
  // Paired with forget in closeLevelsAbove, so the menu stays referenced while its level is open.
  // beforePopup has to run before the measuring, as it may change the entries.
  menu->remember();
  menu->beforePopup();  // a submenu may fill itself now
  Level level;
  level.menu = menu;

  // Measure the entries with the toolkit's font.
  _cairo_surface* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  int textWidth = 0;
  {
    CDrawContext context(probe);
    context.setFont(kNormalFont);
    for (long i = 0; i < menu->getNbEntries(); ++i) {
      CMenuItem* item = menu->getEntry(i);
      if (!item->isSeparator())
        textWidth = std::max(textWidth, static_cast<int>(context.getStringWidth(item->getTitle().c_str()) + 0.5));
    }
  }
  cairo_surface_destroy(probe);
  // Each top is the sum of the rows above it, counted from the start of the content. If the
  // padding were 4 and a row 20, three items would get 4, 24 and 44, and the content height would
  // be 68.
  int top = kMenuPadding;
  for (long i = 0; i < menu->getNbEntries(); ++i) {
    level.tops.push_back(top);
    top += entryHeight(menu->getEntry(i));
  }
  level.width = std::max(kMinWidth, kCheckColumn + textWidth + kArrowColumn + 2 * kMenuPadding);
  // The lower bound gives a menu without entries a window of usable height.
  level.contentHeight = std::max(top + kMenuPadding, 2 * kMenuPadding + 4);
  const int screenW = screen->width_in_pixels, screenH = screen->height_in_pixels;
  // A menu taller than the screen shows a part and scrolls.
  level.height = std::min(level.contentHeight, static_cast<int>(screenH));
  // On a screen 1920 wide, a menu of width 200 asked for at 1800 goes to 1720. openSubmenu
  // recognises a lack of room by this shift.
  if (x + level.width > screenW) x = std::max(0, screenW - level.width);
  if (y + level.height > screenH) y = std::max(0, screenH - level.height);
  level.x = x;
  level.y = y;

  level.window = xcb_generate_id(c);
  const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER |
                        XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
  // The values must stand in the order of the mask bits, lowest first. Override-redirect keeps the
  // window manager from placing or framing the menu, and no background pixmap means that the
  // server does not clear the window before it is drawn.
  const uint32_t values[] = {XCB_NONE, 0, 1, 1, kMenuEvents, screen->default_colormap};
  xcb_create_window(c, screen->root_depth, level.window, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(level.width), static_cast<uint16_t>(level.height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
  xcb_visualtype_t* visual = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) visual = v.data;
  level.windowSurface = cairo_xcb_surface_create(c, level.window, visual, level.width, level.height);
  platform_.rememberDevice(level.windowSurface);
  level.image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, level.width, level.height);
  const uint32_t cursor = platform_.cursorFor(kCursorDefault);
  xcb_change_window_attributes(c, level.window, XCB_CW_CURSOR, &cursor);
  xcb_map_window(c, level.window);
  levels_.push_back(level);
  draw(levels_.back());
  xcb_flush(c);
  return true;
}

// keep is the number of levels that remain: 0 closes the whole menu, level + 1 closes just the
// submenus of that level. The deepest goes first, so a submenu never outlasts its parent.
void MenuSession::closeLevelsAbove(size_t keep) {
  while (levels_.size() > keep) {
    Level& l = levels_.back();
    if (l.windowSurface) {
      cairo_surface_finish(l.windowSurface);
      cairo_surface_destroy(l.windowSurface);
    }
    if (l.image) cairo_surface_destroy(l.image);
    if (platform_.connectionUsable()) xcb_destroy_window(platform_.connection(), l.window);
    // The menu is taken out before the pop, which ends the life of l. Its callback then runs with
    // the level already off the stack, and forget comes last because it may release the menu.
    COptionMenu* menu = l.menu;
    levels_.pop_back();
    menu->afterPopup();
    menu->forget();
  }
  if (platform_.connectionUsable()) xcb_flush(platform_.connection());
}

void MenuSession::draw(Level& level) {
  {
    // The drawing context lives in this inner block so that it is finished before the image is
    // flushed and copied. The window receives the complete picture in one step.
    CDrawContext context(level.image);
    cairo_t* cr = context.getCairo();
    cairo_save(cr);
    cairo_set_source_rgb(cr, kMenuBorder.red / 255.0, kMenuBorder.green / 255.0, kMenuBorder.blue / 255.0);
    // The border is what remains of this fill after the background covers all but the outermost
    // pixel on each side.
    cairo_paint(cr);
    cairo_set_source_rgb(cr, kMenuBack.red / 255.0, kMenuBack.green / 255.0, kMenuBack.blue / 255.0);
    cairo_rectangle(cr, 1, 1, level.width - 2, level.height - 2);
    cairo_fill(cr);
    cairo_restore(cr);
    context.setFont(kNormalFont);
    context.setDrawMode(kAntiAliasing);
    cairo_save(cr);
    // Rows scrolled partly out of view are cut at the padding. The clip ends before the scroll
    // marks are drawn, because those lie at the very edges.
    cairo_rectangle(cr, 1, kMenuPadding, level.width - 2, level.height - 2 * kMenuPadding);
    cairo_clip(cr);
    for (long i = 0; i < level.menu->getNbEntries(); ++i) {
      CMenuItem* item = level.menu->getEntry(i);
      // tops holds content positions; subtracting the scroll gives window positions. An entry at
      // 204 with a scroll of 60 is drawn at 144.
      const int top = level.tops[static_cast<size_t>(i)] - level.scroll;
      if (top + entryHeight(item) <= 0 || top >= level.height) continue;
      const CRect row(kMenuPadding, top, level.width - kMenuPadding, top + entryHeight(item));
      if (item->isSeparator()) {
        context.setFrameColor(kMenuSeparator);
        context.setLineWidth(1);
        const CCoord y = top + kMenuSeparatorHeight / 2;
        context.drawLine(CPoint(row.left + 4, y), CPoint(row.right - 4, y));
        continue;
      }
      const bool lit = i == level.highlight && selectable(level, static_cast<int>(i));
      // An entry with a submenu keeps its bar even when it cannot be selected. Its text still
      // turns to the disabled colour, since that test comes first below.
      if (lit || (i == level.highlight && item->getSubmenu())) {
        context.setFillColor(kMenuAccent);
        context.fillRect(row);
      }
      const CColor textColor = !item->isEnabled() ? kMenuDisabled
                               : (lit || (i == level.highlight && item->getSubmenu())) ? kMenuHighlightText
                               : item->isTitle()                                         ? kMenuAccent
                                                                                         : kMenuText;
      context.setFontColor(textColor);
      context.drawString(item->getTitle().c_str(),
                         CRect(row.left + kCheckColumn, row.top, row.right - kArrowColumn, row.bottom), kLeftText);
      context.setFrameColor(textColor);
      context.setLineWidth(2);
      if (item->isChecked()) {
        const CPoint tick[] = {CPoint(row.left + 5, top + 10), CPoint(row.left + 8, top + 14),
                               CPoint(row.left + 14, top + 6)};
        context.drawPolyline(tick, 3);
      }
      if (item->getSubmenu()) {
        context.setFillColor(textColor);
        const CPoint arrow[] = {CPoint(row.right - 11, top + 6), CPoint(row.right - 5, top + 10),
                                CPoint(row.right - 11, top + 14)};
        context.drawPolygon(arrow, 3, kDrawFilled);
      }
    }
    cairo_restore(cr);
    // Marks at the edges where more entries are scrolled away.
    context.setFillColor(kMenuText);
    const CCoord mid = level.width / 2.0;
    if (level.scroll > 0) {
      const CPoint up[] = {CPoint(mid - 4, 4), CPoint(mid + 4, 4), CPoint(mid, 0)};
      context.drawPolygon(up, 3, kDrawFilled);
    }
    if (level.scroll + level.height < level.contentHeight) {
      const CCoord b = level.height;
      const CPoint down[] = {CPoint(mid - 4, b - 4), CPoint(mid + 4, b - 4), CPoint(mid, b)};
      context.drawPolygon(down, 3, kDrawFilled);
    }
  }
  cairo_surface_flush(level.image);
  cairo_t* cr = cairo_create(level.windowSurface);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, level.image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(level.windowSurface);
}

// Searched from the deepest level up, because a submenu overlaps its parent and lies on top of it.
// The right and bottom edges are exclusive; -1 means outside all levels.
int MenuSession::levelAt(int rootX, int rootY) const {
  for (int i = static_cast<int>(levels_.size()) - 1; i >= 0; --i) {
    const Level& l = levels_[static_cast<size_t>(i)];
    if (rootX >= l.x && rootX < l.x + l.width && rootY >= l.y && rootY < l.y + l.height) return i;
  }
  return -1;
}

// The padding is tested in window coordinates, the entries in content coordinates: with a scroll
// of 60, a pointer 30 below the window's top looks for content position 90. Separators and
// disabled entries are returned as well, so callers must ask selectable before they choose.
int MenuSession::itemAt(const Level& level, int rootX, int rootY) const {
  const int x = rootX - level.x, shownY = rootY - level.y;
  if (x < kMenuPadding || x >= level.width - kMenuPadding) return -1;
  if (shownY < kMenuPadding || shownY >= level.height - kMenuPadding) return -1;
  const int y = shownY + level.scroll;
  for (long i = 0; i < level.menu->getNbEntries(); ++i) {
    const int top = level.tops[static_cast<size_t>(i)];
    if (y >= top && y < top + entryHeight(level.menu->getEntry(i))) return static_cast<int>(i);
  }
  return -1;
}

// Takes -1 for no entry and answers false, so results of itemAt and an unset highlight can be
// passed in directly.
bool MenuSession::selectable(const Level& level, int index) const {
  CMenuItem* item = index >= 0 ? level.menu->getEntry(index) : nullptr;
  return item && !item->isSeparator() && !item->isTitle() && item->isEnabled();
}

void MenuSession::highlight(size_t level, int index) {
  Level& l = levels_[level];
  // Motion events come in great numbers over one entry; only a change is worth a redraw.
  if (l.highlight == index) return;
  l.highlight = index;
  draw(l);
}

void MenuSession::openSubmenu(size_t level, int index, bool highlightFirst) {
  if (!selectable(levels_[level], index)) return;
  COptionMenu* sub = levels_[level].menu->getSubMenu(index);
  if (!sub) return;
  // Without this check each motion over the entry would close and rebuild its submenu.
  if (levels_.size() > level + 1 && levels_[level + 1].menu == sub) return;  // already open
  closeLevelsAbove(level + 1);
  const Level& parent = levels_[level];
  // Lines up the submenu's first entry with the entry that opens it. With the parent at 100, the
  // entry at 44, no scroll and a padding of 4, the submenu starts at 140 and its first entry is at
  // 144.
  const int y = parent.y + parent.tops[static_cast<size_t>(index)] - parent.scroll - kMenuPadding;
  int x = parent.x + parent.width - 2;
  openLevel(sub, x, y);
  Level& opened = levels_.back();
  // No room on the right: cascade to the left of the parent.
  if (opened.x < x) {
    const int left = std::max(0, parent.x - opened.width + 2);
    const uint32_t pos[] = {static_cast<uint32_t>(left)};
    xcb_configure_window(platform_.connection(), opened.window, XCB_CONFIG_WINDOW_X, pos);
    opened.x = left;
  }
  // The new submenu is now the last level, which is the one moveHighlight works on. Opening by
  // keyboard asks for this, opening by pointer does not.
  if (highlightFirst) moveHighlight(1);
}

// Only records the choice. The levels stay open, so result_.menu is still referenced until the
// session is destroyed.
void MenuSession::choose(size_t level, int index) {
  result_.menu = levels_[level].menu;
  result_.index = index;
  done_ = true;
}

// Moves the highlight in the deepest level, past entries that cannot be selected and round the
// ends. With five entries, up from 0 gives (0 - 1 + 5) % 5 = 4. Without a highlight it starts at
// the first or the last entry. At most one full round is made, so a menu with nothing selectable
// keeps its state.
void MenuSession::moveHighlight(int direction) {
  Level& l = levels_.back();
  const int count = static_cast<int>(l.menu->getNbEntries());
  if (count == 0) return;
  int i = l.highlight;
  for (int step = 0; step < count; ++step) {
    i = i < 0 ? (direction > 0 ? 0 : count - 1) : (i + direction + count) % count;
    if (selectable(l, i)) {
      l.highlight = i;
      ensureVisible(l, i);
      draw(l);
      return;
    }
  }
}

void MenuSession::scrollBy(Level& level, int pixels) {
  // The scroll stays between 0 and the hidden part: content of 1500 in a window of 1080 allows
  // 420, so 400 plus 60 stops at 420. At a limit nothing changes and open submenus stay.
  const int limit = std::max(0, level.contentHeight - level.height);
  const int scroll = std::max(0, std::min(limit, level.scroll + pixels));
  if (scroll == level.scroll) return;
  level.scroll = scroll;
  // Submenus stay next to their entries: those of a scrolled menu close.
  for (size_t i = 0; i < levels_.size(); ++i)
    if (&levels_[i] == &level) {
      closeLevelsAbove(i + 1);
      break;
    }
  draw(level);
}

// Scrolls just far enough to bring the entry inside the padding; the caller redraws. With a height
// of 200, a padding of 4 and rows of 20, an entry at 204 ends at 224, which is 28 past 196, so the
// scroll grows by 28. The fixed row height is enough because moveHighlight passes only selectable
// entries, never separators.
void MenuSession::ensureVisible(Level& level, int index) {
  const int top = level.tops[static_cast<size_t>(index)] - level.scroll;
  const int bottom = top + kMenuItemHeight;
  if (top < kMenuPadding)
    level.scroll -= kMenuPadding - top;
  else if (bottom > level.height - kMenuPadding)
    level.scroll += bottom - (level.height - kMenuPadding);
  level.scroll = std::max(0, std::min(level.scroll, level.contentHeight - level.height));
}

bool MenuSession::handle(xcb_generic_event_t* event) {
  // The top bit only marks events sent by another client and is no part of the type.
  const uint8_t type = event->response_type & 0x7F;
  switch (type) {
    case XCB_EXPOSE: {
      auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
      for (Level& l : levels_)
        if (l.window == e->window) {
          draw(l);
          return true;
        }
      // Exposures of other windows are left to the caller, so the frames beneath still get
      // repainted. Pointer and key events handled below are all taken, wherever they happen.
      return false;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
      const int li = levelAt(e->root_x, e->root_y);
      if (li < 0) return true;
      moved_ = true;
      const size_t level = static_cast<size_t>(li);
      const int item = itemAt(levels_[level], e->root_x, e->root_y);
      // Between entries or on the padding the highlight and the open submenus stay, so the pointer
      // can cross the parent's edge into a submenu.
      if (item < 0) return true;
      highlight(level, item);
      if (levels_[level].menu->getSubMenu(item))
        openSubmenu(level, item, false);
      else
        closeLevelsAbove(level + 1);
      return true;
    }
    case XCB_BUTTON_PRESS: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      // Tested before anything else: a wheel step outside would otherwise dismiss the menu, and
      // one inside would count as a press.
      if (isWheel(e->detail)) {
        // The vertical steps scroll the menu under the pointer.
        const bool up = e->detail == kWheelUp, down = e->detail == kWheelDown;
        const int li = levelAt(e->root_x, e->root_y);
        if (li >= 0 && (up || down)) scrollBy(levels_[static_cast<size_t>(li)], (up ? -3 : 3) * kMenuItemHeight);
        return true;
      }
      if (levelAt(e->root_x, e->root_y) < 0) {
        done_ = true;  // a click outside dismisses the menu
        return true;
      }
      pressedInside_ = true;
      return true;
    }
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      // The wheel sends releases too, and these must not choose an entry.
      if (isWheel(e->detail)) return true;
      const int li = levelAt(e->root_x, e->root_y);
      if (li < 0) return true;
      const size_t level = static_cast<size_t>(li);
      const int item = itemAt(levels_[level], e->root_x, e->root_y);
      // The release of the click that opened the menu chooses only after
      // the pointer went to an entry.
      const bool armed = pressedInside_ || moved_ || platform_.getRunLoop().getTicks() - openedAt_ > kOpeningReleaseTime;
      // A release 120 ticks after opening, with no movement or press in the menu, is ignored; the
      // same release after 400 ticks chooses.
      if (!armed || !selectable(levels_[level], item)) return true;
      if (levels_[level].menu->getSubMenu(item))
        openSubmenu(level, item, false);
      else
        choose(level, item);
      return true;
    }
    case XCB_KEY_PRESS: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
      uint32_t sym = 0;
      platform_.translateKey(e->detail, e->state, &sym);
      // start has opened the root level, so the stack is not empty here. Passing deepest to
      // closeLevelsAbove removes just the last level, and l with it; those cases therefore end
      // right after the call.
      const size_t deepest = levels_.size() - 1;
      Level& l = levels_.back();
      switch (sym) {
        case XKB_KEY_Escape:
          if (deepest == 0)
            done_ = true;
          else
            closeLevelsAbove(deepest);
          break;
        case XKB_KEY_Left:
          if (deepest > 0) closeLevelsAbove(deepest);
          break;
        case XKB_KEY_Up:
          moveHighlight(-1);
          break;
        case XKB_KEY_Down:
          moveHighlight(1);
          break;
        case XKB_KEY_Right:
          // Only the keyboard ways of opening a submenu highlight its first selectable entry, so
          // the arrow keys can go on from there.
          if (l.highlight >= 0 && l.menu->getSubMenu(l.highlight)) openSubmenu(deepest, l.highlight, true);
          break;
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
        case XKB_KEY_space:
          if (selectable(l, l.highlight)) {
            if (l.menu->getSubMenu(l.highlight))
              openSubmenu(deepest, l.highlight, true);
            else
              choose(deepest, l.highlight);
          }
          break;
        default:
          break;
      }
      return true;
    }
    default:
      break;
  }
  // Other input while the menu is open goes nowhere (the menu is modal).
  return false;
}

void MenuSession::start() {
  xcb_connection_t* c = platform_.connection();
  int x = 0, y = 0;
  // Waits for the server's reply. If there is none, the menu opens at the screen's top left
  // corner.
  xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, frameWindow_), nullptr);
  if (pointer) {
    x = pointer->root_x;
    y = pointer->root_y;
    std::free(pointer);
  }
  openLevel(root_, x, y);
  openedAt_ = platform_.getRunLoop().getTicks();
  grab();
}

void MenuSession::grab() {
  if (grabbed_ || done_ || levels_.empty() || !platform_.connectionUsable()) return;
  xcb_connection_t* c = platform_.connection();
  // The root menu's window takes the grabs because it lasts as long as the session, while submenu
  // windows come and go.
  const xcb_window_t window = levels_.front().window;
  const uint16_t pointerEvents =
      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
  // The window must be viewable before it can take the grabs: a failed
  // attempt is made again at the next turn, for a while.
  if (grabAttempts_++ > 100) return;
  // The first argument after the connection asks for events in the menu's own windows to be
  // delivered there as usual. Those elsewhere go to the root menu's window, which is how a click
  // outside reaches handle.
  xcb_grab_pointer_reply_t* g = xcb_grab_pointer_reply(
      c, xcb_grab_pointer(c, 1, window, pointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                          XCB_CURRENT_TIME),
      nullptr);
  grabbed_ = g && g->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(g);
  // No reply counts as a failed attempt. The keyboard is asked for only once the pointer is held,
  // so grabbed_ stays set only when both were obtained.
  if (!grabbed_) return;
  xcb_grab_keyboard_reply_t* k = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
  const bool keyboard = k && k->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(k);
  if (keyboard) return;
  // Another client holds the keyboard: a menu that cannot take its keys
  // (Escape among them) closes with no choice, and lets the pointer go.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  // Cleared so that the destructor does not release grabs the session no longer holds.
  grabbed_ = false;
  done_ = true;
}

}  // namespace X11
}  // namespace VSTGUI
