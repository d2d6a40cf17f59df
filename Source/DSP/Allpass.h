// Schroeder allpass with its delay memory inside the object, so that changing
// its delay never allocates.
#ifndef QV_DSP_ALLPASS_H
#define QV_DSP_ALLPASS_H

template <typename T>
class CAllpass {
 public:
  static constexpr int kMaxDelay = 2200;
  static constexpr int kMinDelay = 10;

  CAllpass();
  virtual ~CAllpass() {}
  CAllpass(const CAllpass&) = delete;
  CAllpass& operator=(const CAllpass&) = delete;

  // Delay of 10 to 2200 samples. A running allpass keeps its position unless
  // the new delay ends at or before it.
  void set_DelayInSamples(unsigned int samples);
  // (-g + z^-D) / (1 - g z^-D), g = coefficient, D = delay; out may be in.
  void DoAllpassReplace(T* in, T* out, long n);
  // Runs io[0..n-1] in place through count allpasses, first[0],
  // first[stride], first[2 stride], ..., in that order: the same as calling
  // DoAllpassReplace(io, io, n) on each, with the set-up of one call.
  static void DoAllpassChain(CAllpass* const* first, int count, int stride, T* io, long n);
  // Two chains at once: first[0], first[2], ... over io0 and first[1],
  // first[3], ... over io1 (2 count allpasses, all distinct; io0 and io1 do
  // not overlap): the same as DoAllpassChain(first, count, 2, io0, n) and
  // DoAllpassChain(first + 1, count, 2, io1, n).
  static void DoAllpassChainPair(CAllpass* const* first, int count, T* io0, T* io1, long n);
  // One allpass over one buffer: unit->DoAllpassReplace(in, out, n).
  struct Job {
    CAllpass* unit;
    T* in;
    T* out;
  };
  // Runs the jobs in their order over n samples each, with the set-up of one
  // call: the same as calling DoAllpassReplace for each in turn.
  static void DoAllpassJobs(const Job* jobs, int count, long n);

  // Working members; owners write `coefficient` directly and clear the
  // allpass by zeroing `buffer` and setting `cleared`.
  bool cleared;
  int delay;
  double coefficient;
  T buffer[kMaxDelay];
  T* position;     // element read and rewritten this sample
  long remaining;  // samples until position returns to the buffer start
};

extern template class CAllpass<float>;
extern template class CAllpass<double>;

#endif  // QV_DSP_ALLPASS_H
