/*
 * Exercises CParameter as a whole, with different value types, display policies and scaling
 * policies plugged in. Input arrives as a typed value, a normalized position, a text or a stream,
 * and the tests check that it is converted to the parameter's own type, held within the bounds and
 * stored, with the replaced value kept as the previous one. Input that can't be used must change
 * neither of the two. The last tests cover clones and assignments, including policy state such as
 * an exponent or a shared name list.
 */
#include "CParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>

using namespace Quenvale;

namespace {

using FloatLinear = CParameter<float, CVstDisplayStandard, CVstScalingLinear<float>>;
using FloatModule = CParameter<float, CVstDisplayModule, CVstScalingLinear<float>>;
using IntLinear = CParameter<int, CVstDisplayStandard, CVstScalingLinear<float>>;
using IntInteger = CParameter<int, CVstDisplayStandard, CVstScalingLinearInteger<float>>;
using Level = CParameter<float, CVstDisplayLevel, CVstScalingSquare<float>>;
using Indexed = CParameter<int, CVstDisplayIndexed, CVstScalingLinearInteger<float>>;
using Pow = CParameter<float, CVstDisplayStandard, CVstScalingPow<float>>;

constexpr EParaAttrib kHost = kParaAttribHost;

// Gives a linear parameter from 0 to 1000 with default 0, shown without decimals, so that
// normalized 0.25 is simply 250.
FloatLinear Ms(float value = 100) {
  return FloatLinear(9, value, 0, 1000, 0, "Predelay", "ms", "%.0f", "%f", kHost);
}

TEST(Parameter, ConstructionOrdersBoundsAndClampsValueAndDefault) {
  // The arguments after the tag are value, minimum, maximum and default. The bounds 10 and 0 are
  // swapped into order first; only then can the default 20 be clamped to 10.
  FloatLinear p(1, 5, 10, 0, 20, "x", "", kHost);
  EXPECT_EQ(0, p.GetDataMin().ConvertToFloat());
  EXPECT_EQ(10, p.GetDataMax().ConvertToFloat());
  EXPECT_EQ(5, p.GetData().ConvertToFloat());
  EXPECT_EQ(10, p.GetDataDefault().ConvertToFloat());
  EXPECT_EQ(5, p.GetDataPrevious().ConvertToFloat());
  EXPECT_EQ(AutoType::kFloat, p.GetData().type);
  // The data type decides the type tag, although the scaling policy of this parameter computes in
  // float.
  IntLinear i(1, 5, 0, 10, 0, "x", "", kHost);
  EXPECT_EQ(AutoType::kInt, i.GetData().type);
  EXPECT_EQ(AutoType::kInt, i.GetDataMax().type);
  // A NaN starting value becomes the minimum.
  FloatLinear n(1, std::numeric_limits<float>::quiet_NaN(), 2, 4, 3, "x", "", kHost);
  EXPECT_EQ(2, n.GetData().ConvertToFloat());
}

TEST(Parameter, NameAndLabelAreCutOnlyAtConstruction) {
  std::string const name30(30, 'n'), label10(10, 'l');
  FloatLinear p(1, 0, 0, 1, 0, name30, label10, kHost);
  EXPECT_EQ(name30.substr(0, 24), p.GetName());
  EXPECT_EQ(label10.substr(0, 8), p.GetLabel());
  // The setters keep all 30 and 10 characters, where the constructor stops at 24 and 8.
  p.SetName(name30);
  p.SetLabel(label10);
  EXPECT_EQ(name30, p.GetName());
  EXPECT_EQ(label10, p.GetLabel());
  // A cut never splits a UTF-8 sequence: the degree sign at bytes 8-9 goes whole.
  FloatLinear u(1, 0, 0, 1, 0, std::string(23, 'n') + "\xC3\xA9", "abcdefg\xC2\xB0", kHost);
  // 23 letters and a two-byte character make 25 bytes. A plain cut at 24 would leave half a
  // character, so the text ends at 23; the label likewise ends at 7 instead of 8.
  EXPECT_EQ(std::string(23, 'n'), u.GetName());
  EXPECT_EQ("abcdefg", u.GetLabel());
  FloatLinear degree(1, 0, 0, 1, 0, "Room Width", "\xC2\xB0", kHost);
  EXPECT_EQ("\xC2\xB0", degree.GetLabel());
}

TEST(Parameter, SetDataClampsAndKeepsThePreviousValue) {
  FloatLinear p = Ms(100);
  p.SetData(AutoType::MakeFloat(5000));
  EXPECT_EQ(1000, p.GetData().ConvertToFloat());
  // The previous value is the one that was replaced, not the 5000 that was asked for.
  EXPECT_EQ(100, p.GetDataPrevious().ConvertToFloat());
  IntLinear i(1, 0, 0, 10, 0, "x", "", kHost);
  // Conversion to int drops the fraction and does not round.
  i.SetData(AutoType::MakeFloat(2.7f));
  EXPECT_EQ(2, i.GetData().ConvertToInt());
  i.SetData(AutoType::MakeDouble(1e12));  // saturates, then clamps
  EXPECT_EQ(10, i.GetData().ConvertToInt());
}

TEST(Parameter, NonFiniteInputIsNeverStored) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  FloatLinear p = Ms(100);
  // This makes value and previous differ, 300 and 100. A bad input that was stored, or only moved
  // the value into previous, would show up below.
  p.SetData(AutoType::MakeFloat(300));
  for (AutoType v : {AutoType::MakeFloat(nan), AutoType::MakeFloat(inf), AutoType::MakeDouble(-HUGE_VAL)})
    p.SetData(v);
  p.SetNormalized(nan);
  p.SetNormalized(inf);
  EXPECT_FALSE(p.SetFromDisplay("nan"));
  EXPECT_FALSE(p.SetFromDisplay("inf"));
  // The setters for bounds and default do not clamp, but they too ignore input that is not finite.
  p.SetDataMax(AutoType::MakeFloat(nan));
  p.SetDataDefault(AutoType::MakeFloat(inf));
  EXPECT_EQ(300, p.GetData().ConvertToFloat());
  EXPECT_EQ(100, p.GetDataPrevious().ConvertToFloat());
  EXPECT_EQ(1000, p.GetDataMax().ConvertToFloat());
  EXPECT_EQ(0, p.GetDataDefault().ConvertToFloat());
  IntLinear i(1, 4, 0, 10, 0, "x", "", kHost);
  i.SetData(AutoType::MakeFloat(nan));
  EXPECT_EQ(4, i.GetData().ConvertToInt());
  // A power law fed far beyond 1 overflows; the value stays.
  Pow pw(3, 1.8f, 0.2f, 45.2f, 1.8f, "Decay", "s", kHost);
  // GetScalingPolicy gives access to the parameter's own policy, so the exponent takes effect at
  // once.
  pw.GetScalingPolicy().m_Exponent = 3;
  // This policy does not limit the position to 1, and the cube of 1e30 is beyond the float range.
  pw.SetNormalized(1e30f);
  EXPECT_EQ(1.8f, pw.GetData().ConvertToFloat());
}

