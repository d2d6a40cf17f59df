// Base of a floating tool window that belongs to an editor (the
// parameter-entry panel is one): it owns the platform window, which holds
// the tool window's frame, and is the listener of the controls on it. The
// platform window reports its showing and hiding back through OnShow and
// OnHide, and passes the frame's edit gestures on to the editor.
#pragma once

#include <string>

#include "IPlatformAuxilaryWindow.h"
#include "vstgui.h"

namespace Quenvale {

class CAuxilaryWindow : public VSTGUI::CControlListener, public IPlatformAuxilaryWindowCallback {
 public:
  CAuxilaryWindow(AEffGUIEditor* editor, VSTGUI::CRect const& size);
  ~CAuxilaryWindow() override;
  CAuxilaryWindow(CAuxilaryWindow const&) = delete;
  CAuxilaryWindow& operator=(CAuxilaryWindow const&) = delete;

  void valueChanged(VSTGUI::CControl* control) override;

  virtual void Show(VSTGUI::CPoint const& where);
  virtual void Show();
  virtual void Hide();
  virtual void SetCaption(std::string const& text);
  virtual void idle();
  virtual void setBackground(VSTGUI::CBitmap* bitmap);
  virtual void SetMouseWheelEnable(bool enable);
  virtual bool GetMouseWheelEnable();
  virtual void OnShow();
  virtual void OnHide();
  void OnPlatformShow() override;
  void OnPlatformHide() override;

  // The frame of the platform window; null when the window could not be made.
  VSTGUI::CFrame* getFrame() const;
  // Between a Show and a Hide (either the owner's or the user's).
  bool isShown() const { return shown; }

 protected:
  // Takes every view off the frame and releases it; a subclass calls this in
  // its own destructor, so that the controls' last reports (an edit gesture
  // ended by the removal) still reach it whole.
  void RemoveAllViews();

 private:
  IPlatformAuxilaryWindow* platformWindow;
  bool shown = false;
};

}  // namespace Quenvale
