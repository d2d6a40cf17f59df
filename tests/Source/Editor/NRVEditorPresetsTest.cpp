// The editor's presets through its window on the headless back end: loads
// from the preset menu, the load dialog and the previous and next buttons,
// the modified mark, Quick Save and "Save Preset As...", the user-folder
// dialog and the setup switches stored as preferences. Every refused case
// leaves the program and the editor's record as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "CMessageBoxPlatform.h"
#include "CPresetOptionMenu.h"
#include "DirectoryIterator.h"
#include "EffectSnapshot.h"
#include "HeadlessPlatform.h"
#include "LabelsAndButtons.h"
#include "NRVEditor.h"
#include "PreferenceTestSupport.h"
#include "PresetFile.h"
#include "PresetTree.h"
#include "QVRMessage.h"

namespace {

namespace fs = boost::filesystem;
namespace QP = Quenvale::Persistence;
namespace NR = Quenvale::NRV_Reverb;
using namespace VSTGUI;
using Quenvale::GUI::CPresetOptionMenu;
using NR::MAINCONTROLS;
using NR::SETUPCONTROLS;

// Where the test editor puts the preset controls of the main page.
CRect const kMenuRect(100, 100, 130, 115), kPrevRect(140, 100, 160, 115), kNextRect(170, 100, 190, 115),
    kQuickSaveRect(200, 100, 220, 115);

// The editor with the main page's preset controls (the menu, the previous,
// next and quick-save buttons) in their slots, and the modified mark set
// by every refresh while the window is open, as the refresh does.
class PresetEditor : public NR::NRVEditor {
 public:
  // Without the page images (a test build may carry none) the window still
  // gets a size that holds the preset controls.
  explicit PresetEditor(AudioEffect* effect) : NRVEditor(effect) {
    if (rect.right - rect.left < 300 || rect.bottom - rect.top < 200) {
      rect.left = rect.top = 0;
      rect.right = 800;
      rect.bottom = 500;
    }
  }
  int refreshes = 0;

