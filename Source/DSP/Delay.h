// Plain delay line of a fixed capacity. A delay of 0 plays one sample late,
// as does a delay of 1.
#ifndef QV_DSP_DELAY_H
#define QV_DSP_DELAY_H

template <typename T>
class CDelay {
 public:
  explicit CDelay(long capacity);
  virtual ~CDelay();
  CDelay(const CDelay&) = delete;
  CDelay& operator=(const CDelay&) = delete;

  // out may be in.
  void DoDelay(T* in, T* out, long n);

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
