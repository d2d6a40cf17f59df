// The parameter road: every change is stored in the edit buffer as a
// normalized value, the two crossovers are held apart, the value is pushed
// into the engine under the parameter region and the editor is told.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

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
  auto handOverPostEQ = [&]() {
    HandOver(kOpPostEQOnOff, program->GetData(kLoCutOnOff).ConvertToBool() ? 1.f : 0.f,
             program->GetData(kHiCutOnOff).ConvertToBool() ? 1.f : 0.f);
    HandOver(kOpPostEQFreq, plain(kLoCut), plain(kHiCut));
  };

  // The engine's values are handed over (made by the audio thread at its next
  // block); quality and precision reconfigure the engine here.
  bool const engine = m_Engine != nullptr;
  switch (tag) {
    case kDryLevel: if (engine) HandOver(kOpDryLevel, level()); break;
    case kWetLevel: if (engine) HandOver(kOpWetLevel, level()); break;
    case kRevType: if (engine) HandOver(kOpType, float(program->GetData(tag).ConvertToInt())); break;
    case kDecay: if (engine) HandOver(kOpDecay, p); break;
    case kRoomSize: if (engine) HandOver(kOpRoomSize, n); break;
    case kDiffusion: if (engine) HandOver(kOpDiffusion, n); break;
    case kDensity: if (engine) HandOver(kOpDensity, n); break;
    case kAttack: if (engine) HandOver(kOpAttack, n); break;
    case kSpread: if (engine) HandOver(kOpSpread, n); break;
    case kPredelay: if (engine) HandOver(kOpPredelay, p); break;
    case kHiRatio:
    case kMidRatio:
    case kLoRatio:
    case kCrossLoMid:
    case kCrossMidHi:
      if (engine)
        HandOver(kOpDamping, plain(kCrossLoMid), plain(kCrossMidHi), plain(kHiRatio), plain(kMidRatio),
                 plain(kLoRatio));
      break;
    case kRoomWidth: if (engine) HandOver(kOpRoomWidth, n); break;
    case kModulation: if (engine) HandOver(kOpModulation, p / 100.f); break;
    case kEchoInt:
    case kEchoSize:
      if (engine) HandOver(kOpEcho, program->GetNormalized(kEchoInt), plain(kEchoSize));
      break;
    case kLoCut:
      // The low cut is off below 21 Hz, with or without an engine.
      setParameterSelf(kLoCutOnOff, p < program->GetDataMin(tag).ConvertToFloat() + 1.f ? 0.f : 1.f);
      if (m_Engine) handOverPostEQ();
      break;
    case kHiCut:
      // The high cut is off above 19999 Hz.
      setParameterSelf(kHiCutOnOff, p > program->GetDataMax(tag).ConvertToFloat() - 1.f ? 0.f : 1.f);
      if (m_Engine) handOverPostEQ();
      break;
    case kQuality:
      // A reconfiguration: the engine region is taken only for a real change,
      // so that a program of the same quality costs the audio nothing.
      if (engine && m_Engine->get_Quality() != program->GetData(tag).ConvertToInt()) {
        EnterReconfiguration();
        if (m_Engine) m_Engine->set_Quality(program->GetData(tag).ConvertToInt());
        MPExitCriticalRegion(m_EngineRegion);
      }
      break;
    case kDryLevelEnable:
      if (engine) HandOver(kOpDryLevelEnable, program->GetData(tag).ConvertToBool() ? 1.f : 0.f);
      break;
    case kWetLevelEnable:
      if (engine) HandOver(kOpWetLevelEnable, program->GetData(tag).ConvertToBool() ? 1.f : 0.f);
      break;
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
  // Nothing to do (and the audio not disturbed) when the precision is right.
  if (!m_Engine || m_Engine->get_bitDepth() == (wants64 ? kBitDepth64 : kBitDepth32)) return;
  CRegionHold engineHold(m_EngineRegion);
  bool swapped = false;
  try {
    swapped = m_EngineFactory.ChangeBitDepth(&m_Engine, wants64 ? kBitDepth64 : kBitDepth32);
  } catch (std::bad_alloc const&) {
    DeleteEngine();
    DropHandedOver();
    return;
  }
  if (!m_Engine) {
    // The old engine is gone and no new one came: audio passes through until
    // the next resume makes one.
    m_EngineReady.store(false);
    DropHandedOver();
    return;
  }
  if (!swapped) return;
  // What was handed over was meant for the old engine; the new one gets every
  // value, before its first block.
  DropHandedOver();
  m_BitDepthSwap = true;
  try {
    UpdateAllParameter();
    ApplyHandedOver();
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

// ---- the hand-over

void NRV_vst::HandOver(EEngineOp op, float a0, float a1, float a2, float a3, float a4) {
  std::uint32_t const head = m_HandOverHead.load(std::memory_order_relaxed);
  if (head - m_HandOverTail.load(std::memory_order_acquire) >= kHandOverCapacity) {
    // A full ring: more calls than it holds came between two blocks. While
    // the audio thread takes them, wait for it (taking the engine region
    // would pass its block through); when it has taken none for a while (no
    // audio runs, or none through the engine), the calls go into the engine
    // here, which then disturbs no block.
    // The audio thread itself (a host that automates there, between blocks)
    // waits for nobody: it empties the ring into the engine when it can.
    if (std::this_thread::get_id() == m_AudioThread.load(std::memory_order_relaxed) &&
        MPEnterCriticalRegion(m_EngineRegion, kDurationImmediate) == noErr) {
      if (!m_Engine)
        DropHandedOver();
      else
        ApplyHandedOver();  // a busy engine keeps the calls for later
      MPExitCriticalRegion(m_EngineRegion);
    }
    auto const limit = AudioPauseLimit();
    std::uint32_t tail = m_HandOverTail.load(std::memory_order_acquire);
    auto progress = std::chrono::steady_clock::now();
    while (head - tail >= kHandOverCapacity) {
      auto const now = std::chrono::steady_clock::now();
      std::uint32_t const seen = m_HandOverTail.load(std::memory_order_acquire);
      if (seen != tail || m_AudioApplying.load(std::memory_order_relaxed)) {
        tail = seen;
        progress = now;
        continue;
      }
      if (now - progress > limit) {
        CRegionHold engineHold(m_EngineRegion);
        // The engine's own region is held only briefly (an editor query's
        // read): the calls wait for it rather than being lost.
        while (m_Engine && !ApplyHandedOver()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (!m_Engine) DropHandedOver();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  SEngineCall& call = m_HandOver[head % kHandOverCapacity];
  call.op = op;
  call.a[0] = a0;
  call.a[1] = a1;
  call.a[2] = a2;
  call.a[3] = a3;
  call.a[4] = a4;
  m_HandOverHead.store(head + 1, std::memory_order_release);
}

bool NRV_vst::ApplyHandedOver() {
  std::uint32_t tail = m_HandOverTail.load(std::memory_order_relaxed);
  std::uint32_t const head = m_HandOverHead.load(std::memory_order_acquire);
  if (tail == head) return true;
  CReverbBase* const engine = m_Engine;
  if (!engine) return false;
  if (!engine->BeginApply()) return false;
  for (; tail != head; ++tail) {
    SEngineCall const& c = m_HandOver[tail % kHandOverCapacity];
    float const* a = c.a;
    switch (c.op) {
      case kOpDryLevel: engine->set_DryLevel(a[0]); break;
      case kOpWetLevel: engine->set_WetLevel(a[0]); break;
      case kOpType: engine->set_Type(int(a[0])); break;
      case kOpDecay: engine->set_DecayInSec(a[0]); break;
      case kOpRoomSize: engine->set_RoomSize(a[0]); break;
      case kOpDiffusion: engine->set_Diffusion(a[0]); break;
      case kOpDensity: engine->set_Density(a[0]); break;
      case kOpAttack: engine->set_Attack(a[0]); break;
      case kOpSpread: engine->set_Spread(a[0]); break;
      case kOpPredelay: engine->set_Predelay(a[0]); break;
      case kOpDamping: engine->set_Damping(a[0], a[1], a[2], a[3], a[4]); break;
      case kOpRoomWidth: engine->set_RoomWidth(a[0]); break;
      case kOpModulation: engine->set_Modulation(a[0]); break;
      case kOpEcho: engine->set_Echo(a[0], a[1]); break;
      case kOpPostEQOnOff: engine->set_PostEQOnOff(a[0] != 0.f, a[1] != 0.f); break;
      case kOpPostEQFreq: engine->set_PostEQFreq(a[0], a[1]); break;
      case kOpDryLevelEnable: engine->set_DryLevelEnable(a[0] != 0.f); break;
      case kOpWetLevelEnable: engine->set_WetLevelEnable(a[0] != 0.f); break;
    }
  }
  engine->EndApply();
  m_HandOverTail.store(tail, std::memory_order_release);
  return true;
}

void NRV_vst::DropHandedOver() {
  m_HandOverTail.store(m_HandOverHead.load(std::memory_order_acquire), std::memory_order_release);
}

std::chrono::steady_clock::duration NRV_vst::AudioPauseLimit() const {
  using std::chrono::milliseconds;
  std::chrono::nanoseconds const interval(m_BlockInterval.load(std::memory_order_relaxed));
  return std::clamp<std::chrono::steady_clock::duration>(4 * interval + milliseconds(5), milliseconds(5),
                                                         milliseconds(250));
}

bool NRV_vst::WaitForHandOver(std::uint32_t target) {
  // Only while blocks come: a block started within the pause limit, however
  // long the host's blocks are; twice that limit at most in all.
  auto const limit = AudioPauseLimit();
  auto const start = std::chrono::steady_clock::now();
  // Audio that stopped a while ago is not waited for at all.
  auto lastBlock = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::nanoseconds(m_LastBlockStart.load(std::memory_order_relaxed))));
  std::uint32_t blocks = m_BlockCount.load(std::memory_order_relaxed);
  for (;;) {
    if (std::int32_t(m_HandOverTail.load(std::memory_order_acquire) - target) >= 0) return true;
    // Blocks without a ready engine pass through and take no calls.
    if (!m_EngineReady.load(std::memory_order_relaxed)) return false;
    auto const now = std::chrono::steady_clock::now();
    std::uint32_t const seen = m_BlockCount.load(std::memory_order_relaxed);
    if (seen != blocks || m_AudioApplying.load(std::memory_order_relaxed)) {
      blocks = seen;
      lastBlock = now;
    }
    if (now - lastBlock > limit || now - start > 2 * limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void NRV_vst::EnterReconfiguration() {
  MPEnterCriticalRegion(m_EngineRegion, kDurationForever);
  ApplyHandedOver();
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
