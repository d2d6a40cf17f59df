/*
 * Runs the display policies on their own, without a parameter around them, in both directions: a
 * value to text through GetDisplay and text to a value through SetFromDisplay. A refused text must
 * return false and leave the output as it was, so the tests seed the output with a marker such as
 * -1 and look for it afterwards. The indexed tests also follow the reference count of a name list
 * that several policies share.
 */
#include "VstDisplay.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace Quenvale;

namespace {

TEST(DisplayStandard, FormatsWithItsDisplayFormat) {
  struct Case {
    const char* format;
    float value;
    const char* text;
  } const cases[] = {
      {"%3.3f", 1.8f, "1.800"}, {"%2.2f", 40, "40.00"}, {"%.0f", 0, "0"},
      {"%5.0f", 21, "   21"},   {"", 12, ""},          {"%3.0f%%", 50, " 50%"},
  };
  for (auto const& c : cases) {
    // GetDisplay works with the first format alone; the second one serves SetFromDisplay.
    CVstDisplayStandard<float> d(c.format, "%f");
    EXPECT_EQ(c.text, d.GetDisplay(c.value)) << c.format;
  }
  CVstDisplayStandard<int> i("%1d", "%i");
  EXPECT_EQ("7", i.GetDisplay(7));
}

TEST(DisplayStandard, ParsesWithItsScanFormat) {
  CVstDisplayStandard<float> d("%f", "%f");
  float out = -1;
  // The scan skips leading blanks and stops after the number, so a unit typed behind it does no
  // harm.
  EXPECT_TRUE(d.SetFromDisplay(" 12.5 ms", out));
  EXPECT_EQ(12.5f, out);
  out = -1;
  EXPECT_FALSE(d.SetFromDisplay("abc", out));
  EXPECT_EQ(-1, out);

  // With an empty scan format even a plain number is refused.
  CVstDisplayStandard<float> noScan("%f", "");
  EXPECT_FALSE(noScan.SetFromDisplay("12.5", out));
  EXPECT_EQ(-1, out);

  // With %i the prefix chooses the base, so 0x10 reads as 16; %d would stop at the x and read 0.
  CVstDisplayModule<int> hex("%1d", "%i");
  int i = 0;
  EXPECT_TRUE(hex.SetFromDisplay("0x10", i));
  EXPECT_EQ(16, i);
}

TEST(DisplayStandard, NonFiniteAndOutOfRangeTextNeverBecomeAValue) {
  CVstDisplayStandard<float> d("%f", "%f");
  // 1e999 is a well-formed number that overflows to infinity, so it is refused together with the
  // spelled-out forms.
  for (const char* text : {"nan", "NAN", "inf", "-infinity", "1e999"}) {
    float out = -1;
    EXPECT_FALSE(d.SetFromDisplay(text, out)) << text;
    EXPECT_EQ(-1, out);
  }
  CVstDisplayStandard<int> i("%d", "%i");
  int out = 0;
  // Integers differ from floats here: a number too large for an int is accepted and saturates at
  // the nearest limit.
  EXPECT_TRUE(i.SetFromDisplay("99999999999999", out));
  EXPECT_EQ(INT_MAX, out);
  EXPECT_TRUE(i.SetFromDisplay("-99999999999999", out));
  EXPECT_EQ(INT_MIN, out);
}

TEST(DisplayStandard, FormatsThatDoNotFitTheValueAreRefused) {
  // Only one conversion for the value's own type may be used: anything else
  // would read arguments that are not there or write past the value.
  CVstDisplayStandard<float> f("%s", "%lf");
  EXPECT_EQ("", f.GetDisplay(1));
  float fo = -1;
  EXPECT_FALSE(f.SetFromDisplay("1.5", fo));
  EXPECT_EQ(-1, fo);
  // Each format is tried as display and as scan format. %*f takes its width from a further
  // argument when printing but stores nothing when scanning, and %lf is refused even for display,
  // where printf would treat it like %f.
  for (const char* format : {"%f %f", "%*f", "%d", "%n", "%lf", "%Lf"}) {
    CVstDisplayStandard<float> bad(format, format);
    EXPECT_EQ("", bad.GetDisplay(2.5f)) << format;
    EXPECT_FALSE(bad.SetFromDisplay("2.5 2.5", fo)) << format;
  }
  // The length modifiers matter when scanning: %ld would store a long and %hhd a single byte,
  // neither of which matches an int.
  for (const char* format : {"%f", "%s", "%ld", "%hhd", "%x %d"}) {
    CVstDisplayStandard<int> bad(format, format);
    int io = -1;
    EXPECT_EQ("", bad.GetDisplay(3)) << format;
    EXPECT_FALSE(bad.SetFromDisplay("3 3", io)) << format;
    EXPECT_EQ(-1, io);
  }
}

TEST(DisplayStandard, FormatSettersKeepTwentyFourCharacters) {
  CVstDisplayStandard<float> d;
  // 5 characters of format and 25 of filler make 30, six more than the setters keep.
  std::string const thirty = "%3.3f" + std::string(25, 'z');
  d.SetDisplayFormat(thirty);
  d.SetScanFormat(thirty);
  EXPECT_EQ(thirty.substr(0, 24), d.GetDisplayFormat());
  EXPECT_EQ(thirty.substr(0, 24), d.GetScanFormat());
  // The constructor takes both formats whole; the limit belongs to the setters.
  CVstDisplayStandard<float> whole(thirty, thirty);
  EXPECT_EQ(thirty, whole.GetDisplayFormat());
}

TEST(DisplayStandard, TextsAreCutToSixtyFourCharactersAtACharacterBoundary) {
  std::string format(63, 'a');
  CVstDisplayStandard<float> d(format + "%.0f", "%f");
  // 63 letters and "12" make 65 characters, so the last digit is lost and "1" remains.
  EXPECT_EQ(format + "1", d.GetDisplay(12));
  // A two-byte sign straddling the limit is left out whole.
  CVstDisplayStandard<float> utf8(format + "\xC2\xB0%.0f", "%f");
  // The sign would fill bytes 64 and 65. Dropping it leaves 63 bytes, and the digits behind it go
  // as well.
  EXPECT_EQ(format, utf8.GetDisplay(12));
}

// Returning false tells the policy to ignore the text and fall back to its display format.
bool OffCallback(std::string& text, AutoType v) {
  if (v.ConvertToFloat() != 0) return false;
  text = "off";
  return true;
}

bool LongCallback(std::string& text, AutoType) {
  text = std::string(100, 'x');
  return true;
}

TEST(DisplayModule, CallbackTextReplacesTheFormat) {
  CVstDisplayModule<float> d("%3.0f", "%f");
  EXPECT_EQ(" 10", d.GetDisplay(10));
  d.m_DisplayCallback = OffCallback;
  EXPECT_EQ("off", d.GetDisplay(0));
  EXPECT_EQ(" 10", d.GetDisplay(10));
  d.m_DisplayCallback = LongCallback;
  EXPECT_EQ(std::string(100, 'x'), d.GetDisplay(1));  // not cut
  // The callback travels with a copy of the policy.
  CVstDisplayModule<float> copy(d);
  EXPECT_EQ(std::string(100, 'x'), copy.GetDisplay(1));
}

// The fixture owns the creator's reference to the list, so the count starts at 1 in each test. A
// test that gives this reference up itself must set container_ to null, or TearDown would release
// it a second time.
class IndexedDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"lo", "normal", "ultra"};
    container_ = new CIndexedStringContainer(names, 3);
  }
  void TearDown() override {
    if (container_) container_->Forget();
  }
  CIndexedStringContainer* container_ = nullptr;
};

