/*
 * Checks a scope guard that puts the SSE and x87 control registers into their default state and
 * gives the caller's words back at the end of the scope. Each test loads known words, opens a
 * guard and reads the registers inside and after it. The cached SSE answer decides whether the
 * guard acts at all.
 */
#include "FpuTools.h"

#include <gtest/gtest.h>

#include "Gestalt.h"

using namespace Quenvale::FPU;

namespace {

// Flush-to-zero on, division by zero unmasked, a pending inexact flag.
constexpr uint32_t kHostMXCSR = (0x1F80 | 0x8000 | 0x0020) & ~0x0200u;
// Single precision, round toward zero.
constexpr uint16_t kHostX87 = 0x0C7F & ~0x0300;

class FpuGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMXCSR_ = ReadMXCSR();
    savedX87_ = ReadX87ControlWord();
  }
  // The registers belong to the thread and the SSE answer is static, so both would carry over into
  // later tests.
  void TearDown() override {
    WriteMXCSR(savedMXCSR_);
    WriteX87ControlWord(savedX87_);
    GestaltForceNoSSEForTesting(false);
    ProcessorFeatures::sHasSSE = -1;
  }
  uint32_t savedMXCSR_ = 0;
  uint16_t savedX87_ = 0;
};

TEST_F(FpuGuardTest, InstallsTheDefaultsAndRestoresTheCallersWords) {
  WriteMXCSR(kHostMXCSR);
  WriteX87ControlWord(kHostX87);
  {
    defaultFloatingPointGuard guard;
    EXPECT_EQ(0x1F80u, ReadMXCSR());
    EXPECT_EQ(0x037F, ReadX87ControlWord());
    {
      // The inner guard saves the defaults and restores them, so its end must not bring back the
      // host's words early.
      defaultFloatingPointGuard nested;
      EXPECT_EQ(0x1F80u, ReadMXCSR());
    }
    EXPECT_EQ(0x1F80u, ReadMXCSR());
  }
  EXPECT_EQ(kHostMXCSR, ReadMXCSR());
  EXPECT_EQ(kHostX87, ReadX87ControlWord());
}

TEST_F(FpuGuardTest, CallerInTheDefaultStateSeesNoChange) {
  WriteMXCSR(0x1F80);
  WriteX87ControlWord(0x037F);
  {
    defaultFloatingPointGuard guard;
    EXPECT_EQ(0x1F80u, ReadMXCSR());
  }
  EXPECT_EQ(0x1F80u, ReadMXCSR());
  EXPECT_EQ(0x037F, ReadX87ControlWord());
}

TEST_F(FpuGuardTest, WithoutSSENoRegisterIsTouched) {
  GestaltForceNoSSEForTesting(true);
  // -1 marks the answer as not yet known; without it an earlier cached 1 would hide the forced
  // result.
  ProcessorFeatures::sHasSSE = -1;
  EXPECT_EQ(0, ProcessorFeatures::CheckSSE());
  WriteMXCSR(kHostMXCSR);
  WriteX87ControlWord(kHostX87);
  {
    defaultFloatingPointGuard guard;
    EXPECT_EQ(kHostMXCSR, ReadMXCSR());
    EXPECT_EQ(kHostX87, ReadX87ControlWord());
  }
  EXPECT_EQ(kHostMXCSR, ReadMXCSR());
}

TEST_F(FpuGuardTest, CheckSSECachesTheAnswer) {
  ProcessorFeatures::sHasSSE = -1;
  { defaultFloatingPointGuard guard; }
  EXPECT_EQ(1, ProcessorFeatures::sHasSSE);
  EXPECT_EQ(1, ProcessorFeatures::CheckSSE());
}

}  // namespace
