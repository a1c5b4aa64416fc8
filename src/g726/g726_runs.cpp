// Binds G726_EncodeRun and G726_DecodeRun to the build of the frame loops
// that suits the processor. The dynamic linker calls the resolvers once, as
// it relocates the library (a GNU indirect function), and writes the chosen
// address where calls look it up, as for any other function of a shared
// library: the library itself keeps no state, and a call costs no test.
//
// The resolvers run before sanitizer runtimes are set up, so they and what
// they call are left uninstrumented.
#include "g726/g726_runs.h"

#include <cstdint>

namespace zt {
namespace {

#if defined(__clang__)
#define ZT_NO_SANITIZE __attribute__((no_sanitize("address", "thread", "undefined", "coverage")))
#else
#define ZT_NO_SANITIZE __attribute__((no_sanitize("address", "thread", "undefined")))
#endif

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};

// CPUID as one instruction in the caller's body: a call to a helper could be
// instrumented, and would run before the sanitizers are.
ZT_NO_SANITIZE __attribute__((always_inline)) inline CpuidRegs Cpuid(uint32_t leaf,
                                                                     uint32_t subleaf) noexcept {
  CpuidRegs r;
  __asm__("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}

// AVX2, BMI1, BMI2, LZCNT and POPCNT on the processor, and the AVX register
// state saved by the operating system.
ZT_NO_SANITIZE __attribute__((always_inline)) inline bool CpuRunsAvx2() noexcept {
  const uint32_t max_leaf = Cpuid(0, 0).eax;
  if (max_leaf < 7) return false;
  const uint32_t features = Cpuid(1, 0).ecx;
  const bool popcnt = (features >> 23) & 1;
  const bool osxsave = (features >> 27) & 1;
  const bool avx = (features >> 28) & 1;
  if (!popcnt || !osxsave || !avx) return false;
  uint32_t xcr0_low = 0;
  uint32_t xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;  // SSE and AVX state
  const uint32_t extended = Cpuid(7, 0).ebx;
  const bool bmi1 = (extended >> 3) & 1;
  const bool avx2 = (extended >> 5) & 1;
  const bool bmi2 = (extended >> 8) & 1;
  if (Cpuid(0x80000000u, 0).eax < 0x80000001u) return false;
  const bool lzcnt = (Cpuid(0x80000001u, 0).ecx >> 5) & 1;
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
