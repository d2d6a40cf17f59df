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

#include "Comb.h"

namespace QVDSP {

template <typename T>
struct CombLane {
  CComb<T>* comb;
  T* out;
};

// Runs every lane's comb over n samples, adding into the lane's output, with
// the effect of calling lanes[k].comb->Do3BandComb(lanes[k].out, n) for k in
// order. `active` is scratch of at least `count` lanes. Audio thread: no
// allocation, no lock.
template <typename T>
void RunCombBank(const CombLane<T>* lanes, int count, long n, CombLane<T>* active);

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

extern template void RunCombBank<float>(const CombLane<float>*, int, long, CombLane<float>*);
extern template void RunCombBank<double>(const CombLane<double>*, int, long, CombLane<double>*);

}  // namespace QVDSP
