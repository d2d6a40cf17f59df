// The parameter-entry panel in an open editor of an effect, on the headless
// back end: a double-click opens it for the right parameter; its caption,
// labels, buttons and chooser; typed values, wheel and button steps reach the
// effect and the host under the edited parameter's index only; it follows
// host-side changes; and every way of closing it leaves nothing behind.
#include "CParameterEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "AllocationCounter.h"
#include "CHorizontalSliderEx.h"
#include "CKnobEx.h"
#include "CMultiHandleFader.h"
#include "CPreference.h"
#include "CWheel.h"
#include "EffectTestSupport.h"
#include "HeadlessPlatform.h"
#include "ImageIds.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "vstgui.h"

using namespace VSTGUI;
using Quenvale::NRV_Reverb::CParameterEdit;
using Quenvale::NRV_Reverb::NRVEditor;
using namespace Quenvale::NRV_Reverb;
using fxtest::Host;

namespace {

// ---- a stand-in for a display: a double-click (or a right-click) tells the
// editor the tag of the parameter under the pointer.

class DoubleClickStandIn : public CControl {
 public:
  // The control's own tag and the parameter it reports are passed apart, so a control tagged 147
  // can stand for kDecay.
  DoubleClickStandIn(const CRect& r, long tag, Quenvale::GUI::CDoubleClickListener* listener, int reported)
      : CControl(r, nullptr, tag), listener_(listener), reported_(reported) {}
  CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override {
    // A plain left press is refused here, so only a double-click or a right press reaches the
    // listener.
    if (!buttons.isDoubleClick() && !buttons.isRightButton()) return kMouseEventNotHandled;
    listener_->ControlDoubleClick(this, reported_);
    // The work is done at the press, so the frame is told not to send the moves and the release
    // that follow.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
  }

 private:
  Quenvale::GUI::CDoubleClickListener* listener_;
  int reported_;
};

// Each test gets its own platform and effect. Opening the window is a separate step, so a test can
// set preferences first. The usual order is openEditor, openFor, input through panelSurface, then
// checks on the program, the panel and the host's record; the destructor checks what is left.
class ParameterEdit : public ::testing::Test {
 protected:
  ParameterEdit() : guard_(&platform) {
    ::unsetenv("QV_EDITOR_IMAGES");  // the images compiled in
    // The host's record is static, so calls left by an earlier test have to be dropped before this
    // one counts its own.
    Host::reset();
    // Counted before the effect exists, so the editor and whatever its windows make are included
    // in the comparison at the end.
    liveBefore = CBaseObject::getLiveObjectCount();
    effect = std::make_unique<NRV_vst>(&Host::callback);
    // A borrowed pointer: it stays usable after closeEditor, when the editor object still exists,
    // but not once the effect is gone.
    editor = dynamic_cast<NRVEditor*>(effect->getEditor());
  }
  ~ParameterEdit() override {
    // The effect is released by hand because the checks below must run after it has gone; left to
    // member destruction, it would still be alive here. A test may end with its window open, and
    // this is then what closes it.
    effect.reset();
    EXPECT_TRUE(platform.getFloatingWindows().empty());
    EXPECT_EQ(platform.getOpenFrameCount(), 0u);
    EXPECT_EQ(CBaseObject::getLiveObjectCount(), liveBefore) << "every toolkit object is gone";
  }

