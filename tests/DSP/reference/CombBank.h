// The engine's comb bank: runs a list of combs over one block with several
// combs interleaved sample by sample, so that their independent feedback
// recursions overlap in the processor instead of waiting on one another.
//
// The result is the same, to the bit, as calling CComb::Do3BandComb for each
// comb in list order: every comb does exactly the arithmetic of its own block
// function, and each output sample receives the combs' contributions in list
// order.
// The reference copy keeps a guard of its own: GCC's #pragma once takes a copy
// with the same text and time stamp as the product's header for that header.
#ifndef QVREF_COMBBANK_H
#define QVREF_COMBBANK_H

#include <algorithm>

#include "Comb.h"

namespace QVDSP {

// The lanes and the collection of the sounding combs are the product's
// (CombBank.h); the interleaved run below is the plain form the bank replaced.
using ::QVDSP::CombLane;

namespace detail {

// G combs over n samples, interleaved. All G combs are attached and have a
// loop delay.
template <typename T, int G>
void RunInterleaved(const CombLane<T>* lanes, long n) {
  CComb<T>* comb[G];
  typename CComb<T>::KernelState c[G];
  T* out[G];
  T* pos[G];
  long left[G];
  T* rd[G];
  double gain[G];
  T k0[G], k1[G], k2[G], e1[G], e2[G], s1[G], s2[G];
  for (int g = 0; g < G; ++g) {
    comb[g] = lanes[g].comb;
    c[g] = comb[g]->LoadKernelState();
    out[g] = lanes[g].out;
    pos[g] = c[g].position;
    left[g] = c[g].remaining;
    rd[g] = c[g].ringRead;
    gain[g] = c[g].inputGain;
    k0[g] = c[g].c0;
    k1[g] = c[g].c1;
    k2[g] = c[g].c2;
    e1[g] = c[g].d1;
    e2[g] = c[g].d2;
    s1[g] = c[g].state1;
    s2[g] = c[g].state2;
  }
  long i = 0;
  while (i < n) {
    long run = n - i;
    for (int g = 0; g < G; ++g) {
      if (left[g] <= 0) {
        pos[g] = c[g].buffer;
        left[g] = c[g].delay;
      }
      const long ringLeft = static_cast<long>(rd[g] - c[g].ring) + 1;
      run = std::min(run, std::min(left[g], ringLeft));
    }
    for (long j = 0; j < run; ++j) {
      // Unrolled, so that every lane's state stays in registers.
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) {
        const T y = pos[g][j];
        out[g][i + j] += y;
        const T x = rd[g][-j];
        const T in = static_cast<T>(static_cast<double>(x) * gain[g] + static_cast<double>(y));
        const T v = in - e1[g] * s1[g] - e2[g] * s2[g];
        pos[g][j] = -(k0[g] * v + k1[g] * s1[g] + k2[g] * s2[g]);
        s2[g] = s1[g];
        s1[g] = v;
      }
    }
    i += run;
    for (int g = 0; g < G; ++g) {
      pos[g] += run;
      left[g] -= run;
      rd[g] -= run;
      if (rd[g] < c[g].ring) rd[g] += c[g].ringLength;
      if (left[g] == 0) {
        pos[g] = c[g].buffer;
        left[g] = c[g].delay;
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    c[g].position = pos[g];
    c[g].remaining = left[g];
    c[g].ringRead = rd[g];
    c[g].state1 = s1[g];
    c[g].state2 = s2[g];
    comb[g]->StoreKernelState(c[g]);
  }
}

}  // namespace detail

// Runs every lane's comb over n samples, adding into the lane's output, with
// the effect of calling lanes[k].comb->Do3BandComb(lanes[k].out, n) for k in
// order. `active` is scratch of at least `count` lanes.
template <typename T>
void RunCombBank(const CombLane<T>* lanes, int count, long n, CombLane<T>* active) {
  if (n <= 0) {
    // Only what a comb's block function does before its loop.
    for (int k = 0; k < count; ++k) lanes[k].comb->Do3BandComb(lanes[k].out, n);
    return;
  }
  const int m = ::QVDSP::CollectActiveCombs(lanes, count, active);
  int k = 0;
  // Four lanes keep their recursions in registers; more would spill.
  for (; k + 4 <= m; k += 4) detail::RunInterleaved<T, 4>(active + k, n);
  if (m - k == 3) detail::RunInterleaved<T, 3>(active + k, n);
  if (m - k == 2) detail::RunInterleaved<T, 2>(active + k, n);
  if (m - k == 1) detail::RunInterleaved<T, 1>(active + k, n);
}

}  // namespace QVDSP

#endif  // QVREF_COMBBANK_H
