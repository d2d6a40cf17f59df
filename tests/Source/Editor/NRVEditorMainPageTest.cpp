// The main page of an open editor on the headless back end: every control in
// its place, drawn, with its starting value; what each control's change does
// to the effect and the host; the effect's changes reaching the controls (at
// once on the window's thread, at the next idle from any other thread); the
// meters, the welcome text and the info panel under the mouse; and the
// mouse wheel's steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CFreqDisplay.h"
#include "CHorizontalRangeSliderEx.h"
#include "CHorizontalSliderEx.h"
#include "CKnobEx.h"
#include "CMultiHandleFader.h"
#include "CReverbDisplay.h"
#include "CVuMeterAnim.h"
#include "ImageIds.h"
#include "InfoPanel.h"
#include "MainPageTestSupport.h"
#include "NRVEditorWheelSteps.h"
#include "ParameterTable.h"

namespace {

using namespace mainpage;
using namespace VSTGUI;
using fxtest::Host;
namespace Images = Quenvale::Images;
using namespace Quenvale::NRV_Reverb;
using Quenvale::GUI::CInfoDisplay;

// The images' sizes, as the editor loads them.
struct ImageSize {
  CCoord w, h;
};
// Loads the bitmap just to read its size and drops the reference at once. This needs a platform in
// place, which is why sizes are asked for while a test is running and not when the program starts.
ImageSize SizeOf(int id) {
  auto* b = new CBitmap(CResourceDescription(id));
  ImageSize s{b->getWidth(), b->getHeight()};
  b->forget();
  return s;
}

// ---- the 49 slots

struct Slot {
  // Index into the editor's main controls; the value texts are reached by this number in several
  // tests.
  int slot;
  // For a control tied to a parameter this is the parameter's number, so slot 0 belongs to
  // parameter 3.
  long tag;
  char const* type;
  // A function and not a finished rectangle, because several places depend on the size of a bitmap
  // and are worked out when the test asks.
  std::function<CRect()> place;
};

std::vector<Slot> const& Slots() {
  static std::vector<Slot> const slots = [] {
    std::vector<Slot> s;
    // The label sliders share one width and are as high as their handle's bitmap: slot 0 starts at
    // x = 168 and ends at 336.
    auto slider = [&s](int slot, long tag, CCoord x, CCoord y) {
      s.push_back({slot, tag, "CHorizontalLabelSlider",
                   [x, y] { return CRect(x, y, x + 168, y + SizeOf(Images::kSliderHandle).h); }});
    };
    slider(0, 3, 168, 47);
    slider(1, 9, 148, 72);
    slider(2, 7, 126, 102);
    slider(3, 8, 110, 133);
    slider(4, 4, 86, 186);
    slider(5, 15, 78, 216);
    slider(6, 5, 73, 249);
    slider(7, 6, 70, 280);
    // A meter takes its width from its strip's bitmap, but its height is fixed at 122 - 29 = 93
    // pixels.
    s.push_back({8, 156, "CVuMeterAnim", [] { return CRect(31, 29, 31 + SizeOf(Images::kInputMeterStrip).w, 122); }});
    s.push_back({9, 155, "CVuMeterAnim", [] { return CRect(77, 29, 77 + SizeOf(Images::kOutputMeterStrip).w, 122); }});
    auto fixed = [&s](int slot, long tag, char const* type, CRect r) { s.push_back({slot, tag, type, [r] { return r; }}); };
    fixed(10, 0, "CKnobEx", CRect(29, 353, 83, 407));
    fixed(11, 1, "CKnobEx", CRect(88, 353, 142, 407));
    fixed(12, 20, "CKnobEx", CRect(233, 363, 267, 397));
    fixed(13, 19, "CKnobEx", CRect(174, 363, 208, 397));
    fixed(14, 17, "CKnobEx", CRect(477, 363, 511, 397));
    fixed(15, 18, "CKnobEx", CRect(536, 363, 570, 397));
    fixed(16, 16, "CKnobEx", CRect(613, 363, 647, 397));
    fixed(17, 21, "CMouseUpButton", CRect(667, 357, 715, 404));
    fixed(18, 12, "CAnimKnobEx", CRect(311, 392, 341, 422));
    fixed(19, 11, "CAnimKnobEx", CRect(359, 392, 389, 422));
    fixed(20, 10, "CAnimKnobEx", CRect(404, 392, 434, 422));
    fixed(21, 2, "COptionMenu", CRect(308, 153, 372, 168));
    fixed(22, 149, "CMouseUpButton", CRect(289, 153, 306, 168));
    fixed(23, 150, "CMouseUpButton", CRect(373, 153, 386, 168));
    s.push_back({24, 151, "CMouseUpButton", [] {
                   // The button is half as high as its bitmap; the next-preset and quick-save
                   // buttons are measured the same way.
                   ImageSize i = SizeOf(Images::kPrevPresetButton);
                   return CRect(259, 4, 259 + i.w, 4 + i.h / 2);
                 }});
    s.push_back({25, 152, "CMouseUpButton", [] {
                   ImageSize i = SizeOf(Images::kNextPresetButton);
                   return CRect(508, 4, 508 + i.w, 4 + i.h / 2);
                 }});
    fixed(26, 157, "CPresetOptionMenu", CRect(488, 6, 508, 21));
    s.push_back({27, 158, "CMouseUpButton", [] {
                   ImageSize i = SizeOf(Images::kQuickSaveClean);
                   return CRect(279, 6, 279 + i.w, 6 + i.h / 2);
                 }});
    s.push_back({28, 153, "CMovieBitmap", [] {
                   // The bitmap's height is divided by 13, the number of entries in the room-type
                   // menu, so one picture's height shows at a time.
                   ImageSize i = SizeOf(Images::kRoomTypePictures);
                   return CRect(318, 88, 318 + i.w, 88 + i.h / 13);
                 }});
    fixed(29, 24, "CMouseUpButton", CRect(540, 5, 560, 21));
    CRect const texts[13] = {{34, 417, 79, 428},   {93, 417, 138, 428},  {169, 417, 214, 428}, {228, 417, 273, 428},
                             {310, 427, 344, 438}, {357, 427, 391, 438}, {404, 427, 438, 438}, {472, 417, 517, 428},
                             {531, 417, 576, 428}, {609, 417, 654, 428}, {668, 417, 713, 428}, {303, 347, 348, 358},
                             {392, 347, 437, 358}};
    // Slots and tags rise together: i = 0 gives slot 30 with tag 162, and i = 12 gives slot 42
    // with tag 174.
    for (int i = 0; i < 13; ++i) fixed(30 + i, 162 + i, "CTextEditEx", texts[i]);
    fixed(43, 159, "CInfoDisplay", CRect(275, 196, 385, 286));
    fixed(44, 154, "CTextEdit", CRect(298, 6, 487, 20));
    fixed(45, 147, "CReverbDisplay", CRect(403, 55, 692, 154));
    fixed(46, 146, "CFreqDisplay", CRect(403, 189, 692, 282));
    s.push_back({47, 148, "CMultiHandleFader", [] {
                   // The fader reaches one handle's width past x = 692. Beside the handle that
                   // leaves 289 pixels, the width of the two displays above it (403 to 692).
                   ImageSize i = SizeOf(Images::kCutHandle);
                   return CRect(403, 283, 692 + i.w, 283 + i.h);
                 }});
    s.push_back({48, 145, "CHorizontalRangeSliderEx", [] {
                   return CRect(295, 361, 450, 361 + SizeOf(Images::kLowCrossoverHandle).h);
                 }});
    return s;
  }();
  return slots;
}

class MainPage : public OpenEditor {};

// Pixels of the window inside r, row by row.
std::vector<uint32_t> PixelsIn(HeadlessFrame* surface, CRect const& r) {
  // The right and bottom edges are left out, as in the rectangle itself, so two calls with the
  // same rectangle give lists of equal length that can be compared directly.
  std::vector<uint32_t> out;
  for (CCoord y = r.top; y < r.bottom; ++y)
    for (CCoord x = r.left; x < r.right; ++x) out.push_back(surface->getPixel(int(x), int(y)));
  return out;
}

TEST_F(MainPage, EveryControlLiesInItsPlaceAndDrawsThere) {
  open();
  advance(100);  // the welcome text fills the info panel
  ASSERT_EQ(Slots().size(), 49u);
  EXPECT_EQ(editor->getMainControls().Count(), 49u);
  render();
  // With the variable set, the page is also saved as a picture to look at. Nothing is checked
  // against that file.
  if (char const* folder = std::getenv("QV_MAINPAGE_PNG_DIR")) surface->writePNG(std::string(folder) + "/main-page.png");

  for (Slot const& s : Slots()) {
    SCOPED_TRACE("slot " + std::to_string(s.slot) + " tag " + std::to_string(s.tag));
    CControl* c = control(static_cast<std::size_t>(s.slot));
    // The lines below use the control through this pointer, so the test stops here if the slot is
    // empty.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getTag(), s.tag);
    EXPECT_TRUE(c->isTypeOf(s.type));
    CRect const expected = s.place();
    EXPECT_EQ(c->getViewSize(), expected);
    EXPECT_GT(expected.getWidth(), 0);
    EXPECT_GT(expected.getHeight(), 0);
    EXPECT_TRUE(editor->getMainPage()->isChild(c));

    // Drawn: its place looks different without it.
    std::vector<uint32_t> const with = PixelsIn(surface, expected);
    // Hiding the control and drawing again shows what lies behind it. If the pixels are the same,
    // the control added nothing at its place.
    c->setVisible(false);
    render();
    std::vector<uint32_t> const without = PixelsIn(surface, expected);
    // The control is put back and the page redrawn before the next slot, whose first picture has
    // to show the whole page again.
    c->setVisible(true);
    render();
    // The two menus draw nothing of their own (no-draw style): the page's
    // picture of them shows through.
    if (s.tag == kRevType || s.tag == kTagPresetMenu) {
      if (c->isTypeOf("CParamDisplay")) {
        EXPECT_NE(static_cast<CParamDisplay*>(c)->getStyle() & kNoDrawStyle, 0);
      }
      EXPECT_EQ(with, without);
    } else {
      EXPECT_NE(with, without) << "nothing of the control is drawn at its place";
    }
  }
}

// Children are drawn in the order of the container's list, so a later one covers an earlier one
// where they overlap. The list is therefore checked as a whole and not just for its members.
TEST_F(MainPage, ControlsAreStackedInTheirOrder) {
  open();
  std::vector<long> tags;
  CViewContainer* page = editor->getMainPage();
  for (int i = 0; i < page->getNbViews(); ++i) {
    CView* v = page->getView(i);
    // -1 stands for a child that is not a control. No expected entry is -1, so such a child fails
    // the comparison.
    tags.push_back(v->isTypeOf("CControl") ? static_cast<CControl*>(v)->getTag() : -1);
  }
  // This is not the slot order: tag 21, for example, sits in slot 17 but is stacked after the
  // displays. Tags 143 and 142 at the end belong to none of the 49 slots.
  std::vector<long> expected = {3, 9, 7, 8, 4, 15, 5, 6, 156, 155, 0, 1, 20, 19, 17, 18, 16, 12, 11, 10, 2, 149,
                                150, 151, 152, 157, 158, 153, 24};
  for (long t = 162; t <= 174; ++t) expected.push_back(t);
  for (long t : {154, 159, 147, 145, 146, 21, 148, 143, 142}) expected.push_back(t);
  EXPECT_EQ(tags, expected);
}

// ---- starting values

TEST_F(MainPage, AProgramNameWithNoncharactersLeavesTheRestOfThePageAsItWas) {
  open();
  CRect const name(298, 6, 487, 20);  // the preset name field
  CRect const page(0, 0, editor->getEditorRect().right, editor->getEditorRect().bottom);
  // Collects the page's pixels without the name field, since the field's own text is allowed to
  // differ between the two names.
  auto outsideName = [&] {
    std::vector<uint32_t> out;
    for (CCoord y = page.top; y < page.bottom; ++y)
      for (CCoord x = page.left; x < page.right; ++x)
        if (!name.pointInside(CPoint(x, y))) out.push_back(surface->getPixel(int(x), int(y)));
    return out;
  };
  effect->setProgramName(std::string("Hall A"));
  render();
  std::vector<uint32_t> const normal = outsideName();
  std::vector<uint32_t> const plainName = PixelsIn(surface, name);
  // U+FFFE, U+FFFF, U+FDD0 and U+10FFFF, as a chunk, a preset file or the
  // host may give them.
  effect->setProgramName(std::string("Hall \xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF"));
  render();
  if (char const* folder = std::getenv("QV_MAINPAGE_PNG_DIR"))
    surface->writePNG(std::string(folder) + "/main-page-noncharacter-name.png");
  std::vector<uint32_t> const odd = outsideName();
  ASSERT_EQ(odd.size(), normal.size());
  // Differences are counted so that a failure prints one number and not two pages of pixels.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < odd.size(); ++i) differing += odd[i] != normal[i];
  EXPECT_EQ(differing, 0u) << "curves, handles, buttons and texts after the name are all drawn";
  EXPECT_NE(PixelsIn(surface, name), plainName) << "the name itself is drawn";
}

TEST_F(MainPage, ControlsStartFromTheCurrentProgram) {
  std::string const longName = "A program name that is much longer than twenty-four characters";
  // The name and values are set before the window exists, so the controls can get them only from
  // the program when they are built.
  effect->setProgramName(longName);
  setPlain(kDecay, 2.5f);
  setPlain(kRevType, 7.f);
  setPlain(kLoCut, 15.f);
  setPlain(kHiCut, 1000.f);
  open();
  // Nothing reached the window since the last load: Quick Save is off.
  EXPECT_FALSE(control(MAINCONTROLS::kQuickSaveButton)->getMouseEnabled());
  // Compares bitmap pointers: the button has to use the very object the editor keeps, not an equal
  // copy.
  EXPECT_EQ(control(MAINCONTROLS::kQuickSaveButton)->getBackground(),
            editor->getGlobalBitmap(NR::NRVEditor::kBmpQuickSaveClean));

  auto* decay = static_cast<Quenvale::GUI::CHorizontalLabelSlider*>(control(MAINCONTROLS::kDecaySlider));
  EXPECT_FLOAT_EQ(decay->getValue(), norm(kDecay));
  EXPECT_EQ(decay->getLabel(), text(kDecay));
  EXPECT_TRUE(decay->getUseHitTestMask());
  // The program gives its default as a plain value, while the control holds a normalized one, so
  // it is converted before comparing.
  EXPECT_FLOAT_EQ(decay->getDefaultValue(), normOf(kDecay, program().GetDataDefault(kDecay).ConvertToFloat()));
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kEchoSizeKnob)->getValue(), norm(kEchoSize));
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kMidRatioKnob)->getValue(), norm(kMidRatio));

  auto* menu = static_cast<COptionMenu*>(control(MAINCONTROLS::kRoomTypeMenu));
  ASSERT_EQ(menu->getNbEntries(), 13);
  char const* const names[13] = {"smooth", "small",     "large", "medium", "strong", "fast",    "open",
                                 "wide",   "slap back", "dense", "impact", "light",  "resonate"};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(menu->getEntry(i)->getTitle(), names[i]);
  // The menu holds the index of its entry, here 7, while the room picture below holds the
  // normalized value of the same parameter.
  EXPECT_FLOAT_EQ(menu->getValue(), 7.f);
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kRoomTypePicture)->getValue(), norm(kRevType));

  // The whole program name, not the host's 24 characters.
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(control(MAINCONTROLS::kPresetNameField))->getText()), longName);

  // The fader on the editor's frequency scale: 15 Hz at 0, 1000 Hz at ((1000 - 15) / 19985)^(1 / 3.5).
  auto* fader = static_cast<Quenvale::GUI::CMultiHandleFader*>(control(MAINCONTROLS::kCutFader));
  // The low cut is read back and not taken as exactly 15. Near the bottom of this curve a tiny
  // error grows: 0.001 Hz above 15 already gives about 0.008, far outside the tolerance of 1e-5.
  EXPECT_NEAR(fader->getValueTagged(kLoCut), std::pow((plain(kLoCut) - 15.f) / 19985.f, 1.f / 3.5f), 1e-5f);
  // 985 / 19985 is about 0.0493, and its 3.5th root is about 0.423. So 1000 Hz sits a little below
  // the middle of the fader, and low frequencies get much of its travel.
  EXPECT_NEAR(fader->getValueTagged(kHiCut), std::pow((1000.f - 15.f) / 19985.f, 1.f / 3.5f), 1e-5f);
  // This change comes after opening and no idle runs before the check, so the fader has to follow
  // at once. 20000 Hz gives 19985 / 19985, the top of the scale.
  setPlain(kHiCut, 20000.f);
  EXPECT_NEAR(fader->getValueTagged(kHiCut), 1.f, 1e-6f);

  // The range slider on the scale of the internal parameters 37 and 38.
  auto* range = static_cast<Quenvale::GUI::CHorizontalRangeSliderEx*>(control(MAINCONTROLS::kCrossoverSlider));
  // The crossovers are converted with the ranges of the other two parameters, so the slider's
  // value should not be compared with the crossover's own normalized value.
  EXPECT_FLOAT_EQ(range->getValueTagged(kCrossLoMid), normOf(kCrossDisp1, plain(kCrossLoMid)));
  EXPECT_FLOAT_EQ(range->getValueTagged(kCrossMidHi), normOf(kCrossDisp2, plain(kCrossMidHi)));

  auto* texts = &editor->getMainControls();
  EXPECT_EQ(std::string(static_cast<CTextEdit*>((*texts)[30])->getText()), text(kDryLevel));
  EXPECT_EQ(std::string(static_cast<CTextEdit*>((*texts)[40])->getText()), text(kQuality));
  // The value texts take no mouse input; they only show what the knobs and sliders set.
  EXPECT_FALSE((*texts)[30]->getMouseEnabled());
}

