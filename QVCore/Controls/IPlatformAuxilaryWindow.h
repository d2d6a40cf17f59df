// The platform half of a floating tool window: a toolkit frame in a window of
// its own, above the editor window it belongs to. The platform object is an
// editor binding of its own (without an effect): its frame's edit gestures
// reach it and are passed on to the parent editor, which hands them to the
// effect and so to the host.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "AEffGUIEditor.h"
#include "vstgui.h"

// What the platform window reports to the tool window that owns it.
class IPlatformAuxilaryWindowCallback {
 public:
  virtual void OnPlatformShow() = 0;
  virtual void OnPlatformHide() = 0;
  // The parameter index under which an edit gesture of the tool window's
  // control with this tag reaches the parent editor; negative: the gesture
  // is not passed on. By default the control's tag itself.
  virtual long GetEditIndex(long controlTag) { return controlTag; }

 protected:
  virtual ~IPlatformAuxilaryWindowCallback() = default;
};

class IPlatformAuxilaryWindow : public AEffGUIEditor {
 public:
  IPlatformAuxilaryWindow(AEffGUIEditor* parent, IPlatformAuxilaryWindowCallback* callback);
  ~IPlatformAuxilaryWindow() override;

  // Redraws what changed in the frame.
  void idle() override;
  // From the frame, with the tag of the control that starts or ends an edit.
  // Each end is passed on under the index its begin was passed on with; an
  // end without its begin is dropped.
  void beginEdit(long index) override;
  void endEdit(long index) override;

  // Shows the window; the first Show() places it, Show(point) does not and
  // keeps later calls from doing so.
  virtual void Show(VSTGUI::CPoint const& where) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetCaption(std::string const& text) = 0;
  virtual VSTGUI::CFrame* GetFrame() = 0;
  virtual void SetMouseWheelEnable(bool enable) = 0;
  virtual bool GetMouseWheelEnable() = 0;
  // The tool window's frame has no wheel handler: false.
  virtual bool HandleMouseWheel(VSTGUI::CPoint const& where, VSTGUI::CMouseWheelAxis const& axis,
                                float const& distance, VSTGUI::CButtonState const& buttons);

  // Makes the platform's tool window (hidden); destroys one (null is ignored).
  static IPlatformAuxilaryWindow* createPlatformAuxilaryWindow(AEffGUIEditor* parent,
                                                               IPlatformAuxilaryWindowCallback* callback,
                                                               VSTGUI::CRect const& size);
  static void destroyPlatformAuxilaryWindow(IPlatformAuxilaryWindow* window);

 protected:
  // Ends at the parent editor every gesture that is still open.
  void endOpenGestures();

  IPlatformAuxilaryWindowCallback* callback;
  AEffGUIEditor* parentEditor;

 private:
  // Open gestures: control tag and the index passed on for it.
  std::vector<std::pair<long, long>> openGestures;
};
