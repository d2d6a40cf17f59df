/*
 * Checks the preference store against real files in temporary folders: how the user file is
 * created, seeded from a local data branch, read, rewritten, reloaded and refused. Each test
 * prepares the disk and the environment first, because the store has already tried to load when it
 * is handed over. It then compares the store's answers, the file's text and the recorded message
 * boxes. Preferences are addressed by index: 0 to 7 pass through an int, 8 and 9 through a
 * filesystem path.
 */
#include "CPreference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "FifoRelease.h"
#include "PreferenceTestSupport.h"
#include "QVRMessage.h"

using namespace Quenvale::Persistence;
using preftest::BoxRecorder;
using preftest::ReadFile;
using preftest::TemporaryFolders;
using preftest::WriteFile;
namespace fs = boost::filesystem;

namespace {

// Builds an expected box text with the same message functions the program has, so the tests need
// not repeat the wording. The name is put in by the second call, which also runs when the name is
// empty.
std::string MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE number, const std::string& name = "") {
  std::string text;
  Quenvale::NRV_Reverb::DecryptQVRString(number, &text);
  Quenvale::NRV_Reverb::ReplaceQVRString(name, &text);
  return text;
}

// Element names of the root's children, in file order.
std::vector<std::string> ChildNames(const std::string& fileText) {
  TiXmlDocument doc;
  doc.Parse(fileText.c_str());
  std::vector<std::string> names;
  TiXmlElement* root = doc.FirstChildElement("QuenvaleReverbPreference");
  // A text without the expected root gives an empty list instead of a null dereference.
  for (TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
    names.push_back(e->ValueStr());
  return names;
}

// Wraps the children in the declaration and a version 1 root, so a test has to spell out just the
// elements it cares about.
std::string File(const std::string& children) {
  return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<QuenvaleReverbPreference Version=\"1\">" +
         children + "</QuenvaleReverbPreference>\n";
}

// Holds the eight elements of a newly created file. KnobMode is 0 here but 2 by default, so
// reading 0 back shows that the value came from the file. The cache flags are absent, which lets a
// test try to write an element that does not exist.
const char kCompleteChildren[] =
    "<UserPath>/user/presets</UserPath><PresetPath>/factory/presets</PresetPath>"
    "<KnobMode Value=\"0\" /><MouseWheelEnable Value=\"1\" /><LevelMeterEnable Value=\"1\" />"
    "<FlipShift Value=\"0\" /><IgnoreDryWet Value=\"0\" /><IgnoreBitDepth Value=\"0\" />";

class PreferenceTest : public ::testing::Test {
 protected:
  // The caller owns the store and the recorder gets a raw pointer to the newest one. While Make
  // runs no store is set, so boxes raised during loading are recorded without one.
  std::unique_ptr<CPreference> MakeStore() {
    boxes_.store = nullptr;  // a store made earlier may be gone
    std::unique_ptr<CPreference> store(CPreferenceTestAccess::Make());
    boxes_.store = store.get();
    return store;
  }
  // The start value -12345 survives a read that leaves the variable alone, which tells a failed
  // read from a stored 0.
  int GetInt(CPreference& store, int index, bool* ok = nullptr) {
    int v = -12345;
    bool r = store.GetPreference(index, &v);
    if (ok) *ok = r;
    return v;
  }

  // Stores are locals of the test bodies and are gone before these members are. The recorder is
  // then destroyed before the folders.
  TemporaryFolders folders_;
  BoxRecorder boxes_;
};

// Adds one entry per callback to a log that several listeners can share, so the log also shows
// their order. With a file given, the entry tells whether the disk already had the wheel switched
// off, as in "a 3=0 unsaved".
struct RecordingListener : CPreferenceListener {
  explicit RecordingListener(std::vector<std::string>* log, std::string name, const std::string* file = nullptr)
      : log(log), name(std::move(name)), file(file) {}
  void PreferenceChanged(int index, const void* value) override {
    if (writing) return;  // an editor ignores its own change
    std::string entry = name + " " + std::to_string(index);
    // The type behind the pointer follows from the index: an int below 8, a path from 8 on. A cast
    // that ignored the index would read the wrong type.
    if (index < 8) entry += "=" + std::to_string(*static_cast<const int*>(value));
    else entry += "=" + static_cast<const fs::path*>(value)->string();
    // The search looks for a wheel value of 0, so the suffix is meaningful just for a write that
    // switches index 3 off.
    if (file) entry += ReadFile(*file).find("MouseWheelEnable Value=\"0\"") != std::string::npos ? " saved" : " unsaved";
    log->push_back(entry);
  }
  std::vector<std::string>* log;
  std::string name;
  const std::string* file;
  bool writing = false;
};

// With neither a user file nor a local branch, loading creates the folder and writes the built-in
// defaults. The element order is compared too, because it is part of the file's layout.
TEST_F(PreferenceTest, FirstRunWritesTheLayoutWithTheDefaults) {
  auto store = MakeStore();
  ASSERT_TRUE(store->IsLoaded());
  ASSERT_TRUE(fs::is_directory(folders_.config + "/Quenvale"));
  const std::string text = ReadFile(folders_.userFile());
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" standalone=\"yes\" ?>")) << text;
  EXPECT_NE(std::string::npos, text.find("<QuenvaleReverbPreference Version=\"1\">"));
  EXPECT_NE(std::string::npos, text.find("<UserPath>not set</UserPath>"));
  EXPECT_NE(std::string::npos, text.find("<PresetPath>not set</PresetPath>"));  // no local folder
  EXPECT_EQ((std::vector<std::string>{"UserPath", "PresetPath", "KnobMode", "MouseWheelEnable",
                                      "LevelMeterEnable", "FlipShift", "IgnoreDryWet",
                                      "IgnoreBitDepth"}),
            ChildNames(text));

  const struct {
    int index, value;
  } defaults[] = {{0, 2}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 0}};
  for (const auto& d : defaults) {
    bool ok = false;
    EXPECT_EQ(d.value, GetInt(*store, d.index, &ok)) << d.index;
    EXPECT_TRUE(ok);
  }
  // The two cache flags are not in a new file.
  for (int index : {1, 2}) {
    bool ok = true;
    EXPECT_EQ(-12345, GetInt(*store, index, &ok));
    EXPECT_FALSE(ok);
  }
  // "not set" names no folder: the folder preferences read as not set.
  fs::path p("/untouched");
  EXPECT_FALSE(store->GetPreference(8, &p));
  EXPECT_FALSE(store->GetPreference(9, &p));
  // A failed read must leave the caller's path as it was.
  EXPECT_EQ("/untouched", p.string());
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PreferenceTest, FirstRunPointsTheFactoryFolderAtTheLocalBranch) {
  // data1 holds no branch, so the local domain is data2.
  const std::string local = folders_.makeLocalBranch(folders_.data2);
  // A folder named like the default in the working folder must not count.
  const fs::path cwd = fs::current_path();
  fs::current_path(folders_.path());
  fs::create_directory("not set");
  auto store = MakeStore();
  // The working folder belongs to the whole process, so it is put back as soon as loading is done.
  fs::current_path(cwd);

  // The branch text already ends in a slash, so appending "/Presets/" leaves a double slash, as
  // the literal path below shows.
  EXPECT_NE(std::string::npos,
            ReadFile(folders_.userFile()).find("<PresetPath>" + local + "/Presets/</PresetPath>"));
  fs::path preset;
  ASSERT_TRUE(store->GetPreference(9, &preset));
  EXPECT_EQ(folders_.data2 + "/Quenvale/Reverb//Presets/", preset.string());
  fs::path user;
  EXPECT_FALSE(store->GetPreference(8, &user));
}