TEST_F(MainPage, MutedLevelsAndThe64BitEngineShowFromTheStart) {
  // Muting works through a separate enable parameter, so the level keeps its value while the text
  // in slot 30 says "muted". The wet side is left on to show that the two do not affect each
  // other.
  effect->setParameter(kDryLevelEnable, 0.f);
  effect->setParameterSelf(kBitDepth, 1.f);
  open();
  EXPECT_EQ(control(MAINCONTROLS::kDryKnob)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpDryKnobDisabled));
  EXPECT_EQ(control(MAINCONTROLS::kWetKnob)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpWetKnobEnabled));
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(control(30))->getText()), "muted");
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(control(31))->getText()), text(kWetLevel));
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kBitDepthButton)->getValue(), 1.f);
  EXPECT_EQ(control(MAINCONTROLS::kBitDepthButton)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpBitDepth64));
}

// ---- dispatch

// The host calls that carry a parameter, as "b3" (begin edit), "a3" (automation), "e3" (end edit).
std::vector<std::string> EditCalls() {
  // Other host calls are dropped and the order is kept. An empty result therefore means that no
  // parameter was reported, not that the host was never called.
  std::vector<std::string> out;
  for (auto const& c : Host::calls()) {
    if (c.opcode == audioMasterBeginEdit) out.push_back("b" + std::to_string(c.index));
    if (c.opcode == audioMasterAutomate) out.push_back("a" + std::to_string(c.index));
    if (c.opcode == audioMasterEndEdit) out.push_back("e" + std::to_string(c.index));
  }
  return out;
}