  void openEditor() {
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(effect->dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f), 1);
    panel = editor->getParameterEdit();
    ASSERT_NE(panel, nullptr);
    editorSurface = HeadlessPlatform::getHeadlessFrame(editor->getFrame());
    panelSurface = HeadlessPlatform::getHeadlessFrame(panel->getFrame());
    ASSERT_NE(editorSurface, nullptr);
    ASSERT_NE(panelSurface, nullptr);
    // Whatever opening told the host is dropped, so the counts in a test begin with its own
    // actions.
    Host::reset();
  }
  void closeEditor() {
    effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f);
    // Closing destroys the panel, so the fixture's pointer is cleared with it; a test that needs
    // the panel again calls openEditor.
    panel = nullptr;
  }
  // Picks the floating window made last and gives null when there is none, so tests that rely on
  // it need the editor open.
  HeadlessFloatingWindow* panelWindow() {
    return platform.getFloatingWindows().empty() ? nullptr : platform.getFloatingWindows().back();
  }
  Quenvale::CPreset& program() { return *effect->GetCurrentProgram(); }
  // Gives the value in the parameter's own unit, such as 250 for a predelay of 250 ms, where
  // GetNormalized gives its place between 0 and 1.
  float plain(long tag) { return program().GetData(tag).ConvertToFloat(); }
  // Every host call that carries a parameter index: value reports and edit gestures.
  std::vector<VstInt32> reportedIndexes() {
    std::vector<VstInt32> out;
    // Other opcodes are skipped, so only these three can make a test fail over an index.
    for (const auto& c : Host::calls())
      if (c.opcode == audioMasterAutomate || c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit)
        out.push_back(c.index);
    return out;
  }
  // Passes as well when nothing was reported, so a test that expects a report must also check a
  // count.
  void expectOnlyReportsOf(VstInt32 tag) {
    for (VstInt32 index : reportedIndexes()) EXPECT_EQ(index, tag) << "a host report under another index";
    EXPECT_EQ(Host::count(audioMasterBeginEdit), Host::count(audioMasterEndEdit)) << "every begin has its end";
  }
  // Types text into the value field, replacing what it shows, and commits it.
  void typeValue(const std::string& text) {
    // The point lies inside the value field, whose box spans x 150 to 250 and y 15 to 30; the
    // click gives it the keyboard.
    panelSurface->mouseDown(CPoint(200, 22));
    panelSurface->mouseUp(CPoint(200, 22));
    // Forty backspaces are more than the longest text shown here needs; "45.200" takes six.
    for (int i = 0; i < 40; ++i) panelSurface->pressKey(VKEY_BACK);
    panelSurface->typeText(text);
    // Return is what commits the text. Without it the typed characters never reach the parameter,
    // as the test that closes the editor while typing shows.
    panelSurface->pressKey(VKEY_RETURN);
  }
  void openFor(int tag) {
    panel->EditParameter(tag);
    // The run loop is not advanced in these tests, so the panel's idle work is done by hand.
    panel->idle();
  }

  // Declared ahead of guard_, which holds its address: members are built in this order and
  // destroyed in reverse, so the platform outlives the guard.
  HeadlessPlatform platform;

 private:
  ScopedPlatform guard_;

 protected:
  int64_t liveBefore = 0;
  int hostWindow = 0;  // stands for the host's parent window
  std::unique_ptr<NRV_vst> effect;
  NRVEditor* editor = nullptr;
  CParameterEdit* panel = nullptr;
  HeadlessFrame* editorSurface = nullptr;
  HeadlessFrame* panelSurface = nullptr;
};

// ---- opening

TEST_F(ParameterEdit, IsMadeHiddenWithTheWindowAboveIt) {
  openEditor();
  ASSERT_NE(panelWindow(), nullptr);
  EXPECT_FALSE(panelWindow()->isVisible());
  EXPECT_EQ(panelWindow()->getOwner(), editor->getFrame()) << "floats above the editor's window";
  CBitmap* background = new CBitmap(Quenvale::Images::kEntryPanelBackground);
  // The window takes its size from the image, so a new background changes the panel without any
  // number to adjust here.
  EXPECT_EQ(panelWindow()->getSize(), CRect(0, 0, background->getWidth(), background->getHeight()))
      << "the size of its background";
  // The controls have to fit on the image: the unit's box, for one, reaches x 295.
  EXPECT_GE(background->getWidth(), 295);
  EXPECT_GE(background->getHeight(), 140);
  // new left the test with one reference. Kept, it would fail the live object count in the
  // destructor.
  background->forget();
  // No parameter has been chosen yet, which the panel marks with -1.
  EXPECT_EQ(panel->GetParameterTag(), -1);
  EXPECT_TRUE(panel->GetMouseWheelEnable()) << "MouseWheelEnable defaults to on";
}

