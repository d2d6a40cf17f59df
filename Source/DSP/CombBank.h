// The engine's comb bank: runs a list of combs over one block, several combs
// side by side in the lanes of the vector unit.
//
// The result is the same, to the bit, as calling CComb::Do3BandComb for each
// comb in list order: every comb does exactly the arithmetic of its own block
// function, and each output sample receives the combs' contributions in list
// order.
//
// How: the block runs in chunks no longer than the shortest loop delay of the
// combs at work, so that within a chunk no comb reads a loop element it has
// written in the same chunk. Then, for each comb along time, the loop output
// is added to the output and the loop input x * gain + y is formed (vectors
// along time); the damping recursion runs sample by sample with one comb per
// vector lane (a lane-by-time transpose in and out); and the new loop values
// are stored along time again.
#pragma once

#include <cstdint>

#include "Comb.h"

namespace QVDSP {

template <typename T>
struct CombLane {
  CComb<T>* comb;
  T* out;
};

// Where a comb stands in its loop buffer and its ring.
template <typename T>
struct CombCursor {
  T* pos;
  long left;  // samples until pos returns to the loop buffer start
  T* rd;
};

// What one lane's chunks use in the steady state, together: the loop and
// ring positions, how far the loop position runs before its loop buffer or
// its ring wraps, the output and the input gain. The samples left to the
// loop buffer's end follow from the loop position (buffer + delay - pos), so
// a chunk that wraps nothing moves two pointers on and nothing else.
template <typename T>
struct CombLaneRun {
  T* pos;
  T* rd;
  T* limit;  // pos + min(left - 1, rd - ring): a chunk of up to limit - pos samples wraps neither
  T* out;
  double gain;
};

// What the bank keeps of one group of combs from one block to the next: the
// coefficients and damping states in lane order, as the group's vectors load
// them, the cursors, and which combs at which revision they belong to. Used
// while the group's combs, outputs and revisions stay as they were; anything
// else makes the group load its combs again. Meanwhile the cursors and the
// damping states here are the combs' moving state, lent to them (see
// CComb::LendMovingState): a comb reads it from here, and takes it back at
// its next change or when the group loads other combs.
template <typename T>
struct CombGroupKeep {
  // The widest group: two vectors of 64 bytes (32 floats, 16 doubles).
  static constexpr int kLanes = 2 * 64 / static_cast<int>(sizeof(T));
  alignas(64) T k0[kLanes], k1[kLanes], k2[kLanes], e1[kLanes], e2[kLanes], s1[kLanes], s2[kLanes];
  CComb<T>* comb[kLanes];
  const typename CComb<T>::KernelState* kernel[kLanes];
  T* out[kLanes];
  unsigned revision[kLanes];
  CombLaneRun<T> lane[kLanes];  // moved on in place by the group's blocks
  long shortest;
  int count = 0;  // 0: nothing kept
};

// The bank's state across blocks, for the engine's combs (up to 80, in
// groups of at least 4). Its combs read their moving state from it, so it
// stays where it is (no copy) and lives as long as any comb it ran is read
// or changed.
template <typename T>
struct CombBankKeep {
  CombBankKeep() = default;
  CombBankKeep(const CombBankKeep&) = delete;
  CombBankKeep& operator=(const CombBankKeep&) = delete;
  static constexpr int kGroups = 20;
  static constexpr int kCombs = 80;
  CombGroupKeep<T> group[kGroups];
  int level = -1;  // the vector level the groups were formed at
  // The last block's lanes and those of them that sounded, and the count of
  // comb changes after it: while the lanes and that count stay, so do the
  // sounding lanes and every group.
  int laneCount = -1;  // -1: nothing kept
  int activeCount = 0;
  std::uint64_t changes = 0;
  CombLane<T> lanes[kCombs];
  CombLane<T> active[kCombs];

  // For a caller that passes the same lane array from block to block and
  // says when it changes the lanes in it (their combs, outputs, order or
  // count): the bank then compares the array and its revision with the last
  // block's instead of every lane. Until the first call, the bank compares
  // the lanes.
  void NewLanes() { ++lanesRevision; }
  std::uint64_t lanesRevision = 0;  // 0: the caller does not say
  std::uint64_t keptLanesRevision = 0;
  const CombLane<T>* keptLanesAt = nullptr;
};

// Runs every lane's comb over n samples, adding into the lane's output, with
// the effect of calling lanes[k].comb->Do3BandComb(lanes[k].out, n) for k in
// order. `active` is scratch of at least `count` lanes; `keep`, when given,
// carries the groups' lane-order state from block to block (the result is
// the same with and without; with it, a group that stays as it was neither
// loads nor stores its combs). Audio thread: no allocation, no lock.
template <typename T>
void RunCombBank(const CombLane<T>* lanes, int count, long n, CombLane<T>* active,
                 CombBankKeep<T>* keep = nullptr);

// The first step of the bank: takes over each comb's pending input, then puts
// the lanes whose comb sounds (attached, with a loop delay) into `active`, in
// order; returns how many.
template <typename T>
inline int CollectActiveCombs(const CombLane<T>* lanes, int count, CombLane<T>* active) {
  int m = 0;
  for (int k = 0; k < count; ++k) {
    if (!lanes[k].comb->BeginBlock()) continue;  // silent
    active[m++] = lanes[k];
  }
  return m;
}

extern template void RunCombBank<float>(const CombLane<float>*, int, long, CombLane<float>*, CombBankKeep<float>*);
extern template void RunCombBank<double>(const CombLane<double>*, int, long, CombLane<double>*,
                                         CombBankKeep<double>*);

}  // namespace QVDSP
