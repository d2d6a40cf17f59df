// The frame: the outermost container of an editor window. It owns the
// platform surface, routes mouse, wheel and key input to its views, keeps
// the focus view, tells mouse observers which view the pointer enters and
// leaves, collects the parts that must be redrawn and redraws them at idle.
//
// Dispatch rules:
// - A press goes to the topmost visible, mouse-enabled view whose hitTest
//   accepts it. When that view is a control with a listener and the press
//   holds a modifier key or the right button, the listener's
//   controlModifierClicked is asked first; a non-zero answer ends the press
//   (nothing is captured).
// - A view that wants the focus becomes the focus view when pressed; the
//   focus stays until another such view is pressed, setFocusView changes it
//   or the focus view leaves the frame.
// - A view that answers kMouseEventHandled to a press captures the mouse:
//   it receives every move and the release. When it leaves the frame during
//   the drag (removeView, removeAll, close) it receives the release first,
//   so begin and end of an edit stay paired.
// - Without capture, moves update the views under the pointer: exits
//   (innermost first) before enters (outermost first), to the views and to
//   the mouse observers.
// - The wheel goes to onWheel of the frame, which by default offers it to
//   the topmost view under the pointer.
#pragma once

#include <functional>
#include <vector>

#include "CView.h"
#include "IPlatform.h"

namespace VSTGUI {

class CFrame;

class IMouseObserver {
 public:
  virtual ~IMouseObserver() = default;
  virtual void onMouseEntered(CView* view, CFrame* frame) = 0;
  virtual void onMouseExited(CView* view, CFrame* frame) = 0;
};

// Told whenever the frame's focus view changes (the new one, or null).
class IFocusObserver {
 public:
  virtual ~IFocusObserver() = default;
  virtual void onFocusViewChanged(CView* focus, CFrame* frame) = 0;
};

// What a frame asks of the editor that owns it.
class VSTGUIEditorInterface {
 public:
  virtual ~VSTGUIEditorInterface() = default;
  // Begin and end of an edit gesture of a parameter (a control's tag).
  virtual void beginEdit(long index) { (void)index; }
  virtual void endEdit(long index) { (void)index; }
  // kCircularMode, kRelativCircularMode or kLinearMode.
  virtual int32_t getKnobMode() const { return -1; }
  virtual CFrame* getFrame() const { return nullptr; }
};

enum { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

class CFrame : public CViewContainer, public IPlatformFrameCallback {
 public:
  CFrame(const CRect& size, VSTGUIEditorInterface* editor);

  // Shows the frame in parent (a host window or view of the given type);
  // false when the platform cannot.
  bool open(void* parent, PlatformType type = kDefaultNative);
  // Removes and releases every view, closes the surface and drops the
  // caller's reference to the frame.
  void close();
  bool isOpen() const { return platformFrame_ != nullptr; }
  IPlatformFrame* getPlatformFrame() const { return platformFrame_; }
  VSTGUIEditorInterface* getEditor() const { return editor_; }

  bool getSize(CRect* size) const;
  bool getSize(CRect& size) const { return getSize(&size); }

  void setFocusView(CView* view);
  CView* getFocusView() const { return focusView_; }
  // One observer of the focus, or null.
  void setFocusObserver(IFocusObserver* observer) { focusObserver_ = observer; }

  void registerMouseObserver(IMouseObserver* observer);
  void unregisterMouseObserver(IMouseObserver* observer);

  // Redraws what changed: views that report isDirty are invalidated, views
  // that want idle get onIdle, then the platform surface is updated.
  virtual void idle();
  // Asks for the part rect (frame coordinates) to be drawn again.
  void invalidRect(const CRect& rect) override;
  void invalidate(const CRect& rect) { invalidRect(rect); }
  void setDirty(bool dirty = true) override;
  void invalid() override;

  void setCursor(CCursorType cursor);
  CCursorType getCursor() const { return cursor_; }

  // Begin and end of an edit of a parameter, passed to the editor. The frame
  // counts the edits begun through it; close ends those still open (a view
  // taken out in the middle of its press can no longer end its own).
  void beginEdit(long tag);
  void endEdit(long tag);
  int32_t getKnobMode() const;
  uint64_t getTicks() const;

  // Input in frame coordinates.
  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
               const CButtonState& buttons) override;
  using CViewContainer::onWheel;
  int32_t onKeyDown(CKeyCode& key) override;
  int32_t onKeyUp(CKeyCode& key) override;

  CView* getMouseDownView() const;
  const CPoint& getCurrentMouseLocation() const { return mouseLocation_; }
  CButtonState getCurrentMouseButtons() const { return mouseButtons_; }

  bool isTypeOf(const char* type) const override;

  // Event dispatch of the user-interface thread. While a frame of this
  // thread hands a press, move, release, wheel or key to its views, or runs
  // their idle, a view's call is on the stack, and a listener (and a host
  // behind it) may be running inside it: such a frame, and every view on the
  // way to the one handling the event, stays alive until its call returns.
  // Work that must not run inside such a call (taking a window down) can
  // wait for the outermost dispatch to return.
  static bool isDispatching();
  // Runs work once the outermost dispatch of this thread has returned, at
  // once when none is running. Work of one owner runs in the order given.
  static void runAfterDispatch(const void* owner, std::function<void()> work);
  // Drops the work of owner that has not run yet.
  static void cancelAfterDispatch(const void* owner);
  // One event handed to views outside the frame's own input calls (a menu's
  // choice delivered later): counts as a dispatch, and keeps frame (when
  // given) alive, for its lifetime.
  class EventScope {
   public:
    explicit EventScope(CFrame* frame);
    ~EventScope();
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

   private:
    CFrame* frame_;
  };

  // Called by a view of this frame as it leaves the frame.
  void onViewRemoved(CView* view);

  // IPlatformFrameCallback
  void platformDrawRect(CDrawContext* context, const CRect& rect) override;
  CMouseEventResult platformOnMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult platformOnMouseMoved(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult platformOnMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult platformOnMouseExited(CPoint& where, const CButtonState& buttons) override;
  bool platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                            const CButtonState& buttons) override;
  bool platformOnKeyDown(CKeyCode& key) override;
  bool platformOnKeyUp(CKeyCode& key) override;

 protected:
  ~CFrame() override;

 private:
  void updateHoverViews(const CPoint& where, const CButtonState& buttons);
  void clearHoverViews(const CButtonState& buttons);
  void releaseCapture();
  void idleViews(CView* view);

  VSTGUIEditorInterface* editor_;
  IPlatformFrame* platformFrame_ = nullptr;
  CView* focusView_ = nullptr;
  IFocusObserver* focusObserver_ = nullptr;
  std::vector<IMouseObserver*> observers_;
  std::vector<CView*> hoverViews_;  // outermost first, each remembered
  IPlatform* platform_ = nullptr;
  CPoint mouseLocation_;
  CButtonState mouseButtons_;
  CCursorType cursor_ = kCursorDefault;
  bool releasing_ = false;
  std::vector<std::pair<long, int>> openEdits_;  // tag, edits begun and not ended
};

}  // namespace VSTGUI
