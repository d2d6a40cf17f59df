// Typed preset file names: what is refused before anything is written, and
// the extension every saved preset gets.
#include <gtest/gtest.h>

#include "PresetFileName.h"

namespace {

using namespace Quenvale::GUI;

TEST(PresetFileName, RefusesNamesThatCannotBeListedPresetsAndAddsTheExtension) {
  // An ending that is .fxp in any case becomes lower case, since the walker and menus accept no
  // other spelling. Other endings are kept and extended: "Hall.fx" becomes "Hall.fx.fxp". Names
  // with a leading dot are refused because they would be hidden from the listing. A name without a
  // leading slash has no folder, but an empty one is refused.
  struct Case {
    char const* chosen;
    EPresetFileName answer;
    char const* file;
  } const cases[] = {
      {"/p/Hall", kPresetFileNameOK, "/p/Hall.fxp"},
      {"/p/Hall.fxp", kPresetFileNameOK, "/p/Hall.fxp"},
      {"/p/Hall.FXP", kPresetFileNameOK, "/p/Hall.fxp"},
      {"/p/Hall.Fxp", kPresetFileNameOK, "/p/Hall.fxp"},
      {"/p/Hall.fx", kPresetFileNameOK, "/p/Hall.fx.fxp"},
      {"/p/fxp", kPresetFileNameOK, "/p/fxp.fxp"},
      {"/p/a b\\c", kPresetFileNameOK, "/p/a b\\c.fxp"},
      {"/p/Räume", kPresetFileNameOK, "/p/Räume.fxp"},
      {"/p//x", kPresetFileNameOK, "/p//x.fxp"},
      {"/p/", kPresetFileNameRefused, ""},
      {"/p/.", kPresetFileNameRefused, ""},
      {"/p/..", kPresetFileNameRefused, ""},
      {"/p/.fxp", kPresetFileNameRefused, ""},
      {"/p/.hidden", kPresetFileNameRefused, ""},
      {"/p/a:b", kPresetFileNameRefused, ""},
      {"/p/a\tb", kPresetFileNameRefused, ""},
      {"/p/a\nb", kPresetFileNameRefused, ""},
      {"/p/a\x7f", kPresetFileNameRefused, ""},
      {"", kPresetFileNameRefused, ""},
      {"Hall", kPresetFileNameNoFolder, ""},
      {"p/Hall", kPresetFileNameNoFolder, ""},
  };
  for (Case const& c : cases) {
    // The marker proves that the target is written on success alone.
    boost::filesystem::path file = "untouched";
    EXPECT_EQ(MakePresetFileName(c.chosen, &file), c.answer) << c.chosen;
    EXPECT_EQ(file, c.answer == kPresetFileNameOK ? boost::filesystem::path(c.file) : "untouched") << c.chosen;
  }
  // The typed name comes back unchecked, even one that MakePresetFileName refuses.
  EXPECT_EQ(TypedPresetName("/p/a:b"), "a:b");
  EXPECT_EQ(TypedPresetName("/p/"), "");
}

TEST(PresetFileName, ProposesTheProgramNameFitForAFile) {
  EXPECT_EQ(ProposedPresetName("Big Hall"), "Big Hall");
  // The slash, the colon and the tab each become one underscore, while inner spaces stay.
  EXPECT_EQ(ProposedPresetName("A/B: C\t"), "A_B_ C_");
  // A dot is replaced at the start, where it would hide the file.
  EXPECT_EQ(ProposedPresetName(".hidden"), "_hidden");
  EXPECT_EQ(ProposedPresetName(""), "");
}

}  // namespace
