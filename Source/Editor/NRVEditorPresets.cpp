// The editor's presets and preferences: loading a preset file and what the
// editor records of it, the load and user-folder dialogs, applying (and
// storing) a preference in the window, the previous and next buttons, the
// preset menu's actions, Quick Save and "Save Preset As...".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "CBoostPathHelper.h"
#include "CFileSelector.h"
#include "CMessageBox.h"
#include "CParameterEdit.h"
#include "CPresetOptionMenu.h"
#include "DirectoryIterator.h"
#include "FxpFile.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "PathContainsPath.h"
#include "PresetFile.h"
#include "PresetFileName.h"
#include "QVRMessage.h"

namespace fs = boost::filesystem;

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using Quenvale::GUI::CPresetOptionMenu;
using Quenvale::GUI::DirectoryIterator;
namespace Pref = Quenvale::Persistence;

namespace {

// A message box of the catalogue: header and message by number, the name in
// place of "%STRING%".
bool ShowMessage(QVR_MESSAGE header, QVR_MESSAGE message, std::string const& name,
                 GUI::MESSAGEBOXSTYLE style = GUI::kMessageBoxStyleNote) {
  std::string headerText, messageText;
  DecryptQVRString(header, &headerText);
  DecryptQVRString(message, &messageText);
  // The name goes into the message only; the header is shown as the catalogue has it.
  ReplaceQVRString(name, &messageText);
  GUI::CMessageBox box(nullptr, messageText, headerText, style, false);
  return box.Show() == GUI::kMessageBoxOK;
}

// A question of the catalogue (OK or Cancel); answered later where the
// platform waits for the user. The answer is dropped while the editor is
// closed (its owner checks).
void AskMessage(QVR_MESSAGE header, QVR_MESSAGE message, std::string const& name, std::function<void(bool)> answer) {
  std::string headerText, messageText;
  DecryptQVRString(header, &headerText);
  DecryptQVRString(message, &messageText);
  ReplaceQVRString(name, &messageText);
  GUI::CMessageBox box(nullptr, messageText, headerText, GUI::kMessageBoxStyleConfirm, false);
  // The lambda keeps its own copy of answer, because the reply may come after this function has
  // returned and its arguments are gone.
  box.Ask([answer](int response) { answer(response == GUI::kMessageBoxOK); });
}

// The last element of a folder path that may end in a separator.
std::string FolderName(fs::path const& folder) {
  // Walks up until an element has a real name: for "/home/Presets/" the first filename is empty or
  // ".", and the parent "/home/Presets" gives "Presets". A bare root has no such element and comes
  // back whole.
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    std::string const leaf = p.filename().string();
    if (!leaf.empty() && leaf != "." && leaf != "/") return leaf;
    // A path that is its own parent would keep the loop running for ever.
    if (p == p.parent_path()) break;
  }
  return folder.string();
}

// Selectors are toolkit objects: released with forget.
struct ForgetSelector {
  void operator()(CNewFileSelector* selector) const {
    if (selector) selector->forget();
  }
};
// The hold forgets the selector on every way out of a dialog method, early returns included.
typedef std::unique_ptr<CNewFileSelector, ForgetSelector> SelectorHold;

void SetSwitch(CControl* control, bool on) {
  if (control) control->setValue(on ? 1.f : 0.f);
}

}  // namespace

// ---- the walker and the folders of an opening window

void NRVEditor::CreatePresetWalker() {
  // The extension and the file check are set before any folder is handed over; OpenPresetFolders
  // supplies the folders afterwards.
  presetWalker = DirectoryIterator::createInstance();
  presetWalker->setValidExtension(Pref::PresetExtensionDos);
  presetWalker->setFileCheckFunc(&Pref::IsValidFxp);
}

void NRVEditor::DeletePresetWalker() {
  delete presetWalker;
  // The methods that use the walker test it for null first, so the pointer must not outlive the
  // object.
  presetWalker = nullptr;
}

// Gives the walker and the menu the same folders and the same current file, so that stepping and
// the menu start from one place. A preference that cannot be read leaves its folder out. Without
// an effect the folders stay as they are and only the current file is passed on.
void NRVEditor::OpenPresetFolders() {
  CPresetOptionMenu* menu = GetPresetMenu();
  if (getNRVEffect()) {
    std::vector<fs::path> folders;
    fs::path folder;
    if (ReadPreference(Pref::kPreferencePresetPath, &folder)) {
      if (menu) menu->SetPresetDirectory(folder);
      folders.push_back(folder);
    }
    if (ReadPreference(Pref::kPreferenceUserPath, &folder)) {
      if (menu) menu->SetUserDirectory(folder);
      folders.push_back(folder);
    }
    // The preset path comes before the user path, the same order DoPreferenceChange uses when the
    // user folder changes.
    if (presetWalker) presetWalker->setInitialDirectories(folders);
  }
  if (presetWalker) presetWalker->setCurrentPath(currentPresetFile);
  if (menu) menu->setCurrentPath(currentPresetFile);
}

