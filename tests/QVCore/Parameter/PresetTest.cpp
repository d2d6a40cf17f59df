/*
 * Tests a preset, which owns parameters sorted by tag, and the container that owns presets.
 * Parameters and presets are handed over as raw pointers, and from then on the receiver deletes
 * them. To watch this, the parameters used here count their live instances, and the fixture
 * expects that count to be zero after each test. Other tests cover lookups with unknown tags or
 * indexes, the handling of duplicates and the independence of copies.
 */
#include "CPreset.h"
#include "CPresetContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "CParameter.h"

using namespace Quenvale;

namespace {

using FloatParam = CParameter<float, CVstDisplayStandard, CVstScalingLinear<float>>;

// A parameter that counts its live instances, to see every delete.
class Counted : public FloatParam {
 public:
  Counted(long tag, float value, EParaAttrib attribute)
      : FloatParam(tag, value, 0, 1000, 0, "P" + std::to_string(tag), "ms", "%.0f", "%f", attribute) {
    ++live;
  }
  // Copies have to be counted as well, because the destructor counts down for them too.
  Counted(Counted const& other) : FloatParam(other) { ++live; }
  ~Counted() override { --live; }
  // Without this override a clone would not be a Counted, and its deletion would go unseen.
  IParameter* Clone() const override { return new Counted(*this); }
  static int live;
};
int Counted::live = 0;

class Programs : public ::testing::Test {
 protected:
  // The objects in a test's body are gone before TearDown runs, so anything still alive here has
  // leaked; a negative count would mean a double delete.
  void TearDown() override { EXPECT_EQ(0, Counted::live); }