TEST_F(ParameterEdit, ADoubleClickOnAKnobASliderOrADisplayOpensItForThatParameter) {
  openEditor();
  // The editor's frame only lists its views; the test releases its stand-ins.
  CFrame* frame = editor->getFrame();
  int cutTags[] = {kLoCut, kHiCut};
  CBitmap* handle = new CBitmap(Quenvale::Images::kCutHandle);
  CBitmap* cutHandles[] = {handle, handle};
  // The fader has tag 148 itself, while each of its handles carries the tag of a cut parameter.
  // The panel must open for the handle under the pointer, not for 148.
  auto* fader = new Quenvale::GUI::CMultiHandleFader(CRect(10, 220, 220, 232), editor, editor, 148, 2, cutTags,
                                                     nullptr, cutHandles);
  handle->forget();
  // The handles are set well apart so that the press can hit only one. A quarter of the way from x
  // 10 to 220 is about 62, close to the press at x 60 for the low cut.
  fader->setValueTagged(kLoCut, 0.25f);
  fader->setValueTagged(kHiCut, 0.75f);
  std::vector<CView*> standIns{
      new Quenvale::GUI::CKnobEx(CRect(10, 10, 64, 64), editor, kRoomSize, nullptr, nullptr, CPoint(), editor),
      new Quenvale::GUI::CHorizontalSliderEx(CRect(80, 10, 248, 22), editor, kPredelay, 80, 238, nullptr, nullptr,
                                             CPoint(80, 10), kLeft, editor),
      fader,
      new DoubleClickStandIn(CRect(10, 100, 200, 200), 147, editor, kDecay),                   // display
      new Quenvale::GUI::CKnobEx(CRect(300, 10, 340, 50), editor, kQuality, nullptr, nullptr, CPoint(), editor),
  };
  for (CView* v : standIns) frame->addView(v);
  struct Case {
    CPoint where;
    CButtonState buttons;
    int tag;
    const char* caption;
  };
  // Double-clicks and right presses are mixed on purpose, since either must open the panel. The
  // caption is checked for each row because it changes with the parameter while the window stays
  // the same.
  const Case cases[] = {
      {CPoint(37, 37), kLButton | kDoubleClick, kRoomSize, "Quenvale Reverb Room Size [ mtr ]"},   // knob
      {CPoint(85, 16), kRButton, kPredelay, "Quenvale Reverb Predelay [ ms ]"},                      // slider
      {CPoint(60, 226), kLButton | kDoubleClick, kLoCut, "Quenvale Reverb Lo Cut [ Hz ]"},         // fader handle
      {CPoint(50, 150), kRButton, kDecay, "Quenvale Reverb Decay [ s ]"},                            // display
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    editorSurface->mouseDown(c.where, c.buttons);
    // The release carries the button alone; getMouseButtons strips the double-click flag that
    // belongs to the press.
    editorSurface->mouseUp(c.where, CButtonState(c.buttons.getMouseButtons()));
    EXPECT_EQ(panel->GetParameterTag(), c.tag);
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(panelWindow()->isVisible());
    EXPECT_EQ(panelWindow()->getTitle(), c.caption);
  }
  // The point is the middle of the quality knob. The last row left the panel on kDecay, so that
  // tag staying in place shows the double-click was ignored.
  editorSurface->doubleClick(CPoint(320, 30));
  EXPECT_EQ(panel->GetParameterTag(), kDecay) << "the quality button does not open the panel";
  EXPECT_TRUE(reportedIndexes().empty()) << "opening reports nothing to the host";
  for (CView* v : standIns) frame->removeView(v, true);
}

TEST_F(ParameterEdit, ShowsTheParameterItEdits) {
  openEditor();
  openFor(kPredelay);
  EXPECT_EQ(panel->getCaption(), "Quenvale Reverb Predelay [ ms ]");
  EXPECT_STREQ(panel->getValueField()->getText(), "0");
  EXPECT_EQ(panel->getNameLabel()->getLabel(), "Predelay:");
  EXPECT_EQ(panel->getUnitLabel()->getLabel(), "[ ms ]");
  EXPECT_STREQ(panel->getMaximumButton()->getLabelText(), "1000");
  EXPECT_STREQ(panel->getDefaultButton()->getLabelText(), "0");
  EXPECT_STREQ(panel->getMinimumButton()->getLabelText(), "0");
  // This is the place in the chooser's own list, not the parameter's tag. The list leaves some
  // parameters out, so the two numbers can differ.
  EXPECT_EQ(panel->getChooser()->getCurrentIndex(), 8);
  // The wheels differ in step size, not in value: each holds the same normalized number, compared
  // exactly.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->getWheel(i)->getValue(), program().GetNormalized(kPredelay));

  openFor(kHiCut);
  EXPECT_EQ(panel->getCaption(), "Quenvale Reverb Hi Cut [ Hz ]");
  EXPECT_STREQ(panel->getValueField()->getText(), "12000");
  EXPECT_STREQ(panel->getMaximumButton()->getLabelText(), "off") << "the high cut's display at its maximum";
  // The blanks count: the label is the parameter's own display text with its padding, and the
  // comparison is exact.
  EXPECT_STREQ(panel->getMinimumButton()->getLabelText(), "  200");
  EXPECT_EQ(panel->getChooser()->getCurrentIndex(), 19);
}

