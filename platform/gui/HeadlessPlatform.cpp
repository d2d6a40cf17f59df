/*
 * Runs the toolkit without a window system. A platform hands out frames, floating windows and a
 * run loop, and answers menus and file choices from queues of scripts. A frame passes injected
 * input straight to its callback, collects invalid rectangles, and paints them through the same
 * callback only when update is called. Time passes only in the run loop's advance, which fires due
 * timers first and runs posted work afterwards.
 */
#include "HeadlessPlatform.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "CDrawContext.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "CVSTGUITimer.h"

namespace VSTGUI {

// ---------------------------------------------------------------- platform choice

namespace {
// Built on first use, so the fallback exists even when no platform was ever installed.
HeadlessPlatform& defaultPlatform() {
  static HeadlessPlatform platform;
  return platform;
}
std::atomic<IPlatform*> gPlatform{nullptr};
}  // namespace

IPlatform& GetPlatform() {
  IPlatform* p = gPlatform.load();
  return p ? *p : defaultPlatform();
}

// Answers the platform installed before, or null if the default was in use; passing that null back
// restores the default. The pointer is not owned, so the platform must outlive its installation.
IPlatform* SetPlatform(IPlatform* platform) { return gPlatform.exchange(platform); }

// ---------------------------------------------------------------- HeadlessFrame

HeadlessFrame::HeadlessFrame(IPlatformFrameCallback* frame, const CRect& size) : callback_(frame) { setSize(size); }

HeadlessFrame::~HeadlessFrame() {
  if (surface_) cairo_surface_destroy(surface_);
}

// The origin of size is ignored; only width and height count, rounded to whole pixels and never
// below 0. The old pixels go with the old surface, so earlier pending parts are replaced by one
// that covers the whole new area.
bool HeadlessFrame::setSize(const CRect& size) {
  const int w = std::max(0, static_cast<int>(std::lround(size.getWidth())));
  const int h = std::max(0, static_cast<int>(std::lround(size.getHeight())));
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  pending_.clear();
  pending_.push_back(CRect(0, 0, w, h));
  return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

int HeadlessFrame::getWidth() const { return cairo_image_surface_get_width(surface_); }
int HeadlessFrame::getHeight() const { return cairo_image_surface_get_height(surface_); }

// Edges are widened outward to whole pixels, so a partly covered pixel is redrawn in full.
void HeadlessFrame::invalidRect(const CRect& rect) {
  CRect r = rect;
  r.left = std::floor(r.left);
  r.top = std::floor(r.top);
  r.right = std::ceil(r.right);
  r.bottom = std::ceil(r.bottom);
  if (r.isEmpty()) return;
  // Merge with every overlapping part until none overlaps.
  bool merged = true;
  // Uniting can make r reach a part it missed before, so the scan restarts after each merge; erase
  // also invalidates the iterator. With (20,30,30,40) and (0,0,10,40) pending, r = (5,0,25,10)
  // first takes in the second and becomes (0,0,25,40), which now overlaps the first and ends as
  // (0,0,30,40). Pending parts therefore never overlap one another.
  while (merged) {
    merged = false;
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->rectOverlap(r)) {
        r.unite(*it);
        pending_.erase(it);
        merged = true;
        break;
      }
    }
  }
  pending_.push_back(r);
}

void HeadlessFrame::update() {
  if (pending_.empty() || !surface_) return;
  std::vector<CRect> parts;
  // Taking the list first leaves pending_ empty, so a rectangle invalidated during drawing waits
  // for the next update instead of changing the list being walked.
  parts.swap(pending_);
  CDrawContext context(surface_);
  for (const CRect& r : parts) {
    // Start every part from an empty surface, so what is drawn depends only
    // on the views, never on the pixels of an earlier redraw.
    cairo_t* cr = context.getCairo();
    // Save and restore confine the clip and the clear operator to this erase; otherwise both would
    // still apply when the views draw.
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    callback_->platformDrawRect(&context, r);
  }
  cairo_surface_flush(surface_);
  ++updates_;
}

uint32_t HeadlessFrame::getPixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return 0;
  // Cairo requires a flush before the pixel memory is read directly. Rows are stride bytes apart,
  // which need not equal width times 4.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
}