// A user's own installation puts the data branch under $XDG_DATA_HOME
// (~/.local/share when unset or empty); it comes before $XDG_DATA_DIRS. A
// relative $XDG_DATA_HOME names no folder and is passed over.
TEST_F(PreferenceTest, TheUsersDataFolderComesBeforeTheSharedOnes) {
  const std::string own = folders_.path() + "/own-data";
  const std::string homeData = folders_.home + "/.local/share";
  // The branches exist in every case, so the search order alone decides. The relative value goes
  // on to data1 and not to the home folder, because a set variable replaces the home default even
  // when it is unusable.
  folders_.makeLocalBranch(own);
  folders_.makeLocalBranch(homeData);
  folders_.makeLocalBranch(folders_.data1);
  const struct {
    const char* dataHome;  // nullptr: unset
    std::string expected;  // the data folder whose branch is the factory folder's
  } cases[] = {
      {nullptr, homeData},
      {"", homeData},
      {own.c_str(), own},
      {"relative/data", folders_.data1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataHome ? c.dataHome : "(unset)");
    if (c.dataHome)
      ::setenv("XDG_DATA_HOME", c.dataHome, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    // A file left by the case before would already name a factory folder, so it is removed to make
    // each case a first run.
    fs::remove(folders_.userFile());
    auto store = MakeStore();
    fs::path preset;
    ASSERT_TRUE(store->GetPreference(9, &preset));
    EXPECT_EQ(c.expected + "/Quenvale/Reverb//Presets/", preset.string());
  }
  ::unsetenv("XDG_DATA_HOME");
}

// The copied seed keeps its version, comment, unknown element and element order. Missing keys are
// appended behind them, from UserPath to IgnoreDryWet, skipping KnobMode because the seed has it.
// The cache flag the seed lacks is not added.
TEST_F(PreferenceTest, LocalSeedIsCopiedAndMissingKeysFollowInRowOrder) {
  const std::string local = folders_.makeLocalBranch(folders_.data1);
  const std::string seed =
      "<?xml version=\"1.0\" standalone=\"yes\" ?>\n"
      "<QuenvaleReverbPreference Version=\"7\">\n"
      "    <!-- site defaults -->\n"
      "    <IgnoreBitDepth Value=\"1\" />\n"
      "    <Other Setting=\"kept\" />\n"
      "    <KnobMode Value=\"0\" />\n"
      "    <GlobalLoadCacheFlag Value=\"1\" />\n"
      "</QuenvaleReverbPreference>\n";
  WriteFile(local + "Preference.xml", seed);

  auto store = MakeStore();
  const std::string text = ReadFile(folders_.userFile());
  EXPECT_EQ(seed, ReadFile(local + "Preference.xml"));  // the seed is not changed
  EXPECT_NE(std::string::npos, text.find("Version=\"7\""));
  EXPECT_NE(std::string::npos, text.find("<!-- site defaults -->"));
  EXPECT_EQ((std::vector<std::string>{"IgnoreBitDepth", "Other", "KnobMode", "GlobalLoadCacheFlag",
                                      "UserPath", "PresetPath", "MouseWheelEnable",
                                      "LevelMeterEnable", "FlipShift", "IgnoreDryWet"}),
            ChildNames(text));
  // KnobMode 0 and IgnoreBitDepth 1 come from the seed, against defaults of 2 and 0. Index 3 is
  // not in the seed and reads as the appended default 1.
  EXPECT_EQ(0, GetInt(*store, 0));
  EXPECT_EQ(1, GetInt(*store, 7));
  EXPECT_EQ(1, GetInt(*store, 1));
  EXPECT_EQ(1, GetInt(*store, 3));
}

TEST_F(PreferenceTest, FactoryFolderFixUpOnlyReplacesFoldersThatDoNotExist) {
  const std::string local = folders_.makeLocalBranch(folders_.data1);
  const std::string existing = folders_.path() + "/factory";
  fs::create_directories(existing);
  const struct {
    std::string presetPath;  // element as stored
    std::string expected;    // element after loading
  } cases[] = {
      {"<PresetPath>/no/such/folder</PresetPath>", "<PresetPath>" + local + "/Presets/</PresetPath>"},
      {"<PresetPath>not set</PresetPath>", "<PresetPath>" + local + "/Presets/</PresetPath>"},
      {"<PresetPath>" + existing + "</PresetPath>", "<PresetPath>" + existing + "</PresetPath>"},
      {"<PresetPath />", "<PresetPath />"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presetPath);
    // The other seven elements are present, so PresetPath is the one element loading has a reason
    // to change.
    folders_.writeUserFile(File("<UserPath>/u</UserPath>" + c.presetPath +
                                        "<KnobMode Value=\"2\" /><MouseWheelEnable Value=\"1\" />"
                                        "<LevelMeterEnable Value=\"1\" /><FlipShift Value=\"0\" />"
                                        "<IgnoreDryWet Value=\"0\" /><IgnoreBitDepth Value=\"0\" />"));
    auto store = MakeStore();
    EXPECT_NE(std::string::npos, ReadFile(folders_.userFile()).find(c.expected))
        << ReadFile(folders_.userFile());
  }
}

// The leading number counts: "7x" gives 7, while "abc" and an empty value give 0. 99999999999 does
// not fit an int and is held at INT_MAX. These reads still succeed, because the element itself is
// there.
TEST_F(PreferenceTest, IntegersReadAsDecimalWithZeroForNoNumber) {
  const struct {
    const char* element;
    int value;
  } cases[] = {
      {"<KnobMode />", 0},  // no Value: circular knobs, not the default
      {"<KnobMode Value=\"12\" />", 12},
      {"<KnobMode Value=\"-3\" />", -3},
      {"<KnobMode Value=\"+4\" />", 4},
      {"<KnobMode Value=\"7x\" />", 7},
      {"<KnobMode Value=\"abc\" />", 0},
      {"<KnobMode Value=\"\" />", 0},
      {"<KnobMode Value=\"99999999999\" />", INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    // The tested element stands before the complete set's own KnobMode of 0, and the first of the
    // two is read: with 12 in front the result is 12.
    folders_.writeUserFile(File(std::string(c.element) + kCompleteChildren));
    auto store = MakeStore();
    bool ok = false;
    EXPECT_EQ(c.value, GetInt(*store, 0, &ok));
    EXPECT_TRUE(ok);
  }
}

// A write changes memory, tells the listeners and then saves. During the callbacks the file still
// has the wheel on, hence "unsaved"; when SetPreference returns, the file holds the new value.
TEST_F(PreferenceTest, WriteNotifiesEveryListenerBeforeSavingThenSaves) {
  folders_.writeUserFile(File(kCompleteChildren));
  auto store = MakeStore();
  std::vector<std::string> log;
  const std::string file = folders_.userFile();
  RecordingListener a(&log, "a", &file), writer(&log, "writer", &file), b(&log, "b", &file);
  store->AddListener(&a);
  store->AddListener(&writer);
  store->AddListener(&b);
  // The null entry must add no call: the path write below logs exactly three entries.
  store->AddListener(nullptr);

  // Set for this one write, so the writer drops the notification and the log holds entries from a
  // and b alone.
  writer.writing = true;
  int off = 0;
  EXPECT_TRUE(store->SetPreference(3, &off));
  writer.writing = false;
  EXPECT_EQ((std::vector<std::string>{"a 3=0 unsaved", "b 3=0 unsaved"}), log);
  EXPECT_NE(std::string::npos, ReadFile(file).find("MouseWheelEnable Value=\"0\""));

  // Spaces, a percent sign and a non-ASCII letter must come through the XML file unchanged.
  const fs::path folder("/home/someone/My Presets 100%/Hallé");
  log.clear();
  EXPECT_TRUE(store->SetPreference(8, &folder));
  EXPECT_EQ(3u, log.size());
  // The wheel is already off on disk from the first write, so the suffix says nothing here and is
  // cut off. The folder name has spaces of its own, but the one before the suffix is the last.
  EXPECT_EQ("a 8=" + folder.string(), log[0].substr(0, log[0].rfind(' ')));

  // A store reading the file anew sees both values; the whole text is kept.
  auto again = MakeStore();
  EXPECT_EQ(0, GetInt(*again, 3));
  fs::path read;
  ASSERT_TRUE(again->GetPreference(8, &read));
  EXPECT_EQ(folder, read);
  // Nothing but the file is left in the folder (the save goes through a
  // temporary file that is renamed).
  int entries = 0;
  for (fs::directory_iterator it(folders_.userBranch()), end; it != end; ++it) ++entries;
  EXPECT_EQ(1, entries);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A listener added twice is called twice, and a removal takes out its first entry: a, b, a becomes
// b, a. Removing null or an unknown listener leaves the list alone.
TEST_F(PreferenceTest, ListenersAreCalledInOrderAndRemovedByFirstOccurrence) {
  folders_.writeUserFile(File(kCompleteChildren));
  auto store = MakeStore();
  std::vector<std::string> log;
  RecordingListener a(&log, "a"), b(&log, "b");
  store->AddListener(&a);
  store->AddListener(&b);
  store->AddListener(&a);
  int v = 1;
  store->NotifyListener(5, &v);
  EXPECT_EQ((std::vector<std::string>{"a 5=1", "b 5=1", "a 5=1"}), log);
  store->RemoveListener(&a);
  store->RemoveListener(nullptr);
  RecordingListener unknown(&log, "unknown");
  store->RemoveListener(&unknown);
  log.clear();
  store->NotifyListener(5, &v);
  EXPECT_EQ((std::vector<std::string>{"b 5=1", "a 5=1"}), log);

  // A listener may read and write preferences from its callback.
  struct Reentrant : CPreferenceListener {
    CPreference* store;
    int seen = -1;
    void PreferenceChanged(int index, const void*) override {
      if (index != 4) return;
      store->GetPreference(4, &seen);
      int flip = 1;
      store->SetPreference(5, &flip);
    }
  } reentrant;
  reentrant.store = store.get();
  store->AddListener(&reentrant);
  int meter = 0;
  EXPECT_TRUE(store->SetPreference(4, &meter));
  // The new value is in memory before listeners run, so the callback reads 0 and not the file's 1.
  EXPECT_EQ(0, reentrant.seen);
  EXPECT_EQ(1, GetInt(*store, 5));
  store->RemoveListener(&reentrant);
}

// The store stops at the first element of a name. The empty UserPath in front therefore makes the
// preference unusable, although a good one follows.
TEST_F(PreferenceTest, WrongShapeElementGivesTheBoxAndChangesNothing) {
  folders_.writeUserFile(File("<UserPath />" + std::string(kCompleteChildren)));
  auto store = MakeStore();
  std::vector<std::string> log;
  RecordingListener a(&log, "a");
  store->AddListener(&a);
  const std::string before = ReadFile(folders_.userFile());

  fs::path p;
  EXPECT_FALSE(store->GetPreference(8, &p));  // the first UserPath is empty
  const fs::path folder("/some/folder");
  // The folder is absolute, so the refusal comes from the stored element and not from the
  // argument.
  EXPECT_FALSE(store->SetPreference(8, &folder));
  int one = 1;
  EXPECT_FALSE(store->SetPreference(1, &one));  // no GlobalLoadCacheFlag element
  // One read and two writes have failed so far; a failed read raises no box, so the count is 2.
  ASSERT_EQ(2u, boxes_.boxes.size());
  EXPECT_EQ("Quenvale Reverb", boxes_.boxes[0].header);
  EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence2), boxes_.boxes[0].message);
  // A box shown while the store's lock is held would keep other callers waiting until it is
  // dismissed.
  EXPECT_TRUE(boxes_.boxes[0].storeLockFree);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(before, ReadFile(folders_.userFile()));
}

// Valid indexes run from 0 to 9, so -1 and 10 lie just outside. A refused argument must change
// nothing, call no listener and raise no box, which the checks at the end confirm.
TEST_F(PreferenceTest, BadArgumentsAndRelativeFoldersAreRefusedSilently) {
  folders_.writeUserFile(File(kCompleteChildren));
  auto store = MakeStore();
  std::vector<std::string> log;
  RecordingListener a(&log, "a");
  store->AddListener(&a);
  int v = 1;
  for (int index : {-1, 10, 100}) {
    EXPECT_FALSE(store->GetPreference(index, &v));
    EXPECT_FALSE(store->SetPreference(index, &v));
  }
  EXPECT_FALSE(store->GetPreference(0, nullptr));
  EXPECT_FALSE(store->SetPreference(0, nullptr));
  // "not set" is a relative path like the others, so the default text cannot be written back
  // through the store.
  for (const char* relative : {"relative/folder", "not set", ""}) {
    const fs::path p(relative);
    EXPECT_FALSE(store->SetPreference(8, &p)) << relative;
  }
  fs::path user;
  ASSERT_TRUE(store->GetPreference(8, &user));
  EXPECT_EQ("/user/presets", user.string());
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// The save comes last, so its failure leaves a split state: listeners were told and memory has the
// new value, while the file keeps its text and mode. SetPreference reports this with false and a
// box, and a reload drops the unsaved value.
TEST_F(PreferenceTest, WriteProtectedFileGivesTheBoxAndLosesNothing) {
  folders_.writeUserFile(File(kCompleteChildren));
  ::chmod(folders_.userFile().c_str(), 0444);
  const std::string before = ReadFile(folders_.userFile());
  auto store = MakeStore();
  std::vector<std::string> log;
  RecordingListener a(&log, "a");
  store->AddListener(&a);

  int off = 0;
  EXPECT_FALSE(store->SetPreference(3, &off));
  EXPECT_EQ((std::vector<std::string>{"a 3=0"}), log);  // listeners heard of it
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence2), boxes_.boxes[0].message);
  EXPECT_TRUE(boxes_.boxes[0].storeLockFree);
  EXPECT_EQ(0, GetInt(*store, 3));  // the change stays in memory
  EXPECT_EQ(before, ReadFile(folders_.userFile()));
  struct stat st;
  ASSERT_EQ(0, ::stat(folders_.userFile().c_str(), &st));
  // The mask 07777 drops the file-type bits, leaving the permission bits to compare.
  EXPECT_EQ(0444u, st.st_mode & 07777);

  store->forceReload();
  EXPECT_EQ(1, GetInt(*store, 3));  // the file's value is back
}

