// Cross-coupled stereo delay: two delay lines whose read positions are swung
// by two sine oscillators, and whose outputs, each passed through a
// three-band damping filter and negated, are fed back into the other line.
#ifndef QV_DSP_STEREOMODDELAY_H
#define QV_DSP_STEREOMODDELAY_H

#include "FastSin.h"
#include "VectorUnits.h"

template <typename T>
class CStereoModDelay {
 public:
  // Ring of kLineLength elements at indices 1..kLineLength; index 0 holds a
  // copy of the last element for the interpolation at index 1.
  static constexpr int kLineLength = 80000;

  // One side's damping filter (as the comb's), in direct form II.
  struct DampingFilter {
    T state1, state2;
    T d1, d2, c0, c1, c2;
  };

  CStereoModDelay();
  // The oscillators delete their own regions (the right one first).
  virtual ~CStereoModDelay() {}
  CStereoModDelay(const CStereoModDelay&) = delete;
  CStereoModDelay& operator=(const CStereoModDelay&) = delete;

  // Rescales delays, periods and depths to the new rate, restarts the write
  // indices and clears both lines and the damping states.
  void set_SampleRate(double newRate);
  // Speeds 0..1 of the two oscillators: 0.05 Hz up to 20 Hz, a whole number
  // of samples per cycle.
  void set_Rate(double left, double right);
  // As the comb's damping, the left side over delayL, the right over delayR.
  void set_3BandDamping(double lowPole, double highPole, double highGain, double midGain, double lowGain);
  // n samples; the outputs may be the inputs.
  void DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n);
  // The same at a vector level the caller read (QVDSP::ActiveVectorLevel()).
  void DoStereoModDelay(T* inL, T* inR, T* outL, T* outR, long n, QVDSP::VectorLevel level);

  // Zeroes both lines and the four damping states.
  void Clear();

  // Asks for what the next block's first samples read: the unit's state and
  // the lines at the read, write and feedback positions. The block's loop is
  // a recursion that waits on every one of these at its start.
  void PrefetchBlockStart() const {
    __builtin_prefetch(&writeIndexL);
    __builtin_prefetch(&dampL);
    __builtin_prefetch(&oscL);
    __builtin_prefetch(&oscR);
    PrefetchAround(lineL, writeIndexL, modOffsetL, delayL);
    PrefetchAround(lineR, writeIndexR, modOffsetR, delayR);
  }

  // Working members; the engine writes the delays (after zeroing the line
  // beyond the new delay), the depths with their halves, and clears the unit.
  T lineL[kLineLength + 1];
  T lineR[kLineLength + 1];
  int writeIndexL, writeIndexR;  // 1..kLineLength
  double modOffsetL, modOffsetR;  // samples behind the write index
  int periodL, periodR;           // oscillator periods, samples
  int depthL, depthR;
  double halfDepthL, halfDepthR;
  int delayL, delayR;  // 0..kLineLength
  DampingFilter dampL, dampR;
  double rate;
  CFastSin oscL, oscR;

 private:
  static int Held(long k) { return static_cast<int>(k < 0 ? 0 : (k > kLineLength ? kLineLength : k)); }
  static void PrefetchAround(const T* line, int write, double offset, int delay) {
    const long w = Held(write);
    __builtin_prefetch(line + w);
    __builtin_prefetch(line + Held(w - static_cast<long>(offset) - 1));
    const long f = w + Held(delay);
    __builtin_prefetch(line + Held(f > kLineLength ? f - kLineLength : f), 1);
  }
};

extern template class CStereoModDelay<float>;
extern template class CStereoModDelay<double>;

#endif  // QV_DSP_STEREOMODDELAY_H
