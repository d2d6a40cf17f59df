// Text repair, folder listings for the menus and the web-address opener.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "GuiTestSupport.h"
#include "PlatformServices.h"
#include "TemporaryFolders.h"

using namespace VSTGUI;

namespace {

// The temporary stream is closed at the end of the statement, so the file is complete on return.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(Utf8, InvalidSequencesAndNoncharactersBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // Each pair is an input and its repaired form. Malformed bytes may cost several replacements,
  // while a well-formed noncharacter costs one: ED A0 80 gives three, but EF BF BE, also three
  // bytes, gives one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xC3", r},                           // cut short
      {"\xC0\xAF", r + r},                   // overlong
      {"\xED\xA0\x80", r + r + r},           // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"a\x80" "b", "a" + r + "b"},          // stray continuation
      {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
      // Noncharacters, which cairo refuses to draw, one replacement each.
      {"a\xEF\xBF\xBE" "b", "a" + r + "b"},  // U+FFFE
      {"\xEF\xBF\xBF", r},                 // U+FFFF
      {"\xEF\xB7\x90\xEF\xB7\xAF", r + r},  // U+FDD0, U+FDEF
      {"\xF0\x9F\xBF\xBE\xF0\x9F\xBF\xBF", r + r},  // U+1FFFE, U+1FFFF
      {"\xF3\xBF\xBF\xBE", r},             // U+FFFFE
      {"\xF4\x8F\xBF\xBF", r},             // U+10FFFF
      // Their neighbours are characters and stay.
      {"\xEF\xB7\x8F\xEF\xB7\xB0", "\xEF\xB7\x8F\xEF\xB7\xB0"},  // U+FDCF, U+FDF0
      {"\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC"},  // U+FFFD, U+FFFC
      {"\xF0\x9F\xBF\xBD\xF0\xA0\x80\x80", "\xF0\x9F\xBF\xBD\xF0\xA0\x80\x80"},  // U+1FFFD, U+20000
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvutf8::MakeValidUTF8(c.first), c.second);
    // The repaired text must itself pass the check, so repairing never produces new damage.
    EXPECT_TRUE(qvutf8::IsValidUTF8(qvutf8::MakeValidUTF8(c.first)));
  }
  // The check looks at the encoding only. It accepts U+FFFE, which the repair replaces, so the two
  // functions deliberately differ on noncharacters.
  EXPECT_TRUE(qvutf8::IsValidUTF8(std::string("\xEF\xBF\xBE"))) << "well-formed: stored texts keep it";
  std::string s = "a\xC3\xA9";
  // Both bytes of the last character go; removing just one would leave a lone C3 behind.
  qvutf8::RemoveLastUTF8Character(s);
  EXPECT_EQ(s, "a");
}

TEST(FolderListing, ListsVisibleFilesAndRealFoldersOnly) {
  const qvtest::TemporaryFolder temporary("qv-gui-services");
  const std::string& dir = temporary.path();
  ASSERT_FALSE(dir.empty());
  touch(dir + "/x.fxp");
  touch(dir + "/.hidden.fxp");
  mkdir((dir + "/sub").c_str(), 0700);
  mkdir((dir + "/.hiddenfolder").c_str(), 0700);
  // A link to a folder is left out of the listing, so walking through the folders cannot run in
  // circles.
  ASSERT_EQ(symlink((dir + "/sub").c_str(), (dir + "/loop").c_str()), 0);
  // A link to an existing file is listed like the file, whereas the one below, whose target does
  // not exist, is not.
  ASSERT_EQ(symlink((dir + "/x.fxp").c_str(), (dir + "/link.fxp").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/broken.fxp").c_str()), 0);

  std::vector<PlatformFolderItem> items;
  ASSERT_TRUE(PlatformListFolder(dir, items));
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.name + (i.isFolder ? "/" : ""));
  // Sorted first, because a folder listing comes in no particular order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.fxp", "sub/", "x.fxp"}));
  // A failed listing also empties the result, which still held three items from the call before.
  EXPECT_FALSE(PlatformListFolder(dir + "/missing", items));
  EXPECT_TRUE(items.empty());
}

TEST(OpenURL, TheAddressIsOneArgumentAndNeverAShellCommand) {
  const qvtest::TemporaryFolder temporary("qv-gui-services");
  const std::string& dir = temporary.path();
  ASSERT_FALSE(dir.empty());
  const std::string script = dir + "/opener";
  const std::string out = dir + "/args";
  {
    std::ofstream s(script);
    // The script writes the number of its arguments and then each one, all ended by a bar. It
    // writes to a temporary name and renames the file, so the waiting loop cannot read a
    // half-written answer.
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out << ".tmp'\nmv '" << out << ".tmp' '" << out << "'\n";
  }
  chmod(script.c_str(), 0700);
  PlatformSetURLOpener(script);
  // A shell would split this at the space and the semicolon, create the file pwned and run the
  // command in brackets. Passed as one argument, it arrives unchanged.
  const std::string url = "https://example.com/a b;touch " + dir + "/pwned&x=$(id)";
  ASSERT_TRUE(PlatformOpenURL(url));
  std::string got;
  // The opener is a separate process that may finish later than the call, so its output is awaited
  // for up to 500 * 10 ms, about five seconds.
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, got);
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(got, "1|" + url + "|");
  // The marker file would exist only if some shell had interpreted the address.
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);

  // Three refusals before any program starts: no text, a leading dash that the opener could read
  // as an option, and a line break inside the address.
  EXPECT_FALSE(PlatformOpenURL(""));
  EXPECT_FALSE(PlatformOpenURL("--help"));
  EXPECT_FALSE(PlatformOpenURL("https://a\nb"));
  PlatformSetURLOpener(dir + "/no-such-program");
  EXPECT_FALSE(PlatformOpenURL("https://example.com"));  // a failure, not a crash
  // The opener is a setting of the whole process, so the name of a missing program must not stay
  // behind for later tests.
  PlatformSetURLOpener("xdg-open");
}

}  // namespace