  bool SetupControls() override {
    bool const made = NRVEditor::SetupControls();
    CPoint origin(0, 0);
    auto put = [this](MAINCONTROLS::Slot slot, CControl* control) {
      // The stand-in takes the place of the page's own control.
      if (mainControls[slot]) mainControls[slot]->forget();
      mainControls[slot] = control;
    };
    put(MAINCONTROLS::kPresetMenu, new CPresetOptionMenu(kMenuRect, this, NR::kTagPresetMenu, nullptr, nullptr, 0));
    put(MAINCONTROLS::kPrevPresetButton,
        new Quenvale::GUI::CMouseUpButton(kPrevRect, this, NR::kTagPrevPreset, 0, nullptr, origin));
    put(MAINCONTROLS::kNextPresetButton,
        new Quenvale::GUI::CMouseUpButton(kNextRect, this, NR::kTagNextPreset, 0, nullptr, origin));
    put(MAINCONTROLS::kQuickSaveButton,
        new Quenvale::GUI::CMouseUpButton(kQuickSaveRect, this, NR::kTagQuickSave, 0, nullptr, origin));
    mainControls[MAINCONTROLS::kQuickSaveButton]->setMouseEnabled(presetDirty);
    return made;
  }
  void setParameter(VstInt32 index, float value) override {
    NRVEditor::setParameter(index, value);
    ++refreshes;
    if (editorOpen) SetPresetDirty(true);
  }
  CControl* Main(MAINCONTROLS::Slot slot) const { return mainControls[slot]; }
  CControl* Setup(SETUPCONTROLS::Slot slot) const { return setupControls[slot]; }
};

// One set of XDG folders for the binary (the store keeps the file it first
// read); every test gets a fresh preset tree and sets the preferences it
// needs.
preftest::TemporaryFolders& SharedFolders() {
  static preftest::TemporaryFolders* const folders = [] {
    auto* f = new preftest::TemporaryFolders();
    return f;
  }();
  static int const removedAtExit = std::atexit([] { delete folders; });
  (void)removedAtExit;
  return *folders;
}

// A message of the catalogue with the name in place of "%STRING%".
std::string Text(NR::QVR_MESSAGE number, std::string const& name) {
  std::string text;
  NR::DecryptQVRString(number, &text);
  NR::ReplaceQVRString(name, &text);
  return text;
}

// Values travel through the chunk's six significant digits.
::testing::AssertionResult SixDigits(float expected, float actual) {
  if (std::fabs(expected - actual) <= std::fabs(expected) * 2e-5f + 1e-7f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected << " vs " << actual;
}

class EditorPresets : public ::testing::Test {
 protected:
  EditorPresets() : platformGuard(&platform) {
    // "GlobalLoadCacheFlag" is only ever written by hand into the file.
    SharedFolders().writeUserFile(
        "<QuenvaleReverbPreference>\n<UserPath>" + tree.user.string() + "</UserPath>\n<PresetPath>" +
        tree.factory.string() +
        "</PresetPath>\n<KnobMode Value=\"2\" />\n<MouseWheelEnable Value=\"1\" />\n"
        "<LevelMeterEnable Value=\"1\" />\n<FlipShift Value=\"0\" />\n<IgnoreDryWet Value=\"0\" />\n"
        "<IgnoreBitDepth Value=\"0\" />\n<GlobalLoadCacheFlag Value=\"0\" />\n</QuenvaleReverbPreference>\n");
    QP::CPreference::Instance().forceReload();
    SetInt(QP::kPreferenceGlobalLoadCacheFlag, 0);
    SetInt(QP::kPreferenceLevelMeterEnable, 1);
    SetInt(QP::kPreferenceKnobMode, 2);
    EXPECT_TRUE(QP::CPreference::Instance().SetPreference(QP::kPreferencePresetPath, &tree.factory));
    EXPECT_TRUE(QP::CPreference::Instance().SetPreference(QP::kPreferenceUserPath, &tree.user));
    // Real presets, each with its own dry level, in place of the tree's.
    NRV_vst writer(nullptr);
    for (std::size_t i = 0; i < Walk().size(); ++i) WritePreset(writer, Walk()[i], DryOf(i));
    WritePreset(writer, tree.factory / "A" / "stray.fxp.bak", 0.9f);
    // Listed (it passes the quick check) but refused by the reader.
    qvtest::WriteFile((tree.factory / "A" / "zz-damaged.fxp").string(),
                      "<QuenvaleDocument><QuenvaleReverb>" + std::string(80, ' '));
    damaged = tree.factory / "A" / "zz-damaged.fxp";

    effect.reset(new NRV_vst(nullptr));
    editor = new PresetEditor(effect.get());
    effect->AttachEditor(editor);
    EXPECT_TRUE(editor->open(nullptr));
    surface = HeadlessPlatform::getHeadlessFrame(editor->getEditorFrame());
    boxes.boxes.clear();
  }
  ~EditorPresets() override {
    effect.reset();
    Quenvale::GUI::SetQuestionPresenter(nullptr);
  }

  static float DryOf(std::size_t i) { return 0.1f + 0.1f * float(i); }
  static void WritePreset(NRV_vst& writer, fs::path const& file, float dry) {
    writer.setParameter(0, dry);
    ASSERT_TRUE(QP::WriteCurrentProgram(writer, file));
  }
  static void SetInt(int index, int value) {
    EXPECT_TRUE(QP::CPreference::Instance().SetPreference(index, &value)) << "preference " << index;
  }
  // The presets of the walk (with their dry levels, by position).
  std::vector<fs::path> Walk() const { return tree.Walk(); }
  // The walk as the buttons meet it: the damaged file among A's files.
  std::vector<fs::path> ButtonWalk() const {
    std::vector<fs::path> walk;
    for (char const* name : {"a1.fxp", "a2.fxp", "zz-damaged.fxp"}) walk.push_back(tree.factory / "A" / name);
    for (std::size_t i = 2; i < Walk().size(); ++i) walk.push_back(Walk()[i]);
    return walk;
  }
  float DryOfFile(fs::path const& file) const {
    std::vector<fs::path> const walk = Walk();
    return DryOf(std::size_t(std::find(walk.begin(), walk.end(), file) - walk.begin()));
  }

  float Dry() const { return effect->getParameter(0); }
  std::string Name() const { return effect->getProgramName(); }
  void Press(CRect const& r) {
    surface->mouseDown(r.getCenter());
    surface->mouseUp(r.getCenter());
  }
  void ChooseInMenu(std::vector<MenuStep> path) {
    platform.scriptMenuChoice(std::move(path));
    surface->mouseDown(kMenuRect.getCenter());
  }
  void Touch() { effect->setParameterAutomated(5, 0.25f); }  // an edit: the program is modified
  CPresetOptionMenu* Menu() const { return editor->GetPresetMenu(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (auto const& b : boxes.boxes) m.push_back(b.message);
    return m;
  }

  HeadlessPlatform platform;
  ScopedPlatform platformGuard;
  presettree::PresetTree tree;
  fs::path damaged;
  std::unique_ptr<NRV_vst> effect;
  PresetEditor* editor = nullptr;
  HeadlessFrame* surface = nullptr;
  preftest::BoxRecorder boxes;
};


TEST_F(EditorPresets, AFileChosenInTheMenuIsLoadedNamedAndChecked) {
  fs::path const a1 = tree.factory / "A" / "a1.fxp";
  fs::path const lastLoad = editor->getLastLoadFolder();
  Touch();
  ASSERT_TRUE(editor->isPresetDirty());
  ChooseInMenu({"Factory", "A", "a1"});
  EXPECT_TRUE(SixDigits(DryOfFile(a1), Dry()));
  EXPECT_EQ(Name(), "a1");
  EXPECT_EQ(editor->getCurrentPresetFile(), a1);
  EXPECT_FALSE(editor->isPresetDirty()) << "the rename comes before the modified mark is cleared";
  CControl* quickSave = editor->Main(MAINCONTROLS::kQuickSaveButton);
  EXPECT_FALSE(quickSave->getMouseEnabled());
  EXPECT_EQ(quickSave->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpQuickSaveClean));
  EXPECT_EQ(editor->getLastLoadFolder(), lastLoad) << "a factory preset does not move the load folder";
  EXPECT_TRUE(boxes.boxes.empty());

  // The next pop-up checks "Factory" and, inside it, A and a1.
  platform.scriptMenuChoice({"Factory", "A", "a1"});
  surface->mouseDown(kMenuRect.getCenter());
  COptionMenu* inner = Menu()->getInnerMenu();
  EXPECT_TRUE(inner->isCheckEntry(CPresetOptionMenu::kFactoryEntry));
  EXPECT_FALSE(inner->isCheckEntry(CPresetOptionMenu::kUserEntry));
  COptionMenu* factory = inner->getSubMenu(CPresetOptionMenu::kFactoryEntry);
  ASSERT_EQ(factory->getEntry(0)->getTitle(), "A");
  EXPECT_TRUE(factory->isCheckEntry(0));
  EXPECT_FALSE(factory->isCheckEntry(1)) << "f1";

  // The walker continues after the file the menu loaded.
  std::vector<fs::path> const walk = ButtonWalk();
  auto const at = std::find(walk.begin(), walk.end(), a1);
  ASSERT_NE(at + 1, walk.end());
  Press(kNextRect);
  if (*(at + 1) == damaged) {
    EXPECT_EQ(editor->getCurrentPresetFile(), a1) << "the damaged file is refused";
    Press(kNextRect);
    ASSERT_NE(at + 2, walk.end());
    EXPECT_EQ(editor->getCurrentPresetFile(), *(at + 2)) << "and the walk goes on past it";
  } else {
    EXPECT_EQ(editor->getCurrentPresetFile(), *(at + 1));
  }

  // A preset of the user folder moves the load folder to its folder, and
  // the next pop-up checks "User".
  ChooseInMenu({"User", "sub", "s1"});
  EXPECT_EQ(Name(), "s1");
  EXPECT_EQ(editor->getLastLoadFolder(), tree.user / "sub");
  platform.scriptMenuDismiss();
  surface->mouseDown(kMenuRect.getCenter());
  EXPECT_FALSE(Menu()->getInnerMenu()->isCheckEntry(CPresetOptionMenu::kFactoryEntry));
  EXPECT_TRUE(Menu()->getInnerMenu()->isCheckEntry(CPresetOptionMenu::kUserEntry));

  // A refused file chosen in the menu changes nothing and names the file.
  Touch();
  qvtest::Snapshot const before = qvtest::Take(*effect);
  boxes.boxes.clear();
  ChooseInMenu({"Factory", "A", "zz-damaged"});
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(NR::QVR_MESSAGE_LoadPreset3, "zz-damaged.fxp")}));
  EXPECT_EQ(qvtest::Take(*effect), before);
  EXPECT_EQ(editor->getCurrentPresetFile(), tree.user / "sub" / "s1.fxp");
  EXPECT_EQ(editor->getLastLoadFolder(), tree.user / "sub");
  EXPECT_TRUE(editor->isPresetDirty());
}

