// The editor object and its window: size, open and close cycles, what a
// failed open or a failed allocation leaves, the preferences it reads and the
// page switch.
#include <cmath>

#include "AllocationCounter.h"
#include "AU/QVRAUViewHandle.h"
#include "EditorImages.h"
#include "EditorTestSupport.h"
#include "ImageIds.h"
#include "LabelsAndButtons.h"

namespace {

using namespace VSTGUI;
using namespace Quenvale::NRV_Reverb;
namespace P = Quenvale::Persistence;
using edtest::EditorFixture;
using edtest::Host;
using edtest::SetIntPreference;

using EditorLifecycle = EditorFixture;

TEST_F(EditorLifecycle, TheEffectHasOneEditorAndTellsTheHost) {
  ASSERT_NE(nullptr, editor());
  EXPECT_NE(0, effect->getAeffect()->flags & effFlagsHasEditor);
  EXPECT_FALSE(editor()->isEditorOpen());
  // kPageNone holds only until the first open; once closed again, the editor remembers the page it
  // showed.
  EXPECT_EQ(kPageNone, editor()->getCurrentPage());
}

TEST_F(EditorLifecycle, RectangleBeforeOpenIsTheMainBackgroundsSize) {
  // The editor fills in a pointer to a rectangle of its own, so the test frees nothing.
  ERect* rect = nullptr;
  ASSERT_EQ(1, effect->dispatcher(effEditGetRect, 0, 0, &rect, 0.f));
  ASSERT_NE(nullptr, rect);
  auto* background = new CBitmap(CResourceDescription(Quenvale::Images::kMainBackground));
  EXPECT_EQ(0, rect->top);
  EXPECT_EQ(0, rect->left);
  EXPECT_EQ(background->getHeight(), rect->bottom);
  EXPECT_EQ(background->getWidth(), rect->right);
  background->forget();
  // The page holds every control rectangle of both pages (the notice line
  // of the setup page reaches furthest: right 756, bottom 460).
  EXPECT_GE(rect->right, 756);
  EXPECT_GE(rect->bottom, 460);
}

TEST_F(EditorLifecycle, RectangleIsZeroWithoutTheBackgroundImage) {
  CBitmap::setCompiledResources(nullptr);
  // The editor is made while no images can be found, and they are back before getRect is called.
  // That the result is still zero shows the size is taken at construction.
  NRVEditor orphan(effect.get());
  // The image source is shared by all bitmaps, so it has to be restored before anything else is
  // loaded.
  CBitmap::setCompiledResources(&Quenvale::Images::GetCompiledImage);
  ERect* rect = nullptr;
  ASSERT_TRUE(orphan.getRect(&rect));
  EXPECT_EQ(0, rect->top);
  EXPECT_EQ(0, rect->left);
  EXPECT_EQ(0, rect->bottom);
  EXPECT_EQ(0, rect->right);
}

TEST_F(EditorLifecycle, OpenCloseCyclesReleaseEverythingTheyMade) {
  // Taken with the effect and its editor already there, so each cycle must come back to exactly
  // this number.
  int64_t const live = CBaseObject::getLiveObjectCount();
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(Open());
    EXPECT_TRUE(editor()->isEditorOpen());
    EXPECT_EQ(1u, platform.getOpenFrameCount());
    EXPECT_TRUE(editor()->getTimer()->isRunning());
    // Each open starts on the main page.
    EXPECT_EQ(kPageMain, editor()->getCurrentPage());
    ASSERT_NE(nullptr, editor()->getMainPage());
    ASSERT_NE(nullptr, editor()->getSetupPage());
    EXPECT_TRUE(editor()->getEditorFrame()->isChild(editor()->getMainPage()));
    EXPECT_EQ(12u, editor()->getSetupControls().Count());
    EXPECT_EQ(2u, editor()->getGlobalControls().Count());
    for (int i = 0; i < NRVEditor::kGlobalBitmapCount; ++i)
      EXPECT_NE(nullptr, editor()->getGlobalBitmap(NRVEditor::GlobalBitmap(i)));
    Close();
    EXPECT_FALSE(editor()->isEditorOpen());
    EXPECT_EQ(nullptr, editor()->getEditorFrame());
    EXPECT_EQ(nullptr, editor()->getMainPage());
    EXPECT_EQ(0u, editor()->getSetupControls().Count());
    // The timer object outlives the window and is only stopped, so it can still be asked after
    // Close.
    EXPECT_FALSE(editor()->getTimer()->isRunning());
    EXPECT_EQ(0u, platform.getOpenFrameCount());
    EXPECT_EQ(live, CBaseObject::getLiveObjectCount()) << "cycle " << cycle;
  }
  // The page last shown is kept while closed.
  EXPECT_EQ(kPageMain, editor()->getCurrentPage());
}

