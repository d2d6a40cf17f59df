// Inner classes of the X11 back end: the platform object with its
// connection, the frame window and the pop-up menu session.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DesktopDialog.h"

#include "HeadlessPlatform.h"
#include "X11Errors.h"
#include "X11Platform.h"
#include "X11RunLoop.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xcb_cursor_context_t;
typedef struct _cairo_device cairo_device_t;

namespace VSTGUI {
namespace X11 {

class X11Platform;
class MenuSession;
class MessageWindow;

// Buttons 4 to 7 of a button event are the wheel's steps.
constexpr uint8_t kWheelUp = 4, kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7;
inline bool isWheel(uint8_t detail) { return detail >= kWheelUp && detail <= kWheelRight; }

// A frame's child window. Drawing goes into the headless frame's image
// surface (so both back ends draw the same pixels), which is the back
// buffer; the parts drawn and the exposed parts are copied to the window.
class X11Frame : public HeadlessFrame {
 public:
  X11Frame(X11Platform& platform, IPlatformFrameCallback* callback, const CRect& size, xcb_window_t window,
           xcb_window_t parent, xcb_visualtype_t* visual);
  ~X11Frame() override;

  void invalidRect(const CRect& rect) override;
  void update() override;
  void setCursor(CCursorType cursor) override;
  bool setSize(const CRect& size) override;

  // Copies a part of the back buffer to the window.
  void blit(const CRect& rect);
  xcb_window_t window() const { return window_; }
  xcb_window_t parent() const { return parent_; }
  IPlatformFrameCallback* callback() const { return callback_; }
  // The window was destroyed by someone else (the host's parent went away).
  void markGone() { gone_ = true; }
  bool isGone() const { return gone_; }

  // Keyboard focus taken for a text field, and the window it came from.
  bool hasKeyboard = false;
  xcb_window_t focusBefore = 0;
  // The last press, for double-clicks.
  uint32_t lastPressTime = 0;
  int lastPressX = 0, lastPressY = 0;
  uint8_t lastPressButton = 0;

 private:
  X11Platform& platform_;
  IPlatformFrameCallback* callback_;
  xcb_window_t window_;
  xcb_window_t parent_;
  _cairo_surface* windowSurface_ = nullptr;
  std::vector<CRect> drawn_;
  bool gone_ = false;
};

// A floating tool window: a top-level window transient for the top-level
// window that holds its owner's frame, created hidden; frames open in it as
// in a host's window.
class X11FloatingWindow : public IPlatformFloatingWindow {
 public:
  X11FloatingWindow(X11Platform& platform, IPlatformFloatingWindowCallback* callback, xcb_window_t window,
                    const CRect& size, xcb_window_t owner);
  ~X11FloatingWindow() override;

  void* getFrameParent() override;
  void setTitle(const std::string& title) override;
  void setPosition(const CPoint& topLeft) override;
  CPoint getPosition() const override { return position_; }
  CRect getWorkArea() const override;
  void show() override;
  void hide() override;
  bool isVisible() const override { return visible_; }

  CRect getOwnerRect() const override;

  xcb_window_t window() const { return window_; }
  xcb_window_t owner() const { return owner_; }
  IPlatformFloatingWindowCallback* callback() const { return callback_; }
  void markGone() { gone_ = true; }
  // Follows the owner's window: off the screen while the host hides it,
  // back when the host shows it again (the panel stays shown for its owner).
  void followOwner(bool ownerViewable);

 private:
  void map();
  X11Platform& platform_;
  IPlatformFloatingWindowCallback* callback_;
  xcb_window_t window_;
  xcb_window_t owner_;
  CRect size_;
  CPoint position_;
  bool visible_ = false;
  bool hiddenWithOwner_ = false;
  bool gone_ = false;
};

// Atoms of the window-manager conventions the back end speaks.
struct X11Atoms {
  xcb_atom_t wmProtocols = 0, wmDeleteWindow = 0, netWmName = 0, utf8String = 0, netWmWindowType = 0,
             netWmWindowTypeUtility = 0, netWorkArea = 0, wmState = 0, netWmWindowTypeDialog = 0,
             netWmState = 0, netWmStateModal = 0;
};

class X11Platform : public IPlatform {
 public:
  X11Platform() = default;
  ~X11Platform() override;