TEST_F(EditorPresets, TheButtonsStepThroughTheWalkAndARefusedFileChangesNothing) {
  std::vector<fs::path> const walk = ButtonWalk();
  std::vector<fs::path> loaded;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    boxes.boxes.clear();
    fs::path const current = editor->getCurrentPresetFile();
    Touch();
    qvtest::Snapshot const touched = qvtest::Take(*effect);
    Press(kNextRect);
    if (walk[i] == damaged) {
      EXPECT_EQ(Messages(), (std::vector<std::string>{Text(NR::QVR_MESSAGE_LoadPreset3, "zz-damaged.fxp")}));
      EXPECT_EQ(qvtest::Take(*effect), touched) << "the refused file changed the program";
      EXPECT_EQ(editor->getCurrentPresetFile(), current);
      EXPECT_TRUE(editor->isPresetDirty()) << "the modified mark stays";
      continue;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(editor->getCurrentPresetFile(), walk[i]);
    EXPECT_TRUE(SixDigits(DryOfFile(walk[i]), Dry()));
    EXPECT_EQ(Name(), walk[i].stem().string());
    EXPECT_FALSE(editor->isPresetDirty());
    loaded.push_back(walk[i]);
  }
  fs::path const last = editor->getCurrentPresetFile();
  Press(kNextRect);
  EXPECT_EQ(editor->getCurrentPresetFile(), last) << "no file after the last";

  // Backwards: every file before, the damaged one refused on the way.
  std::vector<fs::path> back;
  for (std::size_t i = 0; i + 1 < walk.size(); ++i) {
    Press(kPrevRect);
    back.push_back(editor->getCurrentPresetFile());
  }
  std::vector<fs::path> expected;
  for (auto it = walk.rbegin() + 1; it != walk.rend(); ++it)
    expected.push_back(*it == damaged ? expected.back() : *it);
  EXPECT_EQ(back, expected);
  EXPECT_EQ(editor->getLastLoadFolder(), tree.user) << "the buttons never move the load folder";
}

