// The interleaved comb bank gives, to the bit, what the combs' own block
// functions give one after the other.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "Comb.h"
#include "CombBank.h"
#include "VectorUnits.h"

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

// Writes x into a side's ring at its write position, which then moves down
// one element (from the first to the last).
template <typename T>
void Feed(Bank<T>& a, int side, T x) {
  const long ringLength = static_cast<long>(a.ring[side].size());
  *a.write[side] = x;
  if (a.write[side] == a.ring[side].data()) {
    a.write[side] += ringLength - 1;
  } else {
    --a.write[side];
  }
}

// The same for two banks at once.
template <typename T>
void FeedBoth(Bank<T>& a, Bank<T>& b, int side, T x) {
  const long ringLength = static_cast<long>(a.ring[side].size());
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
        for (int side = 0; side < 2; ++side)
          FeedBoth(a, b, side, written < 20000 ? static_cast<T>(noise(gen)) : T(0));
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

// The state the bank keeps from block to block follows every change made to
// a comb between blocks, to any lane, and a change of vector width: with it
// the bank still gives what the combs' own block functions give.
TYPED_TEST(CombBankExact, KeptStateFollowsEveryChangeBetweenBlocks) {
  using T = TypeParam;
  using QVDSP::VectorLevel;
  const long ringLength = 12000;
  constexpr int kCount = 40;  // two groups or more at every width (32 floats a group at the widest)
  struct Change {
    const char* name;
    std::function<void(CComb<T>&, T* write)> apply;
  };
  T spare[64] = {};
  const std::vector<Change> changes = {
      {"nothing", [](CComb<T>&, T*) {}},
      {"loop delay", [](CComb<T>& c, T*) { c.set_DelayInSamples(77); }},
      {"input delay", [](CComb<T>& c, T* w) { c.set_InputDelay(300, w); }},
      {"input settings", [](CComb<T>& c, T* w) { c.ConfigureInput({200, 0.5, 0.7, 2500}, w); }},
      {"damping", [](CComb<T>& c, T*) { c.set_3BandDamping(0.5, -0.1, 0.99, 0.995, 0.999); }},
      {"cleared", [](CComb<T>& c, T*) { c.Clear(); }},
      {"its own block", [&spare](CComb<T>& c, T*) { c.Do3BandComb(spare, 37); }},
      {"a bank block of its own, without kept state",
       [&spare](CComb<T>& c, T*) {
         const QVDSP::CombLane<T> lane{&c, spare};
         QVDSP::CombLane<T> scratch[1];
         QVDSP::RunCombBank(&lane, 1, 37, scratch);
       }},
      {"ring detached", [](CComb<T>& c, T*) { c.AttachRing(nullptr, 0); }},
  };
  const bool wide = QVDSP::ProcessorVectorLevel() >= VectorLevel::kAVX2;
  // With widths changing, twelve blocks at each level in turn, back to the
  // widest at the end (a level the processor lacks runs as its own).
  const VectorLevel widths[] = {VectorLevel::kAVX512, VectorLevel::kAVX2, VectorLevel::kSSE2, VectorLevel::kAVX512};
  // Block sizes by block % 3: short blocks (one chunk each), long ones (the
  // longest chunks), and the two in turn.
  const long sizes[][3] = {{32, 32, 7}, {96, 96, 71}, {96, 32, 96}};
  for (const Change& change : changes) {
    for (int target : {1, kCount - 2}) {
      for (bool widthChanges : {false, true}) {
        for (const long* size : sizes) {
          if (widthChanges && !wide) continue;
          SCOPED_TRACE(std::string(change.name) + ", comb " + std::to_string(target) +
                       (widthChanges ? ", width changes" : "") + ", blocks of " + std::to_string(size[0]) + ", " +
                       std::to_string(size[1]) + ", " + std::to_string(size[2]));
          Bank<T> a = MakeBank<T>(kCount, ringLength, 500 + target);
          Bank<T> b = MakeBank<T>(kCount, ringLength, 500 + target);
          // A short loop reading the ring at once, so that what the change does
          // soon reaches the output.
          for (Bank<T>* bank : {&a, &b}) {
            bank->combs[target]->set_DelayInSamples(50);
            bank->combs[target]->set_InputDelay(0, bank->write[target & 1]);
          }
          QVDSP::CombBankKeep<T> keep;
          std::vector<QVDSP::CombLane<T>> lanes(kCount), scratch(kCount);
          constexpr int kBlocks = 48;
          std::vector<T> expected[kBlocks][2];
          // The combs' own block functions run first, all the way: any comb's
          // block counts as a change of every comb, so that only thus do the
          // bank's blocks run as they do in the engine, with no change between
          // most of them (the bank then trusts what it kept without looking).
          for (int pass = 0; pass < 2; ++pass) {
            const bool bank = pass == 1;
            Bank<T>& x = bank ? b : a;
            std::mt19937 gen(11);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            // The outputs stay where they are from block to block, as the
            // engine's do.
            std::vector<T> out[2];
            for (std::vector<T>& o : out) o.reserve(96);
            for (int block = 0; block < kBlocks; ++block) {
              const long n = size[block % 3];
              for (long j = 0; j < n; ++j) {
                for (int side = 0; side < 2; ++side) Feed(x, side, static_cast<T>(noise(gen)));
              }
              if (block == 8) change.apply(*x.combs[target], x.write[target & 1]);
              if (bank && widthChanges) QVDSP::ForceVectorLevelForTesting(widths[block / 12]);
              for (int side = 0; side < 2; ++side) out[side].assign(n, T(0.125));
              for (int k = 0; k < kCount; ++k) {
                // From block 32 on the first two combs trade outputs.
                const int side = (k < 2 && block >= 32) ? 1 - (k & 1) : (k & 1);
                if (bank) {
                  lanes[k] = {x.combs[k].get(), out[side].data()};
                } else {
                  x.combs[k]->Do3BandComb(out[side].data(), n);
                }
              }
              if (bank) {
                QVDSP::RunCombBank(lanes.data(), kCount, n, scratch.data(), &keep);
                for (int side = 0; side < 2; ++side) ASSERT_EQ(expected[block][side], out[side]) << "block " << block;
              } else {
                for (int side = 0; side < 2; ++side) expected[block][side] = out[side];
              }
            }
          }
          QVDSP::ClearVectorLevelForTesting();
          for (int k = 0; k < kCount; ++k) {
            EXPECT_EQ(a.combs[k]->LoadKernelState().state1, b.combs[k]->LoadKernelState().state1) << k;
            if (!a.combs[k]->LoadKernelState().ring) continue;  // detached: no read position
            EXPECT_EQ(a.combs[k]->LoadKernelState().ringRead - a.ring[k & 1].data(),
                      b.combs[k]->LoadKernelState().ringRead - b.ring[k & 1].data())
                << k;
          }
        }
      }
    }
  }
}

// The moving part of a comb as its own calls show it.
template <typename T>
struct Moving {
  long position, remaining, ringRead;
  T state1, state2;
  bool cleared;
  bool operator==(const Moving& o) const {
    return position == o.position && remaining == o.remaining && ringRead == o.ringRead && state1 == o.state1 &&
           state2 == o.state2 && cleared == o.cleared;
  }
};

template <typename T>
Moving<T> MovingOf(const CComb<T>& c, const T* ring) {
  const auto& k = c.LoadKernelState();
  return {k.position - c.get_Buffer(), k.remaining, k.ringRead ? k.ringRead - ring : -1, k.state1, k.state2,
          c.is_Cleared()};
}

// With the state it keeps, the bank runs combs that change lanes and groups,
// leave the list and come back: every block gives what the combs' own block
// functions give, and every comb, in the list or not, shows its current
// moving part between blocks. Both with the bank comparing the lanes and
// with the caller saying when it changes them (the last list, all combs in
// reverse, has the count of the one before: only its revision tells).
TYPED_TEST(CombBankExact, CombsShowTheirStateWhileLanesMove) {
  using T = TypeParam;
  using QVDSP::VectorLevel;
  const long ringLength = 12000;
  constexpr int kCount = 40;
  // The lane lists, six blocks each: all; without comb 3 (the later combs
  // one lane down, some into the group before); all again (one lane up);
  // the first 24 (the last groups rest); all; all in reverse order.
  std::vector<std::vector<int>> lists;
  {
    std::vector<int> all(kCount);
    for (int k = 0; k < kCount; ++k) all[k] = k;
    std::vector<int> without3 = all;
    without3.erase(without3.begin() + 3);
    const std::vector<int> first24(all.begin(), all.begin() + 24);
    const std::vector<int> reversed(all.rbegin(), all.rend());
    lists = {all, without3, all, first24, all, reversed};
  }
  constexpr int kBlocks = 36;
  const long sizes[] = {32, 7, 96};
  std::vector<VectorLevel> levels = {VectorLevel::kSSE2};
  if (QVDSP::ProcessorVectorLevel() >= VectorLevel::kAVX2) levels.push_back(VectorLevel::kAVX2);
  if (QVDSP::ProcessorVectorLevel() >= VectorLevel::kAVX512) levels.push_back(VectorLevel::kAVX512);
  for (VectorLevel level : levels) {
    for (bool tracked : {false, true}) {
      SCOPED_TRACE("vector level " + std::to_string(static_cast<int>(level)) + (tracked ? ", lanes revised" : ""));
      Bank<T> a = MakeBank<T>(kCount, ringLength, 900);
      Bank<T> b = MakeBank<T>(kCount, ringLength, 900);
      std::vector<T> expected[kBlocks][2];
      std::vector<std::vector<Moving<T>>> states(kBlocks);
      QVDSP::CombBankKeep<T> keep;
      std::vector<QVDSP::CombLane<T>> lanes, scratch(kCount);
      lanes.reserve(kCount);  // one array throughout
      // As in the test above, the combs' own block functions run all the way
      // first.
      for (int pass = 0; pass < 2; ++pass) {
        const bool bank = pass == 1;
        Bank<T>& x = bank ? b : a;
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<T> out[2];
        for (std::vector<T>& o : out) o.reserve(96);
        if (bank) QVDSP::ForceVectorLevelForTesting(level);
        for (int block = 0; block < kBlocks; ++block) {
          const long n = sizes[block % 3];
          for (long j = 0; j < n; ++j) {
            for (int side = 0; side < 2; ++side) Feed(x, side, static_cast<T>(noise(gen)));
          }
          for (int side = 0; side < 2; ++side) out[side].assign(n, T(0.125));
          const std::vector<int>& list = lists[block / 6];
          if (tracked && block % 6 == 0) keep.NewLanes();
          lanes.clear();
          for (int k : list) {
            if (bank) {
              lanes.push_back({x.combs[k].get(), out[k & 1].data()});
            } else {
              x.combs[k]->Do3BandComb(out[k & 1].data(), n);
            }
          }
          if (bank) QVDSP::RunCombBank(lanes.data(), static_cast<int>(lanes.size()), n, scratch.data(), &keep);
          std::vector<Moving<T>> now;
          for (int k = 0; k < kCount; ++k) now.push_back(MovingOf(*x.combs[k], x.ring[k & 1].data()));
          if (bank) {
            for (int side = 0; side < 2; ++side) ASSERT_EQ(expected[block][side], out[side]) << "block " << block;
            for (int k = 0; k < kCount; ++k) ASSERT_TRUE(states[block][k] == now[k]) << "block " << block << " comb " << k;
          } else {
            for (int side = 0; side < 2; ++side) expected[block][side] = out[side];
            states[block] = now;
          }
        }
        QVDSP::ClearVectorLevelForTesting();
      }
    }
  }
}

}  // namespace