// Renaming a temporary file onto the link would replace the link with a plain file. The save must
// reach the link's target instead, and keep its mode of 0600.
TEST_F(PreferenceTest, SavingKeepsTheFilesPermissionsAndLinks) {
  folders_.writeUserFile(File(kCompleteChildren));
  const std::string real = folders_.path() + "/elsewhere.xml";
  fs::rename(folders_.userFile(), real);
  fs::create_symlink(real, folders_.userFile());
  ::chmod(real.c_str(), 0600);
  auto store = MakeStore();
  int two = 2;
  ASSERT_TRUE(store->SetPreference(0, &two));
  EXPECT_TRUE(fs::is_symlink(folders_.userFile()));
  EXPECT_NE(std::string::npos, ReadFile(real).find("<KnobMode Value=\"2\" />"));
  struct stat st;
  ASSERT_EQ(0, ::stat(real.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
}

// A new file gets 0666 less the umask: 077 gives 0600 and 022 gives 0644. On a rewrite the
// existing mode counts instead, so 0640 stays 0640 even under umask 077.
TEST_F(PreferenceTest, NewFileTakesTheUmaskAndARewriteKeepsTheMode) {
  for (const mode_t mask : {mode_t(077), mode_t(022)}) {
    SCOPED_TRACE(mask);
    fs::remove(folders_.userFile());
    // The umask is process-wide, so it is changed just while the store creates its file and put
    // back before an assertion can end the test.
    const mode_t saved = ::umask(mask);
    auto store = MakeStore();
    ::umask(saved);
    ASSERT_TRUE(store->IsLoaded());
    struct stat st;
    ASSERT_EQ(0, ::stat(folders_.userFile().c_str(), &st));
    EXPECT_EQ(0666u & ~mask, st.st_mode & 07777);
  }
  ::chmod(folders_.userFile().c_str(), 0640);
  auto store = MakeStore();
  const mode_t saved = ::umask(077);
  int two = 2;
  // The result is kept in a variable so that the umask is restored before the assertion, which
  // returns from the test on failure.
  const bool written = store->SetPreference(0, &two);
  ::umask(saved);
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(0, ::stat(folders_.userFile().c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
}

// Each text leaves the store unloaded, with one box naming the file. The reads, writes and reload
// that follow must leave the file's bytes alone, or the user would lose content that could still
// be repaired.
TEST_F(PreferenceTest, UnparsableFileAtStartGivesTheBoxAndIsNeverOverwritten) {
  const char* broken[] = {"<QuenvaleReverbPreference><KnobMode Value=\"0\"",
                          "<?xml version=\"1.0\" ?>\n<SomethingElse />\n", "",
                          // Broken UTF-8, a lead byte last: refused before the reader runs past the end.
                          "<QuenvaleReverbPreference><KnobMode Value=\"0\" /></QuenvaleReverbPreference>\xF0",
                          "<QuenvaleReverbPreference><UserPath Value=\"/tmp/\xC3\" /></QuenvaleReverbPreference>"};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    // The recorder lives as long as the fixture, so it is cleared for each case to count that
    // case's boxes alone.
    boxes_.boxes.clear();
    folders_.writeUserFile(text);
    auto store = MakeStore();
    EXPECT_FALSE(store->IsLoaded());
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence1, folders_.userFile()),
              boxes_.boxes[0].message);
    int v = 0;
    EXPECT_FALSE(store->GetPreference(0, &v));
    EXPECT_FALSE(store->SetPreference(0, &v));
    store->forceReload();
    EXPECT_EQ(text, ReadFile(folders_.userFile()));
    // Still one box: after the failed start, the read, the write and the reload stay silent.
    EXPECT_EQ(1u, boxes_.boxes.size());
  }
}

// A few hundred KB of nested elements: more than the XML parser's recursion
// survives.
std::string DeeplyNested() {
  std::string children;
  // Each opening tag gets its closing tag, so the text is well formed and a syntax error cannot be
  // the reason for refusing it.
  for (int i = 0; i < 100000; ++i) children += "<a>";
  for (int i = 0; i < 100000; ++i) children += "</a>";
  return File(kCompleteChildren + children);
}

TEST_F(PreferenceTest, DeeplyNestedFileIsRefusedLikeAnUnparsableOne) {
  const std::string deep = DeeplyNested();
  folders_.writeUserFile(deep);
  {
    // The inner block ends this store's life before the file is replaced and a second store is
    // made for the reload case.
    auto store = MakeStore();
    EXPECT_FALSE(store->IsLoaded());
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence1, folders_.userFile()),
              boxes_.boxes[0].message);
    EXPECT_EQ(deep, ReadFile(folders_.userFile()));
  }

  // Read at a reload: the values read before stay, the file is not touched.
  boxes_.boxes.clear();
  WriteFile(folders_.userFile(), File(kCompleteChildren));
  auto store = MakeStore();
  ASSERT_TRUE(store->IsLoaded());
  WriteFile(folders_.userFile(), deep);
  store->forceReload();
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(0, GetInt(*store, 0));
  int two = 2;
  // A save here would overwrite the refused file with the older values, so the write must fail.
  EXPECT_FALSE(store->SetPreference(0, &two));
  EXPECT_EQ(deep, ReadFile(folders_.userFile()));
}