TEST(Parameter, SetNormalizedThroughTheScalingPolicy) {
  struct Case {
    float normalized;
    int expected;
  };
  // Plain linear scaling leaves the rounding to the int conversion, which truncates: 0.7 becomes
  // 0, and only the full 1.0 reaches 1.
  IntLinear flag(39, 0, 0, 1, 0, "kLoCutOnOff", "", kHost);
  for (Case c : {Case{0.7f, 0}, Case{1.0f, 1}, Case{0.0f, 0}}) {
    flag.SetNormalized(c.normalized);
    EXPECT_EQ(c.expected, flag.GetData().ConvertToInt()) << c.normalized;
  }
  // The integer policy rounds before the conversion: 0.54 * 12 = 6.48 gives 6, and 0.55 * 12 = 6.6
  // gives 7. Positions outside 0 to 1 end at the bounds.
  IntInteger type(2, 0, 0, 12, 0, "Rev Type", "", kHost);
  for (Case c : {Case{0.5f, 6}, Case{0.54f, 6}, Case{0.55f, 7}, Case{2.0f, 12}, Case{-1.0f, 0}}) {
    type.SetNormalized(c.normalized);
    EXPECT_EQ(c.expected, type.GetData().ConvertToInt()) << c.normalized;
  }
  FloatLinear p = Ms(100);
  p.SetNormalized(0.25f);
  EXPECT_EQ(250, p.GetData().ConvertToFloat());
  EXPECT_EQ(100, p.GetDataPrevious().ConvertToFloat());
  EXPECT_EQ(0.25f, p.GetNormalized());
  // The linear policy alone would return 5 for 5000, but the parameter keeps the result within its
  // range. The argument is only converted; the last check shows that the stored value stays.
  EXPECT_EQ(1.0f, p.GetNormalizedFromData(AutoType::MakeFloat(5000)));
  EXPECT_EQ(0.5f, p.GetNormalizedFromData(AutoType::MakeInt(500)));
  EXPECT_EQ(250, p.GetData().ConvertToFloat());
}