TEST_F(ParameterEdit, TheChooserOffersTwentyParametersAndSwitchesToTheChosenOne) {
  openEditor();
  openFor(kPredelay);
  COptionMenu* chooser = panel->getChooser();
  ASSERT_EQ(chooser->getNbEntries(), 20);
  EXPECT_EQ(chooser->getEntry(0)->getTitle(), "DryLevel");
  EXPECT_EQ(chooser->getEntry(2)->getTitle(), "Decay");
  for (long i = 0; i < chooser->getNbEntries(); ++i)
    for (const char* absent : {"Rev Type", "Quality", "DryLevel Enable", "WetLevel Enable", "BitDepth"})
      EXPECT_NE(chooser->getEntry(i)->getTitle(), absent);

  // The choice is set before the press because the menu opens and returns within mouseDown; the
  // new tag is checked with no release in between.
  platform.scriptMenuChoice({"Decay"});
  panelSurface->mouseDown(CPoint(30, 24));
  EXPECT_EQ(panel->GetParameterTag(), kDecay);
  EXPECT_EQ(panelWindow()->getTitle(), "Quenvale Reverb Decay [ s ]");
  EXPECT_STREQ(panel->getValueField()->getText(), "1.800");
  EXPECT_EQ(panel->getWheel(0)->getValue(), program().GetNormalized(kDecay));
  EXPECT_TRUE(reportedIndexes().empty()) << "switching the parameter is no edit";
}

// ---- typed values

