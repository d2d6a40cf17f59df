// A view with a value: value, old value (what the last redraw showed),
// default, minimum, maximum, tag, listener, wheel increment and a background
// image drawn from an offset. A control counts as dirty while its value
// differs from its old value, so changing the value is enough for the
// frame's idle to redraw it.
#pragma once

#include "CView.h"

namespace VSTGUI {

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  // Offered a press with a modifier key or the right button before the
  // control sees it: non-zero consumes the press.
  virtual long controlModifierClicked(CControl* control, CButtonState button) {
    (void)control;
    (void)button;
    return 0;
  }
  virtual void controlBeginEdit(CControl* control) { (void)control; }
  virtual void controlEndEdit(CControl* control) { (void)control; }
  virtual void controlTagWillChange(CControl* control) { (void)control; }
  virtual void controlTagDidChange(CControl* control) { (void)control; }
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
  CControl(const CControl& other);

  virtual void setValue(float value) { value_ = value; }
  virtual float getValue() const { return value_; }
  virtual void setValueNormalized(float normalized);
  virtual float getValueNormalized() const;
  virtual void setOldValue(float value) { oldValue_ = value; }
  virtual float getOldValue() const { return oldValue_; }
  virtual void setDefaultValue(float value) { defaultValue_ = value; }
  virtual float getDefaultValue() const { return defaultValue_; }
  virtual void setMin(float value) { min_ = value; }
  virtual float getMin() const { return min_; }
  virtual void setMax(float value) { max_ = value; }
  virtual float getMax() const { return max_; }
  float getRange() const { return max_ - min_; }

  virtual void setTag(long tag);
  virtual long getTag() const { return tag_; }
  virtual void setListener(CControlListener* listener) { listener_ = listener; }
  CControlListener* getListener() const { return listener_; }

  // Tells the listener and the frame (and so the host) that an edit starts
  // or ends; calls nest.
  virtual void beginEdit();
  virtual void endEdit();
  bool isEditing() const { return editDepth_ > 0; }
  // Reports the current value to the listener.
  virtual void valueChanged();

  // Clamps the value into min..max.
  virtual void bounceValue();
  // A left press with exactly the Command (kControl) modifier restores the
  // default value, reported inside its own begin and end edit when the value
  // changes; true when the press was such a press.
  virtual bool checkDefaultValue(CButtonState button);

  virtual void setWheelInc(float increment) { wheelInc_ = increment; }
  virtual float getWheelInc() const { return wheelInc_; }
  virtual void setBackOffset(const CPoint& offset) { backOffset_ = offset; }
  const CPoint& getBackOffset() const { return backOffset_; }

  bool isDirty() const override;
  void setDirty(bool dirty = true) override;

  bool isTypeOf(const char* type) const override;
  // A control taken out of its frame in the middle of an edit (the window
  // closed from inside a host callback) ends the edit as it leaves, so that
  // the host's begin and end of the gesture stay paired.
  bool removed(CView* parent) override;

 protected:
  // For the controls that follow a dragged pointer: a drag is one edit,
  // opened by beginDrag and closed once by endDrag, however often the mouse
  // goes up.
  void beginDrag();
  CMouseEventResult endDrag();
  // Clamps a value set by the drag and, when it changed, reports and redraws.
  void reportDraggedValue();
  // Moves the value by step times the range, reported as one whole edit
  // when it changed; true (the wheel was handled).
  bool stepValueByWheel(float step);

  CControlListener* listener_;
  long tag_;
  float value_ = 0;
  float oldValue_ = 1;
  float defaultValue_ = 0.5f;
  float min_ = 0;
  float max_ = 1;
  float wheelInc_ = 0.1f;
  CPoint backOffset_;
  int32_t editDepth_ = 0;
  bool dragging_ = false;
};

}  // namespace VSTGUI
