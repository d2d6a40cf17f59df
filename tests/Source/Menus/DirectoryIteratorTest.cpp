// The preset-folder walker over a tree with nested, empty and hidden
// folders, a folder link loop, a FIFO and files it must never visit.
#include <gtest/gtest.h>

#include <memory>

#include "DirectoryIterator.h"
#include "PathContainsPath.h"
#include "PresetFolderListing.h"
#include "PresetTree.h"

namespace {

namespace fs = boost::filesystem;
using Quenvale::GUI::DirectoryIterator;
using presettree::PresetTree;

// The tree is declared before the walker, so its folders exist on disk before the walker is made
// and outlive it at teardown. Every test gets a tree of its own and may add files without
// disturbing another test.
class Walker : public ::testing::Test {
 protected:
  Walker() : walker(DirectoryIterator::createInstance()) {
    walker->setValidExtension(Quenvale::Persistence::PresetExtensionDos);
    walker->setFileCheckFunc(&Quenvale::Persistence::IsValidFxp);
    walker->setInitialDirectories({tree.factory, tree.user});
  }

  // Every file the steps yield until the walker answers false.
  std::vector<fs::path> StepAll(bool forward) {
    // Collection starts wherever the walker stands, and the file it already stands on is not
    // repeated. A caller that turns round must therefore expect one file fewer.
    std::vector<fs::path> seen;
    fs::path file;
    while (forward ? walker->getNext(&file) : walker->getPrevious(&file)) {
      seen.push_back(file);
      // A walker that followed the folder link would never answer false. Stopping at 101 files
      // turns that into a failed comparison instead of a test that hangs.
      if (seen.size() > 100) break;
    }
    return seen;
  }

