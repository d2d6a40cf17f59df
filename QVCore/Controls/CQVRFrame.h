// The frame of the editor window and of the floating tool windows: a toolkit
// frame whose mouse wheel can be switched off or handed to a handler object
// of type T, which answers HandleMouseWheel(where, axis, distance, buttons).
// It needs nothing but the toolkit, so both the editor and the floating-window
// base below it build on it.
#pragma once

#include "vstgui.h"

template <class T>
class CQVRFrame : public VSTGUI::CFrame {
 public:
  CQVRFrame(VSTGUI::CRect const& size, VSTGUI::VSTGUIEditorInterface* editor) : CFrame(size, editor) {}

  // Disabled: not handled. Enabled: the handler's answer, or without a
  // handler the toolkit frame's own wheel dispatch.
  bool onWheel(VSTGUI::CPoint const& where, VSTGUI::CMouseWheelAxis const& axis, float const& distance,
               VSTGUI::CButtonState const& buttons) override {
    if (!wheelEnabled) return false;
    if (wheelHandler) return wheelHandler->HandleMouseWheel(where, axis, distance, buttons);
    return CFrame::onWheel(where, axis, distance, buttons);
  }
  using CFrame::onWheel;

  virtual void setMouseWheelHandler(T* handler) { wheelHandler = handler; }
  virtual void SetMouseWheelEnable(bool enable) { wheelEnabled = enable; }
  virtual bool GetMouseWheelEnable() { return wheelEnabled; }

  T* getMouseWheelHandler() const { return wheelHandler; }

 protected:
  ~CQVRFrame() override = default;

 private:
  T* wheelHandler = nullptr;
  bool wheelEnabled = false;
};
