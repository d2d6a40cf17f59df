/*
 * Runs a window that edits one parameter at a time, by wheels, buttons for maximum, minimum and
 * default, or typed text. Create builds the panel and its controls; EditParameter then picks the
 * parameter, fills the controls and shows the window. Control reports arrive in valueChanged,
 * which passes edits to the effect as normalized values or, for the chooser, switches to another
 * parameter. The current program is read under the effect's parameter lock, and that lock is
 * released before setParameterAutomated is called. The control pointers may be null, before
 * OnCreate or after OnDestroy, so the methods test them.
 */
#include "CParameterEdit.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "CPreset.h"
#include "CTextEditHelper.h"
#include "CWheel.h"
#include "ImageIds.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "NRV_vst.h"
#include "TextCut.h"

using namespace VSTGUI;

namespace Quenvale {
namespace NRV_Reverb {

namespace {

constexpr char kCaptionPrefix[] = "Quenvale Reverb";
constexpr std::size_t kNameLimit = 200;
constexpr std::size_t kLabelLimit = 8;
constexpr long kWheelFrameHeight = 24;
constexpr long kButtonPressedOffset = 32;
constexpr long kChooserStyle = 0x1c00;

// The three wheels: rectangle and increment of the normalized value.
struct WheelPlace {
  CRect size;
  float increment;
};
// OnCreate gives entry i the tag kTagWheelCoarse + i, so the order here must match the order of
// the wheel tags, from coarse to fine.
const WheelPlace kWheels[3] = {
    {CRect(131, 46, 251, 70), 0.01f},
    {CRect(131, 78, 251, 102), 0.001f},
    {CRect(131, 112, 251, 136), 0.0001f},
};
const CRect kMaximumRect(23, 44, 117, 76);
const CRect kMinimumRect(23, 108, 117, 140);
const CRect kDefaultRect(23, 76, 117, 108);
const CRect kButtonLabelRect(11, 16, 82, 28);
const CRect kValueRect(150, 15, 250, 30);
const CRect kNameRect(40, 15, 140, 30);
const CRect kUnitRect(255, 15, 295, 30);
const CRect kChooserRect(24, 17, 39, 32);

// A local reference to a toolkit object, dropped on every way out.
struct Forget {
  void operator()(CBaseObject* object) const {
    if (object) object->forget();
  }
};
typedef std::unique_ptr<CBitmap, Forget> BitmapRef;

// Adds a new view to the frame, which takes it over; released when it cannot.
template <class View>
View* AddTo(CFrame* frame, View* view) {
  try {
    frame->addView(view);
  } catch (...) {
    view->forget();
    throw;
  }
  return view;
}

// The pattern may hold one or two %s and nothing else that takes an argument; with a single %s the
// second string is ignored. Results longer than 511 characters are cut.
std::string Printf(char const* pattern, std::string const& a, std::string const& b = std::string()) {
  char text[512];
  std::snprintf(text, sizeof(text), pattern, a.c_str(), b.c_str());
  return text;
}

// A label of the panel: white, opaque, left-aligned, over the part of the
// panel image under it.
void SetupLabel(GUI::CLabel* label, CBitmap* panelImage, CColor const& back) {
  label->setFont(kNormalFont);
  label->setFontColor(kWhiteCColor);
  label->setBackColor(back);
  label->setFrameColor(back);
  label->setTransparency(false);
  label->setHoriAlign(kLeftText);
  label->setStyle(kNoFrame);
  label->setBackground(panelImage);
  // Shifts the image by the label's own position, so the part drawn lines up with the panel around
  // it; without the offset the label would show the image's top left corner.
  label->setBackOffset(label->getViewSize().getTopLeft());
}

}  // namespace

// Lists the parameters in the order of the chooser's entries. Tag 2 is left out, so from there on
// an entry's index differs from its tag: entry 2 is tag 3 and entry 19 is tag 20.
int const CParameterEdit::kSelectableTags[CParameterEdit::kSelectableCount] = {
    0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The window takes its size from the background image. The controls are made only after the
// constructor has finished, so if OnCreate throws, the smart pointer deletes a complete panel and
// its destructor runs. On success the caller owns the panel.
CParameterEdit* CParameterEdit::Create(AEffGUIEditor* editor, void* parent) {
  BitmapRef background(new CBitmap(Images::kEntryPanelBackground));
  const CRect size(0, 0, background->getWidth(), background->getHeight());
  std::unique_ptr<CParameterEdit> panel(new CParameterEdit(editor, parent, size, background.get()));
  background.reset();
  panel->OnCreate();
  return panel.release();
}

CParameterEdit::CParameterEdit(AEffGUIEditor* ed, void*, CRect const& size, CBitmap* background)
    : CAuxilaryWindow(ed, size), editor(ed) {
  setBackground(background);
}

CParameterEdit::~CParameterEdit() {
  // From here on no control's report is an edit: the views leave the frame
  // (an open wheel drag is ended under the index it began with), then the
  // base destroys the window.
  closing = true;
  RemoveAllViews();
  OnDestroy();
}

// Null without an editor, without an effect or when the effect is of another type. Callers test
// the answer themselves or, like valueChanged, rely on editsHostParameter having done so.
NRV_vst* CParameterEdit::getEffect() const {
  return editor ? dynamic_cast<NRV_vst*>(editor->getEffect()) : nullptr;
}

// The gate for every edit: the tag must lie in 0 .. getNumParams() - 1. SetParameterTag does not
// check this, so a tag outside the range can be chosen but not changed from here.
bool CParameterEdit::editsHostParameter() const {
  NRV_vst* effect = getEffect();
  return effect && parameterTag >= 0 && parameterTag < effect->getNumParams();
}

void CParameterEdit::OnCreate() {
  CFrame* frame = getFrame();
  if (!frame) return;
  // The frame owns every control added to it; should memory run out on the
  // way, the panel goes with what it made (Create deletes it).
  CBitmap* panelImage = frame->getBackground();
  BitmapRef wheelImage(new CBitmap(Images::kEntryWheel));
  BitmapRef maximumImage(new CBitmap(Images::kEntryMaximumButton));
  BitmapRef minimumImage(new CBitmap(Images::kEntryMinimumButton));
  BitmapRef defaultImage(new CBitmap(Images::kEntryDefaultButton));

  for (int i = 0; i < 3; ++i)
    wheels[i] = AddTo(frame, new GUI::CWheel(kWheels[i].size, kWheels[i].increment, this, kTagWheelCoarse + i,
                                             kWheelFrameHeight, wheelImage.get(), false));
  CPoint imageOffset(0, 0);
  maximumButton = AddTo(frame, new GUI::CLabelButton(kMaximumRect, this, kTagMaximum, kButtonPressedOffset,
                                                     maximumImage.get(), kButtonLabelRect, imageOffset));
  minimumButton = AddTo(frame, new GUI::CLabelButton(kMinimumRect, this, kTagMinimum, kButtonPressedOffset,
                                                     minimumImage.get(), kButtonLabelRect, imageOffset));
  defaultButton = AddTo(frame, new GUI::CLabelButton(kDefaultRect, this, kTagDefault, kButtonPressedOffset,
                                                     defaultImage.get(), kButtonLabelRect, imageOffset));

  valueField = AddTo(frame, GUI::CTextEditHelper::createTextEdit(kValueRect, this, kTagValue, "", frame, panelImage,
                                                                  kNoFrame));
  valueField->setBackOffset(kValueRect.getTopLeft());
  valueField->setFontColor(kWhiteCColor);
  valueField->setBackColor(kPresetNameEditBkgColor);
  valueField->setFrameColor(kPresetNameEditBkgColor);
  valueField->setTransparency(false);
  valueField->setHoriAlign(kRightText);
  valueField->setFont(kNormalFont);

  nameLabel = AddTo(frame, new GUI::CLabel(kNameRect, ""));
  SetupLabel(nameLabel, panelImage, kBlackCColor);
  unitLabel = AddTo(frame, new GUI::CLabel(kUnitRect, ""));
  SetupLabel(unitLabel, panelImage, kBlackCColor);

  chooser = AddTo(frame, new COptionMenu(kChooserRect, this, kTagChooser, panelImage, nullptr, kChooserStyle));
  chooser->setBackOffset(kChooserRect.getTopLeft());
  if (NRV_vst* effect = getEffect()) {
    NRV_vst::CParameterLock lock(*effect);
    // Entries are added in the order of kSelectableTags, because valueChanged uses the chosen
    // index to look up the tag in that array.
    if (CPreset* program = effect->GetCurrentProgram())
      for (int tag : kSelectableTags) chooser->addEntry(CutText(program->GetName(tag), kNameLimit).c_str());
  }
  frame->invalid();
}

// Only forgets the pointers and deletes nothing, since the views belong to the frame. A later
// update then finds null and leaves the controls alone.
void CParameterEdit::OnDestroy() {
  for (GUI::CWheel*& w : wheels) w = nullptr;
  maximumButton = minimumButton = defaultButton = nullptr;
  valueField = nullptr;
  nameLabel = unitLabel = nullptr;
  chooser = nullptr;
}

void CParameterEdit::OnShow() {}
void CParameterEdit::OnHide() {}

int CParameterEdit::GetParameterTag() { return parameterTag; }

// Points the panel at a parameter and refreshes the texts that depend on it. The tag is stored
// even when there is no effect or program to read from. The wheels are not moved here;
// UpdateDisplay does that, which is why EditParameter calls both.
void CParameterEdit::SetParameterTag(int tag) {
  parameterTag = tag;
  NRV_vst* effect = getEffect();
  if (!effect) return;
  NRV_vst::CParameterLock lock(*effect);
  CPreset* program = effect->GetCurrentProgram();
  if (!program) return;

  const std::string name = CutText(program->GetName(tag), kNameLimit);
  const std::string label = CutText(program->GetLabel(tag), kLabelLimit);
  caption = Printf("%s [ %s ]", std::string(kCaptionPrefix) + " " + name, label);
  SetCaption(caption);
  if (valueField) valueField->setText(program->GetDisplay(tag).c_str());
  // A parameter named Decay with the label s shows as "Decay:" and "[ s ]".
  if (nameLabel) nameLabel->setLabel(Printf("%s:", name));
  if (unitLabel) unitLabel->setLabel(Printf("[ %s ]", label));
  // Each of the three buttons carries the formatted value that pressing it would set.
  if (maximumButton) maximumButton->setLabelText(program->GetDisplayFromData(tag, program->GetDataMax(tag)).c_str());
  if (defaultButton)
    defaultButton->setLabelText(program->GetDisplayFromData(tag, program->GetDataDefault(tag)).c_str());
  if (minimumButton) minimumButton->setLabelText(program->GetDisplayFromData(tag, program->GetDataMin(tag)).c_str());
  if (chooser) {
    // Searches for the tag's place in the list: tag 5 is entry 4. A tag that is not listed leaves
    // entry at 0.
    long entry = 0;
    for (int i = 0; i < kSelectableCount; ++i)
      if (kSelectableTags[i] == tag) entry = i;
    chooser->setCurrent(entry);
  }
}

// Brings the value field and the wheels to the program's current value. All three wheels hold the
// same normalized value and differ only in increment, so they must be set together, or one would
// carry on from an old position.
void CParameterEdit::UpdateDisplay() {
  NRV_vst* effect = getEffect();
  if (!effect) return;
  NRV_vst::CParameterLock lock(*effect);
  CPreset* program = effect->GetCurrentProgram();
  if (!program) return;
  if (valueField) valueField->setText(program->GetDisplay(parameterTag).c_str());
  const float normalized = program->GetNormalized(parameterTag);
  for (GUI::CWheel* w : wheels)
    if (w) w->setValue(normalized);
}

// Rewrites the value field alone, leaving the wheels as they are.
void CParameterEdit::showCurrentValue() {
  NRV_vst* effect = getEffect();
  if (!effect || !valueField) return;
  NRV_vst::CParameterLock lock(*effect);
  if (CPreset* program = effect->GetCurrentProgram()) valueField->setText(program->GetDisplay(parameterTag).c_str());
}

// The tag has to be set first because UpdateDisplay reads it, and the window is shown last so that
// it appears already filled. The chooser comes through here too.
void CParameterEdit::EditParameter(int tag) {
  SetParameterTag(tag);
  UpdateDisplay();
  Show();
}

// Tells which host parameter a control edits, or -1 for none. All editing controls answer the same
// index, the parameter chosen at the moment.
long CParameterEdit::GetEditIndex(long controlTag) {
  if (closing || !editsHostParameter()) return -1;
  switch (controlTag) {
    case kTagWheelCoarse:
    case kTagWheelMedium:
    case kTagWheelFine:
    case kTagMaximum:
    case kTagMinimum:
    case kTagDefault:
    case kTagValue:
      return parameterTag;
    default:
      return -1;  // the chooser only switches the parameter
  }
}

// Sets the parameter from a value in its own units, for the buttons and for typed text. Values
// that are not finite change nothing.
void CParameterEdit::setPlainValue(::AutoType const& plain) {
  NRV_vst* effect = getEffect();
  if (!effect || !plain.IsFinite()) return;
  float normalized;
  {
    NRV_vst::CParameterLock lock(*effect);
    CPreset* program = effect->GetCurrentProgram();
    if (!program) return;
    // Normalizing clamps the value into the parameter's range.
    normalized = program->GetNormalizedFromData(parameterTag, plain);
  }
  // NaN fails both comparisons of the clamp below and would pass through it unchanged, so it has
  // to be stopped here.
  if (!std::isfinite(normalized)) return;
  // The lock ended with the block above, so the host is not notified while it is held; keep this
  // call outside.
  effect->setParameterAutomated(parameterTag, normalized < 0.f ? 0.f : normalized > 1.f ? 1.f : normalized);
}

void CParameterEdit::valueChanged(CControl* control) {
  // Once this test is passed the effect is known to exist, so the cases below use it without
  // checking again.
  if (closing || !control || !editsHostParameter()) return;
  NRV_vst* effect = getEffect();
  switch (control->getTag()) {
    case kTagWheelCoarse:
    case kTagWheelMedium:
    case kTagWheelFine: {
      // A wheel already holds a normalized value, so it skips setPlainValue and needs only the
      // clamp: 1.2 becomes 1.
      const float v = control->getValue();
      if (std::isfinite(v)) effect->setParameterAutomated(parameterTag, v < 0.f ? 0.f : v > 1.f ? 1.f : v);
      break;
    }
    case kTagMaximum:
    case kTagMinimum:
    case kTagDefault: {
      AutoType plain;
      {
        // The lock covers only the reading of the value and ends with this block, before
        // setPlainValue takes it again for itself.
        NRV_vst::CParameterLock lock(*effect);
        CPreset* program = effect->GetCurrentProgram();
        if (!program) return;
        plain = control->getTag() == kTagMaximum   ? program->GetDataMax(parameterTag)
                : control->getTag() == kTagMinimum ? program->GetDataMin(parameterTag)
                                                   : program->GetDataDefault(parameterTag);
      }
      setPlainValue(plain);
      break;
    }
    case kTagValue: {
      // Stays unused unless the text was parsed; without a program, parsed remains false and no
      // edit is made.
      AutoType value = AutoType::MakeInt(0);
      bool parsed = false;
      {
        NRV_vst::CParameterLock lock(*effect);
        if (CPreset* program = effect->GetCurrentProgram())
          parsed = program->GetDataFromDisplay(parameterTag, valueField ? valueField->getText() : "", &value);
      }
      // Text that does not read as a finite value of the parameter changes nothing.
      if (parsed) setPlainValue(value);
      // Runs whether or not the text was accepted: rejected text gives way to the current value,
      // and an accepted entry is shown as the program formats it, after any clamping to the range.
      showCurrentValue();
      break;
    }
    case kTagChooser: {
      // Without a chooser the index is -1, and the range test keeps any index outside the list
      // from reading past kSelectableTags. Choosing entry 2 opens tag 3.
      const long entry = chooser ? chooser->getCurrentIndex() : -1;
      if (entry >= 0 && entry < kSelectableCount) EditParameter(kSelectableTags[entry]);
      break;
    }
    default:
      break;
  }
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
