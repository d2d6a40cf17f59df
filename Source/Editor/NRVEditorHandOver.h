// What the editor shares with the threads other than its window's: a refresh
// asked for on a host thread (automation, a program change, a chunk, a
// resume) is only recorded here, without a lock and without allocation, and
// the window's idle applies the pending ones on the user-interface thread;
// and the answer to "is a crossover control being edited", which the effect
// may ask on any thread, kept up to date by the window as its focus moves.
#pragma once

#include <atomic>
#include <thread>

namespace Quenvale {
namespace NRV_Reverb {

class EditorHandOver {
 public:
  // Parameter tags 0 to 41, and one more place for the program name (154).
  static constexpr int kParameterPlaces = 42;
  static constexpr int kProgramNamePlace = kParameterPlaces;
  static constexpr int kPlaces = kParameterPlaces + 1;

  // The place of a refresh index, or -1 for one that refreshes nothing.
  static int PlaceOf(int index);
  static int IndexOf(int place);

  // The thread that runs the window; refreshes there are made at once.
  void SetUserInterfaceThread(std::thread::id id) { uiThread.store(id, std::memory_order_release); }
  bool OnUserInterfaceThread() const {
    return uiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
  }

  // Any thread: the latest value of index is to be shown. Several records of
  // one index before the next idle merge into one refresh with the last value.
  void Record(int index, float value);
  // User-interface thread: every pending refresh in ascending index order
  // (the program name last), each once; apply(index, value).
  template <class Apply>
  void TakePending(Apply&& apply);
  // Forgets whatever is pending (the window is rebuilt from the program).
  void Discard();
  bool HasPending() const { return anyPending.load(std::memory_order_acquire); }

  void SetCrossoverEditFocus(bool on) { crossoverEditFocus.store(on, std::memory_order_release); }
  bool HasCrossoverEditFocus() const { return crossoverEditFocus.load(std::memory_order_acquire); }

 private:
  std::atomic<std::thread::id> uiThread{std::thread::id()};
  std::atomic<bool> anyPending{false};
  std::atomic<bool> pending[kPlaces] = {};
  std::atomic<float> values[kPlaces] = {};
  std::atomic<bool> crossoverEditFocus{false};
};

template <class Apply>
void EditorHandOver::TakePending(Apply&& apply) {
  if (!anyPending.exchange(false, std::memory_order_acq_rel)) return;
  for (int place = 0; place < kPlaces; ++place) {
    if (!pending[place].exchange(false, std::memory_order_acq_rel)) continue;
    apply(IndexOf(place), values[place].load(std::memory_order_relaxed));
  }
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