TEST_F(IndexedDisplay, ShowsNamesAndNeverParses) {
  CVstDisplayIndexed<int> d("", "%i", container_);
  EXPECT_EQ("normal", d.GetDisplay(1));
  // An index past the end shows the last name, as a negative one shows the first.
  EXPECT_EQ("ultra", d.GetDisplay(5));
  EXPECT_EQ("lo", d.GetDisplay(-3));  // a negative index stays inside the list
  EXPECT_EQ("lo", d.GetDisplay(INT_MIN));
  int out = 9;
  EXPECT_FALSE(d.SetFromDisplay("1", out));
  // Even a text that is in the list is not turned back into its index.
  EXPECT_FALSE(d.SetFromDisplay("normal", out));
  EXPECT_EQ(9, out);

  CVstDisplayIndexed<int> none;
  EXPECT_EQ("No indexed Strings", none.GetDisplay(0));

  CIndexedStringContainer* dummy = new CIndexedStringContainer(nullptr, 0);
  CVstDisplayIndexed<int> withDummy("", "", dummy);
  // The policy holds its own reference by now, so the creator may let go at once and the list
  // lives on.
  dummy->Forget();
  for (int i : {-1, 0, 1, 7}) EXPECT_EQ("Dummy", withDummy.GetDisplay(i));
}

