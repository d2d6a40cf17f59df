/*
 * Builds the starting programs in code. A set of typed prototypes holds the ranges, scaling, units
 * and display callbacks, and each row of the default program is a clone of one of them with its
 * own tag, start value, name and attribute. BuildPrograms makes that default once, clones it into
 * the program list and returns a copy of the first entry as the edit buffer. A prototype must be
 * fully set up before its rows are added, because later changes to it do not reach the clones.
 */
#include "ParameterTable.h"

#include "DisplayModuleFunctions.h"

namespace Quenvale {

// These lines match the parameter aliases in the header one for one; a change to an alias's
// policies needs the same change here.
template class CParameter<float, CVstDisplayLevel, CVstScalingSquare<float>>;
template class CParameter<int, CVstDisplayIndexed, CVstScalingLinearInteger<float>>;
template class CParameter<float, CVstDisplayStandard, CVstScalingPow<float>>;
template class CParameter<float, CVstDisplayModule, CVstScalingLinear<float>>;
template class CParameter<float, CVstDisplayModule, CVstScalingSquare<float>>;
template class CParameter<float, CVstDisplayStandard, CVstScaling_NRV_Ratio<float>>;
template class CParameter<int, CVstDisplayModule, CVstScalingLinearInteger<float>>;
template class CParameter<int, CVstDisplayStandard, CVstScalingLinear<float>>;

namespace NRV_Reverb {

char const* const kInitProgramName = "Init Programm";

namespace {

using namespace DisplayModuleFunctions;

constexpr EParaAttrib kHost = kParaAttribHost;
constexpr EParaAttrib kInternal = kParaAttribInternal;

// The degree sign, UTF-8.
char const* const kDegreeLabel = "\xC2\xB0";

// The name list's creator reference is released when the holder goes, after
// the prototypes' displays have taken theirs.
struct NameList {
  NameList(char const* const* names, long count)
      : container(new CIndexedStringContainer(names, count)) {}
  ~NameList() { container->Forget(); }
  // A copy would hold the same pointer, and its destructor would release the one creator reference
  // a second time.
  NameList(NameList const&) = delete;
  NameList& operator=(NameList const&) = delete;
  CIndexedStringContainer* container;
};

// The C++ type of the value picks the stored type: an int literal stays an int, the double
// literals become float. A float row must therefore be written 10.0, not 10. Tag, name and
// attribute come from the call, so the level prototype made with tag 0 also serves WetLevel with
// tag 1.
template <typename P, typename V>
void Add(CPreset& program, P const& prototype, long tag, V value, char const* name,
         EParaAttrib attribute) {
  AutoType v;
  if constexpr (std::is_same_v<V, int>)
    v = AutoType::MakeInt(value);
  else
    v = AutoType::MakeFloat(static_cast<float>(value));
  program.AddParameter(prototype.Clone(tag, v, name, attribute));
}

}  // namespace

std::unique_ptr<CPreset> CreateDefaultProgram() {
  // Locals are destroyed in reverse order, so the name lists, declared first, go after the
  // displays and prototypes that use them. The returned program outlives them all.
  NameList revTypes(g_ReverbTypeNames, kNumRevTypes);
  NameList qualities(g_QualityNames, kNumQualities);
  CVstDisplayIndexed<int> revTypeDisplay("", "", revTypes.container);
  CVstDisplayIndexed<int> qualityDisplay("", "", qualities.container);

  // Prototypes, one per row kind.
  CLevelParameter level(0, 1.0f, kLevelLowerCut, 1.9952623f, 1.0f, "DryLevel", "dB", "%2.2f", "%f", kHost);
  // The cut is given as a linear gain, not in decibels. With 20 * log10(gain) the range of
  // 1.5848931e-5 to 1.9952623 is -96 to +6 dB.
  level.GetDisplayPolicy().SetLowerCutLinear(kLevelLowerCut);

  // The maximum is the last index, one less than the count: 12 for 13 room types, 2 for 3
  // qualities. A new name needs the array, the count constant and this maximum changed together.
  CIndexedParameter revType(2, 0, 0, 12, 0, "Rev Type", "", kHost);
  revType.CopyDisplayPolicyFrom(revTypeDisplay);
  CIndexedParameter quality(21, 1, 0, 2, 1, "Quality", "", kHost);
  quality.CopyDisplayPolicyFrom(qualityDisplay);

  // After the tag come value, minimum, maximum and default: Decay starts at 1.8 s in a range of
  // 0.2 to 45.2 s. The exponent is no constructor argument, so it is set on the prototype before
  // the row is cloned.
  CPowParameter decay(3, 1.8f, 0.2f, 45.2f, 1.8f, "Decay", "s", "%3.3f", "%f", kHost);
  decay.GetScalingPolicy().m_Exponent = 3.0f;
  CPowParameter roomSize(4, 40.0f, 2.0f, 62.0f, 40.0f, "Room Size", "mtr", "%2.2f", "%f", kHost);
  roomSize.GetScalingPolicy().m_Exponent = 0.75f;

  CLinearModuleParameter percent(5, 70.0f, 0.0f, 100.0f, 70.0f, "Diffusion", "%", "%3.0f", "%f", kHost);
  // The copy shares the range, unit and format of percent and changes only the default. Its
  // current value is still 70 here; the 80 that Density starts with comes from its Add row.
  CLinearModuleParameter density(percent);
  density.SetDataDefault(AutoType::MakeFloat(80.0f));
  CLinearModuleParameter attack(7, 0.0f, 0.0f, 100.0f, 0.0f, "Attack", "%", "%3.0f", "%f", kHost);
  CLinearModuleParameter spread(percent);
  spread.SetDataDefault(AutoType::MakeFloat(10.0f));
  CLinearModuleParameter roomWidth(15, 160.0f, 0.0f, 180.0f, 160.0f, "Room Width", kDegreeLabel, "%3.0f", "%f", kHost);
  CLinearModuleParameter echoInt(17, 0.0f, 0.0f, 100.0f, 0.0f, "Echo Int", "%", "%3.0f", "%f", kHost);
  echoInt.GetDisplayPolicy().m_DisplayCallback = PercentOffDisplay;
  // Copied after the callback is set, so Modulation shows its values through PercentOffDisplay
  // too.
  CLinearModuleParameter modulation(echoInt);
  modulation.SetDataDefault(AutoType::MakeFloat(20.0f));
  CLinearModuleParameter echoSize(18, 400.0f, 50.0f, 750.0f, 400.0f, "Echo Size", "ms", "%3.0f", "%f", kHost);

  CSquareModuleParameter predelay(9, 0.0f, 0.0f, 1000.0f, 0.0f, "Predelay", "ms", "%.0f", "%f", kHost);
  CSquareModuleParameter crossLoMid(13, 800.0f, 20.0f, 5500.0f, 800.0f, "Cross Lo-Mid", "Hz", "%5.0f", "%f", kHost);
  CSquareModuleParameter crossMidHi(14, 4000.0f, 200.0f, 16000.0f, 4000.0f, "Cross Mid-Hi", "Hz", "%5.0f", "%f", kHost);
  CSquareModuleParameter loCut(19, 20.0f, 20.0f, 10000.0f, 20.0f, "Lo Cut", "Hz", "%5.0f", "%f", kHost);
  loCut.GetDisplayPolicy().m_DisplayCallback = LoCutDisplay;
  CSquareModuleParameter hiCut(20, 12000.0f, 200.0f, 20000.0f, 12000.0f, "Hi Cut", "Hz", "%5.0f", "%f", kHost);
  hiCut.GetDisplayPolicy().m_DisplayCallback = HiCutDisplay;
  CSquareModuleParameter crossDisp(37, 20.0f, 20.0f, 16000.0f, 20.0f, "kCrossDisp1", "", kHost);

  CRatioParameter ratio(11, 1.0f, 0.05f, 5.0f, 1.0f, "Mid Ratio", "x", "%1.2f", "%f", kHost);
  CRatioParameter hiRatio(ratio);
  hiRatio.SetDataDefault(AutoType::MakeFloat(0.6f));

  CSwitchParameter levelEnable(22, 1, 0, 1, 1, "DryLevel Enable", "", "%1d", "%i", kHost);
  levelEnable.GetDisplayPolicy().m_DisplayCallback = LevelEnableDisplay;
  CSwitchParameter bitDepth(24, 0, 0, 1, 0, "BitDepth", "", "%1d", "%i", kHost);
  bitDepth.GetDisplayPolicy().m_DisplayCallback = BitDepthDisplay;
  // This switch also gets a parse callback, for the way back from displayed text to value.
  bitDepth.GetDisplayPolicy().m_ParseCallback = BitDepthFromDisplay;

  CFlagParameter flag(39, 0, 0, 1, 0, "kLoCutOnOff", "", kHost);

  auto program = std::make_unique<CPreset>("default");
  CPreset& p = *program;
  Add(p, level, kDryLevel, 0.0, "DryLevel", kHost);  // clamps to the minimum
  Add(p, level, kWetLevel, 1.0, "WetLevel", kHost);
  Add(p, revType, kRevType, 0, "Rev Type", kHost);
  Add(p, decay, kDecay, 1.8, "Decay", kHost);
  Add(p, roomSize, kRoomSize, 40.0, "Room Size", kHost);
  Add(p, percent, kDiffusion, 70.0, "Diffusion", kHost);
  Add(p, density, kDensity, 80.0, "Density", kHost);
  Add(p, attack, kAttack, 0.0, "Attack", kHost);
  Add(p, spread, kSpread, 10.0, "Spread", kHost);
  Add(p, predelay, kPredelay, 0.0, "Predelay", kHost);
  Add(p, hiRatio, kHiRatio, 0.6, "Hi Ratio", kHost);
  Add(p, ratio, kMidRatio, 1.0, "Mid Ratio", kHost);
  Add(p, ratio, kLoRatio, 1.0, "Lo Ratio", kHost);
  Add(p, crossLoMid, kCrossLoMid, 800.0, "Cross Lo-Mid", kHost);
  Add(p, crossMidHi, kCrossMidHi, 4000.0, "Cross Mid-Hi", kHost);
  Add(p, roomWidth, kRoomWidth, 160.0, "Room Width", kHost);
  Add(p, modulation, kModulation, 10.0, "Modulation", kHost);
  Add(p, echoInt, kEchoInt, 0.0, "Echo Int", kHost);
  Add(p, echoSize, kEchoSize, 400.0, "Echo Size", kHost);
  Add(p, loCut, kLoCut, 20.0, "Lo Cut", kHost);
  Add(p, hiCut, kHiCut, 12000.0, "Hi Cut", kHost);
  Add(p, quality, kQuality, 1, "Quality", kHost);
  Add(p, levelEnable, kDryLevelEnable, 1, "DryLevel Enable", kHost);
  Add(p, levelEnable, kWetLevelEnable, 1, "WetLevel Enable", kHost);
  // From here on the rows are internal, although their prototypes were made with the host
  // attribute: the argument of Add decides. This keeps the host count at 24, the tags 0 to 23, out
  // of 30 parameters in all.
  Add(p, bitDepth, kBitDepth, 0, "BitDepth", kInternal);
  Add(p, crossDisp, kCrossDisp1, 20.0, "kCrossDisp1", kInternal);
  Add(p, crossDisp, kCrossDisp2, 20000.0, "kCrossDisp2", kInternal);  // clamps to 16000
  Add(p, flag, kLoCutOnOff, 0, "kLoCutOnOff", kInternal);
  Add(p, flag, kHiCutOnOff, 0, "kHiCutOnOff", kInternal);
  Add(p, flag, kIsLocked, 0, "IsLocked", kInternal);
  return program;
}

// Entries are appended, not replaced, and the edit buffer is copied from index 0, so the container
// should be empty on entry.
std::unique_ptr<CPreset> BuildPrograms(CPresetContainer& programs) {
  std::unique_ptr<CPreset> const prototype = CreateDefaultProgram();
  for (long i = 0; i < kNumPrograms; ++i) programs.AddPreset(prototype->Clone(kInitProgramName));
  // A separate object, not a pointer into the list: edits stay out of program 0 until setProgram
  // stores the edit buffer back.
  return std::make_unique<CPreset>(*programs.GetPreset(0));
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
