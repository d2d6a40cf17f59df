// Helpers shared by the engine tests: building configured engines, running
// signals through them block by block, and measuring decay times (the
// impulse and the energy measure come from TestSignals.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Reverb.h"
#include "TestSignals.h"

namespace qvtest {

// An engine (CReverb<T> or a test's subclass of it) given its rate, quality
// and block size in the order CReverbBase::CreateAndInit gives them.
template <typename Engine>
std::unique_ptr<Engine> MakeConfigured(float hostRate, long blockSize, int quality) {
  auto engine = std::make_unique<Engine>();
  engine->set_SampleRate(hostRate);
  engine->set_Quality(quality);
  engine->set_BlockSize(blockSize);
  return engine;
}

// An engine configured as CReverbBase::CreateAndInit does it. The echo's
// line delays are set only by set_Echo (until then the echo swallows its
// input), so the helper pushes the echo as the effect always does.
template <typename T>
std::unique_ptr<CReverb<T>> MakeEngine(float hostRate, long blockSize, int quality) {
  auto engine = MakeConfigured<CReverb<T>>(hostRate, blockSize, quality);
  engine->set_Echo(0.0f, 300.0f);
  return engine;
}

struct Stereo {
  std::vector<float> l, r;
};

inline Stereo Impulse(long length, float level = 1.0f) {
  return Stereo{ImpulseSignal(length, level), ImpulseSignal(length, level)};
}

// Runs the input through the engine in blocks of `block` samples (replacing).
inline Stereo Run(CReverbBase& engine, const Stereo& input, long block) {
  const long length = static_cast<long>(input.l.size());
  Stereo out{std::vector<float>(length), std::vector<float>(length)};
  std::vector<float> inL(block), inR(block);
  for (long start = 0; start < length; start += block) {
    const long n = std::min(block, length - start);
    std::copy(input.l.begin() + start, input.l.begin() + start + n, inL.begin());
    std::copy(input.r.begin() + start, input.r.begin() + start + n, inR.begin());
    float* in[2] = {inL.data(), inR.data()};
    float* o[2] = {out.l.data() + start, out.r.data() + start};
    engine.DoReverb(in, o, n, true);
  }
  return out;
}

// Reverberation time from an impulse response by Schroeder's backward
// integration: the straight line fitted to the energy decay curve between
// `fromDb` and `toDb` below its start, extrapolated to 60 dB.
inline double DecayTime60(const Stereo& ir, double sampleRate, double fromDb = -5.0, double toDb = -35.0) {
  const size_t n = ir.l.size();
  std::vector<double> edc(n);
  double sum = 0.0;
  for (size_t i = n; i-- > 0;) {
    sum += double(ir.l[i]) * ir.l[i] + double(ir.r[i]) * ir.r[i];
    edc[i] = sum;
  }
  if (!(edc[0] > 0.0)) return 0.0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  long count = 0;
  for (size_t i = 0; i < n; ++i) {
    const double db = 10.0 * std::log10(edc[i] / edc[0]);
    if (db > fromDb) continue;
    if (db < toDb) break;
    const double t = double(i) / sampleRate;
    sx += t;
    sy += db;
    sxx += t * t;
    sxy += t * db;
    ++count;
  }
  if (count < 2) return 0.0;
  const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
  return -60.0 / slope;
}

}  // namespace qvtest
