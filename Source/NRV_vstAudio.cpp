// The audio road, the engine's life and the level peaks.
//
// The audio thread runs processReplacing and process only: it tries the
// engine region once (timeout 0), makes the engine calls handed over since
// the last block, and passes the input through when the region is busy or no
// engine is ready. It never waits, allocates or calls the host.
//
// Every reconfiguration here holds the parameter region and the engine
// region and first applies what was handed over, so that the engine meets
// the values and the reconfiguration in the order they were asked for.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "NRV_vst.h"
#include "ParameterTable.h"

using namespace Quenvale::NRV_Reverb;

namespace {

// The largest magnitude over the block of channel a and, when b is not
// null, of channel b; a NaN sample is passed over (it is never larger). Both
// channels in one loop, each with two running maxima of four lanes: the
// largest of a set does not depend on the order it is taken in, and MAXPS
// keeps its second operand (the running maximum) when the sample is a NaN.
float BlockPeak(float const* a, float const* b, VstInt32 frames) {
  VstInt32 i = 0;
  float peak = 0.f;
  if (frames >= 8) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 m0 = _mm_setzero_ps(), m1 = m0;
    if (b) {
      __m128 m2 = m0, m3 = m0;
      for (; i + 8 <= frames; i += 8) {
        m0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i), magnitude), m0);
        m1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i + 4), magnitude), m1);
        m2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + i), magnitude), m2);
        m3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + i + 4), magnitude), m3);
      }
      m0 = _mm_max_ps(m0, m2);
      m1 = _mm_max_ps(m1, m3);
    } else {
      for (; i + 8 <= frames; i += 8) {
        m0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i), magnitude), m0);
        m1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i + 4), magnitude), m1);
      }
    }
    // No lane holds a NaN: the lanes fold in any order.
    m0 = _mm_max_ps(m0, m1);
    m0 = _mm_max_ps(m0, _mm_movehl_ps(m0, m0));
    m0 = _mm_max_ss(m0, _mm_shuffle_ps(m0, m0, 1));
    peak = _mm_cvtss_f32(m0);
  }
  for (; i < frames; ++i) {
    float const x = std::fabs(a[i]);
    if (x > peak) peak = x;
    if (b) {
      float const y = std::fabs(b[i]);
      if (y > peak) peak = y;
    }
  }
  return peak;
}

void RaisePeak(std::atomic<float>& stored, float peak) {
  if (peak > stored.load(std::memory_order_relaxed)) stored.store(peak, std::memory_order_relaxed);
}

void CopyOrAdd(float const* in, float* out, VstInt32 frames, bool replacing) {
  if (replacing) {
    if (in)
      std::memmove(out, in, std::size_t(frames) * sizeof(float));
    else
      std::memset(out, 0, std::size_t(frames) * sizeof(float));
  } else if (in) {
    for (VstInt32 i = 0; i < frames; ++i) out[i] += in[i];
  }
}

}  // namespace

// ---- engine lifecycle

bool NRV_vst::CreateEngine(int quality, BitDepth_t bitDepth) {
  bool created = false;
  try {
    created = m_EngineFactory.CreateAndInit(&m_Engine, getSampleRate(), getBlockSize(), quality,
                                            bitDepth);
  } catch (std::bad_alloc const&) {
    created = false;
  }
  if (!created || !m_Engine) {
    DeleteEngine();
    return false;
  }
  return true;
}

void NRV_vst::DeleteEngine() {
  m_EngineReady.store(false);
  CReverbBase* engine = m_Engine;
  m_Engine = nullptr;
  delete engine;
}

