// The interleaved comb bank gives, to the bit, what the combs' own block
// functions give one after the other.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Comb.h"
#include "CombBank.h"

namespace {

template <typename T>
struct Bank {
  std::vector<std::unique_ptr<CComb<T>>> combs;
  std::vector<T> ring[2];
  T* write[2];
};

// Builds `count` combs reading two rings, with delays, input delays and
// damping drawn from `seed`; both banks built from the same seed are equal.
template <typename T>
Bank<T> MakeBank(int count, long ringLength, unsigned seed) {
  Bank<T> b;
  std::mt19937 gen(seed);
  for (int side = 0; side < 2; ++side) {
    b.ring[side].assign(ringLength, T(0));
    b.write[side] = b.ring[side].data() + ringLength - 1;
  }
  for (int k = 0; k < count; ++k) {
    auto c = std::make_unique<CComb<T>>(4000);
    c->set_DelayInSamples(std::uniform_int_distribution<long>(10, 3000)(gen));
    c->AttachRing(b.ring[k & 1].data(), ringLength);
    c->set_InputDelay(std::uniform_int_distribution<int>(0, 9000)(gen), b.write[k & 1]);
    c->set_3BandDamping(0.7, -0.3, 0.9990, 0.9995, 0.9998);
    b.combs.push_back(std::move(c));
  }
  return b;
}

template <typename T>
class CombBankExact : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CombBankExact, SampleTypes);

TYPED_TEST(CombBankExact, MatchesTheCombsOneAfterTheOther) {
  using T = TypeParam;
  const long ringLength = 12000;
  for (int count : {1, 2, 3, 5, 8, 11, 68}) {
    Bank<T> a = MakeBank<T>(count, ringLength, 100 + count);
    Bank<T> b = MakeBank<T>(count, ringLength, 100 + count);
    if (count > 3) b.combs[2]->AttachRing(nullptr, 0);  // a silent comb in the list
    if (count > 3) a.combs[2]->AttachRing(nullptr, 0);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<QVDSP::CombLane<T>> lanes(count), scratch(count);
    std::vector<T> outA[2], outB[2];
    long written = 0;
    for (int block = 0; block < 40; ++block) {
      const long n = 1 + (block * 379) % 1200;  // odd sizes, across every wrap
      // Feed both rings the same signal, moving the write positions down.
      for (long j = 0; j < n; ++j, ++written) {
        for (int side = 0; side < 2; ++side) {
          const T x = written < 20000 ? static_cast<T>(noise(gen)) : T(0);
          *a.write[side] = x;
          *b.write[side] = x;
          if (a.write[side] == a.ring[side].data()) {
            a.write[side] += ringLength - 1;
            b.write[side] += ringLength - 1;
          } else {
            --a.write[side];
            --b.write[side];
          }
        }
      }
      for (int side = 0; side < 2; ++side) {
        outA[side].assign(n, T(0.125));
        outB[side].assign(n, T(0.125));
      }
      for (int k = 0; k < count; ++k) {
        const int side = (k & 2) ? 1 - (k & 1) : (k & 1);
        a.combs[k]->Do3BandComb(outA[side].data(), n);
        lanes[k] = {b.combs[k].get(), outB[side].data()};
      }
      QVDSP::RunCombBank(lanes.data(), count, n, scratch.data());
      for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(outA[side], outB[side]) << "count " << count << " block " << block;
      }
      if (block == 20) {
        // A new input delay between blocks takes effect at the next one.
        for (int k = 0; k < count; ++k) {
          a.combs[k]->set_InputDelay(500 * k, a.write[k & 1]);
          b.combs[k]->set_InputDelay(500 * k, b.write[k & 1]);
        }
      }
    }
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(a.combs[k]->LoadKernelState().state1, b.combs[k]->LoadKernelState().state1);
      EXPECT_EQ(a.combs[k]->LoadKernelState().remaining, b.combs[k]->LoadKernelState().remaining);
      EXPECT_EQ(a.combs[k]->LoadKernelState().position - a.combs[k]->get_Buffer(), b.combs[k]->LoadKernelState().position - b.combs[k]->get_Buffer());
      EXPECT_EQ(a.combs[k]->is_Cleared(), b.combs[k]->is_Cleared());
    }
  }
}

}  // namespace