// Begin, one or more automations, end, all of tag, in this order.
::testing::AssertionResult OneGesture(std::vector<std::string> const& calls, long tag) {
  std::string const t = std::to_string(tag);
  // Three calls are the least a gesture can have: begin, one automation, end. The size is tested
  // first, so front and back are not asked of an empty list.
  if (calls.size() < 3 || calls.front() != "b" + t || calls.back() != "e" + t)
    return ::testing::AssertionFailure() << "not bracketed by b" << t << " / e" << t << " (" << calls.size() << " calls)";
  // Looks at the calls between the first and the last. Any begin or end in the middle, or any
  // other parameter, counts as a failure.
  for (std::size_t i = 1; i + 1 < calls.size(); ++i)
    if (calls[i] != "a" + t) return ::testing::AssertionFailure() << "call " << i << " is " << calls[i];
  return ::testing::AssertionSuccess();
}

TEST_F(MainPage, DraggingAKnobOrSliderAutomatesItsParameterInOneGesture) {
  open();
  struct Case {
    int slot;
    long tag;
  } const cases[] = {{0, 3},   {1, 9},   {2, 7},   {3, 8},   {4, 4},   {5, 15},  {6, 5},  {7, 6},  {10, 0},
                     {11, 1},  {12, 20}, {13, 19}, {14, 17}, {15, 18}, {16, 16}, {18, 12}, {19, 11}, {20, 10}};
  for (Case const& c : cases) {
    SCOPED_TRACE("tag " + std::to_string(c.tag));
    // Earlier calls are dropped for each case, so the list holds this one drag.
    Host::reset();
    CControl* ctl = control(static_cast<std::size_t>(c.slot));
    float const before = norm(c.tag);
    CPoint from, to;
    if (ctl->isTypeOf("CHorizontalSliderEx")) {
      from = static_cast<Quenvale::GUI::CHorizontalSliderEx*>(ctl)->getHandlePosition().getCenter();
      // The drag goes towards the half with more room: a value of 0.3 is raised and one of 0.8 is
      // lowered. A value already at one end could otherwise stay put, and the test would see no
      // change.
      to = CPoint(from.x + (before < 0.5f ? 30 : -30), from.y);
    } else {
      from = ctl->getViewSize().getCenter();
      // Screen y grows downward, so -25 moves the mouse up.
      to = CPoint(from.x, from.y + (before < 0.5f ? -25 : 25));  // linear knobs: up raises the value
    }
    surface->drag(from, to);
    EXPECT_TRUE(OneGesture(EditCalls(), c.tag));
    EXPECT_NE(norm(c.tag), before);
    EXPECT_FLOAT_EQ(ctl->getValue(), norm(c.tag)) << "the control shows what the effect holds";
  }
}

// Every begin of an edit the host saw has its end, per parameter.
::testing::AssertionResult GesturesPaired() {
  // Counts begins up and ends down for each parameter. A total above zero is an edit left open,
  // and one below zero is an end without a begin. Automation is ignored, so a wheel step, which
  // sends automation alone, also passes.
  std::map<VstInt32, int> open;
  for (auto const& c : Host::calls()) {
    if (c.opcode == audioMasterBeginEdit) ++open[c.index];
    if (c.opcode == audioMasterEndEdit) --open[c.index];
  }
  for (auto const& o : open)
    if (o.second != 0) return ::testing::AssertionFailure() << "parameter " << o.first << ": " << o.second << " unended";
  return ::testing::AssertionSuccess();
}