// GetDataFromDisplay only parses. On success it replaces the output's type as well as its number,
// so the int passed in comes back as a float. On failure or with a null output nothing is written.
TEST(Parameter, TextEntryParsesWithTheDisplayPolicy) {
  FloatLinear p = Ms(100);
  AutoType out = AutoType::MakeInt(0);
  EXPECT_TRUE(p.GetDataFromDisplay("5000", &out));
  EXPECT_EQ(AutoType::kFloat, out.type);
  EXPECT_EQ(5000, out.value.f);  // not clamped
  EXPECT_EQ(100, p.GetData().ConvertToFloat());
  EXPECT_FALSE(p.GetDataFromDisplay("5000", nullptr));
  out = AutoType::MakeInt(3);
  EXPECT_FALSE(p.GetDataFromDisplay("abc", &out));
  EXPECT_EQ(AutoType::kInt, out.type);
  EXPECT_EQ(3, out.value.i);

  // SetFromDisplay parses the same text but stores it like any other value, so 5000 ends at the
  // maximum.
  EXPECT_TRUE(p.SetFromDisplay("5000"));
  EXPECT_EQ(1000, p.GetData().ConvertToFloat());
  EXPECT_EQ(100, p.GetDataPrevious().ConvertToFloat());
  EXPECT_FALSE(p.SetFromDisplay("abc"));
  EXPECT_EQ(1000, p.GetData().ConvertToFloat());
  EXPECT_EQ("1000", p.GetDisplay());
  EXPECT_EQ("250", p.GetDisplayFromData(AutoType::MakeFloat(250)));
  EXPECT_EQ("5000", p.GetDisplayFromData(AutoType::MakeFloat(5000)));  // not clamped
}

bool Off(std::string& text, AutoType) {
  text = "off";
  return true;
}

