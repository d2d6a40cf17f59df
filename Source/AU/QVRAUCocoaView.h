// The Audio Unit's own view and its view factory. The host finds the factory
// class under the name the CocoaUI property gives; the factory finds the
// effect through property 64000, makes a view the size of the editor,
// records it with the effect (a QVRAUViewHandle in the AEffect user field)
// and opens the editor into it. While it holds the editor the view carries
// the editor's edits to the host as parameter changes (with the adapter's
// suppress flag set, so that they do not come back into the effect) and the
// start and end of a drag as gestures.
//
// The editor's frame opens as a child of the view (an NSView parent). On the
// toolkit's headless back end the view hands the host's mouse events to the
// frame and draws the frame into the host's bitmap; a window back end shows
// the frame itself, and the view then only holds the place (the events and
// the drawing stay with the window system).
#pragma once

#include "AUCocoaUI.h"
#include "QVRAUViewHandle.h"

class AEffEditor;
class NRV_vst;

namespace VSTGUI {
class CBaseObject;
class CFrame;
class CVSTGUITimer;
}  // namespace VSTGUI

// What the view and the factory share: the unit they speak for and the way
// to its effect and editor. The adapter cuts every link to a unit that it
// disposes (QVRAUUnitLink::UnitWillDispose).
class QVRAUUnitLink {
 public:
  QVRAUUnitLink();
  ~QVRAUUnitLink();
  QVRAUUnitLink(const QVRAUUnitLink&) = delete;
  QVRAUUnitLink& operator=(const QVRAUUnitLink&) = delete;

  AudioUnit audioUnit() const { return unit_; }
  void setAudioUnit(AudioUnit unit) { unit_ = unit; }
  // The effect (property 64000, global scope, element 0), null when the
  // property call fails or the unit is gone.
  NRV_vst* getEffect() const;
  // The effect's editor, null without an effect.
  AEffEditor* getEditor() const;

  // Called by the adapter as it disposes the unit, with its effect: the
  // editor shown in one of its views closes, the user field is cleared, and
  // every view and factory of the unit forgets it.
  static void UnitWillDispose(AudioUnit unit, NRV_vst* effect);

 private:
  AudioUnit unit_ = nullptr;
};

class QVRAUCocoaView final : public NSView, public QVRAUViewReceiver {
 public:
  explicit QVRAUCocoaView(const NSRect& frame);

  AudioUnit audioUnit() const { return link_.audioUnit(); }
  void setAudioUnit(AudioUnit unit) { link_.setAudioUnit(unit); }
  NRV_vst* getEffect() const { return link_.getEffect(); }
  AEffEditor* getEditor() const { return link_.getEditor(); }

  // Closes the editor and frees the handle, but only when the handle in the
  // user field names this view: a view released after a newer one took the
  // editor over leaves that one's editor open.
  void closeEditor();
  // The handle in the user field names this view.
  bool holdsEditor() const;

  // From the adapter's host callback.
  void setVSTParameter(unsigned index, float value) override;
  void beginGesture(unsigned index) override;
  void endGesture(unsigned index) override;

  // An optional idle timer for the editor (nothing starts it: the editor
  // keeps its own timer); dealloc stops it.
  void startIdleTimer();
  void stopIdleTimer();
  void idleCallback();

  bool mouseDownCanMoveWindow() const override { return false; }
  void viewWillMoveToWindow(void* window) override { (void)window; }
  std::string description() const override;

  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void rightMouseDown(const NSEvent& event) override;
  void rightMouseUp(const NSEvent& event) override;
  void mouseMoved(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void scrollWheel(const NSEvent& event) override;
  bool cacheDisplay(NSBitmapImageRep& bitmap) override;

 protected:
  ~QVRAUCocoaView() override;
  void dealloc() override;

 private:
  // The editor's frame while this view holds the editor, else null.
  VSTGUI::CFrame* EditorFrame() const;

  QVRAUUnitLink link_;
  VSTGUI::CVSTGUITimer* idleTimer_ = nullptr;
  VSTGUI::CBaseObject* idleTarget_ = nullptr;  // what the timer notifies
};

class QVRAUCocoaViewFactory final : public AUCocoaUIBase {
 public:
  QVRAUCocoaViewFactory() = default;

  unsigned interfaceVersion() override { return 0; }
  NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;
  std::string description() const override;

  NRV_vst* getEffect() const { return link_.getEffect(); }
  AEffEditor* getEditor() const { return link_.getEditor(); }
  // Frees whatever view handle the user field holds and closes the editor
  // (a foreign value in the field is left alone).
  void closeEditor();

 protected:
  ~QVRAUCocoaViewFactory() override = default;

 private:
  QVRAUUnitLink link_;
};

// The size a view gets when the editor gives no rectangle, or an empty one.
constexpr int kQVRAUDefaultViewWidth = 800;
constexpr int kQVRAUDefaultViewHeight = 600;
