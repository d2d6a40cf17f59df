// Editor base of a VST 2.4 effect: the effect's dispatcher forwards the
// editor opcodes (rectangle, open, close, idle, keys, knob mode) to it. The
// toolkit's editor binding derives from it.
#pragma once

#include "aeffectx.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual AudioEffect* getEffect() { return effect; }
  // Points *rect at the editor's rectangle (owned by the editor).
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // Opens the editor inside the host's parent window.
  virtual bool open(void* ptr) {
    systemWindow = ptr;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
  virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
  virtual bool onWheel(float /*distance*/) { return false; }
  virtual bool setKnobMode(VstInt32 /*val*/) { return false; }
  // Lets the window system run (events, timers); the plug-in's record entry
  // calls it at every host idle, before the effect sees the opcode, and
  // right after the editor opened.
  virtual void runPlatformLoop() {}

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