// A host that closes the editor, or closes and opens it again, from inside
// the callback of a gesture's begin, automation or end, for every kind of
// control that reports to it: the gesture ends cleanly, nothing freed is
// touched (the sanitizer run watches), and the editor is closed, or open
// with a new window, afterwards.
TEST_F(MainPage, AHostClosingOrReopeningTheEditorFromItsCallbacksIsSurvived) {
  struct Target {
    int slot;
    // Turns the wheel over the control instead of dragging it.
    bool wheel;
  } const targets[] = {{MAINCONTROLS::kDecaySlider, false}, {MAINCONTROLS::kDecaySlider, true},
                       {MAINCONTROLS::kHighCutKnob, false}, {MAINCONTROLS::kReverbDisplay, false},
                       {MAINCONTROLS::kFrequencyDisplay, false}, {MAINCONTROLS::kCutFader, false},
                       {MAINCONTROLS::kCrossoverSlider, false}, {MAINCONTROLS::kQualityButton, false}};
  VstInt32 const opcodes[] = {audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit};
  // Counts the runs in which the hook fired. Seven controls are dragged for three opcodes and one
  // is wheeled for automation alone, each both closed and reopened, so 2 * (3 * 7 + 1) = 44 are
  // expected at the end.
  int reentries = 0;
  for (Target const& t : targets)
    for (VstInt32 opcode : opcodes)
      for (bool reopen : {false, true}) {
        if (t.wheel && opcode != audioMasterAutomate) continue;  // the wheel's steps are automation alone
        SCOPED_TRACE("slot " + std::to_string(t.slot) + (t.wheel ? " wheel" : " drag") + ", host opcode " +
                     std::to_string(opcode) + (reopen ? ", reopened" : ", closed"));
        open();
        bool reentered = false;
        // Acts on the first matching call only. The flag is set before the editor is closed,
        // because closing can lead to more host calls, and without it the hook could enter itself
        // again.
        Host::reenter() = [&](VstInt32 op, VstInt32) {
          if (op != opcode || reentered) return;
          reentered = true;
          effect->dispatcher(effEditClose, 0, 0, nullptr, 0.f);
          if (reopen) {
            EXPECT_EQ(1, effect->dispatcher(effEditOpen, 0, 0, &hostWindow, 0.f));
          }
        };
        // Presses across the control (on the fader's handles) until one reaches the host.
        std::vector<CPoint> presses;
        // The fader is pressed on its two handles, since a point between them need not move either
        // one.
        if (t.slot == MAINCONTROLS::kCutFader) {
          auto* fader = static_cast<Quenvale::GUI::CMultiHandleFader*>(control(MAINCONTROLS::kCutFader));
          for (int i = 0; i < 2; ++i) presses.push_back(fader->getFaderObjectByIndex(i)->getHandlePosition().getCenter());
        } else {
          CRect const r = control(std::size_t(t.slot))->getViewSize();
          // Nine points at mid-height, from two pixels inside the left edge to two inside the
          // right. A control from x = 233 to 267 is pressed at 235, 238.75 and so on up to 265.
          for (int i = 0; i < 9; ++i) presses.emplace_back(r.left + 2 + (r.getWidth() - 4) * i / 8, r.top + r.getHeight() / 2);
        }
        for (CPoint const& p : presses) {
          if (reentered) break;
          // Still the surface of the window opened at the top of this run. The hook reopens the
          // editor through the dispatcher and does not change this pointer, so no input may be
          // sent here once the hook has fired.
          HeadlessFrame* s = surface;
          if (t.wheel) {
            s->wheel(p, 1.f);
            continue;
          }
          s->mouseDown(p);
          // Each step goes 6 pixels right and 4 up, and the third ends at the point where the
          // button is released. The loop stops as soon as a call has closed the window.
          for (int step = 1; step <= 3 && !reentered; ++step) s->mouseMoved(CPoint(p.x + 6 * step, p.y - 4 * step), kLButton);
          if (!reentered) s->mouseUp(CPoint(p.x + 18, p.y - 12));
        }
        // The hook refers to local variables of this run, so it is removed before they go out of
        // scope. It also must not answer calls made by the close further down.
        Host::reenter() = nullptr;
        reentries += reentered;
        EXPECT_TRUE(GesturesPaired());
        // If the hook never fired, the first window would still be open and this check would fail
        // as well.
        EXPECT_EQ(reopen && reentered, editor->isEditorOpen());
        if (editor->isEditorOpen()) {
          ASSERT_NE(nullptr, HeadlessPlatform::getHeadlessFrame(editor->getFrame()));
          EXPECT_NE(nullptr, control(MAINCONTROLS::kDecaySlider)) << "a new window with its controls";
        }
        // In the runs without reopening the editor is closed already, so a second close has to be
        // accepted too.
        close();
      }
  // Every gesture above reaches the host with each of its calls.
  EXPECT_EQ(reentries, 2 * (3 * 7 + 1));

  // The editor opens and works as before.
  open();
  Host::reset();
  CPoint const from = static_cast<Quenvale::GUI::CHorizontalSliderEx*>(control(MAINCONTROLS::kDecaySlider))
                          ->getHandlePosition()
                          .getCenter();
  surface->drag(from, CPoint(from.x + (norm(3) < 0.5f ? 30 : -30), from.y));
  EXPECT_TRUE(OneGesture(EditCalls(), 3));
}

TEST_F(MainPage, CommandControlsReachTheEffect) {
  open();
  // Several steps below set a control's value and then call valueChanged by hand, in place of the
  // toolkit's report to its listener. No mouse is involved, so the expected calls hold automation
  // without a begin or an end.
  auto calls = [] { return EditCalls(); };
  using Strings = std::vector<std::string>;

  // Room-type menu: the entry index, normalized through the program.
  control(MAINCONTROLS::kRoomTypeMenu)->setValue(5.f);
  Host::reset();
  editor->valueChanged(control(MAINCONTROLS::kRoomTypeMenu));
  EXPECT_FLOAT_EQ(plain(kRevType), 5.f);
  EXPECT_EQ(calls(), Strings{"a2"});

  // Previous and next room type wrap around.
  setPlain(kRevType, 0.f);
  editor->valueChanged(control(MAINCONTROLS::kPrevRoomTypeButton));
  // There are 13 room types, 0 to 12, so one step back from 0 gives 12.
  EXPECT_FLOAT_EQ(plain(kRevType), 12.f);
  editor->valueChanged(control(MAINCONTROLS::kNextRoomTypeButton));
  EXPECT_FLOAT_EQ(plain(kRevType), 0.f);
  // The menu follows as well, although the change came from the button beside it.
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kRoomTypeMenu)->getValue(), 0.f);

  // Quality cycles 0, 1, 2, 0.
  setPlain(kQuality, 1.f);
  // Starting from 1, the first click gives 2 and the second wraps to 0.
  editor->valueChanged(control(MAINCONTROLS::kQualityButton));
  EXPECT_EQ(program().GetData(kQuality).ConvertToInt(), 2);
  editor->valueChanged(control(MAINCONTROLS::kQualityButton));
  EXPECT_EQ(program().GetData(kQuality).ConvertToInt(), 0);

  // The bit depth toggles without a word to the host.
  Host::reset();
  float const depth = norm(kBitDepth);
  editor->valueChanged(control(MAINCONTROLS::kBitDepthButton));
  EXPECT_NE(norm(kBitDepth), depth);
  EXPECT_TRUE(calls().empty());
  editor->valueChanged(control(MAINCONTROLS::kBitDepthButton));
  // The second click has to restore the exact earlier value, so the button switches between two
  // states.
  EXPECT_FLOAT_EQ(norm(kBitDepth), depth);

  // Frequency display: crossovers first, then the ratios low, mid, high.
  auto* freq = static_cast<Quenvale::GUI::CFreqDisplay*>(control(MAINCONTROLS::kFrequencyDisplay));
  freq->setValueTagged(kCrossLoMid, freq->TranslateFreqToNormDispCoord(400.f));
  freq->setValueTagged(kLoRatio, freq->TranslateRatioToNorm(2.f));
  Host::reset();
  editor->valueChanged(freq);
  // Two values were moved, yet the display reports all five. The order is part of the check: 13
  // and 14 are the crossovers, and 12, 11 and 10 are the low, mid and high ratios.
  EXPECT_EQ(calls(), (Strings{"a13", "a14", "a12", "a11", "a10"}));
  // The value travels through the display's scale and the normalized one and back, so 0.1 percent
  // is allowed, here 0.4 Hz.
  EXPECT_NEAR(plain(kCrossLoMid), 400.f, 400.f * 1e-3f);
  EXPECT_NEAR(plain(kLoRatio), 2.f, 2e-3f);

  // Range slider: through the internal parameters 37 and 38 to 13 and 14.
  auto* range = static_cast<Quenvale::GUI::CHorizontalRangeSliderEx*>(control(MAINCONTROLS::kCrossoverSlider));
  // The slider works on the scale of the internal parameter, so 5000 Hz is converted with that one
  // and not with the crossover's own range.
  range->setValueTagged(kCrossMidHi, normOf(kCrossDisp2, 5000.f));
  Host::reset();
  editor->valueChanged(range);
  EXPECT_EQ(calls(), (Strings{"a13", "a14"}));
  EXPECT_NEAR(plain(kCrossMidHi), 5000.f, 5.f);
  // The internal parameter ends at the same plain frequency as the crossover, though the host
  // hears of the crossovers alone.
  EXPECT_FLOAT_EQ(plain(kCrossDisp2), plain(kCrossMidHi));

  // Reverb display: the decay in seconds.
  auto* reverb = static_cast<Quenvale::GUI::CReverbDisplay*>(control(MAINCONTROLS::kReverbDisplay));
  // The display takes a position on its own time axis, so four seconds are converted by the
  // display itself.
  reverb->setValueTagged(kDecay, reverb->TranslateTimeToNorm(4.f));
  Host::reset();
  editor->valueChanged(reverb);
  EXPECT_EQ(calls(), Strings{"a3"});
  EXPECT_NEAR(plain(kDecay), 4.f, 4e-3f);

  // Cut fader: both handles on the editor's frequency scale.
  auto* fader = static_cast<Quenvale::GUI::CMultiHandleFader*>(control(MAINCONTROLS::kCutFader));
  // 7985 / 19985 is about 0.400, and its 3.5th root is about 0.769, the handle's position for 8000
  // Hz.
  fader->setValueTagged(kHiCut, std::pow((8000.f - 15.f) / 19985.f, 1.f / 3.5f));
  Host::reset();
  editor->valueChanged(fader);
  EXPECT_EQ(calls(), (Strings{"a19", "a20"}));
  EXPECT_NEAR(plain(kHiCut), 8000.f, 8.f);

  // Renaming in the preset name field renames the program and marks it.
  auto* name = static_cast<CTextEdit*>(control(MAINCONTROLS::kPresetNameField));
  std::string const tooLong(600, 'x');
  name->setText(tooLong.c_str());
  editor->valueChanged(name);
  // A name is cut at 512 characters. The field has to show the cut name too, or it would disagree
  // with the program.
  EXPECT_EQ(effect->getProgramName(), std::string(512, 'x'));
  EXPECT_EQ(std::string(name->getText()), std::string(512, 'x'));
  // After a rename no preset file counts as the current one, and the changed program makes Quick
  // Save available.
  EXPECT_TRUE(editor->getCurrentPresetFile().empty());
  EXPECT_TRUE(editor->isPresetDirty());
  EXPECT_TRUE(control(MAINCONTROLS::kQuickSaveButton)->getMouseEnabled());

  // Page buttons; the button of the page shown does nothing.
  CControl* setupButton = editor->getGlobalControls()[NR::GLOBALCONTROLS::kSetupPageButton];
  CControl* mainButton = editor->getGlobalControls()[NR::GLOBALCONTROLS::kMainPageButton];
  // The main page is showing at this point, so this click must leave it there.
  editor->valueChanged(mainButton);
  EXPECT_EQ(editor->getCurrentPage(), NR::kPageMain);
  editor->valueChanged(setupButton);
  EXPECT_EQ(editor->getCurrentPage(), NR::kPageSetup);
  editor->valueChanged(mainButton);
  EXPECT_EQ(editor->getCurrentPage(), NR::kPageMain);

  // A setup switch becomes a preference.
  CControl* meters = editor->getSetupControls()[NR::SETUPCONTROLS::kLevelMeterSwitch];
  meters->setValue(0.f);
  editor->valueChanged(meters);
  EXPECT_FALSE(editor->isLevelMeterEnabled());
  meters->setValue(1.f);
  editor->valueChanged(meters);
  EXPECT_TRUE(editor->isLevelMeterEnabled());
}