// A refused seed does not fall back to the built-in defaults: the store stays unloaded and no user
// file appears.
TEST_F(PreferenceTest, DeeplyNestedSeedIsNotCopied) {
  const std::string local = folders_.makeLocalBranch(folders_.data1);
  WriteFile(local + "Preference.xml", DeeplyNested());
  auto store = MakeStore();
  EXPECT_FALSE(store->IsLoaded());
  EXPECT_FALSE(fs::exists(folders_.userFile()));
}

// The mark stands before the XML declaration and must not make the file unreadable. KnobMode 0,
// not the default 2, shows that the file's values were taken.
TEST_F(PreferenceTest, FileWithAByteOrderMarkStillReads) {
  folders_.writeUserFile("\xEF\xBB\xBF" + File(kCompleteChildren));
  auto store = MakeStore();
  ASSERT_TRUE(store->IsLoaded());
  EXPECT_EQ(0, GetInt(*store, 0));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PreferenceTest, FifoOrOversizedFileIsRefusedWithoutWaiting) {
  // A FIFO named "Preference.xml" must not hang the creation of an instance;
  // a file beyond any preference file's size is not read. Both are refused
  // like an unparsable file and left as they are.
  enum class Kind { Fifo, Oversized };
  for (const Kind kind : {Kind::Fifo, Kind::Oversized}) {
    SCOPED_TRACE(kind == Kind::Fifo ? "fifo" : "oversized");
    boxes_.boxes.clear();
    fs::create_directories(folders_.userBranch());
    // mkfifo fails when the name is taken, and the oversized text needs a regular file in place of
    // the FIFO from the case before.
    fs::remove(folders_.userFile());
    // 2 << 20 adds 2,097,152 spaces inside the root. The XML stays well formed, so the size is
    // what gets it refused.
    const std::string big = File(kCompleteChildren + std::string(std::size_t(2) << 20, ' '));
    if (kind == Kind::Fifo)
      ASSERT_EQ(0, ::mkfifo(folders_.userFile().c_str(), 0600));
    else
      WriteFile(folders_.userFile(), big);
    std::unique_ptr<CPreference> store;
    // Opening a FIFO for reading normally blocks until a writer opens it, so the store is made
    // through the helper instead of by a direct call.
    EXPECT_TRUE(qvtest::FinishesWithoutAWriter(folders_.userFile(), [&] { store = MakeStore(); }));
    EXPECT_FALSE(store->IsLoaded());
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence1, folders_.userFile()),
              boxes_.boxes[0].message);
    // A FIFO has no stored text to compare, so its file type shows that it was left in place.
    if (kind == Kind::Fifo)
      EXPECT_TRUE(fs::is_other(fs::symlink_status(folders_.userFile())));
    else
      EXPECT_EQ(big, ReadFile(folders_.userFile()));
  }
}