TEST_F(EditorLifecycle, ASecondOpenClosesTheFirstWindow) {
  int64_t const live = CBaseObject::getLiveObjectCount();
  ASSERT_TRUE(Open());
  ASSERT_TRUE(Open());
  EXPECT_EQ(1u, platform.getOpenFrameCount());
  // The first window's timer must go with it; two running timers would do the idle work twice for
  // one window.
  EXPECT_EQ(1u, platform.getRunLoop().getTimerCount());
  Close();
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
  Close();  // a second close does nothing
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
  EXPECT_FALSE(editor()->isEditorOpen());
}

TEST_F(EditorLifecycle, AFrameThatCannotOpenLeavesTheEditorClosed) {
  int64_t const live = CBaseObject::getLiveObjectCount();
  // Makes the platform turn the frame down, so the open fails after the editor has begun its work.
  platform.refuse = true;
  EXPECT_EQ(0, effect->dispatcher(effEditOpen, 0, 0, &parent, 0.f));
  EXPECT_FALSE(editor()->isEditorOpen());
  EXPECT_EQ(nullptr, editor()->getEditorFrame());
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
  // A close after a failed open must be harmless, since there is no window to take down.
  Close();
  // The refusal must not stick: the same editor object opens normally once the platform allows it.
  platform.refuse = false;
  ASSERT_TRUE(Open());
  Close();
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
}

TEST_F(EditorLifecycle, TheVstEditorAlwaysOpensWithTheDefaultViewType) {
  ASSERT_EQ(EditorDeliverable::kVST, GetEditorDeliverable());
  // A handle that names another view type, placed where the effect could find it; the type
  // recorded below shows that it had no influence.
  QVRAUViewHandle handle{kQVRAUViewPlatformType, nullptr};
  effect->getAeffect()->user = &handle;  // the host's field: not read
  ASSERT_TRUE(Open());
  Close();
  // handle is a local variable, so the effect must not keep its address beyond this test.
  effect->getAeffect()->user = nullptr;
  ASSERT_EQ(1u, platform.types.size());
  EXPECT_EQ(kDefaultNative, platform.types[0]);
}

TEST_F(EditorLifecycle, KnobModeComesFromThePreferenceNotTheHost) {
  SetIntPreference(P::kPreferenceKnobMode, kCircularMode);
  ASSERT_TRUE(Open());
  EXPECT_EQ(kCircularMode, editor()->getKnobMode());
  // The call is answered with 1, as if accepted, yet the knob mode keeps the preference's value.
  EXPECT_EQ(1, effect->dispatcher(effSetEditKnobMode, 0, kLinearMode, nullptr, 0.f));
  EXPECT_EQ(kCircularMode, editor()->getKnobMode());
  Close();
  SetIntPreference(P::kPreferenceKnobMode, kLinearMode);
  ASSERT_TRUE(Open());
  EXPECT_EQ(kLinearMode, editor()->getKnobMode());
  Close();
}

