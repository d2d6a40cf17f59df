/*
 * Implements the base view and the container that arranges views into a tree. Attaching runs from
 * parent to children and gives each view its frame; without one, invalidation does nothing. Each
 * container shifts points and drawing into its children's coordinates, draws children from first
 * to last and offers presses from last to first, so the last child is topmost. A view that handles
 * a press is remembered in mouseDownView_ and receives the moves and the release. Callbacks may
 * change the tree, so loops that call views work on copies of the child list and hold references
 * during mouse calls.
 */
#include "CView.h"

#include <algorithm>
#include <cstring>

#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace VSTGUI {

// ---------------------------------------------------------------- CView

CView::CView(const CRect& size) : size_(size), mouseableArea_(size) {}

// The copy takes neither parent, frame nor attached state from the original, so it has to be added
// to a container itself. It shares the background image and takes its own reference to match the
// release in the destructor.
CView::CView(const CView& other)
    : CBaseObject(other),
      size_(other.size_),
      mouseableArea_(other.mouseableArea_),
      background_(other.background_),
      dirty_(other.dirty_),
      mouseEnabled_(other.mouseEnabled_),
      wantsFocus_(other.wantsFocus_),
      wantsIdle_(other.wantsIdle_),
      visible_(other.visible_),
      transparent_(other.transparent_) {
  if (background_) background_->remember();
}

CView::~CView() {
  if (background_) background_->forget();
}

void CView::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_);
  setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&) { draw(context); }

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

bool CView::onWheel(const CPoint&, const float&, const CButtonState&) { return false; }

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                    const CButtonState& buttons) {
  // Only the vertical axis reaches the simpler overload; a horizontal turn counts as not handled
  // unless a subclass overrides this one.
  if (axis == kMouseWheelAxisY) return onWheel(where, distance, buttons);
  return false;
}

int32_t CView::onKeyDown(CKeyCode&) { return -1; }
int32_t CView::onKeyUp(CKeyCode&) { return -1; }

bool CView::hitTest(const CPoint& where, const CButtonState&) { return mouseableArea_.pointInside(where); }

void CView::invalid() {
  // The redraw is requested right here, so the flag need not ask for it a second time.
  setDirty(false);
  invalidRect(size_);
}

void CView::invalidRect(const CRect& rect) {
  if (!frame_ || !attached_) return;
  CPoint p = rect.getTopLeft();
  // Only the corner is converted, as the size stays the same. A view at (10, 20) in a container at
  // (100, 50) directly inside the frame gives (110, 70).
  localToFrame(p);
  CRect r = rect;
  r.moveTo(p.x, p.y);
  frame_->invalidRect(r);
}

void CView::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (frame_ && attached_) {
    CRect r = size_;
    CPoint p = r.getTopLeft();
    localToFrame(p);
    r.moveTo(p.x, p.y);
    frame_->invalidRect(r);
  }
}

bool CView::attached(CView* parent) {
  if (attached_) return false;
  parent_ = parent;
  frame_ = parent ? parent->getFrame() : nullptr;
  // A parent that is the frame itself may answer null from getFrame, so its type is checked as
  // well.
  if (!frame_ && parent && parent->isTypeOf("CFrame")) frame_ = static_cast<CFrame*>(parent);
  attached_ = true;
  return true;
}

bool CView::removed(CView*) {
  if (!attached_) return false;
  // The frame is told before the pointers are cleared, while the view still knows its frame and
  // parent.
  if (frame_) frame_->onViewRemoved(this);
  attached_ = false;
  frame_ = nullptr;
  parent_ = nullptr;
  return true;
}

void CView::setViewSize(const CRect& rect, bool invalidate) {
  // Requests a redraw of the old area, and the second call below one of the new area; with just
  // one, a moved view would leave its old image behind or not appear.
  if (invalidate) invalid();
  size_ = rect;
  // The mouse area is reset to the full rectangle, so a different one must be set again after each
  // resize.
  mouseableArea_ = rect;
  if (invalidate) invalid();
}

void CView::setBackground(CBitmap* background) {
  if (background_ == background) return;
  // The new image is held before the old one is released, so an object reachable only through the
  // old one survives the swap.
  if (background) background->remember();
  if (background_) background_->forget();
  background_ = background;
  setDirty(true);
}