// No user file exists here, so loading turns to the seed, where a plain open would wait in the
// same way. The refused seed again leaves no user file.
TEST_F(PreferenceTest, FifoSeedIsNotWaitedFor) {
  const std::string local = folders_.makeLocalBranch(folders_.data1);
  ASSERT_EQ(0, ::mkfifo((local + "Preference.xml").c_str(), 0600));
  std::unique_ptr<CPreference> store;
  EXPECT_TRUE(qvtest::FinishesWithoutAWriter(local + "Preference.xml", [&] { store = MakeStore(); }));
  EXPECT_FALSE(store->IsLoaded());
  EXPECT_FALSE(fs::exists(folders_.userFile()));
}

// After a failed reload, memory and disk part ways: old values stay readable and a write still
// changes memory, but it returns false and leaves the file alone. Saving works again after a
// reload that parses.
TEST_F(PreferenceTest, FileThatStopsParsingKeepsTheValuesAndIsNotOverwritten) {
  folders_.writeUserFile(File(kCompleteChildren));
  auto store = MakeStore();
  const std::string broken = "<QuenvaleReverbPreference><KnobMode";
  WriteFile(folders_.userFile(), broken);
  store->forceReload();
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ(MessageText(Quenvale::NRV_Reverb::QVR_MESSAGE_Persistence1, folders_.userFile()),
            boxes_.boxes[0].message);
  EXPECT_TRUE(boxes_.boxes[0].storeLockFree);
  EXPECT_EQ(0, GetInt(*store, 0));  // the values read before stay

  int two = 2;
  EXPECT_FALSE(store->SetPreference(0, &two));
  EXPECT_EQ(2, GetInt(*store, 0));
  EXPECT_EQ(broken, ReadFile(folders_.userFile()));
  // One box came from the reload and one from the refused write.
  EXPECT_EQ(2u, boxes_.boxes.size());

  // Once the file reads again, changes are saved again.
  WriteFile(folders_.userFile(), File(kCompleteChildren));
  store->forceReload();
  // The 2 that was not saved is gone, replaced by the file's 0.
  EXPECT_EQ(0, GetInt(*store, 0));
  EXPECT_TRUE(store->SetPreference(0, &two));
  EXPECT_NE(std::string::npos, ReadFile(folders_.userFile()).find("<KnobMode Value=\"2\" />"));
}