void NRV_vst::resume() {
  CRegionHold parameterHold(m_ParameterRegion);
  CRegionHold engineHold(m_EngineRegion);
  try {
    if (!m_EngineReady.load() || !m_Engine) {
      m_EngineReady.store(false);
      int const quality = m_EditBuffer ? m_EditBuffer->GetData(kQuality).ConvertToInt() : 1;
      bool const wants64 = m_EditBuffer && m_EditBuffer->GetData(kBitDepth).ConvertToBool();
      // Replaces any earlier engine, a provisional one included; a failure
      // leaves a pass-through that the next resume tries again.
      if (!CreateEngine(quality, wants64 ? kBitDepth64 : kBitDepth32)) return;
      // The new engine gets every value now, before its first block.
      DropHandedOver();
      UpdateAllParameter();
      if (!m_Engine) return;
      ApplyHandedOver();
      m_EngineReady.store(true);
    }
    ApplyHandedOver();
    float const rate = getSampleRate();
    if (m_Engine->get_SampleRate() != rate) m_Engine->set_SampleRate(rate);
    long const size = getBlockSize();
    if (m_Engine->get_BlockSize() != size) m_Engine->set_BlockSize(size);
    if (m_Engine && m_EngineReady.load()) m_Engine->suspend();
  } catch (std::bad_alloc const&) {
    DeleteEngine();
    return;
  }
  // The first block after a resume reads the clock.
  m_FramesSinceStamp.store(kBlockStampFrames, std::memory_order_relaxed);
  clearVU();
}

void NRV_vst::suspend() {
  CRegionHold parameterHold(m_ParameterRegion);
  CRegionHold engineHold(m_EngineRegion);
  if (m_Engine) ApplyHandedOver();
  if (m_Engine && m_EngineReady.load()) m_Engine->suspend();
  clearVU();
}

void NRV_vst::setSampleRate(float rate) {
  // A rate that is not finite, or below the lowest rate the engine's
  // converters are stable and small at, keeps the old one.
  if (!std::isfinite(rate) || !(rate >= kMinSampleRate)) return;
  CRegionHold parameterHold(m_ParameterRegion);
  CRegionHold engineHold(m_EngineRegion);
  sampleRate = rate;
  if (m_Engine && m_Engine->get_SampleRate() != rate) {
    ApplyHandedOver();
    m_Engine->set_SampleRate(rate);
  }
}

void NRV_vst::setBlockSize(VstInt32 size) {
  if (size <= 0) return;
  CRegionHold parameterHold(m_ParameterRegion);
  CRegionHold engineHold(m_EngineRegion);
  blockSize = size;
  if (m_Engine && m_Engine->get_BlockSize() != long(size)) {
    ApplyHandedOver();
    m_Engine->set_BlockSize(size);
  }
}

void NRV_vst::setBlockSizeAndSampleRate(int size, float rate) {
  setSampleRate(rate);
  setBlockSize(size);
}

// ---- the audio road

void NRV_vst::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  ProcessBlock(inputs, outputs, sampleFrames, true);
}

void NRV_vst::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  ProcessBlock(inputs, outputs, sampleFrames, false);
}

