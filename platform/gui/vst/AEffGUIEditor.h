// The toolkit's VST 2.4 editor binding: an AEffEditor whose window content
// is a toolkit frame. It answers the editor rectangle, records the host's
// parent window on open, redraws the frame at idle, keeps one knob mode for
// every editor of the loaded plug-in, answers the toolkit clock in
// milliseconds and passes the frame's begin and end of an edit to the effect.
#pragma once

#include "CFrame.h"
#include "aeffeditor.h"

class AudioEffect;

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface {
 public:
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override;

  bool getRect(ERect** rect) override;
  // Records the parent window (an X11 window id selects the window back
  // end when a display is there); the subclass makes and opens its frame.
  bool open(void* ptr) override;
  void close() override;
  // Redraws what changed in the frame.
  void idle() override;
  // One turn of the platform's run loop (window events, timers).
  void runPlatformLoop() override;
  bool onKeyDown(VstKeyCode& keyCode) override;
  bool onKeyUp(VstKeyCode& keyCode) override;

  // The knob mode shared by every editor of the loaded plug-in
  // (VSTGUI::kCircularMode, kRelativCircularMode, kLinearMode).
  bool setKnobMode(VstInt32 value) override;
  int32_t getKnobMode() const override;

  // Edit gestures of parameter index, passed to the effect (and so the host).
  void beginEdit(long index) override;
  void endEdit(long index) override;

  // The toolkit clock, milliseconds.
  uint32_t getTicks() const;

  VSTGUI::CFrame* getFrame() const override { return frame; }
  void* getSystemWindow() const { return systemWindow; }

 protected:
  ERect rect;
  VSTGUI::CFrame* frame = nullptr;

 private:
  static int32_t knobMode;
};