TEST_F(EditorPresets, TheLoadDialogStartsInTheLoadFolderAndMovesItWithinTheUserFolder) {
  platform.scriptFileChoice({(tree.user / "sub" / "s1.fxp").string()});
  ChooseInMenu({"Load Preset"});
  ASSERT_FALSE(platform.getFileRequests().empty());
  FileSelectorRequest const request = platform.getFileRequests().back();
  EXPECT_EQ(request.style, FileSelectorRequest::kSelectFile);
  EXPECT_EQ(request.title, "Load Preset");
  EXPECT_EQ(request.initialDirectory, tree.user.string());
  ASSERT_EQ(request.extensions.size(), 1u);
  EXPECT_EQ(request.extensions[0], (std::pair<std::string, std::string>("FXP", "fxp")));
  EXPECT_EQ(request.defaultExtension, "fxp");
  EXPECT_EQ(Name(), "s1");
  EXPECT_EQ(editor->getLastLoadFolder(), tree.user / "sub");
  Press(kNextRect);
  EXPECT_EQ(editor->getCurrentPresetFile(), tree.user / "u1.fxp") << "the walker knows the dialog's file";

  // With "GlobalLoadCacheFlag" set every chosen load moves the folder.
  SetInt(QP::kPreferenceGlobalLoadCacheFlag, 1);
  platform.scriptFileChoice({(tree.factory / "f1.fxp").string()});
  ChooseInMenu({"Load Preset"});
  EXPECT_EQ(editor->getLastLoadFolder(), tree.factory);

  // A refused file and a cancelled dialog change nothing.
  qvtest::Snapshot const before = qvtest::Take(*effect);
  platform.scriptFileChoice({(tree.root / "missing.fxp").string()});
  ChooseInMenu({"Load Preset"});
  platform.scriptFileChoice({(tree.factory / "fifo.fxp").string()});  // never opened as a file: no wait
  ChooseInMenu({"Load Preset"});
  platform.scriptFileCancel();
  ChooseInMenu({"Load Preset"});
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(NR::QVR_MESSAGE_LoadPreset4, "missing.fxp"),
                                                  Text(NR::QVR_MESSAGE_LoadPreset1, "fifo.fxp")}));
  EXPECT_EQ(qvtest::Take(*effect), before);
  EXPECT_EQ(editor->getCurrentPresetFile(), tree.factory / "f1.fxp");
  EXPECT_EQ(editor->getLastLoadFolder(), tree.factory);
}


