// Binds G726_EncodeRun and G726_DecodeRun to the build of the frame loops
// that suits an x86-64 processor: the AVX2 build where CPUID reports it,
// else the reference build, which every processor runs. The dynamic linker
// calls the resolvers once, as it relocates the library (a GNU indirect
// function, a feature of GCC, clang and the GNU dynamic linker), and writes
// the chosen address where calls look it up, as for any other function of a
// shared library: the library itself keeps no state, and a call costs no
// test. The alternative without global state, the CPUID check on every call,
// is only 37 instructions, but measured about 30 us per check on the
// project's virtual build machine, where CPUID traps to the hypervisor: ten
// times the 3 us that a whole 160-sample frame takes.
//
// The resolvers run before sanitizer runtimes are set up, so they and what
// they call are left uninstrumented.
#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"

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

bool g726_avx2::Supported() noexcept {
  return CpuRunsAvx2();
}

}  // namespace zt

extern "C" {

using G726EncodeRunFn = void (*)(zt::G726Channel &, const int16_t *, uint8_t *, int, int,
                                 zt::G726Order) noexcept;
using G726DecodeRunFn = void (*)(zt::G726Channel &, const uint8_t *, int16_t *, int, int,
                                 zt::G726Order) noexcept;

ZT_NO_SANITIZE G726EncodeRunFn zt_g726_pick_encode_run() {
  return zt::CpuRunsAvx2() ? &zt::g726_avx2::EncodeRun : &zt::g726_reference::EncodeRun;
}

ZT_NO_SANITIZE G726DecodeRunFn zt_g726_pick_decode_run() {
  return zt::CpuRunsAvx2() ? &zt::g726_avx2::DecodeRun : &zt::g726_reference::DecodeRun;
}

}  // extern "C"

namespace zt {

void G726_EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                    G726Order order) noexcept __attribute__((ifunc("zt_g726_pick_encode_run")));
void G726_DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
                    G726Order order) noexcept __attribute__((ifunc("zt_g726_pick_decode_run")));

}  // namespace zt
