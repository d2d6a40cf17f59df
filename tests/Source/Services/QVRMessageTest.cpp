/*
 * Checks the plug-in's message texts and its version line as plain string functions. The catalogue
 * tests go through one helper that looks a text up by number, and its preset content shows whether
 * the lookup wrote anything. Other tests cover filling in a placeholder and building the version
 * line, including input that must leave the caller's string alone.
 */
#include "QVRMessage.h"

#include <gtest/gtest.h>

using namespace Quenvale::NRV_Reverb;
using Quenvale::Persistence::GetVersionFromResource;
using Quenvale::Persistence::GetVersionFromText;

namespace {

// Starts from a marker text, so a lookup that writes nothing returns "untouched" and not an empty
// string. Taking a plain int lets callers pass numbers outside the enumeration.
std::string Text(int number) {
  std::string text = "untouched";
  DecryptQVRString(static_cast<QVR_MESSAGE>(number), &text);
  return text;
}

TEST(MessageCatalogue, NumbersGiveTheirTexts) {
  const struct {
    int number;
    const char* text;
    bool namesAFile;
  } cases[] = {
      {0, _QVR_MESSAGE_GenericCategory, false},    {18, _QVR_MESSAGE_LoadPresetCategory, false},
      {19, _QVR_MESSAGE_LoadPreset1, true},        {20, _QVR_MESSAGE_LoadPreset2, true},
      {21, _QVR_MESSAGE_LoadPreset3, true},        {23, _QVR_MESSAGE_LoadPreset4, true},
      {24, _QVR_MESSAGE_SavePresetCategory, false}, {25, _QVR_MESSAGE_SavePreset1, true},
      {26, _QVR_MESSAGE_SavePreset2, true},        {27, _QVR_MESSAGE_SavePreset3, true},
      {28, _QVR_MESSAGE_UserPath1, true},          {29, _QVR_MESSAGE_Persistence1, true},
      {30, _QVR_MESSAGE_Persistence2, false},      {31, _QVR_MESSAGE_SavePreset4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string text = Text(c.number);
    EXPECT_EQ(c.text, text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(c.namesAFile, text.find("%STRING%") != std::string::npos);
  }
  // The table compares against the catalogue's own macros and would follow a change of wording;
  // this literal would not.
  EXPECT_EQ("Quenvale Reverb", Text(0));
  // The earlier content is replaced, not appended to.
  std::string text = "earlier content";
  DecryptQVRString(QVR_MESSAGE_Persistence2, &text);
  EXPECT_EQ(_QVR_MESSAGE_Persistence2, text);
}

TEST(MessageCatalogue, NumbersOutsideTheCatalogueOrNoOutputChangeNothing) {
  // The catalogue runs from 0 to 34, so 35 is the first number past its end.
  for (int number : {35, 36, 1000, -1, -35}) EXPECT_EQ("untouched", Text(number)) << number;
  DecryptQVRString(QVR_MESSAGE_GenericCategory, nullptr);  // no crash
  // Every number of the catalogue is readable.
  for (int number = 0; number < 35; ++number) EXPECT_NE("untouched", Text(number));
}

TEST(MessageCatalogue, ReplaceTakesTheFirstPlaceholderOnly) {
  // The fifth row's replacement contains percent signs and the placeholder itself: inserted text
  // must be neither read as a format nor searched again.
  const struct {
    const char* text;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"File \"%STRING%\" missing.", "a.fxp", "File \"a.fxp\" missing."},
      {"%STRING% and %STRING%", "x", "x and %STRING%"},
      {"no placeholder", "x", "no placeholder"},
      {"", "x", ""},
      {"%STRING%", "100% %s %n %STRING%.fxp", "100% %s %n %STRING%.fxp"},
      {"%STRING", "x", "%STRING"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceQVRString(c.replacement, &text);
    EXPECT_EQ(c.result, text) << c.text;
  }
  ReplaceQVRString("x", nullptr);  // no crash
}

TEST(VersionText, BuildVersionGivesTheLineAndNoneKeepsTheFallback) {
  std::string line = "Could not read Version Information";
  GetVersionFromText("1.0.0", line);
  EXPECT_EQ("Version: 1.0.0", line);

  // The cast gives both list elements one type, which the braced list needs to deduce its own.
  for (const char* missing : {static_cast<const char*>(nullptr), ""}) {
    line = "Could not read Version Information";
    GetVersionFromText(missing, line);
    EXPECT_EQ("Could not read Version Information", line);
  }

  line = "Could not read Version Information";
  GetVersionFromResource(line);
  EXPECT_EQ(std::string("Version: ") + QV_TEST_VERSION_STRING, line);
}

}  // namespace