TEST_F(MainPage, AltClickOnALevelKnobTogglesItsEnable) {
  open();
  CPoint const dry = control(MAINCONTROLS::kDryKnob)->getViewSize().getCenter();
  float const level = norm(kDryLevel);
  surface->mouseDown(dry, kLButton | kAlt);
  surface->mouseUp(dry, kLButton | kAlt);
  EXPECT_FALSE(program().GetData(kDryLevelEnable).ConvertToBool());
  // One automation of the enable parameter is all the host may see. A begin or end for the level
  // would mean that the click was also taken as the start of a drag.
  EXPECT_EQ(EditCalls(), std::vector<std::string>{"a22"});
  EXPECT_FLOAT_EQ(norm(kDryLevel), level) << "the level itself is kept";
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(control(30))->getText()), "muted");
  EXPECT_EQ(control(MAINCONTROLS::kDryKnob)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpDryKnobDisabled));

  // With Shift as well it is no mute toggle; on another control Alt-click is the control's.
  Host::reset();
  // An answer of 0 means the editor did not take the click, so the control may handle it itself.
  EXPECT_EQ(editor->controlModifierClicked(control(MAINCONTROLS::kDryKnob), kLButton | kAlt | kShift), 0);
  EXPECT_EQ(editor->controlModifierClicked(control(MAINCONTROLS::kEchoSizeKnob), kLButton | kAlt), 0);
  EXPECT_TRUE(EditCalls().empty());

  // This asks the editor directly, without the mouse. The level is muted from the click above, so
  // the second toggle turns it on again.
  EXPECT_EQ(editor->controlModifierClicked(control(MAINCONTROLS::kDryKnob), kLButton | kAlt), 1);
  EXPECT_TRUE(program().GetData(kDryLevelEnable).ConvertToBool());
  EXPECT_EQ(std::string(static_cast<CTextEdit*>(control(30))->getText()), text(kDryLevel));
  EXPECT_EQ(control(MAINCONTROLS::kDryKnob)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpDryKnobEnabled));
}

TEST_F(MainPage, TheCrossoverAnswerFollowsTheFocus) {
  open();
  auto* link = static_cast<NR::INRVEditorLink*>(editor);
  EXPECT_FALSE(link->isDampingChangedByEditControl());
  CPoint const onRange = control(MAINCONTROLS::kCrossoverSlider)->getViewSize().getCenter();
  surface->mouseDown(onRange);
  bool answerOnOtherThread = false;
  // Asks from a second thread while the button is still held down. The thread is joined at once,
  // so its result can be read afterwards without a lock.
  std::thread([&] { answerOnOtherThread = link->isDampingChangedByEditControl(); }).join();
  EXPECT_TRUE(answerOnOtherThread);
  surface->mouseUp(onRange);
  EXPECT_FALSE(link->isDampingChangedByEditControl()) << "the range slider holds the focus while it is dragged";

  CPoint const onDisplay = control(MAINCONTROLS::kFrequencyDisplay)->getViewSize().getCenter();
  surface->mouseDown(onDisplay);
  surface->mouseUp(onDisplay);
  // The frequency display keeps the focus after the button is released, unlike the range slider,
  // so the answer stays true.
  EXPECT_TRUE(link->isDampingChangedByEditControl());

  // A text field takes the focus: no crossover control is edited.
  CPoint const onName = control(MAINCONTROLS::kPresetNameField)->getViewSize().getCenter();
  surface->mouseDown(onName);
  surface->mouseUp(onName);
  EXPECT_FALSE(link->isDampingChangedByEditControl());

  // The window is closed in the middle of a press, while the display still has the focus. The
  // answer must not stay true from a window that is gone.
  surface->mouseDown(onDisplay);
  close();
  EXPECT_FALSE(link->isDampingChangedByEditControl()) << "no window, no crossover edit";
}

// ---- refresh

std::string TextOf(CControl* c) { return c ? std::string(static_cast<CTextEdit*>(c)->getText()) : "<none>"; }

