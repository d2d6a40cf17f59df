// The installed factory presets as a user meets them: a first instance whose
// XDG_DATA_DIRS names the installed share folder ($QV_INSTALLED_SHARE) takes
// its Presets/ folder as the factory folder, the editor's "Factory" menu
// lists one preset per built-in program, named after the program, and the
// menu, the next button and the previous button load each with its
// program's values.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "CMessageBoxPlatform.h"
#include "CPreference.h"
#include "CPresetOptionMenu.h"
#include "EffectSnapshot.h"
#include "HeadlessPlatform.h"
#include "NRVEditor.h"
#include "NRV_vst.h"
#include "TemporaryFolders.h"

namespace {

namespace fs = boost::filesystem;
namespace QP = Quenvale::Persistence;
namespace NR = Quenvale::NRV_Reverb;
using namespace VSTGUI;
using Quenvale::GUI::CPresetOptionMenu;

std::string InstalledShare() {
  char const* share = std::getenv("QV_INSTALLED_SHARE");
  return share ? share : "";
}

// Fresh user folders, and the installed share folder second on
// XDG_DATA_DIRS after one without the data branch. Set before the
// preference store is first made.
class InstalledEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_FALSE(InstalledShare().empty()) << "QV_INSTALLED_SHARE names the installed share folder";
    folders_.reset(new qvtest::TemporaryFolder("qv-installed-presets"));
    std::string const root = folders_->path();
    qvtest::UseUserFolders(root + "/config", {root + "/other-data"}, root + "/home");
    ::setenv("XDG_DATA_DIRS", (root + "/other-data:" + InstalledShare()).c_str(), 1);
    ::unsetenv("DISPLAY");
  }
  void TearDown() override { folders_.reset(); }

 private:
  std::unique_ptr<qvtest::TemporaryFolder> folders_;
};
::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new InstalledEnvironment);

fs::path InstalledPresets() { return fs::path(InstalledShare()) / "Quenvale" / "Reverb" / "Presets"; }

// The installed presets in the order the folder lists them (the order of
// the menu and the walk).
std::vector<fs::path> ListedPresets() {
  std::vector<fs::path> files;
  for (auto const& entry : std::filesystem::directory_iterator(InstalledPresets().string()))
    if (entry.path().extension() == ".fxp") files.push_back(InstalledPresets() / entry.path().filename().string());
  return files;
}

// The preset file of each built-in program: the program's name, followed by
// its number (from 01) when other programs have the same name.
std::vector<std::string> ExpectedStems() {
  NRV_vst effect(nullptr);
  std::vector<std::string> names;
  for (int p = 0; p < effect.getNumPrograms(); ++p) {
    char name[64] = {};
    EXPECT_TRUE(effect.getProgramNameIndexed(0, p, name));
    names.push_back(name);
  }
  std::vector<std::string> stems;
  for (std::size_t p = 0; p < names.size(); ++p) {
    std::string stem = names[p];
    if (std::count(names.begin(), names.end(), names[p]) > 1) {
      std::string const number = std::to_string(p + 1);
      stem += " " + std::string(std::to_string(names.size()).size() - number.size(), '0') + number;
    }
    stems.push_back(stem);
  }
  return stems;
}

// Every value of the program (host and internal parameters), as the
// effect holds it once program p is current.
std::vector<float> ProgramValues(int p) {
  NRV_vst effect(nullptr);
  effect.setProgram(p);
  return qvtest::Take(effect).values;
}

// Values travel through the chunk's six significant digits.
::testing::AssertionResult SameValues(std::vector<float> const& expected, std::vector<float> const& actual) {
  if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "parameter counts differ";
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (!(std::fabs(expected[i] - actual[i]) <= std::fabs(expected[i]) * 2e-5f + 1e-7f))
      return ::testing::AssertionFailure() << "value " << i << ": " << expected[i] << " vs " << actual[i];
  return ::testing::AssertionSuccess();
}

int ProgramOf(fs::path const& file, std::vector<std::string> const& stems) {
  auto const at = std::find(stems.begin(), stems.end(), file.stem().string());
  return at == stems.end() ? -1 : int(at - stems.begin());
}

// An effect with its editor open on the headless back end.
class OpenEditor {
 public:
  OpenEditor() : guard_(&platform), effect(new NRV_vst(nullptr)) {
    editor = dynamic_cast<NR::NRVEditor*>(effect->getEditor());
    EXPECT_TRUE(editor && editor->open(nullptr));
    surface = HeadlessPlatform::getHeadlessFrame(editor->getEditorFrame());
  }
  void Click(CControl* control) {
    ASSERT_NE(control, nullptr);
    CPoint const at = control->getViewSize().getCenter();
    surface->mouseDown(at);
    surface->mouseUp(at);
  }
  void Next() { Click(editor->getMainControls()[NR::MAINCONTROLS::kNextPresetButton]); }
  void Previous() { Click(editor->getMainControls()[NR::MAINCONTROLS::kPrevPresetButton]); }
  void Choose(std::vector<MenuStep> path) {
    platform.scriptMenuChoice(std::move(path));
    surface->mouseDown(editor->GetPresetMenu()->getViewSize().getCenter());
  }
  std::vector<float> Values() { return qvtest::Take(*effect).values; }

