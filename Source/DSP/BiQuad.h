// Second-order filter in direct form II with low-pass and high-pass set-ups
// and a click-free coefficient change: the first block after a change starts
// with the filter that ran before it and crossfades to the new one.
#pragma once

template <typename T>
class CBiQuad {
 public:
  CBiQuad();
  virtual ~CBiQuad() {}

  // Low-pass and high-pass set-ups; d = 1/Q. The cut-off is limited to 0.499
  // times the sample rate 1/period.
  void set_TP2(double frequency, double d);
  void set_HP2(double frequency, double d);

  // Keeps the filter that runs now as the crossfade source of the next block
  // (only the first change before a block does so) and marks a change.
  void ParamChange();

  // Filters n samples; out may be in.
  void DoBiQuad(T* in, T* out, long n);
  // The same with float input.
  void DoBiQuad2(float* in, T* out, long n);
  // left.DoBiQuad(l, l, n) and right.DoBiQuad(r, r, n), to the bit, with the
  // two recursions side by side in one loop.
  static void DoBiQuadPair(CBiQuad& left, T* l, CBiQuad& right, T* r, long n);
  // A cascade of `count` pairs (at most kMaxCascade): stage k's filters are
  // left[k] and right[k]. Gives, to the bit, what copying inL, inR to outL,
  // outR and then DoBiQuadPair(*left[k], outL, *right[k], outR, n) for k = 0,
  // 1, ... in turn give, with all the stages' recursions in one loop so that
  // their chains overlap. The out buffers may be the in buffers. A stage with
  // a change pending crossfades as DoBiQuad does (the stages then run in turn).
  static constexpr int kMaxCascade = 3;
  static void DoBiQuadPairCascade(CBiQuad* const* left, CBiQuad* const* right, int count, const T* inL,
                                  const T* inR, T* outL, T* outR, long n);

  // Forgets the audio history: crossfade scratch, old states and both states.
  void Reset();

  // Working members; owners write `period` directly.
  T state1, state2;  // w[n-1], w[n-2]
  double period;     // sample period, seconds
  // Transfer function (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2).
  T b0, b1, b2, a1, a2;
  int changePending;
  static constexpr int kScratchSize = 45;
  static constexpr int kCrossfadeLength = 40;
  static constexpr int kOldFilterLength = 10;
  T scratch[kScratchSize];
  // The filter that ran before the last change: b0, b1, b2, a1, a2.
  T oldCoefficients[5];
  T oldState1, oldState2;

 private:
  void SetUp(double frequency, double d, bool lowPass);
  template <typename In>
  void Process(const In* in, T* out, long n);
};

extern template class CBiQuad<float>;
extern template class CBiQuad<double>;