// Every control that shows a host parameter agrees with the program.
void ExpectControlsShowProgram(MainPage& t, NR::NRVEditor& editor, Quenvale::CPreset& p) {
  MAINCONTROLS const& m = editor.getMainControls();
  auto text = [&p](long tag) { return p.GetDisplayAndLabel(tag, ""); };
  struct SliderCase {
    int slot;
    long tag;
  } const sliders[] = {{0, 3}, {1, 9}, {2, 7}, {3, 8}, {4, 4}, {5, 15}, {6, 5}, {7, 6}};
  for (SliderCase const& s : sliders) {
    // The cast relies on slots 0 to 7 being label sliders, as the slot table states and the first
    // test checks.
    auto* slider = static_cast<Quenvale::GUI::CHorizontalLabelSlider*>(m[s.slot]);
    EXPECT_FLOAT_EQ(slider->getValue(), p.GetNormalized(s.tag)) << "slider " << s.tag;
    EXPECT_EQ(slider->getLabel(), text(s.tag)) << "slider " << s.tag;
  }
  struct KnobCase {
    int slot;
    long tag;
    // Slot of the text that shows this knob's value. It is listed and not calculated, since the
    // order differs: knob 12 has its text in slot 33 and knob 13 in slot 32.
    int textSlot;
  } const knobs[] = {{10, 0, 30},  {11, 1, 31},  {12, 20, 33}, {13, 19, 32}, {14, 17, 37},
                     {15, 18, 38}, {16, 16, 39}, {18, 12, 34}, {19, 11, 35}, {20, 10, 36}};
  for (KnobCase const& k : knobs) {
    EXPECT_FLOAT_EQ(m[k.slot]->getValue(), p.GetNormalized(k.tag)) << "knob " << k.tag;
    // Parameters 22 and 23 enable the dry and the wet level. With one of them off, the text must
    // say "muted" in place of the value.
    bool const muted = (k.tag == 0 && !p.GetData(22).ConvertToBool()) || (k.tag == 1 && !p.GetData(23).ConvertToBool());
    EXPECT_EQ(TextOf(m[k.textSlot]), muted ? std::string("muted") : text(k.tag)) << "value text of " << k.tag;
  }
  EXPECT_EQ(TextOf(m[40]), text(kQuality));
  EXPECT_EQ(TextOf(m[41]), text(kCrossLoMid));
  EXPECT_EQ(TextOf(m[42]), text(kCrossMidHi));
  EXPECT_FLOAT_EQ(m[MAINCONTROLS::kRoomTypeMenu]->getValue(), p.GetData(kRevType).ConvertToFloat());
  EXPECT_FLOAT_EQ(m[MAINCONTROLS::kRoomTypePicture]->getValue(), p.GetNormalized(kRevType));
  auto* range = static_cast<Quenvale::GUI::CHorizontalRangeSliderEx*>(m[MAINCONTROLS::kCrossoverSlider]);
  EXPECT_FLOAT_EQ(range->getValueTagged(13), p.GetNormalizedFromData(37, p.GetData(13)));
  EXPECT_FLOAT_EQ(range->getValueTagged(14), p.GetNormalizedFromData(38, p.GetData(14)));
  auto* freq = static_cast<Quenvale::GUI::CFreqDisplay*>(m[MAINCONTROLS::kFrequencyDisplay]);
  // The display's position is turned back into a frequency before comparing. The allowed error
  // grows with the value: 0.6 Hz at 300 Hz and 10 Hz at 5000 Hz.
  for (long tag : {13L, 14L})
    EXPECT_NEAR(freq->TranslateNormDispCoordToFreq(freq->getValueTagged(tag)), p.GetData(tag).ConvertToFloat(),
                p.GetData(tag).ConvertToFloat() * 2e-3f);
  for (long tag : {10L, 11L, 12L})
    EXPECT_NEAR(freq->TranslateNormToRatio(freq->getValueTagged(tag)), p.GetData(tag).ConvertToFloat(), 2e-3f);
  auto* reverb = static_cast<Quenvale::GUI::CReverbDisplay*>(m[MAINCONTROLS::kReverbDisplay]);
  EXPECT_NEAR(reverb->TranslateNormToTime(reverb->getValueTagged(kDecay)), p.GetData(kDecay).ConvertToFloat(), 2e-3f);
  auto* fader = static_cast<Quenvale::GUI::CMultiHandleFader*>(m[MAINCONTROLS::kCutFader]);
  // Both cuts are compared as positions on the fader's own scale, worked out here again from the
  // plain frequencies.
  for (long tag : {19L, 20L})
    EXPECT_NEAR(fader->getValueTagged(int(tag)),
                std::pow((p.GetData(tag).ConvertToFloat() - 15.f) / 19985.f, 1.f / 3.5f), 1e-4f);
  EXPECT_EQ(m[MAINCONTROLS::kDryKnob]->getBackground(),
            editor.getGlobalBitmap(p.GetNormalized(22) > 0.5f ? NR::NRVEditor::kBmpDryKnobEnabled
                                                              : NR::NRVEditor::kBmpDryKnobDisabled));
  EXPECT_EQ(m[MAINCONTROLS::kWetKnob]->getBackground(),
            editor.getGlobalBitmap(p.GetNormalized(23) > 0.5f ? NR::NRVEditor::kBmpWetKnobEnabled
                                                              : NR::NRVEditor::kBmpWetKnobDisabled));
  EXPECT_EQ(TextOf(m[MAINCONTROLS::kPresetNameField]), p.GetPresetName());
  (void)t;
}

TEST_F(MainPage, HostChangesOnAnotherThreadReachEveryControlAtTheNextIdle) {
  open();
  // Values away from the defaults, every host parameter, and a rename.
  std::thread host([this] {
    // Each parameter gets a value of its own, so a control wired to the wrong one is noticed: tag
    // 4 gets 0.33 and tag 5 gets 0.35. The crossovers are set apart at 0.3 and 0.7, which keeps
    // the two well separated.
    for (long tag = 0; tag < kNumHostParameters; ++tag) {
      float const v = tag == kCrossLoMid ? 0.3f : tag == kCrossMidHi ? 0.7f : 0.25f + 0.02f * float(tag);
      effect->setParameter(tag, v);
    }
    effect->setParameter(kDryLevelEnable, 0.f);
    effect->setProgramName(std::string("Renamed by the host"));
  });
  // The join comes first, so all host changes are made before the controls are examined. No idle
  // has run yet, so they still have to show the old state.
  host.join();

  EXPECT_NE(control(MAINCONTROLS::kDecaySlider)->getValue(), norm(kDecay)) << "nothing was touched on the host thread";
  EXPECT_FALSE(editor->isPresetDirty());

  // The idle runs on the test's thread, which acts as the window's, and brings over everything the
  // other thread changed.
  editor->idle();
  ExpectControlsShowProgram(*this, *editor, program());
  EXPECT_EQ(TextOf(control(30)), "muted");
  EXPECT_TRUE(editor->isPresetDirty());
  EXPECT_TRUE(editor->getCurrentPresetFile().empty());
}

TEST_F(MainPage, ChangesOnTheWindowsThreadShowAtOnce) {
  open();
  effect->setParameterAutomated(kEchoSize, 0.9f);
  // No idle runs between the change and the check, so the control must have been set within the
  // call itself.
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kEchoSizeKnob)->getValue(), 0.9f);
  EXPECT_EQ(TextOf(control(38)), text(kEchoSize));
  effect->setParameter(kWetLevelEnable, 0.f);
  EXPECT_EQ(TextOf(control(31)), "muted");
  EXPECT_EQ(control(MAINCONTROLS::kWetKnob)->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpWetKnobDisabled));
  EXPECT_TRUE(editor->isPresetDirty());
  effect->setParameter(kWetLevelEnable, 1.f);
  EXPECT_EQ(TextOf(control(31)), text(kWetLevel));

  // Tags no control shows still mark the program modified.
  editor->SetPresetDirty(false);
  // Calls the editor's link directly, so the effect plays no part. The flag was cleared just
  // before, so this call alone can have set it again.
  static_cast<NR::INRVEditorLink*>(editor)->setParameter(kIsLocked, 1.f);
  EXPECT_TRUE(editor->isPresetDirty());

  // A whole program change.
  effect->setProgram(3);
  ExpectControlsShowProgram(*this, *editor, program());
}

TEST_F(MainPage, AClosedWindowIgnoresRefreshesAndReopensFromTheProgram) {
  open();
  close();
  EXPECT_FALSE(editor->isPresetDirty());
  effect->setParameterAutomated(kDecay, 0.8f);
  // One change comes from the window's thread and one from another. With no window open, neither
  // may mark the preset as modified.
  std::thread([this] { effect->setParameter(kPredelay, 0.6f); }).join();
  EXPECT_FALSE(editor->isPresetDirty());
  open();
  // An idle would apply refreshes that were still waiting. The window was built from the current
  // program, so an old one would mark the preset modified without a new change.
  editor->idle();
  EXPECT_FALSE(editor->isPresetDirty()) << "what was pending before the opening is not applied again";
  ExpectControlsShowProgram(*this, *editor, program());
}

// ---- meters and welcome text

