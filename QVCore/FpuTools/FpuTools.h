// Floating-point environment tools: a scope guard that installs the default
// x87 and SSE control words and restores the caller's on exit, and the
// processor-feature check it relies on.
#pragma once

#include <atomic>
#include <cstdint>

namespace Quenvale {
namespace FPU {

class ProcessorFeatures {
 public:
  // -1 not tested yet, 0 no SSE, 1 SSE present.
  static std::atomic<int> sHasSSE;
  // Tests the processor once more, stores the answer in sHasSSE and returns it.
  static int CheckSSE();
};

// Default state: MXCSR 0x1F80 (all exceptions masked, round to nearest, no
// flush-to-zero, no denormals-are-zero, no flags), x87 control word 0x037F.
class defaultFloatingPointGuard {
 public:
  static constexpr uint32_t kDefaultMXCSR = 0x1F80;
  static constexpr uint16_t kDefaultX87ControlWord = 0x037F;

  defaultFloatingPointGuard();
  ~defaultFloatingPointGuard();
  defaultFloatingPointGuard(const defaultFloatingPointGuard&) = delete;
  defaultFloatingPointGuard& operator=(const defaultFloatingPointGuard&) = delete;

 private:
  uint32_t mSavedMXCSR = 0;
  uint16_t mSavedX87ControlWord = 0;
};

// Raw register access, shared by the guard and its tests.
uint32_t ReadMXCSR();
void WriteMXCSR(uint32_t value);
uint16_t ReadX87ControlWord();
void WriteX87ControlWord(uint16_t value);

}  // namespace FPU
}  // namespace Quenvale
