// The vectorised block functions give, to the bit, what the plain per-sample
// units give (the copies in reference/, namespace qvref): each unit on its
// own over random settings, and the whole engine at every quality, in both
// precisions, at every vector level this processor has (each forced in turn),
// for block sizes 1, 2, 31, 32, 33, 64, 333, 512 and 8192 (the small ones
// around the vector widths and the host blocks of live use).
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"
#include "Multiprocessing.h"
#include "Reverb.h"
#include "SampleRateConvert.h"
#include "ReverbTestSupport.h"
#include "VectorUnits.h"
#include "reference/ReferenceEngine.h"

namespace {

using QVDSP::VectorLevel;

constexpr long kBlockSizes[] = {1, 2, 31, 32, 33, 64, 333, 512, 8192};

const char* LevelName(VectorLevel level) {
  switch (level) {
    case VectorLevel::kAVX512:
      return "AVX-512";
    case VectorLevel::kAVX2:
      return "AVX2";
    default:
      return "SSE2";
  }
}

// Forces a vector level for its scope; the processor's own level again when
// the scope ends, however the body ended.
class ForcedLevel {
 public:
  explicit ForcedLevel(VectorLevel level) { QVDSP::ForceVectorLevelForTesting(level); }
  ~ForcedLevel() { QVDSP::ClearVectorLevelForTesting(); }
  ForcedLevel(const ForcedLevel&) = delete;
  ForcedLevel& operator=(const ForcedLevel&) = delete;
};

// Runs `body` once per vector level this processor has, that level forced.
// A level the processor lacks is not tested here: the test reports a skip
// (after the levels it has ran, whose failures still count).
template <typename Body>
void ForEachLevel(Body&& body) {
  const char* untested = nullptr;
  for (VectorLevel level : {VectorLevel::kSSE2, VectorLevel::kAVX2, VectorLevel::kAVX512}) {
    if (static_cast<int>(level) > static_cast<int>(QVDSP::ProcessorVectorLevel())) {
      if (!untested) untested = LevelName(level);
      continue;
    }
    ForcedLevel forced(level);
    SCOPED_TRACE(LevelName(level));
    body(level);
  }
  if (untested) GTEST_SKIP() << "this processor has no " << untested << ": that level is not tested here";
}

// Index of the first element whose bits differ, or -1.
template <typename T>
long FirstDifference(const T* a, const T* b, long n) {
  for (long i = 0; i < n; ++i)
    if (std::memcmp(a + i, b + i, sizeof(T)) != 0) return i;
  return -1;
}

template <typename T>
void ExpectSameBits(const std::vector<T>& a, const std::vector<T>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  const long at = FirstDifference(a.data(), b.data(), static_cast<long>(a.size()));
  ASSERT_EQ(at, -1) << what << ": first difference at " << at << ": " << a[at] << " vs " << b[at];
}

template <typename T>
class FastPathExact : public ::testing::Test {
 protected:
  // No forced level outlives its test.
  void TearDown() override { EXPECT_EQ(QVDSP::ProcessorVectorLevel(), QVDSP::ActiveVectorLevel()); }
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FastPathExact, SampleTypes);

// ---------------------------------------------------------------------------
// Comb bank

// The same combs twice, the product's and the reference's, reading two rings
// that are fed the same signal.
template <typename T>
struct CombPair {
  static constexpr long kRing = 30000;
  std::vector<std::unique_ptr<CComb<T>>> fast;
  std::vector<std::unique_ptr<qvref::CComb<T>>> plain;
  std::vector<T> ringFast[2], ringPlain[2];
  long write = kRing - 1;  // the same index in both rings

  CombPair(int count, std::mt19937& gen) {
    for (int side = 0; side < 2; ++side) {
      ringFast[side].assign(kRing, T(0));
      ringPlain[side].assign(kRing, T(0));
    }
    for (int k = 0; k < count; ++k) {
      // Delays down to the shortest allowed, so that chunks get short too.
      const long delay = k % 7 == 3 ? std::uniform_int_distribution<long>(10, 40)(gen)
                                    : std::uniform_int_distribution<long>(10, 3300)(gen);
      const int inputDelay = std::uniform_int_distribution<int>(0, 12000)(gen);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      const double lowPole = -0.99 + 1.98 * u(gen), highPole = -0.99 + 1.98 * u(gen);
      const double hi = 0.99 + 0.0099 * u(gen), mid = 0.99 + 0.0099 * u(gen), lo = 0.99 + 0.0099 * u(gen);
      const double offset = u(gen), shortFactor = u(gen);
      auto setUp = [&](auto& c, std::vector<T>* ring) {
        c.set_DelayInSamples(delay);
        c.AttachRing(ring[k & 1].data(), kRing);
        c.set_3BandDamping(lowPole, highPole, hi, mid, lo);
        c.ConfigureInput({inputDelay, offset, shortFactor, c.get_ShortThreshold()}, ring[k & 1].data() + write);
      };
      fast.push_back(std::make_unique<CComb<T>>(4000));
      plain.push_back(std::make_unique<qvref::CComb<T>>(4000));
      setUp(*fast.back(), ringFast);
      setUp(*plain.back(), ringPlain);
    }
  }

