// The engine factory: creation, precision swap and failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "FpuTools.h"
#include "Reverb.h"
#include "ReverbBase.h"

namespace {

// Exercises the static calls that make and swap engines, which hand the result back through a
// pointer to the caller's pointer. Creation is checked through the engine's getters, and the swap
// by casting to CReverb of the matching precision. Refusals are checked by the answer and, where
// the caller has a pointer, by what is left in it. The test owns whatever engine it still holds
// and deletes it through the base class.
TEST(ReverbFactory, CreatesConfiguredEnginesOfBothPrecisions) {
  for (BitDepth_t depth : {kBitDepth32, kBitDepth64}) {
    CReverbBase* engine = nullptr;
    ASSERT_TRUE(CReverbBase::CreateAndInit(&engine, 48000.0f, 512, 2, depth));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->get_bitDepth(), depth);
    EXPECT_FLOAT_EQ(engine->get_SampleRate(), 48000.0f);
    EXPECT_EQ(engine->get_BlockSize(), 512);
    EXPECT_EQ(engine->get_Quality(), 2);
    delete engine;
  }
  EXPECT_FALSE(CReverbBase::CreateAndInit(nullptr, 44100.0f, 512, 1, kBitDepth32));
}

TEST(ReverbFactory, CreationRunsUnderTheDefaultEnvironmentAndRestoresTheCallers) {
  using namespace Quenvale::FPU;
  const uint32_t saved = ReadMXCSR();
  // Starts from the power-on value 0x1F80, adds flush-to-zero (0x8000) and clears the
  // divide-by-zero mask (0x0200), which gives 0x9D80.
  const uint32_t flushToZeroAndDivideByZeroUnmasked = (0x1F80u | 0x8000u) & ~0x0200u;
  WriteMXCSR(flushToZeroAndDivideByZeroUnmasked);
  CReverbBase* engine = nullptr;
  const bool ok = CReverbBase::CreateAndInit(&engine, 44100.0f, 256, 1, kBitDepth64);
  // The register is read before the saved value goes back, and both happen before the first
  // expectation, so the test framework never runs with divide-by-zero unmasked.
  const uint32_t after = ReadMXCSR();
  WriteMXCSR(saved);
  EXPECT_TRUE(ok);
  // The low six bits are sticky exception flags that ordinary arithmetic may set, so 0xFFC0 leaves
  // them out of the comparison.
  EXPECT_EQ(after & 0xFFC0u, flushToZeroAndDivideByZeroUnmasked & 0xFFC0u);
  delete engine;
}

TEST(ReverbFactory, UnknownPrecisionDeletesTheOldEngineAndAnswersFalse) {
  CReverbBase* engine = nullptr;
  ASSERT_TRUE(CReverbBase::CreateAndInit(&engine, 44100.0f, 512, 1, kBitDepth32));
  // The call gets a live engine. It must delete it and clear the pointer, which is why this test
  // ends without a delete.
  EXPECT_FALSE(CReverbBase::CreateAndInit(&engine, 44100.0f, 512, 1, static_cast<BitDepth_t>(2)));
  EXPECT_EQ(engine, nullptr);
}

TEST(ReverbFactory, ChangeBitDepthKeepsOnlyRateBlockSizeAndQuality) {
  CReverbBase* engine = nullptr;
  ASSERT_TRUE(CReverbBase::CreateAndInit(&engine, 48000.0f, 1024, 0, kBitDepth64));
  // Both values differ from the defaults checked below (decay 2.0, type 0), so a parameter carried
  // over by the swap would show.
  engine->set_DecayInSec(7.0f);
  engine->set_Type(5);
  CReverbBase* before = engine;
  // Same precision: nothing changes.
  EXPECT_FALSE(CReverbBase::ChangeBitDepth(&engine, kBitDepth64));
  EXPECT_EQ(engine, before);
  EXPECT_DOUBLE_EQ(static_cast<CReverb<double>*>(engine)->decay, 7.0);
  // An unknown precision keeps the engine too.
  EXPECT_FALSE(CReverbBase::ChangeBitDepth(&engine, static_cast<BitDepth_t>(3)));
  EXPECT_EQ(engine, before);
  // 64 to 32 bit: configuration kept, parameters back at their defaults.
  ASSERT_TRUE(CReverbBase::ChangeBitDepth(&engine, kBitDepth32));
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->get_bitDepth(), kBitDepth32);
  EXPECT_FLOAT_EQ(engine->get_SampleRate(), 48000.0f);
  EXPECT_EQ(engine->get_BlockSize(), 1024);
  EXPECT_EQ(engine->get_Quality(), 0);
  auto* fresh = static_cast<CReverb<float>*>(engine);
  EXPECT_DOUBLE_EQ(fresh->decay, 2.0);
  EXPECT_EQ(fresh->roomType, 0);
  delete engine;
  engine = nullptr;
  EXPECT_FALSE(CReverbBase::ChangeBitDepth(&engine, kBitDepth32));
  EXPECT_FALSE(CReverbBase::ChangeBitDepth(nullptr, kBitDepth32));
}

TEST(ReverbFactory, HugeBlockSizeLeavesAnEngineWithoutBuffers) {
  CReverbBase* engine = nullptr;
  EXPECT_TRUE(CReverbBase::CreateAndInit(&engine, 44100.0f, 1L << 40, 2, kBitDepth32));
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->get_BlockSize(), 0);
  delete engine;
}

#if !defined(QV_SANITIZED_BUILD)
// Child body: limits the address space, then asks for a 64-bit engine.
[[noreturn]] void CreateWithoutMemory() {
  long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  // Each exit code names one failure: 3 for reading the size, 4 for setting the limit, 5 for an
  // escaped exception, 6 for a wrong answer.
  if (!f || std::fscanf(f, "%ld", &pages) != 1) std::_Exit(3);
  std::fclose(f);
  // The first field of statm counts pages, so it is multiplied by the page size; the limit then
  // leaves 8 MiB of headroom.
  const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{used + (8u << 20), used + (8u << 20)};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  CReverbBase* engine = nullptr;
  bool ok = true;
  try {
    ok = CReverbBase::CreateAndInit(&engine, 44100.0f, 512, 1, kBitDepth64);
  } catch (...) {
    std::_Exit(5);
  }
  std::_Exit(!ok && engine == nullptr ? 0 : 6);
}

// In a child process whose address space is limited to a little more than
// it uses, the 64-bit engine's 28 MB of delay memory cannot be had.
TEST(ReverbFactoryDeathTest, OutOfMemoryAnswersFalseWithoutAnEngine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CreateWithoutMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