TEST_F(ParameterEdit, TypedValuesAreReadByTheParameterAndClampedToItsRange) {
  openEditor();
  // reported is false for text that gives no number: the parameter keeps its value, the field goes
  // back to the stored display and the host hears nothing.
  struct Case {
    int tag;
    const char* typed;
    float stored;  // plain value afterwards
    const char* shown;
    bool reported;
  };
  // Levels are stored as gain, not in decibels: -6 dB is 10^(-6/20), about 0.501, and the maximum
  // of +6 dB is 10^(6/20), about 1.995.
  const float minus6dB = std::pow(10.f, -6.f / 20.f);
  // The rows run in order on one effect, so a value lasts into later rows of the same parameter.
  // The high cut rows all expect 12000 because none of them may change it. A finite number out of
  // range, such as -1e30, is clamped and reported, while an infinite one is refused.
  const Case cases[] = {
      {kDecay, "2.5", 2.5f, "2.500", true},
      {kDecay, "3 s", 3.f, "3.000", true},         // with its unit
      {kDecay, "100", 45.2f, "45.200", true},      // above the range
      {kDecay, "0.01", 0.2f, "0.200", true},       // below it
      {kPredelay, "250ms", 250.f, "250", true},
      {kDryLevel, "-6", minus6dB, "-6.00", true},
      {kDryLevel, "-6 dB", minus6dB, "-6.00", true},
      {kDryLevel, "+20", 1.9952623f, "6.00", true},  // the level's maximum, +6 dB
      {kRoomWidth, "-1e30", 0.f, "  0", true},
      {kHiCut, "nan", 12000.f, "12000", false},
      {kHiCut, "inf", 12000.f, "12000", false},
      {kHiCut, "-inf", 12000.f, "12000", false},
      {kHiCut, "abc", 12000.f, "12000", false},
      {kHiCut, " ", 12000.f, "12000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " for " + std::to_string(c.tag));
    openFor(c.tag);
    // Cleared for each row, so the count of one report belongs to this value alone.
    Host::reset();
    typeValue(c.typed);
    // The tolerance is relative with a small fixed part: about 0.0045 for 45.2, and still above
    // zero when the expected value is 0.
    EXPECT_NEAR(plain(c.tag), c.stored, std::fabs(c.stored) * 1e-4f + 1e-6f);
    EXPECT_STREQ(panel->getValueField()->getText(), c.shown) << "the field shows the stored value";
    EXPECT_EQ(panel->getValueField()->getText(), program().GetDisplay(c.tag));
    EXPECT_EQ(Host::count(audioMasterAutomate), c.reported ? 1 : 0);
    expectOnlyReportsOf(c.tag);
  }
}

// ---- wheels and buttons

TEST_F(ParameterEdit, WheelsStepTheNormalizedValue) {
  openEditor();
  openFor(kPredelay);
  // Starting in mid-range leaves room for the steps below; at the default of 0 the lower end is
  // too close. This call reports to the host itself, so the record is cleared afterwards.
  effect->setParameterAutomated(kPredelay, 0.5f);
  panel->idle();
  Host::reset();
  // Read back instead of assuming 0.5, since the steps are measured from what the program really
  // holds.
  const float start = program().GetNormalized(kPredelay);

  panelSurface->drag(CPoint(191, 124), CPoint(192, 124), kLButton, 1);  // finest wheel, one pixel
  EXPECT_NEAR(program().GetNormalized(kPredelay), start + 0.0001f, 2e-6f);
  EXPECT_STREQ(panel->getValueField()->getText(), program().GetDisplay(kPredelay).c_str()) << "the field follows";

  panelSurface->drag(CPoint(150, 58), CPoint(160, 58), kLButton, 5);  // coarsest wheel, ten pixels
  // The coarsest wheel moves 0.01 a pixel, so ten pixels give 0.1. The 0.0001 of the first drag is
  // still included, which makes 0.1001.
  EXPECT_NEAR(program().GetNormalized(kPredelay), start + 0.1001f, 2e-5f);

  panel->idle();
  const float before = program().GetNormalized(kPredelay);
  EXPECT_TRUE(panelSurface->wheel(CPoint(191, 90), 1.f));  // middle wheel, one scroll step
  EXPECT_NEAR(program().GetNormalized(kPredelay), before + 0.0001f, 2e-6f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->getWheel(i)->getValue(), program().GetNormalized(kPredelay));

  // Only a lower limit, because a drag made of several moves may report more than once. The number
  // of gestures below is exact.
  EXPECT_GE(Host::count(audioMasterAutomate), 3);
  EXPECT_EQ(Host::count(audioMasterBeginEdit), 3) << "two drags and a scroll step";
  expectOnlyReportsOf(kPredelay);
}

TEST_F(ParameterEdit, WithTheWheelSwitchedOffTheScrollWheelDoesNothing) {
  openEditor();
  openFor(kDecay);
  panel->SetMouseWheelEnable(false);
  const float before = program().GetNormalized(kDecay);
  EXPECT_FALSE(panelSurface->wheel(CPoint(191, 90), 1.f)) << "not handled";
  EXPECT_EQ(program().GetNormalized(kDecay), before);
  EXPECT_TRUE(reportedIndexes().empty());
}

// The setup page's wheel switch reaches the open panel: at opening, when
// this window's switch is clicked, and when another window's switch changes
// the preference.
TEST_F(ParameterEdit, FollowsTheWheelSwitchAtOpeningAndOnEveryChange) {
  namespace P = Quenvale::Persistence;
  // on is taken by value so that its address can be passed, as SetPreference reads the number
  // through a pointer.
  auto setWheel = [](int on) { P::CPreference::Instance().SetPreference(P::kPreferenceMouseWheelEnable, &on); };
  // One scroll over the panel's middle wheel; answers whether the value moved.
  auto scrollMoves = [&] {
    const float before = program().GetNormalized(kDecay);
    panelSurface->wheel(CPoint(191, 90), 1.f);
    return program().GetNormalized(kDecay) != before;
  };
  // Set before the window opens, because this part checks what the panel picks up at opening.
  setWheel(0);
  openEditor();
  openFor(kDecay);
  EXPECT_FALSE(panel->GetMouseWheelEnable());
  EXPECT_FALSE(scrollMoves());

  // This window's switch, clicked on its setup page (switch at 411, 198, 430, 216).
  editorSurface->mouseDown(CPoint(694, 13));
  editorSurface->mouseUp(CPoint(694, 13));
  // The click that follows means the switch only on the setup page, so the test stops here if the
  // page did not change.
  ASSERT_EQ(editor->getCurrentPage(), kPageSetup);
  editorSurface->mouseDown(CPoint(420, 207));
  editorSurface->mouseUp(CPoint(420, 207));
  EXPECT_TRUE(panel->GetMouseWheelEnable());
  EXPECT_TRUE(scrollMoves());
  editorSurface->mouseDown(CPoint(420, 207));
  editorSurface->mouseUp(CPoint(420, 207));
  EXPECT_FALSE(panel->GetMouseWheelEnable());
  EXPECT_FALSE(scrollMoves());

  // Another instance's window turns it on: this panel follows the notification.
  {
    // The second effect lives in this block only, so its objects are gone before the fixture
    // compares the live object count.
    NRV_vst otherEffect(&Host::callback);
    int otherWindow = 0;
    ASSERT_EQ(otherEffect.dispatcher(effEditOpen, 0, 0, &otherWindow, 0.f), 1);
    auto* other = dynamic_cast<NRVEditor*>(otherEffect.getEditor());
    ASSERT_NE(other, nullptr);
    CControl* otherSwitch = other->getSetupControls()[SETUPCONTROLS::kMouseWheelSwitch];
    ASSERT_NE(otherSwitch, nullptr);
    // setValue changes the control without telling its listener, so valueChanged is called by
    // hand, as a click would have done.
    otherSwitch->setValue(1.f);
    other->valueChanged(otherSwitch);
    EXPECT_TRUE(panel->GetMouseWheelEnable());
    EXPECT_TRUE(scrollMoves());
    otherEffect.dispatcher(effEditClose, 0, 0, nullptr, 0.f);
  }
  // Preferences belong to the whole process, and other tests expect the wheel to be on, so the
  // setting is put back.
  setWheel(1);
}

TEST_F(ParameterEdit, ButtonsSetMaximumMinimumAndDefault) {
  openEditor();
  openFor(kEchoSize);
  struct Case {
    CPoint where;
    float stored;
  };
  // Maximum, minimum, then default. By the last press the value has been at 750 and 50, so
  // reaching 400 shows that the default button really set it.
  const Case cases[] = {{CPoint(70, 60), 750.f}, {CPoint(70, 124), 50.f}, {CPoint(70, 92), 400.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Host::reset();
    panelSurface->mouseDown(c.where);
    panelSurface->mouseUp(c.where);
    EXPECT_NEAR(plain(kEchoSize), c.stored, 1e-3f);
    EXPECT_EQ(Host::count(audioMasterAutomate), 1);
    // One press is one complete gesture; the check below adds that its end was sent as well.
    EXPECT_EQ(Host::count(audioMasterBeginEdit), 1);
    expectOnlyReportsOf(kEchoSize);
  }
}

// ---- following the effect

TEST_F(ParameterEdit, FollowsHostChangesOfItsParameterOnly) {
  openEditor();
  openFor(kPredelay);
  effect->setParameter(kPredelay, 0.25f);  // automation from the host
  EXPECT_STREQ(panel->getValueField()->getText(), program().GetDisplay(kPredelay).c_str());
  // Without this the comparison above would also pass if the change had been lost and both texts
  // still read "0".
  EXPECT_STRNE(panel->getValueField()->getText(), "0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel->getWheel(i)->getValue(), program().GetNormalized(kPredelay));
  // Copied into a string, because getText gives a pointer into the field, whose text may change
  // with the next call.
  const std::string shown = panel->getValueField()->getText();
  effect->setParameter(kDecay, 0.9f);
  EXPECT_EQ(panel->getValueField()->getText(), shown);
  EXPECT_TRUE(reportedIndexes().empty()) << "host changes are not reported back";
}

// ---- closing

TEST_F(ParameterEdit, TheCloseButtonHidesItAndADoubleClickBringsItBackWhereItWas) {
  openEditor();
  openFor(kDecay);
  EXPECT_EQ(panelWindow()->getPosition(), CPoint(100, 100));
  // Stands for the user dragging the window away from where it first appears, at 100, 100.
  panelWindow()->setPosition(CPoint(640, 300));
  // The close button hides the window and keeps it, which is why the same panel and its position
  // can be used again below.
  panelWindow()->pressCloseButton();
  EXPECT_FALSE(panelWindow()->isVisible());
  EXPECT_FALSE(panel->isShown());
  openFor(kRoomSize);
  EXPECT_TRUE(panelWindow()->isVisible());
  EXPECT_EQ(panelWindow()->getPosition(), CPoint(640, 300));
}

TEST_F(ParameterEdit, ClosingTheEditorDuringAWheelDragEndsTheEditAndClosesThePanelFirst) {
  openEditor();
  openFor(kModulation);
  panelSurface->mouseDown(CPoint(150, 58));
  // No release follows, so the edit begun by the drag is still open when the editor closes.
  panelSurface->mouseMoved(CPoint(155, 58), kLButton);
  EXPECT_EQ(Host::count(audioMasterBeginEdit), 1);
  closeEditor();
  EXPECT_EQ(Host::count(audioMasterEndEdit), 1);
  // The close must supply the missing end, under the same index as the begin.
  expectOnlyReportsOf(kModulation);
  EXPECT_TRUE(platform.getFloatingWindows().empty());
  EXPECT_EQ(editor->getParameterEdit(), nullptr);
  EXPECT_EQ(platform.getOpenFrameCount(), 0u);
}

TEST_F(ParameterEdit, ClosingTheEditorWhileTypingDropsTheTextAndReportsNothing) {
  openEditor();
  openFor(kDecay);
  panelSurface->mouseDown(CPoint(200, 22));
  // Return is not pressed, so the 9 is still uncommitted text in the field when the window goes.
  panelSurface->typeText("9");
  closeEditor();
  EXPECT_NEAR(plain(kDecay), 1.8f, 1e-5f);
  EXPECT_TRUE(reportedIndexes().empty());
}

TEST_F(ParameterEdit, OpenCloseCyclesAndDeletingTheEffectLeaveNothingBehind) {
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    openEditor();
    // Even cycles edit the high cut and odd ones the decay. The typed 1000 therefore fits the
    // range in one case and is clamped to 45.2 in the other.
    openFor(cycle % 2 ? kDecay : kHiCut);
    typeValue("1000");
    panelSurface->drag(CPoint(150, 58), CPoint(152, 58), kLButton, 2);
    // A second open from the host closes the first window (and its panel).
    ASSERT_EQ(effect->dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f), 1);
    // After the second open, panel still points to the panel of the first window. Nothing may use
    // it until closeEditor clears it and openEditor fetches a new one.
    EXPECT_EQ(platform.getFloatingWindows().size(), 1u);
    if (cycle < 4) closeEditor();
  }
  // The last cycle stays open: deleting the effect closes editor and panel.
}

TEST_F(ParameterEdit, DrawsItsLabelsAndValueOnThePanel) {
  openEditor();
  openFor(kPredelay);
  // Draws what is pending now, as the pixels are read straight from the surface afterwards.
  panelSurface->update();
  if (const char* dir = std::getenv("QV_RENDER_DIR")) panelSurface->writePNG(std::string(dir) + "/parameter-edit.png");
  // Text is white on the dark field and labels: count light pixels in each box.
  auto lightPixels = [&](const CRect& r) {
    int n = 0;
    for (int y = int(r.top); y < int(r.bottom); ++y)
      for (int x = int(r.left); x < int(r.right); ++x) {
        const uint32_t p = panelSurface->getPixel(x, y);
        // A pixel counts when red, green and blue are each above 200. The field's brown is 70, 63,
        // 56 and stays far below that.
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) ++n;
      }
    return n;
  };
  // The limits follow the length of the text: the value is a single "0", while the name is a whole
  // word and needs more than 20 light pixels.
  EXPECT_GT(lightPixels(CRect(150, 15, 250, 30)), 5) << "the value";
  EXPECT_GT(lightPixels(CRect(40, 15, 140, 30)), 20) << "the name";
  EXPECT_GT(lightPixels(CRect(255, 15, 295, 30)), 5) << "the unit";
  EXPECT_GT(lightPixels(CRect(23 + 11, 44 + 16, 23 + 82, 44 + 28)), 5) << "the maximum";
  // The point is one pixel below the top of the field's box, where the background shows instead of
  // the digit.
  EXPECT_EQ(panelSurface->getPixel(200, 16), 0xFF463F38u) << "the field's brown shows around the text";
}

}  // namespace