  void Feed(long n, std::mt19937& gen, bool silent) {
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (long j = 0; j < n; ++j) {
      for (int side = 0; side < 2; ++side) {
        const T x = silent ? T(0) : static_cast<T>(noise(gen));
        ringFast[side][write] = x;
        ringPlain[side][write] = x;
      }
      write = write == 0 ? kRing - 1 : write - 1;
    }
  }
};

TYPED_TEST(FastPathExact, CombBankMatchesThePlainCombsOneAfterTheOther) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (long block : kBlockSizes) {
      for (int count : {1, 3, 8, 13, 27, 46, 80}) {  // 27: at the widest level, a group of two vectors, the second part idle
        SCOPED_TRACE("block " + std::to_string(block) + ", combs " + std::to_string(count));
        std::mt19937 gen(static_cast<unsigned>(1000 * block + count));
        CombPair<T> pair(count, gen);
        if (count > 3) {
          pair.fast[2]->AttachRing(nullptr, 0);  // a silent comb in the list
          pair.plain[2]->AttachRing(nullptr, 0);
        }
        std::vector<QVDSP::CombLane<T>> lanes(count), scratch(count);
        const long total = std::max(3 * block, 20000L);
        std::vector<T> outFast[2], outPlain[2];
        for (long done = 0; done < total; done += block) {
          const long n = std::min(block, total - done);
          pair.Feed(n, gen, done > total / 2);
          for (int side = 0; side < 2; ++side) {
            outFast[side].assign(n, T(0.125));
            outPlain[side].assign(n, T(0.125));
          }
          for (int k = 0; k < count; ++k) {
            const int side = (k & 2) ? 1 - (k & 1) : (k & 1);
            pair.plain[k]->Do3BandComb(outPlain[side].data(), n);
            lanes[k] = {pair.fast[k].get(), outFast[side].data()};
          }
          QVDSP::RunCombBank(lanes.data(), count, n, scratch.data());
          for (int side = 0; side < 2; ++side) ExpectSameBits(outFast[side], outPlain[side], "output");
          if (::testing::Test::HasFatalFailure()) return;
        }
        for (int k = 0; k < count; ++k) {
          const CComb<T>& f = *pair.fast[k];
          const qvref::CComb<T>& p = *pair.plain[k];
          const auto fk = f.LoadKernelState(), pk = p.LoadKernelState();
          EXPECT_EQ(0, std::memcmp(&fk.state1, &pk.state1, sizeof(T)));
          EXPECT_EQ(0, std::memcmp(&fk.state2, &pk.state2, sizeof(T)));
          EXPECT_EQ(fk.remaining, pk.remaining);
          EXPECT_EQ(fk.position - fk.buffer, pk.position - pk.buffer);
          EXPECT_EQ(fk.ringRead - fk.ring, pk.ringRead - pk.ring);
          EXPECT_EQ(-1, FirstDifference(fk.buffer, pk.buffer, f.get_Capacity()));
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Allpass and delay line

// Random blocks of noise then silence through a fast and a plain unit; each
// block in place or from a separate input, and between some blocks a new
// delay (`retune`).
template <typename T, typename Fast, typename Plain, typename Process, typename Retune>
void CompareUnits(Fast& fast, Plain& plain, long block, std::mt19937& gen, Process process, Retune retune) {
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const long total = std::max(4 * block, 12000L);
  int count = 0;
  for (long done = 0; done < total; done += block, ++count) {
    const long n = std::min(block, total - done);
    std::vector<T> in(n);
    for (auto& x : in) x = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
    std::vector<T> a = in, b = in;
    if (count % 2 == 0) {
      process(fast, a.data(), a.data(), n);
      process(plain, b.data(), b.data(), n);
    } else {
      std::vector<T> x = in;
      process(fast, x.data(), a.data(), n);
      process(plain, in.data(), b.data(), n);
    }
    ExpectSameBits(a, b, "output");
    if (::testing::Test::HasFatalFailure()) return;
    if (count % 5 == 4) retune(gen);
  }
}

TYPED_TEST(FastPathExact, AllpassAndDelayMatchThePlainUnits) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (long block : kBlockSizes) {
      for (int set = 0; set < 4; ++set) {
        SCOPED_TRACE("block " + std::to_string(block) + ", set " + std::to_string(set));
        std::mt19937 gen(static_cast<unsigned>(17 * block + set));
        {
          auto fast = std::make_unique<CAllpass<T>>();
          auto plain = std::make_unique<qvref::CAllpass<T>>();
          const double g = std::uniform_real_distribution<double>(-0.9, 0.9)(gen);
          fast->coefficient = plain->coefficient = g;
          auto retune = [&](std::mt19937& r) {
            const unsigned d = std::uniform_int_distribution<unsigned>(5, 2300)(r);
            fast->set_DelayInSamples(d);
            plain->set_DelayInSamples(d);
          };
          retune(gen);
          CompareUnits<T>(*fast, *plain, block, gen, [](auto& u, T* in, T* out, long n) { u.DoAllpassReplace(in, out, n); },
                          retune);
          if (::testing::Test::HasFatalFailure()) return;
        }
        {
          auto fast = std::make_unique<CDelay<T>>(5000);
          auto plain = std::make_unique<qvref::CDelay<T>>(5000);
          // Delays 0 and 1 (one sample late), short ones and long ones.
          auto retune = [&](std::mt19937& r) {
            const int pick = std::uniform_int_distribution<int>(0, 3)(r);
            const long d = pick == 0 ? 0 : pick == 1 ? 1 : std::uniform_int_distribution<long>(2, pick == 2 ? 40 : 5000)(r);
            for (T* b : {fast->buffer, plain->buffer}) std::fill(b + d, b + 5000, T(0));
            fast->delay = plain->delay = d;
          };
          retune(gen);
          CompareUnits<T>(*fast, *plain, block, gen, [](auto& u, T* in, T* out, long n) { u.DoDelay(in, out, n); }, retune);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  });
}

// The engine's two pre-delays in one pass, each sample plus the denormal
// guard on its way in: the same as adding the guard and then running two
// plain lines, with their delays (0 and 1 among them, and different on the
// two sides) changed between blocks; the zeros in the input show whether
// the guard went in (it is lost on larger samples).
TYPED_TEST(FastPathExact, DelayPairAddingMatchesTwoPlainLinesFedTheSum) {
  using T = TypeParam;
  constexpr long kCapacity = 3000;
  const T addend = static_cast<T>(1.0e-18f);
  ForEachLevel([&](VectorLevel level) {
    for (long block : kBlockSizes) {
      SCOPED_TRACE("block " + std::to_string(block));
      std::mt19937 gen(static_cast<unsigned>(31 * block));
      CDelay<T> fastL(kCapacity), fastR(kCapacity);
      qvref::CDelay<T> plainL(kCapacity), plainR(kCapacity);
      auto retune = [&](CDelay<T>& f, qvref::CDelay<T>& p) {
        const int pick = std::uniform_int_distribution<int>(0, 4)(gen);
        const long d = pick == 0   ? 0
                       : pick == 1 ? 1
                       : pick == 2 ? std::uniform_int_distribution<long>(2, 40)(gen)
                                   : std::uniform_int_distribution<long>(41, kCapacity)(gen);
        for (T* b : {f.buffer, p.buffer}) std::fill(b + d, b + kCapacity, T(0));
        f.delay = p.delay = d;
      };
      retune(fastL, plainL);
      retune(fastR, plainR);
      std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
      const long total = std::max(6 * block, 3 * kCapacity);
      for (long done = 0, k = 0; done < total; done += block, ++k) {
        const long n = std::min(block, total - done);
        std::vector<T> l(n), r(n);
        for (long i = 0; i < n; ++i) {
          l[i] = i % 5 == 2 ? T(-0.0) : static_cast<T>(noise(gen));
          r[i] = static_cast<T>(noise(gen));
        }
        std::vector<T> pl = l, pr = r;
        CDelay<T>::DoDelayPairAdding(fastL, fastR, l.data(), r.data(), n, addend, level);
        for (long i = 0; i < n; ++i) {
          pl[i] += addend;
          pr[i] += addend;
        }
        plainL.DoDelay(pl.data(), pl.data(), n);
        plainR.DoDelay(pr.data(), pr.data(), n);
        ExpectSameBits(l, pl, "left");
        ExpectSameBits(r, pr, "right");
        if (::testing::Test::HasFatalFailure()) return;
        if (k % 3 == 1) retune(fastL, plainL);
        if (k % 4 == 2) retune(fastR, plainR);
      }
      EXPECT_EQ(0, std::memcmp(fastL.buffer, plainL.buffer, kCapacity * sizeof(T)));
      EXPECT_EQ(0, std::memcmp(fastR.buffer, plainR.buffer, kCapacity * sizeof(T)));
    }
  });
}

// A chain takes every other allpass of a list (as the engine's left and right
// chains do) and equals the plain allpasses one after the other, with delays
// and coefficients changed between blocks.
TYPED_TEST(FastPathExact, AllpassChainMatchesThePlainAllpassesInTurn) {
  using T = TypeParam;
  constexpr int kChain = 4, kStride = 2;
  struct Fast {
    std::unique_ptr<CAllpass<T>> units[kChain * kStride];
    CAllpass<T>* list[kChain * kStride];
  };
  struct Plain {
    std::unique_ptr<qvref::CAllpass<T>> units[kChain];
  };
  ForEachLevel([](VectorLevel) {
    for (long block : kBlockSizes) {
      SCOPED_TRACE("block " + std::to_string(block));
      std::mt19937 gen(static_cast<unsigned>(block));
      Fast fast;
      Plain plain;
      for (int k = 0; k < kChain * kStride; ++k) {
        fast.units[k] = std::make_unique<CAllpass<T>>();
        fast.list[k] = fast.units[k].get();
      }
      for (auto& u : plain.units) u = std::make_unique<qvref::CAllpass<T>>();
      auto retune = [&](std::mt19937& r) {
        for (int k = 0; k < kChain; ++k) {
          // Short delays wrap inside a block, long ones across blocks.
          const unsigned d = std::uniform_int_distribution<unsigned>(10, k % 2 ? 2200 : 40)(r);
          const double g = std::uniform_real_distribution<double>(-0.9, 0.9)(r);
          fast.units[k * kStride]->set_DelayInSamples(d);
          plain.units[k]->set_DelayInSamples(d);
          fast.units[k * kStride]->coefficient = plain.units[k]->coefficient = g;
        }
      };
      retune(gen);
      CompareUnits<T>(
          fast, plain, block, gen,
          [](auto& u, T* in, T* out, long n) {
            if constexpr (std::is_same_v<std::decay_t<decltype(u)>, Fast>) {
              std::copy(in, in + n, out);
              CAllpass<T>::DoAllpassChain(u.list, kChain, kStride, out, n);
            } else {
              for (auto& a : u.units) {
                a->DoAllpassReplace(in, out, n);
                in = out;
              }
            }
          },
          retune);
      for (int k = 0; k < kChain * kStride; ++k) {
        // The allpasses between the chain's stay as they were.
        if (k % kStride) {
          EXPECT_TRUE(fast.units[k]->cleared) << "allpass " << k;
        }
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  });
}

// N allpasses and their plain twins, tuned alike.
template <typename T, int N>
struct AllpassTwins {
  std::unique_ptr<CAllpass<T>> fast[N];
  std::unique_ptr<qvref::CAllpass<T>> plain[N];
  AllpassTwins() {
    for (int k = 0; k < N; ++k) {
      fast[k] = std::make_unique<CAllpass<T>>();
      plain[k] = std::make_unique<qvref::CAllpass<T>>();
    }
  }
  // Allpass k takes a delay of 10 up to longest(k) samples and a coefficient
  // in (-0.9, 0.9), both drawn from gen, the same on its twin.
  template <typename Longest>
  void Retune(std::mt19937& gen, Longest&& longest) {
    for (int k = 0; k < N; ++k) {
      const unsigned d = std::uniform_int_distribution<unsigned>(10, static_cast<unsigned>(longest(k)))(gen);
      const double g = std::uniform_real_distribution<double>(-0.9, 0.9)(gen);
      fast[k]->set_DelayInSamples(d);
      plain[k]->set_DelayInSamples(d);
      fast[k]->coefficient = plain[k]->coefficient = g;
    }
  }
};

// Two chains at once (the even allpasses of a list on the left buffer, the
// odd ones on the right, as the engine runs them) equal two plain chains in
// turn; the sides' delays differ so that their wraps fall apart, each side in
// turn short (wrapping inside blocks) and long.
TYPED_TEST(FastPathExact, AllpassChainPairMatchesTwoPlainChains) {
  using T = TypeParam;
  constexpr int kChain = 5;
  struct Range {
    unsigned left, right;  // largest delay of the side's allpasses
  };
  constexpr Range kRanges[] = {{40, 2200}, {2200, 40}, {40, 40}, {2200, 2200}};
  ForEachLevel([&](VectorLevel) {
    for (long block : kBlockSizes) {
      for (const Range& range : kRanges) {
        SCOPED_TRACE("block " + std::to_string(block) + ", delays up to " + std::to_string(range.left) + " and " +
                     std::to_string(range.right));
        std::mt19937 gen(static_cast<unsigned>(7 * block + range.left + 3 * range.right));
        AllpassTwins<T, 2 * kChain> twins;
        auto& fast = twins.fast;
        auto& plain = twins.plain;
        CAllpass<T>* list[2 * kChain];
        for (int k = 0; k < 2 * kChain; ++k) list[k] = fast[k].get();
        auto retune = [&] { twins.Retune(gen, [&](int k) { return k % 2 ? range.right : range.left; }); };
        retune();
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = std::max(4 * block, 12000L);
        int count = 0;
        for (long done = 0; done < total; done += block, ++count) {
          const long n = std::min(block, total - done);
          std::vector<T> f[2], q[2];
          for (int side = 0; side < 2; ++side) {
            f[side].resize(n);
            for (auto& x : f[side]) x = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
            q[side] = f[side];
          }
          CAllpass<T>::DoAllpassChainPair(list, kChain, f[0].data(), f[1].data(), n);
          for (int k = 0; k < 2 * kChain; ++k) {
            T* io = q[k % 2].data();
            plain[k]->DoAllpassReplace(io, io, n);
          }
          ExpectSameBits(f[0], q[0], "left");
          ExpectSameBits(f[1], q[1], "right");
          if (::testing::Test::HasFatalFailure()) return;
          if (count % 5 == 4) retune();
        }
        for (int k = 0; k < 2 * kChain; ++k) EXPECT_FALSE(fast[k]->cleared) << "allpass " << k;
      }
    }
  });
}

// At short blocks the chains go a vector at a time with every allpass's wrap
// inside the vectors: blocks of 1 to 65 samples (every tail length of both
// vector widths, and the first block too long for that form), each allpass
// wrapping at its own offset in the block, every offset in turn (the wrap on
// the block's last sample and no wrap among them), with delays from the
// block's length up (and a delay shorter than the block, which takes the
// runs). After a few blocks the outputs, the elements and the cursors equal
// the plain allpasses'.
TYPED_TEST(FastPathExact, AllpassChainPairMatchesAtShortBlocksWithEveryWrap) {
  using T = TypeParam;
  constexpr int kChain = 5;
  ForEachLevel([&](VectorLevel) {
    for (long n = 1; n <= 65; ++n) {
      for (long r = 1; r <= n; ++r) {
        for (bool shortDelay : {false, true}) {
          if (shortDelay && (n <= CAllpass<T>::kMinDelay || r != n)) continue;
          SCOPED_TRACE("block " + std::to_string(n) + ", wrap at " + std::to_string(r) +
                       (shortDelay ? ", one delay below the block" : ""));
          std::mt19937 gen(static_cast<unsigned>(1000 * n + r));
          std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
          AllpassTwins<T, 2 * kChain> twins;
          auto& fast = twins.fast;
          auto& plain = twins.plain;
          CAllpass<T>* list[2 * kChain];
          for (int k = 0; k < 2 * kChain; ++k) {
            // Allpass 0 as long as the block; allpass 9 with no wrap in the
            // first block; the others wrapping at offsets that move with r.
            const long d = shortDelay && k == 3 ? n - 1 : std::max<long>(n + (13 * k) % 41, CAllpass<T>::kMinDelay);
            const long left = k == 2 * kChain - 1 ? d : 1 + (r - 1 + 3 * k) % std::min(n, d);
            const double g = std::uniform_real_distribution<double>(-0.9, 0.9)(gen);
            fast[k]->set_DelayInSamples(static_cast<unsigned>(d));
            plain[k]->set_DelayInSamples(static_cast<unsigned>(d));
            fast[k]->coefficient = plain[k]->coefficient = g;
            // Warm up: the elements filled, `left` samples to the wrap.
            std::vector<T> warm(static_cast<std::size_t>(d + d - left));
            for (auto& x : warm) x = static_cast<T>(noise(gen));
            std::vector<T> copy = warm;
            fast[k]->DoAllpassReplace(warm.data(), warm.data(), static_cast<long>(warm.size()));
            plain[k]->DoAllpassReplace(copy.data(), copy.data(), static_cast<long>(copy.size()));
            ASSERT_EQ(plain[k]->remaining, left);
            list[k] = fast[k].get();
          }
          for (int block = 0; block < 4; ++block) {
            std::vector<T> f[2], q[2];
            for (int side = 0; side < 2; ++side) {
              // One sample past the block on each side, which must stay.
              f[side].resize(n + 1);
              for (auto& x : f[side]) x = static_cast<T>(noise(gen));
              q[side] = f[side];
            }
            CAllpass<T>::DoAllpassChainPair(list, kChain, f[0].data(), f[1].data(), n);
            for (int k = 0; k < 2 * kChain; ++k) plain[k]->DoAllpassReplace(q[k % 2].data(), q[k % 2].data(), n);
            ExpectSameBits(f[0], q[0], "left");
            ExpectSameBits(f[1], q[1], "right");
            if (::testing::Test::HasFatalFailure()) return;
          }
          for (int k = 0; k < 2 * kChain; ++k) {
            SCOPED_TRACE("allpass " + std::to_string(k));
            EXPECT_EQ(fast[k]->position - fast[k]->buffer, plain[k]->position - plain[k]->buffer);
            EXPECT_EQ(fast[k]->remaining, plain[k]->remaining);
            EXPECT_FALSE(fast[k]->cleared);
            ASSERT_EQ(0, std::memcmp(fast[k]->buffer, plain[k]->buffer, sizeof fast[k]->buffer));
          }
        }
      }
    }
  });
}

// A job list in the diffusion's form (each side through three allpasses, each
// allpass writing a buffer of its own that the next reads) plus one job in
// place on a buffer an earlier job reads equals the plain allpasses one job
// after the other, with delays that wrap inside a block and across blocks.
// The list goes with the two sides interleaved (neighbours independent) and
// side after side (most neighbours reading what the one before wrote).
TYPED_TEST(FastPathExact, AllpassJobsMatchThePlainAllpassesInTurn) {
  using T = TypeParam;
  constexpr int kJobs = 7;
  constexpr int kOrders[][kJobs] = {{0, 1, 2, 3, 4, 5, 6}, {0, 2, 4, 1, 3, 6, 5}};
  ForEachLevel([&](VectorLevel) {
    for (long block : kBlockSizes) {
      for (const auto& order : kOrders) {
        SCOPED_TRACE("block " + std::to_string(block) + ", order " + std::to_string(&order - kOrders));
        std::mt19937 gen(static_cast<unsigned>(3 * block + 1));
        AllpassTwins<T, kJobs> twins;
        auto& fast = twins.fast;
        auto& plain = twins.plain;
        auto retune = [&] { twins.Retune(gen, [](int k) { return k % 2 ? 2200u : 40u; }); };
        retune();
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = std::max(4 * block, 12000L);
        int count = 0;
        for (long done = 0; done < total; done += block, ++count) {
          const long n = std::min(block, total - done);
          // Buffers: 0, 1 the inputs; 2..7 the stages, left and right.
          std::vector<T> bf[8], bp[8];
          for (int b = 0; b < 8; ++b) {
            bf[b].assign(n, T(0));
            for (auto& x : bf[b]) x = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
            bp[b] = bf[b];
          }
          typename CAllpass<T>::Job jobs[kJobs];
          for (int j = 0; j < kJobs; ++j) {
            // Job k: side k % 2 of stage k / 2; job 6 in place on stage 1 left.
            const int k = order[j], side = k % 2, stage = k / 2;
            const int from = k == 6 ? 2 : (stage == 0 ? side : 2 * stage + side),
                      to = k == 6 ? 2 : 2 * stage + 2 + side;
            jobs[j] = {fast[k].get(), bf[from].data(), bf[to].data()};
            plain[k]->DoAllpassReplace(bp[from].data(), bp[to].data(), n);
          }
          CAllpass<T>::DoAllpassJobs(jobs, kJobs, n);
          for (int b = 0; b < 8; ++b) ExpectSameBits(bf[b], bp[b], "buffer " + std::to_string(b));
          if (::testing::Test::HasFatalFailure()) return;
          if (count % 5 == 4) retune();
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Biquad pair

TYPED_TEST(FastPathExact, BiquadPairMatchesTwoPlainFilters) {
  using T = TypeParam;
  for (long block : kBlockSizes) {
    SCOPED_TRACE("block " + std::to_string(block));
    std::mt19937 gen(static_cast<unsigned>(block));
    std::uniform_real_distribution<double> u(0.0, 1.0);
    CBiQuad<T> fastL, fastR;
    qvref::CBiQuad<T> plainL, plainR;
    auto retune = [&] {
      const double rate = u(gen) < 0.5 ? 44100.0 : 96000.0;
      const double fl = 20.0 + 15000.0 * u(gen), fr = 20.0 + 15000.0 * u(gen);
      const bool lowPass = u(gen) < 0.5;
      fastL.period = fastR.period = plainL.period = plainR.period = 1.0 / rate;
      if (lowPass) {
        fastL.set_TP2(fl, 2.5);
        plainL.set_TP2(fl, 2.5);
        fastR.set_TP2(fr, 2.5);
        plainR.set_TP2(fr, 2.5);
      } else {
        fastL.set_HP2(fl, 2.5);
        plainL.set_HP2(fl, 2.5);
        fastR.set_HP2(fr, 2.5);
        plainR.set_HP2(fr, 2.5);
      }
    };
    retune();
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const long total = std::max(6 * block, 20000L);
    int count = 0;
    for (long done = 0; done < total; done += block, ++count) {
      const long n = std::min(block, total - done);
      std::vector<T> l(n), r(n);
      for (long i = 0; i < n; ++i) {
        l[i] = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
        r[i] = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
      }
      std::vector<T> pl = l, pr = r;
      CBiQuad<T>::DoBiQuadPair(fastL, l.data(), fastR, r.data(), n);
      plainL.DoBiQuad(pl.data(), pl.data(), n);
      plainR.DoBiQuad(pr.data(), pr.data(), n);
      ExpectSameBits(l, pl, "left");
      ExpectSameBits(r, pr, "right");
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(0, std::memcmp(&fastL.state1, &plainL.state1, sizeof(T)));
      EXPECT_EQ(0, std::memcmp(&fastR.state2, &plainR.state2, sizeof(T)));
      if (count % 4 == 3) retune();  // the next block crossfades
    }
  }
}

// A cascade of pairs (the post EQ and the anti-alias filter in one loop) gives
// what the plain filters give stage after stage, from one buffer into another
// and in place, with 1 to 3 stages and the stage-by-stage fallback of 4; now
// and then one stage's filter changes and the next block crossfades it.
TYPED_TEST(FastPathExact, BiquadCascadeMatchesThePlainFiltersInTurn) {
  using T = TypeParam;
  for (int stages : {1, 2, 3, 4}) {
    for (long block : kBlockSizes) {
      SCOPED_TRACE(std::to_string(stages) + " stages, block " + std::to_string(block));
      std::mt19937 gen(static_cast<unsigned>(block * 7 + stages));
      std::uniform_real_distribution<double> u(0.0, 1.0);
      std::vector<std::unique_ptr<CBiQuad<T>>> fast(2 * stages);
      std::vector<std::unique_ptr<qvref::CBiQuad<T>>> plain(2 * stages);
      std::vector<CBiQuad<T>*> fastL(stages), fastR(stages);
      const double rate = u(gen) < 0.5 ? 44100.0 : 96000.0;
      for (int k = 0; k < 2 * stages; ++k) {
        fast[k] = std::make_unique<CBiQuad<T>>();
        plain[k] = std::make_unique<qvref::CBiQuad<T>>();
        fast[k]->period = plain[k]->period = 1.0 / rate;
        (k % 2 ? fastR : fastL)[k / 2] = fast[k].get();
      }
      auto retune = [&](int k) {
        const double hz = 20.0 + 20000.0 * u(gen);
        if (u(gen) < 0.5) {
          fast[k]->set_TP2(hz, 0.8);
          plain[k]->set_TP2(hz, 0.8);
        } else {
          fast[k]->set_HP2(hz, 2.5);
          plain[k]->set_HP2(hz, 2.5);
        }
      };
      for (int k = 0; k < 2 * stages; ++k) retune(k);
      std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
      const long total = std::max(6 * block, 12000L);
      int count = 0;
      for (long done = 0; done < total; done += block, ++count) {
        const long n = std::min(block, total - done);
        std::vector<T> l(n), r(n);
        for (long i = 0; i < n; ++i) {
          l[i] = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
          r[i] = done < total / 2 ? static_cast<T>(noise(gen)) : T(0);
        }
        std::vector<T> pl = l, pr = r, ol(n, T(7)), orr(n, T(7));
        if (count % 2) {
          CBiQuad<T>::DoBiQuadPairCascade(fastL.data(), fastR.data(), stages, l.data(), r.data(), l.data(),
                                          r.data(), n);
        } else {
          CBiQuad<T>::DoBiQuadPairCascade(fastL.data(), fastR.data(), stages, l.data(), r.data(), ol.data(),
                                          orr.data(), n);
          l.swap(ol);
          r.swap(orr);
        }
        for (int k = 0; k < stages; ++k) {
          plain[2 * k]->DoBiQuad(pl.data(), pl.data(), n);
          plain[2 * k + 1]->DoBiQuad(pr.data(), pr.data(), n);
        }
        ExpectSameBits(l, pl, "left");
        ExpectSameBits(r, pr, "right");
        if (::testing::Test::HasFatalFailure()) return;
        for (int k = 0; k < 2 * stages; ++k) {
          EXPECT_EQ(0, std::memcmp(&fast[k]->state1, &plain[k]->state1, sizeof(T))) << "filter " << k;
          EXPECT_EQ(0, std::memcmp(&fast[k]->state2, &plain[k]->state2, sizeof(T))) << "filter " << k;
          EXPECT_EQ(0, fast[k]->changePending) << "filter " << k;
        }
        if (count % 3 == 2) retune(static_cast<int>(u(gen) * 2 * stages));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Sample-rate converter pair

// The converters in pairs (the input's, and the output's with the post EQ's
// filters before it) give what each plain converter gives alone, with the
// filters run plainly before it: up to "ultra"'s 96 kHz and down from it,
// 48 kHz to 44.1 kHz and back, at every level and block size. The output
// ring wraps at every offset on the way.
TYPED_TEST(FastPathExact, ConverterPairsMatchThePlainConverters) {
  using T = TypeParam;
  const struct {
    double host, engine;
    int filters;
  } cases[] = {{44100, 96000, 1}, {44100, 96000, 2}, {44100, 48000, 0}, {48000, 44100, 1}, {96000, 44100, 2}};
  ForEachLevel([&](VectorLevel) {
    for (const auto& c : cases) {
      for (long block : kBlockSizes) {
        SCOPED_TRACE(std::to_string(c.host) + " via " + std::to_string(c.engine) + ", block " +
                     std::to_string(block));
        const long internal = static_cast<long>(block * c.engine / c.host) + 2;
        auto make = [](double source, double target, long in, long out) {
          auto conv = std::make_unique<CSampleRateConvert<T>>();
          conv->sourceRate = source;
          conv->targetRate = target;
          conv->set_AntiAlias();
          EXPECT_TRUE(conv->set_BlockSize(in, out));
          conv->active = true;
          return conv;
        };
        // [0]: the pairs, [1]: the plain converters; then the side.
        std::unique_ptr<CSampleRateConvert<T>> in[2][2], out[2][2];
        std::unique_ptr<CBiQuad<T>> eq[2][2][2];
        CBiQuad<T>* eqL[2] = {};
        CBiQuad<T>* eqR[2] = {};
        for (int way = 0; way < 2; ++way) {
          for (int side = 0; side < 2; ++side) {
            in[way][side] = make(c.host, c.engine, block, internal);
            out[way][side] = make(c.engine, c.host, internal, block);
            for (int k = 0; k < 2; ++k) {
              eq[way][side][k] = std::make_unique<CBiQuad<T>>();
              eq[way][side][k]->period = 1.0 / c.engine;
              if (k) eq[way][side][k]->set_HP2(80.0 + 20 * side, 2.5);
              else eq[way][side][k]->set_TP2(9000.0 - 500 * side, 2.5);
            }
          }
        }
        for (int k = 0; k < 2; ++k) {
          eqL[k] = eq[0][0][k].get();
          eqR[k] = eq[0][1][k].get();
        }
        std::mt19937 gen(static_cast<unsigned>(block));
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = std::max(5 * block, 6000L);
        std::vector<float> x[2];
        std::vector<T> mid[2][2];
        std::vector<float> y[2][2];
        for (long done = 0; done < total; done += block) {
          const long n = std::min(block, total - done);
          for (int side = 0; side < 2; ++side) {
            x[side].resize(n);
            for (float& v : x[side]) v = noise(gen);
            for (int way = 0; way < 2; ++way) {
              mid[way][side].assign(internal + 10, T(0));
              y[way][side].assign(n, 0.125f);
            }
          }
          const long m = CSampleRateConvert<T>::DoConvertInputPair(*in[0][0], x[0].data(), mid[0][0].data(),
                                                                   *in[0][1], x[1].data(), mid[0][1].data(), n);
          long plain = 0;
          for (int side = 0; side < 2; ++side) plain = in[1][side]->DoConvertInput(x[side].data(), mid[1][side].data(), n);
          ASSERT_EQ(plain, m);
          for (int side = 0; side < 2; ++side) ExpectSameBits(mid[0][side], mid[1][side], "converted input");
          if (::testing::Test::HasFatalFailure()) return;
          CSampleRateConvert<T>::DoConvertOutputPair(*out[0][0], mid[0][0].data(), y[0][0].data(), *out[0][1],
                                                     mid[0][1].data(), y[0][1].data(), m, n, eqL, eqR, c.filters);
          for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < c.filters; ++k) eq[1][side][k]->DoBiQuad(mid[1][side].data(), mid[1][side].data(), m);
            out[1][side]->DoConvertOutput(mid[1][side].data(), y[1][side].data(), m, n);
            ExpectSameBits(y[0][side], y[1][side], "output");
          }
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Modulated stereo delay

TYPED_TEST(FastPathExact, ModulatedDelayMatchesThePlainUnit) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (long block : kBlockSizes) {
      for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE("block " + std::to_string(block) + ", set " + std::to_string(set));
        std::mt19937 gen(static_cast<unsigned>(13 * block + set));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        auto fast = std::make_unique<CStereoModDelay<T>>();
        auto plain = std::make_unique<qvref::CStereoModDelay<T>>();
        const double rate = set == 0 ? 22050.0 : set == 1 ? 44100.0 : 96000.0;
        const int delayL = std::uniform_int_distribution<int>(0, 30000)(gen);
        const int delayR = std::uniform_int_distribution<int>(0, 30000)(gen);
        const int depthL = std::uniform_int_distribution<int>(0, 400)(gen);
        const int depthR = std::uniform_int_distribution<int>(0, 400)(gen);
        const double rl = u(gen), rr = u(gen), g = 0.3 + 0.69 * u(gen);
        auto setUp = [&](auto& d) {
          d.set_SampleRate(rate);
          d.delayL = delayL;
          d.delayR = delayR;
          d.depthL = depthL;
          d.depthR = depthR;
          d.halfDepthL = depthL * 0.5;
          d.halfDepthR = depthR * 0.5;
          d.set_Rate(rl, rr);
          d.set_3BandDamping(0.6, -0.4, g, g * 0.99, g * 0.98);
        };
        setUp(*fast);
        setUp(*plain);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = std::max(4 * block, static_cast<long>(rate));
        for (long done = 0; done < total; done += block) {
          const long n = std::min(block, total - done);
          std::vector<T> l(n), r(n);
          for (long i = 0; i < n; ++i) {
            l[i] = done < total / 3 ? static_cast<T>(noise(gen)) : T(0);
            r[i] = done < total / 3 ? static_cast<T>(noise(gen)) : T(0);
          }
          std::vector<T> pl = l, pr = r, fl(n), fr(n);
          fast->DoStereoModDelay(l.data(), r.data(), fl.data(), fr.data(), n);
          plain->DoStereoModDelay(pl.data(), pr.data(), pl.data(), pr.data(), n);  // in place
          ExpectSameBits(fl, pl, "left");
          ExpectSameBits(fr, pr, "right");
          if (::testing::Test::HasFatalFailure()) return;
          if (done == 0) {
            // A new rate restarts the oscillators at the next sample.
            const double a = u(gen), b = u(gen);
            fast->set_Rate(a, b);
            plain->set_Rate(a, b);
          }
        }
      }
    }
  });
}

// The cases where the order of the reads and writes of a sample shows: the
// feedback written at the next samples' write and read positions (delays 0 to
// 6, and a ring's length less 1 to 3, with little or no depth), write and
// feedback indices that pass the ring's end within the first block, and
// offsets longer than the ring (the read index held at 1).
TYPED_TEST(FastPathExact, ModulatedDelayMatchesThePlainUnitAtTheRingsEdges) {
  using T = TypeParam;
  constexpr int N = CStereoModDelay<T>::kLineLength;
  const struct {
    int delayL, delayR, depthL, depthR, writeL, writeR;
    double halfDepthL, halfDepthR;
  } cases[] = {
      {0, 1, 0, 0, 1, 7, 0.0, 0.0},
      {2, 0, 0, 0, N - 3, N, 0.0, 0.0},
      {1, 2, 3, 2, N - 1, 5, 1.5, 1.0},
      {N, N - 1, 40, 300, N - 10, N - 200, 20.0, 150.0},
      {N - 5, 3, 2, 1, 2, N - 1, 1.0, 0.5},
      {500, 700, 0, 0, N - 2, N - 3, 50000.0, 80000.5},
      {4, 5, 2, 3, 9, N - 6, 1.0, 1.5},
      {3, N - 2, 1, 0, N - 7, 3, 0.5, 0.0},
      {N - 3, 6, 5, 8, 4, 2, 2.5, 4.0},
  };
  ForEachLevel([&](VectorLevel) {
    for (const auto& c : cases) {
      for (long block : {1L, 3L, 64L, 333L}) {
        SCOPED_TRACE("delays " + std::to_string(c.delayL) + "/" + std::to_string(c.delayR) + ", writes at " +
                     std::to_string(c.writeL) + "/" + std::to_string(c.writeR) + ", block " +
                     std::to_string(block));
        std::mt19937 gen(static_cast<unsigned>(c.delayL + 7 * block));
        auto fast = std::make_unique<CStereoModDelay<T>>();
        auto plain = std::make_unique<qvref::CStereoModDelay<T>>();
        auto setUp = [&](auto& d) {
          d.set_SampleRate(44100.0);
          d.delayL = c.delayL;
          d.delayR = c.delayR;
          d.depthL = c.depthL;
          d.depthR = c.depthR;
          d.halfDepthL = c.halfDepthL;
          d.halfDepthR = c.halfDepthR;
          d.set_Rate(0.9, 0.7);
          d.set_3BandDamping(0.6, -0.4, 0.9, 0.89, 0.88);
          d.writeIndexL = c.writeL;
          d.writeIndexR = c.writeR;
        };
        setUp(*fast);
        setUp(*plain);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (long done = 0; done < 2000; done += block) {
          std::vector<T> l(block), r(block);
          for (long i = 0; i < block; ++i) {
            l[i] = static_cast<T>(noise(gen));
            r[i] = static_cast<T>(noise(gen));
          }
          std::vector<T> pl = l, pr = r;
          fast->DoStereoModDelay(l.data(), r.data(), l.data(), r.data(), block);  // in place
          plain->DoStereoModDelay(pl.data(), pr.data(), pl.data(), pr.data(), block);
          ExpectSameBits(l, pl, "left");
          ExpectSameBits(r, pr, "right");
          if (::testing::Test::HasFatalFailure()) return;
        }
        EXPECT_EQ(plain->writeIndexL, fast->writeIndexL);
        EXPECT_EQ(plain->writeIndexR, fast->writeIndexR);
        EXPECT_EQ(0, std::memcmp(&plain->modOffsetL, &fast->modOffsetL, sizeof(double)));
        EXPECT_EQ(0, std::memcmp(&plain->modOffsetR, &fast->modOffsetR, sizeof(double)));
        EXPECT_EQ(0, std::memcmp(plain->lineL, fast->lineL, sizeof fast->lineL));
        EXPECT_EQ(0, std::memcmp(plain->lineR, fast->lineR, sizeof fast->lineR));
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Early reflections

TYPED_TEST(FastPathExact, PatternMatchesThePlainPattern) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (long block : kBlockSizes) {
      for (int set = 0; set < 6; ++set) {
        SCOPED_TRACE("block " + std::to_string(block) + ", set " + std::to_string(set));
        std::mt19937 gen(static_cast<unsigned>(31 * block + set));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        auto fast = std::make_unique<CPattern<T>>();
        auto plain = std::make_unique<qvref::CPattern<T>>();
        const int pattern = std::uniform_int_distribution<int>(0, 12)(gen);
        const double rate = set % 3 == 0 ? 22050.0 : set % 3 == 1 ? 44100.0 : 96000.0;
        const double size = u(gen), density = u(gen), decay = u(gen), spread = u(gen), direct = u(gen) - 0.5;
        const double width = 2.0 * u(gen);
        auto setUp = [&](auto& p) {
          p.set_SampleRate(rate);
          p.set_ReflectionPattern(pattern);
          p.set_RoomSize(size);
          p.set_Density(density);
          p.decayFactor = decay;
          p.spreadFactor = spread;
          p.CalcParams(1);
          p.directGain = direct;
          p.panWidth = width;
          p.CalcParams(2);
          p.CalcParams(3);
          p.set_BlockSize(std::min(block, 700L));  // longer blocks run in pieces
        };
        setUp(*fast);
        setUp(*plain);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = std::max(3 * block, static_cast<long>(rate));
        for (long done = 0; done < total; done += block) {
          const long n = std::min(block, total - done);
          std::vector<T> inL(n), inR(n);
          for (long i = 0; i < n; ++i) {
            inL[i] = done + i < total / 3 ? static_cast<T>(noise(gen)) : T(0);
            inR[i] = done + i < total / 3 ? static_cast<T>(noise(gen)) : T(0);
          }
          std::vector<T> fastL(n), fastR(n), plainL(n), plainR(n);
          if (set == 1) {  // in place
            fastL = inL;
            fastR = inR;
            plainL = inL;
            plainR = inR;
            fast->DoPattern(fastL.data(), fastR.data(), fastL.data(), fastR.data(), n);
            plain->DoPattern(plainL.data(), plainR.data(), plainL.data(), plainR.data(), n);
          } else {
            fast->DoPattern(inL.data(), inR.data(), fastL.data(), fastR.data(), n);
            plain->DoPattern(inL.data(), inR.data(), plainL.data(), plainR.data(), n);
          }
          ExpectSameBits(fastL, plainL, "left");
          ExpectSameBits(fastR, plainR, "right");
          if (::testing::Test::HasFatalFailure()) return;
          if (done == 0 && set >= 3) {
            // A new room size between blocks moves the taps under the sound.
            const double newSize = u(gen);
            fast->set_RoomSize(newSize);
            plain->set_RoomSize(newSize);
          }
        }
      }
    }
  });
}

// What the block function keeps of its taps from one block to the next must
// follow every change that moves a tap, changes its gains or its source. Each
// change arrives between two blocks, in the middle of sound still on its way.
TYPED_TEST(FastPathExact, PatternFollowsChangesBetweenBlocks) {
  using T = TypeParam;
  struct Change {
    const char* name;
    void (*apply)(CPattern<T>&);
    void (*applyPlain)(qvref::CPattern<T>&);
  };
#define QV_CHANGE(name, body) \
  Change { name, [](CPattern<T>& p) { body; }, [](qvref::CPattern<T>& p) { body; } }
  const Change changes[] = {
      QV_CHANGE("room size", p.set_RoomSize(0.15)),
      QV_CHANGE("pattern", p.set_ReflectionPattern(7)),
      QV_CHANGE("pattern with fewer rows", p.set_ReflectionPattern(12)),
      QV_CHANGE("sample rate", p.set_SampleRate(96000.0)),
      QV_CHANGE("decay", (p.decayFactor = 0.9, p.CalcParams(1), p.CalcParams(3))),
      QV_CHANGE("spread", (p.spreadFactor = 0.8, p.CalcParams(1), p.CalcParams(3))),
      QV_CHANGE("pan width", (p.panWidth = 0.2, p.CalcParams(2), p.CalcParams(3))),
      QV_CHANGE("new diffusion buffers", p.set_BlockSize(40)),
      QV_CHANGE("buffers deleted and made again", (p.DeleteBuffers(), p.set_BlockSize(64))),
      QV_CHANGE("density", p.set_Density(0.3)),
      QV_CHANGE("suspend", p.suspend()),
  };
#undef QV_CHANGE
  ForEachLevel([&](VectorLevel) {
    for (const Change& change : changes) {
      for (long block : {7L, 32L}) {
        SCOPED_TRACE(std::string(change.name) + ", block " + std::to_string(block));
        auto fast = std::make_unique<CPattern<T>>();
        auto plain = std::make_unique<qvref::CPattern<T>>();
        auto setUp = [](auto& p) {
          p.set_SampleRate(44100.0);
          p.set_ReflectionPattern(3);
          p.set_RoomSize(0.7);
          p.set_Density(0.9);
          p.decayFactor = 0.4;
          p.spreadFactor = 0.3;
          p.CalcParams(1);
          p.panWidth = 1.5;
          p.CalcParams(2);
          p.CalcParams(3);
          p.directGain = 0.25;
          p.set_BlockSize(64);
        };
        setUp(*fast);
        setUp(*plain);
        std::mt19937 gen(static_cast<unsigned>(block));
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const long total = 12000;
        for (long done = 0; done < total; done += block) {
          if (done == 20 * block) {
            change.apply(*fast);
            change.applyPlain(*plain);
          }
          std::vector<T> inL(block), inR(block), fastL(block), fastR(block), plainL(block), plainR(block);
          for (long i = 0; i < block; ++i) {
            inL[i] = done < 40 * block ? static_cast<T>(noise(gen)) : T(0);
            inR[i] = done < 40 * block ? static_cast<T>(noise(gen)) : T(0);
          }
          fast->DoPattern(inL.data(), inR.data(), fastL.data(), fastR.data(), block);
          plain->DoPattern(inL.data(), inR.data(), plainL.data(), plainR.data(), block);
          ExpectSameBits(fastL, plainL, "left");
          ExpectSameBits(fastR, plainR, "right");
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// The whole engine

// One random parameter set, pushed alike into any engine.
struct Settings {
  float decay, dry, wet;
  int type;
  float lowMid, midHigh, hiRatio, midRatio, loRatio;
  float size, attack, spread, diffusion, density, echo, echoSize, predelay, width, modulation;
  float loCut, hiCut;
  bool loCutOn, hiCutOn, dryOn, wetOn;

  static Settings Draw(std::mt19937& gen) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Settings s;
    s.decay = 0.1f + 12.0f * u(gen) * u(gen);
    s.dry = u(gen);
    s.wet = 0.2f + 0.8f * u(gen);
    s.type = std::uniform_int_distribution<int>(0, 12)(gen);
    s.lowMid = 50.0f + 950.0f * u(gen);
    s.midHigh = 1000.0f + 9000.0f * u(gen);
    s.hiRatio = 0.05f + 1.5f * u(gen);
    s.midRatio = 0.05f + 1.5f * u(gen);
    s.loRatio = 0.05f + 1.5f * u(gen);
    if (u(gen) < 0.2f) s.hiRatio = 0.05f;  // a band switched off
    s.size = u(gen);
    s.attack = u(gen);
    s.spread = u(gen);
    s.diffusion = u(gen);
    s.density = u(gen);
    s.echo = u(gen) < 0.3f ? 0.0f : u(gen);
    s.echoSize = 50.0f + 700.0f * u(gen);
    s.predelay = u(gen) < 0.3f ? 0.0f : 200.0f * u(gen);
    s.width = u(gen);
    s.modulation = u(gen) < 0.3f ? 0.0f : u(gen);
    s.loCut = 20.0f + 480.0f * u(gen);
    s.hiCut = 2000.0f + 14000.0f * u(gen);
    s.loCutOn = u(gen) < 0.5f;
    s.hiCutOn = u(gen) < 0.7f;
    s.dryOn = u(gen) < 0.8f;
    s.wetOn = u(gen) < 0.9f;
    return s;
  }

  void Apply(CReverbBase& e) const {
    e.set_Type(type);
    e.set_DecayInSec(decay);
    e.set_DryLevel(dry);
    e.set_WetLevel(wet);
    e.set_Damping(lowMid, midHigh, hiRatio, midRatio, loRatio);
    e.set_RoomSize(size);
    e.set_Attack(attack);
    e.set_Spread(spread);
    e.set_Diffusion(diffusion);
    e.set_Density(density);
    e.set_Echo(echo, echoSize);
    e.set_Predelay(predelay);
    e.set_RoomWidth(width);
    e.set_Modulation(modulation);
    e.set_PostEQFreq(loCut, hiCut);
    e.set_PostEQOnOff(loCutOn, hiCutOn);
    e.set_DryLevelEnable(dryOn);
    e.set_WetLevelEnable(wetOn);
  }
};

// Noise, a pause, an impulse and the tail of both.
qvtest::Stereo TestInput(long length, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  qvtest::Stereo in{std::vector<float>(length, 0.0f), std::vector<float>(length, 0.0f)};
  for (long i = 0; i < length / 4; ++i) {
    in.l[i] = noise(gen);
    in.r[i] = noise(gen);
  }
  in.l[length / 3] = 1.0f;
  in.r[length / 3 + 17] = -1.0f;
  return in;
}

// Runs both engines block by block over the input; halfway, a second
// parameter set arrives between two blocks.
void RunAndCompare(CReverbBase& fast, CReverbBase& plain, const qvtest::Stereo& in, long block, bool replacing,
                   const Settings& later) {
  const long length = static_cast<long>(in.l.size());
  std::vector<float> fastL(length, 0.25f), fastR(length, 0.25f), plainL(length, 0.25f), plainR(length, 0.25f);
  std::vector<float> inL(block), inR(block);
  bool changed = false;
  for (long start = 0; start < length; start += block) {
    const long n = std::min(block, length - start);
    if (!changed && start >= length / 2) {
      later.Apply(fast);
      later.Apply(plain);
      changed = true;
    }
    for (CReverbBase* e : {&fast, &plain}) {
      std::copy(in.l.begin() + start, in.l.begin() + start + n, inL.begin());
      std::copy(in.r.begin() + start, in.r.begin() + start + n, inR.begin());
      float* ins[2] = {inL.data(), inR.data()};
      std::vector<float>& l = e == &fast ? fastL : plainL;
      std::vector<float>& r = e == &fast ? fastR : plainR;
      float* outs[2] = {l.data() + start, r.data() + start};
      e->DoReverb(ins, outs, n, replacing);
    }
  }
  ExpectSameBits(fastL, plainL, "left output");
  ExpectSameBits(fastR, plainR, "right output");
}

TYPED_TEST(FastPathExact, EngineMatchesThePlainEngineAtEveryQuality) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (int quality : {0, 1, 2}) {
      // One pair of engines per quality, brought back to the same start for
      // each case by the same calls (a new block size and a suspend).
      auto fast = qvtest::MakeConfigured<CReverb<T>>(44100.0f, 8192, quality);
      auto plain = qvtest::MakeConfigured<qvref::CReverb<T>>(44100.0f, 8192, quality);
      for (long block : kBlockSizes) {
        for (unsigned set = 0; set < 3; ++set) {
          const unsigned seed = 7919u * quality + 104729u * static_cast<unsigned>(block) + set;
          std::mt19937 gen(seed);
          const Settings first = Settings::Draw(gen), later = Settings::Draw(gen);
          const float hostRate = set == 2 ? 48000.0f : 44100.0f;
          const bool replacing = set != 1;
          SCOPED_TRACE("quality " + std::to_string(quality) + ", block " + std::to_string(block) + ", set " +
                       std::to_string(set));
          for (CReverbBase* e : {static_cast<CReverbBase*>(fast.get()), static_cast<CReverbBase*>(plain.get())}) {
            e->set_SampleRate(hostRate);
            e->set_BlockSize(block);
            e->suspend();
            first.Apply(*e);
          }
          RunAndCompare(*fast, *plain, TestInput(static_cast<long>(hostRate), seed), block, replacing, later);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Real-time rules on every path

// At every vector level: a block allocates nothing, only tries the engine's
// region, and leaves the floating-point environment as the host set it (here
// flush-to-zero and a rounding mode other than the default, so that a path
// that set its own would show).
TYPED_TEST(FastPathExact, EveryPathAllocatesNothingAndKeepsTheHostsFloatingPointEnvironment) {
  using T = TypeParam;
  ForEachLevel([](VectorLevel) {
    for (int quality : {0, 1, 2}) {
      SCOPED_TRACE("quality " + std::to_string(quality));
      auto e = qvtest::MakeEngine<T>(44100.0f, 512, quality);
      e->set_Modulation(0.6f);
      e->set_Echo(0.5f, 300.0f);
      e->set_PostEQOnOff(true, true);
      e->set_Predelay(0.0f);
      const qvtest::Stereo input = TestInput(512, 3);
      std::vector<float> inL = input.l, inR = input.r, outL(512), outR(512);
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      e->DoReverb(in, out, 512, true);  // the oscillators take their pending start

      const unsigned hostCsr = _mm_getcsr();
      std::fenv_t before{};
      ASSERT_EQ(0, std::fesetround(FE_TOWARDZERO));
      _mm_setcsr((_mm_getcsr() | 0x8040u));  // flush to zero, denormals are zero
      std::fegetenv(&before);
      const unsigned csr = _mm_getcsr();
      MPResetThreadRegionStats();
      std::size_t allocations = 0;
      {
        qvtest::ScopedAllocationCounter counter;
        for (int b = 0; b < 10; ++b) e->DoReverb(in, out, 512, true);
        allocations = counter.count();
      }
      const unsigned csrAfter = _mm_getcsr();
      std::fenv_t after{};
      std::fegetenv(&after);
      const int round = std::fegetround();
      _mm_setcsr(hostCsr);
      std::fesetround(FE_TONEAREST);
      const MPThreadRegionStats stats = MPGetThreadRegionStats();
      EXPECT_EQ(allocations, 0u);
      EXPECT_EQ(stats.waitingEnters, 0u);
      EXPECT_EQ(stats.tries, 10u);
      EXPECT_EQ(csrAfter, csr);
      EXPECT_EQ(round, FE_TOWARDZERO);
      EXPECT_EQ(0, std::memcmp(&before.__control_word, &after.__control_word, sizeof before.__control_word));
    }
  });
}

}  // namespace
