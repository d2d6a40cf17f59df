// Feedback comb filter whose loop passes through a three-band damping filter
// (low, mid and high band split by two crossover poles). The comb reads its
// input from a late-input ring it does not own, through its own read
// position, which runs one element down per sample like the ring's writer.
// The reference copy keeps a guard of its own: GCC's #pragma once takes a copy
// with the same text and time stamp as the product's header for that header.
#ifndef QVREF_COMB_H
#define QVREF_COMB_H

template <typename T>
class CComb {
 public:
  static constexpr int kMinDelay = 10;

  explicit CComb(long capacity);
  virtual ~CComb();
  CComb(const CComb&) = delete;
  CComb& operator=(const CComb&) = delete;

  // Loop delay of 10 to `capacity` samples. A running comb keeps its
  // position unless the new delay ends at or before it.
  void set_DelayInSamples(long samples);
  // Input delay, cut down to a multiple of `delay`, behind the ring's current
  // write position; takes effect at the next block.
  void set_InputDelay(int samples, T volatile* writePosition);
  // inputGain = maxGain^inputDelay + inputOffset, reduced for short combs.
  void calc_InputDamp();
  // Band gains are per sample; crossovers given as poles.
  void set_3BandDamping(double lowPole, double highPole, double highGain, double midGain, double lowGain);
  // Adds the comb's output to out[0..n-1].
  void Do3BandComb(T* out, long n);

  // Working members; the engine writes several of them directly (ring
  // attachment, attack shaping, clearing).
  bool cleared;
  bool inputPending;
  int delay;
  int capacity;
  T* buffer;  // capacity elements
  T* position;
  T* ring;
  T* ringRead;
  long ringLength;
  T* nextRingRead;
  long nextRingLength;
  int inputDelay;
  double inputGain;
  double inputOffset;
  double shortFactor;
  int shortThreshold;
  double maxGain;
  T state1, state2;
  T d1, d2, c0, c1, c2;
  long remaining;  // samples until position returns to the buffer start
};

extern template class CComb<float>;
extern template class CComb<double>;

#endif  // QVREF_COMB_H