void NRV_vst::ProcessBlock(float** inputs, float** outputs, VstInt32 frames, bool replacing) {
  if (!inputs || !outputs || !outputs[0] || !outputs[1] || frames <= 0) return;
  // A missing channel reads the other one.
  float* const left = inputs[0] ? inputs[0] : inputs[1];
  float* const right = inputs[1] ? inputs[1] : left;
  float* in[2] = {left, right};

  // Measured before anything is written: in-place buffers show the input.
  DoVUInput(in, frames);

  m_AudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // Only the audio thread writes the block count and the block start, and
  // blocks never overlap: plain loads and stores do, without a locked
  // instruction per block.
  m_BlockCount.store(m_BlockCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  {
    // Short blocks read the clock every few blocks: a clock read costs about
    // 1 % of a 32-frame block.
    std::int64_t const sinceFrames = m_FramesSinceStamp.load(std::memory_order_relaxed);
    std::int64_t const sinceBlocks = m_BlocksSinceStamp.load(std::memory_order_relaxed);
    std::int64_t const last = m_LastBlockStart.load(std::memory_order_relaxed);
    if (last == 0 || sinceFrames >= kBlockStampFrames) {
      std::int64_t const now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
      m_LastBlockStart.store(now, std::memory_order_relaxed);
      if (last > 0 && now > last && sinceBlocks > 0)
        m_BlockInterval.store((now - last) / sinceBlocks, std::memory_order_relaxed);
      m_FramesSinceStamp.store(frames, std::memory_order_relaxed);
      m_BlocksSinceStamp.store(1, std::memory_order_relaxed);
    } else {
      m_FramesSinceStamp.store(sinceFrames + frames, std::memory_order_relaxed);
      m_BlocksSinceStamp.store(sinceBlocks + 1, std::memory_order_relaxed);
    }
  }
  bool const held = MPEnterCriticalRegion(m_EngineRegion, kDurationImmediate) == noErr;
  CReverbBase* engine = held && m_EngineReady.load(std::memory_order_relaxed) ? m_Engine : nullptr;
  // The values handed over since the last block reach the engine first; when
  // its own region is busy they wait for the next block, and so does the audio.
  // While an editor query reads the engine they wait for the next block. With
  // nothing handed over the block changes nothing an editor query reads, and
  // it skips the exchange of flags with the query.
  if (engine && m_HandOverTail.load(std::memory_order_relaxed) != m_HandOverHead.load(std::memory_order_acquire)) {
    m_AudioApplying.store(true, std::memory_order_seq_cst);
    if (!m_QueryReading.load(std::memory_order_seq_cst) && !ApplyHandedOver()) engine = nullptr;
    m_AudioApplying.store(false, std::memory_order_seq_cst);
  }
  long const engineBlock = engine ? engine->get_BlockSize() : 0;
  if (engine && engineBlock > 0 && left && frames <= engineBlock) {
    (engine->*m_BlockFunction)(in, outputs, frames, replacing);
  } else if (engine && engineBlock > 0 && left) {
    // A host block longer than the engine's block size goes in pieces.
    for (VstInt32 done = 0; done < frames;) {
      VstInt32 const piece = VstInt32(std::min<long>(engineBlock, frames - done));
      float* pieceIn[2] = {left + done, right + done};
      float* pieceOut[2] = {outputs[0] + done, outputs[1] + done};
      (engine->*m_BlockFunction)(pieceIn, pieceOut, piece, replacing);
      done += piece;
    }
  } else {
    PassThrough(in, outputs, frames, replacing);
  }

  DoVUOutput(outputs, frames);
  m_NewPeak.store(true, std::memory_order_relaxed);
  if (held) MPExitCriticalRegion(m_EngineRegion);
}

void NRV_vst::PassThrough(float* const in[2], float* const out[2], VstInt32 frames, bool replacing) {
  // When the right input is the left output, it is read before it is written.
  if (in[1] == out[0] && in[0] != out[0]) {
    CopyOrAdd(in[1], out[1], frames, replacing);
    CopyOrAdd(in[0], out[0], frames, replacing);
  } else {
    CopyOrAdd(in[0], out[0], frames, replacing);
    CopyOrAdd(in[1], out[1], frames, replacing);
  }
}

// ---- level peaks

void NRV_vst::DoVUInput(float** in, int frames) {
  if (!in || !in[0] || frames <= 0) return;
  RaisePeak(m_InputPeak, BlockPeak(in[0], in[1] != in[0] ? in[1] : nullptr, frames));
}

void NRV_vst::DoVUOutput(float** out, int frames) {
  if (!out || !out[0] || !out[1] || frames <= 0) return;
  RaisePeak(m_OutputPeak, BlockPeak(out[0], out[1], frames));
}

bool NRV_vst::getVU(float* in, float* out) {
  // Each value is taken and reset in one step: a peak the audio thread
  // raises meanwhile is kept for the next poll, never lost.
  if (!m_NewPeak.exchange(false, std::memory_order_relaxed)) return false;
  float const inPeak = m_InputPeak.exchange(0.f, std::memory_order_relaxed);
  float const outPeak = m_OutputPeak.exchange(0.f, std::memory_order_relaxed);
  if (in) *in = inPeak;
  if (out) *out = outPeak;
  return true;
}

bool NRV_vst::isNewVuAvailable() { return m_NewPeak.load(std::memory_order_relaxed); }

void NRV_vst::clearVU() {
  m_InputPeak.store(0.f, std::memory_order_relaxed);
  m_OutputPeak.store(0.f, std::memory_order_relaxed);
  m_NewPeak.store(true, std::memory_order_relaxed);
}