TEST_F(PreferenceTest, ReloadReadsChangesMadeByOthersAndWhiteSpaceIsKept) {
  folders_.writeUserFile(File(kCompleteChildren));
  auto store = MakeStore();
  WriteFile(folders_.userFile(),
            File("<UserPath>  /a  b/ c </UserPath><KnobMode Value=\"0\" />"));
  store->forceReload();
  fs::path p;
  EXPECT_FALSE(store->GetPreference(8, &p));  // "  /a  b/ c " is no absolute path
  WriteFile(folders_.userFile(), File("<UserPath>/a  b/ c </UserPath><KnobMode Value=\"0\" />"));
  store->forceReload();
  ASSERT_TRUE(store->GetPreference(8, &p));
  // A parser that condenses white space would shrink the double space and drop the trailing one,
  // naming a different folder.
  EXPECT_EQ("/a  b/ c ", p.string());
  EXPECT_FALSE(store->GetPreference(9, &p));  // reload adds nothing
}

// Unlike an unreadable file, a missing folder raises no box, though the store ends up unloaded and
// its reads fail in the same way.
TEST_F(PreferenceTest, NoUserFolderLeavesTheStoreUnloadedWithoutABox) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "relative-home", 1);  // neither gives a folder
  auto store = MakeStore();
  EXPECT_FALSE(store->IsLoaded());
  int v = 0;
  EXPECT_FALSE(store->GetPreference(0, &v));
  EXPECT_TRUE(boxes_.boxes.empty());
  // Taking the relative HOME as a folder would have created it under the working folder.
  EXPECT_FALSE(fs::exists("relative-home"));
}

}  // namespace
