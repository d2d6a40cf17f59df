/*
 * Puts several handles on one track by keeping one child slider per tag and passing drawing, mouse
 * input and values on to them. The children share the fader's rectangle and have the fader as
 * their listener, so a child's change comes back through valueChanged and goes out as the fader's
 * own. A press looks for the child whose handle is hit and keeps it in activeFader_; moves and the
 * release then go to that child alone. Attaching, removing and dirty flags are passed on by hand
 * as well, because the page does not reach the children itself.
 */
#include "CMultiHandleFader.h"

#include <cmath>
#include <cstring>

#include "ControlRules.h"

namespace Quenvale {
namespace GUI {

using namespace VSTGUI;

namespace {
constexpr int kLeftOrigin = 8;  // the toolkit's kLeft style bit
}

CMultiHandleFader::CMultiHandleFader(const CRect& size, CControlListener* listener,
                                     CDoubleClickListener* doubleClickListener, int tag, int count, int* tags,
                                     CBitmap* background, CBitmap** handleImages)
    : CMultiControlEx(size, listener, tag, count, tags, background), doubleClickListener_(doubleClickListener) {
  // With nothing to make handles from, the fader stays empty: faderCount_ keeps its 0, the lookups
  // return null and the getters answer 0.
  if (count <= 0 || !tags || !handleImages) return;
  faders_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CBitmap* image = handleImages[i];
    const CCoord w = image ? image->getWidth() : 0;
    const int left = static_cast<int>(size.left);
    // The travel stops one image width short of the right edge: left 10, width 200 and a 20-pixel
    // image give 190. A missing image counts as width 0.
    const int travelEnd = left + static_cast<int>(size.getWidth() - w);
    auto* child = new CHorizontalSliderEx(size, this, tags[i], left, travelEnd, image, nullptr, CPoint(0, 0),
                                          kLeftOrigin, this, false);
    child->setFreeClick(false);
    // Shifts the handle left by half its width, -10 for a 20-pixel image. This is how a handle can
    // reach past the fader's edge, and why draw has to clip.
    child->setOffsetHandle(CPoint(-w / 2, 0));
    // The list holds the reference that came with new; the destructor gives it back with forget.
    faders_.push_back(child);
  }
  faderCount_ = static_cast<int64_t>(faders_.size());
}

// Clones the children instead of sharing them, since each fader's destructor releases its own
// list. The clones must be pointed at the new fader, or their changes would not be reported
// through it. activeFader_ is left out, so a copy starts without a drag even if the original is in
// one.
CMultiHandleFader::CMultiHandleFader(const CMultiHandleFader& other)
    : CDoubleClickListener(other),
      CMultiControlEx(other),
      CControlListener(other),
      doubleClickListener_(other.doubleClickListener_),
      faderCount_(other.faderCount_) {
  faders_.reserve(other.faders_.size());
  for (CHorizontalSliderEx* f : other.faders_) {
    auto* child = static_cast<CHorizontalSliderEx*>(f->newCopy());
    child->setListener(this);
    child->setDoubleClickListener(this);
    faders_.push_back(child);
  }
}

CMultiHandleFader::~CMultiHandleFader() {
  for (CHorizontalSliderEx* f : faders_) f->forget();
  faders_.clear();
}

void CMultiHandleFader::ControlDoubleClick(CControl*, int) {}

CHorizontalSliderEx* CMultiHandleFader::getFaderObjectByIndex(int index) {
  // Turns an index outside the list into null, so the tagged and indexed methods only have to test
  // the pointer.
  if (index < 0 || index >= faderCount_) return nullptr;
  return faders_[static_cast<size_t>(index)];
}

CHorizontalSliderEx* CMultiHandleFader::getFaderObjectByTag(int tag) { return getFaderObjectByIndex(findIndex(tag)); }

bool CMultiHandleFader::getTagByPosition(CPoint& where, int* tag) const {
  for (const CHorizontalSliderEx* f : faders_) {
    if (f->getHandlePosition().pointInside(where)) {
      if (tag) *tag = static_cast<int>(f->getTag());
      return true;
    }
  }
  return false;
}

bool CMultiHandleFader::getIndexByPosition(CPoint& where, int* index) const {
  int tag = 0;
  if (!getTagByPosition(where, &tag)) return false;
  if (index) *index = findIndex(tag);
  return true;
}

void CMultiHandleFader::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_, size_.getTopLeft());
  // A handle centred on the track's end reaches outside the fader: it is
  // cut at the fader's edge, where the page's own pixels continue.
  CRect previous;
  context->getClipRect(previous);
  // The rectangle is shifted by the drawing offset, so a left edge of 10 with an offset of 100
  // becomes 110. Cutting it to the previous clip keeps the handles from painting outside an area
  // the caller had already limited.
  CRect clip = size_;
  clip.offset(context->getOffset().x, context->getOffset().y);
  clip.bound(previous);
  context->setClipRect(clip);
  for (CHorizontalSliderEx* f : faders_) f->draw(context);
  context->setClipRect(previous);
  // Runs this class's override, which clears the children's flags along with the fader's own.
  setDirty(false);
}

