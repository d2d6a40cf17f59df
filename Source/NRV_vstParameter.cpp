// The parameter road: every change is stored in the edit buffer as a
// normalized value, the two crossovers are held apart, the value is pushed
// into the engine under the parameter region and the editor is told.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "FpuTools.h"
#include "NRV_vst.h"
#include "ParameterTable.h"
#include "TextCut.h"

using namespace Quenvale::NRV_Reverb;

namespace {

// The distance the crossovers keep on their common 20..16000 Hz scale.
constexpr float kCrossoverGap = 0.1f;

float Clamp01(float x) { return std::min(1.f, std::max(0.f, x)); }

// At most limit characters of the text, and the NUL.
void CopyText(char* destination, std::string const& text, std::size_t limit) {
  std::size_t const n = std::min(text.size(), limit);
  std::memcpy(destination, text.data(), n);
  destination[n] = 0;
}

}  // namespace

bool NRV_vst::IsHostTag(VstInt32 index) const {
  return index >= 0 && index < kNumHostParameters && index < numParams;
}

// ---- the road

void NRV_vst::ApplyNormalized(long tag, float normalized) {
  Quenvale::FPU::defaultFloatingPointGuard guard;
  if (!std::isfinite(normalized)) return;
  CRegionHold hold(m_ParameterRegion);
  if (!m_EditBuffer) return;
  Quenvale::IParameter* parameter = nullptr;
  try {
    parameter = m_EditBuffer->GetParameter(tag);
  } catch (std::out_of_range const&) {
    return;
  }
  if (parameter->GetNormalized() == normalized) return;
  HandleCrossDamping(tag, &normalized);
  parameter->SetNormalized(normalized);
  UpdateParameter(tag, m_EditBuffer);
}

void NRV_vst::setParameterSelf(int tag, float normalized) { ApplyNormalized(tag, normalized); }

void NRV_vst::setParameter(VstInt32 index, float value) {
  if (!IsHostTag(index)) return;
  ApplyNormalized(index, value);
}

void NRV_vst::setParameterAutomated(VstInt32 index, float value) {
  if (!std::isfinite(value)) return;
  ApplyNormalized(index, value);
  if (!IsHostTag(index)) return;
  // The host hears the value that was stored (the crossover guard may have
  // moved it); the report is made outside the region.
  float stored;
  {
    CRegionHold hold(m_ParameterRegion);
    stored = m_EditBuffer ? m_EditBuffer->GetNormalized(index) : value;
  }
  reportAutomation(index, stored);
}

float NRV_vst::getParameter(VstInt32 index) {
  if (!IsHostTag(index)) return 0.f;
  CRegionHold hold(m_ParameterRegion);
  return m_EditBuffer ? m_EditBuffer->GetNormalized(index) : 0.f;
}

void NRV_vst::HandleCrossDamping(long tag, float* normalized) {
  if (!normalized || !m_EditBuffer) return;
  if (tag != kCrossLoMid && tag != kCrossMidHi) return;
  Quenvale::CPreset& program = *m_EditBuffer;
  program.SetNormalized(tag, *normalized);
  float const lo = Clamp01(program.GetNormalizedFromData(kCrossDisp1, program.GetData(kCrossLoMid)));
  float const hi = Clamp01(program.GetNormalizedFromData(kCrossDisp2, program.GetData(kCrossMidHi)));
  if (EditorKeepsCrossoversApart()) return;
  if (tag == kCrossLoMid) {
    if (lo > hi - kCrossoverGap) {
      program.SetNormalized(kCrossDisp1, hi - kCrossoverGap);
      *normalized = program.GetNormalizedFromData(kCrossLoMid, program.GetData(kCrossDisp1));
    }
  } else if (lo + kCrossoverGap > hi) {
    program.SetNormalized(kCrossDisp2, lo + kCrossoverGap);
    *normalized = program.GetNormalizedFromData(kCrossMidHi, program.GetData(kCrossDisp2));
  }
}

