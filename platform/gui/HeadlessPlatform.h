// The headless back end: frames draw into cairo image surfaces that can be
// read back or written as PNG files; mouse, wheel and key input is injected
// in frame coordinates; the run loop's clock moves only when a test advances
// it; menus and file choices answer from scripts queued in advance (an
// unscripted menu is dismissed, an unscripted file choice cancelled).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IPlatform.h"

namespace VSTGUI {

class HeadlessFrame : public IPlatformFrame {
 public:
  HeadlessFrame(IPlatformFrameCallback* frame, const CRect& size);
  ~HeadlessFrame() override;

  void invalidRect(const CRect& rect) override;
  void update() override;
  void setCursor(CCursorType cursor) override { cursor_ = cursor; }
  bool setSize(const CRect& size) override;

  _cairo_surface* getSurface() const { return surface_; }
  int getWidth() const;
  int getHeight() const;
  // Pixel as 0xAARRGGBB (premultiplied alpha); 0 outside the surface.
  uint32_t getPixel(int x, int y) const;
  bool writePNG(const std::string& path) const;
  CCursorType getCursor() const { return cursor_; }
  bool hasPendingRedraw() const { return !pending_.empty(); }
  int getUpdateCount() const { return updates_; }

  // Input, frame coordinates. Each event carries exactly the given state.
  CMouseEventResult mouseDown(const CPoint& where, const CButtonState& buttons = kLButton);
  CMouseEventResult mouseMoved(const CPoint& where, const CButtonState& buttons = 0);
  CMouseEventResult mouseUp(const CPoint& where, const CButtonState& buttons = kLButton);
  CMouseEventResult doubleClick(const CPoint& where, const CButtonState& buttons = kLButton | kDoubleClick);
  CMouseEventResult mouseExited();
  // Press at from, move to to in steps, release at to.
  void drag(const CPoint& from, const CPoint& to, const CButtonState& buttons = kLButton, int steps = 4);
  bool wheel(const CPoint& where, float distance, const CButtonState& buttons = 0,
             CMouseWheelAxis axis = kMouseWheelAxisY);
  bool keyDown(const CKeyCode& key);
  // One key per character of a UTF-8 text.
  void typeText(const std::string& utf8);
  bool pressKey(uint8_t virtualKey);

 private:
  IPlatformFrameCallback* callback_;
  _cairo_surface* surface_ = nullptr;
  std::vector<CRect> pending_;
  CCursorType cursor_ = kCursorDefault;
  CPoint lastPoint_;
  int updates_ = 0;
};

// A floating window that only keeps its state; tests read it and press its
// close button.
class HeadlessFloatingWindow : public IPlatformFloatingWindow {
 public:
  HeadlessFloatingWindow(IPlatformFloatingWindowCallback* callback, const CRect& size, CFrame* owner,
                         const CRect& workArea)
      : callback_(callback), size_(size), owner_(owner), workArea_(workArea) {}

  void* getFrameParent() override { return this; }
  void setTitle(const std::string& title) override { title_ = title; }
  void setPosition(const CPoint& topLeft) override { position_ = topLeft; }
  CPoint getPosition() const override { return position_; }
  CRect getWorkArea() const override { return workArea_; }
  void show() override { visible_ = true; ++raises_; }
  void hide() override { visible_ = false; }
  bool isVisible() const override { return visible_; }

  const std::string& getTitle() const { return title_; }
  const CRect& getSize() const { return size_; }
  CFrame* getOwner() const { return owner_; }
  // How often show() brought the window to the front.
  int getRaiseCount() const { return raises_; }
  // The user presses the window's close button.
  void pressCloseButton() { callback_->platformOnCloseRequest(); }