  // Adds five parameters with tags out of order and every mix of the host and internal flags,
  // including both and none. The preset owns them, and the caller owns the preset.
  static std::unique_ptr<CPreset> Make(std::string const& name = "p") {
    auto p = std::make_unique<CPreset>(name);
    p->AddParameter(new Counted(41, 1, kParaAttribInternal));
    p->AddParameter(new Counted(3, 300, kParaAttribHost));
    p->AddParameter(new Counted(0, 100, kParaAttribHost));
    p->AddParameter(new Counted(7, 700, static_cast<EParaAttrib>(kParaAttribHost | kParaAttribInternal)));
    p->AddParameter(new Counted(8, 800, kParaAttribNone));
    return p;
  }
};

TEST_F(Programs, CountsFlagsAndWalksTagsInAscendingOrder) {
  auto p = Make();
  // Tags 0, 3 and 7 carry the host flag, 7 and 41 the internal one. Tag 7 counts in both totals
  // and tag 8 in neither.
  EXPECT_EQ(3, p->GetNumHostParameters());
  EXPECT_EQ(2, p->GetNumInternalParameters());
  std::vector<long> tags;
  for (auto const& e : p->GetParameterMap()) tags.push_back(e.first);
  EXPECT_EQ((std::vector<long>{0, 3, 7, 8, 41}), tags);
}

TEST_F(Programs, AMissingTagGivesTheNeutralResultAndChangesNothing) {
  auto p = Make();
  long const t = 30;
  // The type is checked too: a missing tag gives an int zero although the parameters hold floats.
  auto expectIntZero = [](AutoType a) {
    EXPECT_EQ(AutoType::kInt, a.type);
    EXPECT_EQ(0, a.value.i);
  };
  expectIntZero(p->GetData(t));
  expectIntZero(p->GetDataMin(t));
  expectIntZero(p->GetDataMax(t));
  expectIntZero(p->GetDataDefault(t));
  p->SetData(t, AutoType::MakeFloat(5));
  p->SetNormalized(t, 0.5f);
  EXPECT_FALSE(p->SetFromDisplay(t, "5"));
  EXPECT_EQ(0.0f, p->GetNormalized(t));
  EXPECT_EQ(0.0f, p->GetNormalizedFromData(t, AutoType::MakeFloat(5)));
  EXPECT_EQ("", p->GetName(t));
  EXPECT_EQ("", p->GetLabel(t));
  EXPECT_EQ("", p->GetDisplay(t));
  EXPECT_EQ("", p->GetDisplayAndLabel(t, " "));
  EXPECT_EQ("", p->GetDisplayFromData(t, AutoType::MakeFloat(5)));
  AutoType out = AutoType::MakeInt(9);
  EXPECT_FALSE(p->GetDataFromDisplay(t, "5", &out));
  EXPECT_EQ(9, out.value.i);
  // None of the calls above may have created an entry, as a lookup with the map's operator[]
  // would.
  EXPECT_EQ(5u, p->GetParameterMap().size());
  // GetParameter is the exception to the neutral results: with no object to return it throws, and
  // the message names the method.
  try {
    p->GetParameter(t);
    ADD_FAILURE() << "no exception";
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ("Out of Range in \"CPreset::GetParameter\"", e.what());
  }
  CPreset const& cp = *p;
  EXPECT_THROW(cp.GetParameter(-1), std::out_of_range);
}

TEST_F(Programs, ForwardsAKnownTag) {
  auto p = Make();
  p->SetNormalized(3, 0.5f);
  // The range is 0 to 1000, so half of it is 500.
  EXPECT_EQ(500, p->GetData(3).ConvertToFloat());
  EXPECT_EQ("500", p->GetDisplay(3));
  EXPECT_EQ("500 ms", p->GetDisplayAndLabel(3, " "));
  EXPECT_TRUE(p->SetFromDisplay(3, "250"));
  EXPECT_EQ(0.25f, p->GetNormalized(3));
  EXPECT_EQ("P3", p->GetName(3));
  EXPECT_EQ(p->GetParameter(3), p->GetParameterMap().at(3));
}

TEST_F(Programs, ASecondParameterUnderATagIsDisposedOf) {
  auto p = Make();
  IParameter* first = p->GetParameter(3);
  // The preset deletes the newcomer and keeps the first one, so neither the flag count nor the
  // live count grows.
  p->AddParameter(new Counted(3, 999, kParaAttribHost));
  EXPECT_EQ(first, p->GetParameter(3));
  EXPECT_EQ(300, p->GetData(3).ConvertToFloat());
  EXPECT_EQ(3, p->GetNumHostParameters());
  EXPECT_EQ(5, Counted::live);
  // The very parameter held, added again, stays alive.
  p->AddParameter(first);
  // Disposing of it as a duplicate would leave the map with a pointer to a deleted object.
  EXPECT_EQ(300, p->GetData(3).ConvertToFloat());
  p->AddParameter(nullptr);
  EXPECT_EQ(5, Counted::live);
}

TEST_F(Programs, CopiesAreDeepAndIndependent) {
  auto p = Make("original");
  p->SetData(3, AutoType::MakeFloat(333));
  CPreset copy(*p);
  EXPECT_EQ("original", copy.GetPresetName());
  EXPECT_EQ(3, copy.GetNumHostParameters());
  EXPECT_EQ(2, copy.GetNumInternalParameters());
  for (auto const& e : p->GetParameterMap()) {
    IParameter const* c = copy.GetParameter(e.first);
    // Different addresses prove that each parameter was cloned; shared pointers would be deleted
    // twice.
    EXPECT_NE(e.second, c);
    EXPECT_EQ(e.second->GetData().ConvertToFloat(), c->GetData().ConvertToFloat());
    EXPECT_EQ(e.second->GetDataPrevious().ConvertToFloat(), c->GetDataPrevious().ConvertToFloat());
    EXPECT_EQ(e.second->GetDataMax().ConvertToFloat(), c->GetDataMax().ConvertToFloat());
    EXPECT_EQ(e.second->GetDataDefault().ConvertToFloat(), c->GetDataDefault().ConvertToFloat());
  }
  copy.SetData(3, AutoType::MakeFloat(1));
  EXPECT_EQ(333, p->GetData(3).ConvertToFloat());

  CPreset assigned("other");
  assigned.AddParameter(new Counted(99, 1, kParaAttribHost));
  assigned = *p;
  EXPECT_EQ(5u, assigned.GetParameterMap().size());
  // Assignment removes what the target held before, and the live count at the end shows that it
  // was deleted.
  EXPECT_EQ("", assigned.GetName(99));
  EXPECT_EQ("original", assigned.GetPresetName());

  CPreset& self = assigned;
  // Self-assignment must not delete the parameters it is about to copy, so even the object's
  // address stays the same.
  IParameter* held = assigned.GetParameter(3);
  assigned = self;
  EXPECT_EQ(held, assigned.GetParameter(3));
  EXPECT_EQ(333, assigned.GetData(3).ConvertToFloat());

  // Clone gives ownership to the caller and uses the new name in place of the copied one.
  std::unique_ptr<CPreset> clone(p->Clone("renamed"));
  EXPECT_EQ("renamed", clone->GetPresetName());
  EXPECT_EQ(333, clone->GetData(3).ConvertToFloat());
}

TEST_F(Programs, NamesHoldFiveHundredTwelveCharacters) {
  std::string const long600(600, 'a');
  CPreset p(long600);
  EXPECT_EQ(512u, p.GetPresetName().size());
  p.SetPresetName(long600);
  EXPECT_EQ(512u, p.GetPresetName().size());
  std::unique_ptr<CPreset> c(p.Clone(long600));
  EXPECT_EQ(512u, c->GetPresetName().size());
  // 511 letters and a two-byte character make 513 bytes, so the character is left out whole.
  p.SetPresetName(std::string(511, 'a') + "\xC3\xA9");
  EXPECT_EQ(std::string(511, 'a'), p.GetPresetName());
}

TEST_F(Programs, TheListChecksEveryIndex) {
  CPresetContainer list;
  EXPECT_THROW(list.GetPreset(0), std::out_of_range);
  // release() gives up the local ownership, since the container deletes its presets itself.
  for (int i = 0; i < 10; ++i) list.AddPreset(Make("p" + std::to_string(i)).release());
  EXPECT_EQ(10, list.GetNumPresets());
  EXPECT_EQ("p9", list.GetPreset(9)->GetPresetName());
  // 10 is the first index past the end. Where long has 64 bits, 1L << 40 would turn into the valid
  // index 0 if it were narrowed to 32 bits before the check.
  for (long bad : {-1L, 10L, -2147483648L, 1L << 40}) {
    EXPECT_THROW(list.GetPreset(bad), std::out_of_range) << bad;
    EXPECT_THROW(list.SetPreset(bad, *Make()), std::out_of_range) << bad;
  }
  EXPECT_EQ(10, list.GetNumPresets());

  auto source = Make("source");
  source->SetData(3, AutoType::MakeFloat(42));
  CPreset* three = list.GetPreset(3);
  // SetPreset copies into the preset already in the list, so pointers obtained earlier stay valid
  // and see the new content. The source remains with the caller.
  list.SetPreset(3, *source);
  EXPECT_EQ(three, list.GetPreset(3));
  EXPECT_EQ("source", three->GetPresetName());
  EXPECT_EQ(42, three->GetData(3).ConvertToFloat());
  source->SetData(3, AutoType::MakeFloat(7));
  source->SetPresetName("changed");
  EXPECT_EQ(42, three->GetData(3).ConvertToFloat());
  EXPECT_EQ("source", three->GetPresetName());

  // Held twice, the preset would be deleted twice with the list.
  list.AddPreset(three);  // held already: not added twice
  EXPECT_EQ(10, list.GetNumPresets());
  EXPECT_EQ(55, Counted::live);  // 10 programs and the source
}

TEST_F(Programs, DestroyingTheListDeletesEveryProgramOnce) {
  {
    CPresetContainer list;
    for (int i = 0; i < 3; ++i) list.AddPreset(Make().release());
    EXPECT_EQ(15, Counted::live);
  }
  EXPECT_EQ(0, Counted::live);
  CPresetContainer list;
  list.AddPreset(Make().release());
  // DeleteMembers also empties the list, so the destructor finds nothing left to delete.
  list.DeleteMembers();
  EXPECT_EQ(0, list.GetNumPresets());
  EXPECT_EQ(0, Counted::live);
}

}  // namespace