// Null when the slot is empty or holds a control of another type, so each caller has to test the
// result before using it.
CPresetOptionMenu* NRVEditor::GetPresetMenu() const {
  CControl* control = mainControls[MAINCONTROLS::kPresetMenu];
  return control && control->isTypeOf("CPresetOptionMenu") ? static_cast<CPresetOptionMenu*>(control) : nullptr;
}

// ---- loading

bool NRVEditor::LoadPresetFile(fs::path const& file, bool chosenByUser) {
  NRV_vst* fx = getNRVEffect();
  if (!fx) return false;
  // When the effect refuses the file, the method leaves before the name, the modified mark,
  // currentPresetFile and lastLoadFolder are touched.
  if (!fx->ExchangeLoadPresetFile(file)) return false;
  // The name first: its refresh marks the program modified, which the load
  // then clears.
  fx->setProgramName(CBoostPathHelper::getUTF8String(file.stem()));
  SetPresetDirty(false);
  // Has to follow setProgramName as well: the name refresh in RefreshNow empties
  // currentPresetFile, and Quick Save would then ask for a file name.
  currentPresetFile = file;
  if (chosenByUser) {
    int everywhere = 0;
    ReadPreference(Pref::kPreferenceGlobalLoadCacheFlag, &everywhere);
    fs::path user;
    // The folder of a chosen file is remembered if the flag is set or the file passes the test
    // against the user folder. The user path is read only when the flag is 0. With the flag at 1,
    // choosing /A/Halls/x.fxp makes /A/Halls the next starting folder of the load dialog.
    if (everywhere != 0 ||
        (ReadPreference(Pref::kPreferenceUserPath, &user) && GUI::pathContainsPath(file, user, true)))
      lastLoadFolder = file.parent_path();
  }
  return true;
}

void NRVEditor::DoLoadPresetDialog() {
  SelectorHold selector(CNewFileSelector::create(frame, CNewFileSelector::kSelectFile));
  if (!selector) return;
  selector->setInitialDirectory(CBoostPathHelper::getUTF8String(lastLoadFolder).c_str());
  selector->setTitle("Load Preset");
  CFileExtension const fxp("FXP", "fxp");
  selector->addFileExtension(fxp);
  selector->setDefaultExtension(fxp);
  // The choice arrives later on a window system; a closed editor never
  // gets it.
  selector->run([this](CNewFileSelector* chosen) {
    // A cancelled dialog has no selected file and ends here.
    if (!editorOpen || chosen->getNumSelectedFiles() != 1) return;
    try {
      fs::path file;
      CBoostPathHelper::setUTF8String(file, chosen->getSelectedFile(0));
      if (LoadPresetFile(file, true)) {
        // The walker and the menu move only after a successful load, so the previous and next
        // buttons go on from the file that is really loaded.
        if (presetWalker) presetWalker->setCurrentPath(file);
        if (CPresetOptionMenu* menu = GetPresetMenu()) menu->setCurrentPath(file);
      }
    } catch (fs::filesystem_error const&) {
    }
  });
}

// ---- preferences

void NRVEditor::DoUserPathDialog() {
  fs::path start;
  // Without a stored user path the dialog is given an empty starting folder.
  if (!ReadPreference(Pref::kPreferenceUserPath, &start)) start.clear();
  SelectorHold selector(CNewFileSelector::create(frame, CNewFileSelector::kSelectDirectory));
  if (!selector) return;
  selector->setInitialDirectory(CBoostPathHelper::getUTF8String(start).c_str());
  selector->setTitle("Select User Directory Path");
  selector->run([this](CNewFileSelector* chosen) {
    if (!editorOpen || chosen->getNumSelectedFiles() != 1) return;
    try {
      fs::path folder;
      CBoostPathHelper::setUTF8String(folder, chosen->getSelectedFile(0));
      boost::system::error_code error;
      // The overload with an error code reports a failure through error instead of throwing, so an
      // unreadable path ends in the message too.
      if (!fs::is_directory(folder, error) || error) {
        ShowMessage(QVR_MESSAGE_GenericCategory, QVR_MESSAGE_UserPath1, FolderName(folder));
        return;
      }
      DoPreferenceChange(Pref::kPreferenceUserPath, &folder, true);
    } catch (fs::filesystem_error const&) {
    }
  });
}

