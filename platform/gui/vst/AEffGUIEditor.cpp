/*
 * Connects the host's editor calls to the toolkit frame, the current platform and the effect. Idle
 * and key calls reach the frame once one is set, and edit gestures travel the other way, to the
 * effect. Since open may change the platform, it has to run before a frame is created.
 */
#include "AEffGUIEditor.h"

#include "IPlatform.h"
#include "X11Platform.h"
#include "audioeffectx.h"

int32_t AEffGUIEditor::knobMode = VSTGUI::kCircularMode;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect), rect{0, 0, 0, 0} {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r) {
  // The host receives a pointer into this editor, so it is valid no longer than the editor itself.
  if (!r) return false;
  *r = &rect;
  return true;
}

bool AEffGUIEditor::open(void* ptr) {
  AEffEditor::open(ptr);
  // A host's X11 parent window: the frame opens on the window back end.
  VSTGUI::X11::ActivateForParent(ptr);
  return true;
}

void AEffGUIEditor::runPlatformLoop() { VSTGUI::GetPlatform().turnRunLoop(); }

void AEffGUIEditor::close() { AEffEditor::close(); }

void AEffGUIEditor::idle() {
  if (frame) frame->idle();
}

namespace {
VSTGUI::CKeyCode toToolkitKey(const VstKeyCode& key) {
  VSTGUI::CKeyCode k;
  k.character = key.character;
  k.virt = key.virt;
  k.modifier = key.modifier;
  return k;
}
}  // namespace

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) {
  if (!frame) return false;
  // The frame works on a copy, so its changes to the key do not reach the host's structure.
  VSTGUI::CKeyCode k = toToolkitKey(keyCode);
  return frame->onKeyDown(k) == 1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) {
  if (!frame) return false;
  VSTGUI::CKeyCode k = toToolkitKey(keyCode);
  return frame->onKeyUp(k) == 1;
}

bool AEffGUIEditor::setKnobMode(VstInt32 value) {
  knobMode = value;
  return true;
}

int32_t AEffGUIEditor::getKnobMode() const { return knobMode; }

void AEffGUIEditor::beginEdit(long index) {
  // The cast gives null for an effect of another type, and the gesture is then dropped.
  if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index) {
  if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) fx->endEdit(static_cast<VstInt32>(index));
}

uint32_t AEffGUIEditor::getTicks() const {
  // Keeps the low 32 bits, so the value wraps to 0 after 4294967295 ms, about 49.7 days.
  return static_cast<uint32_t>(VSTGUI::GetPlatform().getRunLoop().getTicks());
}