namespace {

TEST(ParameterEditWithoutEffect, OnlyStoresTheTagAndChangesNothing) {
  HeadlessPlatform platform;
  ScopedPlatform guard(&platform);
  // Taken outside the block that holds the panel, so the comparison at the end runs after its
  // deletion.
  const int64_t live = CBaseObject::getLiveObjectCount();
  {
    std::unique_ptr<CParameterEdit> panel(CParameterEdit::Create(nullptr, nullptr));
    ASSERT_NE(panel->getFrame(), nullptr);
    EXPECT_EQ(panel->getChooser()->getNbEntries(), 0) << "no names to offer";
    panel->EditParameter(kDecay);
    EXPECT_EQ(panel->GetParameterTag(), kDecay);
    EXPECT_EQ(panel->getCaption(), "");
    EXPECT_STREQ(panel->getValueField()->getText(), "");
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(platform.getFloatingWindows().back()->getOwner(), nullptr);
    HeadlessFrame* surface = HeadlessPlatform::getHeadlessFrame(panel->getFrame());
    // The drag and the press work a wheel and the maximum button with no effect behind them;
    // coming through without a crash is the check.
    surface->drag(CPoint(150, 58), CPoint(160, 58), kLButton, 2);
    surface->mouseDown(CPoint(70, 60));
    surface->mouseUp(CPoint(70, 60));
  }
  EXPECT_TRUE(platform.getFloatingWindows().empty());
  EXPECT_EQ(CBaseObject::getLiveObjectCount(), live);
}

}  // namespace

