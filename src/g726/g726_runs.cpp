// Binds G726_EncodeRun and G726_DecodeRun to the build of the frame loops
// that suits the processor. The dynamic linker calls the resolvers once, as
// it relocates the library (a GNU indirect function), and writes the chosen
// address where calls look it up, as for any other function of a shared
// library: the library itself keeps no state, and a call costs no test.
//
// The resolvers run before sanitizer runtimes are set up, so they and what
// they call are left uninstrumented.
#include "g726/g726_runs.h"

#include <cpuid.h>

#include <cstdint>

namespace zt {
namespace {

#define ZT_NO_SANITIZE __attribute__((no_sanitize("address", "thread", "undefined")))

// AVX2, BMI1, BMI2, LZCNT and POPCNT on the processor, and the AVX register
// state saved by the operating system.
ZT_NO_SANITIZE __attribute__((always_inline)) inline bool CpuRunsAvx2() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool osxsave = (ecx >> 27) & 1;
  const bool avx = (ecx >> 28) & 1;
  const bool popcnt = (ecx >> 23) & 1;
  if (!osxsave || !avx || !popcnt) return false;
  uint32_t xcr0_low = 0;
  uint32_t xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;  // SSE and AVX state
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool bmi1 = (ebx >> 3) & 1;
  const bool avx2 = (ebx >> 5) & 1;
  const bool bmi2 = (ebx >> 8) & 1;
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool lzcnt = (ecx >> 5) & 1;
  return bmi1 && avx2 && bmi2 && lzcnt;
}

}  // namespace

bool G726_CpuRunsAvx2() noexcept {
  return CpuRunsAvx2();
}

}  // namespace zt

extern "C" {

ZT_NO_SANITIZE zt::G726EncodeRunFn zt_g726_pick_encode_run() {
  return zt::CpuRunsAvx2() ? &zt::G726_EncodeRunAvx2 : &zt::G726_EncodeRunSse2;
}

ZT_NO_SANITIZE zt::G726DecodeRunFn zt_g726_pick_decode_run() {
  return zt::CpuRunsAvx2() ? &zt::G726_DecodeRunAvx2 : &zt::G726_DecodeRunSse2;
}

}  // extern "C"

namespace zt {

void G726_EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                    G726Order order) noexcept __attribute__((ifunc("zt_g726_pick_encode_run")));
void G726_DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
                    G726Order order) noexcept __attribute__((ifunc("zt_g726_pick_decode_run")));

}  // namespace zt
