// Views and view containers. A view's rectangle is given in the coordinates
// of the container that holds it; mouse events reach it in the same
// coordinates. A container adds views without taking an extra reference: it
// takes over the reference the caller made, and releases it on removeView /
// removeAll unless asked not to (removeAll(false)). A view that is not shown
// in a frame may be listed in several containers; only one of them may show
// it in a frame at a time.
#pragma once

#include <vector>

#include "CBaseObject.h"
#include "GUITypes.h"

namespace VSTGUI {

class CBitmap;
class CDrawContext;
class CFrame;
class CViewContainer;

class CView : public CBaseObject {
 public:
  explicit CView(const CRect& size);
  CView(const CView& other);
  ~CView() override;

  virtual void draw(CDrawContext* context);
  // Draws the part of the view inside update (in the view's coordinates).
  virtual void drawRect(CDrawContext* context, const CRect& update);

  virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
  virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
  // Wheel along the vertical axis; the four-argument form sends the vertical
  // axis here and ignores the horizontal one.
  virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
  virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                       const CButtonState& buttons);
  // -1: not handled; 1: handled.
  virtual int32_t onKeyDown(CKeyCode& key);
  virtual int32_t onKeyUp(CKeyCode& key);

  // Whether a press at where (container coordinates) hits the view: by
  // default anywhere in its mouseable area.
  virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);

  virtual void setDirty(bool dirty = true) { dirty_ = dirty; }
  virtual bool isDirty() const { return dirty_; }
  // Asks the frame to redraw the whole view and marks it clean.
  virtual void invalid();
  virtual void invalidRect(const CRect& rect);

  virtual void setMouseEnabled(bool enabled = true) { mouseEnabled_ = enabled; }
  bool getMouseEnabled() const { return mouseEnabled_; }
  void setWantsFocus(bool wants) { wantsFocus_ = wants; }
  bool wantsFocus() const { return wantsFocus_; }
  virtual void takeFocus() {}
  virtual void looseFocus() {}
  void setWantsIdle(bool wants) { wantsIdle_ = wants; }
  bool wantsIdle() const { return wantsIdle_; }
  // Called by the frame's idle for views that want it.
  virtual void onIdle() {}
  virtual void setVisible(bool visible);
  bool isVisible() const { return visible_; }
  virtual void setTransparency(bool transparent) { transparent_ = transparent; }
  bool getTransparency() const { return transparent_; }

  // Attaching gives the view its frame; both answer false when the view is
  // already in (out of) that state.
  virtual bool attached(CView* parent);
  virtual bool removed(CView* parent);
  bool isAttached() const { return attached_; }
  CFrame* getFrame() const { return frame_; }
  CView* getParentView() const { return parent_; }

  const CRect& getViewSize() const { return size_; }
  CRect& getViewSize(CRect& rect) const { rect = size_; return rect; }
  virtual void setViewSize(const CRect& rect, bool invalidate = true);
  const CRect& getMouseableArea() const { return mouseableArea_; }
  virtual void setMouseableArea(const CRect& rect) { mouseableArea_ = rect; }
  CCoord getWidth() const { return size_.getWidth(); }
  CCoord getHeight() const { return size_.getHeight(); }

  virtual void setBackground(CBitmap* background);
  CBitmap* getBackground() const { return background_; }
  CBitmap* getDrawBackground() const { return background_; }

  // Container coordinates of this view to frame coordinates and back.
  CPoint& localToFrame(CPoint& point) const;
  CPoint& frameToLocal(CPoint& point) const;

  virtual bool isTypeOf(const char* type) const;
  virtual CView* newCopy() const { return nullptr; }

 protected:
  friend class CViewContainer;
  friend class CFrame;

  CRect size_;
  CRect mouseableArea_;
  CFrame* frame_ = nullptr;
  CView* parent_ = nullptr;
  CBitmap* background_ = nullptr;
  bool dirty_ = false;
  bool mouseEnabled_ = true;
  bool wantsFocus_ = false;
  bool wantsIdle_ = false;
  bool visible_ = true;
  bool transparent_ = false;
  bool attached_ = false;
};

class CViewContainer : public CView {
 public:
  CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
  ~CViewContainer() override;

  // Adds view on top (or below `before`); null, or a view already listed
  // here, is refused.
  virtual bool addView(CView* view);
  virtual bool addView(CView* view, CView* before);
  virtual bool removeView(CView* view, bool withForget = true);
  virtual bool removeAll(bool withForget = true);
  bool isChild(CView* view) const;
  int32_t getNbViews() const { return static_cast<int32_t>(children_.size()); }
  CView* getView(int32_t index) const;
  // The topmost visible view at where (container coordinates of this
  // container); deep descends into containers.
  virtual CView* getViewAt(const CPoint& where, bool deep = false) const;

  void setBackgroundColor(const CColor& color) { backgroundColor_ = color; }
  CColor getBackgroundColor() const { return backgroundColor_; }
  void setBackgroundOffset(const CPoint& offset) { backgroundOffset_ = offset; }
  const CPoint& getBackgroundOffset() const { return backgroundOffset_; }

  void draw(CDrawContext* context) override;
  void drawRect(CDrawContext* context, const CRect& update) override;
  virtual void drawBackgroundRect(CDrawContext* context, const CRect& update);

  CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
  CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
  bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
               const CButtonState& buttons) override;
  using CView::onWheel;

  bool attached(CView* parent) override;
  bool removed(CView* parent) override;
  bool isTypeOf(const char* type) const override;

  // Point in this container's coordinates to its children's coordinates.
  CPoint toChild(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }

 protected:
  friend class CFrame;
  std::vector<CView*> children_;  // bottom first
  CView* mouseDownView_ = nullptr;
  CColor backgroundColor_ = kBlackCColor;
  CPoint backgroundOffset_;
};

}  // namespace VSTGUI
