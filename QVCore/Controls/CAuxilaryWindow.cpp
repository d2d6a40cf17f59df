/*
 * Forwards the tool window's calls to the platform window that the constructor makes and the
 * destructor destroys. The forwarding calls test that pointer, or the frame taken from it, so
 * without one they do nothing. News of showing and hiding comes back the other way, from the
 * platform window through OnPlatformShow and OnPlatformHide.
 */
#include "CAuxilaryWindow.h"

namespace Quenvale {

CAuxilaryWindow::CAuxilaryWindow(AEffGUIEditor* editor, VSTGUI::CRect const& size)
    : platformWindow(IPlatformAuxilaryWindow::createPlatformAuxilaryWindow(editor, this, size)) {}

CAuxilaryWindow::~CAuxilaryWindow() { IPlatformAuxilaryWindow::destroyPlatformAuxilaryWindow(platformWindow); }

void CAuxilaryWindow::valueChanged(VSTGUI::CControl*) {}

void CAuxilaryWindow::Show(VSTGUI::CPoint const& where) {
  if (platformWindow) platformWindow->Show(where);
}

void CAuxilaryWindow::Show() {
  if (platformWindow) platformWindow->Show();
}

void CAuxilaryWindow::Hide() {
  if (platformWindow) platformWindow->Hide();
}

void CAuxilaryWindow::SetCaption(std::string const& text) {
  if (platformWindow) platformWindow->SetCaption(text);
}

void CAuxilaryWindow::idle() {
  if (platformWindow) platformWindow->idle();
}

void CAuxilaryWindow::setBackground(VSTGUI::CBitmap* bitmap) {
  if (VSTGUI::CFrame* frame = getFrame()) frame->setBackground(bitmap);
}

void CAuxilaryWindow::SetMouseWheelEnable(bool enable) {
  if (platformWindow) platformWindow->SetMouseWheelEnable(enable);
}

bool CAuxilaryWindow::GetMouseWheelEnable() { return platformWindow && platformWindow->GetMouseWheelEnable(); }

void CAuxilaryWindow::OnShow() {}
void CAuxilaryWindow::OnHide() {}

void CAuxilaryWindow::OnPlatformShow() {
  // Set before the hook runs, so an OnShow override already finds isShown() true; OnPlatformHide
  // keeps the same order.
  shown = true;
  OnShow();
}

void CAuxilaryWindow::OnPlatformHide() {
  shown = false;
  OnHide();
}

VSTGUI::CFrame* CAuxilaryWindow::getFrame() const { return platformWindow ? platformWindow->GetFrame() : nullptr; }

void CAuxilaryWindow::RemoveAllViews() {
  if (VSTGUI::CFrame* frame = getFrame()) frame->removeAll(true);
}

}  // namespace Quenvale
