// The setup page as each deliverable builds it: its controls, their order,
// their starting states from the preferences, and what the rendered page
// shows. Built twice: as the VST deliverable's editor and, with
// QV_TEST_AU_FORM, as the Audio Unit deliverable's.
#include <boost/filesystem/operations.hpp>

#include "AU/QVRAUViewHandle.h"
#include "EditorTestSupport.h"
#include "LabelsAndButtons.h"

namespace {

using namespace VSTGUI;
using namespace Quenvale::NRV_Reverb;
namespace P = Quenvale::Persistence;
using edtest::EditorFixture;
using edtest::SetIntPreference;

#ifdef QV_TEST_AU_FORM
constexpr bool kAudioUnit = true;
#else
constexpr bool kAudioUnit = false;
#endif

using SetupPage = EditorFixture;

TEST_F(SetupPage, ControlsAndTheirOrderOnThePage) {
  EXPECT_EQ(kAudioUnit ? EditorDeliverable::kAudioUnit : EditorDeliverable::kVST, GetEditorDeliverable());
  ASSERT_TRUE(Open());
  SETUPCONTROLS const& s = editor()->getSetupControls();
  EXPECT_EQ(kAudioUnit ? 11u : 12u, s.Count());
  EXPECT_EQ(kAudioUnit, s[SETUPCONTROLS::kNoticeLabel] == nullptr);

  // Tags in the order the page lists them, the page buttons last.
  std::vector<long> tags;
  CViewContainer* page = editor()->getSetupPage();
  for (int i = 0; i < page->getNbViews(); ++i) tags.push_back(static_cast<CControl*>(page->getView(i))->getTag());
  std::vector<long> expected = {161, 175, 161, 180, 176, 177, 178, 179, 181, 182};
  if (!kAudioUnit) expected.push_back(161);  // the notice, between keep-bit-depth and the link
  for (long t : {183, 143, 142}) expected.push_back(t);
  EXPECT_EQ(expected, tags);

  // The main page lists the page buttons too: main first, then setup.
  CViewContainer* main = editor()->getMainPage();
  ASSERT_EQ(2, main->getNbViews());
  EXPECT_EQ(143, static_cast<CControl*>(main->getView(0))->getTag());
  EXPECT_EQ(142, static_cast<CControl*>(main->getView(1))->getTag());

  auto* version = dynamic_cast<Quenvale::GUI::CLabel*>(s[SETUPCONTROLS::kVersionLabel]);
  ASSERT_NE(nullptr, version);
  EXPECT_EQ("Version: " QV_TEST_VERSION, version->getLabel());
  EXPECT_FALSE(version->getMouseEnabled());
  EXPECT_EQ(kRightText, version->getHoriAlign());
  EXPECT_EQ(kBlackCColor, version->getFontColor());
  auto* folder = dynamic_cast<Quenvale::GUI::CLabel*>(s[SETUPCONTROLS::kUserFolderLabel]);
  ASSERT_NE(nullptr, folder);
  EXPECT_EQ(kWhiteCColor, folder->getFontColor());
  EXPECT_EQ(kLeftText, folder->getHoriAlign());
  EXPECT_EQ(CPoint(169, 351), folder->getBackOffset());
  Close();
}

TEST_F(SetupPage, UserFolderLabelShowsThePreference) {
  boost::filesystem::path const folder = edtest::gFolders.path() + "/User Presets \xC3\xA9";
  boost::filesystem::create_directories(folder);
  ASSERT_TRUE(P::CPreference::Instance().SetPreference(P::kPreferenceUserPath, &folder));
  ASSERT_TRUE(Open());
  auto* label = dynamic_cast<Quenvale::GUI::CLabel*>(editor()->getSetupControls()[SETUPCONTROLS::kUserFolderLabel]);
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(folder.string(), label->getLabel());
  EXPECT_EQ(folder, editor()->getUserFolder());
  EXPECT_EQ(folder, editor()->getLastLoadFolder());
  Close();
}

TEST_F(SetupPage, SwitchesStartFromThePreferences) {
  struct Case {
    int wheel, meters, flip, dryWet, bitDepth;
  };
  for (Case c : {Case{1, 1, 0, 0, 0}, Case{0, 0, 1, 1, 1}, Case{5, 0, 3, 0, 9}}) {
    SetIntPreference(P::kPreferenceMouseWheelEnable, c.wheel);
    SetIntPreference(P::kPreferenceLevelMeterEnable, c.meters);
    SetIntPreference(P::kPreferenceFlipShift, c.flip);
    SetIntPreference(P::kPreferenceIgnoreDryWet, c.dryWet);
    SetIntPreference(P::kPreferenceIgnoreBitDepth, c.bitDepth);
    ASSERT_TRUE(Open());
    SETUPCONTROLS const& s = editor()->getSetupControls();
    EXPECT_EQ(c.wheel != 0, s[SETUPCONTROLS::kMouseWheelSwitch]->getValue() == 1.f);
    EXPECT_EQ(c.meters != 0, s[SETUPCONTROLS::kLevelMeterSwitch]->getValue() == 1.f);
    EXPECT_EQ(c.flip != 0, s[SETUPCONTROLS::kShiftFlipSwitch]->getValue() == 1.f);
    EXPECT_EQ(c.dryWet != 0, s[SETUPCONTROLS::kKeepDryWetSwitch]->getValue() == 1.f);
    EXPECT_EQ(c.bitDepth != 0, s[SETUPCONTROLS::kKeepBitDepthSwitch]->getValue() == 1.f);
    Close();
  }
}

TEST_F(SetupPage, KnobModeRadioButtons) {
  struct Case {
    int knobMode;
    bool circularOn;
  };
  for (Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{7, false}}) {
    SetIntPreference(P::kPreferenceKnobMode, c.knobMode);
    ASSERT_TRUE(Open());
    CControl* circular = editor()->getSetupControls()[SETUPCONTROLS::kCircularKnobRadio];
    CControl* linear = editor()->getSetupControls()[SETUPCONTROLS::kLinearKnobRadio];
    EXPECT_EQ(c.circularOn ? 1.f : 0.f, circular->getValue()) << c.knobMode;
    EXPECT_EQ(c.circularOn ? 0.f : 1.f, linear->getValue()) << c.knobMode;
    // The selected one cannot be clicked again.
    EXPECT_EQ(!c.circularOn, circular->getMouseEnabled()) << c.knobMode;
    EXPECT_EQ(c.circularOn, linear->getMouseEnabled()) << c.knobMode;
    Close();
  }
}

