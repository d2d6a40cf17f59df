// The file menu on the headless back end: its folder tree, read as it
// opens, its check marks and the path of the chosen file.
#include <sys/stat.h>

#include "CFileOptionMenu.h"
#include "GuiTestSupport.h"
#include "PresetTree.h"
#include "Unprivileged.h"

namespace {

namespace fs = boost::filesystem;
using namespace VSTGUI;
using Quenvale::GUI::CFileOptionMenu;
using presettree::PresetTree;

typedef std::vector<std::string> Titles;

// A null menu gives an empty list, so a missing submenu shows up as a failed comparison and not as
// a crash.
Titles TitlesOf(COptionMenu* menu) {
  Titles titles;
  for (long i = 0; menu && i < menu->getNbEntries(); ++i) titles.push_back(menu->getEntry(i)->getTitle());
  return titles;
}

// The marks have the same indices as the titles from TitlesOf, separators included.
std::vector<bool> ChecksOf(COptionMenu* menu) {
  std::vector<bool> checks;
  for (long i = 0; menu && i < menu->getNbEntries(); ++i) checks.push_back(menu->isCheckEntry(i));
  return checks;
}

// A pop-up menu with one file menu "Tree" of the folder, in an open frame.
class FileMenu : public guitest::FrameFixture {
 protected:
  explicit FileMenu() : listener(&log) {}

  // Each test passes its own folder. The tag 157 given to the top menu is the number that Choose
  // later looks for in the log.
  void Make(fs::path const& folder) {
    top = new COptionMenu(CRect(0, 0, 50, 20), &listener, 157, nullptr, nullptr, kNoDrawStyle);
    tree = new CFileOptionMenu(folder, kDefaultNative);
    tree->setValidExtension(Quenvale::Persistence::PresetExtensionDos);
    tree->setFileCheckFunc(&Quenvale::Persistence::IsValidFxp);
    top->addEntry(tree, "Tree");
    // The entry holds a reference of its own, so the one from new is given up here. The raw
    // pointer stays usable for as long as the top menu lives.
    tree->forget();
    frame->addView(top);
  }

  // Pops the menu up along the titles; answers whether a choice reached the
  // listener.
  bool Choose(std::vector<MenuStep> path) {
    // Old lines go first, so that a "changed 157" found below can only come from this click.
    log.lines.clear();
    // The choice has to be scripted before the click, because the click itself pops the menu up
    // and needs the answer. The point (10, 10) lies inside the top menu's 50 by 20 rectangle.
    platform.scriptMenuChoice(std::move(path));
    surface->mouseDown(CPoint(10, 10));
    return std::find(log.lines.begin(), log.lines.end(), "changed 157") != log.lines.end();
  }

