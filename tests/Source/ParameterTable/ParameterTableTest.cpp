/*
 * Compares the reverb's parameters with values written out by hand: tags, ranges, defaults,
 * starting values, labels and display texts. BuildPrograms fills the container of programs and
 * hands back a separate edit buffer; most tests change the buffer and use the programs as the
 * untouched reference. Values go in as plain numbers, as normalized ones from 0 to 1 or as typed
 * text, and are read back as numbers or text, so both directions of each conversion are covered.
 * The callbacks that replace a number with a word such as "off" are also called on their own,
 * without a parameter around them.
 */
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AllocationCounter.h"
#include "DisplayModuleFunctions.h"

using namespace Quenvale;
using namespace Quenvale::NRV_Reverb;

namespace {

// One expected parameter. The limits are doubles here and are narrowed to float for the
// comparison, because the parameters answer in float.
struct Row {
  long tag;
  const char* name;
  int type;  // AutoType code
  // The default and the starting value are separate things. They differ in three rows: DryLevel
  // (1.0 against its minimum), Modulation (20 against 10) and kCrossDisp2 (20 against 16000).
  double min, max, def, value;
  const char* label;
  // The value 1 marks the 24 parameters counted as host parameters, and 2 marks the six internal
  // ones.
  int attribute;
  const char* display;  // a fresh program's display text
};

// The table as the product defines it, with a fresh program's display texts.
Row const kTable[] = {
    {0, "DryLevel", 7, 1.5848931e-5, 1.9952623, 1.0, 1.5848931e-5, "dB", 1, "-oo"},
    {1, "WetLevel", 7, 1.5848931e-5, 1.9952623, 1.0, 1.0, "dB", 1, "0.00"},
    {2, "Rev Type", 3, 0, 12, 0, 0, "", 1, "smooth"},
    {3, "Decay", 7, 0.2, 45.2, 1.8, 1.8, "s", 1, "1.800"},
    {4, "Room Size", 7, 2, 62, 40, 40, "mtr", 1, "40.00"},
    {5, "Diffusion", 7, 0, 100, 70, 70, "%", 1, " 70"},
    {6, "Density", 7, 0, 100, 80, 80, "%", 1, " 80"},
    {7, "Attack", 7, 0, 100, 0, 0, "%", 1, "  0"},
    {8, "Spread", 7, 0, 100, 10, 10, "%", 1, " 10"},
    {9, "Predelay", 7, 0, 1000, 0, 0, "ms", 1, "0"},
    {10, "Hi Ratio", 7, 0.05, 5, 0.6, 0.6, "x", 1, "0.60"},
    {11, "Mid Ratio", 7, 0.05, 5, 1, 1, "x", 1, "1.00"},
    {12, "Lo Ratio", 7, 0.05, 5, 1, 1, "x", 1, "1.00"},
    {13, "Cross Lo-Mid", 7, 20, 5500, 800, 800, "Hz", 1, "  800"},
    {14, "Cross Mid-Hi", 7, 200, 16000, 4000, 4000, "Hz", 1, " 4000"},
    {15, "Room Width", 7, 0, 180, 160, 160, "\xC2\xB0", 1, "160"},
    {16, "Modulation", 7, 0, 100, 20, 10, "%", 1, " 10"},
    {17, "Echo Int", 7, 0, 100, 0, 0, "%", 1, "off"},
    {18, "Echo Size", 7, 50, 750, 400, 400, "ms", 1, "400"},
    {19, "Lo Cut", 7, 20, 10000, 20, 20, "Hz", 1, "off"},
    {20, "Hi Cut", 7, 200, 20000, 12000, 12000, "Hz", 1, "12000"},
    {21, "Quality", 3, 0, 2, 1, 1, "", 1, "normal"},
    {22, "DryLevel Enable", 3, 0, 1, 1, 1, "", 1, "on"},
    {23, "WetLevel Enable", 3, 0, 1, 1, 1, "", 1, "on"},
    {24, "BitDepth", 3, 0, 1, 0, 0, "", 2, "32 Bit"},
    {37, "kCrossDisp1", 7, 20, 16000, 20, 20, "", 2, ""},
    {38, "kCrossDisp2", 7, 20, 16000, 20, 16000, "", 2, ""},
    {39, "kLoCutOnOff", 3, 0, 1, 0, 0, "", 2, ""},
    {40, "kHiCutOnOff", 3, 0, 1, 0, 0, "", 2, ""},
    {41, "IsLocked", 3, 0, 1, 0, 0, "", 2, ""},
};

class ParameterTable : public ::testing::Test {
 protected:
  // Programs and edit buffer are built anew for each test, so no test sees values stored by
  // another.
  void SetUp() override { edit_ = BuildPrograms(programs_); }
  CPresetContainer programs_;
  std::unique_ptr<CPreset> edit_;
};

TEST_F(ParameterTable, EveryParameterAsTheTableDefinesIt) {
  CPreset const& p = *edit_;
  // This has to stop the test on failure: the loop steps through the map alongside the 30 rows,
  // and a shorter map would be read past its end.
  ASSERT_EQ(30u, p.GetParameterMap().size());
  auto it = p.GetParameterMap().begin();
  for (Row const& r : kTable) {
    SCOPED_TRACE(r.name);
    // Tags have a gap, from 24 to 37, so a row is matched by its tag and not by its position. A
    // mismatch ends the test, since every later row would be compared with the wrong parameter.
    ASSERT_EQ(r.tag, it->first);  // ascending tag order
    IParameter const* q = it->second;
    ++it;
    EXPECT_EQ(r.tag, q->GetTag());
    EXPECT_EQ(r.name, q->GetName());
    EXPECT_EQ(r.label, q->GetLabel());
    EXPECT_EQ(r.attribute, q->GetAttribute());
    EXPECT_EQ(r.type, q->GetData().type);
    EXPECT_FLOAT_EQ(static_cast<float>(r.min), q->GetDataMin().ConvertToFloat());
    EXPECT_FLOAT_EQ(static_cast<float>(r.max), q->GetDataMax().ConvertToFloat());
    EXPECT_FLOAT_EQ(static_cast<float>(r.def), q->GetDataDefault().ConvertToFloat());
    EXPECT_FLOAT_EQ(static_cast<float>(r.value), q->GetData().ConvertToFloat());
    EXPECT_EQ(r.display, q->GetDisplay());
  }
  EXPECT_EQ(kNumHostParameters, p.GetNumHostParameters());
  EXPECT_EQ(24, p.GetNumHostParameters());
  // The 24 host and 6 internal parameters add up to the 30 in the map.
  EXPECT_EQ(6, p.GetNumInternalParameters());
}

TEST_F(ParameterTable, TenStartingProgramsAndAnEditBufferOfItsOwn) {
  ASSERT_EQ(10, programs_.GetNumPresets());
  EXPECT_EQ(kNumPrograms, programs_.GetNumPresets());
  for (long i = 0; i < 10; ++i) {
    EXPECT_EQ("Init Programm", programs_.GetPreset(i)->GetPresetName());
    EXPECT_EQ(24, programs_.GetPreset(i)->GetNumHostParameters());
  }
  EXPECT_EQ("Init Programm", edit_->GetPresetName());
  // Different addresses show that the edit buffer has its own parameter objects. The write below
  // then confirms it by value: 10 goes into the buffer, and the programs keep 1.8.
  EXPECT_NE(programs_.GetPreset(0)->GetParameter(kDecay), edit_->GetParameter(kDecay));
  edit_->SetData(kDecay, AutoType::MakeFloat(10));
  EXPECT_EQ(1.8f, programs_.GetPreset(0)->GetData(kDecay).ConvertToFloat());
  EXPECT_EQ(1.8f, programs_.GetPreset(1)->GetData(kDecay).ConvertToFloat());
}

TEST_F(ParameterTable, DisplayTextsOfTheProduct) {
  CPreset& p = *edit_;
  // Levels are gains shown in decibels: 0.5 gives 20 * log10(0.5) = -6.02. Values outside the
  // range are pulled to its ends, so a gain of 10 shows the maximum, "6.00", and 0 shows "-oo".
  // The text "off" stands without separator or label, while "on " keeps the separator before its
  // empty label.
  struct Case {
    long tag;
    AutoType value;
    const char* display;
    const char* withLabel;
  } const cases[] = {
      {kDryLevel, AutoType::MakeFloat(1.0f), "0.00", "0.00 dB"},
      {kDryLevel, AutoType::MakeFloat(0.5f), "-6.02", "-6.02 dB"},
      {kDryLevel, AutoType::MakeFloat(2e-5f), "-93.98", "-93.98 dB"},
      {kDryLevel, AutoType::MakeFloat(0.0f), "-oo", "-oo dB"},
      {kWetLevel, AutoType::MakeFloat(10.0f), "6.00", "6.00 dB"},
      {kLoCut, AutoType::MakeFloat(20), "off", "off"},
      {kLoCut, AutoType::MakeFloat(21), "   21", "   21 Hz"},
      {kHiCut, AutoType::MakeFloat(20000), "off", "off"},
      {kHiCut, AutoType::MakeFloat(19999), "19999", "19999 Hz"},
      {kEchoInt, AutoType::MakeFloat(0), "off", "off"},
      {kModulation, AutoType::MakeFloat(0), "off", "off"},
      {kModulation, AutoType::MakeFloat(55), " 55", " 55 %"},
      {kBitDepth, AutoType::MakeInt(0), "32 Bit", "32 Bit "},
      {kBitDepth, AutoType::MakeInt(1), "64 Bit", "64 Bit "},
      {kDryLevelEnable, AutoType::MakeInt(0), "off", "off"},
      {kWetLevelEnable, AutoType::MakeInt(1), "on", "on "},
      {kRevType, AutoType::MakeInt(8), "slap back", "slap back "},
      {kRevType, AutoType::MakeInt(12), "resonate", "resonate "},
      {kQuality, AutoType::MakeInt(2), "ultra", "ultra "},
      {kQuality, AutoType::MakeInt(0), "lo", "lo "},
      {kRoomWidth, AutoType::MakeFloat(90), " 90", " 90 \xC2\xB0"},
      {kDecay, AutoType::MakeFloat(45.2f), "45.200", "45.200 s"},
      {kRoomSize, AutoType::MakeFloat(2), "2.00", "2.00 mtr"},
      {kHiRatio, AutoType::MakeFloat(5), "5.00", "5.00 x"},
      {kPredelay, AutoType::MakeFloat(999.6f), "1000", "1000 ms"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(p.GetName(c.tag));
    p.SetData(c.tag, c.value);
    // The value is stored first, so the text read back reflects the limited value and not the
    // number passed in.
    EXPECT_EQ(c.display, p.GetDisplay(c.tag));
    EXPECT_EQ(c.withLabel, p.GetDisplayAndLabel(c.tag, " "));
  }
  // The default button shows 0 dB while a fresh Dry Level sits at -oo.
  CPreset const& fresh = *programs_.GetPreset(0);
  // GetDisplayFromData formats a value without storing it, which is why it works on a const
  // program.
  EXPECT_EQ("0.00", fresh.GetDisplayFromData(kDryLevel, fresh.GetDataDefault(kDryLevel)));
  EXPECT_EQ(20.0f, fresh.GetDataDefault(kModulation).ConvertToFloat());
  EXPECT_EQ(16000.0f, fresh.GetData(kCrossDisp2).ConvertToFloat());
  // Text entry never changes an indexed choice.
  EXPECT_FALSE(p.SetFromDisplay(kRevType, "3"));
  EXPECT_FALSE(p.SetFromDisplay(kQuality, "ultra"));
}

TEST_F(ParameterTable, TheNameListsAreTheProducts) {
  // The position in the list is the stored value, so reordering the names would change the meaning
  // of saved programs.
  const char* const types[] = {"smooth", "small", "large", "medium", "strong", "fast", "open",
                               "wide", "slap back", "dense", "impact", "light", "resonate"};
  for (int i = 0; i < 13; ++i) {
    EXPECT_STREQ(types[i], g_ReverbTypeNames[i]);
    EXPECT_EQ(types[i], edit_->GetDisplayFromData(kRevType, AutoType::MakeInt(i)));
  }
  EXPECT_STREQ("lo", g_QualityNames[0]);
  EXPECT_STREQ("normal", g_QualityNames[1]);
  EXPECT_STREQ("ultra", g_QualityNames[2]);
}

TEST_F(ParameterTable, ScalingLawsOfTheParameters) {
  CPreset& p = *edit_;
  // The curves show at the midpoint. Decay gives 0.2 + 45 * 0.5^3 = 5.825, and kCrossDisp1 gives
  // 20 + 15980 * 0.5^2 = 4015. The ratios reach 1 at one half, although their range runs to 5.
  // Parameters with two values differ as well: kLoCutOnOff is still 0 at 0.7, but kBitDepth is
  // already 1 at 0.5.
  struct Case {
    long tag;
    float normalized;
    float plain;
    float tolerance;
  } const cases[] = {
      {kCrossDisp1, 0.5f, 4015, 0},      {kDecay, 0.5f, 5.825f, 1e-5f},
      {kRoomSize, 0.5f, 37.676f, 1e-3f}, {kHiRatio, 0.25f, 0.2875f, 1e-5f},
      {kMidRatio, 0.5f, 1, 0},           {kLoRatio, 0.75f, 2.7625f, 1e-5f},
      {kDiffusion, 0.25f, 25, 0},        {kDryLevel, 1, 1.9952623f, 0},
      {kRevType, 0.55f, 7, 0},           {kQuality, 0.5f, 1, 0},
      {kLoCutOnOff, 0.7f, 0, 0},         {kBitDepth, 0.5f, 1, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(p.GetName(c.tag));
    p.SetNormalized(c.tag, c.normalized);
    EXPECT_NEAR(c.plain, p.GetData(c.tag).ConvertToFloat(), c.tolerance);
  }
  // The way back from plain to normalized: a decay of 1.8 s is the cube root of 1.6 / 45, about
  // 0.3288. The programs still hold their starting values, as the loop changed only the edit
  // buffer.
  EXPECT_NEAR(0.3288f, programs_.GetPreset(0)->GetNormalized(kDecay), 1e-4f);
  EXPECT_NEAR(0.5439f, programs_.GetPreset(0)->GetNormalized(kRoomSize), 1e-4f);
  EXPECT_NEAR(0.3804f, programs_.GetPreset(0)->GetNormalized(kHiRatio), 1e-4f);
}

// Typing a parameter's own display text back in leaves its display as it was.
// Two exceptions, both of a rounded text at the bottom of a range: the percent
// displays show "off" for exactly 0 only, so a value below 0.5 % shows "  0"
// and reads back as 0, "off"; a level within 0.005 dB above -96 dB shows
// "-96.00" and reads back as the minimum, "-oo".
TEST_F(ParameterTable, DisplayParseDisplayIsStableForEveryParameter) {
  CPreset& p = *edit_;
  int roundedZeros = 0;
  for (auto const& e : p.GetParameterMap()) {
    long const tag = e.first;
    SCOPED_TRACE(p.GetName(tag));
    // The 1001 steps include both ends of the range, where the words "off" and "-oo" replace
    // numbers.
    for (int step = 0; step <= 1000; ++step) {
      p.SetNormalized(tag, step / 1000.0f);
      std::string const shown = p.GetDisplay(tag);
      AutoType parsed = AutoType::MakeInt(0);
      // Here the text is parsed without being stored. Texts that can't be read back are passed
      // over, such as those of the indexed choices.
      if (p.GetDataFromDisplay(tag, shown, &parsed)) {
        std::string const again = p.GetDisplayFromData(tag, parsed);
        if ((tag == kModulation || tag == kEchoInt) && shown == "  0") {
          EXPECT_EQ("off", again);
          ++roundedZeros;
        } else {
          // Stopping at the first mismatch avoids thousands of messages from one wrong format.
          ASSERT_EQ(shown, again) << "at normalized " << step / 1000.0f;
        }
      }
      // Through the stored value, entered twice: the second entry changes nothing.
      p.SetFromDisplay(tag, shown);
      std::string const once = p.GetDisplay(tag);
      // The first entry may still move the value, from "  0" to "off" for example. After that the
      // text must stay as it is.
      p.SetFromDisplay(tag, once);
      ASSERT_EQ(once, p.GetDisplay(tag)) << "at normalized " << step / 1000.0f;
      if (once != shown) {
        // On this grid the percent case is the sole change accepted. The level case lies too close
        // to the minimum for these steps and is tried by hand below.
        ASSERT_EQ("off", once);
      }
    }
  }
  for (long tag : {kDryLevel, kWetLevel}) {
    // This gain lies about 0.002 dB above the minimum, so it rounds to "-96.00" without being the
    // minimum itself.
    p.SetData(tag, AutoType::MakeFloat(1.5852e-5f));
    ASSERT_EQ("-96.00", p.GetDisplay(tag));
    EXPECT_TRUE(p.SetFromDisplay(tag, "-96.00"));
    EXPECT_EQ("-oo", p.GetDisplay(tag));
    EXPECT_EQ(kLevelLowerCut, p.GetData(tag).ConvertToFloat());
    // The sweep starts at about -95.92 dB, clear of the rounding at the bottom. It multiplies by
    // 1.01, so the steps are even in decibels, just under 0.09 dB each.
    for (float g = 1.6e-5f; g < 1.9952623f; g *= 1.01f) {
      p.SetData(tag, AutoType::MakeFloat(g));
      std::string const shown = p.GetDisplay(tag);
      p.SetFromDisplay(tag, shown);
      ASSERT_EQ(shown, p.GetDisplay(tag)) << "at gain " << g;
    }
  }
  // Without this, the branch for "  0" could go unused and the exception would pass without ever
  // being tested.
  EXPECT_GT(roundedZeros, 0);
  // The starting values round-trip exactly, every one.
  CPreset& fresh = *programs_.GetPreset(0);
  for (auto const& e : fresh.GetParameterMap()) {
    // Program 0 hasn't been touched above, so these are the true starting values.
    std::string const shown = fresh.GetDisplay(e.first);
    fresh.SetFromDisplay(e.first, shown);
    EXPECT_EQ(shown, fresh.GetDisplay(e.first)) << fresh.GetName(e.first);
  }
}

TEST_F(ParameterTable, TheBitDepthReadsItsOwnWordsBack) {
  CPreset& p = *edit_;
  struct Case {
    const char* text;
    // The expected values alternate between 1 and 0, beginning from a starting value of 0. Each
    // entry must therefore change the stored value, and one that did nothing would be noticed.
    int value;
  } const cases[] = {{"64 Bit", 1}, {"32 Bit", 0}, {"64", 1}, {"32", 0}, {"1", 1}, {"0", 0}};
  for (auto const& c : cases) {
    EXPECT_TRUE(p.SetFromDisplay(kBitDepth, c.text)) << c.text;
    EXPECT_EQ(c.value, p.GetData(kBitDepth).ConvertToInt()) << c.text;
  }
  // There is no number in this text, so it is refused, and the 0 from the last row stays.
  EXPECT_FALSE(p.SetFromDisplay(kBitDepth, "Bit"));
  EXPECT_EQ(0, p.GetData(kBitDepth).ConvertToInt());
}

TEST_F(ParameterTable, ValueAccessAllocatesNothing) {
  CPreset& p = *edit_;
  float sum = 0;
  // Counting starts here, after the fixture has been built, so just the loop is measured. Display
  // texts are left out of it, since building strings may allocate.
  qvtest::ScopedAllocationCounter counter;
  for (auto const& e : p.GetParameterMap()) {
    p.SetNormalized(e.first, 0.3f);
    sum += p.GetNormalized(e.first);
    p.SetData(e.first, p.GetDataDefault(e.first));
    sum += p.GetData(e.first).ConvertToFloat();
  }
  EXPECT_EQ(0u, counter.count());
  // The sum makes use of the values read, and a result that isn't finite would reveal a broken
  // conversion.
  EXPECT_TRUE(std::isfinite(sum));
}

TEST(DisplayModuleFunctions, CallbacksOfTheProduct) {
  using namespace Quenvale::DisplayModuleFunctions;
  // A callback answers true when it supplies the whole text, and false with the text left empty
  // when it has none for that value. Low cut is "off" at 20.9 but not at 21, and high cut at
  // 19999.5 but not at 19999. Just the exact 1 means "64 Bit" or "on" here: 2 falls back to "32
  // Bit", and 0.5 to "off".
  struct Case {
    DisplayModuleFunctions::GetDisplay callback;
    float value;
    bool answers;
    const char* text;
  } const cases[] = {
      {LoCutDisplay, 20.9f, true, "off"},      {LoCutDisplay, 21, false, ""},
      {HiCutDisplay, 19999.5f, true, "off"},   {HiCutDisplay, 19999, false, ""},
      {PercentOffDisplay, 0, true, "off"},     {PercentOffDisplay, 0.5f, false, ""},
      {BitDepthDisplay, 1, true, "64 Bit"},    {BitDepthDisplay, 0, true, "32 Bit"},
      {BitDepthDisplay, 2, true, "32 Bit"},    {LevelEnableDisplay, 1, true, "on"},
      {LevelEnableDisplay, 0, true, "off"},    {LevelEnableDisplay, 0.5f, true, "off"},
  };
  for (auto const& c : cases) {
    // The string is new for each case, so an empty text after false comes from the callback and
    // isn't left over from the row before.
    std::string text;
    EXPECT_EQ(c.answers, c.callback(text, AutoType::MakeFloat(c.value))) << c.value;
    EXPECT_EQ(c.text, text) << c.value;
  }
}

}  // namespace