TEST_F(EditorLifecycle, WheelFollowsThePreference) {
  SetIntPreference(P::kPreferenceMouseWheelEnable, 0);
  ASSERT_TRUE(Open());
  NRVEditor::Frame* frame = editor()->getEditorFrame();
  EXPECT_FALSE(frame->GetMouseWheelEnable());
  // The editor is the wheel handler even while the wheel is off, so the enable setting alone
  // decides whether a scroll is taken.
  EXPECT_EQ(editor(), frame->getMouseWheelHandler());
  EXPECT_FALSE(Surface()->wheel(CPoint(420, 213), 1.f));
  Close();
  SetIntPreference(P::kPreferenceMouseWheelEnable, 1);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(editor()->getEditorFrame()->GetMouseWheelEnable());
  Close();
}

TEST_F(EditorLifecycle, PreferencesReachTheEditorWhenTheWindowOpens) {
  SetIntPreference(P::kPreferenceLevelMeterEnable, 0);
  SetIntPreference(P::kPreferenceFlipShift, 1);
  ASSERT_TRUE(Open());
  EXPECT_FALSE(editor()->isLevelMeterEnabled());
  EXPECT_TRUE(editor()->isFlipShift());
  Close();
  // Any number but 0 switches the meter on; 7 makes sure the code does not compare with 1.
  SetIntPreference(P::kPreferenceLevelMeterEnable, 7);
  SetIntPreference(P::kPreferenceFlipShift, 0);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(editor()->isLevelMeterEnabled());
  EXPECT_FALSE(editor()->isFlipShift());
  Close();
}

TEST_F(EditorLifecycle, TheTimerRunsTheIdleWhileOpen) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(1u, platform.getRunLoop().getTimerCount());
  EXPECT_EQ(NRVEditor::kTimerFireTime, editor()->getTimer()->getFireTime());
  // Redraws left over from opening are done first, so that the count read next can only grow
  // through the change below.
  editor()->getEditorFrame()->idle();
  int const updates = Surface()->getUpdateCount();
  // A control that changes is redrawn by the next tick.
  editor()->getSetupControls()[SETUPCONTROLS::kShiftFlipSwitch]->setValue(1.f);
  editor()->ClosePage();
  // The switch sits on the setup page, so that page has to be in the frame before a tick can
  // redraw it.
  editor()->OpenPage(kPageSetup);
  // Exactly one timer period, enough for a single tick.
  platform.getRunLoop().advance(NRVEditor::kTimerFireTime);
  EXPECT_GT(Surface()->getUpdateCount(), updates);
  Close();
  EXPECT_EQ(0u, platform.getRunLoop().getTimerCount());
  platform.getRunLoop().advance(100);  // nothing left to fire
}

TEST_F(EditorLifecycle, PageButtonsSwitchPagesAndShowWhichIsCurrent) {
  ASSERT_TRUE(Open());
  // These pointers hold only while the window is open; Close empties the list they come from.
  CControl* mainButton = editor()->getGlobalControls()[GLOBALCONTROLS::kMainPageButton];
  CControl* setupButton = editor()->getGlobalControls()[GLOBALCONTROLS::kSetupPageButton];
  auto bitmap = [&](NRVEditor::GlobalBitmap b) { return editor()->getGlobalBitmap(b); };
  EXPECT_EQ(bitmap(NRVEditor::kBmpMainPageButtonActive), mainButton->getBackground());
  EXPECT_EQ(bitmap(NRVEditor::kBmpSetupPageButton), setupButton->getBackground());

  Surface()->mouseDown(CPoint(690, 12));
  Surface()->mouseUp(CPoint(690, 12));
  EXPECT_EQ(kPageSetup, editor()->getCurrentPage());
  EXPECT_TRUE(editor()->getEditorFrame()->isChild(editor()->getSetupPage()));
  EXPECT_FALSE(editor()->getEditorFrame()->isChild(editor()->getMainPage()));
  EXPECT_EQ(bitmap(NRVEditor::kBmpMainPageButton), mainButton->getBackground());
  EXPECT_EQ(bitmap(NRVEditor::kBmpSetupPageButtonActive), setupButton->getBackground());

  Surface()->mouseDown(CPoint(630, 12));
  Surface()->mouseUp(CPoint(630, 12));
  EXPECT_EQ(kPageMain, editor()->getCurrentPage());
  // The frame lists just the page being shown, so one view means the setup page was taken out and
  // not merely covered.
  EXPECT_EQ(1, editor()->getEditorFrame()->getNbViews());
  EXPECT_EQ(bitmap(NRVEditor::kBmpMainPageButtonActive), mainButton->getBackground());
  Close();
}