 private:
  IPlatformFloatingWindowCallback* callback_;
  CRect size_;
  CFrame* owner_;
  CRect workArea_;
  std::string title_;
  CPoint position_;
  bool visible_ = false;
  int raises_ = 0;
};

class HeadlessRunLoop : public IPlatformRunLoop {
 public:
  uint64_t getTicks() const override { return ticks_.load(); }
  void startTimer(CVSTGUITimer* timer) override;
  void stopTimer(CVSTGUITimer* timer) override;
  void post(std::function<void()> work) override;

  // Moves the clock by ms, firing every timer at each of its due times in
  // time order, then runs one turn.
  void advance(uint64_t ms);
  // One turn: runs the work posted before the turn began; answers how much.
  size_t runTurn();
  size_t getPendingWork() const;
  size_t getTimerCount() const { return timers_.size(); }

 private:
  struct TimerEntry {
    CVSTGUITimer* timer;
    uint64_t due;
  };
  std::atomic<uint64_t> ticks_{0};
  std::vector<TimerEntry> timers_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

// One step of a scripted menu choice: an entry by title, or by index
// (separators counted) when index >= 0.
struct MenuStep {
  MenuStep(const char* t) : title(t) {}
  MenuStep(const std::string& t) : title(t) {}
  MenuStep(long i) : index(i) {}
  MenuStep(int i) : index(i) {}
  std::string title;
  long index = -1;
};

class HeadlessPlatform : public IPlatform {
 public:
  HeadlessPlatform() = default;
  ~HeadlessPlatform() override = default;

  IPlatformFrame* createFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                              PlatformType type) override;
  void destroyFrame(IPlatformFrame* platformFrame) override;
  HeadlessRunLoop& getRunLoop() override { return runLoop_; }
  PlatformMenuResult popupMenu(COptionMenu* menu, CFrame* frame) override;
  bool runFileSelector(const FileSelectorRequest& request, CFrame* frame, std::vector<std::string>& chosen) override;
  IPlatformFloatingWindow* createFloatingWindow(IPlatformFloatingWindowCallback* callback, const CRect& size,
                                                CFrame* owner) override;
  void destroyFloatingWindow(IPlatformFloatingWindow* window) override;

  // The next pop-up follows the path of steps through its submenus and
  // chooses the last one; an empty path dismisses it.
  void scriptMenuChoice(std::vector<MenuStep> path) { menuScripts_.push_back(std::move(path)); }
  void scriptMenuDismiss() { menuScripts_.emplace_back(); }
  // The next file choice answers these paths; an empty list cancels it.
  void scriptFileChoice(std::vector<std::string> paths) { fileScripts_.push_back(std::move(paths)); }
  void scriptFileCancel() { fileScripts_.emplace_back(); }

  // Titles of every menu opened so far, in opening order.
  const std::vector<std::vector<std::string>>& getShownMenus() const { return shownMenus_; }
  const std::vector<FileSelectorRequest>& getFileRequests() const { return fileRequests_; }
  size_t getOpenFrameCount() const { return openFrames_; }
  // The floating windows alive, in creation order; the screen's work area
  // they report (1280 x 800 from the top left unless set).
  const std::vector<HeadlessFloatingWindow*>& getFloatingWindows() const { return floatingWindows_; }
  void setWorkArea(const CRect& area) { workArea_ = area; }

  // The headless surface of an open frame, or null.
  static HeadlessFrame* getHeadlessFrame(CFrame* frame);

 private:
  HeadlessRunLoop runLoop_;
  std::deque<std::vector<MenuStep>> menuScripts_;
  std::deque<std::vector<std::string>> fileScripts_;
  std::vector<std::vector<std::string>> shownMenus_;
  std::vector<FileSelectorRequest> fileRequests_;
  size_t openFrames_ = 0;
  std::vector<HeadlessFloatingWindow*> floatingWindows_;
  CRect workArea_{0, 0, 1280, 800};
};

// Installs a platform for the lifetime of the guard.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(IPlatform* platform) : previous_(SetPlatform(platform)) {}
  ~ScopedPlatform() { SetPlatform(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  IPlatform* previous_;
};

}  // namespace VSTGUI
