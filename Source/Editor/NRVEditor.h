// The effect's editor: owns the plug-in window, its frame, the main and the
// setup page, every control on them (through the three control tables), the
// images they draw, the editor timer, the parameter-entry panel and the
// preset-folder walker. One editor lives as long as its effect; its window is
// opened and closed any number of times, on the host's user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "AEffGUIEditor.h"
#include "CDoubleClickListener.h"
#include "CPreference.h"
#include "CQVRFrame.h"
#include "EditorControls.h"
#include "GUIScalingPolicys.h"
#include "NRVEditorHandOver.h"
#include "NRV_vst.h"
#include "vstgui.h"

namespace Quenvale {
class CPreset;

namespace GUI {
class CInfoDisplay;
class CPresetOptionMenu;
class DirectoryIterator;
}

namespace NRV_Reverb {

class CParameterEdit;
class NRVEditor;

// Which deliverable the editor is built into: the VST deliverable shows a
// notice label on its setup page and always opens with the toolkit's default
// view type; the Audio Unit deliverable may open into its Cocoa view.
enum class EditorDeliverable { kVST, kAudioUnit };
EditorDeliverable GetEditorDeliverable();

// Target of the editor timer: every tick runs the editor's idle.
class NRVEditor_Timer_Adapter : public VSTGUI::CBaseObject {
 public:
  explicit NRVEditor_Timer_Adapter(NRVEditor* editor) : editor(editor) {}
  ~NRVEditor_Timer_Adapter() override;
  VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, char const* message) override;