TEST_F(EditorLifecycle, ClosingDuringADragEndsTheEdit) {
  ASSERT_TRUE(Open());
  // A slider of the decay (parameter 3) on the main page, dragged and not released.
  auto* handle = new CBitmap(CResourceDescription(Quenvale::Images::kSliderHandle));
  auto* slider = new CHorizontalSlider(CRect(168, 47, 336, 61), editor(), 3, 168, 336 - 50, handle, nullptr);
  handle->forget();
  editor()->getMainPage()->addView(slider);
  Surface()->mouseDown(CPoint(190, 54));
  Surface()->mouseMoved(CPoint(220, 54), kLButton);
  EXPECT_EQ(1, Host::count(audioMasterBeginEdit, 3));
  // Still no end at this point, so the one counted after Close can only come from closing.
  EXPECT_EQ(0, Host::count(audioMasterEndEdit, 3));
  Close();
  EXPECT_EQ(1, Host::count(audioMasterEndEdit, 3));
  slider->forget();  // the page never owned it
}

TEST_F(EditorLifecycle, DampingIsEditedOnlyWhileACrossoverControlHasTheFocus) {
  // Asked without a window, where there is no focus to look at, the answer must be false and not a
  // crash.
  EXPECT_FALSE(editor()->isDampingChangedByEditControl());  // no frame
  ASSERT_TRUE(Open());
  struct Case {
    long tag;
    bool expected;
  };
  // 145 and 146 are the crossover controls. 147 lies right beside them and 13 far off, so a test
  // for a range that is too wide would be noticed.
  for (Case c : {Case{145, true}, Case{146, true}, Case{147, false}, Case{13, false}}) {
    auto* field = new CTextEdit(CRect(10, 440, 60, 450), editor(), c.tag);
    editor()->getMainPage()->addView(field);
    editor()->getEditorFrame()->setFocusView(field);
    EXPECT_EQ(c.expected, editor()->isDampingChangedByEditControl()) << c.tag;
    // The focus is given up before the field is released, so the frame is not left with a focus
    // view that no longer exists.
    editor()->getEditorFrame()->setFocusView(nullptr);
    editor()->getMainPage()->removeView(field, true);
  }
  Close();
}

TEST_F(EditorLifecycle, CurrentPresetFileIsKeptAcrossWindows) {
  // The path is only stored and compared, so no such file has to exist.
  boost::filesystem::path const file("/presets/Hall.fxp");
  editor()->setCurrentPath(file);
  ASSERT_TRUE(Open());
  Close();
  EXPECT_EQ(file, editor()->getCurrentPresetFile());
}

// ---- allocation failures while the window opens

class FailingEditor : public NRVEditor {
 public:
  using NRVEditor::NRVEditor;
  // Counted from 1, the number of the allocation that fails within the step; 0 leaves the step
  // alone.
  std::size_t failBitmapsAt = 0, failControlsAt = 0;
  bool failed = false;
  bool bitmapsResult = true, controlsResult = true;

