// The units' block functions allocate nothing and take no region (the
// oscillator's only while a change is pending).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Allpass.h"
#include "AllocationCounter.h"
#include "BiQuad.h"
#include "Comb.h"
#include "Delay.h"
#include "Multiprocessing.h"
#include "SampleRateConvert.h"
#include "StereoModDelay.h"

namespace {

template <typename T>
class UnitsRealtimeTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(UnitsRealtimeTest, SampleTypes);

TYPED_TEST(UnitsRealtimeTest, BlockFunctionsAllocateNothing) {
  using T = TypeParam;
  // 512 samples at 44100 Hz become 512 * 96000 / 44100 = 1114.6 at 96000 Hz, hence 1115.
  const long n = 512, internal = 1115;
  std::vector<float> hostIn(n, 0.25f), hostOut(n, 0.0f);
  std::vector<T> a(internal + 10, T(0.5)), b(internal + 10, T(-0.5)), ring(26460, T(0.1));

  auto comb = std::make_unique<CComb<T>>(33000);
  comb->set_DelayInSamples(1200);
  comb->set_3BandDamping(-0.7, 0.6, 0.9999, 0.99995, 0.99998);
  comb->AttachRing(ring.data(), long(ring.size()));
  // The ring is written and read downwards, so its last element can stand as the write position.
  // The delay of 2400 is twice the comb's 1200 and so is not cut down.
  comb->set_InputDelay(2400, ring.data() + ring.size() - 1);
  auto allpass = std::make_unique<CAllpass<T>>();
  allpass->set_DelayInSamples(347);
  auto delay = std::make_unique<CDelay<T>>(110000);
  delay->delay = 3000;
  auto delayR = std::make_unique<CDelay<T>>(110000);
  delayR->delay = 1;  // the one-element line
  auto mod = std::make_unique<CStereoModDelay<T>>();
  mod->delayL = 13000;
  mod->delayR = 9000;
  mod->set_3BandDamping(0.9, -0.9, 0.9999, 0.9999, 0.9999);
  mod->DoStereoModDelay(a.data(), b.data(), a.data(), b.data(), internal);  // takes the pending start
  auto biquad = std::make_unique<CBiQuad<T>>();
  auto in = std::make_unique<CSampleRateConvert<T>>();
  auto out = std::make_unique<CSampleRateConvert<T>>();
  in->targetRate = out->sourceRate = 96000;
  in->set_AntiAlias();
  out->set_AntiAlias();
  ASSERT_TRUE(in->set_BlockSize(n, internal));
  ASSERT_TRUE(out->set_BlockSize(internal, n));
  in->active = out->active = true;

  // The set-up above may allocate and enter regions; only from here on is either counted.
  // Everything the loop uses must therefore exist before this point.
  MPResetThreadRegionStats();
  qvtest::ScopedAllocationCounter counter;
  for (int block = 0; block < 20; ++block) {
    biquad->set_TP2(1000 + block * 100, 2.5);  // a change pending every block
    // The count delivered by the converter sets the length for the units that follow; a and b hold
    // 1125 elements.
    const long m = in->DoConvertInput(hostIn.data(), a.data(), n);
    delay->DoDelay(a.data(), a.data(), m);
    CDelay<T>::DoDelayPairAdding(*delay, *delayR, a.data(), b.data(), m, T(1e-18f), QVDSP::ActiveVectorLevel());
    mod->DoStereoModDelay(a.data(), b.data(), a.data(), b.data(), m);
    comb->Do3BandComb(b.data(), m);
    allpass->DoAllpassReplace(b.data(), b.data(), m);
    biquad->DoBiQuad(b.data(), b.data(), m);
    // Reads the float host input whatever T is. It overwrites a, which is free by now, because
    // only b goes to the output.
    biquad->DoBiQuad2(hostIn.data(), a.data(), n);
    out->DoConvertOutput(b.data(), hostOut.data(), m, n);
  }
  EXPECT_EQ(0u, counter.count());
  const MPThreadRegionStats stats = MPGetThreadRegionStats();
  // Covers this thread since the reset: neither a waiting entry nor a try is accepted, even one
  // that would succeed at once.
  EXPECT_EQ(0u, stats.waitingEnters);
  EXPECT_EQ(0u, stats.tries);
}

}  // namespace