  guitest::RecordingListener listener;
  PresetTree presets;
  COptionMenu* top = nullptr;
  CFileOptionMenu* tree = nullptr;
};

TEST_F(FileMenu, ListsFoldersFirstThenPresetsAndFillsEachFolderAsItOpens) {
  Make(presets.factory);
  EXPECT_EQ(tree->getNbEntries(), 0) << "nothing is read before the menu opens";
  ASSERT_TRUE(Choose({"Tree", "f1"}));
  // Hidden entries, the folder link, the FIFO, other names and files that
  // fail the check are not listed.
  EXPECT_EQ(TitlesOf(tree), (Titles{"A", "f1"}));
  // Folders come first, so the only visible folder of the factory tree has index 0.
  COptionMenu* a = tree->getSubMenu(0);
  ASSERT_NE(a, nullptr);
  // Listing a folder doesn't read it. A stays empty until a path leads through it, as the second
  // choice below does.
  EXPECT_EQ(a->getNbEntries(), 0) << "A was not opened";
  EXPECT_EQ(tree->lastPath(), presets.factory / "f1.fxp");
  long index = -1;
  EXPECT_EQ(top->getLastItemMenu(index), tree) << "the choice counts as one of the file menu";

  // Titles are file names without their extension, hence the stem. The path reported afterwards is
  // the full one with the extension.
  ASSERT_TRUE(Choose({"Tree", "A", presets.AFiles()[1].stem().string()}));
  EXPECT_EQ(tree->lastPath(), presets.AFiles()[1]);
  // The choice was made in the submenu A, yet the top menu names the file menu itself. The owner
  // can thus ask one object for the path, whatever the depth.
  EXPECT_EQ(top->getLastItemMenu(), tree);
  Titles aTitles;
  for (fs::path const& f : presets.AFiles()) aTitles.push_back(f.stem().string());
  EXPECT_EQ(TitlesOf(tree->getSubMenu(0)), aTitles);
  // The top menu, the file menu and A have popped up by now, and the last of them is A.
  ASSERT_GE(platform.getShownMenus().size(), 3u);
  EXPECT_EQ(platform.getShownMenus().back(), aTitles);

  // A path that ends on a folder tells the listener nothing, so the path of the earlier choice
  // must survive.
  EXPECT_FALSE(Choose({"Tree", "A"})) << "a folder is no choice";
  EXPECT_EQ(tree->lastPath(), presets.AFiles()[1]) << "the last path stays";
}

TEST_F(FileMenu, ListsFoldersThenFilesEachInNameOrder) {
  fs::path const folder = presets.root / "N";
  // The walker's test uses the same expected order, which ties the menu and the walker to one
  // sequence: three folders, then six files.
  presettree::NameOrderFolder const order = presettree::MakeNameOrderFolder(folder);
  Make(folder);
  ASSERT_TRUE(Choose({"Tree", "take 10"}));
  EXPECT_EQ(TitlesOf(tree), order.titles);
  EXPECT_EQ(tree->lastPath(), folder / "take 10.fxp");
}

TEST_F(FileMenu, ListsInNameOrderAndReadsTheFolderAgainForEveryPopup) {
  fs::path const f = presets.root / "F";
  // B is made before A, so a menu in order of creation would fail.
  std::filesystem::create_directories((f / "B").string());
  std::filesystem::create_directories((f / "A").string());
  presettree::WritePreset(f / "x.fxp");
  // Both this file and z.fx hold valid preset data, so it is the extension alone that keeps them
  // out.
  presettree::WritePreset(f / "y.txt");
  presettree::WritePreset(f / "z.fx");
  Make(f);
  ASSERT_TRUE(Choose({"Tree", "x"}));
  EXPECT_EQ(TitlesOf(tree), (Titles{"A", "B", "x"}));
  EXPECT_EQ(tree->lastPath(), f / "x.fxp");

  // A preset named "-" is an entry, not a separator.
  presettree::WritePreset(f / "-.fxp");
  // The new file was written after the first pop-up. Finding it shows that the folder is read
  // again, with no refresh in between.
  ASSERT_TRUE(Choose({"Tree", "-"}));
  EXPECT_EQ(tree->lastPath(), f / "-.fxp");
  EXPECT_EQ(TitlesOf(tree), (Titles{"A", "B", "-", "x"}));
}

TEST_F(FileMenu, ChecksTheFolderThatHoldsTheCurrentPresetAndThePresetItself) {
  fs::path const f = presets.root / "F";
  // The name "su" is the beginning of "sub", which would earn it a wrong check mark if paths were
  // compared as text.
  std::filesystem::create_directories((f / "su").string());
  std::filesystem::create_directories((f / "sub").string());
  presettree::WritePreset(f / "sub" / "p.fxp");
  presettree::WritePreset(f / "p.fxp");
  Make(f);
  // The doubled separator must not keep the current file from being recognised.
  tree->setCurrentPath(f.string() + "//sub/p.fxp");
  ASSERT_TRUE(Choose({"Tree", "sub", "p"}));
  Titles const titles = TitlesOf(tree);
  // Marks are looked up by title, so the test doesn't depend on where an entry stands in the list.
  auto checkOf = [&](std::string const& title) {
    return tree->isCheckEntry(long(std::find(titles.begin(), titles.end(), title) - titles.begin()));
  };
  EXPECT_TRUE(checkOf("sub"));
  EXPECT_FALSE(checkOf("su")) << "\"su\" is no folder of \"sub/p.fxp\"";
  // Both files are called p.fxp, but only the one in "sub" is current, so the whole path decides
  // and not the title.
  EXPECT_FALSE(checkOf("p")) << "another file of the same name";
  COptionMenu* sub = tree->getSubMenu(long(std::find(titles.begin(), titles.end(), "sub") - titles.begin()));
  EXPECT_EQ(ChecksOf(sub), (std::vector<bool>{true}));

  // This path starts with the full text of p.fxp's path. No such file exists on disk, and the menu
  // takes it as the current path all the same.
  tree->setCurrentPath(f / "p.fxp.bak");
  ASSERT_TRUE(Choose({"Tree", "p"}));
  EXPECT_EQ(ChecksOf(tree), (std::vector<bool>{false, false, false})) << "a longer name is another file";
}

TEST_F(FileMenu, AMissingOrUnreadableFolderGivesAnEmptyMenu) {
  Make(presets.root / "not there");
  // The folder is missing, so there is no title to choose and the step is given as the number 0.
  EXPECT_FALSE(Choose({"Tree", 0}));
  EXPECT_EQ(tree->getNbEntries(), 0);
  EXPECT_EQ(tree->lastPath(), fs::path());
  // The empty menu still pops up, as a list without titles.
  EXPECT_EQ(platform.getShownMenus().back(), Titles{});

  fs::path const locked = presets.root / "locked";
  std::filesystem::create_directories((locked / "inner").string());
  ::chmod(locked.c_str(), 0);
  auto* second = new CFileOptionMenu(locked, kDefaultNative);
  top->addEntry(second, "Locked");
  second->forget();
  // File modes don't hold back a privileged user, so the mode 0 set above would have no effect in
  // a run as root. The check therefore runs without privileges, and the mode is given back
  // afterwards.
  qvtest::RunUnprivileged({presets.root.string()}, [&] {
    EXPECT_FALSE(Choose({"Locked", 0}));
    EXPECT_EQ(second->getNbEntries(), 0);
  });
  ::chmod(locked.c_str(), 0700);
}

}  // namespace