  // Opening the window calls this override. The failure covers the base class's work alone, so the
  // rest of the open allocates normally and its reaction to a false result can be seen.
  bool LoadGlobalBitmaps() override {
    if (!failBitmapsAt) return NRVEditor::LoadGlobalBitmaps();
    qvtest::ScopedAllocationFailure failure(failBitmapsAt);
    bitmapsResult = NRVEditor::LoadGlobalBitmaps();
    // Must be read before failure goes out of scope at the end of the function.
    failed = failure.failed();
    return bitmapsResult;
  }
  // Works as LoadGlobalBitmaps does, for the step that makes the controls.
  bool SetupControls() override {
    if (!failControlsAt) return NRVEditor::SetupControls();
    qvtest::ScopedAllocationFailure failure(failControlsAt);
    controlsResult = NRVEditor::SetupControls();
    failed = failure.failed();
    return controlsResult;
  }
};

TEST_F(EditorLifecycle, AnAllocationFailureInTheImagesStillOpensTheWindow) {
  auto* failing = new FailingEditor(effect.get());
  effect->AttachEditor(failing);
  // Taken after the new editor is attached, so that only what a window makes is compared.
  int64_t const live = CBaseObject::getLiveObjectCount();
  int failures = 0;
  for (std::size_t nth = 1; nth < 1000; ++nth) {
    failing->failBitmapsAt = nth;
    ASSERT_TRUE(Open()) << nth;
    // Leaves the loop with the window still open; the Close after the loop belongs to this round.
    if (!failing->failed) break;
    ++failures;
    EXPECT_FALSE(failing->bitmapsResult);
    // All or nothing: when one image fails, those loaded before it are given up too, so code using
    // them meets only null and never a half-filled set.
    for (int i = 0; i < NRVEditor::kGlobalBitmapCount; ++i)
      EXPECT_EQ(nullptr, failing->getGlobalBitmap(NRVEditor::GlobalBitmap(i)));
    EXPECT_NE(nullptr, failing->getMainPage());
    EXPECT_NE(nullptr, failing->getSetupPage());
    failing->getEditorFrame()->idle();
    Close();
    EXPECT_EQ(live, CBaseObject::getLiveObjectCount()) << nth;
  }
  Close();
  // Each image needs at least one allocation, so fewer failures would mean that some were never
  // tried.
  EXPECT_GE(failures, NRVEditor::kGlobalBitmapCount);
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
}

TEST_F(EditorLifecycle, AnAllocationFailureInTheControlsStillOpensTheWindow) {
  auto* failing = new FailingEditor(effect.get());
  effect->AttachEditor(failing);
  int64_t const live = CBaseObject::getLiveObjectCount();
  int failures = 0;
  for (std::size_t nth = 1; nth < 5000; ++nth) {
    failing->failControlsAt = nth;
    ASSERT_TRUE(Open()) << nth;
    if (!failing->failed) break;
    ++failures;
    EXPECT_FALSE(failing->controlsResult);
    // The lists are emptied together, whichever control failed, and the pages stay in place
    // without any views.
    EXPECT_EQ(0u, failing->getMainControls().Count());
    EXPECT_EQ(0u, failing->getSetupControls().Count());
    EXPECT_EQ(0u, failing->getGlobalControls().Count());
    ASSERT_NE(nullptr, failing->getSetupPage());
    EXPECT_EQ(0, failing->getSetupPage()->getNbViews());
    EXPECT_EQ(kPageMain, failing->getCurrentPage());
    failing->getEditorFrame()->idle();
    Close();
    EXPECT_EQ(live, CBaseObject::getLiveObjectCount()) << nth;
  }
  Close();
  // The 12 setup controls and the 2 page buttons make the 14.
  EXPECT_GE(failures, 14);  // at least one per control made
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
}

