// Recursive sine oscillator (two multiplications per sample) with its own
// critical region, so that a rate or frequency change made on another thread
// reaches the audio thread at the next sample.
//
// The per-sample step is made by the user:
//   y = twoCos * y1 - y2; y2 = y1; y1 = y;    (see Step())
// and before it, when `pending` is set, Update(). After Update the next output
// is sin(startPhase): every change restarts the oscillator at its start phase.
#pragma once

#include <atomic>

#include "Multiprocessing.h"

class CFastSin {
 public:
  // Throws std::bad_alloc when the region cannot be created.
  CFastSin(float sampleRate, float frequency, float phase);
  // Deletes the oscillator's region; the oscillator is its only owner.
  ~CFastSin();
  CFastSin(const CFastSin&) = delete;
  CFastSin& operator=(const CFastSin&) = delete;

  // Only a rate above 1 Hz is taken; the boolean has no effect.
  void SetSamplerate(float rate, bool);
  // Only a frequency above 0 is taken; the boolean has no effect.
  void SetFrequencyInHz(float frequency, bool);
  // Recomputes the recursion from the stored rate and frequency (audio thread).
  void Update();

  // One step of the recursion, with the pending change taken first.
  inline double Step() {
    if (pending.load(std::memory_order_acquire)) Update();
    y = twoCos * y1 - y2;
    y2 = y1;
    y1 = y;
    return y;
  }

  // Values guarded by the region: sampleRate, frequency, startPhase, pending.
  double sampleRate;
  double frequency;
  double omega;  // angular step, radians per sample
  double startPhase;
  // Recursion state, owned by the thread that runs the oscillator.
  double twoCos;
  double y, y1, y2;
  std::atomic<bool> pending;
  MPCriticalRegionID region;
};
