// One channel's conversion between the host's rate and the engine's rate:
// 4-point cubic interpolation at a fractional read position, with an
// anti-alias low-pass at the higher rate when the rate goes down. The output
// side passes its samples through a small ring, so that every block yields
// exactly the host's block of samples at a fixed latency.
#pragma once

#include "BiQuad.h"

template <typename T>
class CSampleRateConvert {
 public:
  static constexpr long kHistory = 4;

  CSampleRateConvert();
  virtual ~CSampleRateConvert();
  CSampleRateConvert(const CSampleRateConvert&) = delete;
  CSampleRateConvert& operator=(const CSampleRateConvert&) = delete;

  // Sets the filter for the two rates, the step, and restarts the phase.
  void set_AntiAlias();
  // Largest input block and the output block; allocates the buffers
  // (std::bad_alloc propagates) and leaves the converter inactive.
  bool set_BlockSize(long inCount, long outCount);
  void ResetBuffers();
  void DeleteBuffers();
  // n host samples in; returns the number of internal samples written.
  long DoConvertInput(float* in, T* out, long n);
  // nIn internal samples in; nOut host samples added into out.
  void DoConvertOutput(T* in, float* out, long nIn, long nOut);
  // l.DoConvertInput(inL, outL, n) and then r.DoConvertInput(inR, outR, n),
  // to the bit; returns r's count. When both converters stand alike (as the
  // engine's two always do) one pass of the phase serves both.
  static long DoConvertInputPair(CSampleRateConvert& l, float* inL, T* outL, CSampleRateConvert& r, float* inR,
                                 T* outR, long n);
  // l.DoConvertOutput(inL, outL, nIn, nOut) and then r.DoConvertOutput(inR,
  // outR, nIn, nOut), to the bit, likewise. The `filters` pairs of filters
  // (none by default) run first, as CBiQuad<T>::DoBiQuadPair(*preLeft[k],
  // inL, *preRight[k], inR, nIn) in turn would; up to kMaxCascade - 1 of them
  // run in one loop with the anti-alias filters. inL and inR then hold what
  // they held or the filtered signal.
  static void DoConvertOutputPair(CSampleRateConvert& l, T* inL, float* outL, CSampleRateConvert& r, T* inR,
                                  float* outR, long nIn, long nOut, CBiQuad<T>* const* preLeft = nullptr,
                                  CBiQuad<T>* const* preRight = nullptr, int filters = 0);

  // Working members; the engine writes `active`, `sourceRate` and
  // `targetRate` directly, then calls set_AntiAlias().
  bool active;
  double sourceRate;
  double targetRate;
  double step;   // sourceRate / targetRate
  double phase;  // read position in the work buffer, source samples
  T* work;       // kHistory history samples, then the block
  float* ring;   // output ring
  long ringLength;
  float* ringWrite;
  float* ringRead;
  float* ringEnd;
  long workLength;   // input block + 10
  long outputBlock;
  long latency;      // int(targetRate / 12000 + 0.5) + 1
  CBiQuad<T>* antiAlias;

 private:
  // Interpolates the block held in work[kHistory..kHistory+n-1]; each result
  // goes to sink(j, value). Returns the count.
  template <typename Sink>
  long Interpolate(long n, Sink sink);
  // The same for two converters of the same shape, into outL and outR from
  // index `at` on; with length > 0 they are rings of that length, and `at`
  // moves on to the index after the last result.
  template <typename Out>
  static long InterpolatePair(CSampleRateConvert& l, CSampleRateConvert& r, long n, Out* outL, Out* outR,
                              long length, long& at);
  // Whether the block converts (else it copies).
  bool Converts() const;
  // Whether DoConvertInput, DoConvertOutput pass the block through.
  bool PassesInput() const { return sourceRate == targetRate || !active || !work; }
  bool PassesOutput() const { return PassesInput() || !ring; }
  static bool SameShape(const CSampleRateConvert& l, const CSampleRateConvert& r);
  long UsableCount(long n) const;
};

extern template class CSampleRateConvert<float>;
extern template class CSampleRateConvert<double>;