  IPlatformFrame* createFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                              PlatformType type) override;
  void destroyFrame(IPlatformFrame* platformFrame) override;
  X11RunLoop& getRunLoop() override { return runLoop_; }
  PlatformMenuResult popupMenu(COptionMenu* menu, CFrame* frame) override;
  bool runFileSelector(const FileSelectorRequest& request, CFrame* frame, std::vector<std::string>& chosen) override;
  void startPopupMenu(COptionMenu* menu, CFrame* frame, PlatformMenuDone done) override;
  bool startFileSelector(const FileSelectorRequest& request, CFrame* frame, PlatformFileSelectorDone done) override;
  // A question with OK and Cancel for the editor of the frame shown last;
  // false when no frame shows or another dialog is out (answer is not
  // called then). UI thread.
  bool startQuestion(const std::string& header, const std::string& message, std::function<void(bool ok)> answer);
  // Any thread: an alert for the open editor, shown when no other dialog
  // is out. false when no frame is open (nothing is kept then).
  bool queueAlert(const std::string& header, const std::string& message);
  bool hasOpenFrame() const { return openFrames_.load() > 0; }
  bool dialogOut() const;
  bool menuOpen() const { return menu_ != nullptr; }
  void turnRunLoop() override;
  IPlatformFloatingWindow* createFloatingWindow(IPlatformFloatingWindowCallback* callback, const CRect& size,
                                                CFrame* owner) override;
  void destroyFloatingWindow(IPlatformFloatingWindow* window) override;
  const X11Atoms& atoms() const { return atoms_; }
  size_t floatingWindowCount() const { return floating_.size(); }

  bool activate();
  bool isActive() const;
  // The caller is the thread that runs the frames (the host's UI thread).
  bool onUIThread() const;
  X11Frame* frameOf(CFrame* frame) const;
  X11Frame* frameOfWindow(xcb_window_t window) const;
  size_t frameCount() const { return frames_.size(); }

  xcb_connection_t* connection() const { return connection_; }
  bool connectionUsable() const;
  xcb_screen_t* screen() const { return screen_; }
  xcb_cursor_t cursorFor(CCursorType cursor);
  void rememberDevice(_cairo_surface* surface);
  // Decodes a key event: the toolkit's key code and the key symbol.
  CKeyCode translateKey(uint8_t keycode, uint16_t state, uint32_t* keysym);

  // The top-level window of the host's that holds window (the one the
  // window manager manages), 0 when it cannot be found.
  xcb_window_t hostTopLevelOf(xcb_window_t window);
  // The window is shown on the screen (it and all its ancestors mapped).
  bool isViewable(xcb_window_t window);