// A point in the coordinates of the container that holds this view, moved
// out through every enclosing container to the frame.
CPoint& CView::localToFrame(CPoint& point) const {
  // Stops at the frame without adding the frame's own origin, since its coordinates are the
  // target.
  for (const CView* p = parent_; p && !p->isTypeOf("CFrame"); p = p->parent_) {
    point.x += p->size_.left;
    point.y += p->size_.top;
  }
  return point;
}

CPoint& CView::frameToLocal(CPoint& point) const {
  for (const CView* p = parent_; p && !p->isTypeOf("CFrame"); p = p->parent_) {
    point.x -= p->size_.left;
    point.y -= p->size_.top;
  }
  return point;
}

bool CView::isTypeOf(const char* type) const { return type && std::strcmp(type, "CView") == 0; }

// ---------------------------------------------------------------- CViewContainer

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
  (void)frame;  // the frame is given when the container is attached
  setBackground(background);
  setDirty(false);
}

// Releases one reference for each child still in the list.
CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::isChild(CView* view) const {
  return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int32_t index) const {
  if (index < 0 || index >= getNbViews()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

bool CViewContainer::addView(CView* view) { return addView(view, nullptr); }

// Takes no reference of its own: the caller's reference passes to the container, which releases it
// in its destructor or in removeView with withForget. Null, the container itself and a view
// already in the list are refused. If before is not a child, the view is appended on top.
bool CViewContainer::addView(CView* view, CView* before) {
  if (!view || view == this || isChild(view)) return false;
  auto pos = before ? std::find(children_.begin(), children_.end(), before) : children_.end();
  children_.insert(pos, view);
  // In a container that is not attached yet, the child waits until attached passes the call on.
  if (attached_) {
    view->attached(this);
    view->invalid();
  }
  return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return false;
  if (attached_ && view->isAttached() && view->getParentView() == this) {
    // Must come before removed, which clears the frame that the redraw request needs.
    view->invalid();
    view->removed(this);
  }
  // The release of a press may have changed the list; find the view again.
  it = std::find(children_.begin(), children_.end(), view);
  if (it != children_.end()) children_.erase(it);
  if (mouseDownView_ == view) mouseDownView_ = nullptr;
  // Comes last, because it may destroy the view.
  if (withForget) view->forget();
  return true;
}

bool CViewContainer::removeAll(bool withForget) {
  while (!children_.empty()) removeView(children_.back(), withForget);
  return true;
}

// Searches from the topmost child down, skipping hidden ones. A deep search goes into the first
// container hit and answers that container when none of its children lies under the point; views
// below it are not tried.
CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const {
  const CPoint local = toChild(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CView* v = *it;
    if (!v->isVisible() || !v->getViewSize().pointInside(local)) continue;
    if (deep && v->isTypeOf("CViewContainer")) {
      CView* inner = static_cast<CViewContainer*>(v)->getViewAt(local, true);
      return inner ? inner : v;
    }
    return v;
  }
  return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& update) {
  // update is in this container's own (children's) coordinates.
  if (background_ && background_->isLoaded()) {
    // The image is laid out over the whole container and the clip limits it to the update area, so
    // a partial redraw does not shift it.
    CRect r(0, 0, size_.getWidth(), size_.getHeight());
    background_->draw(context, r, backgroundOffset_);
  } else if (!transparent_) {
    context->setFillColor(backgroundColor_);
    context->drawRect(update, kDrawFilled);
  }
}

void CViewContainer::draw(CDrawContext* context) {
  drawRect(context, CRect(size_.left, size_.top, size_.right, size_.bottom));
}

// update is given in the coordinates of the container holding this one.
void CViewContainer::drawRect(CDrawContext* context, const CRect& update) {
  const CPoint savedOffset = context->getOffset();
  CRect savedClip;
  context->getClipRect(savedClip);

  // With size_ (100, 50, 300, 150), a context offset of 0 and an update of (90, 40, 150, 100),
  // inner becomes (0, 0, 50, 50) in the children's coordinates. The clip becomes (100, 50, 150,
  // 100), as it includes the offset, and is cut to the caller's clip so that nothing is painted
  // outside it.
  CRect inner = update;
  inner.bound(size_);
  inner.offset(-size_.left, -size_.top);
  CPoint origin = savedOffset;
  origin.offset(size_.left, size_.top);
  context->setOffset(origin);
  CRect clip = inner;
  clip.offset(origin.x, origin.y);
  clip.bound(savedClip);
  context->setClipRect(clip);

  if (!clip.isEmpty()) {
    drawBackgroundRect(context, inner);
    for (CView* v : children_) {
      if (!v->isVisible() || !v->getViewSize().rectOverlap(inner)) continue;
      CRect childClip = v->getViewSize();
      childClip.bound(inner);
      childClip.offset(origin.x, origin.y);
      context->setClipRect(childClip);
      v->drawRect(context, inner);
      // A child may leave its own offset and clip behind, so both are set again before the next
      // one.
      context->setOffset(origin);
      context->setClipRect(clip);
    }
  }
  context->setClipRect(savedClip);
  context->setOffset(savedOffset);
  setDirty(false);
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons) {
  const CPoint local = toChild(where);
  // Topmost first; a view that does not take the press lets it go on to the
  // views below it.
  std::vector<CView*> order(children_.rbegin(), children_.rend());
  for (CView* v : order) {
    // isChild comes first because it only compares pointers; a view removed and destroyed by an
    // earlier callback is skipped without being touched.
    if (!isChild(v) || !v->isVisible() || !v->getMouseEnabled()) continue;
    CPoint p = local;
    if (!v->hitTest(p, buttons)) continue;
    if (v->isTypeOf("CControl")) {
      CControl* control = static_cast<CControl*>(v);
      if (control->getListener() && (buttons & (kAllModifiers | kRButton))) {
        // The listener sees a press with a modifier or the right button before the control does; a
        // nonzero answer ends the press there.
        if (control->getListener()->controlModifierClicked(control, buttons) != 0) return kMouseEventHandled;
      }
    }
    if (v->wantsFocus() && frame_) frame_->setFocusView(v);
    if (!isChild(v)) return kMouseEventHandled;  // the focus change removed it
    // The view lives until its press returns, even when a listener or the
    // host closes the window meanwhile; a view that left during its press
    // captures nothing.
    v->remember();
    CMouseEventResult result = v->onMouseDown(p, buttons);
    const bool stays = isChild(v);
    v->forget();
    if (result == kMouseEventHandled) {
      if (stays) mouseDownView_ = v;
      return result;
    }
    // The press is used up but no view is captured, so later moves and the release are not sent to
    // it. Any other result lets the next view below try.
    if (result == kMouseDownEventHandledButDontNeedMovedOrUpEvents) return result;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  // The captured view gets moves even when the pointer has left its area, so a drag can go past
  // the edge.
  if (mouseDownView_) {
    CView* v = mouseDownView_;
    CPoint p = toChild(where);
    v->remember();
    CMouseEventResult r = v->onMouseMoved(p, buttons);
    v->forget();
    return r == kMouseEventNotImplemented ? kMouseEventHandled : r;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons) {
  if (mouseDownView_) {
    CView* v = mouseDownView_;
    // Cleared before the call, so the capture is already over if the view opens a menu, removes
    // itself or triggers another mouse event.
    mouseDownView_ = nullptr;
    CPoint p = toChild(where);
    v->remember();
    v->onMouseUp(p, buttons);
    v->forget();
    return kMouseEventHandled;
  }
  return kMouseEventNotHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                             const CButtonState& buttons) {
  const CPoint local = toChild(where);
  std::vector<CView*> order(children_.rbegin(), children_.rend());
  for (CView* v : order) {
    if (!isChild(v) || !v->isVisible() || !v->getMouseEnabled()) continue;
    if (!v->getViewSize().pointInside(local)) continue;
    v->remember();
    const bool handled = v->onWheel(local, axis, distance, buttons);
    v->forget();
    // Unlike a press, the wheel is offered just to the topmost enabled view under the pointer; its
    // refusal is not passed on to the views below.
    return handled;
  }
  return false;
}

bool CViewContainer::attached(CView* parent) {
  // The container attaches itself first, because the children ask it for the frame.
  if (!CView::attached(parent)) return false;
  for (CView* v : std::vector<CView*>(children_)) v->attached(this);
  return true;
}

bool CViewContainer::removed(CView* parent) {
  if (!attached_) return false;
  // The children go first, while this container still has its frame and parent.
  for (CView* v : std::vector<CView*>(children_)) v->removed(this);
  mouseDownView_ = nullptr;
  return CView::removed(parent);
}

bool CViewContainer::isTypeOf(const char* type) const {
  // The casts in getViewAt and onMouseDown rely on these names, so a subclass that overrides this
  // must also ask its base class.
  return (type && std::strcmp(type, "CViewContainer") == 0) || CView::isTypeOf(type);
}

}  // namespace VSTGUI
