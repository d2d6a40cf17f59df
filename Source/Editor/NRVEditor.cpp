// The editor object and its window lifecycle: construction, open and close,
// the page switch and destruction.
#include "NRVEditor.h"

#include <boost/filesystem/operations.hpp>
#include <memory>
#include <new>

#include "AU/QVRAUViewHandle.h"
#include "CMessageBoxPlatform.h"
#include "CParameterEdit.h"
#include "CPresetOptionMenu.h"
#include "EditorImages.h"
#include "ImageIds.h"
#include "ParameterTable.h"

namespace Quenvale {
namespace NRV_Reverb {

using namespace VSTGUI;
using Quenvale::Persistence::CPreference;
using Quenvale::Persistence::CPreferenceException;

CColor kPresetNameEditBkgColor = MakeCColor(70, 63, 56, 255);
char const InvalidFilenameCharacters[2] = {':', '/'};
namespace {
std::string const gInvalidFilenameCharacters(InvalidFilenameCharacters, sizeof InvalidFilenameCharacters);
}
char const* InvalidFilenameCharacterString = gInvalidFilenameCharacters.c_str();

int const NRVEditor::kGlobalBitmapIds[kGlobalBitmapCount] = {
    Images::kMainPageButton,  Images::kMainPageButtonActive, Images::kSetupPageButton,
    Images::kSetupPageButtonActive, Images::kQuickSaveClean, Images::kQuickSaveDirty,
    Images::kMainBackground,  Images::kSetupBackground,      Images::kBitDepth32,
    Images::kBitDepth64,      Images::kDryKnobEnabled,       Images::kDryKnobDisabled,
    Images::kWetKnobEnabled,  Images::kWetKnobDisabled,
};

bool ReadPreference(int index, void* value) {
  try {
    return CPreference::Instance().GetPreference(index, value);
  } catch (CPreferenceException const&) {
    return false;
  }
}

int ReadIntPreference(int index, int fallback) {
  int value = fallback;
  return ReadPreference(index, &value) ? value : fallback;
}

namespace {

}  // namespace

// ---- timer adapter

NRVEditor_Timer_Adapter::~NRVEditor_Timer_Adapter() = default;

CMessageResult NRVEditor_Timer_Adapter::notify(CBaseObject* /*sender*/, char const* /*message*/) {
  if (editor) editor->idle();
  return kMessageNotified;
}

// ---- construction and destruction

NRVEditor::NRVEditor(AudioEffect* effect) : AEffGUIEditor(effect) {
  InstallEditorImages();
  scalingPolicies.Create();
  CreatePresetWalker();
  std::unique_ptr<NRVEditor_Timer_Adapter, void (*)(CBaseObject*)> adapter(
      new NRVEditor_Timer_Adapter(this), [](CBaseObject* o) { o->forget(); });
  timer = new CVSTGUITimer(adapter.get(), kTimerFireTime, false);
  timerAdapter = adapter.release();

  mainControls.Clear();
  setupControls.Clear();
  globalControls.Clear();

  // The window has the main background's size (0 by 0 without it); the
  // image's header is enough, so making an effect decodes no picture.
  CCoord width = 0, height = 0;
  CBitmap::getResourceSize(Images::kMainBackground, &width, &height);
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(height);
  rect.right = static_cast<VstInt16>(width);

  try {
    CPreference::Instance().AddListener(this);
  } catch (CPreferenceException const&) {
  }
}

NRVEditor::~NRVEditor() {
  if (editorOpen || frame) CloseWindow();
  if (timer) timer->forget();
  timer = nullptr;
  if (timerAdapter) timerAdapter->forget();
  timerAdapter = nullptr;
  try {
    CPreference::Instance().RemoveListener(this);
  } catch (CPreferenceException const&) {
  }
  DeletePresetWalker();
  scalingPolicies.Destroy();
}

NRV_vst* NRVEditor::getNRVEffect() const { return dynamic_cast<NRV_vst*>(effect); }

// ---- preferences

void NRVEditor::SetPreferenceMembers() {
  boost::filesystem::path user;
  if (ReadPreference(Quenvale::Persistence::kPreferenceUserPath, &user)) {
    boost::system::error_code error;
    if (boost::filesystem::exists(user, error)) {
      lastLoadFolder = user;
      userFolder = user;
    }
  }
  AEffGUIEditor::setKnobMode(ReadIntPreference(Quenvale::Persistence::kPreferenceKnobMode, kLinearMode));
  levelMeterEnabled = ReadIntPreference(Quenvale::Persistence::kPreferenceLevelMeterEnable, 1) != 0;
  flipShift = ReadIntPreference(Quenvale::Persistence::kPreferenceFlipShift, 0) != 0;
}

bool NRVEditor::setKnobMode(VstInt32 /*value*/) { return true; }

// ---- open and close

PlatformType NRVEditor::ChoosePlatformType() const {
  if (GetEditorDeliverable() != EditorDeliverable::kAudioUnit) return kDefaultNative;
  NRV_vst* fx = getNRVEffect();
  if (!fx) return kDefaultNative;
  AEffect* record = fx->getAeffect();
  if (!record || !record->user) return kDefaultNative;
  auto const* handle = static_cast<QVRAUViewHandle const*>(record->user);
  return handle->platformType == kQVRAUViewPlatformType ? kNSView : kDefaultNative;
}

bool NRVEditor::open(void* parent) {
  // A second open from a host closes the window it already has first, at
  // once even inside an event of that window (a host that reopens the
  // editor from a callback): whatever is on the stack stays alive until
  // it returns.
  if (editorOpen || frame) CloseWindow();
  AEffGUIEditor::open(parent);
  try {
    CPreference::Instance().forceReload();
  } catch (CPreferenceException const&) {
  }
  SetPreferenceMembers();

  auto* newFrame = new Frame(CRect(0, 0, rect.right - rect.left, rect.bottom - rect.top), this);
  frame = newFrame;
  if (!newFrame->open(parent, ChoosePlatformType())) {
    newFrame->forget();
    frame = nullptr;
    AEffEditor::close();
    return false;
  }

  LoadGlobalBitmaps();
  SetupControls();
  SetupViewContainer();

  // The parameter-entry panel, hidden until a double-click opens it; without
  // memory for it the window opens without the panel.
  try {
    parameterEdit = CParameterEdit::Create(this, parent);
  } catch (std::bad_alloc const&) {
    parameterEdit = nullptr;
  }

  bool const wheel = ReadIntPreference(Quenvale::Persistence::kPreferenceMouseWheelEnable, 1) != 0;
  newFrame->setMouseWheelHandler(this);
  newFrame->SetMouseWheelEnable(wheel);
  if (parameterEdit) parameterEdit->SetMouseWheelEnable(wheel);

  OpenPage(kPageMain);
  InvalidateFrame(frame);

  OpenPresetFolders();

  frame->registerMouseObserver(this);
  editorOpen = true;
  WindowOpened();
  timer->start();
  // Alerts raised while no window could show them (a damaged autoload
  // preset at the effect's creation) are shown now.
  GUI::NoteEditorWindow(true);
  GUI::ShowKeptAlerts();
  return true;
}

void NRVEditor::close() {
  if (!editorOpen && !frame) return;
  // A host may close the editor from inside a callback that one of the
  // window's own events caused (the automation of a slider being dragged):
  // the control's call and the event's dispatch are still on the stack. The
  // window is taken down when that dispatch has returned.
  if (CFrame::isDispatching()) {
    if (!closePending) {
      closePending = true;
      timer->stop();
      CFrame::runAfterDispatch(this, [this] {
        if (closePending) CloseWindow();
      });
    }
    return;
  }
  CloseWindow();
}

void NRVEditor::CloseWindow() {
  closePending = false;
  CFrame::cancelAfterDispatch(this);
  // A window left half made by an open that threw is taken down as well.
  if (!editorOpen && !frame) return;
  bool const wasOpen = editorOpen;
  WindowClosing();
  editorOpen = false;
  timer->stop();
  // Dialogs of the window's own end with it.
  if (wasOpen) GUI::NoteEditorWindow(false);

  // The panel goes first: it never outlives the window it belongs to.
  delete parameterEdit;
  parameterEdit = nullptr;

  ForgetGlobalBitmaps();
  if (frame) {
    frame->unregisterMouseObserver(this);
    // The pages only list the controls, so nothing is released on the way;
    // a control being dragged gets its release (and ends its edit) as it leaves.
    frame->removeAll(false);
    if (mainPage) mainPage->removeAll(false);
    if (setupPage) setupPage->removeAll(false);
    if (mainPage) mainPage->forget();
    if (setupPage) setupPage->forget();
    mainPage = nullptr;
    setupPage = nullptr;
  }
  DeleteControls();
  if (frame) {
    CFrame* old = frame;
    frame = nullptr;
    old->close();
  }
  AEffGUIEditor::close();
}

void NRVEditor::DeleteControls() {
  mainControls.Delete();
  setupControls.Delete();
  globalControls.Delete();
  mainControls.Clear();
  setupControls.Clear();
  globalControls.Clear();
}

// ---- pages

void NRVEditor::OpenPage(int page) {
  if (!frame) return;
  if (page == kPageMain) {
    if (mainPage) frame->addView(mainPage);
    if (CControl* button = globalControls[GLOBALCONTROLS::kMainPageButton])
      button->setBackground(globalBitmaps[kBmpMainPageButtonActive]);
    currentPage = kPageMain;
  } else if (page == kPageSetup) {
    if (setupPage) frame->addView(setupPage);
    if (CControl* button = globalControls[GLOBALCONTROLS::kSetupPageButton])
      button->setBackground(globalBitmaps[kBmpSetupPageButtonActive]);
    currentPage = kPageSetup;
  }
  frame->setDirty(true);
}

void NRVEditor::ClosePage() {
  if (!frame || !editorOpen) return;
  if (currentPage == kPageSetup) {
    if (CControl* button = globalControls[GLOBALCONTROLS::kSetupPageButton])
      button->setBackground(globalBitmaps[kBmpSetupPageButton]);
    if (setupPage) frame->removeView(setupPage, false);
  } else if (currentPage == kPageMain) {
    if (CControl* button = globalControls[GLOBALCONTROLS::kMainPageButton])
      button->setBackground(globalBitmaps[kBmpMainPageButton]);
    if (mainPage) frame->removeView(mainPage, false);
  }
}

// ---- images

bool NRVEditor::LoadGlobalBitmaps() {
  try {
    for (int i = 0; i < kGlobalBitmapCount; ++i)
      globalBitmaps[i] = new CBitmap(CResourceDescription(kGlobalBitmapIds[i]));
  } catch (std::bad_alloc const&) {
    ForgetGlobalBitmaps();
    return false;
  }
  return true;
}

void NRVEditor::ForgetGlobalBitmaps() {
  for (CBitmap*& b : globalBitmaps) {
    if (b) b->forget();
    b = nullptr;
  }
}

void NRVEditor::ControlDoubleClick(CControl* /*control*/, int tag) {
  // The quality button steps through its three values; the panel is no help there.
  if (parameterEdit && tag != kQuality) parameterEdit->EditParameter(tag);
}

void NRVEditor::PreferenceChanged(int index, void const* value) {
  if (!value || writingPreferences) return;
  DoPreferenceChange(index, value, false);
}

void NRVEditor::setCurrentPath(boost::filesystem::path const& file) {
  currentPresetFile = file;
  if (Quenvale::GUI::CPresetOptionMenu* menu = GetPresetMenu()) menu->setCurrentPath(file);
}

void InvalidateFrame(CFrame* frame) {
  if (!frame) return;
  CRect size;
  if (frame->getSize(&size)) frame->invalidRect(size);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