 private:
  struct PendingDialog {
    DialogProcess process;
    xcb_window_t owner = 0;
    std::function<void(const DialogOutcome& outcome, bool abandoned)> done;
  };
  struct Alert {
    std::string header, message;
    xcb_window_t owner = 0;  // the editor that raised it, when known
  };
  bool openConnection();
  void closeConnection();
  void pumpEvents();
  void dispatch(xcb_generic_event_t* event);
  void dispatchInput(xcb_generic_event_t* event);
  void updateFrames();
  void updateKeyboardFocus(xcb_window_t window);
  void deactivateIfUnused();
  // The editor window whose input, menu or dialog answer is being handled,
  // else the one opened last (never a panel's); null when none shows.
  X11Frame* editorFrame() const;
  // The frame the last dialog or question belongs to.
  X11Frame* dialogOwner() const;
  void serviceMenu();
  void finishMenu(bool abandoned);
  void serviceDialogs();
  void startNextAlert();
  void endDialogsOf(xcb_window_t window);
  void followOwners();
  bool startMessageWindow(X11Frame* owner, const std::string& header, const std::string& message, bool question,
                          std::function<void(bool ok)> answer);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  cairo_device_t* device_ = nullptr;
  xkb_context* xkbContext_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* keyState_ = nullptr;
  xcb_cursor_context_t* cursorContext_ = nullptr;
  std::vector<std::pair<CCursorType, xcb_cursor_t>> cursors_;
  std::vector<X11Frame*> frames_;
  std::vector<X11FloatingWindow*> floating_;
  X11Atoms atoms_;
  ProtocolErrorLog errorLog_;
  X11RunLoop runLoop_;
  HeadlessPlatform fallback_;
  int turning_ = 0;
  std::atomic<std::thread::id> uiThread_{};
  std::atomic<int> openFrames_{0};
  xcb_window_t acting_ = 0;  // UI thread: see editorFrame
  // At most one menu and one dialog (a program, or the message window) at a
  // time; both are advanced at each turn of the run loop.
  std::unique_ptr<MenuSession> menu_;
  PlatformMenuDone menuDone_;
  std::unique_ptr<PendingDialog> dialog_;
  std::unique_ptr<MessageWindow> message_;
  std::mutex alertMutex_;
  std::deque<Alert> alerts_;
};

// The back end's own message window, for an alert (OK) or a question (OK
// and Cancel) when no dialog program can be run: a top-level window
// transient for the host's window, drawn with the toolkit in the editor's
// look. Return answers OK, Escape (and the window manager's close) Cancel.
class MessageWindow {
 public:
  MessageWindow(X11Platform& platform, xcb_window_t owner, const std::string& header, const std::string& message,
                bool question, std::function<void(bool ok)> answer);
  ~MessageWindow();
  bool ok() const { return window_ != 0; }
  xcb_window_t owner() const { return owner_; }
  // True when the event was this window's.
  bool handle(xcb_generic_event_t* event);
  bool answered() const { return answered_; }
  // The answer, to be called once the window is gone.
  std::function<void()> takeAnswer();

 private:
  void draw();
  int buttonAt(int x, int y) const;
  void answer(bool ok);

  X11Platform& platform_;
  xcb_window_t owner_;
  std::string header_, message_;
  bool question_;
  std::function<void(bool)> answer_;
  bool result_ = false;
  bool answered_ = false;
  int pressed_ = -1;
  xcb_window_t window_ = 0;
  int width_ = 0, height_ = 0;
  _cairo_surface* image_ = nullptr;
  _cairo_surface* windowSurface_ = nullptr;
};

// A modal pop-up menu with its cascading submenus.
class MenuSession {
 public:
  MenuSession(X11Platform& platform, COptionMenu* menu, X11Frame* frame);
  ~MenuSession();
  // Opens the menu at the pointer and tries to take the pointer and the
  // keyboard; the menu then lives on the events handed to it.
  void start();
  // Takes the grabs when they are not held yet (the window must be
  // viewable first); called at every turn while the menu is open.
  void grab();
  // True when the event was the menu's.
  bool handle(xcb_generic_event_t* event);
  bool finished() const { return done_; }
  const PlatformMenuResult& result() const { return result_; }
  xcb_window_t frameWindow() const { return frameWindow_; }

 private:
  struct Level {
    COptionMenu* menu = nullptr;
    xcb_window_t window = 0;
    _cairo_surface* image = nullptr;
    _cairo_surface* windowSurface = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<int> tops;  // top of each entry in the content
    int contentHeight = 0;  // all entries with the padding; taller than height when it scrolls
    int scroll = 0;         // content shown at the top of the window
    int highlight = -1;
  };
  bool openLevel(COptionMenu* menu, int x, int y);
  void closeLevelsAbove(size_t keep);
  void draw(Level& level);
  int levelAt(int rootX, int rootY) const;
  int itemAt(const Level& level, int rootX, int rootY) const;
  bool selectable(const Level& level, int index) const;
  void highlight(size_t level, int index);
  void openSubmenu(size_t level, int index, bool highlightFirst);
  void choose(size_t level, int index);
  void moveHighlight(int direction);
  void scrollBy(Level& level, int pixels);
  void ensureVisible(Level& level, int index);
  bool ownsWindow(xcb_window_t window) const;

  X11Platform& platform_;
  COptionMenu* root_;
  xcb_window_t frameWindow_;
  std::vector<Level> levels_;
  PlatformMenuResult result_;
  bool done_ = false;
  bool moved_ = false;
  bool pressedInside_ = false;
  bool grabbed_ = false;
  int grabAttempts_ = 0;
  uint64_t openedAt_ = 0;
};

}  // namespace X11
}  // namespace VSTGUI