  HeadlessPlatform platform;
  ScopedPlatform guard_;
  std::unique_ptr<NRV_vst> effect;
  NR::NRVEditor* editor = nullptr;
  HeadlessFrame* surface = nullptr;
};

TEST(InstalledPresets, AFirstInstanceTakesTheInstalledPresetFolder) {
  NRV_vst effect(nullptr);
  fs::path preset;
  ASSERT_TRUE(QP::CPreference::Instance().GetPreference(QP::kPreferencePresetPath, &preset));
  // The share branch and "/Presets/" joined as they are.
  EXPECT_EQ(preset.string(), InstalledShare() + "/Quenvale/Reverb//Presets/");
  EXPECT_TRUE(fs::equivalent(preset, InstalledPresets()));
}

TEST(InstalledPresets, OnePresetPerProgramNamedAfterIt) {
  std::vector<std::string> expected = ExpectedStems(), installed;
  for (fs::path const& file : ListedPresets()) installed.push_back(file.stem().string());
  std::sort(expected.begin(), expected.end());
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, expected);
  EXPECT_EQ(installed.size(), 10u);
}

TEST(InstalledPresets, TheFactoryMenuListsAndLoadsEachPreset) {
  Quenvale::GUI::SetMessageBoxPresenter([](std::string const& header, std::string const& message) {
    ADD_FAILURE() << header << ": " << message;
    return 0;
  });
  std::vector<std::string> const stems = ExpectedStems();
  std::vector<fs::path> const listed = ListedPresets();
  OpenEditor open;
  for (fs::path const& file : listed) {
    SCOPED_TRACE(file.string());
    int const program = ProgramOf(file, stems);
    ASSERT_GE(program, 0);
    open.Choose({"Factory", file.stem().string()});
    EXPECT_TRUE(SameValues(ProgramValues(program), open.Values()));
    EXPECT_EQ(open.effect->getProgramName(), file.stem().string());
    EXPECT_TRUE(fs::equivalent(open.editor->getCurrentPresetFile(), file));
  }
  // The next pop-up shows that the current preset lies in "Factory".
  open.platform.scriptMenuDismiss();
  open.surface->mouseDown(open.editor->GetPresetMenu()->getViewSize().getCenter());
  EXPECT_TRUE(open.editor->GetPresetMenu()->getInnerMenu()->isCheckEntry(CPresetOptionMenu::kFactoryEntry));
  EXPECT_FALSE(open.editor->GetPresetMenu()->getInnerMenu()->isCheckEntry(CPresetOptionMenu::kUserEntry));
  // The menu lists the installed presets, in the folder's order.
  COptionMenu* factory = open.editor->GetPresetMenu()->getInnerMenu()->getSubMenu(CPresetOptionMenu::kFactoryEntry);
  ASSERT_NE(factory, nullptr);
  std::vector<std::string> titles, expected;
  for (int i = 0; i < factory->getNbEntries(); ++i) titles.push_back(factory->getEntry(i)->getTitle());
  for (fs::path const& file : listed) expected.push_back(file.stem().string());
  EXPECT_EQ(titles, expected);
  Quenvale::GUI::SetMessageBoxPresenter(nullptr);
}

TEST(InstalledPresets, NextAndPreviousWalkThroughThePresets) {
  std::vector<std::string> const stems = ExpectedStems();
  std::vector<fs::path> const listed = ListedPresets();
  ASSERT_FALSE(listed.empty());
  OpenEditor open;
  for (fs::path const& file : listed) {
    SCOPED_TRACE(file.string());
    open.Next();
    ASSERT_TRUE(fs::exists(open.editor->getCurrentPresetFile()));
    EXPECT_TRUE(fs::equivalent(open.editor->getCurrentPresetFile(), file));
    EXPECT_TRUE(SameValues(ProgramValues(ProgramOf(file, stems)), open.Values()));
  }
  open.Next();
  EXPECT_TRUE(fs::equivalent(open.editor->getCurrentPresetFile(), listed.back())) << "nothing after the last";
  for (std::size_t i = listed.size() - 1; i-- > 0;) {
    open.Previous();
    EXPECT_TRUE(fs::equivalent(open.editor->getCurrentPresetFile(), listed[i]));
  }
}

}  // namespace
