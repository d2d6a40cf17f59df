// The editor's controls and pages: SetupControls makes every control into its
// table slot, SetupViewContainer makes the two pages and lists the controls
// on them. The setup page and the page buttons are made here; the main
// page's controls join MakeMainControls and AddMainControls.
#include <new>

#include "CBoostPathHelper.h"
#include "ImageIds.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "NRVEditorSetupPageLayout.h"
#include "QVRMessage.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using namespace Quenvale::GUI;
namespace Pref = Quenvale::Persistence;

namespace {

// Builds the editor's controls in one pass and then arranges them on two pages. SetupControls has
// to succeed before SetupViewContainer runs, since the latter only reads the slots that the former
// filled. Main page values come from the program under the parameter lock, setup page values from
// stored preferences and editor members. The images loaded for the pass are released at its end,
// while the global bitmaps live in the editor and have to be loaded beforehand. When memory runs
// out, the controls are deleted and the caller gets false.
template <class T>
T* Store(CControl*& slot, T* control) {
  slot = control;
  return control;
}

}  // namespace

// The order must match the ControlBitmaps index constants, because entry i is loaded into
// images[i]. Two swapped entries would still compile and give two controls each other's picture.
int const NRVEditor::ControlBitmaps::kIds[kCount] = {
    Images::kSliderHandle,       Images::kRatioKnobStrip,      Images::kKnobHandle,
    Images::kInputMeterStrip,    Images::kOutputMeterStrip,    Images::kLowCrossoverHandle,
    Images::kHighCrossoverHandle, Images::kQualityButton,      Images::kCutHandle,
    Images::kPrevRoomTypeButton, Images::kNextRoomTypeButton,  Images::kPrevPresetButton,
    Images::kNextPresetButton,   Images::kRoomTypePictures,    Images::kUserFolderButton,
    Images::kOnOffSwitch,        Images::kRadioButton,         Images::kCutRollOffMarks,
    Images::kLinkImage,
};

// VSTGUI bitmaps are reference counted, so the deleter calls forget instead of delete. Destroying
// this set gives up only its own reference; a bitmap that a control has also retained stays alive.
NRVEditor::ControlBitmaps::ControlBitmaps() {
  for (int i = 0; i < kCount; ++i)
    images[i] = std::shared_ptr<CBitmap>(new CBitmap(CResourceDescription(kIds[i])),
                                         [](CBitmap* b) { b->forget(); });
}

// Returns false without touching a slot when there is no effect or no current program. Otherwise
// the main, setup and page button controls are made in that order.
bool NRVEditor::SetupControls() {
  NRV_vst* fx = getNRVEffect();
  if (!fx || !fx->GetCurrentProgram()) return false;
  try {
    ControlBitmaps const images;
    {
      // The inner braces end the lock before the setup controls are made, so preference reads do
      // not hold up the parameters. The program is fetched again because the check above ran
      // without the lock.
      NRV_vst::CParameterLock lock(*fx);
      if (Quenvale::CPreset* program = fx->GetCurrentProgram()) MakeMainControls(*program, images);
    }
    MakeSetupControls(images);
    MakeGlobalControls();
  } catch (std::bad_alloc const&) {
    // Store has already put each finished control in its slot, so a half-built set can be found
    // and removed here.
    DeleteControls();
    return false;
  }
  return true;
}

// Views added later are drawn over earlier ones and are offered the mouse first, so changing this
// order changes which of two overlapping controls reacts.
void NRVEditor::AddMainControls(CViewContainer* page) {
  // Stacking order of the main page: slots 0 to 16, 18 to 42, then 44, 43,
  // 45, 48, 46, 17 and 47 (null slots are skipped by addView).
  for (std::size_t i = 0; i <= 16; ++i) page->addView(mainControls[i]);
  for (std::size_t i = 18; i <= 42; ++i) page->addView(mainControls[i]);
  for (std::size_t i : {44, 43, 45, 48, 46, 17, 47}) page->addView(mainControls[i]);
}