// Save dialog answers: the chosen path, and for an existing file whether
// the user agrees to replace it.
class SavePresets : public EditorPresets {
 protected:
  SavePresets() {
    Quenvale::GUI::SetQuestionPresenter([this](std::string const&, std::string const& message) {
      questions.push_back(message);
      return replace ? int(Quenvale::GUI::kPlatformAlertDefaultResponse)
                     : int(Quenvale::GUI::kPlatformAlertCancelResponse);
    });
  }
  void SaveAs(std::string const& chosen) {
    platform.scriptFileChoice({chosen});
    ChooseInMenu({"Save Preset As..."});
  }
  std::vector<std::string> FilesIn(fs::path const& folder) const {
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(folder.string()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  bool replace = false;
  std::vector<std::string> questions;
};

TEST_F(SavePresets, SaveAsWritesAListedPresetThatLoadsBack) {
  effect->setParameter(0, 0.77f);
  SaveAs((tree.user / "My Hall").string());
  FileSelectorRequest const request = platform.getFileRequests().back();
  EXPECT_EQ(request.style, FileSelectorRequest::kSelectSaveFile);
  EXPECT_EQ(request.initialDirectory, tree.user.string());
  fs::path const saved = tree.user / "My Hall.fxp";
  ASSERT_TRUE(fs::is_regular_file(saved));
  EXPECT_TRUE(QP::IsValidFxp(saved));
  EXPECT_EQ(editor->getCurrentPresetFile(), saved);
  EXPECT_EQ(Name(), "My Hall");
  EXPECT_FALSE(editor->isPresetDirty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(questions.empty());

  // Listed by the menu, and it loads back with its value.
  effect->setParameter(0, 0.1f);
  ChooseInMenu({"User", "My Hall"});
  EXPECT_TRUE(SixDigits(0.77f, Dry()));

  // An upper-case ending becomes ".fxp"; a typed ".fxp" is not doubled.
  SaveAs((tree.user / "Loud.FXP").string());
  SaveAs((tree.user / "Soft.fxp").string());
  EXPECT_EQ(FilesIn(tree.user), (std::vector<std::string>{"Loud.fxp", "My Hall.fxp", "Soft.fxp", "empty", "sub",
                                                          "u1.fxp"}));
}

TEST_F(SavePresets, RefusedNamesAndDeclinedReplacementsWriteNothing) {
  ChooseInMenu({"Factory", "f1"});
  Touch();
  platform.scriptFileCancel();
  ChooseInMenu({"Save Preset As..."});
  EXPECT_EQ(platform.getFileRequests().back().initialDirectory, tree.user.string())
      << "saving starts in the user folder, wherever the current preset lies";
  EXPECT_EQ(platform.getFileRequests().back().defaultSaveName, "f1.fxp");
  std::string const f1Bytes = qvtest::ReadFile((tree.factory / "f1.fxp").string());
  std::vector<std::string> const userFiles = FilesIn(tree.user);
  qvtest::Snapshot const before = qvtest::Take(*effect);
  struct Case {
    std::string chosen;
    std::string message;
  } const cases[] = {
      {tree.user.string() + "/", Text(NR::QVR_MESSAGE_SavePreset3, "")},
      {tree.user.string() + "/.", Text(NR::QVR_MESSAGE_SavePreset3, ".")},
      {tree.user.string() + "/..", Text(NR::QVR_MESSAGE_SavePreset3, "..")},
      {tree.user.string() + "/.hidden", Text(NR::QVR_MESSAGE_SavePreset3, ".hidden")},
      {tree.user.string() + "/a:b", Text(NR::QVR_MESSAGE_SavePreset3, "a:b")},
      {tree.user.string() + "/tab\tname", Text(NR::QVR_MESSAGE_SavePreset3, "tab\tname")},
      {tree.user.string() + "/line\nbreak", Text(NR::QVR_MESSAGE_SavePreset3, "line\nbreak")},
      {"relative.fxp", Text(NR::QVR_MESSAGE_SavePreset1, "relative.fxp")},
      {(tree.user / "no folder" / "x").string(), Text(NR::QVR_MESSAGE_SavePreset1, "x.fxp")},
      {(tree.user / "sub").string() + ".fxp", ""},  // no such file: a new one, see below
  };
  for (Case const& c : cases) {
    if (c.message.empty()) continue;
    boxes.boxes.clear();
    SaveAs(c.chosen);
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.message})) << c.chosen;
    EXPECT_EQ(FilesIn(tree.user), userFiles) << c.chosen;
    EXPECT_EQ(qvtest::Take(*effect), before) << c.chosen;
    EXPECT_EQ(editor->getCurrentPresetFile(), tree.factory / "f1.fxp");
    EXPECT_TRUE(editor->isPresetDirty());
  }

