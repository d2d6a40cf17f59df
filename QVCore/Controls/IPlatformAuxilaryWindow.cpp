/*
 * Passes the tool window's edit gestures on to the parent editor. The list of open gestures ties
 * each begin to the index it was sent under, so the end uses that index even if GetEditIndex would
 * by now answer differently.
 */
#include "IPlatformAuxilaryWindow.h"

IPlatformAuxilaryWindow::IPlatformAuxilaryWindow(AEffGUIEditor* parent, IPlatformAuxilaryWindowCallback* cb)
    : AEffGUIEditor(nullptr), callback(cb), parentEditor(parent) {}

IPlatformAuxilaryWindow::~IPlatformAuxilaryWindow() { endOpenGestures(); }

void IPlatformAuxilaryWindow::idle() { AEffGUIEditor::idle(); }

void IPlatformAuxilaryWindow::beginEdit(long index) {
  if (!parentEditor) return;
  const long target = callback ? callback->GetEditIndex(index) : index;
  // Recorded even when the target is negative, so that its end matches this entry and not an older
  // one with the same tag.
  openGestures.emplace_back(index, target);
  if (target >= 0) parentEditor->beginEdit(target);
}

void IPlatformAuxilaryWindow::endEdit(long index) {
  for (auto it = openGestures.rbegin(); it != openGestures.rend(); ++it) {
    if (it->first != index) continue;
    const long target = it->second;
    // Turns the reverse iterator into a forward one to the same element. Erasing first keeps a
    // nested call from ending the gesture twice.
    openGestures.erase(std::next(it).base());
    if (parentEditor && target >= 0) parentEditor->endEdit(target);
    return;
  }
}

void IPlatformAuxilaryWindow::endOpenGestures() {
  while (!openGestures.empty()) {
    const long target = openGestures.back().second;
    openGestures.pop_back();
    if (parentEditor && target >= 0) parentEditor->endEdit(target);
  }
}

bool IPlatformAuxilaryWindow::HandleMouseWheel(VSTGUI::CPoint const&, VSTGUI::CMouseWheelAxis const&, float const&,
                                               VSTGUI::CButtonState const&) {
  return false;
}
