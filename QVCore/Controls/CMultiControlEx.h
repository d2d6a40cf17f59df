// A control that carries several values at once. Each value has a tag (the
// parameter it shows), an old value (what the last redraw showed), a
// default, a minimum and a maximum; the control's own tag names the whole
// control to its listener. It draws nothing itself: it only counts as dirty
// while any value differs from its old value, so changing a value is enough
// for the frame's idle to redraw it.
#pragma once

#include <cstdint>
#include <vector>

#include "vstgui.h"

namespace Quenvale {
namespace GUI {

class CMultiControlEx : public VSTGUI::CControl {
 public:
  // tags: count tags, or null (then set them with setTagIndexed before any
  // tagged operation is used).
  CMultiControlEx(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, int count,
                  const int* tags, VSTGUI::CBitmap* background);
  CMultiControlEx(const CMultiControlEx& other) = default;
  ~CMultiControlEx() override = default;

  virtual void setValueTagged(int tag, float value);
  virtual void setValueIndexed(int index, float value);
  virtual float getValueTagged(int tag);
  virtual float getValueIndexed(int index);
  virtual void setMinTagged(int tag, float value);
  virtual float getMinTagged(int tag);
  virtual void setMaxTagged(int tag, float value);
  virtual float getMaxTagged(int tag);
  virtual void setOldValueTagged(int tag, float value);
  virtual float getOldValueTagged(int tag);
  virtual void setDefaultValueTagged(int tag, float value);
  virtual float getDefaultValueTagged(int tag);
  // The value that carries tag `tag` takes `newTag` as its tag.
  virtual void setTagTagged(long tag, long newTag);
  virtual void setTagIndexed(long index, long tag);
  virtual int getTagIndexed(long index);
  virtual const int* getTags();
  virtual int getNumControls();
  // Clamps that value into its bounds (the maximum tested first).
  virtual void bounceValueTagged(int tag);

  // Position of the first value carrying tag, or -1.
  int findIndex(int tag) const;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CMultiControlEx(*this); }
  void draw(VSTGUI::CDrawContext* context) override;
  bool isDirty() const override;
  void setDirty(bool dirty = true) override;

 protected:
  int32_t count_;
  std::vector<int> tags_;
  std::vector<float> oldValues_;
  std::vector<float> defaultValues_;
  std::vector<float> values_;
  std::vector<float> minValues_;
  std::vector<float> maxValues_;
};

}  // namespace GUI
}  // namespace Quenvale