  // A folder in the way.
  std::filesystem::create_directories((tree.user / "taken.fxp").string());
  boxes.boxes.clear();
  SaveAs((tree.user / "taken").string());
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(NR::QVR_MESSAGE_SavePreset1, "taken.fxp")}));

  // An existing file: asked first; declined, it stays as it was.
  SaveAs((tree.factory / "f1").string());
  EXPECT_EQ(questions, (std::vector<std::string>{Text(NR::QVR_MESSAGE_SavePreset4, "f1.fxp")}));
  EXPECT_EQ(qvtest::ReadFile((tree.factory / "f1.fxp").string()), f1Bytes);
  EXPECT_TRUE(editor->isPresetDirty());

  replace = true;
  SaveAs((tree.factory / "f1").string());
  EXPECT_NE(qvtest::ReadFile((tree.factory / "f1.fxp").string()), f1Bytes);
  EXPECT_FALSE(editor->isPresetDirty());
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(SavePresets, QuickSaveRewritesTheCurrentFileOnlyWhileModified) {
  ChooseInMenu({"User", "u1"});
  CControl* quickSave = editor->Main(MAINCONTROLS::kQuickSaveButton);
  std::string const bytes = qvtest::ReadFile((tree.user / "u1.fxp").string());
  Press(kQuickSaveRect);
  EXPECT_EQ(qvtest::ReadFile((tree.user / "u1.fxp").string()), bytes) << "nothing to save: the button is off";

  effect->setParameterAutomated(0, 0.66f);
  EXPECT_TRUE(quickSave->getMouseEnabled());
  EXPECT_EQ(quickSave->getBackground(), editor->getGlobalBitmap(NR::NRVEditor::kBmpQuickSaveDirty));
  Press(kQuickSaveRect);
  EXPECT_FALSE(editor->isPresetDirty());
  EXPECT_FALSE(quickSave->getMouseEnabled());
  EXPECT_TRUE(questions.empty()) << "the current file is replaced without asking";
  NRV_vst reader(nullptr);
  fs::path file = tree.user / "u1.fxp";
  ASSERT_TRUE(reader.ExchangeData(kExchangeLoadPresetFile, &file, 8));
  EXPECT_TRUE(SixDigits(0.66f, reader.getParameter(0)));

  // Without a current file (a rename forgets it) Quick Save asks for a name.
  editor->setCurrentPath(fs::path());
  editor->SetPresetDirty(true);
  std::size_t const requests = platform.getFileRequests().size();
  platform.scriptFileCancel();
  Press(kQuickSaveRect);
  ASSERT_EQ(platform.getFileRequests().size(), requests + 1);
  EXPECT_EQ(platform.getFileRequests().back().style, FileSelectorRequest::kSelectSaveFile);
  EXPECT_TRUE(editor->isPresetDirty());
}

