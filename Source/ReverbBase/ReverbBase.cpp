/*
 * Builds, configures and replaces the engine behind the caller's pointer. ChangeBitDepth checks
 * the request, then leaves the work to CreateAndInit, which gives up the old engine before it
 * makes the new one. After a failure in CreateAndInit past its null check, the pointer is null.
 */
#include "ReverbBase.h"

#include <new>

#include "FpuTools.h"
#include "Reverb.h"

bool CReverbBase::CreateAndInit(CReverbBase** engine, float hostRate, long blockSize, int quality,
                                BitDepth_t bitDepth) {
  Quenvale::FPU::defaultFloatingPointGuard guard;
  if (!engine) return false;
  CReverbBase* old = *engine;
  *engine = nullptr;
  delete old;
  try {
    CReverbBase* fresh = nullptr;
    switch (bitDepth) {
      case kBitDepth64: fresh = new CReverb<double>(); break;
      case kBitDepth32: fresh = new CReverb<float>(); break;
      default: return false;
    }
    *engine = fresh;
    if (!fresh->ConstructorSucceded()) {
      *engine = nullptr;
      delete fresh;
      return false;
    }
    // The engine is already in *engine here, so the handler below can delete it when a setter runs
    // out of memory.
    fresh->set_SampleRate(hostRate);
    fresh->set_Quality(quality);
    fresh->set_BlockSize(blockSize);
    return true;
  } catch (const std::bad_alloc&) {
    // Must not reach the host: no engine, and the effect passes audio through.
    delete *engine;
    *engine = nullptr;
    return false;
  }
}

bool CReverbBase::ChangeBitDepth(CReverbBase** engine, BitDepth_t bitDepth) {
  if (!engine || !*engine) return false;
  // An unknown precision would only delete the engine: keep it.
  if (bitDepth != kBitDepth32 && bitDepth != kBitDepth64) return false;
  if ((*engine)->get_bitDepth() == bitDepth) return false;
  // Read now, because CreateAndInit deletes this engine before it builds the next.
  const float rate = (*engine)->get_SampleRate();
  const long blockSize = (*engine)->get_BlockSize();
  const int quality = (*engine)->get_Quality();
  return CreateAndInit(engine, rate, blockSize, quality, bitDepth);
}