// The control must really be a CLabel, as the cast is unchecked; the callers here pass one they
// have just made. All labels share one tag and ignore the mouse, so they cannot be told apart by
// tag.
void NRVEditor::SetupLabel(CControl* control, CColor const& fontColor, CHoriTxtAlign align) {
  auto* label = static_cast<CLabel*>(control);
  label->setTag(kTagLabel);
  label->setMouseEnabled(false);
  label->setFontColor(fontColor);
  label->setBackColor(kBlackCColor);
  label->setBackOffset(label->getViewSize().getTopLeft());
  label->setBackground(globalBitmaps[kBmpSetupBackground]);
  label->setFont(kNormalFontSmall);
  label->setHoriAlign(align);
}

void NRVEditor::MakeSetupControls(ControlBitmaps const& images) {
  SETUPCONTROLS& s = setupControls;
  CPoint origin(0, 0);

  // This text stays on the label unless the call below replaces it, so a failed read shows as a
  // message instead of an empty label.
  std::string version = "Could not read Version Information";
  Pref::GetVersionFromResource(version);
  SetupLabel(Store(s[SETUPCONTROLS::kVersionLabel], new CLabel(SetupPageLayout::kVersionLabel, version)),
             kBlackCColor, kRightText);

  Store(s[SETUPCONTROLS::kUserFolderButton],
        new CMouseUpButton(SetupPageLayout::kUserFolderButton, this, kTagUserFolderButton,
                           SetupPageLayout::kUserFolderButtonFrameHeight,
                           images[ControlBitmaps::kUserFolderButton], origin));

  std::string folderText;
  boost::filesystem::path folder;
  // Without a stored folder the text stays empty, but the label is still made, so its slot is
  // filled either way.
  if (ReadPreference(Pref::kPreferenceUserPath, &folder)) folderText = CBoostPathHelper::getUTF8String(folder);
  SetupLabel(Store(s[SETUPCONTROLS::kUserFolderLabel], new CLabel(SetupPageLayout::kUserFolderLabel, folderText)),
             kWhiteCColor, kLeftText);

  CBitmap* const onOff = images[ControlBitmaps::kOnOffSwitch];
  // Each switch's tag and state, in the order of the layout's switches.
  struct SwitchState {
    long tag;
    bool on;
  };
  // Entry i belongs to the layout's switch i. The assertion below compares only the counts, so a
  // changed order would go unnoticed and give a switch another one's tag and state. The
  // preferences read here default to 0, which shows as off.
  SwitchState const states[] = {
      {kTagShiftFlipSwitch, flipShift},
      {kTagMouseWheelSwitch, ReadIntPreference(Pref::kPreferenceMouseWheelEnable, 0) != 0},
      {kTagLevelMeterSwitch, levelMeterEnabled},
      {kTagKeepDryWetSwitch, ReadIntPreference(Pref::kPreferenceIgnoreDryWet, 0) != 0},
      {kTagKeepBitDepthSwitch, ReadIntPreference(Pref::kPreferenceIgnoreBitDepth, 0) != 0},
  };
  static_assert(sizeof states / sizeof states[0] == sizeof SetupPageLayout::kSwitches / sizeof SetupPageLayout::kSwitches[0],
                "one state per switch");
  for (std::size_t i = 0; i < sizeof states / sizeof states[0]; ++i) {
    SetupPageLayout::SwitchPlace const& place = SetupPageLayout::kSwitches[i];
    Store(s[place.slot], new COnOffButtonEx(place.size, this, states[i].tag, onOff))->setValue(states[i].on ? 1.f : 0.f);
  }

  // Only the VST build shows this notice; in other builds its slot is not filled here.
  if (GetEditorDeliverable() == EditorDeliverable::kVST)
    SetupLabel(Store(s[SETUPCONTROLS::kNoticeLabel],
                     new CLabel(SetupPageLayout::kNoticeLabel, "VST PlugIn Technology by Steinberg")),
               kBlackCColor, kLeftText);

  CBitmap* const radio = images[ControlBitmaps::kRadioButton];
  Store(s[SETUPCONTROLS::kCircularKnobRadio],
        new COnOffButtonEx(SetupPageLayout::kCircularKnobRadio, this, kTagCircularKnobRadio, radio));
  Store(s[SETUPCONTROLS::kLinearKnobRadio],
        new COnOffButtonEx(SetupPageLayout::kLinearKnobRadio, this, kTagLinearKnobRadio, radio));

  Store(s[SETUPCONTROLS::kLinkControl], new CURLControl(SetupPageLayout::kLinkControl, this, kTagLinkControl,
                                                        SetupPageLayout::kLinkHoverOffset,
                                                        images[ControlBitmaps::kLinkImage], origin));

  // Runs once both radio buttons exist, since they are made without a value and get their state
  // from the knob mode.
  SetKnobModeButtons();
}

