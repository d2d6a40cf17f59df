// The chunk XML on programs of the parameter table: the writer's text, the
// reader's rules, round trips, and the bounds that keep hostile text away
// from the parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParameterTable.h"
#include "PresetXML.h"

using namespace Quenvale;
using namespace Quenvale::NRV_Reverb;

namespace {

std::unique_ptr<CPreset> Program() { return CreateDefaultProgram(); }

// A program with every parameter away from its default: a fraction of the way
// from its minimum to its maximum that differs per parameter.
std::unique_ptr<CPreset> UnusualProgram(float shift) {
  auto p = Program();
  int k = 0;
  for (auto const& e : p->GetParameterMap()) {
    // The step of 0.027 gives each parameter its own fraction, and taking off the whole part keeps
    // it in [0, 1). With a shift of 0.639 the tenth parameter gets 0.13 + 0.243 + 0.639 = 1.012,
    // which becomes 0.012.
    float const t = 0.13f + 0.027f * float(k++) + shift;
    e.second->SetNormalized(t - std::floor(t));
  }
  return p;
}

// The size is passed along with the text, so NUL bytes inside a string reach the parser's checks
// and do not end the text here.
bool Parse(std::string const& text, TiXmlDocument* doc) { return ParseChunk(text.data(), text.size(), doc); }

// Call it only after a successful parse of a text with both outer elements, since a missing one
// gives a null pointer that the next call would follow. The element belongs to the document and is
// valid only as long as that lives.
TiXmlElement* PresetOf(TiXmlDocument& doc) {
  return doc.FirstChildElement("QuenvaleDocument")->FirstChildElement("QuenvaleReverb")->FirstChildElement("Preset");
}

// Reads a "Preset" element given as text into the program.
void ReadInto(CPreset* program, std::string const& presetXml, SPresetLoadChoices choices = {}) {
  TiXmlDocument doc;
  // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
  // the program unchanged.
  ASSERT_TRUE(Parse("<QuenvaleDocument><QuenvaleReverb>" + presetXml + "</QuenvaleReverb></QuenvaleDocument>", &doc));
  ASSERT_TRUE(ReadPresetElement(program, PresetOf(doc), choices));
}

::testing::AssertionResult SixDigits(float expected, float actual) {
  // The tolerance grows with the value: 45.2 may be off by about 0.00045. The tiny constant keeps
  // the bound above zero for an expected 0, and a NaN fails because its comparison is false.
  if (std::fabs(expected - actual) <= std::fabs(expected) * 1e-5f + 1e-30f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected << " vs " << actual;
}

}  // namespace

TEST(ChunkWriter, ProgramChunkHasTheDocumentLayoutAndTheThirtyElementsInTagOrder) {
  auto p = Program();
  std::string const text = BuildProgramChunk(*p);
  // Preset files need the document start tag first and the product tag next.
  ASSERT_EQ(0u, text.find("<QuenvaleDocument>"));
  // The product tag must stand between the first and the second '>', which is where the validity
  // test for .fxp files needs it.
  std::size_t const close = text.find('>');
  std::size_t const next = text.find('>', close + 1);
  EXPECT_NE(std::string::npos, text.substr(close + 1, next - close - 1).find("QuenvaleReverb"));

  char const* const names[] = {"DryLevel", "WetLevel", "Rev_Type", "Decay", "Room_Size", "Diffusion", "Density",
                               "Attack", "Spread", "Predelay", "Hi_Ratio", "Mid_Ratio", "Lo_Ratio", "Cross_Lo-Mid",
                               "Cross_Mid-Hi", "Room_Width", "Modulation", "Echo_Int", "Echo_Size", "Lo_Cut",
                               "Hi_Cut", "Quality", "DryLevel_Enable", "WetLevel_Enable", "BitDepth", "kCrossDisp1",
                               "kCrossDisp2", "kLoCutOnOff", "kHiCutOnOff", "IsLocked"};
  std::size_t at = 0;
  for (char const* name : names) {
    // Each search begins at the last hit, so an element out of order is not found. The blank after
    // the name keeps "DryLevel" from matching "DryLevel_Enable".
    std::size_t const found = text.find(std::string("<") + name + " Value=\"", at);
    ASSERT_NE(std::string::npos, found) << name;
    at = found;
  }
  TiXmlDocument doc;
  ASSERT_TRUE(Parse(text, &doc));
  int version = 0;
  ASSERT_TRUE(ReadIntegerAttribute(PresetOf(doc), "PresetVersion", &version));
  // The reader switches both level enables on for versions up to 10101. A writer that gave such a
  // version would lose stored enables on the way back.
  EXPECT_GT(version, 10101);
  EXPECT_EQ(std::string("default"), PresetOf(doc)->FirstChildElement("PresetName")->GetText());
}

TEST(ChunkWriter, ProgramRoundTripKeepsEveryValueToSixDigitsAndTheNameByteForByte) {
  // Each name strains a different step: markup characters, outer blanks, line breaks, text that
  // looks like a character reference and must not turn into "A", bytes that are not valid UTF-8,
  // and no text at all.
  char const* const names[] = {"Hall <&> \"quoted\" 'x'", "  leading and trailing  ", "tab\tand\nnewline",
                               "literal &#x41; and &#x", "\xC3\xA4\xC3\xB6 umlauts", "bad \xFF\xFE utf-8", ""};
  for (char const* name : names) {
    auto written = UnusualProgram(0.f);
    written->SetPresetName(name);
    auto read = Program();
    // Without this name the empty case would prove little: a reader that skipped an empty name
    // must be seen to leave "before" behind.
    read->SetPresetName("before");
    TiXmlDocument doc;
    ASSERT_TRUE(Parse(BuildProgramChunk(*written), &doc)) << name;
    ASSERT_TRUE(ReadPresetElement(read.get(), PresetOf(doc), {}));
    EXPECT_EQ(std::string(name), read->GetPresetName());
    // Values are matched by tag. The text holds a limited number of digits, so they are compared
    // with a tolerance and not for equality.
    for (auto const& e : written->GetParameterMap())
      EXPECT_TRUE(SixDigits(e.second->GetData().ConvertToFloat(), read->GetData(e.first).ConvertToFloat()))
          << e.second->GetName();
  }
}

TEST(ChunkWriter, BankRoundTripKeepsTenProgramsInOrder) {
  std::vector<std::unique_ptr<CPreset>> bank;
  std::vector<CPreset const*> list;
  for (int i = 0; i < 10; ++i) {
    // The shifts run from 0 to 0.639, so no two programs share a Decay value and a swapped pair
    // would show up below.
    bank.push_back(UnusualProgram(0.071f * float(i)));
    bank.back()->SetPresetName("Program " + std::to_string(i));
    // The list only borrows the programs, so the bank must outlive the call that builds the chunk.
    // Growing the bank moves its pointers but not the programs they own.
    list.push_back(bank.back().get());
  }
  TiXmlDocument doc;
  ASSERT_TRUE(Parse(BuildBankChunk(list), &doc));
  TiXmlElement* b = doc.FirstChildElement("QuenvaleDocument")->FirstChildElement("QuenvaleReverb")->FirstChildElement("Bank");
  int count = 0;
  ASSERT_TRUE(ReadIntegerAttribute(b, "Count", &count));
  EXPECT_EQ(10, count);
  int i = 0;
  // The loop counts the elements that are really there, independently of the Count attribute, and
  // uses the same number to find the program each should match.
  for (TiXmlElement* e = b->FirstChildElement("Preset"); e; e = e->NextSiblingElement("Preset"), ++i) {
    auto read = Program();
    ReadPresetElement(read.get(), e, {});
    EXPECT_EQ("Program " + std::to_string(i), read->GetPresetName());
    EXPECT_TRUE(SixDigits(bank[i]->GetData(kDecay).ConvertToFloat(), read->GetData(kDecay).ConvertToFloat()));
  }
  EXPECT_EQ(10, i);
}

TEST(ChunkReader, ValuesAreReadAsNumbersOfTheParameterTypeAndClamped) {
  // A number the type can hold but the parameter cannot is clamped. Text that gives no number, or
  // one too large for the type, leaves the old value alone.
  enum Expect { kTheValue, kUnchanged, kTheMinimum };
  // The value column counts only for kTheValue. The minimum is taken from the program itself, so
  // the rows need not repeat it.
  struct Row {
    long tag;
    char const* element;
    char const* text;
    Expect expect;
    float value;
  } const rows[] = {
      {kRevType, "Rev_Type", "8", kTheValue, 8},         // "slap back"
      {kRevType, "Rev_Type", "15", kTheValue, 12},       // clamped to the last room type
      {kRevType, "Rev_Type", "3.7", kTheValue, 3},       // int parameters read the integer part
      {kDecay, "Decay", "100", kTheValue, 45.2f},        // clamped to the maximum
      {kDecay, "Decay", " 2.5", kTheValue, 2.5f},        // leading blanks skipped
      {kDecay, "Decay", "3abc", kTheValue, 3},           // reading stops at the first non-number
      {kDecay, "Decay", "-5", kTheMinimum, 0},
      {kDecay, "Decay", "nan", kUnchanged, 0},
      {kDecay, "Decay", "1e999", kUnchanged, 0},         // beyond float: no number
      {kDecay, "Decay", "", kUnchanged, 0},
      {kDecay, "Decay", "abc", kUnchanged, 0},
      {kQuality, "Quality", "99999999999", kUnchanged, 0},  // beyond int: no number
  };
  for (auto const& r : rows) {
    auto p = Program();
    // Taken before the read, because for kUnchanged the default value is the expected one.
    float const before = p->GetData(r.tag).ConvertToFloat();
    ReadInto(p.get(), std::string("<Preset><") + r.element + " Value=\"" + r.text + "\"/></Preset>");
    float const expected = r.expect == kTheValue ? r.value
                           : r.expect == kUnchanged ? before
                                                    : p->GetDataMin(r.tag).ConvertToFloat();
    EXPECT_FLOAT_EQ(expected, p->GetData(r.tag).ConvertToFloat()) << r.element << "=" << r.text;
  }
}

TEST(ChunkReader, MissingElementsAttributesAndNamesLeaveThingsAsTheyWere) {
  auto p = Program();
  p->SetData(kDecay, AutoType::MakeFloat(7.f));
  p->SetPresetName("kept");
  // An element without "Value", a text node named like a parameter, a name without a text child.
  ReadInto(p.get(), "<Preset><Decay Other=\"3\"/>Room_Size<PresetName><!--c--></PresetName></Preset>");
  EXPECT_FLOAT_EQ(7.f, p->GetData(kDecay).ConvertToFloat());
  // A comment is a child but not text, so the name stays. This differs from an element with no
  // child, which sets the empty name.
  EXPECT_EQ("kept", p->GetPresetName());
  // A "PresetName" without any child is the empty name.
  ReadInto(p.get(), "<Preset><PresetName></PresetName></Preset>");
  EXPECT_EQ("", p->GetPresetName());
  // Set again so that the self-closing form is seen to clear the name by itself.
  p->SetPresetName("kept");
  ReadInto(p.get(), "<Preset><PresetName/></Preset>");
  EXPECT_EQ("", p->GetPresetName());
  // Names hold at most 512 bytes.
  ReadInto(p.get(), "<Preset><PresetName>" + std::string(600, 'n') + "</PresetName></Preset>");
  // The longer name is cut to its first 512 bytes and is not refused.
  EXPECT_EQ(std::string(512, 'n'), p->GetPresetName());
}

TEST(ChunkReader, VersionRuleAndLoadChoices) {
  // Dry/wet levels 0.5 and 0.25, both enables off, 64-bit, in the file.
  std::string const body =
      "<DryLevel Value=\"0.5\"/><WetLevel Value=\"0.25\"/><DryLevel_Enable Value=\"0\"/>"
      "<WetLevel_Enable Value=\"0\"/><BitDepth Value=\"1\"/>";
  // The rule changes between 10101 and 10102. It applies only when a version is given, and
  // ignoring dry and wet switches it off too, or it would overwrite the enables that are to be
  // kept.
  struct Row {
    char const* version;  // attribute text, or null for none
    bool ignoreDryWet, ignoreBitDepth;
    float dry, wet;
    int dryOn, wetOn, bits;
  } const rows[] = {
      {nullptr, false, false, 0.5f, 0.25f, 0, 0, 1},   // no version: enables as stored
      {"10101", false, false, 0.5f, 0.25f, 1, 1, 1},   // old preset: enables reset
      {"10000", false, false, 0.5f, 0.25f, 1, 1, 1},
      {"10102", false, false, 0.5f, 0.25f, 0, 0, 1},
      {"10101", true, false, 0.8f, 0.9f, 1, 0, 1},     // kept values, version rule skipped
      {"10102", false, true, 0.5f, 0.25f, 0, 0, 0},    // bit depth kept
      {"10101", true, true, 0.8f, 0.9f, 1, 0, 0},
  };
  for (auto const& r : rows) {
    // The starting values differ from the file's so that each outcome can be told apart. The
    // enables end as 0 and 0 when loaded, 1 and 1 when reset, and 1 and 0 when kept.
    auto p = Program();
    p->SetData(kDryLevel, AutoType::MakeFloat(0.8f));
    p->SetData(kWetLevel, AutoType::MakeFloat(0.9f));
    p->SetData(kDryLevelEnable, AutoType::MakeInt(1));
    p->SetData(kWetLevelEnable, AutoType::MakeInt(0));
    p->SetData(kBitDepth, AutoType::MakeInt(0));
    std::string const open = r.version ? std::string("<Preset PresetVersion=\"") + r.version + "\">" : "<Preset>";
    // The two choices are given by position, dry and wet first and bit depth second, so the order
    // of the members of SPresetLoadChoices matters here.
    ReadInto(p.get(), open + body + "</Preset>", {r.ignoreDryWet, r.ignoreBitDepth});
    SCOPED_TRACE(std::string(r.version ? r.version : "none") + (r.ignoreDryWet ? " ignoreDryWet" : "") +
                 (r.ignoreBitDepth ? " ignoreBitDepth" : ""));
    EXPECT_FLOAT_EQ(r.dry, p->GetData(kDryLevel).ConvertToFloat());
    EXPECT_FLOAT_EQ(r.wet, p->GetData(kWetLevel).ConvertToFloat());
    EXPECT_EQ(r.dryOn, p->GetData(kDryLevelEnable).ConvertToInt());
    EXPECT_EQ(r.wetOn, p->GetData(kWetLevelEnable).ConvertToInt());
    EXPECT_EQ(r.bits, p->GetData(kBitDepth).ConvertToInt());
  }
}

TEST(ChunkParser, AcceptsTheMarkupOfRealDocuments) {
  // The fourth text has '>' inside an attribute value, a CDATA section and plain text, and a blank
  // before the '>' of its end tag. A check that took every '>' for the end of a tag would lose
  // count there.
  char const* const good[] = {
      "<QuenvaleDocument/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<QuenvaleDocument></QuenvaleDocument>",
      "<?xml version='1.0'?><QuenvaleDocument/>",
      "<!DOCTYPE QuenvaleDocument>\n<!-- saved by a host -->\n<QuenvaleDocument a=\"1\" b='x > y'>text &amp; "
      "<![CDATA[ <raw> ]]> more > text</QuenvaleDocument >",
      "  \n\t<QuenvaleDocument>\n</QuenvaleDocument>\n  ",
  };
  for (char const* text : good) {
    TiXmlDocument doc;
    EXPECT_TRUE(Parse(text, &doc)) << text;
  }
  // The chunk ends at its first NUL byte (a zero-filled tail reads as nothing).
  std::string withTail = std::string("<QuenvaleDocument/>") + std::string(20, '\0');
  TiXmlDocument doc;
  // The size passed includes the 20 zero bytes, so it is the parser's side that must stop at the
  // first of them.
  EXPECT_TRUE(Parse(withTail, &doc));
}

TEST(ChunkParser, RefusesWhatItCannotBoundOrWhatIsNoDocument) {
  // Sixteen nested elements are the deepest that pass. One more around them gives the refused
  // case, so the two texts differ in depth alone.
  std::string const deep16 = [] {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "<a>";
    for (int i = 0; i < 16; ++i) s += "</a>";
    return s;
  }();
  std::string deep17 = "<b>" + deep16 + "</b>";
  std::string veryDeep;
  // With one level of recursion for each tag, a text like this could use up the stack, so it has
  // to be turned away before such a parser sees it.
  for (int i = 0; i < 200000; ++i) veryDeep += "<a>";
  std::string manyNodes = "<r>";
  for (int i = 0; i < 9000; ++i) manyNodes += "<e/>";
  manyNodes += "</r>";
  std::string manyAttributes = "<r";
  // The names a0 to a16 all differ, so the text is not refused for a repeated attribute.
  for (int i = 0; i < 17; ++i) manyAttributes += " a" + std::to_string(i) + "=\"1\"";
  manyAttributes += "/>";
  // The blanks alone fill the bound, and the two tags take it 7 bytes over. The text is otherwise
  // well formed.
  std::string const tooBig = "<r>" + std::string(kMaxChunkSize, ' ') + "</r>";

  TiXmlDocument ok;
  EXPECT_TRUE(Parse(deep16, &ok));
  // The text is a std::string because the binary row holds a NUL byte, and its length of 6 is
  // given so that the bytes behind the NUL are kept.
  struct Row {
    char const* what;
    std::string text;
  } const rows[] = {
      {"empty", ""},
      {"no markup", "just some bytes"},
      {"binary", std::string("\x01\x02\xFF\xFE\x00\x10", 6)},
      {"byte-order mark", "\xEF\xBB\xBF<QuenvaleDocument/>"},
      {"unclosed", "<QuenvaleDocument><QuenvaleReverb>"},
      {"truncated tag", "<QuenvaleDocument><Quenv"},
      {"mismatched end", "<a><b></a></b>"},
      {"stray end", "</a>"},
      {"text outside", "<a/>trailing words"},
      {"unquoted value", "<a b=1/>"},
      {"no blank between attributes", "<a b=\"1\"c=\"2\"/>"},
      {"unclosed comment", "<a><!-- </a>"},
      {"declaration with a quote inside", "<?xml version=\"1.0 x='2'\"?><a/>"},
      {"declaration with blank inside a value", "<?xml version=\"a version=\" ?><a/>"},
      {"nesting 17", deep17},
      {"nesting 200000", veryDeep},
      {"9000 nodes", manyNodes},
      {"17 attributes", manyAttributes},
      {"over the size bound", tooBig},
  };
  for (auto const& r : rows) {
    // Each row gets a new document, so nothing from an earlier text can affect the next.
    TiXmlDocument doc;
    EXPECT_FALSE(Parse(r.text, &doc)) << r.what;
  }
  TiXmlDocument doc;
  // A null pointer must be refused even though the size says there are 10 bytes to read.
  EXPECT_FALSE(ParseChunk(nullptr, 10, &doc));
}