namespace {

// Every allocation of making the panel fails once in turn: the failure
// passes on and nothing made so far stays behind or is released twice.
TEST(ParameterEditAllocation, AFailureWhileMakingThePanelLeavesNothing) {
  HeadlessPlatform platform;
  ScopedPlatform guard(&platform);
  fxtest::Host::reset();
  auto effect = std::make_unique<NRV_vst>(&fxtest::Host::callback);
  AEffGUIEditor* editor = dynamic_cast<AEffGUIEditor*>(effect->getEditor());
  // Counted after the effect and its editor are made, since both stay alive through all the
  // rounds.
  const int64_t live = CBaseObject::getLiveObjectCount();
  int failures = 0;
  // Round nth makes the nth allocation fail. The loop ends at the first round that needs fewer
  // than nth allocations, so each earlier one has had its turn; the limit only stops a runaway.
  for (std::size_t nth = 1; nth < 100000; ++nth) {
    CParameterEdit* panel = nullptr;
    bool failed = false;
    try {
      // Kept inside the try block, so the checks below can allocate again without setting off the
      // failure.
      qvtest::ScopedAllocationFailure failure(nth);
      panel = CParameterEdit::Create(editor, nullptr);
      // Has to be read while failure is in scope. An exception skips this line, which is why the
      // handler sets failed itself.
      failed = failure.failed();
    } catch (std::bad_alloc const&) {
      failed = true;
    }
    if (panel) {
      // Allocations whose failure the toolkit absorbs (an image it could not
      // read is an empty image) still give a panel.
      EXPECT_NE(panel->getFrame(), nullptr);
      // Create hands the panel over to its caller; here no editor will delete it.
      delete panel;
    }
    EXPECT_TRUE(platform.getFloatingWindows().empty()) << nth;
    EXPECT_EQ(platform.getOpenFrameCount(), 0u) << nth;
    EXPECT_EQ(CBaseObject::getLiveObjectCount(), live) << nth;
    // Comes after the checks, so the round without a failure is examined for leftovers too.
    if (!failed) break;
    ++failures;
  }
  // Guards against a hook that never fires: the loop would then stop in its first round with
  // nothing tested.
  EXPECT_GT(failures, 20) << "the panel makes many objects";
}

}  // namespace
