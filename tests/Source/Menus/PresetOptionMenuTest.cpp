// The preset menu on the headless back end: its entries, the two folder
// trees, when it is built, its check marks and what it reports.
#include "CFileOptionMenu.h"
#include "CPresetOptionMenu.h"
#include "GuiTestSupport.h"
#include "PresetTree.h"

namespace {

namespace fs = boost::filesystem;
using namespace VSTGUI;
using Quenvale::GUI::CFileOptionMenu;
using Quenvale::GUI::CPresetOptionMenu;
using presettree::PresetTree;

typedef std::vector<std::string> Titles;

// The menu is made but not yet put into the frame, so a test can also try it unattached.
class PresetMenu : public guitest::FrameFixture {
 protected:
  PresetMenu() : listener(&log) {
    menu = new CPresetOptionMenu(CRect(20, 20, 40, 30), &listener, 157, nullptr, nullptr, 0);
    menu->SetPresetDirectory(presets.factory);
    menu->SetUserDirectory(presets.user);
  }
  ~PresetMenu() override {
    // Once attached, the menu belongs to the frame, and dropping it here as well would release it
    // twice. Unattached, nobody else would free it. This runs before the base class is torn down,
    // so the question can still be asked.
    if (!menu->isAttached()) menu->forget();
  }

  // Clicks the menu with a scripted choice (none: dismissed); answers
  // whether the editor heard of it.
  bool Click(std::vector<MenuStep> path) {
    log.lines.clear();
    // An empty path stands for a dismissed menu. Either script must be in place before the click,
    // which opens the menu at once; (25, 25) lies inside its rectangle.
    if (path.empty()) platform.scriptMenuDismiss();
    else platform.scriptMenuChoice(std::move(path));
    surface->mouseDown(CPoint(25, 25));
    return std::find(log.lines.begin(), log.lines.end(), "changed 157") != log.lines.end();
  }

  // The last list shown is the innermost menu opened, and the first is the preset menu itself.
  Titles Shown() const { return platform.getShownMenus().back(); }
  COptionMenu* Inner() const { return menu->getInnerMenu(); }
  std::vector<bool> Checks() const {
    std::vector<bool> checks;
    for (long i = 0; i < Inner()->getNbEntries(); ++i) checks.push_back(Inner()->isCheckEntry(i));
    return checks;
  }

