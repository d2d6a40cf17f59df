/*
 * Connects a tree of views to a platform window and to the host's editor. Platform events enter
 * through the platformOn methods, open an EventScope that keeps the frame alive, and go to the
 * capturing, hovered or focused view. Between events, idle lets views work and marks dirty ones
 * for redraw. The frame also counts open edits by tag, so that close can end those left over.
 * Handlers may remove views or close the frame, so the state is changed before calling out in
 * several places, and work that must wait is queued with runAfterDispatch.
 */
#include "CFrame.h"

#include <algorithm>
#include <cstring>

#include "CDrawContext.h"

namespace VSTGUI {

namespace {

// Shared by the frames of one thread: depth counts the nested EventScopes, and after holds the
// waiting work with its owner in order of arrival.
struct DispatchState {
  int depth = 0;
  std::vector<std::pair<const void*, std::function<void()>>> after;
};

DispatchState& dispatchState() {
  static thread_local DispatchState state;
  return state;
}

void runDeferredWork() {
  DispatchState& state = dispatchState();
  while (state.depth == 0 && !state.after.empty()) {
    // The entry is moved out and erased before it runs, because the work may queue or cancel
    // entries itself. The loop looks at the list afresh after each one.
    std::function<void()> work = std::move(state.after.front().second);
    state.after.erase(state.after.begin());
    work();
  }
}

}  // namespace

// One event or idle of a frame: the frame stays alive for it, and the work
// that waited for the dispatch runs when the outermost one ends.
CFrame::EventScope::EventScope(CFrame* frame) : frame_(frame) {
  if (frame_) frame_->remember();
  ++dispatchState().depth;
}

CFrame::EventScope::~EventScope() {
  // Deferred work runs before the reference is dropped, so it can still use the frame; forget may
  // delete it.
  if (--dispatchState().depth == 0) runDeferredWork();
  if (frame_) frame_->forget();
}

bool CFrame::isDispatching() { return dispatchState().depth > 0; }

void CFrame::runAfterDispatch(const void* owner, std::function<void()> work) {
  if (!work) return;
  dispatchState().after.emplace_back(owner, std::move(work));
  // Outside a dispatch this runs the work at once; inside one it does nothing, and the outermost
  // scope runs it later.
  runDeferredWork();
}

// An owner calls this before it goes away if its queued work refers to it.
void CFrame::cancelAfterDispatch(const void* owner) {
  auto& after = dispatchState().after;
  after.erase(std::remove_if(after.begin(), after.end(),
                             [owner](const std::pair<const void*, std::function<void()>>& w) {
                               return w.first == owner;
                             }),
              after.end());
}

CFrame::CFrame(const CRect& size, VSTGUIEditorInterface* editor) : CViewContainer(size), editor_(editor) {
  // The frame's coordinates start at 0, 0 whatever position was passed in. It is its own frame and
  // counts as attached from the start, having no parent to attach it.
  size_.moveTo(0, 0);
  mouseableArea_ = size_;
  frame_ = this;
  attached_ = true;
}

CFrame::~CFrame() {
  releaseCapture();
  // Only drops the references taken on entering; unlike close, this sends no exit calls.
  for (CView* v : hoverViews_) v->forget();
  hoverViews_.clear();
  removeAll(true);
  if (platformFrame_ && platform_) platform_->destroyFrame(platformFrame_);
  platformFrame_ = nullptr;
}

bool CFrame::open(void* parent, PlatformType type) {
  if (platformFrame_) return true;
  platform_ = &GetPlatform();
  platformFrame_ = platform_->createFrame(this, size_, parent, type);
  if (!platformFrame_) return false;
  invalidRect(size_);
  return true;
}

// Press, hover and focus are ended while the views are still in the tree, so their handlers run in
// a complete frame. The platform window goes next to last, and the final forget may delete this
// object.
void CFrame::close() {
  releaseCapture();
  clearHoverViews(mouseButtons_);
  setFocusView(nullptr);
  removeAll(true);
  // Edits whose views left before they could end them.
  while (!openEdits_.empty()) endEdit(openEdits_.back().first);
  if (platformFrame_ && platform_) platform_->destroyFrame(platformFrame_);
  platformFrame_ = nullptr;
  forget();
}

bool CFrame::getSize(CRect* size) const {
  if (!size) return false;
  *size = size_;
  return true;
}

void CFrame::setFocusView(CView* view) {
  if (view == focusView_) return;
  if (view && (view->getFrame() != this || !view->isAttached())) return;
  CView* old = focusView_;
  // The new focus is stored before the old view is told, so a handler sees the current state. If
  // that handler moves the focus again, the test below keeps the first view from taking it.
  focusView_ = view;
  if (old) old->looseFocus();
  if (view && focusView_ == view) view->takeFocus();
  if (focusObserver_) focusObserver_->onFocusViewChanged(focusView_, this);
}

void CFrame::registerMouseObserver(IMouseObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void CFrame::unregisterMouseObserver(IMouseObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void CFrame::idleViews(CView* view) {
  if (!view->isTypeOf("CViewContainer")) return;
  CViewContainer* container = static_cast<CViewContainer*>(view);
  // The count is read again on each pass, since a view's idle may add or remove views.
  for (int32_t i = 0; i < container->getNbViews(); ++i) {
    CView* v = container->getView(i);
    if (v->wantsIdle()) v->onIdle();
    if (v->isDirty()) v->invalid();
    idleViews(v);
  }
}

void CFrame::idle() {
  if (!platformFrame_) return;
  EventScope scope(this);  // a view's idle may close the frame
  idleViews(this);
  // Tested again because the window may have been closed during idleViews.
  if (platformFrame_) platformFrame_->update();
}

void CFrame::invalidRect(const CRect& rect) {
  if (!platformFrame_) return;
  CRect r = rect;
  r.bound(size_);
  if (!r.isEmpty()) platformFrame_->invalidRect(r);
}

void CFrame::setDirty(bool dirty) {
  // Clearing the flag does nothing, as the frame keeps no dirty state of its own.
  if (dirty) invalidRect(size_);
}

void CFrame::invalid() { invalidRect(size_); }

void CFrame::setCursor(CCursorType cursor) {
  cursor_ = cursor;
  if (platformFrame_) platformFrame_->setCursor(cursor);
}

void CFrame::beginEdit(long tag) {
  auto it = std::find_if(openEdits_.begin(), openEdits_.end(),
                         [tag](const std::pair<long, int>& e) { return e.first == tag; });
  if (it == openEdits_.end())
    openEdits_.emplace_back(tag, 1);
  else
    ++it->second;
  if (editor_) editor_->beginEdit(tag);
}

void CFrame::endEdit(long tag) {
  auto it = std::find_if(openEdits_.begin(), openEdits_.end(),
                         [tag](const std::pair<long, int>& e) { return e.first == tag; });
  // The entry goes when its count reaches 0. An end without a known begin leaves the list alone
  // but still reaches the editor.
  if (it != openEdits_.end() && --it->second == 0) openEdits_.erase(it);
  if (editor_) editor_->endEdit(tag);
}

int32_t CFrame::getKnobMode() const { return editor_ ? editor_->getKnobMode() : -1; }

uint64_t CFrame::getTicks() const { return (platform_ ? *platform_ : GetPlatform()).getRunLoop().getTicks(); }

// Follows the capture from container to container down to the innermost view holding the press.
CView* CFrame::getMouseDownView() const {
  CView* v = mouseDownView_;
  while (v && v->isTypeOf("CViewContainer")) {
    CView* inner = static_cast<CViewContainer*>(v)->mouseDownView_;
    if (!inner) break;
    v = inner;
  }
  return v;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons) {
  mouseLocation_ = where;
  mouseButtons_ = buttons;
  if (mouseDownView_) return kMouseEventHandled;  // one press at a time
  EventScope scope(this);
  return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  mouseLocation_ = where;
  mouseButtons_ = buttons;
  EventScope scope(this);
  // During a press the capturing view gets the moves wherever the pointer is, and the hover list
  // stays as it was until release.
  if (mouseDownView_) return CViewContainer::onMouseMoved(where, buttons);
  updateHoverViews(where, buttons);
  CMouseEventResult result = kMouseEventNotHandled;
  if (!hoverViews_.empty()) {
    CView* v = hoverViews_.back();
    // Held for the call, because the handler may remove the view.
    v->remember();
    CPoint p = where;
    v->frameToLocal(p);
    result = v->onMouseMoved(p, buttons);
    v->forget();
  }
  return result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons) {
  mouseLocation_ = where;
  mouseButtons_ = buttons;
  if (!mouseDownView_) return kMouseEventNotHandled;
  EventScope scope(this);
  CMouseEventResult result = CViewContainer::onMouseUp(where, buttons);
  // Catches up with the movement during the press. Only the modifiers are passed on, since the
  // button is now up.
  updateHoverViews(where, CButtonState(buttons.getModifierState()));
  return result;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const CButtonState& buttons) {
  mouseLocation_ = where;
  EventScope scope(this);
  // A press goes on outside the window, so the hover views are kept until it ends.
  if (!mouseDownView_) clearHoverViews(buttons);
  return kMouseEventHandled;
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons) {
  mouseLocation_ = where;
  EventScope scope(this);
  return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::onKeyDown(CKeyCode& key) {
  if (!focusView_) return -1;
  EventScope scope(this);
  CView* v = focusView_;
  v->remember();
  const int32_t r = v->onKeyDown(key);
  v->forget();
  return r;
}

int32_t CFrame::onKeyUp(CKeyCode& key) {
  if (!focusView_) return -1;
  EventScope scope(this);
  CView* v = focusView_;
  v->remember();
  const int32_t r = v->onKeyUp(key);
  v->forget();
  return r;
}

bool CFrame::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CFrame") == 0) || CViewContainer::isTypeOf(type);
}

// The views under the pointer, outermost first: at each level the topmost
// visible, mouse-enabled view containing the point.
void CFrame::updateHoverViews(const CPoint& where, const CButtonState& buttons) {
  std::vector<CView*> path;
  const CViewContainer* container = this;
  CPoint local = where;
  while (container) {
    const CPoint inner = container->toChild(local);
    CView* found = nullptr;
    // Searched from the end because later children lie on top.
    for (int32_t i = container->getNbViews() - 1; i >= 0; --i) {
      CView* v = container->getView(i);
      if (v->isVisible() && v->getMouseEnabled() && v->getViewSize().pointInside(inner)) {
        found = v;
        break;
      }
    }
    if (!found) break;
    path.push_back(found);
    local = inner;
    container = found->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(found) : nullptr;
  }

  // The shared start of both paths is left untouched. Going from A, B, C to A, D gives common = 1:
  // C and B are exited, then D is entered.
  size_t common = 0;
  while (common < path.size() && common < hoverViews_.size() && path[common] == hoverViews_[common]) ++common;

  // Exits, innermost first.
  while (hoverViews_.size() > common) {
    CView* v = hoverViews_.back();
    // Taken off the list before the calls, so that onViewRemoved cannot find the view and drop its
    // reference a second time.
    hoverViews_.pop_back();
    CPoint p = where;
    v->frameToLocal(p);
    v->onMouseExited(p, buttons);
    // Loops over a copy, since an observer may register or unregister during the call.
    for (IMouseObserver* o : std::vector<IMouseObserver*>(observers_)) o->onMouseExited(v, this);
    v->forget();
  }
  // Enters, outermost first.
  for (size_t i = common; i < path.size(); ++i) {
    CView* v = path[i];
    // An earlier enter handler may have taken this view out of the frame, which ends the path
    // here.
    if (!v->isAttached() || v->getFrame() != this) break;
    v->remember();
    hoverViews_.push_back(v);
    CPoint p = where;
    v->frameToLocal(p);
    v->onMouseEntered(p, buttons);
    for (IMouseObserver* o : std::vector<IMouseObserver*>(observers_)) o->onMouseEntered(v, this);
  }
}

void CFrame::clearHoverViews(const CButtonState& buttons) {
  while (!hoverViews_.empty()) {
    CView* v = hoverViews_.back();
    hoverViews_.pop_back();
    CPoint p = mouseLocation_;
    v->frameToLocal(p);
    v->onMouseExited(p, buttons);
    for (IMouseObserver* o : std::vector<IMouseObserver*>(observers_)) o->onMouseExited(v, this);
    v->forget();
  }
}

// Ends a press by sending the capturing view a mouse up at the last known position. The flag stops
// a second release when that handler removes views and so comes back here through onViewRemoved.
void CFrame::releaseCapture() {
  if (!mouseDownView_ || releasing_) return;
  releasing_ = true;
  CPoint p = mouseLocation_;
  CViewContainer::onMouseUp(p, mouseButtons_);
  releasing_ = false;
}

void CFrame::onViewRemoved(CView* view) {
  // The view may be any link in the capture chain: removing a container also ends a press held by
  // a view inside it.
  for (CView* v = mouseDownView_; v;) {
    if (v == view) {
      releaseCapture();
      break;
    }
    v = v->isTypeOf("CViewContainer") ? static_cast<CViewContainer*>(v)->mouseDownView_ : nullptr;
  }
  if (focusView_ == view) {
    // Cleared before looseFocus, so the handler already finds no focus view.
    focusView_ = nullptr;
    view->looseFocus();
    if (focusObserver_) focusObserver_->onFocusViewChanged(nullptr, this);
  }
  auto it = std::find(hoverViews_.begin(), hoverViews_.end(), view);
  if (it != hoverViews_.end()) {
    hoverViews_.erase(it);
    for (IMouseObserver* o : std::vector<IMouseObserver*>(observers_)) o->onMouseExited(view, this);
    // Gives back the reference taken when the view was entered.
    view->forget();
  }
}

void CFrame::platformDrawRect(CDrawContext* context, const CRect& rect) {
  context->setOffset(CPoint(0, 0));
  // The clip is in surface coordinates and limits the pass to the area being redrawn; it is reset
  // afterwards for later use of the context.
  context->setClipRect(rect);
  drawRect(context, rect);
  context->resetClipRect();
}

CMouseEventResult CFrame::platformOnMouseDown(CPoint& where, const CButtonState& buttons) {
  return onMouseDown(where, buttons);
}
CMouseEventResult CFrame::platformOnMouseMoved(CPoint& where, const CButtonState& buttons) {
  return onMouseMoved(where, buttons);
}
CMouseEventResult CFrame::platformOnMouseUp(CPoint& where, const CButtonState& buttons) {
  return onMouseUp(where, buttons);
}
CMouseEventResult CFrame::platformOnMouseExited(CPoint& where, const CButtonState& buttons) {
  return onMouseExited(where, buttons);
}
bool CFrame::platformOnMouseWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                                  const CButtonState& buttons) {
  return onWheel(where, axis, distance, buttons);
}
// Only a result of 1 counts as handled; the -1 returned without a focus view leaves the key to the
// platform.
bool CFrame::platformOnKeyDown(CKeyCode& key) { return onKeyDown(key) == 1; }
bool CFrame::platformOnKeyUp(CKeyCode& key) { return onKeyUp(key) == 1; }

}  // namespace VSTGUI