TEST_F(MainPage, MetersFollowTheSignalAndFallAt20dBPerSecond) {
  open();
  auto* input = static_cast<Quenvale::GUI::CVuMeterAnim*>(control(MAINCONTROLS::kInputMeter));
  auto* output = static_cast<Quenvale::GUI::CVuMeterAnim*>(control(MAINCONTROLS::kOutputMeter));
  std::vector<float> left(256), right(256), outL(256), outR(256);
  // Fills one block with a 441 Hz sine and processes it. One period is 100 samples, so the 256
  // samples hold more than two, and sample 25 reaches the full amplitude, which makes that the
  // block's peak.
  auto play = [&](float amplitude) {
    for (std::size_t i = 0; i < left.size(); ++i)
      left[i] = right[i] = amplitude * std::sin(6.2831853f * 441.f * float(i) / 44100.f);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    effect->processReplacing(in, out, 256);
  };
  play(0.5f);
  advance(80);
  EXPECT_NEAR(input->getShownValue(), 0.5f, 0.01f);
  EXPECT_NEAR(output->getShownValue(), 0.5f, 0.01f);  // no engine yet: the input passes through

  // Silence: 20 dB per second down, one second is a tenth of the level.
  float const start = input->getShownValue();
  // A silent block is processed before each move of the clock, so new peaks of zero arrive while
  // the meter falls. Twelve steps of 80 ms make the 960 ms counted below.
  for (int i = 0; i < 12; ++i) {
    play(0.f);
    advance(80);
  }
  // 960 ms after the last peak: 19.2 dB below it.
  EXPECT_NEAR(20.f * std::log10(input->getShownValue() / start), -19.2f, 0.5f);

  // A level above the falling one shows at once.
  play(0.25f);
  advance(80);
  // The meter had fallen to about 0.055, which is 0.5 lowered by 19.2 dB, so 0.25 is a rise and
  // must show without any delay.
  EXPECT_NEAR(input->getShownValue(), 0.25f, 0.01f);

  // With the setup page shown the peaks are still taken, no meter moves.
  editor->valueChanged(editor->getGlobalControls()[NR::GLOBALCONTROLS::kSetupPageButton]);
  float const shown = input->getShownValue();
  // Louder than the level shown, so a meter that was still being updated would jump up.
  play(0.9f);
  advance(80);
  EXPECT_FLOAT_EQ(input->getShownValue(), shown);
  // If the peak were left untaken, the meters could show an old level when the main page comes
  // back.
  EXPECT_FALSE(effect->isNewVuAvailable()) << "the peak was taken";
}

TEST_F(MainPage, TheWelcomeTextLeavesAfterThreeSeconds) {
  open();
  auto* panel = editor->GetInfoPanel();
  ASSERT_NE(panel, nullptr);
  advance(100);
  EXPECT_EQ(panel->GetLine(0), "Welcome to");
  EXPECT_EQ(panel->GetLine(2), "Quenvale");
  EXPECT_EQ(panel->GetLine(4), "R e v e r b !");
  EXPECT_TRUE(editor->isWelcomeActive());

  // While it runs the pointer changes nothing.
  surface->mouseMoved(control(MAINCONTROLS::kDryKnob)->getViewSize().getCenter());
  // No control lies at this point, so without the welcome text the panel would be cleared.
  surface->mouseMoved(CPoint(5, 460));
  EXPECT_EQ(panel->GetLine(0), "Welcome to");

  // The clock now stands at 2900 ms, just short of the three seconds. The next 200 ms pass the
  // limit.
  advance(2800);
  EXPECT_TRUE(editor->isWelcomeActive());
  advance(200);
  EXPECT_FALSE(editor->isWelcomeActive());
  EXPECT_EQ(panel->GetLine(0), "Welcome to") << "the text stays until the pointer moves";
  surface->mouseMoved(control(MAINCONTROLS::kDryKnob)->getViewSize().getCenter());
  EXPECT_EQ(panel->GetLine(1), program().GetName(kDryLevel));

  // Once per editor: a new window shows no welcome text.
  close();
  open();
  advance(200);
  EXPECT_EQ(editor->GetInfoPanel()->GetLine(0), "");
}

// ---- info panel

class InfoPanel : public MainPage {
 protected:
  void SetUp() override {
    open();
    // While the welcome text runs the panel ignores the pointer, so the hover tests could not work
    // before this.
    advance(3200);  // past the welcome text
    panel = editor->GetInfoPanel();
    ASSERT_NE(panel, nullptr);
  }
  // Moves the pointer to the middle of a control without pressing a button.
  void hover(std::size_t slot) { surface->mouseMoved(control(slot)->getViewSize().getCenter()); }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int i = 0; i < 6; ++i) out.push_back(panel->GetLine(i));
    return out;
  }
  CInfoDisplay* panel = nullptr;
};

TEST_F(InfoPanel, FollowsThePointer) {
  using L = std::vector<std::string>;
  hover(MAINCONTROLS::kDryKnob);
  EXPECT_EQ(lines(), (L{"", program().GetName(0), "", text(0, " "), "", "alt-click to mute"}));

  hover(MAINCONTROLS::kReverbDisplay);  // the default program: decay 1.8 s, ratios 1, 1, 0.6
  // Each time is the decay multiplied by its ratio: 1.8 * 1 for low and mid, and 1.8 * 0.6 = 1.08
  // for high.
  EXPECT_EQ(lines(), (L{" Low Reverb Time", " 1.80 s", " Mid Reverb Time", " 1.80 s", " High Reverb Time", " 1.08 s"}));

  hover(MAINCONTROLS::kInputMeter);
  EXPECT_EQ(lines(), (L{"Left VU:", "Input Signal", "", "Right VU:", "Output Signal", ""}));

  // Onto the cut fader: the text stays (the exit from the meter clears first).
  hover(MAINCONTROLS::kCutFader);
  EXPECT_EQ(lines(), L(6, ""));
  hover(MAINCONTROLS::kDecaySlider);
  hover(MAINCONTROLS::kCutFader);
  EXPECT_EQ(lines(), L(6, "")) << "leaving the slider cleared, the fader writes nothing";

  hover(MAINCONTROLS::kNextPresetButton);
  EXPECT_EQ(panel->GetLine(2), "Next Preset");
  hover(MAINCONTROLS::kCrossoverSlider);
  // Each crossover takes three lines: name, value, blank.
  EXPECT_EQ(lines(), (L{program().GetName(13), text(13, " "), "", program().GetName(14), text(14, " "), ""}));
  hover(MAINCONTROLS::kFrequencyDisplay);
  EXPECT_EQ(panel->GetLine(0), "  Crossover");
  EXPECT_EQ(panel->GetLine(3), "Ratio");
  EXPECT_EQ(panel->GetLine(4), "   Low   Mid   High");

  surface->mouseMoved(CPoint(5, 460));  // no control there
  EXPECT_EQ(lines(), L(6, ""));
}

TEST_F(InfoPanel, ShowsAMutedLevelAndANewValue) {
  effect->setParameter(kDryLevelEnable, 0.f);
  hover(MAINCONTROLS::kDryKnob);
  EXPECT_EQ(panel->GetLine(1), program().GetName(0) + " [muted]");
  // A muted level still shows its stored value here, while the text under the knob says "muted".
  EXPECT_EQ(panel->GetLine(3), text(0, " "));
  EXPECT_EQ(panel->GetLine(5), "alt-click to unmute");

  // A change of the control writes its new value.
  hover(MAINCONTROLS::kEchoSizeKnob);
  // The pointer stays on the knob, so the panel is showing this parameter. The change is reported
  // by the next line, not by a mouse move.
  control(MAINCONTROLS::kEchoSizeKnob)->setValue(0.1f);
  editor->valueChanged(control(MAINCONTROLS::kEchoSizeKnob));
  EXPECT_EQ(panel->GetLine(3), text(kEchoSize, " "));
}

