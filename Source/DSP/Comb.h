// Feedback comb filter whose loop passes through a three-band damping filter
// (low, mid and high band split by two crossover poles). The comb reads its
// input from a late-input ring it does not own, through its own read
// position, which runs one element down per sample like the ring's writer.
//
// The engine configures a comb through its calls, each of which recomputes
// what depends on the values it sets; the comb bank runs its block through
// one load and one store of its kernel state, or keeps the moving part of it
// itself from block to block (lent, see LendMovingState).
#pragma once

#include <atomic>
#include <cstdint>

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
  // What the engine sets of a comb's input: the input delay (as
  // set_InputDelay), the input offset and the short-comb scaling.
  struct InputSettings {
    int delay;
    double offset;
    double shortFactor;
    int shortThreshold;
  };
  // Sets all of the input at once, then recomputes the input gain once.
  void ConfigureInput(const InputSettings& input, T volatile* writePosition);
  // inputGain = maxGain^inputDelay + inputOffset, reduced for short combs.
  void calc_InputDamp();
  // Band gains are per sample; crossovers given as poles.
  void set_3BandDamping(double lowPole, double highPole, double highGain, double midGain, double lowGain);
  // Attaches the comb to a late-input ring of `length` elements (none with
  // a null ring: the comb is then silent); its read position follows from
  // the input delay at the next block.
  void AttachRing(T* ring, long length);
  // Zeroes the loop (only below the delay holds sound) and the damping
  // states, and marks the comb cleared.
  void Clear();
  // Adds the comb's output to out[0..n-1].
  void Do3BandComb(T* out, long n);

  // What a block's kernel reads of the comb and, for the moving part, writes
  // back (the comb keeps these values together in this form).
  struct KernelState {
    // Fixed within a block.
    T* buffer;
    int delay;
    T* ring;
    long ringLength;
    double inputGain;
    T c0, c1, c2, d1, d2;
    // Moved on by the block.
    T* position;
    long remaining;  // samples until position returns to the buffer start
    T* ringRead;
    T state1, state2;
  };
  // The start of a block: takes over the pending input; whether the comb
  // sounds (attached, with a loop delay).
  bool BeginBlock() {
    Fetch();
    if (inputPending) {
      Touch();
      kernel.ringRead = nextRingRead;
      kernel.ringLength = nextRingLength;
      inputPending = false;
    }
    return kernel.delay != 0 && kernel.ring && kernel.ringRead && kernel.ringLength > 0;
  }
  const KernelState& LoadKernelState() const {
    Fetch();
    return kernel;
  }
  // Counts every change of the comb other than StoreKernelState (and the
  // stores below, and lending): while it stays, the kernel state is what the
  // last store left or where it was lent, so that a caller may keep its own
  // copy of it across blocks.
  unsigned get_Revision() const { return revision; }
  // Counts every change of every comb of this sample type, as the revision
  // does for one: while it stays, no comb changed. A relaxed atomic, read and
  // moved on without waiting on any thread.
  static std::uint64_t get_Changes() { return changes.load(std::memory_order_relaxed); }
  // The end of a block: stores the moving part (tiny damping states
  // flushed to zero) and marks the comb in use. Leaves the revision as it is,
  // unless the moving part was lent: the lender's copy then no longer holds,
  // and the store counts as a change.
  void StoreKernelState(const KernelState& k) {
    EndLending();
    StoreFlushedKernelState(k);
    kernel.state1 = FlushTiny(k.state1);
    kernel.state2 = FlushTiny(k.state2);
  }
  // The same for states that are flushed already (the comb bank flushes
  // them lane by lane, as FlushTiny does).
  void StoreFlushedKernelState(const KernelState& k) {
    EndLending();
    kernel.position = k.position;
    kernel.remaining = k.remaining;
    kernel.ringRead = k.ringRead;
    kernel.state1 = k.state1;
    kernel.state2 = k.state2;
    cleared = false;
  }

  // The moving part alone, from a caller that keeps it in a form of its own
  // (states flushed already, as for StoreFlushedKernelState).
  void StoreMovingState(T* position, long remaining, T* ringRead, T state1, T state2) {
    EndLending();
    kernel.position = position;
    kernel.remaining = remaining;
    kernel.ringRead = ringRead;
    kernel.state1 = state1;
    kernel.state2 = state2;
    cleared = false;
  }

  // Where a caller that runs the comb's blocks keeps the moving part (the
  // states flushed already) while the comb stays as it is. Without
  // `remaining`, the samples until the position returns to the buffer start
  // follow from the position (buffer + delay - position), as they always do
  // between blocks.
  struct MovingStateAt {
    T* const* position;
    const long* remaining;  // may be null
    T* const* ringRead;
    const T* state1;
    const T* state2;
  };
  // The end of a block whose moving part stays where `at` points, moved on
  // there by the caller's next blocks: the comb reads it from there whenever
  // it is asked for it, and takes it back at its next change (every call
  // that counts as one, and the stores above). Marks the comb in use. The
  // caller keeps `at` valid while the comb is lent, or takes it back first.
  void LendMovingState(const MovingStateAt& at) {
    lent = at;
    cleared = false;
  }
  // Takes the moving part back when it is lent to `position` (else nothing):
  // for a caller that is about to use that place for another comb.
  void ReturnMovingState(T* const* position) {
    if (lent.position == position && position) {
      Fetch();
      lent = {};
    }
  }
  bool is_Lent() const { return lent.position != nullptr; }

  // Read access to the working values.
  int get_Delay() const { return kernel.delay; }
  int get_Capacity() const { return capacity; }
  const T* get_Buffer() const { return kernel.buffer; }
  bool is_Cleared() const { return cleared; }
  bool is_InputPending() const { return inputPending; }
  int get_InputDelay() const { return inputDelay; }
  double get_InputGain() const { return kernel.inputGain; }
  double get_InputOffset() const { return inputOffset; }
  double get_ShortFactor() const { return shortFactor; }
  int get_ShortThreshold() const { return shortThreshold; }
  double get_MaxGain() const { return maxGain; }
  const T* get_NextRingRead() const { return nextRingRead; }
  long get_NextRingLength() const { return nextRingLength; }

 private:
  static T FlushTiny(T v) { return (v > T(-1e-34) && v < T(1e-34)) ? T(0) : v; }
  void set_InputDelayOnly(int samples, T volatile* writePosition);

  // The lent moving part, as it stands now, into the comb's own copy.
  void Fetch() const {
    if (!lent.position) return;
    kernel.position = *lent.position;
    kernel.remaining =
        lent.remaining ? *lent.remaining : static_cast<long>(kernel.buffer + kernel.delay - kernel.position);
    kernel.ringRead = *lent.ringRead;
    kernel.state1 = *lent.state1;
    kernel.state2 = *lent.state2;
  }
  // The moving part back for good, before it is written here: the caller's
  // copy no longer holds, so this counts as a change.
  void EndLending() {
    if (!lent.position) return;
    Touch();
  }

  // A change of the comb: its revision and the count of all changes move on;
  // a lent moving part comes back first.
  void Touch() {
    if (lent.position) {
      Fetch();
      lent = {};
    }
    ++revision;
    changes.fetch_add(1, std::memory_order_relaxed);
  }

  // Buffer of capacity elements. While the moving part is lent, the copy
  // here is brought up to date on every read of it (hence mutable).
  mutable KernelState kernel;
  MovingStateAt lent{};  // position null: not lent
  unsigned revision = 0;
  static inline std::atomic<std::uint64_t> changes{0};
  bool cleared;
  bool inputPending;
  int capacity;
  T* nextRingRead;
  long nextRingLength;
  int inputDelay;
  double inputOffset;
  double shortFactor;
  int shortThreshold;
  double maxGain;
};

extern template class CComb<float>;
extern template class CComb<double>;