// Applies a preference to the window and, if save is set, stores it. The index decides what value
// points to: an int for the indices from kPreferenceKnobMode to kPreferenceIgnoreBitDepth, an
// fs::path for kPreferenceUserPath. A pointer to the other type would be misread, as the cast
// checks nothing.
void NRVEditor::DoPreferenceChange(int index, void const* value, bool save) {
  if (!value || !editorOpen) return;
  // This range test depends on the int preferences having neighbouring numbers, with
  // kPreferenceUserPath outside them. For an index outside the range the value is not read and
  // number stays 0.
  int const number = index >= Pref::kPreferenceKnobMode && index <= Pref::kPreferenceIgnoreBitDepth
                         ? *static_cast<int const*>(value)
                         : 0;
  bool const on = number != 0;
  switch (index) {
    case Pref::kPreferenceKnobMode: {
      CControl* circular = setupControls[SETUPCONTROLS::kCircularKnobRadio];
      CControl* linear = setupControls[SETUPCONTROLS::kLinearKnobRadio];
      if (number != kLinearMode && number != kCircularMode) break;
      bool const linearMode = number == kLinearMode;
      if (linear) {
        linear->setValue(linearMode ? 1.f : 0.f);
        // The radio that is on takes no mouse, so a click cannot turn it off and leave neither on.
        // In linear mode the linear radio is 1 and locked, and the circular one is 0 and open to
        // clicks.
        linear->setMouseEnabled(!linearMode);
      }
      if (circular) {
        circular->setValue(linearMode ? 0.f : 1.f);
        circular->setMouseEnabled(linearMode);
      }
      AEffGUIEditor::setKnobMode(number);
      break;
    }
    case Pref::kPreferenceMouseWheelEnable:
      if (Frame* editorFrame = getEditorFrame()) editorFrame->SetMouseWheelEnable(on);
      if (parameterEdit) parameterEdit->SetMouseWheelEnable(on);
      SetSwitch(setupControls[SETUPCONTROLS::kMouseWheelSwitch], on);
      break;
    case Pref::kPreferenceLevelMeterEnable:
      levelMeterEnabled = on;
      for (MAINCONTROLS::Slot slot : {MAINCONTROLS::kInputMeter, MAINCONTROLS::kOutputMeter}) {
        if (CControl* meter = mainControls[slot]) {
          // Value and old value are zeroed together, whether the meters go on or off, so no
          // earlier level remains in either.
          meter->setValue(0.f);
          meter->setOldValue(0.f);
        }
      }
      SetSwitch(setupControls[SETUPCONTROLS::kLevelMeterSwitch], on);
      break;
    case Pref::kPreferenceFlipShift:
      flipShift = on;
      SetSwitch(setupControls[SETUPCONTROLS::kShiftFlipSwitch], on);
      break;
    // For this preference and the next, only the switch in the window changes here; the setting
    // itself goes out through the store below.
    case Pref::kPreferenceIgnoreDryWet:
      SetSwitch(setupControls[SETUPCONTROLS::kKeepDryWetSwitch], on);
      break;
    case Pref::kPreferenceIgnoreBitDepth:
      SetSwitch(setupControls[SETUPCONTROLS::kKeepBitDepthSwitch], on);
      break;
    case Pref::kPreferenceUserPath: {
      fs::path const folder = *static_cast<fs::path const*>(value);
      std::vector<fs::path> folders;
      fs::path factory;
      // The walker gets the whole list again, so the preset path has to be read back and put in
      // front of the new user folder.
      if (ReadPreference(Pref::kPreferencePresetPath, &factory)) folders.push_back(factory);
      folders.push_back(folder);
      if (presetWalker) presetWalker->setInitialDirectories(folders);
      if (CPresetOptionMenu* menu = GetPresetMenu()) menu->SetUserDirectory(folder);
      userFolder = folder;
      // The load dialog starts in the new user folder from now on, whatever was loaded before.
      lastLoadFolder = folder;
      if (auto* label = dynamic_cast<GUI::CLabel*>(setupControls[SETUPCONTROLS::kUserFolderLabel]))
        label->setLabel(CBoostPathHelper::getUTF8String(folder));
      break;
    }
    default:
      break;
  }
  // Without save the change reaches the window only and the stored preference keeps its value.
  if (!save) return;
  writingPreferences = true;
  try {
    Pref::CPreference::Instance().SetPreference(index, value);
  } catch (Pref::CPreferenceException const&) {
  }
  writingPreferences = false;
}

