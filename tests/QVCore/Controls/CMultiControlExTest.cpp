// The multi-value control: per-value storage addressed by tag or position,
// the dirty rule that lets the frame's idle redraw it, the clamp, copies.
#include "CMultiControlEx.h"

#include <cmath>
#include <limits>
#include <memory>

#include "GuiTestSupport.h"

using Quenvale::GUI::CMultiControlEx;
using namespace VSTGUI;

namespace {

// The control is reference counted, so the smart pointer gives up its reference instead of
// deleting the object.
struct Released {
  void operator()(CBaseObject* o) const { o->forget(); }
};
using ControlPtr = std::unique_ptr<CMultiControlEx, Released>;

// The vector is gone once the caller has its control, so the control must keep its own copy of the
// tags. An empty list is passed as null with a count of 0.
ControlPtr makeControl(std::vector<int> tags) {
  return ControlPtr(new CMultiControlEx(CRect(0, 0, 50, 20), nullptr, 146, static_cast<int>(tags.size()),
                                        tags.empty() ? nullptr : tags.data(), nullptr));
}

TEST(MultiControl, NewValuesHoldTheirInitialNumbersAndTags) {
  auto c = makeControl({10, 11, 12});
  ASSERT_EQ(c->getNumControls(), 3);
  // The control's own tag is separate from the tags of its values.
  EXPECT_EQ(c->getTag(), 146);
  for (int i = 0; i < 3; ++i) {
    const int tag = 10 + i;
    EXPECT_EQ(c->getTagIndexed(i), tag);
    EXPECT_EQ(c->getTags()[i], tag);
    EXPECT_EQ(c->getValueIndexed(i), 0.f);
    EXPECT_EQ(c->getValueTagged(tag), 0.f);
    // The old value starts at 1 while the value is 0, and this difference makes a new control
    // dirty until it is first drawn.
    EXPECT_EQ(c->getOldValueTagged(tag), 1.f);
    EXPECT_EQ(c->getDefaultValueTagged(tag), 0.5f);
    EXPECT_EQ(c->getMinTagged(tag), 0.f);
    EXPECT_EQ(c->getMaxTagged(tag), 1.f);
  }
  EXPECT_TRUE(c->wantsFocus());
  EXPECT_TRUE(c->isTypeOf("CMultiControlEx"));
  EXPECT_TRUE(c->isTypeOf("CControl"));
  EXPECT_FALSE(c->isTypeOf("CKnob"));
}

TEST(MultiControl, TagsSetLaterAndRenamed) {
  // Without a tag array the values have to be given their tags by position before they can be
  // reached by tag.
  ControlPtr d(new CMultiControlEx(CRect(0, 0, 10, 10), nullptr, 1, 2, nullptr, nullptr));
  d->setTagIndexed(0, 7);
  d->setTagIndexed(1, 8);
  EXPECT_EQ(d->findIndex(8), 1);
  d->setTagTagged(8, 9);
  EXPECT_EQ(d->findIndex(8), -1);
  EXPECT_EQ(d->getTagIndexed(1), 9);
  d->setTagTagged(5, 6);  // no value carries 5: nothing changes
  EXPECT_EQ(d->getTagIndexed(0), 7);
  EXPECT_EQ(d->getTagIndexed(1), 9);
}

TEST(MultiControl, DirtyUntilDrawnAndAgainAfterAChange) {
  auto c = makeControl({3, 4});
  EXPECT_TRUE(c->isDirty());
  c->setDirty(false);
  EXPECT_FALSE(c->isDirty());
  c->setValueTagged(4, 0.25f);
  EXPECT_TRUE(c->isDirty());
  // Clearing the flag also copies each value to its old value, and later changes are measured
  // against that.
  c->setDirty(false);
  EXPECT_EQ(c->getOldValueTagged(4), 0.25f);
  c->setValueTagged(4, 0.25f);
  EXPECT_FALSE(c->isDirty()) << "the same number again is no change";

  // NaN compares unequal even to itself, so storing it as both value and old value still reads as
  // a change.
  c->setValueIndexed(0, std::numeric_limits<float>::quiet_NaN());
  c->setOldValueTagged(3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(c->isDirty()) << "a value that is not a number always counts as changed";
}

TEST(MultiControl, SetDirtyTrueMakesEveryOldValueDiffer) {
  auto c = makeControl({3, 4});
  c->setValueTagged(3, -1.f);
  c->setValueTagged(4, 0.7f);
  c->setDirty(false);
  c->setDirty(true);
  // The old value becomes -1 unless the value is itself -1, in which case it becomes 0. So -1 gets
  // 0 and 0.7 gets -1, and both differ.
  EXPECT_EQ(c->getOldValueTagged(3), 0.f);
  EXPECT_EQ(c->getOldValueTagged(4), -1.f);
  EXPECT_TRUE(c->isDirty());
}

TEST(MultiControl, CountZeroIsNeverDirtyByValues) {
  auto c = makeControl({});
  c->setDirty(false);
  EXPECT_FALSE(c->isDirty());
  c->setDirty(true);
  EXPECT_TRUE(c->isDirty()) << "the control's own flag still counts";
}

TEST(MultiControl, BounceClampsIntoTheValuesBounds) {
  struct Case {
    float in, out;
  };
  // Covers above, below, inside and exactly on each bound. Exact comparison is sound because a
  // clamped value is a copy of the bound.
  for (Case k : {Case{0.9f, 0.8f}, Case{0.1f, 0.2f}, Case{0.5f, 0.5f}, Case{0.8f, 0.8f}, Case{0.2f, 0.2f}}) {
    auto c = makeControl({5});
    c->setMinTagged(5, 0.2f);
    c->setMaxTagged(5, 0.8f);
    c->setValueTagged(5, k.in);
    c->bounceValueTagged(5);
    EXPECT_EQ(c->getValueTagged(5), k.out) << k.in;
  }
  // Maximum tested first: with crossed bounds the value goes to the maximum.
  auto c = makeControl({5});
  c->setMinTagged(5, 0.6f);
  c->setMaxTagged(5, 0.4f);
  c->setValueTagged(5, 0.9f);
  c->bounceValueTagged(5);
  // The result 0.4 lies below the minimum of 0.6 and is not raised again: only one bound is
  // applied per call.
  EXPECT_EQ(c->getValueTagged(5), 0.4f);
}

TEST(MultiControl, DuplicateTagsReachTheFirstValue) {
  auto c = makeControl({6, 6});
  c->setValueTagged(6, 0.3f);
  c->setDefaultValueTagged(6, 0.9f);
  c->setMinTagged(6, 0.1f);
  EXPECT_EQ(c->getValueIndexed(0), 0.3f);
  // The second value can be reached by position only, so access by tag leaves it at its initial
  // number.
  EXPECT_EQ(c->getValueIndexed(1), 0.f);
  EXPECT_EQ(c->getDefaultValueTagged(6), 0.9f);
  EXPECT_EQ(c->findIndex(6), 0);
}

TEST(MultiControl, UnknownTagTouchesNothing) {
  auto c = makeControl({1, 2});
  c->setValueTagged(1, 0.4f);
  // Starts from a state that is not dirty, so a stray write to a value or an old value would show
  // up in isDirty below.
  c->setDirty(false);
  EXPECT_EQ(c->findIndex(99), -1);
  (void)c->getValueTagged(99);
  (void)c->getMinTagged(99);
  // Had a setter fallen back to some position when findIndex gives -1, one of the checks below
  // would see 0.7.
  c->setValueTagged(99, 0.7f);
  c->setMinTagged(99, 0.7f);
  c->setMaxTagged(99, 0.7f);
  c->setOldValueTagged(99, 0.7f);
  c->setDefaultValueTagged(99, 0.7f);
  c->bounceValueTagged(99);
  EXPECT_FALSE(c->isDirty());
  EXPECT_EQ(c->getValueTagged(1), 0.4f);
  EXPECT_EQ(c->getValueTagged(2), 0.f);
  EXPECT_EQ(c->getDefaultValueTagged(1), 0.5f);
  EXPECT_EQ(c->getMinTagged(2), 0.f);
  EXPECT_EQ(c->getMaxTagged(2), 1.f);
}

TEST(MultiControl, CopyIsIndependent) {
  auto c = makeControl({1, 2});
  c->setValueTagged(2, 0.6f);
  c->setMaxTagged(2, 0.9f);
  // The pointer takes over the reference that newCopy returns.
  ControlPtr copy(static_cast<CMultiControlEx*>(c->newCopy()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getTag(), 146);
  EXPECT_EQ(copy->getNumControls(), 2);
  EXPECT_EQ(copy->getValueTagged(2), 0.6f);
  EXPECT_EQ(copy->getMaxTagged(2), 0.9f);
  copy->setValueTagged(2, 0.1f);
  copy->setTagIndexed(0, 50);
  EXPECT_EQ(c->getValueTagged(2), 0.6f);
  EXPECT_EQ(c->getTagIndexed(0), 1);
  // Two separate arrays: with a shared one, renaming a tag in the copy would rename it in the
  // original too.
  EXPECT_NE(copy->getTags(), c->getTags());
}

class MultiControlInFrame : public guitest::FrameFixture {};

TEST_F(MultiControlInFrame, IdleRedrawsAChangedValueAndTheFocusFollowsAPress) {
  const int tags[] = {20, 21};
  // The frame owns this control once it is added, hence no ControlPtr.
  auto* c = new CMultiControlEx(CRect(10, 10, 60, 30), nullptr, 146, 2, tags, nullptr);
  frame->addView(c);
  frame->idle();
  EXPECT_FALSE(c->isDirty()) << "the idle pass draws it once";
  c->setValueTagged(21, 0.5f);
  EXPECT_TRUE(c->isDirty());
  frame->idle();
  EXPECT_FALSE(c->isDirty());
  // Drawing brings the old value up to date, so the next idle pass has nothing to redraw.
  EXPECT_EQ(c->getOldValueTagged(21), 0.5f);

  // The point lies inside the control, and the control wants focus, so the press moves the focus
  // to it.
  surface->mouseDown(CPoint(20, 20));
  surface->mouseUp(CPoint(20, 20));
  EXPECT_EQ(frame->getFocusView(), c);
}

}  // namespace