TEST_F(SetupPage, RenderedPageShowsSwitchesVersionAndNotice) {
  SetIntPreference(P::kPreferenceIgnoreDryWet, 1);
  SetIntPreference(P::kPreferenceIgnoreBitDepth, 0);
  ASSERT_TRUE(Open());
  editor()->ClosePage();
  editor()->OpenPage(kPageSetup);
  // A switch that is on shows the accent; one that is off stays dark.
  auto const on = Pixel(249, 298), off = Pixel(415, 298);
  EXPECT_GT(on.r, 150);
  EXPECT_LT(on.b, 120);
  EXPECT_LT(off.r, 90);
  // Clicking the off switch turns it on, and the page shows it.
  Surface()->mouseDown(CPoint(420, 303));
  Surface()->mouseUp(CPoint(420, 303));
  EXPECT_EQ(1.f, editor()->getSetupControls()[SETUPCONTROLS::kKeepBitDepthSwitch]->getValue());
  auto const clicked = Pixel(415, 298);
  EXPECT_EQ(on.r, clicked.r);
  EXPECT_EQ(on.g, clicked.g);
  // The version text is printed dark on the light card, right-aligned.
  EXPECT_GT(DarkPixels(480, 111, 563, 126, 110), 40);
  // The notice line only in the VST deliverable.
  int const notice = DarkPixels(556, 446, 756, 460, 110);
  if (kAudioUnit)
    EXPECT_EQ(0, notice);
  else
    EXPECT_GT(notice, 80);
  Close();
}

#ifdef QV_TEST_AU_FORM
TEST_F(SetupPage, TheAudioUnitEditorOpensIntoItsViewOnlyWithTheViewHandle) {
  struct Case {
    bool withHandle;
    std::int32_t type;
    PlatformType expected;
  };
  for (Case c : {Case{false, 0, kDefaultNative}, Case{true, kQVRAUViewPlatformType, kNSView},
                 Case{true, 3, kDefaultNative}, Case{true, 0, kDefaultNative}}) {
    QVRAUViewHandle handle{c.type, nullptr};
    effect->getAeffect()->user = c.withHandle ? &handle : nullptr;
    platform.types.clear();
    ASSERT_TRUE(Open());
    Close();
    effect->getAeffect()->user = nullptr;
    ASSERT_EQ(1u, platform.types.size());
    EXPECT_EQ(c.expected, platform.types[0]) << c.type;
  }
}
#endif

}  // namespace
