// Several slider handles on one track, one per tagged value, each an
// independent horizontal slider (the handles may pass each other). The
// fader makes, owns, draws and feeds its child sliders; they are not views
// of the page. Its values are the children's values. A right-click or a
// double-click on a handle goes to the double-click listener; a press on no
// handle is not handled.
#pragma once

#include <vector>

#include "CDoubleClickListener.h"
#include "CHorizontalSliderEx.h"
#include "CMultiControlEx.h"

namespace Quenvale {
namespace GUI {

class CMultiHandleFader : public CDoubleClickListener, public CMultiControlEx, public VSTGUI::CControlListener {
 public:
  // handleImages: count images, one per tag. Without tags or images (or
  // with count 0) no handle is made.
  CMultiHandleFader(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener,
                    CDoubleClickListener* doubleClickListener, int tag, int count, int* tags,
                    VSTGUI::CBitmap* background, VSTGUI::CBitmap** handleImages);
  CMultiHandleFader(const CMultiHandleFader& other);
  ~CMultiHandleFader() override;

  // The fader takes right-clicks and double-clicks itself before a child
  // sees them; its children's hook therefore does nothing.
  void ControlDoubleClick(VSTGUI::CControl* control, int tag) override;

  virtual CHorizontalSliderEx* getFaderObjectByTag(int tag);
  virtual CHorizontalSliderEx* getFaderObjectByIndex(int index);
  // The first handle (in tag order) whose rectangle holds the point.
  virtual bool getTagByPosition(VSTGUI::CPoint& where, int* tag) const;
  virtual bool getIndexByPosition(VSTGUI::CPoint& where, int* index) const;

  void draw(VSTGUI::CDrawContext* context) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  using CMultiControlEx::valueChanged;
  // A child changed: the fader reports itself.
  void valueChanged(VSTGUI::CControl* child) override;
  bool attached(VSTGUI::CView* parent) override;
  bool removed(VSTGUI::CView* parent) override;

  void setMinTagged(int tag, float value) override;
  float getMinTagged(int tag) override;
  void setMaxTagged(int tag, float value) override;
  float getMaxTagged(int tag) override;
  // Values from outside are kept in 0..1; a value that is not finite is ignored.
  void setValueTagged(int tag, float value) override;
  void setValueIndexed(int index, float value) override;
  float getValueTagged(int tag) override;
  float getValueIndexed(int index) override;
  void setDefaultValueTagged(int tag, float value) override;
  float getDefaultValueTagged(int tag) override;

  // Dirty also while a handle changed since it was drawn.
  bool isDirty() const override;
  void setDirty(bool dirty = true) override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CMultiHandleFader(*this); }

 protected:
  std::vector<CHorizontalSliderEx*> faders_;
  CDoubleClickListener* doubleClickListener_;
  int64_t faderCount_ = 0;
  CHorizontalSliderEx* activeFader_ = nullptr;
};

}  // namespace GUI
}  // namespace Quenvale