// ---- the modified mark

void NRVEditor::SetPresetDirty(bool dirty) {
  // RefreshNow calls this on each refresh, so a repeated state must cost nothing and must not
  // redraw the button.
  if (dirty == presetDirty) return;
  presetDirty = dirty;
  CControl* button = mainControls[MAINCONTROLS::kQuickSaveButton];
  if (!button) return;
  if (dirty) {
    // The button takes the mouse only while there is something to save. The flag above is kept
    // even when the window has no such button.
    button->setMouseEnabled(true);
    button->setBackground(globalBitmaps[kBmpQuickSaveDirty]);
  } else {
    button->setBackground(globalBitmaps[kBmpQuickSaveClean]);
    button->setMouseEnabled(false);
  }
  button->invalid();
}

// ---- the preset controls

bool NRVEditor::HandlePresetControl(CControl* control) {
  // True means the tag belongs to the preset or preference controls, not that the action
  // succeeded: a step that finds no further preset still returns true.
  if (!control) return false;
  struct Switch {
    long tag;
    // An index in this table must be one of the int preferences, because the loop below passes the
    // address of an int to DoPreferenceChange.
    int index;
  } static const switches[] = {
      {kTagMouseWheelSwitch, Pref::kPreferenceMouseWheelEnable},
      {kTagLevelMeterSwitch, Pref::kPreferenceLevelMeterEnable},
      {kTagShiftFlipSwitch, Pref::kPreferenceFlipShift},
      {kTagKeepDryWetSwitch, Pref::kPreferenceIgnoreDryWet},
      {kTagKeepBitDepthSwitch, Pref::kPreferenceIgnoreBitDepth},
  };
  long const tag = control->getTag();
  switch (tag) {
    case kTagPrevPreset: StepPreset(false); return true;
    case kTagNextPreset: StepPreset(true); return true;
    case kTagPresetMenu: DoPresetMenuAction(); return true;
    case kTagQuickSave: QuickSavePreset(); return true;
    case kTagUserFolderButton: DoUserPathDialog(); return true;
    case kTagCircularKnobRadio:
    case kTagLinearKnobRadio: {
      // The mode comes from which radio was pressed, not from the control's value.
      int const mode = tag == kTagLinearKnobRadio ? kLinearMode : kCircularMode;
      DoPreferenceChange(Pref::kPreferenceKnobMode, &mode, true);
      return true;
    }
    default:
      break;
  }
  for (Switch const& s : switches) {
    if (s.tag != tag) continue;
    int const value = control->getValue() != 0.f ? 1 : 0;
    DoPreferenceChange(s.index, &value, true);
    return true;
  }
  return false;
}

bool NRVEditor::StepPreset(bool forward) {
  if (!presetWalker) return false;
  fs::path file;
  if (!(forward ? presetWalker->getNext(&file) : presetWalker->getPrevious(&file))) return false;
  // A refused file changes nothing; the walk stands on it, so the next step
  // goes on past it.
  if (!LoadPresetFile(file, false)) return false;
  presetWalker->setCurrentPath(file);
  if (CPresetOptionMenu* menu = GetPresetMenu()) menu->setCurrentPath(file);
  return true;
}

void NRVEditor::DoPresetMenuAction() {
  CPresetOptionMenu* menu = GetPresetMenu();
  if (!menu) return;
  switch (menu->getLastAction()) {
    case CPresetOptionMenu::kActionLoadPreset:
      DoLoadPresetDialog();
      break;
    case CPresetOptionMenu::kActionSavePresetAs:
      SavePresetAs();
      break;
    case CPresetOptionMenu::kActionLoadFile: {
      // A copy, so the path does not depend on the menu while the load and setCurrentPath run.
      fs::path const file = menu->getLastPath();
      if (LoadPresetFile(file, true)) {
        if (presetWalker) presetWalker->setCurrentPath(file);
        menu->setCurrentPath(file);
      }
      // Redrawn whether or not the load succeeded.
      InvalidateFrame(frame);
      break;
    }
    case CPresetOptionMenu::kActionRefresh:
      if (presetWalker) presetWalker->Reset();
      break;
    default:
      break;
  }
}

// ---- saving