TEST(Parameter, DisplayAndLabelDropsTheUnitOnlyAfterOff) {
  FloatModule p(16, 0, 0, 100, 20, "Modulation", "%", "%3.0f", "%f", kHost);
  // The unit follows a zero formatted in the normal way; it is the text "off" below that stands
  // alone.
  EXPECT_EQ("  0 %", p.GetDisplayAndLabel(" "));
  p.GetDisplayPolicy().m_DisplayCallback = Off;
  EXPECT_EQ("off", p.GetDisplayAndLabel(" "));

  // The starting value 0 is clamped up to the minimum, which equals the lower cut set on the next
  // line, hence "-oo". Unlike "off", this text keeps its unit.
  Level l(0, 0, 1.5848931e-5f, 1.9952623f, 1, "DryLevel", "dB", "%2.2f", "%f", kHost);
  l.GetDisplayPolicy().SetLowerCutLinear(1.5848931e-5f);
  EXPECT_EQ("-oo", l.GetDisplay());
  EXPECT_EQ("-oo dB", l.GetDisplayAndLabel(" "));

  // 60 characters of display, a blank and a label: the first 64 characters,
  // the two-byte degree sign left out whole when it straddles the limit.
  std::string const sixty(60, '1');
  FloatLinear longText(1, 0, 0, 1, 0, "x", "abcdefgh", sixty + "%.0f", "%f", kHost);
  // The format adds a digit to the 60, so with the blank 62 characters are used and two of the
  // label's eight still fit.
  EXPECT_EQ(sixty + "0 ab", longText.GetDisplayAndLabel(" "));
  FloatLinear degree(1, 0, 0, 1, 0, "x", "\xC2\xB0", std::string(61, '1') + "%.0f", "%f", kHost);
  // Here display and blank take 63 bytes, and the sign would need bytes 64 and 65. The blank stays
  // at the end.
  EXPECT_EQ(std::string(61, '1') + "0 ", degree.GetDisplayAndLabel(" "));
}

TEST(Parameter, StreamsItsValue) {
  FloatLinear p = Ms(100);
  std::istringstream abc("abc");
  // A failed read leaves the previous value alone too.
  p.get(abc);
  EXPECT_EQ(100, p.GetData().ConvertToFloat());
  EXPECT_EQ(100, p.GetDataPrevious().ConvertToFloat());
  std::istringstream f(" 12.5");
  p.get(f);
  EXPECT_EQ(12.5f, p.GetData().ConvertToFloat());
  std::istringstream big("5000");
  p.get(big);
  EXPECT_EQ(1000, p.GetData().ConvertToFloat());
  IntLinear i(1, 0, 0, 100, 0, "x", "", kHost);
  std::istringstream half("12.5");
  // An int parameter ends up with 12 from "12.5".
  i.get(half);
  EXPECT_EQ(12, i.GetData().ConvertToInt());

  std::ostringstream os;
  FloatLinear r(10, 0.6f, 0, 5, 1, "Hi Ratio", "x", kHost);
  // put returns the stream, so output can be chained, and writes the number without the label "x".
  r.put(os) << ' ';
  i.put(os);
  EXPECT_EQ("0.6 12", os.str());
}

TEST(Parameter, BoundSettersDoNotClamp) {
  FloatLinear p = Ms(800);
  p.SetDataMax(AutoType::MakeFloat(500));
  // Lowering the maximum does not touch the stored value, which may lie outside the bounds until
  // the next SetData.
  EXPECT_EQ(800, p.GetData().ConvertToFloat());
  p.SetDataMin(AutoType::MakeFloat(900));  // bounds not reordered
  EXPECT_EQ(900, p.GetDataMin().ConvertToFloat());
  // The minimum has to go back below the maximum before clamping has a proper range again. Setting
  // the same 800 then yields 500.
  p.SetDataMin(AutoType::MakeFloat(0));
  p.SetData(AutoType::MakeFloat(800));
  EXPECT_EQ(500, p.GetData().ConvertToFloat());
  p.SetDataPrevious(AutoType::MakeFloat(7));
  EXPECT_EQ(7, p.GetDataPrevious().ConvertToFloat());
  p.SetDataDefault(AutoType::MakeInt(5000));
  // The default may even lie beyond the maximum, unlike at construction.
  EXPECT_EQ(5000, p.GetDataDefault().ConvertToFloat());
}