  guitest::RecordingListener listener;
  PresetTree presets;
  CPresetOptionMenu* menu = nullptr;
};

// Separators count as entries, which puts Factory at index 5 and User at index 7 of eight. The
// check mark vectors below rely on these positions.
Titles const kFullMenu{"Load Preset", "Save Preset As...", "-", "Refresh", "-", "Factory", "-", "User"};

TEST_F(PresetMenu, ReportsEachEntryAsItsAction) {
  frame->addView(menu);
  EXPECT_EQ(Inner()->getNbEntries(), 0) << "built at the first click, not when made";
  // Choosing the title "Factory" itself does reach the listener, but with no action to carry out.
  // A listener must therefore ask for the action and not take each message as a command.
  struct Case {
    std::vector<MenuStep> path;
    int action;
  } const cases[] = {
      {{"Load Preset"}, CPresetOptionMenu::kActionLoadPreset},
      {{"Save Preset As..."}, CPresetOptionMenu::kActionSavePresetAs},
      {{"Refresh"}, CPresetOptionMenu::kActionRefresh},
      {{"Factory"}, CPresetOptionMenu::kActionNone},
      {{"User", "u1"}, CPresetOptionMenu::kActionLoadFile},
  };
  for (Case const& c : cases) {
    EXPECT_TRUE(Click(c.path));
    EXPECT_EQ(menu->getLastAction(), c.action) << c.path.back().title;
    EXPECT_EQ(platform.getShownMenus().front(), kFullMenu);
  }
  // The last row of the table chose u1, and its path is still there after the loop.
  EXPECT_EQ(menu->getLastPath(), presets.user / "u1.fxp");

  ASSERT_TRUE(Click({"Factory", "A", presets.AFiles()[0].stem().string()}));
  EXPECT_EQ(menu->getLastAction(), CPresetOptionMenu::kActionLoadFile);
  EXPECT_EQ(menu->getLastPath(), presets.AFiles()[0]);

  EXPECT_FALSE(Click({})) << "a dismissed menu sends nothing";
  EXPECT_FALSE(Click({"Factory", "A"})) << "a folder is no choice";
  // Neither the dismissal nor the folder replaced the path of the last real choice.
  EXPECT_EQ(menu->getLastPath(), presets.AFiles()[0]);
}

TEST_F(PresetMenu, IsRebuiltOnlyAfterAFolderChanged) {
  frame->addView(menu);
  // The first click builds the menu, so the two trees can be fetched only after it.
  ASSERT_TRUE(Click({"Refresh"}));
  COptionMenu* const factory = Inner()->getSubMenu(CPresetOptionMenu::kFactoryEntry);
  COptionMenu* const user = Inner()->getSubMenu(CPresetOptionMenu::kUserEntry);
  ASSERT_TRUE(factory && factory->isTypeOf("CFileOptionMenu"));
  ASSERT_TRUE(Click({"Load Preset"}));
  // The same address means that the tree wasn't built anew: a click alone is no reason to rebuild.
  EXPECT_EQ(Inner()->getSubMenu(CPresetOptionMenu::kFactoryEntry), factory) << "reused";

  menu->SetUserDirectory(presets.user);  // the same folder: no change
  ASSERT_TRUE(Click({"Load Preset"}));
  EXPECT_EQ(Inner()->getSubMenu(CPresetOptionMenu::kUserEntry), user);

  menu->SetUserDirectory(presets.user / "sub");
  // The new tree is recognised by what it lists and not by its address, since a new object may be
  // given the address of a freed one.
  ASSERT_TRUE(Click({"User", "s1"}));
  EXPECT_EQ(menu->getLastPath(), presets.user / "sub" / "s1.fxp");
  EXPECT_EQ(Shown(), Titles{"s1"}) << "the new user tree";
}

TEST_F(PresetMenu, ChecksTheTreeThatHoldsTheCurrentPreset) {
  frame->addView(menu);
  // The single true value stands at index 5 for Factory and at index 7 for User.
  std::vector<bool> const none(8, false), factory{false, false, false, false, false, true, false, false},
      user{false, false, false, false, false, false, false, true};
  struct Case {
    fs::path current;
    std::vector<bool> checks;
  } const cases[] = {
      {presets.factory / "A" / "a1.fxp", factory},
      {presets.user / "sub" / "s1.fxp", user},
      {presets.root / "elsewhere.fxp", none},
      {fs::path(), none},
      {presets.factory.string() + "x/f1.fxp", none},  // "factoryx" is another folder
  };
  for (Case const& c : cases) {
    // The current path is set before the click and the marks are read after it, as they are
    // brought up to date for the pop-up. An empty path or one outside both folders leaves all
    // eight unmarked.
    menu->setCurrentPath(c.current);
    Click({});  // the marks as the pop-up shows them
    EXPECT_EQ(Checks(), c.checks) << c.current;
  }
  // A folder preference written with a trailing separator still holds its files.
  menu->SetPresetDirectory(presets.factory.string() + "/");
  menu->setCurrentPath(presets.factory / "f1.fxp");
  // Going through Factory to f1 makes the file menu read its folder. A dismissed menu would leave
  // the tree without entries to look at.
  Click({"Factory", "f1"});
  EXPECT_EQ(Checks(), factory);
  auto* tree = static_cast<CFileOptionMenu*>(Inner()->getSubMenu(CPresetOptionMenu::kFactoryEntry));
  // The two entries are the folder A and then f1. The current file is not inside A, so only the
  // second is marked.
  ASSERT_EQ(tree->getNbEntries(), 2);
  EXPECT_FALSE(tree->isCheckEntry(0));
  EXPECT_TRUE(tree->isCheckEntry(1)) << "f1 carries the file menu's own check mark";
}

TEST_F(PresetMenu, WithoutAFrameOnlyTheFirstFiveEntriesAreBuilt) {
  CPoint where(25, 25);
  // The handler is called directly because an unattached menu gets no clicks from the frame.
  EXPECT_EQ(menu->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
  // These are the two preset entries, a separator, Refresh and another separator. The folder trees
  // and the separator between them are absent.
  EXPECT_EQ(Inner()->getNbEntries(), 5);
  EXPECT_TRUE(log.lines.empty()) << "nothing pops up without a frame";
  EXPECT_EQ(menu->getLastAction(), CPresetOptionMenu::kActionNone);
  EXPECT_TRUE(menu->isTypeOf("CPresetOptionMenu"));
  // No copy can be made, so a caller must be ready for null.
  EXPECT_EQ(menu->newCopy(), nullptr);
}

}  // namespace