TEST_F(EditorLifecycle, AnAllocationFailureAnywhereInOpenNeverReachesTheHost) {
  int64_t const live = CBaseObject::getLiveObjectCount();
  int refused = 0;
  std::size_t nth = 1;
  for (; nth < 20000; ++nth) {
    VstIntPtr opened = 0;
    bool failed = false;
    {
      // The failure can strike anywhere in the open here, not in one chosen step. An exception
      // that got out of the dispatcher would end the test.
      qvtest::ScopedAllocationFailure failure(nth);
      opened = effect->dispatcher(effEditOpen, 0, 0, &parent, 0.f);
      failed = failure.failed();
    }
    // An open may succeed although an allocation failed, as with images or controls; in that case
    // the window must close cleanly like any other.
    if (opened == 1) {
      EXPECT_TRUE(editor()->isEditorOpen());
      Close();
    } else {
      ++refused;
      EXPECT_FALSE(editor()->isEditorOpen()) << nth;
      EXPECT_EQ(nullptr, editor()->getEditorFrame()) << nth;
    }
    EXPECT_EQ(live, CBaseObject::getLiveObjectCount()) << nth;
    // Checked last, so the round in which nothing failed is also tested for leftovers.
    if (!failed) break;
  }
  // Shows that the loop ended because a round ran without a failure, not because it reached its
  // limit.
  EXPECT_LT(nth, 20000u);
  // At least one failure must really have refused the open, or the second branch was never tested.
  EXPECT_GT(refused, 0);
  // Afterwards the window opens as ever.
  ASSERT_TRUE(Open());
  EXPECT_EQ(12u, editor()->getSetupControls().Count());
  Close();
  EXPECT_EQ(live, CBaseObject::getLiveObjectCount());
}

// ---- scaling policies and constants

TEST(EditorScaling, ThreeDisplayScalingsOverTheRangesTheirUsersPass) {
  GUISCALINGPOLICYS policies;
  policies.Create();
  ASSERT_NE(nullptr, policies[GUISCALINGPOLICYS::kFrequency]);
  for (int slot = 0; slot < GUISCALINGPOLICYS::kCount; ++slot) {
    EXPECT_EQ(0.f, policies[slot]->GetMin());
    EXPECT_EQ(1.f, policies[slot]->GetMax());
  }
  auto* frequency = policies[GUISCALINGPOLICYS::kFrequency];
  EXPECT_NEAR(0.f, frequency->ScaleToNormalized(15.f, 15.f, 20000.f), 1e-6);
  EXPECT_NEAR(1.f, frequency->ScaleToNormalized(20000.f, 15.f, 20000.f), 1e-6);
  // The curve is a power of 1/3.5 over the range. For 1000 Hz, 985 / 19985 is about 0.049, which
  // gives about 0.42, so the low frequencies take up much of the scale.
  EXPECT_NEAR(std::pow((1000.0 - 15) / 19985, 1 / 3.5), frequency->ScaleToNormalized(1000.f, 15.f, 20000.f), 1e-5);
  auto* time = policies[GUISCALINGPOLICYS::kTime];
  // Half way along gives about 3.07 of 20, as 0.5 to the power 2.7027 is about 0.154.
  EXPECT_NEAR(20.0 * std::pow(0.5, 2.7027), time->ScaleFromNormalized(0.5f, 0.f, 20.f), 1e-4);
  auto* ratio = policies[GUISCALINGPOLICYS::kRatio];
  EXPECT_NEAR(0.03f, ratio->ScaleFromNormalized(0.f, 0.03f, 5.5f), 1e-5);
  // The middle of the scale is exactly 1, though the range from 0.03 to 5.5 has its arithmetic
  // middle at 2.765; the halves on either side are therefore scaled differently.
  EXPECT_EQ(1.f, ratio->ScaleFromNormalized(0.5f, 0.03f, 5.5f));
  EXPECT_NEAR(5.5f, ratio->ScaleFromNormalized(1.f, 0.03f, 5.5f), 1e-4);
  policies.Destroy();
  // Destroy clears each pointer, so the second call finds nothing left to delete.
  for (auto* p : policies.policy) EXPECT_EQ(nullptr, p);
  policies.Destroy();  // twice is harmless
}

TEST(EditorConstants, PresetNameColourAndTheCharactersAFileNameMayNotHold) {
  EXPECT_EQ(MakeCColor(70, 63, 56, 255), kPresetNameEditBkgColor);
  EXPECT_STREQ(":/", InvalidFilenameCharacterString);
}

}  // namespace