// The prototype differs from its starting state in exponent, value and previous value, so a copy
// rebuilt from constructor arguments alone would be noticed.
TEST(Parameter, ClonesAndCopiesAreExact) {
  Pow proto(3, 1.8f, 0.2f, 45.2f, 1.8f, "Decay", "s", "%3.3f", "%f", kHost);
  proto.GetScalingPolicy().m_Exponent = 3;
  proto.SetData(AutoType::MakeFloat(2));
  std::unique_ptr<IParameter> c(proto.Clone());
  EXPECT_EQ(2, c->GetData().ConvertToFloat());
  EXPECT_EQ(1.8f, c->GetDataPrevious().ConvertToFloat());
  EXPECT_EQ(1.8f, c->GetDataDefault().ConvertToFloat());
  EXPECT_EQ(proto.GetNormalized(), c->GetNormalized());
  EXPECT_EQ("2.000", c->GetDisplay());
  EXPECT_EQ(3, c->GetTag());

  // This form of Clone copies the prototype and then replaces tag, value, name and attribute. The
  // new value passes through clamping, so 100 becomes 45.2.
  std::unique_ptr<IParameter> named(proto.Clone(40, AutoType::MakeFloat(100), std::string(30, 'd'),
                                                kParaAttribInternal));
  EXPECT_EQ(40, named->GetTag());
  EXPECT_EQ(45.2f, named->GetData().ConvertToFloat());  // clamped
  EXPECT_EQ(2, named->GetDataPrevious().ConvertToFloat());  // the prototype's value
  EXPECT_EQ(std::string(30, 'd'), named->GetName());  // renames keep the whole text
  EXPECT_EQ(kParaAttribInternal, named->GetAttribute());
  // With the copied exponent 3 this gives 0.2 + 0.125 * 45 = 5.825; the policy's default of 2
  // would give 11.45.
  named->SetNormalized(0.5f);
  EXPECT_NEAR(5.825f, named->GetData().ConvertToFloat(), 1e-5f);  // exponent copied

  Pow assigned(0, 0, 0, 1, 0, "", "", kHost);
  // Assignment replaces everything, including the range of 0 to 1 and both policies.
  assigned = proto;
  Pow& self = assigned;
  assigned = self;
  EXPECT_EQ("2.000", assigned.GetDisplay());
  EXPECT_EQ("Decay", assigned.GetName());
  EXPECT_EQ(3.0f, assigned.GetScalingPolicy().m_Exponent);
  // Source and target are the same policy here, and its format must survive.
  assigned.CopyDisplayPolicyFrom(assigned.GetDisplayPolicy());
  EXPECT_EQ("%3.3f", assigned.GetDisplayPolicy().GetDisplayFormat());
}

TEST(Parameter, IndexedCopiesShareTheirNameListUntilTheLastGoes) {
  const char* names[] = {"lo", "normal", "ultra"};
  auto* list = new CIndexedStringContainer(names, 3);
  list->Retain();  // the test's own reference, to watch the count
  {
    Indexed proto(21, 1, 0, 2, 1, "Quality", "", kHost);
    // The temporary policy drops its reference at the end of the statement, so the parameter must
    // have taken one of its own.
    proto.CopyDisplayPolicyFrom(CVstDisplayIndexed<int>("", "", list));
    list->Forget();  // the creator's reference
    // One reference belongs to the test and one to the prototype; each of the two clones below
    // adds one.
    EXPECT_EQ(2, list->GetReferenceCount());
    auto a = std::unique_ptr<IParameter>(proto.Clone(21, AutoType::MakeInt(2), "Quality", kHost));
    auto b = std::unique_ptr<IParameter>(a->Clone());
    EXPECT_EQ(4, list->GetReferenceCount());
    a.reset();
    // The second clone was made from the first, yet it does not depend on it for the names.
    EXPECT_EQ("ultra", b->GetDisplay());
    EXPECT_EQ(3, list->GetReferenceCount());
  }
  EXPECT_EQ(1, list->GetReferenceCount());
  list->Forget();
}

}  // namespace
