// The platform half of the toolkit. Views and controls never talk to a window
// system directly: a frame asks the current IPlatform for an IPlatformFrame
// (a surface that shows the frame and delivers its input), timers and handed-
// over work run on the IPlatformRunLoop of the user-interface thread, and
// menus and file choices are presented by the platform. The headless back end
// (HeadlessPlatform.h) is the default; a window back end installs itself with
// SetPlatform.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GUITypes.h"

struct _cairo_surface;

namespace VSTGUI {

class CDrawContext;
class COptionMenu;
class CFrame;
class CVSTGUITimer;

// What a platform frame reports to its frame (implemented by CFrame).
class IPlatformFrameCallback {
 public:
  virtual ~IPlatformFrameCallback() = default;
  virtual void platformDrawRect(CDrawContext* context, const CRect& rect) = 0;
  virtual CMouseEventResult platformOnMouseDown(CPoint& where, const CButtonState& buttons) = 0;
  virtual CMouseEventResult platformOnMouseMoved(CPoint& where, const CButtonState& buttons) = 0;
  virtual CMouseEventResult platformOnMouseUp(CPoint& where, const CButtonState& buttons) = 0;
  virtual CMouseEventResult platformOnMouseExited(CPoint& where, const CButtonState& buttons) = 0;
  virtual bool platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                    const CButtonState& buttons) = 0;
  virtual bool platformOnKeyDown(CKeyCode& key) = 0;
  virtual bool platformOnKeyUp(CKeyCode& key) = 0;
};

// The surface that shows one frame.
class IPlatformFrame {
 public:
  virtual ~IPlatformFrame() = default;
  // A part of the frame must be drawn again.
  virtual void invalidRect(const CRect& rect) = 0;
  // Draws every part invalidated so far (the headless frame draws at once;
  // a window back end may wait for its expose event).
  virtual void update() = 0;
  virtual void setCursor(CCursorType cursor) = 0;
  virtual bool setSize(const CRect& size) = 0;
};

// Timers and handed-over work of the user-interface thread.
class IPlatformRunLoop {
 public:
  virtual ~IPlatformRunLoop() = default;
  // Milliseconds since an arbitrary start.
  virtual uint64_t getTicks() const = 0;
  // UI thread only.
  virtual void startTimer(CVSTGUITimer* timer) = 0;
  virtual void stopTimer(CVSTGUITimer* timer) = 0;
  // Any thread: the work runs on the UI thread at the next turn of the run
  // loop, never inside this call.
  virtual void post(std::function<void()> work) = 0;
};

struct PlatformMenuResult {
  COptionMenu* menu = nullptr;  // the (sub)menu whose entry was chosen; null when dismissed
  int32_t index = -1;           // index of the entry in that menu, separators counted
  // The menu ended without the user: its frame closed or went out of view.
  // Nothing may be reported to the menu's listener then.
  bool abandoned = false;
};

// The end of a menu or a file choice started with startPopupMenu or
// startFileSelector.
using PlatformMenuDone = std::function<void(const PlatformMenuResult& result)>;
// chosen: the user confirmed a choice; abandoned as in PlatformMenuResult.
using PlatformFileSelectorDone =
    std::function<void(bool chosen, const std::vector<std::string>& paths, bool abandoned)>;

struct FileSelectorRequest {
  enum Style { kSelectFile = 0, kSelectSaveFile, kSelectDirectory };
  Style style = kSelectFile;
  std::string title;
  std::string initialDirectory;
  std::string defaultSaveName;
  std::vector<std::pair<std::string, std::string>> extensions;  // description, extension
  std::string defaultExtension;
  bool allowMultiple = false;
};

// What a floating window reports to its owner.
class IPlatformFloatingWindowCallback {
 public:
  virtual ~IPlatformFloatingWindowCallback() = default;
  // The user asked to close the window (its close button); the window stays
  // as it is until the owner hides or destroys it.
  virtual void platformOnCloseRequest() = 0;
};

