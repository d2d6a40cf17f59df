// The engine measured on its impulse responses: decay times, agreement of
// the two precisions, every room type, silence and denormals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Reverb.h"
#include "ReverbTestSupport.h"

namespace {

using qvtest::Stereo;

// With echo and spread at 0, each band's loop decays 60 dB in
// decay x ratio x K, with Q = 0.04 and K = 1 - 0.9 Q^2.
constexpr double kQ = 0.04;
constexpr double kK = 1.0 - 0.9 * kQ * kQ;
// Relative tolerance on the decay time measured between -15 and -45 dB of
// the energy decay curve (the measured times lie within 1.6 % of the set).
constexpr double kDecayTolerance = 0.025;

template <typename T>
std::unique_ptr<CReverb<T>> DecayEngine(float hostRate, int quality, float decay) {
  auto e = qvtest::MakeEngine<T>(hostRate, 1024, quality);
  e->set_Damping(800.0f, 4000.0f, 1.0f, 1.0f, 1.0f);
  e->set_DecayInSec(decay);
  return e;
}

template <typename T>
class ReverbAcoustics : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ReverbAcoustics, SampleTypes);

TYPED_TEST(ReverbAcoustics, TailDecaysSixtyDecibelsInTheSetTime) {
  for (float hostRate : {44100.0f, 48000.0f}) {
    for (int quality : {0, 1, 2}) {
      for (float decay : {0.5f, 1.8f, 4.0f}) {
        auto e = DecayEngine<TypeParam>(hostRate, quality, decay);
        const long length = static_cast<long>(hostRate * (decay * 1.1f + 0.3f));
        const Stereo ir = qvtest::Run(*e, qvtest::Impulse(length), 1024);
        const double t60 = qvtest::DecayTime60(ir, hostRate, -15.0, -45.0);
        const double expected = decay * kK;
        EXPECT_NEAR(t60, expected, expected * kDecayTolerance)
            << "host " << hostRate << " quality " << quality << " decay " << decay;
      }
    }
  }
}

TYPED_TEST(ReverbAcoustics, BandRatiosShapeTheDecay) {
  // A high ratio of 0.3 shortens the treble's decay: the energy above the
  // crossover falls faster than the energy below it.
  auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 1024, 1);
  e->set_Damping(500.0f, 2000.0f, 0.3f, 1.0f, 1.0f);
  e->set_DecayInSec(2.0f);
  const Stereo ir = qvtest::Run(*e, qvtest::Impulse(44100 * 2), 1024);
  // First difference as a crude high-pass, running sum as a crude low-pass.
  auto bandEnergy = [&](long from, long to, bool high) {
    double energy = 0.0, acc = 0.0;
    for (long i = from; i < to; ++i) {
      const double x = high ? ir.l[i] - ir.l[i - 1] : (acc = 0.99 * acc + 0.01 * ir.l[i]);
      energy += x * x;
    }
    return energy;
  };
  const double highRatio = bandEnergy(44100, 66150, true) / bandEnergy(4410, 26460, true);
  const double lowRatio = bandEnergy(44100, 66150, false) / bandEnergy(4410, 26460, false);
  EXPECT_LT(highRatio, lowRatio * 0.1);
}

TEST(ReverbPrecisions, FloatAndDoubleEnginesAgree) {
  for (int quality : {0, 1, 2}) {
    auto f = DecayEngine<float>(44100.0f, quality, 1.8f);
    auto d = DecayEngine<double>(44100.0f, quality, 1.8f);
    for (CReverbBase* e : {static_cast<CReverbBase*>(f.get()), static_cast<CReverbBase*>(d.get())}) {
      e->set_Modulation(0.4f);
      e->set_Echo(0.4f, 300.0f);
      e->set_Spread(0.5f);
    }
    const Stereo a = qvtest::Run(*f, qvtest::Impulse(44100), 1024);
    const Stereo b = qvtest::Run(*d, qvtest::Impulse(44100), 1024);
    double diff = 0.0, ref = 0.0;
    for (size_t i = 0; i < a.l.size(); ++i) {
      diff += std::pow(double(a.l[i]) - b.l[i], 2) + std::pow(double(a.r[i]) - b.r[i], 2);
      ref += std::pow(double(b.l[i]), 2) + std::pow(double(b.r[i]), 2);
    }
    ASSERT_GT(ref, 0.0);
    // The difference stays 60 dB below the response (about 70 dB below as
    // measured; the float engine's modulated read position is a float).
    EXPECT_LT(diff / ref, 1e-6) << "quality " << quality;
  }
}