bool HeadlessFrame::writePNG(const std::string& path) const {
  return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult HeadlessFrame::mouseDown(const CPoint& where, const CButtonState& buttons) {
  CPoint p = where;
  lastPoint_ = where;
  return callback_->platformOnMouseDown(p, buttons);
}

CMouseEventResult HeadlessFrame::mouseMoved(const CPoint& where, const CButtonState& buttons) {
  CPoint p = where;
  lastPoint_ = where;
  return callback_->platformOnMouseMoved(p, buttons);
}

CMouseEventResult HeadlessFrame::mouseUp(const CPoint& where, const CButtonState& buttons) {
  CPoint p = where;
  lastPoint_ = where;
  return callback_->platformOnMouseUp(p, buttons);
}

// The release carries the state without the double-click bit: 0x402 goes down, 0x2 comes up. The
// answer is that of the press.
CMouseEventResult HeadlessFrame::doubleClick(const CPoint& where, const CButtonState& buttons) {
  const CMouseEventResult r = mouseDown(where, buttons);
  mouseUp(where, CButtonState(buttons.getButtonState() & ~kDoubleClick));
  return r;
}

CMouseEventResult HeadlessFrame::mouseExited() {
  CPoint p = lastPoint_;
  return callback_->platformOnMouseExited(p, 0);
}

// With 4 steps from x = 0 to x = 100 the moves land on 25, 50, 75 and 100, so the last move is
// already at the release point. With steps at 0 or below there are no moves, just press and
// release.
void HeadlessFrame::drag(const CPoint& from, const CPoint& to, const CButtonState& buttons, int steps) {
  mouseDown(from, buttons);
  const CButtonState held(buttons.getButtonState() & ~kDoubleClick);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    mouseMoved(CPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), held);
  }
  mouseUp(to, held);
}

bool HeadlessFrame::wheel(const CPoint& where, float distance, const CButtonState& buttons, CMouseWheelAxis axis) {
  lastPoint_ = where;
  return callback_->platformOnMouseWheel(where, axis, distance, buttons);
}

// The release follows even when the press was not handled; only the press decides the answer.
bool HeadlessFrame::keyDown(const CKeyCode& key) {
  CKeyCode k = key;
  const bool handled = callback_->platformOnKeyDown(k);
  callback_->platformOnKeyUp(k);
  return handled;
}

void HeadlessFrame::typeText(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int32_t cp = c;
    size_t len = 1;
    // The lead byte gives the length and the top bits, and each following byte adds 6 bits: C3 A9
    // starts as 0x03 and becomes 0xE9.
    if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    CKeyCode key;
    key.character = cp;
    keyDown(key);
  }
}

bool HeadlessFrame::pressKey(uint8_t virtualKey) {
  CKeyCode key;
  key.virt = virtualKey;
  return keyDown(key);
}

// ---------------------------------------------------------------- HeadlessRunLoop

void HeadlessRunLoop::startTimer(CVSTGUITimer* timer) {
  // Dropping an existing entry keeps one entry per timer, so starting it again restarts its full
  // interval from the current tick.
  stopTimer(timer);
  timers_.push_back({timer, ticks_.load() + static_cast<uint64_t>(timer->getFireTime())});
}

void HeadlessRunLoop::stopTimer(CVSTGUITimer* timer) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const TimerEntry& e) { return e.timer == timer; }),
                timers_.end());
}

void HeadlessRunLoop::post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.push_back(std::move(work));
}

size_t HeadlessRunLoop::getPendingWork() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_.size();
}

size_t HeadlessRunLoop::runTurn() {
  std::vector<std::function<void()>> work;
  {
    // The lock covers only the swap. Work runs unlocked, so it may call post itself; what it posts
    // waits for the next turn.
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(posted_);
  }
  for (auto& w : work) w();
  return work.size();
}

// From tick 0, timers of 30 and 50 ms advanced by 100 fire at 30, 50, 60, 90 and 100, since a due
// time equal to the target still counts.
void HeadlessRunLoop::advance(uint64_t ms) {
  const uint64_t target = ticks_.load() + ms;
  for (;;) {
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const TimerEntry& a, const TimerEntry& b) { return a.due < b.due; });
    if (next == timers_.end() || next->due > target) break;
    ticks_.store(next->due);
    CVSTGUITimer* timer = next->timer;
    // The next due time is set before firing because fire may start or stop timers, after which
    // next is no longer valid. The earliest entry is looked up afresh on each pass.
    next->due += static_cast<uint64_t>(timer->getFireTime());
    timer->fire();
  }
  ticks_.store(target);
  runTurn();
}

// ---------------------------------------------------------------- HeadlessPlatform

