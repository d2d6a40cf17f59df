// The product's horizontal sliders, built on the toolkit's slider (whose
// drag and release they keep).
//
// CHorizontalSliderEx adds the double-click hook (right-click or left
// double-click), limits on the normalized value that no drag passes, the
// handle's rectangle as a query and an optional hit test limited to the
// handle, so that presses beside the handle go on to the views below.
//
// CHorizontalLabelSlider draws the parameter's value text on its handle and
// can quantize its value to 0, 0.5 or 1.
#pragma once

#include <string>

#include "CDoubleClickListener.h"
#include "vstgui.h"

namespace Quenvale {
namespace GUI {

class CHorizontalSliderEx : public VSTGUI::CHorizontalSlider {
 public:
  CHorizontalSliderEx(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int tag, int iMinPos, int iMaxPos,
                      VSTGUI::CBitmap* handle, VSTGUI::CBitmap* background, VSTGUI::CPoint offset, int style,
                      CDoubleClickListener* doubleClickListener, bool unused = false);
  CHorizontalSliderEx(const CHorizontalSliderEx& other) = default;

  virtual bool getUseHitTestMask() const { return useHitTestMask_; }
  virtual void setUseHitTestMask(bool use) { useHitTestMask_ = use; }
  virtual float getMinNormalizedValue() const { return minNormalized_; }
  virtual void setMinNormalizedValue(float value);
  virtual float getMaxNormalizedValue() const { return maxNormalized_; }
  virtual void setMaxNormalizedValue(float value);
  // The handle's rectangle for the current value (container coordinates).
  virtual VSTGUI::CRect getHandlePosition() const;

  void setDoubleClickListener(CDoubleClickListener* listener) { doubleClickListener_ = listener; }
  CDoubleClickListener* getDoubleClickListener() const { return doubleClickListener_; }

  // Values from outside are kept in 0..1; a value that is not finite is ignored.
  void setValue(float value) override;
  // Limited to the normalized limits first, then to 0..1.
  void setValueNormalized(float normalized) override;
  VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
  bool hitTest(const VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons = -1) override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CHorizontalSliderEx(*this); }

 protected:
  CDoubleClickListener* doubleClickListener_;
  bool useHitTestMask_ = false;
  float minNormalized_ = 0.f;
  float maxNormalized_ = 1.f;
};

class CHorizontalLabelSlider : public CHorizontalSliderEx {
 public:
  static constexpr size_t kLabelLimit = 255;

  // labelRect: where the text goes, relative to the handle's top-left corner.
  CHorizontalLabelSlider(VSTGUI::CRect size, VSTGUI::CControlListener* listener, long tag, int iMinPos,
                         int iMaxPos, VSTGUI::CBitmap* handle, VSTGUI::CBitmap* background, VSTGUI::CPoint offset,
                         long style, CDoubleClickListener* doubleClickListener, bool unused,
                         VSTGUI::CRect labelRect);
  CHorizontalLabelSlider(const CHorizontalLabelSlider& other) = default;

  // Keeps the first 255 bytes (never half a character); does not ask for a
  // redraw.
  virtual void setLabel(std::string text);
  const std::string& getLabel() const { return label_; }
  // Each marks the slider dirty when the value differs from the stored one.
  // The stored font is kept for its owner; the text is drawn in the small
  // normal font at fontSize (0: the font's own size).
  virtual void setFont(VSTGUI::CFontDesc* const& font);
  virtual void setTxtFace(VSTGUI::CTxtFace const& face);
  virtual void setFontColor(VSTGUI::CColor const& color);
  virtual void setFontSize(int size);
  virtual void setIsQuantized(bool quantized) { quantized_ = quantized; }
  virtual bool isQuantized() const { return quantized_; }

  // Quantized: below 0.25 gives 0, below 0.75 gives 0.5, else 1; otherwise
  // the value is clamped into minimum and maximum.
  void bounceValue() override;
  void draw(VSTGUI::CDrawContext* context) override;

  bool isTypeOf(const char* type) const override;
  VSTGUI::CView* newCopy() const override { return new CHorizontalLabelSlider(*this); }

 protected:
  bool quantized_ = false;
  VSTGUI::CRect labelRect_;
  std::string label_;
  VSTGUI::CFontDesc* font_ = nullptr;
  int32_t txtFace_ = -1;
  VSTGUI::CColor fontColor_ = VSTGUI::kWhiteCColor;
  int32_t fontSize_ = -1;
};

}  // namespace GUI
}  // namespace Quenvale
