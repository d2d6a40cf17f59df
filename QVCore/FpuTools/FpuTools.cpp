/*
 * Saves the x87 and SSE control registers when a guard is made, loads the defaults where they
 * differ, and puts the saved values back when it ends. Without SSE the guard touches neither
 * register.
 */
#include "FpuTools.h"

#include <xmmintrin.h>

#include "Gestalt.h"

namespace Quenvale {
namespace FPU {

std::atomic<int> ProcessorFeatures::sHasSSE{-1};

int ProcessorFeatures::CheckSSE() {
  SInt32 features = 0;
  const int answer =
      (Gestalt(gestaltX86Features, &features) == noErr && (features & (1 << gestaltX86HasSSE))) ? 1 : 0;
  sHasSSE = answer;
  return answer;
}

uint32_t ReadMXCSR() { return _mm_getcsr(); }
void WriteMXCSR(uint32_t value) { _mm_setcsr(value); }

uint16_t ReadX87ControlWord() {
  uint16_t cw = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

void WriteX87ControlWord(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value)); }

namespace {
bool hasSSE() {
  int answer = ProcessorFeatures::sHasSSE;
  // Threads that arrive together may each run the test, but they store the same answer.
  if (answer == -1) answer = ProcessorFeatures::CheckSSE();
  return answer != 0;
}
}  // namespace

defaultFloatingPointGuard::defaultFloatingPointGuard() {
  if (!hasSSE()) return;
  mSavedX87ControlWord = ReadX87ControlWord();
  mSavedMXCSR = ReadMXCSR();
  if (mSavedX87ControlWord != kDefaultX87ControlWord) WriteX87ControlWord(kDefaultX87ControlWord);
  if (mSavedMXCSR != kDefaultMXCSR) WriteMXCSR(kDefaultMXCSR);
}

defaultFloatingPointGuard::~defaultFloatingPointGuard() {
  if (!hasSSE()) return;
  if (ReadX87ControlWord() != mSavedX87ControlWord) WriteX87ControlWord(mSavedX87ControlWord);
  // Compares with the register as it is now, so changes made inside the scope are undone too. An
  // inexact result there turns 0x1F80 into 0x1FA0, and the saved 0x1F80 drops that flag again.
  if (ReadMXCSR() != mSavedMXCSR) WriteMXCSR(mSavedMXCSR);
}

}  // namespace FPU
}  // namespace Quenvale