// A top-level tool window that floats above an editor's window: kept above
// it and, where the window system knows the notion, transient for the
// top-level window that holds it. It is created hidden. A frame shows in it
// when opened with getFrameParent() as parent and kDefaultNative as type.
// Screen coordinates grow downwards from the top-left corner of the screen.
class IPlatformFloatingWindow {
 public:
  virtual ~IPlatformFloatingWindow() = default;
  virtual void* getFrameParent() = 0;
  // The window's title, UTF-8.
  virtual void setTitle(const std::string& title) = 0;
  // Top-left corner of the window's content, screen coordinates.
  virtual void setPosition(const CPoint& topLeft) = 0;
  virtual CPoint getPosition() const = 0;
  // The part of the screen that windows may cover (without panels and
  // docks); an empty rectangle when it is not known.
  virtual CRect getWorkArea() const = 0;
  // Shows the window and brings it to the front; hides it.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  // The screen rectangle of the editor window that owns this window; empty
  // when it is not known.
  virtual CRect getOwnerRect() const { return CRect(); }
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;
  // A surface for frame; parent is the host's window or view of the given
  // type. Null when the platform cannot show a frame there.
  virtual IPlatformFrame* createFrame(IPlatformFrameCallback* frame, const CRect& size, void* parent,
                                      PlatformType type) = 0;
  virtual void destroyFrame(IPlatformFrame* platformFrame) = 0;
  virtual IPlatformRunLoop& getRunLoop() = 0;
  // Shows menu (modally) and answers the chosen entry. Every menu gets its
  // beforePopup() right before it opens (a submenu when it is opened) and
  // afterPopup() when the menu closes.
  virtual PlatformMenuResult popupMenu(COptionMenu* menu, CFrame* frame) = 0;
  // Runs a modal file or folder choice; false when cancelled. The chosen
  // paths are UTF-8.
  virtual bool runFileSelector(const FileSelectorRequest& request, CFrame* frame,
                               std::vector<std::string>& chosen) = 0;
  // Starts a menu without waiting for it. done gets the answer exactly once:
  // inside this call on a platform that answers at once (the headless one),
  // on a later turn of the run loop on a window system, where the host's
  // thread must not wait for the user.
  virtual void startPopupMenu(COptionMenu* menu, CFrame* frame, PlatformMenuDone done) {
    done(popupMenu(menu, frame));
  }
  // Starts a file or folder choice in the same way. false when it is
  // refused (another dialog of the frame is still out): done is not called.
  virtual bool startFileSelector(const FileSelectorRequest& request, CFrame* frame, PlatformFileSelectorDone done) {
    std::vector<std::string> chosen;
    const bool ok = runFileSelector(request, frame, chosen);
    done(ok, chosen, false);
    return true;
  }
  // A hidden floating window whose content is size (its left and top are
  // 0), above the editor window that shows owner (null: no owner). Null when
  // the platform has no such windows.
  virtual IPlatformFloatingWindow* createFloatingWindow(IPlatformFloatingWindowCallback* callback,
                                                        const CRect& size, CFrame* owner) {
    (void)callback;
    (void)size;
    (void)owner;
    return nullptr;
  }
  // Destroys a window made by createFloatingWindow (null is ignored); close
  // the frame shown in it first.
  virtual void destroyFloatingWindow(IPlatformFloatingWindow* window) { delete window; }
  // One turn of a window system's run loop on the user-interface thread:
  // its events, due timers and handed-over work. The plug-in base calls it
  // at every host idle; the headless back end has nothing to do there (its
  // clock moves only when a test advances it).
  virtual void turnRunLoop() {}
};

// The platform in use; the headless one unless another was installed.
IPlatform& GetPlatform();
// Installs a platform (null restores the headless default); answers the
// previous one. UI thread, while no frame is open.
IPlatform* SetPlatform(IPlatform* platform);

}  // namespace VSTGUI