TEST(InfoDisplay, LinesAreCutAtCharactersAndKeptWhenUnchanged) {
  VSTGUI::HeadlessPlatform platform;
  VSTGUI::ScopedPlatform guard(&platform);
  // Gives the panel 6 lines of at most 25 bytes, the two limits the checks below run against.
  Quenvale::GUI::INITINFODISPLAY const init = {6, 25, 2, 11, MakeCColor(0, 0, 0, 255), kNormalFontSmall, 0};
  auto* panel = new CInfoDisplay(init, CRect(0, 0, 110, 90), nullptr, 159, nullptr);
  EXPECT_TRUE(panel->isCleared());
  // The redraw mark is cleared first, so the next check sees just what Clear does to an empty
  // panel.
  panel->setDirty(false);
  panel->Clear();
  EXPECT_FALSE(panel->isDirty()) << "a clear panel asks for no redraw";

  panel->SetLine(0, std::string(30, 'a'), kLeftText);
  EXPECT_EQ(panel->GetLine(0), std::string(25, 'a'));
  EXPECT_TRUE(panel->isDirty());
  panel->SetLine(0, std::string(25, 'a'), kRightText);
  // The first text was cut to 25 letters, so this one equals what is stored. The line counts as
  // unchanged and the new alignment is not taken.
  EXPECT_EQ(panel->getAlign(0), kLeftText) << "the same text keeps its alignment";

  // 24 ASCII characters and a two-byte one: the cut never splits it.
  std::string const accented = std::string(24, 'b') + "\xC3\xA9" + "c";
  panel->SetLine(1, accented, kCenterText);
  // The two-byte character would fill bytes 25 and 26, one past the limit, so it is left out whole
  // and 24 bytes remain.
  EXPECT_EQ(panel->GetLine(1), std::string(24, 'b'));

  panel->SetLine(-1, "x", kCenterText);
  // Lines run from 0 to 5, so -1 and 6 lie just outside. Writing there is ignored and reading
  // gives an empty text.
  panel->SetLine(6, "x", kCenterText);
  EXPECT_EQ(panel->GetLine(6), "");
  EXPECT_EQ(panel->GetLine(-1), "");
  panel->Clear();
  EXPECT_TRUE(panel->isCleared());
  EXPECT_EQ(panel->GetLine(0), "");
  // The panel was never added to a container, so the reference from its creation is dropped here.
  panel->forget();
}

// ---- mouse wheel

TEST(WheelSteps, StepAsTheTableGives) {
  struct Case {
    long tag;
    // A plain value and not a normalized one. The levels, tags 0 and 1, are linear factors, which
    // the cases write in decibels.
    float from;
    bool coarse, up;
    float to;
  };
  // Turns decibels into a linear factor: -20 dB gives 0.1.
  auto dB = [](float d) { return std::pow(10.f, d / 20.f); };
  // A step goes to the next mark of a grid and does not add a fixed amount: -3.37 dB goes up to
  // -3.00 or down to -3.50. The grid changes with the value and the direction, so a decay of 2.00
  // goes down to 1.90, but 1.90 goes down to 1.85.
  Case const cases[] = {
      {0, dB(-3.37f), true, true, dB(-3.00f)},   {0, dB(-3.37f), true, false, dB(-3.50f)},
      {1, dB(-3.37f), false, true, dB(-3.36f)},  {1, dB(-10.2f), true, true, dB(-10.f)},
      {1, dB(-10.2f), false, false, dB(-10.5f)}, {0, dB(-20.f), true, false, dB(-25.f)},
      {0, dB(-20.f), false, true, dB(-19.f)},    {3, 2.00f, true, true, 2.10f},
      {3, 2.00f, true, false, 1.90f},            {3, 1.90f, true, false, 1.85f},
      {3, 12.f, true, true, 13.f},               {3, 0.4f, true, true, 0.42f},
      {3, 2.00f, false, true, 2.05f},            {20, 12000.f, true, true, 12500.f},
      {20, 12000.f, false, true, 12050.f},       {19, 120.f, true, false, 110.f},
      {13, 300.f, false, true, 305.f},           {4, 29.6f, true, true, 32.f},
      {4, 29.6f, false, true, 29.7f},            {9, 120.f, true, true, 150.f},
      {9, 7.f, true, false, 6.f},                {12, 0.6f, true, true, 0.65f},
      {10, 1.3f, false, false, 1.28f},           {18, 40.f, true, true, 50.f},
      {5, 40.f, true, false, 35.f},              {16, 40.f, false, true, 41.f},
  };
  for (Case const& c : cases) {
    float got = 0.f;
    // The result counts only if the step was accepted, so a refused tag ends the test before the
    // comparison.
    ASSERT_TRUE(Quenvale::NRV_Reverb::WheelSteps::Step(c.tag, c.from, c.coarse, c.up, &got));
    EXPECT_NEAR(got, c.to, std::fabs(c.to) * 1e-4f) << "tag " << c.tag << " from " << c.from << (c.coarse ? " coarse" : " fine")
                                                   << (c.up ? " up" : " down");
  }
  float unused;
  // Tags 21 and 2 have no steps, so the function answers false and a caller must not use the
  // value.
  EXPECT_FALSE(Quenvale::NRV_Reverb::WheelSteps::Step(21, 1.f, true, true, &unused));
  EXPECT_FALSE(Quenvale::NRV_Reverb::WheelSteps::Step(2, 1.f, true, true, &unused));
}

TEST_F(MainPage, TheWheelStepsTheParameterUnderThePointer) {
  open();
  CPoint const highCut = control(MAINCONTROLS::kHighCutKnob)->getViewSize().getCenter();
  setPlain(kHiCut, 12000.f);
  EXPECT_TRUE(surface->wheel(highCut, 1.f));
  EXPECT_NEAR(plain(kHiCut), 12500.f, 1.f);
  EXPECT_FLOAT_EQ(control(MAINCONTROLS::kHighCutKnob)->getValue(), norm(kHiCut));
  // The knob's value text has to follow too, and without an idle in between.
  EXPECT_EQ(TextOf(control(33)), text(kHiCut));
  setPlain(kHiCut, 12000.f);
  // The value was put back to 12000, so the fine step starts where the coarse one did and the two
  // can be compared.
  EXPECT_TRUE(surface->wheel(highCut, 1.f, kShift));
  EXPECT_NEAR(plain(kHiCut), 12050.f, 1.f) << "Shift: fine";
  EXPECT_TRUE(surface->wheel(highCut, 0.f, kShift));
  EXPECT_NEAR(plain(kHiCut), 12000.f, 1.f) << "distance 0 steps down";

  // With the flip preference on, Shift gives the coarse step.
  SetIntPreference(QP::kPreferenceFlipShift, 1);
  // The preference takes effect while the window is open; the editor is not reopened.
  ASSERT_TRUE(editor->isFlipShift());
  CPoint const decay = static_cast<Quenvale::GUI::CHorizontalSliderEx*>(control(MAINCONTROLS::kDecaySlider))
                           ->getHandlePosition()
                           .getCenter();
  setPlain(kDecay, 2.f);
  EXPECT_TRUE(surface->wheel(decay, 1.f, kShift));
  EXPECT_NEAR(plain(kDecay), 2.1f, 1e-3f);
  // Without Shift the step is now the fine one, and it starts from the 2.1 reached just before:
  // 2.1 goes to 2.15.
  EXPECT_TRUE(surface->wheel(decay, 1.f));
  EXPECT_NEAR(plain(kDecay), 2.15f, 1e-3f);
  SetIntPreference(QP::kPreferenceFlipShift, 0);

  // At the end of the range the end value is set again.
  setPlain(kHiCut, 20000.f);
  EXPECT_TRUE(surface->wheel(highCut, 1.f));
  // The wheel still counts as handled at the end of the range, though the value cannot rise
  // further.
  EXPECT_NEAR(plain(kHiCut), 20000.f, 1.f);

  // Controls the wheel leaves alone.
  Host::reset();
  for (std::size_t slot : {std::size_t(MAINCONTROLS::kRoomTypeMenu), std::size_t(MAINCONTROLS::kQualityButton),
                           std::size_t(MAINCONTROLS::kBitDepthButton), std::size_t(MAINCONTROLS::kFrequencyDisplay),
                           std::size_t(MAINCONTROLS::kReverbDisplay), std::size_t(MAINCONTROLS::kCrossoverSlider),
                           std::size_t(32)}) {
    // False means that nobody used the wheel there. Slot 32 in the list is one of the value texts.
    EXPECT_FALSE(surface->wheel(control(slot)->getViewSize().getCenter(), 1.f)) << "slot " << slot;
  }
  EXPECT_TRUE(EditCalls().empty());
}

TEST_F(MainPage, AWheelStepKeepsTheInfoPanelsText) {
  open();
  advance(3200);
  CPoint const knob = control(MAINCONTROLS::kEchoSizeKnob)->getViewSize().getCenter();
  // The pointer has to enter the knob first, as this is what fills the panel with its text.
  surface->mouseMoved(knob);
  std::string const before = editor->GetInfoPanel()->GetLine(3);
  EXPECT_TRUE(surface->wheel(knob, 1.f));
  EXPECT_EQ(editor->GetInfoPanel()->GetLine(3), before);
  EXPECT_EQ(TextOf(control(38)), text(kEchoSize));
}

}  // namespace
