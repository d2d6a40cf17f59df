// The parameter-entry panel: a small floating window in which the user sets
// one parameter exactly. Three wheels move its normalized value in fine
// steps, three buttons set it to its maximum, default or minimum (each shows
// that value), a text field takes a typed value and a chooser switches to
// another parameter. Every change goes to the effect as an edit made in the
// main window does, and reaches the host under the edited parameter's index.
#pragma once

#include <string>

#include "AutoType.h"
#include "CAuxilaryWindow.h"
#include "vstgui.h"

class NRV_vst;

namespace Quenvale {
class CPreset;

namespace GUI {
class CWheel;
class CLabel;
class CLabelButton;
}  // namespace GUI

namespace NRV_Reverb {

class CParameterEdit : public Quenvale::CAuxilaryWindow {
 public:
  // The panel's control tags.
  enum {
    kTagWheelCoarse = 1,
    kTagWheelMedium = 2,
    kTagWheelFine = 3,
    kTagMaximum = 4,
    kTagMinimum = 5,
    kTagDefault = 6,
    kTagValue = 7,
    kTagChooser = 8,
  };
  // The parameters the chooser offers, in menu order.
  static constexpr int kSelectableCount = 20;
  static int const kSelectableTags[kSelectableCount];

  // Makes the panel, hidden; parent is not used.
  static CParameterEdit* Create(AEffGUIEditor* editor, void* parent);

  CParameterEdit(AEffGUIEditor* editor, void* parent, VSTGUI::CRect const& size, VSTGUI::CBitmap* background);
  ~CParameterEdit() override;

  void valueChanged(VSTGUI::CControl* control) override;
  void OnShow() override;
  void OnHide() override;

  virtual void OnCreate();
  virtual void OnDestroy();
  // Loads a parameter into the panel (caption, labels, buttons, field, chooser).
  virtual void SetParameterTag(int tag);
  virtual int GetParameterTag();
  // Loads a parameter, shows its value and shows the panel.
  virtual void EditParameter(int tag);
  // Shows the edited parameter's current value in the field and the wheels.
  virtual void UpdateDisplay();

  // Gestures of the wheels, buttons and field reach the host under the edited
  // parameter; the chooser's do not.
  long GetEditIndex(long controlTag) override;

  // The panel's parts, for the editor and for tests (null before OnCreate or
  // without a frame).
  GUI::CWheel* getWheel(int index) const { return index >= 0 && index < 3 ? wheels[index] : nullptr; }
  GUI::CLabelButton* getMaximumButton() const { return maximumButton; }
  GUI::CLabelButton* getMinimumButton() const { return minimumButton; }
  GUI::CLabelButton* getDefaultButton() const { return defaultButton; }
  VSTGUI::CTextEdit* getValueField() const { return valueField; }
  GUI::CLabel* getNameLabel() const { return nameLabel; }
  GUI::CLabel* getUnitLabel() const { return unitLabel; }
  VSTGUI::COptionMenu* getChooser() const { return chooser; }
  std::string const& getCaption() const { return caption; }

 private:
  NRV_vst* getEffect() const;
  // The edited parameter, when it is one the host knows.
  bool editsHostParameter() const;
  // Sends the normalized value of plain to the effect as an edit of the
  // edited parameter; a value that is not finite is refused.
  void setPlainValue(AutoType const& plain);
  void showCurrentValue();

  AEffGUIEditor* editor;
  int parameterTag = -1;
  bool closing = false;
  std::string caption;
  GUI::CWheel* wheels[3] = {};
  GUI::CLabelButton* maximumButton = nullptr;
  GUI::CLabelButton* minimumButton = nullptr;
  GUI::CLabelButton* defaultButton = nullptr;
  VSTGUI::CTextEdit* valueField = nullptr;
  GUI::CLabel* nameLabel = nullptr;
  GUI::CLabel* unitLabel = nullptr;
  VSTGUI::COptionMenu* chooser = nullptr;
};

}  // namespace NRV_Reverb
}  // namespace Quenvale