 private:
  NRVEditor* editor;
};

// The colour behind the preset name field and the panel's value field.
extern VSTGUI::CColor kPresetNameEditBkgColor;

// The characters a preset file name may not hold.
extern char const InvalidFilenameCharacters[2];
extern char const* InvalidFilenameCharacterString;

class NRVEditor : public AEffGUIEditor,
                  public VSTGUI::CControlListener,
                  public Quenvale::GUI::CDoubleClickListener,
                  public Quenvale::Persistence::CPreferenceListener,
                  public VSTGUI::IMouseObserver,
                  public VSTGUI::IFocusObserver,
                  public INRVEditorLink {
 public:
  typedef CQVRFrame<NRVEditor> Frame;

  // The global images, in the order LoadGlobalBitmaps makes them.
  enum GlobalBitmap {
    kBmpMainPageButton = 0, kBmpMainPageButtonActive, kBmpSetupPageButton, kBmpSetupPageButtonActive,
    kBmpQuickSaveClean, kBmpQuickSaveDirty, kBmpMainBackground, kBmpSetupBackground, kBmpBitDepth32,
    kBmpBitDepth64, kBmpDryKnobEnabled, kBmpDryKnobDisabled, kBmpWetKnobEnabled, kBmpWetKnobDisabled,
    kGlobalBitmapCount,
  };
  static int const kGlobalBitmapIds[kGlobalBitmapCount];

  static constexpr int32_t kTimerFireTime = 20;  // milliseconds
  static constexpr int64_t kWelcomeTime = 3000;  // milliseconds

  explicit NRVEditor(AudioEffect* effect);
  ~NRVEditor() override;

  // AEffGUIEditor
  bool open(void* parent) override;
  void close() override;
  void idle() override;
  // The host's knob mode is ignored: it comes from the preference "KnobMode".
  bool setKnobMode(VstInt32 value) override;
  void setParameter(VstInt32 index, float value) override;

  // CControlListener
  void valueChanged(VSTGUI::CControl* control) override;
  long controlModifierClicked(VSTGUI::CControl* control, VSTGUI::CButtonState buttons) override;

  virtual bool HandleMouseWheel(VSTGUI::CPoint const& where, VSTGUI::CMouseWheelAxis const& axis,
                                float const& distance, VSTGUI::CButtonState const& buttons);
  void ControlDoubleClick(VSTGUI::CControl* control, int tag) override;
  void PreferenceChanged(int index, void const* value) override;
  bool isDampingChangedByEditControl() override;
  void setCurrentPath(boost::filesystem::path const& file) override;

  // IMouseObserver
  void onMouseEntered(VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
  void onMouseExited(VSTGUI::CView* view, VSTGUI::CFrame* frame) override;
  // IFocusObserver: keeps the crossover-edit answer up to date.
  void onFocusViewChanged(VSTGUI::CView* focus, VSTGUI::CFrame* frame) override;

  // The window's session (NRVEditorRefresh.cpp): open calls WindowOpened
  // once the window stands, close calls WindowClosing first.
  void WindowOpened();
  void WindowClosing();
  // The refresh of one index on the user-interface thread, and the pending
  // refreshes of other threads, applied by the idle step.
  void RefreshNow(int index, float value);
  // The controls that show the parameter (a level's value text shows
  // "muted" unless enabled).
  void RefreshControls(Quenvale::CPreset const& program, int index, float value, bool enabled);
  void ApplyPendingRefreshes();

  // Info panel (NRVEditorInfoPanel.cpp).
  void UpdateDisplayForView(VSTGUI::CView* view);
  void ClearDisplay();
  Quenvale::GUI::CInfoDisplay* GetInfoPanel() const;
  bool isWelcomeActive() const { return welcomeActive; }

  // The control under a point of the frame, or null.
  VSTGUI::CControl* GetCtrlFromPoint(VSTGUI::CPoint const& where);

  // Page switch.
  void OpenPage(int page);
  void ClosePage();

  // The window's parts, made and released by open and close.
  virtual bool LoadGlobalBitmaps();
  void ForgetGlobalBitmaps();
  virtual bool SetupControls();
  bool SetupViewContainer();
  void SetPreferenceMembers();

  // Presets and preferences (NRVEditorPresets.cpp). LoadPresetFile hands the
  // file to the effect; on success the program takes the file's name, the
  // modified mark is cleared and the file becomes the current preset (the
  // flag: chosen in the preset menu or the load dialog, which may move the
  // load dialog's folder). The callers tell the walker and the preset menu.
  virtual bool LoadPresetFile(boost::filesystem::path const& file, bool chosenByUser);
  void DoLoadPresetDialog();
  void DoUserPathDialog();
  // index and value as for the preference store; saved when save is set.
  void DoPreferenceChange(int index, void const* value, bool save);
  // The modified mark and the quick-save button that shows it.
  void SetPresetDirty(bool dirty);
  // The dispatch of the preset controls (151 previous, 152 next, 157 the
  // preset menu, 158 quick save) and of the setup page's user folder and
  // switches (175 to 182); false, with nothing done, for any other tag.
  bool HandlePresetControl(VSTGUI::CControl* control);
  bool StepPreset(bool forward);
  void DoPresetMenuAction();
  bool QuickSavePreset();
  // Starts the save dialog; false when it could not be started.
  bool SavePresetAs();
  // The rest of "Save Preset As..." once a path was chosen.
  void SaveChosenPreset(std::string const& chosen);
  Quenvale::GUI::CPresetOptionMenu* GetPresetMenu() const;
  Quenvale::GUI::DirectoryIterator* getPresetWalker() const { return presetWalker; }

  // State, for the editor's own parts and for tests.
  bool isEditorOpen() const { return editorOpen; }
  int getCurrentPage() const { return currentPage; }
  Frame* getEditorFrame() const { return static_cast<Frame*>(frame); }
  VSTGUI::CViewContainer* getMainPage() const { return mainPage; }
  VSTGUI::CViewContainer* getSetupPage() const { return setupPage; }
  MAINCONTROLS const& getMainControls() const { return mainControls; }
  SETUPCONTROLS const& getSetupControls() const { return setupControls; }
  GLOBALCONTROLS const& getGlobalControls() const { return globalControls; }
  VSTGUI::CBitmap* getGlobalBitmap(GlobalBitmap which) const { return globalBitmaps[which]; }
  GUISCALINGPOLICYS const& getScalingPolicies() const { return scalingPolicies; }
  VSTGUI::CVSTGUITimer* getTimer() const { return timer; }
  ERect const& getEditorRect() const { return rect; }
  CParameterEdit* getParameterEdit() const { return parameterEdit; }
  bool isLevelMeterEnabled() const { return levelMeterEnabled; }
  bool isFlipShift() const { return flipShift; }
  bool isPresetDirty() const { return presetDirty; }
  boost::filesystem::path const& getUserFolder() const { return userFolder; }
  boost::filesystem::path const& getLastLoadFolder() const { return lastLoadFolder; }
  boost::filesystem::path const& getCurrentPresetFile() const { return currentPresetFile; }

 protected:
  // The effect this editor belongs to, or null.
  NRV_vst* getNRVEffect() const;
  // The toolkit's view type of the parent given to open.
  VSTGUI::PlatformType ChoosePlatformType() const;

  // The images only controls use, made at the start of SetupControls. Each is
  // held through a shared pointer that drops the editor's reference when
  // SetupControls ends; the controls keep their own references.
  struct ControlBitmaps {
    enum Which {
      kSliderHandle = 0, kRatioKnobStrip, kKnobHandle, kInputMeterStrip, kOutputMeterStrip,
      kLowCrossoverHandle, kHighCrossoverHandle, kQualityButton, kCutHandle, kPrevRoomTypeButton,
      kNextRoomTypeButton, kPrevPresetButton, kNextPresetButton, kRoomTypePictures, kUserFolderButton,
      kOnOffSwitch, kRadioButton, kCutRollOffMarks, kLinkImage,
      kCount,
    };
    static int const kIds[kCount];
    ControlBitmaps();
    VSTGUI::CBitmap* operator[](Which which) const { return images[which].get(); }

   private:
    std::shared_ptr<VSTGUI::CBitmap> images[kCount];
  };

  // Parts of SetupControls, in the order it runs them. The main page's
  // controls fill their MAINCONTROLS slots in MakeMainControls.
  void MakeMainControls(Quenvale::CPreset& program, ControlBitmaps const& images);
  void MakeSetupControls(ControlBitmaps const& images);
  void MakeGlobalControls();
  // The label settings shared by the setup page's labels.
  void SetupLabel(VSTGUI::CControl* label, VSTGUI::CColor const& fontColor, VSTGUI::CHoriTxtAlign align);
  // Adds the main page's controls (MAINCONTROLS) in their stacking order.
  void AddMainControls(VSTGUI::CViewContainer* page);
  // The switch and radio states from the preferences and the knob mode.
  void SetKnobModeButtons();

  // The walker's life, and the folders and the current preset it and the
  // preset menu get when the window opens (NRVEditorPresets.cpp).
  void CreatePresetWalker();
  void DeletePresetWalker();
  void OpenPresetFolders();
  // Writes the current program, named name, to file (through the preset
  // writer); on success the file becomes the current preset.
  bool SavePresetTo(boost::filesystem::path const& file, std::string const& name);

  // Releases every control of the three tables once and clears them.
  void DeleteControls();
  // Takes the window down now (close waits while an event is dispatched).
  void CloseWindow();

  bool writingPreferences = false;
  MAINCONTROLS mainControls;
  SETUPCONTROLS setupControls;
  GLOBALCONTROLS globalControls;
  CParameterEdit* parameterEdit = nullptr;
  GUISCALINGPOLICYS scalingPolicies;
  VSTGUI::CViewContainer* setupPage = nullptr;
  VSTGUI::CViewContainer* mainPage = nullptr;
  VSTGUI::CBitmap* globalBitmaps[kGlobalBitmapCount] = {};
  bool editorOpen = false;
  bool closePending = false;  // a close waits for the event dispatch to return
  bool presetDirty = false;
  bool welcomeActive = true;
  int64_t welcomeRemaining = kWelcomeTime;
  uint64_t lastTick = 0;
  bool firstIdle = true;
  bool levelMeterEnabled = true;
  bool flipShift = false;
  int currentPage = kPageNone;
  boost::filesystem::path lastLoadFolder;
  boost::filesystem::path userFolder;
  boost::filesystem::path currentPresetFile;
  Quenvale::GUI::DirectoryIterator* presetWalker = nullptr;
  uint64_t nextMeterPoll = 0;
  EditorHandOver handOver;
  NRVEditor_Timer_Adapter* timerAdapter = nullptr;
  VSTGUI::CVSTGUITimer* timer = nullptr;
};

// Redraws the whole frame.
void InvalidateFrame(VSTGUI::CFrame* frame);

// A preference read; false when the store cannot give it (missing key, no
// file, or the store gone with the plug-in's unload).
bool ReadPreference(int index, void* value);
// An int preference, fallback when it cannot be read.
int ReadIntPreference(int index, int fallback);

}  // namespace NRV_Reverb
}  // namespace Quenvale