CMouseEventResult CMultiHandleFader::onMouseDown(CPoint& where, const CButtonState& buttons) {
  if (!getMouseEnabled()) return kMouseEventNotHandled;
  if (activeFader_) return kMouseEventHandled;  // one drag at a time
  for (CHorizontalSliderEx* f : faders_) {
    if (!f->getHandlePosition().pointInside(where)) continue;
    if (doubleClickListener_ && IsDoubleClickPress(buttons)) {
      doubleClickListener_->ControlDoubleClick(this, static_cast<int>(f->getTag()));
      return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Set before the call, so anything the child's press triggers already finds the drag active.
    // If the child does not take the press, the pointer is cleared again; otherwise the check at
    // the top would swallow every later press.
    activeFader_ = f;
    const CMouseEventResult result = f->onMouseDown(where, buttons);
    if (result != kMouseEventHandled) activeFader_ = nullptr;
    return result;
  }
  return kMouseEventNotHandled;
}

CMouseEventResult CMultiHandleFader::onMouseMoved(CPoint& where, const CButtonState& buttons) {
  if (!activeFader_) return kMouseEventNotHandled;
  return activeFader_->onMouseMoved(where, buttons);
}

CMouseEventResult CMultiHandleFader::onMouseUp(CPoint& where, const CButtonState& buttons) {
  if (!activeFader_) return kMouseEventNotHandled;
  CHorizontalSliderEx* f = activeFader_;
  // Cleared before the child ends its edit: if a listener removes the fader from within that call,
  // removed finds no active drag and does not release a second time.
  activeFader_ = nullptr;
  return f->onMouseUp(where, buttons);
}

void CMultiHandleFader::valueChanged(CControl*) { CMultiControlEx::valueChanged(); }

bool CMultiHandleFader::attached(CView* parent) {
  if (isAttached()) return false;
  // The children are given the fader's parent, not the fader itself. The isAttached check keeps a
  // repeated call from attaching them twice.
  for (CHorizontalSliderEx* f : faders_) f->attached(parent);
  return CMultiControlEx::attached(parent);
}

bool CMultiHandleFader::removed(CView* parent) {
  if (!isAttached()) return false;
  // A drag in progress ends while its handle still reaches the frame, so
  // its end of edit is not lost.
  if (activeFader_) {
    // Without a frame the release is reported at the origin. Going through onMouseUp also clears
    // activeFader_.
    CPoint where = frame_ ? frame_->getCurrentMouseLocation() : CPoint();
    onMouseUp(where, CButtonState());
  }
  for (CHorizontalSliderEx* f : faders_) f->removed(parent);
  return CMultiControlEx::removed(parent);
}

void CMultiHandleFader::setMinTagged(int tag, float value) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  // An unknown tag changes nothing, neither in a child nor in the base class, so the two limits
  // stay in step.
  if (!f) return;
  f->setMin(value);
  CMultiControlEx::setMinTagged(tag, value);
}

float CMultiHandleFader::getMinTagged(int tag) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  // The 0 for an unknown tag looks the same as a real minimum of 0.
  return f ? f->getMin() : 0.f;
}

void CMultiHandleFader::setMaxTagged(int tag, float value) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  if (!f) return;
  f->setMax(value);
  CMultiControlEx::setMaxTagged(tag, value);
}

float CMultiHandleFader::getMaxTagged(int tag) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  return f ? f->getMax() : 0.f;
}

void CMultiHandleFader::setValueTagged(int tag, float value) {
  // Nothing is checked here: keeping the value in range is left to the child's setValue.
  if (CHorizontalSliderEx* f = getFaderObjectByTag(tag)) f->setValue(value);
}

void CMultiHandleFader::setValueIndexed(int index, float value) {
  if (CHorizontalSliderEx* f = getFaderObjectByIndex(index)) f->setValue(value);
}

float CMultiHandleFader::getValueTagged(int tag) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  return f ? f->getValue() : 0.f;
}

float CMultiHandleFader::getValueIndexed(int index) {
  CHorizontalSliderEx* f = getFaderObjectByIndex(index);
  return f ? f->getValue() : 0.f;
}

void CMultiHandleFader::setDefaultValueTagged(int tag, float value) {
  if (CHorizontalSliderEx* f = getFaderObjectByTag(tag)) f->setDefaultValue(value);
}

float CMultiHandleFader::getDefaultValueTagged(int tag) {
  CHorizontalSliderEx* f = getFaderObjectByTag(tag);
  return f ? f->getDefaultValue() : 0.f;
}

bool CMultiHandleFader::isDirty() const {
  if (CMultiControlEx::isDirty()) return true;
  // A child can be marked without the fader's own flag being set, so each one has to be asked.
  for (const CHorizontalSliderEx* f : faders_)
    if (f->isDirty()) return true;
  return false;
}

void CMultiHandleFader::setDirty(bool dirty) {
  CMultiControlEx::setDirty(dirty);
  for (CHorizontalSliderEx* f : faders_) f->setDirty(dirty);
}

bool CMultiHandleFader::isTypeOf(const char* type) const {
  return (type && std::strcmp(type, "CMultiHandleFader") == 0) || CMultiControlEx::isTypeOf(type);
}

}  // namespace GUI
}  // namespace Quenvale