bool NRV_vst::UpdateParameter(long tag, Quenvale::CPreset* program) {
  if (!program) return false;
  float const n = program->GetNormalized(tag);
  float const p = program->GetData(tag).ConvertToFloat();
  auto plain = [program](long t) { return program->GetData(t).ConvertToFloat(); };
  auto level = [&]() {
    return p <= program->GetDataMin(tag).ConvertToFloat() ? 0.f : p;
  };
  auto pushPostEQ = [&](CReverbBase* engine) {
    engine->set_PostEQOnOff(program->GetData(kLoCutOnOff).ConvertToBool(),
                            program->GetData(kHiCutOnOff).ConvertToBool());
    engine->set_PostEQFreq(plain(kLoCut), plain(kHiCut));
  };

  CReverbBase* const engine = m_Engine;
  switch (tag) {
    case kDryLevel: if (engine) engine->set_DryLevel(level()); break;
    case kWetLevel: if (engine) engine->set_WetLevel(level()); break;
    case kRevType: if (engine) engine->set_Type(program->GetData(tag).ConvertToInt()); break;
    case kDecay: if (engine) engine->set_DecayInSec(p); break;
    case kRoomSize: if (engine) engine->set_RoomSize(n); break;
    case kDiffusion: if (engine) engine->set_Diffusion(n); break;
    case kDensity: if (engine) engine->set_Density(n); break;
    case kAttack: if (engine) engine->set_Attack(n); break;
    case kSpread: if (engine) engine->set_Spread(n); break;
    case kPredelay: if (engine) engine->set_Predelay(p); break;
    case kHiRatio:
    case kMidRatio:
    case kLoRatio:
    case kCrossLoMid:
    case kCrossMidHi:
      if (engine)
        engine->set_Damping(plain(kCrossLoMid), plain(kCrossMidHi), plain(kHiRatio),
                            plain(kMidRatio), plain(kLoRatio));
      break;
    case kRoomWidth: if (engine) engine->set_RoomWidth(n); break;
    case kModulation: if (engine) engine->set_Modulation(p / 100.f); break;
    case kEchoInt:
    case kEchoSize:
      if (engine) engine->set_Echo(program->GetNormalized(kEchoInt), plain(kEchoSize));
      break;
    case kLoCut:
      // The low cut is off below 21 Hz, with or without an engine.
      setParameterSelf(kLoCutOnOff, p < program->GetDataMin(tag).ConvertToFloat() + 1.f ? 0.f : 1.f);
      if (m_Engine) pushPostEQ(m_Engine);
      break;
    case kHiCut:
      // The high cut is off above 19999 Hz.
      setParameterSelf(kHiCutOnOff, p > program->GetDataMax(tag).ConvertToFloat() - 1.f ? 0.f : 1.f);
      if (m_Engine) pushPostEQ(m_Engine);
      break;
    case kQuality: if (engine) engine->set_Quality(program->GetData(tag).ConvertToInt()); break;
    case kDryLevelEnable: if (engine) engine->set_DryLevelEnable(program->GetData(tag).ConvertToBool()); break;
    case kWetLevelEnable: if (engine) engine->set_WetLevelEnable(program->GetData(tag).ConvertToBool()); break;
    case kBitDepth:
      if (engine && !m_BitDepthSwap) SwapPrecision(p != 0.f);
      break;
    default:
      break;  // 37 to 41 reach no engine operation
  }
  EditorSetParameter(tag, n);
  return false;
}

void NRV_vst::SwapPrecision(bool wants64) {
  CRegionHold engineHold(m_EngineRegion);
  bool swapped = false;
  try {
    swapped = m_EngineFactory.ChangeBitDepth(&m_Engine, wants64 ? kBitDepth64 : kBitDepth32);
  } catch (std::bad_alloc const&) {
    DeleteEngine();
    return;
  }
  if (!m_Engine) {
    // The old engine is gone and no new one came: audio passes through until
    // the next resume makes one.
    m_EngineReady.store(false);
    return;
  }
  if (!swapped) return;
  m_BitDepthSwap = true;
  try {
    UpdateAllParameter();
  } catch (std::bad_alloc const&) {
    DeleteEngine();
  }
  m_BitDepthSwap = false;
}

void NRV_vst::UpdateAllParameter() {
  Quenvale::FPU::defaultFloatingPointGuard guard;
  CRegionHold hold(m_ParameterRegion);
  if (!m_EditBuffer) return;
  for (auto const& entry : m_EditBuffer->GetParameterMap()) UpdateParameter(entry.first, m_EditBuffer);
  if (!m_BitDepthSwap) EditorSetParameter(kProgramNameRefreshTag, 1.f);
}

// ---- texts

void NRV_vst::getParameterName(VstInt32 index, char* text) {
  if (!text) return;
  text[0] = 0;
  if (!IsHostTag(index)) return;
  CRegionHold hold(m_ParameterRegion);
  if (m_EditBuffer) CopyText(text, m_EditBuffer->GetName(index), 24);
}

void NRV_vst::getParameterLabel(VstInt32 index, char* label) {
  if (!label) return;
  label[0] = 0;
  if (!IsHostTag(index)) return;
  CRegionHold hold(m_ParameterRegion);
  if (m_EditBuffer) CopyText(label, m_EditBuffer->GetLabel(index), 8);
}

void NRV_vst::getParameterDisplay(VstInt32 index, char* text) {
  if (!text) return;
  text[0] = 0;
  if (!IsHostTag(index)) return;
  CRegionHold hold(m_ParameterRegion);
  if (m_EditBuffer) CopyText(text, Quenvale::CutText(m_EditBuffer->GetDisplay(index), kHostDisplayTextLength), kHostDisplayTextLength);
}

bool NRV_vst::string2parameter(VstInt32 index, char* text) {
  if (!IsHostTag(index)) return false;
  if (!text) return true;  // text entry is supported
  std::string const entry(text, ::strnlen(text, kHostParameterTextLength));
  Quenvale::FPU::defaultFloatingPointGuard guard;
  CRegionHold hold(m_ParameterRegion);
  if (!m_EditBuffer) return false;
  Quenvale::IParameter* parameter = nullptr;
  try {
    parameter = m_EditBuffer->GetParameter(index);
  } catch (std::out_of_range const&) {
    return false;
  }
  float const before = parameter->GetData().ConvertToFloat();
  if (!parameter->SetFromDisplay(entry)) return false;
  if (parameter->GetData().ConvertToFloat() == before) return true;
  // The rest of the road: the crossovers kept apart, the engine and the
  // editor told; the host is not told of its own entry.
  if (index == kCrossLoMid || index == kCrossMidHi) {
    float n = parameter->GetNormalized();
    HandleCrossDamping(index, &n);
    parameter->SetNormalized(n);
  }
  UpdateParameter(index, m_EditBuffer);
  return true;
}

bool NRV_vst::beginEdit(VstInt32 index) {
  return IsHostTag(index) ? AudioEffectX::beginEdit(index) : false;
}

bool NRV_vst::endEdit(VstInt32 index) {
  return IsHostTag(index) ? AudioEffectX::endEdit(index) : false;
}
