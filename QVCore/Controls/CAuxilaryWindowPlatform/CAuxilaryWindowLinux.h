// The tool window on Linux: a floating window of the toolkit's platform,
// above the parent editor's window (transient for its top-level window where
// the window back end supports it), holding a CQVRFrame whose wheel follows
// SetMouseWheelEnable. Without a platform that makes floating windows there
// is no window and no frame: Show does nothing and the tool window builds no
// controls.
#pragma once

#include <string>

#include "CQVRFrame.h"
#include "IPlatformAuxilaryWindow.h"

class CAuxilaryWindowLinux : public IPlatformAuxilaryWindow, public VSTGUI::IPlatformFloatingWindowCallback {
 public:
  typedef CQVRFrame<IPlatformAuxilaryWindow> Frame;

  // Where the first Show() puts the window: this far from the left edge of
  // the screen and below the top of the screen's work area.
  static constexpr VSTGUI::CCoord kFirstShowLeft = 100;
  static constexpr VSTGUI::CCoord kFirstShowBelowTop = 100;
  // The gap between the editor's window and the panel shown beside it.
  static constexpr VSTGUI::CCoord kBesideGap = 8;

  CAuxilaryWindowLinux(AEffGUIEditor* parent, IPlatformAuxilaryWindowCallback* callback, VSTGUI::CRect const& size);
  ~CAuxilaryWindowLinux() override;

  void Show(VSTGUI::CPoint const& where) override;
  void Show() override;
  void Hide() override;
  void SetCaption(std::string const& text) override;
  VSTGUI::CFrame* GetFrame() override;
  void SetMouseWheelEnable(bool enable) override;
  bool GetMouseWheelEnable() override;

  // The user pressed the window's close button: hidden as by Hide().
  void platformOnCloseRequest() override;

  VSTGUI::IPlatformFloatingWindow* getPlatformWindow() const { return window; }

 private:
  VSTGUI::IPlatform* platform;
  VSTGUI::IPlatformFloatingWindow* window = nullptr;
  Frame* qvrFrame = nullptr;
  bool created = false;
  bool firstShow = true;
  VSTGUI::CRect windowRect;
};