TYPED_TEST(ReverbAcoustics, EveryRoomTypeGivesAFiniteDecayingTail) {
  for (int type = 0; type < 13; ++type) {
    for (float size : {0.3f, 0.99f}) {
      auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 1024, 1);
      e->set_Type(type);
      e->set_RoomSize(size);
      e->set_Density(1.0f);
      e->set_DecayInSec(1.5f);
      e->set_Modulation(0.5f);
      const long length = 44100 * 4;
      const Stereo ir = qvtest::Run(*e, qvtest::Impulse(length), 1024);
      for (long i = 0; i < length; ++i) {
        ASSERT_TRUE(std::isfinite(ir.l[i]) && std::isfinite(ir.r[i])) << "type " << type << " at " << i;
      }
      const double first = qvtest::Energy(ir.l, 0, 44100) + qvtest::Energy(ir.r, 0, 44100);
      const double last = qvtest::Energy(ir.l, 3 * 44100) + qvtest::Energy(ir.r, 3 * 44100);
      EXPECT_GT(first, 1e-6) << "type " << type;
      // Three seconds of a 1.5 s decay: far below 60 dB.
      EXPECT_LT(last, first * 1e-6) << "type " << type << " size " << size;
    }
  }
}

template <typename T>
bool IsSubnormal(T x) {
  return std::fpclassify(x) == FP_SUBNORMAL;
}

template <typename T>
long CountSubnormals(const CReverb<T>& e) {
  long count = 0;
  auto scan = [&](const T* p, long n) {
    for (long i = 0; i < n; ++i) count += IsSubnormal(p[i]);
  };
  for (int k = 0; k < 2 * e.combPairs; ++k) {
    scan(e.comb[k]->get_Buffer(), e.comb[k]->get_Delay());
    count += IsSubnormal(e.comb[k]->LoadKernelState().state1) + IsSubnormal(e.comb[k]->LoadKernelState().state2);
  }
  for (int k = 0; k < 2 * e.allpassPairs; ++k) scan(e.allpass[k]->buffer, e.allpass[k]->delay);
  for (int side = 0; side < 2; ++side) {
    scan(e.lateRing[side], e.ringLength);
    scan(e.wetBuffer[side], e.workLength);
    scan(e.earlyBuffer[side], e.workLength);
    scan(e.preDelay[side]->buffer, e.preDelay[side]->capacity);
  }
  for (const CStereoModDelay<T>* d : {e.modDelay, e.echoDelay}) {
    scan(d->lineL, CStereoModDelay<T>::kLineLength + 1);
    scan(d->lineR, CStereoModDelay<T>::kLineLength + 1);
  }
  return count;
}

TYPED_TEST(ReverbAcoustics, SilenceGivesSilenceWithoutDenormals) {
  // Silence in, silence out; and a tail left to decay for a minute leaves no
  // subnormal number anywhere in the network's memory (subnormals are what
  // would make late blocks cost more than early ones).
  for (int quality : {0, 2}) {
    auto e = qvtest::MakeEngine<TypeParam>(44100.0f, 1024, quality);
    e->set_Modulation(0.3f);
    e->set_Echo(0.5f, 200.0f);
    e->set_PostEQOnOff(true, true);
    e->set_PostEQFreq(50.0f, 12000.0f);
    const Stereo silent = qvtest::Run(*e, Stereo{std::vector<float>(44100), std::vector<float>(44100)}, 1024);
    EXPECT_LT(qvtest::Energy(silent.l) + qvtest::Energy(silent.r), 1e-20);

    std::vector<float> inL(1024, 0.0f), inR(1024, 0.0f), outL(1024), outR(1024);
    inL[0] = inR[0] = 1.0f;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    e->DoReverb(in, out, 1024, true);
    inL[0] = inR[0] = 0.0f;
    const long blocks = 60L * 44100 / 1024;
    for (long b = 0; b < blocks; ++b) e->DoReverb(in, out, 1024, true);
    for (long i = 0; i < 1024; ++i) {
      ASSERT_LT(std::fabs(outL[i]), 1e-9f);
      ASSERT_FALSE(IsSubnormal(outL[i]) || IsSubnormal(outR[i]));
    }
    EXPECT_EQ(CountSubnormals(*e), 0) << "quality " << quality;
  }
}

}  // namespace
