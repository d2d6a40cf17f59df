/*
 * Builds a sine oscillator and takes its changes from other threads. The setters store a value
 * under the region and raise pending; the next Step() then has Update() rebuild the recursion. The
 * constructor calls the setters, so it creates the region first.
 */
#include "FastSin.h"

#include <cmath>
#include <new>

namespace {
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

class RegionLock {
 public:
  explicit RegionLock(MPCriticalRegionID id) : id_(id) { MPEnterCriticalRegion(id_, kDurationForever); }
  ~RegionLock() { MPExitCriticalRegion(id_); }
  RegionLock(const RegionLock&) = delete;
  RegionLock& operator=(const RegionLock&) = delete;

 private:
  MPCriticalRegionID id_;
};
}  // namespace

CFastSin::CFastSin(float sampleRate_, float frequency_, float phase)
    : sampleRate(44100.0), frequency(0.0), omega(frequency_ * kTwoPi / 44100.0), startPhase(0.0),
      twoCos(2.0 * std::cos(omega)), y(0.0), y1(0.0), y2(0.0), pending(false), region(nullptr) {
  if (MPCreateCriticalRegion(&region) != noErr || !region) throw std::bad_alloc();
  // A refused rate leaves 44100; a refused frequency leaves 0, a constant output of
  // sin(startPhase).
  SetSamplerate(sampleRate_, false);
  SetFrequencyInHz(frequency_, false);
  RegionLock lock(region);
  startPhase = phase;
  pending.store(true, std::memory_order_release);
}

CFastSin::~CFastSin() {
  if (region) MPDeleteCriticalRegion(region);
  region = nullptr;
}

void CFastSin::SetSamplerate(float rate, bool) {
  // Negated so that NaN is refused too.
  if (!(rate > 1.0f)) return;
  RegionLock lock(region);
  sampleRate = rate;
  pending.store(true, std::memory_order_release);
}

void CFastSin::SetFrequencyInHz(float frequency_, bool) {
  if (!(frequency_ > 0.0f)) return;
  RegionLock lock(region);
  frequency = frequency_;
  pending.store(true, std::memory_order_release);
}

void CFastSin::Update() {
  RegionLock lock(region);
  omega = kTwoPi * frequency / sampleRate;
  twoCos = 2.0 * std::cos(omega);
  // With p the start phase, twoCos * sin(p - omega) - sin(p - 2 omega) = sin(p).
  y1 = std::sin(startPhase - omega);
  y2 = std::sin(startPhase - 2.0 * omega);
  // Cleared inside the region, so a change stored afterwards raises it again.
  pending.store(false, std::memory_order_relaxed);
}