IPlatformFrame* HeadlessPlatform::createFrame(IPlatformFrameCallback* frame, const CRect& size, void*,
                                              PlatformType type) {
  // Other view types are refused with null and not counted as open.
  if (type != kDefaultNative && type != kNSView) return nullptr;
  ++openFrames_;
  return new HeadlessFrame(frame, size);
}

void HeadlessPlatform::destroyFrame(IPlatformFrame* platformFrame) {
  if (!platformFrame) return;
  --openFrames_;
  delete platformFrame;
}

IPlatformFloatingWindow* HeadlessPlatform::createFloatingWindow(IPlatformFloatingWindowCallback* callback,
                                                                const CRect& size, CFrame* owner) {
  if (!callback) return nullptr;
  // The window copies the work area, so a later setWorkArea affects only windows created
  // afterwards.
  floatingWindows_.push_back(new HeadlessFloatingWindow(callback, size, owner, workArea_));
  return floatingWindows_.back();
}

// A window not in the list, including null or one already destroyed, is ignored; the pointer is
// compared, not followed.
void HeadlessPlatform::destroyFloatingWindow(IPlatformFloatingWindow* window) {
  auto it = std::find(floatingWindows_.begin(), floatingWindows_.end(), window);
  if (it == floatingWindows_.end()) return;
  floatingWindows_.erase(it);
  delete window;
}

HeadlessFrame* HeadlessPlatform::getHeadlessFrame(CFrame* frame) {
  return frame ? dynamic_cast<HeadlessFrame*>(frame->getPlatformFrame()) : nullptr;
}

namespace {
std::vector<std::string> titlesOf(COptionMenu* menu) {
  std::vector<std::string> titles;
  for (long i = 0; i < menu->getNbEntries(); ++i) titles.push_back(menu->getEntry(i)->getTitle());
  return titles;
}

// An index of 0 or more takes precedence over the title and may land on a separator; a title
// search skips separators and takes the first match. -1 means no such entry.
long findStep(COptionMenu* menu, const MenuStep& step) {
  if (step.index >= 0) return step.index < menu->getNbEntries() ? step.index : -1;
  for (long i = 0; i < menu->getNbEntries(); ++i) {
    CMenuItem* item = menu->getEntry(i);
    if (!item->isSeparator() && item->getTitle() == step.title) return i;
  }
  return -1;
}
}  // namespace

PlatformMenuResult HeadlessPlatform::popupMenu(COptionMenu* menu, CFrame*) {
  PlatformMenuResult result;
  if (!menu) return result;
  std::vector<COptionMenu*> opened;
  // Each opened menu is held by a reference until every afterPopup has run.
  menu->remember();
  opened.push_back(menu);
  menu->beforePopup();
  shownMenus_.push_back(titlesOf(menu));

  std::vector<MenuStep> path;
  // Each pop-up uses up one script, even if its path turns out not to match.
  if (!menuScripts_.empty()) {
    path = std::move(menuScripts_.front());
    menuScripts_.pop_front();
  }
  COptionMenu* current = menu;
  for (size_t i = 0; i < path.size(); ++i) {
    const long index = findStep(current, path[i]);
    if (index < 0) break;
    // Only the last step chooses; earlier ones must lead to a submenu. For the path Edit, Copy,
    // the first step opens Edit's submenu and the second returns that submenu with Copy's index. A
    // step that fails leaves the result as it was constructed.
    if (i + 1 == path.size()) {
      result.menu = current;
      result.index = static_cast<int32_t>(index);
      break;
    }
    COptionMenu* sub = current->getSubMenu(index);
    if (!sub) break;
    sub->remember();
    opened.push_back(sub);
    sub->beforePopup();
    shownMenus_.push_back(titlesOf(sub));
    current = sub;
  }
  // Menus close innermost first, the reverse of opening.
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->afterPopup();
  // The chosen menu stays alive through its parent's entry.
  for (COptionMenu* m : opened) m->forget();
  return result;
}

bool HeadlessPlatform::runFileSelector(const FileSelectorRequest& request, CFrame*, std::vector<std::string>& chosen) {
  // The request is recorded before the script is consulted, so cancelled choices appear in the
  // list too.
  fileRequests_.push_back(request);
  chosen.clear();
  if (fileScripts_.empty()) return false;
  chosen = std::move(fileScripts_.front());
  fileScripts_.pop_front();
  return !chosen.empty();
}

}  // namespace VSTGUI
