// Plain delay line of a fixed capacity. A delay of 0 plays one sample late,
// as does a delay of 1.
#ifndef QV_DSP_DELAY_H
#define QV_DSP_DELAY_H

#include "VectorUnits.h"

template <typename T>
class CDelay {
 public:
  explicit CDelay(long capacity);
  virtual ~CDelay();
  CDelay(const CDelay&) = delete;
  CDelay& operator=(const CDelay&) = delete;

  // out may be in.
  void DoDelay(T* in, T* out, long n);
  // Two lines in place, each input sample plus `addend` going into its line:
  // x0 through a and x1 through b, as x[i] += addend then DoDelay(x, x, n)
  // would, in one pass; at a vector level the caller read
  // (QVDSP::ActiveVectorLevel()).
  static void DoDelayPairAdding(CDelay& a, CDelay& b, T* x0, T* x1, long n, T addend, QVDSP::VectorLevel level);

  // Working members; the owner sets `delay` (0 to `capacity`) directly after
  // zeroing the buffer from the new delay to its end.
  T* buffer;     // capacity elements
  T* position;
  long delay;
  long capacity;
};

extern template class CDelay<float>;
extern template class CDelay<double>;

#endif  // QV_DSP_DELAY_H