TEST_F(EditorPresets, TheUserFolderDialogStoresUserPath) {
  fs::path const chosen = tree.root / "new user";
  std::filesystem::create_directories((chosen / "deep").string());
  presettree::WritePreset(chosen / "deep" / "n1.fxp");
  CControl* button = editor->Setup(SETUPCONTROLS::kUserFolderButton);
  ASSERT_NE(button, nullptr);
  platform.scriptFileChoice({chosen.string()});
  editor->valueChanged(button);
  FileSelectorRequest const request = platform.getFileRequests().back();
  EXPECT_EQ(request.style, FileSelectorRequest::kSelectDirectory);
  EXPECT_EQ(request.title, "Select User Directory Path");
  EXPECT_EQ(request.initialDirectory, tree.user.string());

  fs::path stored;
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &stored));
  EXPECT_EQ(stored, chosen);
  QP::CPreference::Instance().forceReload();
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &stored));
  EXPECT_EQ(stored, chosen) << "in the preference file";
  EXPECT_EQ(editor->getUserFolder(), chosen);
  EXPECT_EQ(editor->getLastLoadFolder(), chosen);
  auto* label = dynamic_cast<Quenvale::GUI::CLabel*>(editor->Setup(SETUPCONTROLS::kUserFolderLabel));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getLabel(), chosen.string());
  // The menu's "User" tree and the walk follow the new folder.
  ChooseInMenu({"User", "deep", "n1"});
  EXPECT_EQ(Menu()->getLastPath(), chosen / "deep" / "n1.fxp");

  // A folder that does not exist: message 28 with its name, nothing stored.
  boxes.boxes.clear();
  platform.scriptFileChoice({(tree.root / "gone").string()});
  editor->valueChanged(button);
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(NR::QVR_MESSAGE_UserPath1, "gone")}));
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferenceUserPath, &stored));
  EXPECT_EQ(stored, chosen);
  EXPECT_EQ(editor->getUserFolder(), chosen);
  platform.scriptFileCancel();
  editor->valueChanged(button);
  EXPECT_EQ(editor->getUserFolder(), chosen);
}

TEST_F(EditorPresets, SetupSwitchesAreStoredAndReachEveryOpenEditor) {
  NRV_vst otherEffect(nullptr);
  auto* other = new PresetEditor(&otherEffect);
  otherEffect.AttachEditor(other);
  ASSERT_TRUE(other->open(nullptr));
  struct Case {
    SETUPCONTROLS::Slot slot;
    int index;
  } const switches[] = {
      {SETUPCONTROLS::kLevelMeterSwitch, QP::kPreferenceLevelMeterEnable},
      {SETUPCONTROLS::kShiftFlipSwitch, QP::kPreferenceFlipShift},
      {SETUPCONTROLS::kKeepDryWetSwitch, QP::kPreferenceIgnoreDryWet},
      {SETUPCONTROLS::kKeepBitDepthSwitch, QP::kPreferenceIgnoreBitDepth},
      {SETUPCONTROLS::kMouseWheelSwitch, QP::kPreferenceMouseWheelEnable},
  };
  for (int on : {0, 1}) {
    for (Case const& c : switches) {
      CControl* control = editor->Setup(c.slot);
      control->setValue(float(on));
      editor->valueChanged(control);
      int stored = -1;
      ASSERT_TRUE(QP::CPreference::Instance().GetPreference(c.index, &stored));
      EXPECT_EQ(stored, on) << c.index;
      EXPECT_EQ(other->Setup(c.slot)->getValue(), float(on)) << "the other window follows, index " << c.index;
    }
    EXPECT_EQ(editor->isLevelMeterEnabled(), on != 0);
    EXPECT_EQ(other->isLevelMeterEnabled(), on != 0);
    EXPECT_EQ(other->isFlipShift(), on != 0);
    EXPECT_EQ(other->getEditorFrame()->GetMouseWheelEnable(), on != 0);
  }

  // The knob-mode radios store 0 and 2 and swap which one can be clicked.
  editor->valueChanged(editor->Setup(SETUPCONTROLS::kCircularKnobRadio));
  int mode = -1;
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferenceKnobMode, &mode));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(other->getKnobMode(), 0);
  EXPECT_EQ(other->Setup(SETUPCONTROLS::kCircularKnobRadio)->getValue(), 1.f);
  EXPECT_FALSE(other->Setup(SETUPCONTROLS::kCircularKnobRadio)->getMouseEnabled());
  EXPECT_TRUE(other->Setup(SETUPCONTROLS::kLinearKnobRadio)->getMouseEnabled());
  editor->valueChanged(editor->Setup(SETUPCONTROLS::kLinearKnobRadio));
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferenceKnobMode, &mode));
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(editor->getKnobMode(), 2);
  // A knob-mode value other than 0 or 2 changes nothing in the window.
  int const odd = 1;
  other->DoPreferenceChange(QP::kPreferenceKnobMode, &odd, false);
  EXPECT_EQ(other->getKnobMode(), 2);

  // A closed editor ignores notifications.
  other->close();
  editor->Setup(SETUPCONTROLS::kLevelMeterSwitch)->setValue(0.f);
  editor->valueChanged(editor->Setup(SETUPCONTROLS::kLevelMeterSwitch));
  EXPECT_TRUE(other->isLevelMeterEnabled());
}

}  // namespace
