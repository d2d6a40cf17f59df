#pragma once

#include <memory>

#include "CParameter.h"
#include "CPreset.h"
#include "CPresetContainer.h"
#include "VstDisplay.h"
#include "VstScaling.h"

// The room-type names (tag 2) and the quality names (tag 21), in index order.
#include "ParameterNames.h"

namespace Quenvale {
namespace NRV_Reverb {

// Parameter tags: the Audio Unit parameter identifiers, and for 0 to 23 the
// VST parameter indexes. Tags 25 to 36 are not used.
enum EParameterTag : long {
  kDryLevel = 0,
  kWetLevel = 1,
  kRevType = 2,
  kDecay = 3,
  kRoomSize = 4,
  kDiffusion = 5,
  kDensity = 6,
  kAttack = 7,
  kSpread = 8,
  kPredelay = 9,
  kHiRatio = 10,
  kMidRatio = 11,
  kLoRatio = 12,
  kCrossLoMid = 13,
  kCrossMidHi = 14,
  kRoomWidth = 15,
  kModulation = 16,
  kEchoInt = 17,
  kEchoSize = 18,
  kLoCut = 19,
  kHiCut = 20,
  kQuality = 21,
  kDryLevelEnable = 22,
  kWetLevelEnable = 23,
  kBitDepth = 24,
  kCrossDisp1 = 37,
  kCrossDisp2 = 38,
  kLoCutOnOff = 39,
  kHiCutOnOff = 40,
  kIsLocked = 41,
};

constexpr long kNumRevTypes = 13;
constexpr long kNumQualities = 3;
constexpr long kNumPrograms = 10;
constexpr long kNumHostParameters = 24;   // tags 0 to 23
constexpr long kNumInternalParameters = 6;
constexpr long kNumParameters = 30;

// The level parameters' lower cut and minimum: -96 dB.
constexpr float kLevelLowerCut = 1.5848931e-5f;

// The name of every starting program.
extern char const* const kInitProgramName;  // "Init Programm"

// The eight parameter kinds of the table.
using CLevelParameter = CParameter<float, CVstDisplayLevel, CVstScalingSquare<float>>;
using CIndexedParameter = CParameter<int, CVstDisplayIndexed, CVstScalingLinearInteger<float>>;
using CPowParameter = CParameter<float, CVstDisplayStandard, CVstScalingPow<float>>;
using CLinearModuleParameter = CParameter<float, CVstDisplayModule, CVstScalingLinear<float>>;
using CSquareModuleParameter = CParameter<float, CVstDisplayModule, CVstScalingSquare<float>>;
using CRatioParameter = CParameter<float, CVstDisplayStandard, CVstScaling_NRV_Ratio<float>>;
using CSwitchParameter = CParameter<int, CVstDisplayModule, CVstScalingLinearInteger<float>>;
using CFlagParameter = CParameter<int, CVstDisplayStandard, CVstScalingLinear<float>>;

// The program "default": the 30 parameters at their starting values.
std::unique_ptr<CPreset> CreateDefaultProgram();

// The table's part of the effect's InitPresets: appends kNumPrograms copies
// of the default program, each named "Init Programm", to programs and gives
// the new edit buffer, a copy of program 0 of the list. The caller sets the
// program count and programs.GetPreset(0)->GetNumHostParameters() (24) in
// the plug-in base.
std::unique_ptr<CPreset> BuildPrograms(CPresetContainer& programs);

}  // namespace NRV_Reverb
}  // namespace Quenvale