// Keeps exactly one button lit. The lit one ignores the mouse, so clicking it cannot switch it off
// and leave no mode chosen. A mode other than circular counts as linear, and a button that does
// not exist is passed over.
void NRVEditor::SetKnobModeButtons() {
  CControl* circular = setupControls[SETUPCONTROLS::kCircularKnobRadio];
  CControl* linear = setupControls[SETUPCONTROLS::kLinearKnobRadio];
  bool const circularMode = getKnobMode() == kCircularMode;
  if (circular) {
    circular->setValue(circularMode ? 1.f : 0.f);
    circular->setMouseEnabled(!circularMode);
  }
  if (linear) {
    linear->setValue(circularMode ? 0.f : 1.f);
    linear->setMouseEnabled(circularMode);
  }
}

void NRVEditor::MakeGlobalControls() {
  CPoint origin(0, 0);
  CBitmap* const mainImage = globalBitmaps[kBmpMainPageButton];
  CBitmap* const setupImage = globalBitmaps[kBmpSetupPageButton];
  // The frame height is half the image, which holds two frames; without an image it becomes 0.
  Store(globalControls[GLOBALCONTROLS::kMainPageButton],
        new CMouseUpButton(SetupPageLayout::kMainPageButton, this, kTagMainPageButton,
                           mainImage ? mainImage->getHeight() / 2 : 0, mainImage, origin));
  Store(globalControls[GLOBALCONTROLS::kSetupPageButton],
        new CMouseUpButton(SetupPageLayout::kSetupPageButton, this, kTagSetupPageButton,
                           setupImage ? setupImage->getHeight() / 2 : 0, setupImage, origin));
}

bool NRVEditor::SetupViewContainer() {
  CRect size;
  if (frame) frame->getSize(&size);

  // The pages are created here but not attached to the frame, so showing one is a separate step.
  mainPage = new CViewContainer(size, frame, globalBitmaps[kBmpMainBackground]);
  AddMainControls(mainPage);
  mainPage->addView(globalControls[GLOBALCONTROLS::kMainPageButton]);
  mainPage->addView(globalControls[GLOBALCONTROLS::kSetupPageButton]);

  setupPage = new CViewContainer(size, frame, globalBitmaps[kBmpSetupBackground]);
  SETUPCONTROLS const& s = setupControls;
  // This list sets the stacking order on the setup page and is independent of the slot numbers, so
  // a new setup control has to be added here to appear.
  for (SETUPCONTROLS::Slot slot :
       {SETUPCONTROLS::kVersionLabel, SETUPCONTROLS::kUserFolderButton, SETUPCONTROLS::kUserFolderLabel,
        SETUPCONTROLS::kShiftFlipSwitch, SETUPCONTROLS::kMouseWheelSwitch, SETUPCONTROLS::kLevelMeterSwitch,
        SETUPCONTROLS::kCircularKnobRadio, SETUPCONTROLS::kLinearKnobRadio, SETUPCONTROLS::kKeepDryWetSwitch,
        SETUPCONTROLS::kKeepBitDepthSwitch, SETUPCONTROLS::kNoticeLabel, SETUPCONTROLS::kLinkControl})
    setupPage->addView(s[slot]);
  // The same two button objects go on both pages, so a state set on one of them is seen on either
  // page.
  setupPage->addView(globalControls[GLOBALCONTROLS::kMainPageButton]);
  setupPage->addView(globalControls[GLOBALCONTROLS::kSetupPageButton]);
  return true;
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