bool NRVEditor::SavePresetTo(fs::path const& file, std::string const& name) {
  NRV_vst* fx = getNRVEffect();
  if (!fx) return false;
  // The program is copied under the lock and written to disk after its release, so a slow disk
  // does not hold up a thread that waits for the lock.
  std::unique_ptr<CPreset> copy;
  {
    NRV_vst::CParameterLock lock(*fx);
    CPreset const* current = fx->GetCurrentProgram();
    if (!current) return false;
    copy.reset(new CPreset(*current));
  }
  // Only the copy gets the new name here, so a failed write leaves the effect's program with its
  // old one.
  copy->SetPresetName(name);
  if (!Pref::WritePresetFile(*copy, file)) return false;
  // The name first: its refresh marks the program modified, which the save
  // then clears.
  fx->setProgramName(name);
  SetPresetDirty(false);
  // Assigned after setProgramName, whose refresh empties this path; Quick Save needs it to find
  // the file again.
  currentPresetFile = file;
  if (presetWalker) {
    presetWalker->Reset();  // a new file is seen by the walk at once
    presetWalker->setCurrentPath(file);
  }
  if (CPresetOptionMenu* menu = GetPresetMenu()) menu->setCurrentPath(file);
  return true;
}

bool NRVEditor::QuickSavePreset() {
  // The path is empty before the first load or save and again after a rename, so a renamed program
  // asks for a file instead of overwriting the old one.
  if (currentPresetFile.empty()) return SavePresetAs();
  NRV_vst* fx = getNRVEffect();
  if (!fx) return false;
  return SavePresetTo(currentPresetFile, fx->getProgramName());
}

bool NRVEditor::SavePresetAs() {
  NRV_vst* fx = getNRVEffect();
  if (!fx) return false;
  SelectorHold selector(CNewFileSelector::create(frame, CNewFileSelector::kSelectSaveFile));
  if (!selector) return false;
  // The user's own presets belong in the user folder.
  fs::path const start = !userFolder.empty()          ? userFolder
                         : !currentPresetFile.empty() ? currentPresetFile.parent_path()
                                                      : lastLoadFolder;
  selector->setInitialDirectory(CBoostPathHelper::getUTF8String(start).c_str());
  selector->setTitle("Save Preset As");
  std::string const proposed = GUI::ProposedPresetName(fx->getProgramName());
  if (!proposed.empty()) selector->setDefaultSaveName((proposed + Pref::PresetExtensionDos).c_str());
  CFileExtension const fxp("FXP", "fxp");
  selector->addFileExtension(fxp);
  selector->setDefaultExtension(fxp);
  // The result is that of running the dialog. It does not tell whether a file was written, since
  // the choice may arrive later and the user may still refuse to replace a file.
  return selector->run([this](CNewFileSelector* chosen) {
    if (editorOpen && chosen->getNumSelectedFiles() == 1) SaveChosenPreset(chosen->getSelectedFile(0));
  });
}

void NRVEditor::SaveChosenPreset(std::string const& chosen) {
  fs::path file;
  switch (GUI::MakePresetFileName(chosen, &file)) {
    case GUI::kPresetFileNameOK:
      break;
    case GUI::kPresetFileNameRefused:
      ShowMessage(QVR_MESSAGE_SavePresetCategory, QVR_MESSAGE_SavePreset3, GUI::TypedPresetName(chosen));
      return;
    case GUI::kPresetFileNameNoFolder:
      ShowMessage(QVR_MESSAGE_SavePresetCategory, QVR_MESSAGE_SavePreset1, GUI::TypedPresetName(chosen));
      return;
  }
  // For "/Presets/Big Hall.fxp" the messages show the leaf "Big Hall.fxp" and the program is named
  // by the stem "Big Hall".
  std::string const leaf = CBoostPathHelper::getUTF8String(file.filename());
  std::string const name = CBoostPathHelper::getUTF8String(file.stem());
  try {
    boost::system::error_code error;
    fs::file_status const status = fs::status(file, error);
    if (fs::exists(status)) {
      // Something that is not a regular file, such as a folder of that name, cannot be replaced by
      // a preset, so the user is told and not asked.
      if (!fs::is_regular_file(status)) {
        ShowMessage(QVR_MESSAGE_SavePresetCategory, QVR_MESSAGE_SavePreset1, leaf);
        return;
      }
      // Replacing needs the user's consent, which may come on a later idle.
      AskMessage(QVR_MESSAGE_SavePresetCategory, QVR_MESSAGE_SavePreset4, leaf, [this, file, name](bool ok) {
        // The file and name are held by value, since the answer may come after this method has
        // ended, and the editor may have closed by then.
        if (ok && editorOpen) SavePresetTo(file, name);
      });
      // Leaves the saving to the answer; falling through would write the file before the user has
      // agreed.
      return;
    }
  } catch (fs::filesystem_error const&) {
    return;
  }
  SavePresetTo(file, name);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
