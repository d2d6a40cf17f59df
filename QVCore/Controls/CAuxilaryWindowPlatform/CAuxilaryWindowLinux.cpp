/*
 * Opens a frame inside a floating window and, on the first plain Show, places that window beside
 * the editor's. The callback hears of a show or hide before the window itself changes, and the
 * close button takes the same path as Hide. The frame pointer decides whether the window can be
 * shown at all.
 */
#include "CAuxilaryWindowLinux.h"

#include "UTF8Text.h"

#include <algorithm>

using namespace VSTGUI;

CAuxilaryWindowLinux::CAuxilaryWindowLinux(AEffGUIEditor* parent, IPlatformAuxilaryWindowCallback* cb,
                                           CRect const& size)
    : IPlatformAuxilaryWindow(parent, cb), platform(&GetPlatform()), windowRect(size) {
  CFrame* owner = parent ? parent->getFrame() : nullptr;
  window = platform->createFloatingWindow(this, CRect(0, 0, size.right, size.bottom), owner);
  created = window != nullptr;
  if (!created) return;
  // Without memory for the frame nothing of the window stays behind.
  try {
    void* content = window->getFrameParent();
    AEffGUIEditor::open(content);
    Frame* f = new Frame(windowRect, this);
    bool opened = false;
    try {
      opened = f->open(content, kDefaultNative);
    } catch (...) {
      // No member holds the frame yet, so the destructor would not find it: a failed open has to
      // release it here.
      f->forget();
      throw;
    }
    if (!opened) {
      f->forget();
      // The window stays without a frame; both Show calls then return early, and the destructor
      // still destroys the window.
      return;
    }
    qvrFrame = f;
    frame = f;
  } catch (...) {
    // A constructor that throws does not get its own destructor run, so the window must be
    // destroyed here.
    platform->destroyFloatingWindow(window);
    window = nullptr;
    throw;
  }
}

CAuxilaryWindowLinux::~CAuxilaryWindowLinux() {
  if (frame) {
    CFrame* f = frame;
    // Cleared before close(), so GetFrame() answers null to calls made while the frame is torn
    // down.
    frame = nullptr;
    qvrFrame = nullptr;
    f->close();
  }
  // Comes after close(), so that an end reported during the closing still finds its begin; what is
  // left open is ended here.
  endOpenGestures();
  if (window) platform->destroyFloatingWindow(window);
  window = nullptr;
  AEffGUIEditor::close();
}

void CAuxilaryWindowLinux::Show() {
  if (!created || !frame) return;
  if (callback) callback->OnPlatformShow();
  if (firstShow) {
    const CRect area = window->getWorkArea();
    const CRect owner = window->getOwnerRect();
    CPoint where(kFirstShowLeft, area.top + kFirstShowBelowTop);
    if (!owner.isEmpty()) {
      // Beside the editor's window: to its right, else to its left, its
      // tops level, inside the work area where that is known.
      const CCoord width = windowRect.getWidth(), height = windowRect.getHeight();
      where = CPoint(owner.right + kBesideGap, owner.top);
      if (!area.isEmpty()) {
        // With a work area from 0 to 1920, an owner from 300 to 1700 and a width of 400, the right
        // side gives 1708, which would reach 2108. The left side gives 300 - 8 - 400 = -108, also
        // outside, so the next line settles on 1920 - 400 = 1520, over the owner.
        if (where.x + width > area.right) where.x = owner.left - kBesideGap - width;
        if (where.x < area.left) where.x = std::max(area.left, area.right - width);
        if (where.y + height > area.bottom) where.y = area.bottom - height;
        // Tested after the bottom, so a window taller than the work area keeps its top edge
        // visible.
        if (where.y < area.top) where.y = area.top;
      }
    }
    window->setPosition(where);
    firstShow = false;
  }
  window->show();
}

void CAuxilaryWindowLinux::Show(CPoint const&) {
  if (!created || !frame) return;
  if (callback) callback->OnPlatformShow();
  firstShow = false;
  window->show();
}

void CAuxilaryWindowLinux::Hide() {
  // Reported even when the window is missing or already hidden, so OnPlatformHide can arrive
  // without a show before it.
  if (callback) callback->OnPlatformHide();
  if (window) window->hide();
}

void CAuxilaryWindowLinux::SetCaption(std::string const& text) {
  if (window) window->setTitle(qvutf8::MakeValidUTF8(text));
}

CFrame* CAuxilaryWindowLinux::GetFrame() { return frame; }

void CAuxilaryWindowLinux::SetMouseWheelEnable(bool enable) {
  if (qvrFrame) qvrFrame->SetMouseWheelEnable(enable);
}

bool CAuxilaryWindowLinux::GetMouseWheelEnable() { return qvrFrame && qvrFrame->GetMouseWheelEnable(); }

void CAuxilaryWindowLinux::platformOnCloseRequest() { Hide(); }

IPlatformAuxilaryWindow* IPlatformAuxilaryWindow::createPlatformAuxilaryWindow(AEffGUIEditor* parent,
                                                                               IPlatformAuxilaryWindowCallback* callback,
                                                                               CRect const& size) {
  return new CAuxilaryWindowLinux(parent, callback, size);
}

void IPlatformAuxilaryWindow::destroyPlatformAuxilaryWindow(IPlatformAuxilaryWindow* window) { delete window; }