  PresetTree tree;
  std::unique_ptr<DirectoryIterator> walker;
};

TEST_F(Walker, WalksEveryPresetDepthFirstForwardsAndBackwards) {
  // The five files are a1, a2, f1, s1 and u1: a folder's subfolders come before its own files, and
  // the factory folder before the user folder.
  std::vector<fs::path> const walk = tree.Walk();
  EXPECT_EQ(StepAll(true), walk);
  // The marker shows that a step answering false leaves the caller's path alone.
  fs::path file = "untouched";
  EXPECT_FALSE(walker->getNext(&file)) << "stays on the last file";
  EXPECT_EQ(file, "untouched");

  // The forward walk ended on u1, so the first step back yields s1. Skipping one element of the
  // reversed walk gives s1, f1, a2, a1.
  std::vector<fs::path> back(walk.rbegin() + 1, walk.rend());
  EXPECT_EQ(StepAll(false), back);
  EXPECT_FALSE(walker->getPrevious(&file));
  // The refused step back left the walker on the first file, so the next step forward gives the
  // second, walk[1].
  ASSERT_TRUE(walker->getNext(&file));
  EXPECT_EQ(file, walk[1]);
}

TEST_F(Walker, StepsThroughEachFolderInNameOrder) {
  fs::path const folder = tree.root / "N";
  // The helper creates the folder and returns the expected order written out by hand, so the
  // walker is not measured against its own comparison.
  std::vector<fs::path> const expected = presettree::MakeNameOrderFolder(folder).walk;
  walker->setInitialDirectories({folder});
  EXPECT_EQ(StepAll(true), expected);
  std::vector<fs::path> back(expected.rbegin() + 1, expected.rend());
  EXPECT_EQ(StepAll(false), back) << "backwards in the same order";
}

TEST(NameOrder, ComparesLettersWithoutCaseAndNumbersByValue) {
  using Quenvale::GUI::CompareNames;
  // The order must be exactly -1, 0 or 1, not just a sign. Ties are settled too: "take 02" equals
  // "take 2" by value but comes first, and "A" comes before "a". Bytes outside ASCII come after
  // "z", and an empty name comes before "a".
  struct Case {
    char const* a;
    char const* b;
    int order;
  } const cases[] = {
      {"aaa", "ddd", -1},       {"ddd", "hhh", -1},        {"Bbb", "aaa", 1},       {"bbb", "BBC", -1},
      {"take 9", "take 10", -1}, {"take 10", "take 9", 1},  {"take 2", "Take 10", -1}, {"v1.2", "v1.10", -1},
      {"a", "a1", -1},          {"a1", "a", 1},            {"9", "10", -1},         {"x007", "x7b", -1},
      {"take 02", "take 1", 1}, {"take 02", "take 2", -1}, {"A", "a", -1},          {"same", "same", 0},
      {"z", "\xc3\xa4", -1},     {"", "a", -1},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(CompareNames(c.a, c.b), c.order) << '"' << c.a << "\" against \"" << c.b << '"';
    // Swapping the names must flip the sign. Sorting needs this, as a comparison that contradicts
    // itself gives no defined order.
    EXPECT_EQ(CompareNames(c.b, c.a), -c.order) << '"' << c.b << "\" against \"" << c.a << '"';
  }
}

TEST_F(Walker, ContinuesFromTheCurrentFileAndAfterAReset) {
  // Setting the current file moves the walker without yielding that file. From f1, the last file
  // of the factory folder, the next step crosses into the user folder and its subfolder first.
  ASSERT_TRUE(walker->setCurrentPath(tree.factory / "f1.fxp"));
  fs::path file;
  ASSERT_TRUE(walker->getNext(&file));
  EXPECT_EQ(file, tree.user / "sub" / "s1.fxp");

  // The same file spelt with a doubled separator and a "." is the same file.
  ASSERT_TRUE(walker->setCurrentPath(tree.factory.string() + "//./f1.fxp"));
  // The step above left the walker on s1. Getting a2 here, and not f1, proves that the respelt
  // path moved it back to f1.
  ASSERT_TRUE(walker->getPrevious(&file));
  EXPECT_EQ(file, tree.AFiles().back());

  // Files added later are seen after "Refresh", and the walk resumes after
  // the current file.
  presettree::WritePreset(tree.user / "sub" / "s2.fxp");
  ASSERT_TRUE(walker->setCurrentPath(tree.user / "u1.fxp"));
  // The reset drops the known listing but not the position: u1 is still the last file, and the
  // step back now finds s2, which sorts after s1.
  walker->Reset();
  EXPECT_FALSE(walker->getNext(&file)) << "u1 is the last file";
  ASSERT_TRUE(walker->getPrevious(&file));
  EXPECT_EQ(file, tree.user / "sub" / "s2.fxp");
}

TEST_F(Walker, ACurrentFileOutsideTheFoldersRestartsAtTheFirstFile) {
  fs::path const outside = tree.root / "elsewhere.fxp";
  // The file has to exist, since a missing one would be refused and the test would never reach the
  // restart.
  presettree::WritePreset(outside);
  ASSERT_TRUE(walker->setCurrentPath(outside));
  fs::path file;
  ASSERT_TRUE(walker->getNext(&file));
  EXPECT_EQ(file, tree.Walk()[0]) << "no step taken yet: the first file";

  ASSERT_TRUE(walker->setCurrentPath(tree.factory / "f1.fxp"));
  ASSERT_TRUE(walker->getNext(&file));
  // An existing file outside the folders is accepted, but the walk has no place for it. What
  // follows depends on whether a step was taken before: a1 without one, a2 after one.
  ASSERT_TRUE(walker->setCurrentPath(outside));
  ASSERT_TRUE(walker->getNext(&file));
  EXPECT_EQ(file, tree.Walk()[1]) << "after a step: the second file";
}

TEST_F(Walker, RefusesCurrentPathsItCannotUseAndSkipsMissingFolders) {
  fs::path file;
  EXPECT_FALSE(walker->setCurrentPath(tree.root / "missing.fxp"));
  ASSERT_TRUE(walker->setCurrentPath(tree.factory / "f1.fxp"));
  // False also means that nothing changed, so a caller can't read it as a missing file alone.
  EXPECT_FALSE(walker->setCurrentPath(tree.factory / "f1.fxp")) << "already current";

  // This walker has no folders, extension or file check yet. Each call must answer false in that
  // state rather than fail.
  std::unique_ptr<DirectoryIterator> fresh(DirectoryIterator::createInstance());
  EXPECT_FALSE(fresh->setCurrentPath(tree.factory / "f1.fxp")) << "no folders yet";
  EXPECT_FALSE(fresh->getNext(&file));
  EXPECT_FALSE(fresh->getPrevious(&file));

  // The unset preference text names no folder; an empty folder yields nothing.
  fresh->setValidExtension(".fxp");
  fresh->setInitialDirectories({"not set", tree.user / "empty", tree.user / "sub"});
  // A null target is refused without using up a file: the next call still yields s1, the only one
  // there is.
  EXPECT_FALSE(fresh->getNext(nullptr));
  ASSERT_TRUE(fresh->getNext(&file));
  EXPECT_EQ(file, tree.user / "sub" / "s1.fxp");
  EXPECT_FALSE(fresh->getNext(&file));
}

TEST_F(Walker, WithoutAFileCheckEveryNameWithTheExtensionIsVisited) {
  // A null function switches the content check off, leaving just the rules on names and file
  // types.
  walker->setFileCheckFunc(nullptr);
  std::vector<fs::path> seen = StepAll(true);
  auto has = [&](char const* name) {
    return std::find(seen.begin(), seen.end(), tree.factory / name) != seen.end();
  };
  EXPECT_TRUE(has("damaged.fxp"));
  EXPECT_TRUE(has("foreign.fxp"));
  EXPECT_FALSE(has("fifo.fxp")) << "only regular files";
  EXPECT_FALSE(has("upper.FXP")) << "the extension's case counts";
  EXPECT_FALSE(has(".hidden.fxp"));
  // The total is 5 + 2 = 7, for damaged.fxp and foreign.fxp. It also catches extra visits that the
  // name checks above don't look for, such as through the folder link or into the hidden folder.
  EXPECT_EQ(seen.size(), tree.Walk().size() + 2);
}

TEST(PathContainsPath, ComparesByComponents) {
  using Quenvale::GUI::pathContainsPath;
  using Quenvale::GUI::pathEqualsPath;
  // "/p/su" is a prefix of the text "/p/sub/x.fxp" but not one of its folders, so plain text
  // comparison would be wrong. Doubled separators, "." and a trailing separator don't matter, and
  // a folder contains itself. An empty path neither contains anything nor is contained.
  struct Case {
    char const* path;
    char const* folder;
    bool contained;
  } const cases[] = {
      {"/p/sub/x.fxp", "/p/sub", true},   {"/p/sub/x.fxp", "/p/su", false},
      {"/p/sub/x.fxp", "/p/sub/", true},  {"/p//sub/x.fxp", "/p/sub", true},
      {"/p/sub", "/p/sub", true},         {"/p/sub/x.fxp", "", false},
      {"", "/p", false},                  {"/p", "/p/sub", false},
      {"p/sub/x.fxp", "/p/sub", false},   {"/p/./sub/deeper/x.fxp", "/p/sub", true},
  };
  for (Case const& c : cases) EXPECT_EQ(pathContainsPath(c.path, c.folder, true), c.contained) << c.path << " in " << c.folder;
  EXPECT_TRUE(pathEqualsPath("/p//x.fxp", "/p/x.fxp"));
  EXPECT_FALSE(pathEqualsPath("/p/x.fxp.bak", "/p/x.fxp"));
  // Two empty paths don't count as equal, so having no current file never matches an entry without
  // a path.
  EXPECT_FALSE(pathEqualsPath("", ""));
}

}  // namespace