TEST_F(IndexedDisplay, CopiesShareOneCountedContainer) {
  EXPECT_EQ(1, container_->GetReferenceCount());
  {
    auto a = std::make_unique<CVstDisplayIndexed<int>>("", "", container_);
    EXPECT_EQ(2, container_->GetReferenceCount());
    // Setting the same list again must not count it twice, or the surplus reference would keep the
    // list alive forever.
    a->SetStringContainer(container_);  // held already: no change
    EXPECT_EQ(2, container_->GetReferenceCount());
    CVstDisplayIndexed<int> b(*a);
    CVstDisplayIndexed<int> c;
    c = b;
    // The alias makes the next line a self-assignment, which must leave the count alone and must
    // not drop the list.
    CVstDisplayIndexed<int>& self = c;
    c = self;
    // The fixture, a, b and c hold one reference each.
    EXPECT_EQ(4, container_->GetReferenceCount());
    a.reset();
    EXPECT_EQ(3, container_->GetReferenceCount());
    EXPECT_EQ("ultra", b.GetDisplay(2));
    // A null list releases the one held and brings back the text for a missing list.
    c.SetStringContainer(nullptr);
    EXPECT_EQ(2, container_->GetReferenceCount());
    EXPECT_EQ("No indexed Strings", c.GetDisplay(0));
  }
  EXPECT_EQ(1, container_->GetReferenceCount());
}

TEST_F(IndexedDisplay, TheLastReleaseDeletesTheContainer) {
  // Left to the sanitizers: the container goes exactly when the last holder
  // releases it, neither earlier nor twice.
  auto holder = std::make_unique<CVstDisplayIndexed<int>>("", "", container_);
  // From here on the holder has the only reference.
  container_->Forget();
  container_ = nullptr;
  EXPECT_EQ("normal", holder->GetDisplay(1));
  holder.reset();
}

// The text is 20 * log10(gain): 0.5 gives -6.02. The cut itself counts as silence, so a gain equal
// to it shows "-oo". For 0.9999 the result is about -0.0009, which rounds to zero and must appear
// without a minus sign.
TEST(DisplayLevel, ShowsDecibelsAndMinusInfinityAtTheLowerCut) {
  CVstDisplayLevel<float> d("%2.2f", "%f");
  d.SetLowerCutLinear(1.5848931e-5f);
  struct Case {
    float gain;
    const char* text;
  } const cases[] = {
      {1.0f, "0.00"},     {1.9952623f, "6.00"}, {0.5f, "-6.02"}, {0.9999f, "0.00"},
      {1.0001f, "0.00"},  {1.5848931e-5f, "-oo"}, {0, "-oo"},    {-1, "-oo"},
      {2e-5f, "-93.98"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.text, d.GetDisplay(c.gain)) << c.gain;
  // Without a cut a gain of 0 still shows "-oo", since its logarithm has no finite value.
  CVstDisplayLevel<float> noCut("%2.2f", "%f");
  EXPECT_EQ("-oo", noCut.GetDisplay(0));
  EXPECT_EQ("-93.98", noCut.GetDisplay(2e-5f));
}

// Parsing runs the other way, gain = 10^(dB / 20), so -6 gives about 0.501187. 1000 dB would be
// 10^50, more than a float can hold. The text "-oo" is shown by GetDisplay but not accepted here.
TEST(DisplayLevel, ParsesDecibelsIntoAGain) {
  CVstDisplayLevel<float> d("%2.2f", "%f");
  float out = -1;
  EXPECT_TRUE(d.SetFromDisplay("-6", out));
  EXPECT_NEAR(0.501187f, out, 1e-6f);
  EXPECT_TRUE(d.SetFromDisplay("0", out));
  EXPECT_EQ(1.0f, out);
  out = -1;
  EXPECT_FALSE(d.SetFromDisplay("-oo", out));
  EXPECT_FALSE(d.SetFromDisplay("1000", out));  // a gain beyond the float range
  EXPECT_FALSE(d.SetFromDisplay("nan", out));
  EXPECT_EQ(-1, out);
}

}  // namespace
