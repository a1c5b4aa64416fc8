// The AVX2 build of the G.726 frame loops, for processors with AVX2 (with
// BMI1, BMI2, LZCNT and POPCNT), bound by g726_dispatch_x86.cpp where the
// processor has them. Every function here is compiled for those extensions by
// its target attribute, not the whole file, so the inline blocks of the
// headers that it calls stay portable wherever the compiler emits a copy of
// its own. The shared frame loops (g726_frame_loops.inc) are included with
// the same attribute, into this build's namespace.
//
// The channel as the loops keep it:
// - the eight predictor coefficients in the 32-bit lanes of one 256-bit
//   register, b1, b2, b3, a1 | b4, b5, b6, a2, and their history values
//   dq1, dq2, dq3, sr1 | dq4, dq5, dq6, sr2 in the lanes of another, so that
//   FMULT and ACCUM of all eight, UPB and DELAY are a few vector
//   instructions each (the poles at the ends of the two halves give sez
//   from the same sums as se);
// - history values as words: the sign in bit 31, in bits 18..30 the
//   exponent field and top five fraction bits of the single-precision float
//   of the magnitude (at least 2^-1), and FMULT's six-bit mantissa in the
//   low 16 bits (bits 16 and 17 are not read). FMULT's exponent of a
//   magnitude m is the float's exponent field - 126 (0 for m = 0, read from
//   the floor 2^-1), and its mantissa 32 + the top five fraction bits. The
//   conversion of small integers to float is exact; it stands in for a count
//   of leading zeros, which AVX2 lacks on vector lanes.
// - the other words as scalars, pk1 and pk2 as the two bits of one.
//
// UPA2, LIMC, UPA1 and LIMD are worked out for the three outcomes of ADDC
// (pk0 = 0, pk0 = -1, sigpk = 1) before dq is known, and dqsez picks one, so
// that the poles are not on the path from one sample to the next. On that
// path (se, d, QUAN's interval, dq, sr, the history) the values stay in
// vector registers.
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"
#include "g726/g726_coder.h"
#include "g726/g726_groups.h"
#include "g726/g726_predictor.h"
#include "g726/g726_quantizer.h"
#include "g726/g726_rows.h"

#define ZT_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt")))
#define ZT_AVX2_INLINE ZT_AVX2 __attribute__((always_inline)) inline

namespace zt::g726_avx2 {
namespace {

struct Lanes {
  __m256i coef;     // b1, b2, b3, a1, b4, b5, b6, a2
  __m256i an_bits;  // CoefBits of coef
  __m256i history;  // history words of dq1, dq2, dq3, sr1, dq4, dq5, dq6, sr2
  int32_t signs;    // bit 0: pk1 is -1, bit 1: pk2 is -1
  __m128i means;    // dms, dml in 16-bit lanes 0 and 1, the others 0
  int32_t ap;
  int32_t yl;
  int32_t yu;
  int32_t td;
};

constexpr int32_t kHalfBits = 126 << 23;  // exponent field of 2^-1: the floor of a magnitude word

// The history word of an 11-bit floating-format value whose mantissa has its
// leading bit (HistoryFits), and back.
constexpr int32_t WordOfFloat(int32_t v) noexcept {
  const uint32_t sign = static_cast<uint32_t>(v >> 10) & 1;
  const uint32_t exponent = static_cast<uint32_t>(v >> 6) & 15;
  const uint32_t fraction = static_cast<uint32_t>(v) & 31;
  return std::bit_cast<int32_t>(sign << 31 | (exponent + 126) << 23 | fraction << 18 | 32 |
                                fraction);
}

constexpr int32_t FloatOfWord(int32_t word) noexcept {
  const auto w = std::bit_cast<uint32_t>(word);
  const auto exponent = static_cast<int32_t>((w >> 23) & 255) - 126;
  return static_cast<int32_t>(w >> 31) << 10 | exponent << 6 | 32 |
         static_cast<int32_t>((w >> 18) & 31);
}

static_assert(FloatOfWord(WordOfFloat(32)) == 32 && FloatOfWord(WordOfFloat(1056)) == 1056);
static_assert(FloatOfWord(WordOfFloat(2047)) == 2047 && FloatOfWord(WordOfFloat(1000)) == 1000);

// Whether an 11-bit value has a history word: its mantissa has the leading
// bit, and a zero exponent comes with the mantissa 32. Every value that
// FLOATA and FLOATB make has one, so every history does after six samples;
// only a damaged block holds others.
constexpr bool FloatFitsWord(int32_t v) noexcept {
  const int32_t exponent = (v >> 6) & 15;
  const int32_t mantissa = v & 63;
  return exponent == 0 ? mantissa == 32 : mantissa >= 32;
}

static_assert(FloatFitsWord(32) && FloatFitsWord(1056) && FloatFitsWord(2047));
static_assert(!FloatFitsWord(33) && !FloatFitsWord((3 << 6) | 31));

bool HistoryFits(const G726Channel &c) noexcept {
  bool fits = FloatFitsWord(c.sr1) && FloatFitsWord(c.sr2);
  for (const int32_t v : c.dq) fits = fits && FloatFitsWord(v);
  return fits;
}

// Constants in every lane (see Splats below).
enum Splat : int {
  kAbs,
  kHalf,
  k31,
  k32,
  k255,
  k48,
  kShiftBase,
  k32767,
  kOne,
  k128,
  k32764,
  kMinus32764,
  kToneA2,
  kSplatCount
};

constexpr int32_t kSplatScalars[kSplatCount] = {
    0x7FFFFFFF, kHalfBits, 31, 32, 255, 48, 30 + 126 + 126, 32767, 1, 128, 32764, -32764, -11776};

struct alignas(32) SplatRow {
  int32_t lanes[8];
};

constexpr std::array<SplatRow, kSplatCount> MakeSplats() noexcept {
  std::array<SplatRow, kSplatCount> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int32_t &lane : rows[i].lanes) lane = kSplatScalars[i];
  }
  return rows;
}

constexpr std::array<SplatRow, kSplatCount> kSplatValues = MakeSplats();

// Constants in every lane, read from memory as instruction operands: the
// loop needs more of them than there are vector registers, and a constant
// that the compiler knows it rebuilds from an immediate, in three
// instructions, each time it is used. Hiding the table's address from the
// optimiser (an empty asm, which GCC and clang treat as opaque) keeps them
// loads. Measured with GCC 12.2: 2 to 5 fewer instructions per encoded
// sample (types 4 to 7, 160 samples), 4 more per decoded one, and the same
// samples per second within the noise (type 6: 51.2 against 50.8 Msamples/s
// encoding, 66.1 against 66.0 decoding).
ZT_AVX2_INLINE const SplatRow *Splats() noexcept {
  const SplatRow *rows = kSplatValues.data();
  __asm__("" : "+r"(rows));
  return rows;
}

// The sign bit in lane 0 only.
alignas(32) constexpr int32_t kSignLane0Bits[8] = {INT32_MIN, 0, 0, 0, 0, 0, 0, 0};

ZT_AVX2_INLINE __m256i SignLane0() noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(kSignLane0Bits));
}

ZT_AVX2_INLINE __m256i Get(const SplatRow *rows, Splat which) noexcept {
  return _mm256_load_si256(reinterpret_cast<const __m256i *>(rows[which].lanes));
}

ZT_AVX2_INLINE __m256i Set1(int32_t v) noexcept {
  return _mm256_set1_epi32(v);
}

// The six-bit mantissas, 32 + the top five fraction bits, of words or
// float bits.
ZT_AVX2_INLINE __m256i Mantissas(const SplatRow *k, __m256i bits) noexcept {
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(bits, 18), Get(k, k31)), Get(k, k32));
}

// FMULT's view of coefficients: the float bits of |an >> 2|, at least
// those of 2^-1 (exponent field - 126 and the top five fraction bits give
// anexp and anmant as for a history value).
ZT_AVX2_INLINE __m256i CoefBits(const SplatRow *k, __m256i coef) noexcept {
  const __m256i an = _mm256_castps_si256(_mm256_cvtepi32_ps(_mm256_srai_epi32(coef, 2)));
  return _mm256_max_epi32(_mm256_and_si256(an, Get(k, kAbs)), Get(k, kHalf));
}

ZT_AVX2 Lanes ToLanes(const G726Channel &c) noexcept {
  Lanes s;
  s.coef = _mm256_setr_epi32(c.b[0], c.b[1], c.b[2], c.a1, c.b[3], c.b[4], c.b[5], c.a2);
  s.an_bits = CoefBits(Splats(), s.coef);
  s.history = _mm256_setr_epi32(WordOfFloat(c.dq[0]), WordOfFloat(c.dq[1]), WordOfFloat(c.dq[2]),
                                WordOfFloat(c.sr1), WordOfFloat(c.dq[3]), WordOfFloat(c.dq[4]),
                                WordOfFloat(c.dq[5]), WordOfFloat(c.sr2));
  s.signs = (c.pk1 & 1) | (c.pk2 & 1) << 1;
  s.means =
      _mm_setr_epi16(static_cast<int16_t>(c.dms), static_cast<int16_t>(c.dml), 0, 0, 0, 0, 0, 0);
  s.ap = c.ap;
  s.yl = c.yl;
  s.yu = c.yu;
  s.td = c.td;
  return s;
}

ZT_AVX2 void FromLanes(const Lanes &s, G726Channel &c) noexcept {
  alignas(32) int32_t coef[8];
  alignas(32) int32_t history[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(coef), s.coef);
  _mm256_store_si256(reinterpret_cast<__m256i *>(history), s.history);
  constexpr std::size_t kZeroLane[6] = {0, 1, 2, 4, 5, 6};
  for (std::size_t i = 0; i < 6; ++i) {
    c.b[i] = coef[kZeroLane[i]];
    c.dq[i] = FloatOfWord(history[kZeroLane[i]]);
  }
  c.a1 = coef[3];
  c.a2 = coef[7];
  c.sr1 = FloatOfWord(history[3]);
  c.sr2 = FloatOfWord(history[7]);
  c.pk1 = -(s.signs & 1);
  c.pk2 = -((s.signs >> 1) & 1);
  const int32_t means = _mm_cvtsi128_si32(s.means);
  c.dms = means & 0xFFFF;
  c.dml = (means >> 16) & 0xFFFF;
  c.ap = s.ap;
  c.yl = s.yl;
  c.yu = s.yu;
  c.td = s.td;
}

// ---- FMULT and ACCUM --------------------------------------------------------

struct Sums {
  __m256i sei;   // twice se, in every lane
  __m256i sezi;  // twice sez, in every lane
};

// FMULT of the eight coefficients and history values and ACCUM's sums:
// wanmant = (srnmant * anmant + 48) >> 4, scaled as (wanmant << 11) >>
// (30 - srnexp - anexp), 15 bits kept, and the sign of the pair.
ZT_AVX2_INLINE Sums Accum(const SplatRow *k, __m256i coef, __m256i an_bits,
                          __m256i history) noexcept {
  const __m256i anmant = Mantissas(k, an_bits);
  const __m256i anfield = _mm256_srli_epi32(an_bits, 23);
  const __m256i srnfield = _mm256_and_si256(_mm256_srli_epi32(history, 23), Get(k, k255));
  // The history words' low halves are their mantissas; the products fit the
  // low 16 bits of each lane, and the high halves are multiplied by 0.
  const __m256i wanmant =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(history, anmant), Get(k, k48)), 4);
  const __m256i shift = _mm256_sub_epi32(Get(k, kShiftBase), _mm256_add_epi32(srnfield, anfield));
  const __m256i wanmag =
      _mm256_and_si256(_mm256_srlv_epi32(_mm256_slli_epi32(wanmant, 11), shift), Get(k, k32767));
  // Negative where the signs of the coefficient and the history value
  // differ. The two are never equal (a coefficient has at most 17
  // significant bits, a history word's exponent field is 126..141), so the
  // exclusive or is never 0.
  const __m256i product = _mm256_sign_epi32(wanmag, _mm256_xor_si256(coef, history));

  // Halves added: b1 + b4, b2 + b5, b3 + b6, a1 + a2 (twice).
  const __m256i halves = _mm256_add_epi32(product, _mm256_permute4x64_epi64(product, 0x4E));
  const __m256i pairs = _mm256_add_epi32(halves, _mm256_shuffle_epi32(halves, 0xB1));
  const __m256i sei = _mm256_add_epi32(pairs, _mm256_shuffle_epi32(pairs, 0x4E));
  return {sei, _mm256_sub_epi32(sei, _mm256_shuffle_epi32(halves, 0xFF))};
}

// ---- Poles ------------------------------------------------------------------

// The outcomes of ADDC for the pole choices: lane 3 (a1) and 7 (a2) for
// pk0 = 0 (dqsez > 0), lanes 1 and 5 for pk0 = -1 (dqsez < 0), lanes 2 and
// 6 for sigpk = 1 (dqsez = 0); lanes 0 and 4 are unused. The lane of an
// outcome is then 2 + sign(dqsez) for a1 and 6 + sign(dqsez) for a2.
constexpr int kPositive = 3;
constexpr int kNegative = 1;

// UPA1's 192 (in the a1 lanes) and UPA2's uga2a >> 7 = 128 (in the a2 lanes)
// with their signs, and the sign of UPA2's fa (in the a2 lanes), for each
// outcome and each pk1, pk2 (index bit 0: pk1 = -1, bit 1: pk2 = -1); sigpk
// takes no gain. 192 is negative when pk0 and pk1 differ, 128 when pk0 and
// pk2 differ; fa is fa1 when pk0 and pk1 differ and -fa1 when they agree.
struct PoleGains {
  SplatRow fixed;
  SplatRow fa_sign;
};

constexpr PoleGains MakePoleGains(int pk1, int pk2) noexcept {
  const auto sign = [](bool differ) { return differ ? -1 : 1; };
  PoleGains g{};
  for (int pk0 = -1; pk0 <= 0; ++pk0) {
    const int a1 = pk0 == 0 ? kPositive : kNegative;
    g.fixed.lanes[a1] = 192 * sign(pk0 != pk1);
    g.fixed.lanes[a1 + 4] = 128 * sign(pk0 != pk2);
    g.fa_sign.lanes[a1 + 4] = -sign(pk0 != pk1);
  }
  return g;
}

constexpr PoleGains kPoleGains[4] = {MakePoleGains(0, 0), MakePoleGains(-1, 0),
                                     MakePoleGains(0, -1), MakePoleGains(-1, -1)};

// UPA2, LIMC, UPA1 and LIMD from the present a1, a2, pk1 and pk2 for the
// three outcomes of ADDC: a1 in the low half, a2 in the high half.
ZT_AVX2_INLINE __m256i PoleChoices(const SplatRow *k, const Lanes &s) noexcept {
  const __m256i a = _mm256_permutevar8x32_epi32(s.coef, _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7));
  const __m256i leaked =
      _mm256_sub_epi32(a, _mm256_srav_epi32(a, _mm256_setr_epi32(8, 8, 8, 8, 7, 7, 7, 7)));
  // fa1 = 4 a1 limited to +-32764, copied into the a2 lanes (the signs
  // table has 0 for the a1 lanes).
  const __m256i fa1 = _mm256_permute4x64_epi64(
      _mm256_max_epi32(_mm256_min_epi32(_mm256_slli_epi32(a, 2), Get(k, k32764)),
                       Get(k, kMinus32764)),
      0x44);
  const PoleGains &gains = kPoleGains[s.signs];
  const __m256i fa = _mm256_srai_epi32(
      _mm256_sign_epi32(fa1,
                        _mm256_load_si256(reinterpret_cast<const __m256i *>(gains.fa_sign.lanes))),
      7);
  const __m256i unlimited =
      _mm256_add_epi32(_mm256_add_epi32(leaked, fa),
                       _mm256_load_si256(reinterpret_cast<const __m256i *>(gains.fixed.lanes)));
  constexpr int32_t kBig = 1 << 20;  // no bound
  const __m256i limc = _mm256_max_epi32(
      _mm256_min_epi32(unlimited,
                       _mm256_setr_epi32(kBig, kBig, kBig, kBig, 12288, 12288, 12288, 12288)),
      _mm256_setr_epi32(-kBig, -kBig, -kBig, -kBig, -12288, -12288, -12288, -12288));
  // LIMD: |a1| <= 15360 - a2, with a2 from the high half (which gets no bound).
  const __m256i limit =
      _mm256_sub_epi32(_mm256_setr_epi32(15360, 15360, 15360, 15360, kBig, kBig, kBig, kBig),
                       _mm256_permute2x128_si256(limc, limc, 0x81));
  return _mm256_max_epi32(_mm256_min_epi32(limc, limit),
                          _mm256_sub_epi32(_mm256_setzero_si256(), limit));
}

// ---- Quantizer --------------------------------------------------------------

// The row's 16-bit lanes (g726_rows.h): 16 of them, or 8 in both halves.
template <int kBits>
ZT_AVX2_INLINE __m256i RowLanes(const int16_t *lanes) noexcept {
  if constexpr (G726YRow<kBits>::kLanes == 16) {
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(lanes));
  } else {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(lanes)));
  }
}

// The lanes of magnitude index mag: -1 in those of the first mag steps and
// in the base lane.
template <int kBits>
ZT_AVX2_INLINE __m256i TakenBy(int32_t mag) noexcept {
  constexpr int kLanes = G726YRow<kBits>::kLanes;
  constexpr int16_t kBase = G726YRow<kBits>::kBase;
  const auto lane = [](int i) noexcept {
    return static_cast<int16_t>(i % kLanes == kBase ? -1 : i % kLanes);
  };
  const __m256i index = _mm256_setr_epi16(lane(0), lane(1), lane(2), lane(3), lane(4), lane(5),
                                          lane(6), lane(7), lane(8), lane(9), lane(10), lane(11),
                                          lane(12), lane(13), lane(14), lane(15));
  return _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(mag)), index);
}

// QUAN's interval: the thresholds exceeded, without the base lane.
template <int kBits>
ZT_AVX2_INLINE int32_t Interval(__m256i exceeded) noexcept {
  // Two mask bits a lane, and with 8 lanes each lane twice.
  constexpr int kShift = G726YRow<kBits>::kLanes == 16 ? 1 : 2;
  const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(exceeded));
  return static_cast<int32_t>(_mm_popcnt_u32(bits) >> kShift) - 1;
}

// The magnitude of dq in every lane: the sum of the steps taken. At 5 bits
// the lanes of the other half come in through the row's swapped copy: the
// magnitude (in every 16-bit lane) compared with the swapped thresholds
// takes the swapped steps.
template <int kBits>
ZT_AVX2_INLINE __m256i DqMagnitude(const G726YRow<kBits> &row, __m256i taken) noexcept {
  __m256i sums = _mm256_madd_epi16(taken, RowLanes<kBits>(row.minus_step));
  if constexpr (G726YRow<kBits>::kLanes == 16) {
    sums = _mm256_add_epi32(sums, _mm256_permute4x64_epi64(sums, 0x4E));
  }
  sums = _mm256_add_epi32(sums, _mm256_shuffle_epi32(sums, 0x4E));
  return _mm256_add_epi32(sums, _mm256_shuffle_epi32(sums, 0xB1));
}

// The same for QUAN's comparisons of |d| (magnitude, in every 16-bit lane).
template <int kBits>
ZT_AVX2_INLINE __m256i DqOfExceeded(const G726YRow<kBits> &row, __m256i magnitude,
                                    __m256i exceeded) noexcept {
  if constexpr (G726YRow<kBits>::kLanes == 16) {
    const __m256i swapped = _mm256_cmpgt_epi16(magnitude, RowLanes<kBits>(row.swapped.below));
    __m256i sums =
        _mm256_add_epi32(_mm256_madd_epi16(exceeded, RowLanes<kBits>(row.minus_step)),
                         _mm256_madd_epi16(swapped, RowLanes<kBits>(row.swapped.minus_step)));
    sums = _mm256_add_epi32(sums, _mm256_shuffle_epi32(sums, 0x4E));
    return _mm256_add_epi32(sums, _mm256_shuffle_epi32(sums, 0xB1));
  } else {
    return DqMagnitude<kBits>(row, exceeded);
  }
}

// ---- Adaptation speed control ------------------------------------------------

// What a sample needs of its magnitude index besides dq: FUNCTW and FUNCTF.
struct MagRow {
  int32_t wi;       // FUNCTW: W(I), 4 fractional bits
  int32_t fi_pair;  // FUNCTF: F(I) << 4, in both 16-bit halves, FILTA's and FILTB's input
  int32_t fi;       // FUNCTF: F(I)
  int32_t unused;   // to 16 bytes, an index scaled by a shift
};

template <int kBits>
constexpr std::array<MagRow, 1u << (kBits - 1)> MakeMagRows() noexcept {
  std::array<MagRow, 1u << (kBits - 1)> rows{};
  for (int32_t mag = 0; mag < (1 << (kBits - 1)); ++mag) {
    const int32_t fi16 = FUNCTF<kBits>(mag) << 4;
    rows[static_cast<std::size_t>(mag)] = {FUNCTW<kBits>(mag), fi16 | fi16 << 16,
                                           FUNCTF<kBits>(mag), 0};
  }
  return rows;
}

template <int kBits>
constexpr std::array<MagRow, 1u << (kBits - 1)> kMagRows = MakeMagRows<kBits>();

// The decays of FILTA and FILTB on the two means (dms 0..3584 in 16-bit lane
// 0, dml 0..14336 in lane 1): x - ceil(x / 2^k) of G726_Decay is x less the
// multiply-high of x + 2^k - 1 by 2^(16 - k), exact in these ranges, and no
// value leaves 16 bits.
ZT_AVX2_INLINE __m128i DecayedMeans(__m128i means) noexcept {
  return _mm_sub_epi16(
      means, _mm_mulhi_epi16(_mm_add_epi16(means, _mm_setr_epi16(31, 127, 0, 0, 0, 0, 0, 0)),
                             _mm_setr_epi16(1 << 11, 1 << 9, 0, 0, 0, 0, 0, 0)));
}

// The encoder: FILTA and FILTB, with fi_pair holding F(I) << 4 in both
// lanes; then SUBTC's comparison of the new means: whether
// |4 dms - dml| < dml >> 3.
ZT_AVX2_INLINE bool MeansAgree(__m128i &means, int32_t fi_pair) noexcept {
  means = _mm_add_epi16(DecayedMeans(means), _mm_cvtsi32_si128(fi_pair));
  const __m128i scaled = _mm_mullo_epi16(means, _mm_setr_epi16(4, 1, 0, 0, 0, 0, 0, 0));
  const __m128i swapped = _mm_shufflelo_epi16(scaled, _MM_SHUFFLE(3, 2, 0, 1));
  const __m128i dif = _mm_sub_epi16(scaled, swapped);  // lane 0: 4 dms - dml
  const __m128i difm = _mm_max_epi16(dif, _mm_sub_epi16(_mm_setzero_si128(), dif));
  const __m128i dthr = _mm_srai_epi16(swapped, 3);  // lane 0: dml >> 3
  return (_mm_cvtsi128_si32(_mm_cmpgt_epi16(dthr, difm)) & 1) != 0;
}

// The decoder: the decays come before the code word is known, and so does
// SUBTC's answer for each F(I) of 0..7, two mask bits each, so that the code
// word only picks one.
struct MeanDecay {
  __m128i decayed;  // the decayed means
  uint32_t agree;   // bits 2f, 2f + 1: the means agree for F(I) = f
};

ZT_AVX2_INLINE MeanDecay DecayMeans(__m128i means) noexcept {
  const __m128i decayed = DecayedMeans(means);
  // 4 dms - dml and dml, in every lane, each lane then adding F(I) = lane.
  const __m128i dif =
      _mm_broadcastw_epi16(_mm_madd_epi16(decayed, _mm_setr_epi16(4, -1, 0, 0, 0, 0, 0, 0)));
  const __m128i dml = _mm_broadcastw_epi16(_mm_srli_epi32(decayed, 16));
  const __m128i difm =
      _mm_abs_epi16(_mm_add_epi16(dif, _mm_setr_epi16(0, 48, 96, 144, 192, 240, 288, 336)));
  const __m128i dthr =
      _mm_srai_epi16(_mm_add_epi16(dml, _mm_setr_epi16(0, 16, 32, 48, 64, 80, 96, 112)), 3);
  return {decayed, static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(dthr, difm)))};
}

// ---- The step, stage by stage -----------------------------------------------
//
// Each stage is one group of blocks of the sample coder, in the order the
// sample runs them; all of them inline into one step, which inlines into the
// frame loops.

// Stage 1, the estimate: LIMA and MIX (y and its row), FMULT and ACCUM (se
// and sez), and UPA2, LIMC, UPA1 and LIMD for each outcome of ADDC, which
// depend on the old coefficients alone.
template <int kBits>
struct Estimate {
  int32_t y;
  const G726YRow<kBits> *row;
  __m256i poles;      // PoleChoices
  __m256i pole_bits;  // FMULT's view of them
  __m256i sei;        // twice se, in every lane
  __m256i sezi;       // twice sez, in every lane
  __m256i se;         // in every lane
};

template <int kBits>
ZT_AVX2_INLINE Estimate<kBits> EstimateSignal(const SplatRow *k, const Lanes &s) noexcept {
  // One y serves QUAN, ADDA, SUBTC and FILTD.
  const int32_t y = MIX(LIMA(s.ap), s.yu, s.yl);
  const G726YRow<kBits> &row = G726_YRow<kBits>(y);
  const __m256i poles = PoleChoices(k, s);
  const __m256i pole_bits = CoefBits(k, poles);
  const Sums sums = Accum(k, s.coef, s.an_bits, s.history);
  return {y, &row, poles, pole_bits, sums.sei, sums.sezi, _mm256_srai_epi32(sums.sei, 1)};
}

// Stage 2, the code word and the quantized difference: SUBTA, LOG, SUBTB and
// QUAN (encoder), RECONST, ADDA and ANTILOG.
struct Quantized {
  int32_t I;             // the code word
  int32_t mag;           // its magnitude index
  __m256i dq_sign;       // negative for a negative dq, in every lane (never 0 where dq is not)
  __m256i zero_sign;     // lane 0: the sign bit of a zero magnitude with the sign bit set
  __m256i gain;          // UPB's 128, 0 for a zero dq
  __m256i dq_magnitude;  // in every lane
  __m256i dq;            // the signed dq, in every lane
};

// The encoder codes *sample, which comes also in the high half of every lane
// of sample_lanes.
template <int kBits>
ZT_AVX2_INLINE Quantized Quantize(const SplatRow *k, const Estimate<kBits> &est,
                                  const int16_t *sample, __m256i sample_lanes) noexcept {
  const G726YRow<kBits> &row = *est.row;
  Quantized q;
  const __m256i sl = _mm256_srai_epi32(sample_lanes, 18);  // 14-bit linear input
  const __m256i dv = _mm256_sub_epi32(sl, est.se);         // SUBTA
  const __m256i dabs = _mm256_abs_epi32(dv);
  // |d| saturated to 16 unsigned bits: a magnitude beyond 32767 reads as
  // negative and exceeds no threshold, not even the base lane's.
  const __m256i magnitude = _mm256_packus_epi32(dabs, dabs);
  const __m256i exceeded = _mm256_cmpgt_epi16(magnitude, RowLanes<kBits>(row.below));
  const int32_t interval = Interval<kBits>(exceeded);
  if (interval < 0) [[unlikely]] {
    // LOG keeps 15 bits of |d| and QUAN takes d >> 15 as the sign.
    const int32_t d = (*sample >> 2) - (_mm256_cvtsi256_si32(est.sei) >> 1);
    const G726Log log = LOG(d);
    q.I = QUAN<kBits>(SUBTB(log.dl, est.y), log.ds);
    q.mag = G726_MagnitudeIndex<kBits>(q.I);
    q.dq_sign = Set1(1 - 2 * (q.I >> (kBits - 1)));
    q.zero_sign = _mm256_and_si256(q.dq_sign, SignLane0());
    q.dq_magnitude = DqMagnitude<kBits>(row, TakenBy<kBits>(q.mag));
    q.gain = Set1(G726_ZeroDq<kBits>(q.mag) ? 0 : 128);
  } else {
    const int32_t negative = _mm256_movemask_ps(_mm256_castsi256_ps(dv)) & 1;
    q.I = kG726Codes<kBits>[negative][interval];
    q.mag = interval;
    q.dq_magnitude = DqOfExceeded<kBits>(row, magnitude, exceeded);
    // d itself: 0 only in the lowest interval, whose dq is 0 at 3 to 5
    // bits (at 2 bits, where it is not, d = 0 counts as positive).
    q.dq_sign = kBits == 2 ? _mm256_or_si256(dv, Get(k, kOne)) : dv;
    if constexpr (kBits == 2) {
      q.gain = Get(k, k128);
      q.zero_sign = _mm256_setzero_si256();  // no zero magnitude
    } else {
      // dq is 0 in the lowest interval: where |d| stays at or below the
      // first threshold (lane 0 of the comparisons, in every lane here).
      const __m256i nonzero = _mm256_broadcastw_epi16(_mm256_castsi256_si128(exceeded));
      q.gain = _mm256_and_si256(nonzero, Get(k, k128));
      // The lowest interval's code word is negative.
      q.zero_sign = _mm256_andnot_si256(nonzero, SignLane0());
    }
  }
  q.dq = _mm256_sign_epi32(q.dq_magnitude, q.dq_sign);
  return q;
}

// The decoder takes the code word as it comes.
template <int kBits>
ZT_AVX2_INLINE Quantized Dequantize(const Estimate<kBits> &est, int32_t code_word) noexcept {
  Quantized q;
  q.I = code_word & kG726CodeMask<kBits>;
  q.mag = G726_MagnitudeIndex<kBits>(q.I);
  q.dq_sign = Set1(1 - 2 * (q.I >> (kBits - 1)));
  q.zero_sign = _mm256_and_si256(q.dq_sign, SignLane0());
  q.dq_magnitude = DqMagnitude<kBits>(*est.row, TakenBy<kBits>(q.mag));
  q.gain = Set1(G726_ZeroDq<kBits>(q.mag) ? 0 : 128);
  q.dq = _mm256_sign_epi32(q.dq_magnitude, q.dq_sign);
  return q;
}

// Stage 3, the predictor update: UPB on b1..b6 with the signs of dq1..dq6
// before the delay, ADDC's dqsez picking the poles worked out in stage 1,
// TRIGB on a transition tr, and TONE. Returns tdp.
template <int kBits>
ZT_AVX2_INLINE int32_t UpdatePredictor(const SplatRow *k, Lanes &s, const Estimate<kBits> &est,
                                       const Quantized &q, int32_t tr) noexcept {
  // Negative where the signs of dq and dqn differ; never 0 (as in Accum).
  const __m256i differ = _mm256_xor_si256(s.history, q.dq_sign);
  constexpr int kLeak = G726Rate<kBits>::kLeak;
  __m256i coef = _mm256_add_epi32(_mm256_sub_epi32(s.coef, _mm256_srai_epi32(s.coef, kLeak)),
                                  _mm256_sign_epi32(q.gain, differ));
  const __m256i dqsez = _mm256_add_epi32(q.dq, _mm256_srai_epi32(est.sezi, 1));
  // a1 into lane 3 and a2 into lane 7 from the lanes of the outcome.
  const __m256i pick =
      _mm256_add_epi32(_mm256_sign_epi32(_mm256_setr_epi32(0, 0, 0, 1, 0, 0, 0, 1), dqsez),
                       _mm256_setr_epi32(0, 0, 0, 2, 0, 0, 0, 6));
  // The poles' FMULT view is picked from theirs, worked out beforehand, so
  // that the conversion is not on the way from one sample to the next.
  s.an_bits =
      _mm256_blend_epi32(CoefBits(k, coef), _mm256_permutevar8x32_epi32(est.pole_bits, pick), 0x88);
  coef = _mm256_blend_epi32(coef, _mm256_permutevar8x32_epi32(est.poles, pick), 0x88);
  if (tr != 0) [[unlikely]] {  // TRIGB
    coef = _mm256_setzero_si256();
    s.an_bits = CoefBits(k, coef);
  }
  s.coef = coef;
  s.signs = ((s.signs << 1) & 2) | (_mm256_movemask_ps(_mm256_castsi256_ps(dqsez)) & 1);  // pk0
  // TONE of the new a2 (lane 7).
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(Get(k, kToneA2), coef))) >> 7;
}

// Stage 4, the delay: ADDB, then FLOATA and FLOATB, dq (lane 0) and sr (lane
// 3) becoming history words together, and DELAY, dq1..dq5 and sr1 moving on
// to their next lanes. As unsigned, a negative float's bits exceed those of
// 2^-1 and keep their sign; a zero dq takes the code word's sign from
// zero_sign. Returns sr.
ZT_AVX2_INLINE int32_t Delay(const SplatRow *k, Lanes &s, const Quantized &q, __m256i se) noexcept {
  const __m256i sr = _mm256_add_epi32(q.dq, se);
  const __m256i fresh = _mm256_blend_epi32(sr, q.dq, 0x01);
  const __m256i bits = _mm256_castps_si256(_mm256_cvtepi32_ps(fresh));
  // The mantissa takes the low 16 bits (16 and 17 keep fraction bits, which
  // nothing reads).
  const __m256i words =
      _mm256_blend_epi16(_mm256_or_si256(_mm256_max_epu32(bits, Get(k, kHalf)), q.zero_sign),
                         Mantissas(k, bits), 0x55);
  const __m256i delay = _mm256_setr_epi32(0, 0, 1, 3, 2, 4, 5, 3);
  s.history = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(s.history, delay), words, 0x09);
  const int32_t sr_scalar = _mm256_cvtsi256_si32(sr);
  if (static_cast<uint32_t>(sr_scalar + 32767) > 2u * 32767) [[unlikely]] {
    // FLOATB limits |sr| to 32767, which only extreme inputs or code
    // sequences reach.
    const int32_t word = WordOfFloat(FLOATB(sr_scalar));
    s.history = _mm256_blend_epi32(s.history, Set1(word), 0x08);
  }
  return sr_scalar;
}

// Stage 5, the speed control and the scale factor: FUNCTF, FILTA, FILTB,
// SUBTC, FILTC and TRIGA; FUNCTW, FILTD, LIMB and FILTE.
template <int kBits, bool kEncode>
ZT_AVX2_INLINE void Adapt(Lanes &s, const MeanDecay &means, int32_t y, int32_t mag, int32_t tr,
                          int32_t tdp) noexcept {
  const MagRow &code = kMagRows<kBits>[static_cast<std::size_t>(mag)];
  int32_t ap;
  if constexpr (kEncode) {
    const int32_t agree = (MeansAgree(s.means, code.fi_pair) ? 1 : 0) & (y >= 1536 ? 1 : 0);
    ap = FILTC(1 - (agree & (tdp ^ 1)), s.ap);
  } else {
    // The decoder knows F(I) early and a tone late: SUBTC's ax comes first
    // as if no tone, which a tone (rare) can only raise.
    s.means = _mm_add_epi16(means.decayed, _mm_cvtsi32_si128(code.fi_pair));
    const int32_t agree = static_cast<int32_t>(means.agree >> (2 * code.fi)) & (y >= 1536 ? 1 : 0);
    ap = FILTC(1 - agree, s.ap);
    if (tdp != 0 && agree != 0) [[unlikely]] {
      ap = FILTC(1, s.ap);
    }
  }
  s.ap = TRIGA(tr, ap);
  const G726ScaleFactors scale = G726_UpdateScaleFactors(code.wi, y, s.yl);
  s.yl = scale.yl;
  s.yu = scale.yu;
}

// One sample: the encoder codes *sample, which comes also in the high half
// of every lane of sample_lanes, and returns the code word; the decoder
// decodes code_word and returns the sample.
template <int kBits, bool kEncode>
ZT_AVX2_INLINE int32_t Step(const SplatRow *k, Lanes &s, const int16_t *sample,
                            __m256i sample_lanes, int32_t code_word) noexcept {
  const MeanDecay means = kEncode ? MeanDecay{} : DecayMeans(s.means);
  const Estimate<kBits> est = EstimateSignal<kBits>(k, s);
  const Quantized q =
      kEncode ? Quantize<kBits>(k, est, sample, sample_lanes) : Dequantize<kBits>(est, code_word);
  // TRANS sees td and yl as the previous sample left them.
  const int32_t tr = s.td == 1 ? TRANS(1, s.yl, _mm256_cvtsi256_si32(q.dq_magnitude)) : 0;
  const int32_t tdp = UpdatePredictor<kBits>(k, s, est, q, tr);
  const int32_t sr = Delay(k, s, q, est.se);
  s.td = TRIGB(tr, tdp);
  Adapt<kBits, kEncode>(s, means, est.y, q.mag, tr, tdp);
  if constexpr (kEncode) {
    return q.I;
  } else {
    return LIMO(sr);
  }
}

// ---- Frame loops ----------------------------------------------------------------

// Byte shuffles that put sample j of eight into the high half of every
// 32-bit lane (the low half 0).
constexpr SplatRow MakeSampleToHigh(int j) noexcept {
  SplatRow r{};
  for (int lane = 0; lane < 8; ++lane) {
    const int low = 0x80 | 0x80 << 8;
    r.lanes[lane] = low | (2 * j) << 16 | (2 * j + 1) << 24;
  }
  return r;
}

constexpr SplatRow kSampleToHigh[8] = {
    MakeSampleToHigh(0), MakeSampleToHigh(1), MakeSampleToHigh(2), MakeSampleToHigh(3),
    MakeSampleToHigh(4), MakeSampleToHigh(5), MakeSampleToHigh(6), MakeSampleToHigh(7)};

// The step for the shared frame loops.
template <int kBits>
struct Coder {
  using State = Lanes;
  ZT_AVX2_INLINE static const SplatRow *Constants() noexcept { return Splats(); }
  // The eight samples in both halves of a register.
  ZT_AVX2_INLINE static __m256i LoadSamples(const int16_t *pcm) noexcept {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pcm)));
  }
  ZT_AVX2_INLINE static int32_t EncodeInGroup(const SplatRow *k, Lanes &s, __m256i samples,
                                              const int16_t *pcm, int j) noexcept {
    const __m256i lanes = _mm256_shuffle_epi8(
        samples, _mm256_load_si256(reinterpret_cast<const __m256i *>(kSampleToHigh[j].lanes)));
    return Step<kBits, true>(k, s, pcm + j, lanes, 0);
  }
  ZT_AVX2_INLINE static int32_t Encode(const SplatRow *k, Lanes &s,
                                       const int16_t *sample) noexcept {
    const __m256i lanes = _mm256_broadcastw_epi16(_mm_loadu_si16(sample));
    return Step<kBits, true>(k, s, sample, lanes, 0);
  }
  ZT_AVX2_INLINE static int32_t Decode(const SplatRow *k, Lanes &s, int32_t code) noexcept {
    return Step<kBits, false>(k, s, nullptr, _mm256_setzero_si256(), code);
  }
};

#define ZT_G726_LOOP ZT_AVX2
#include "g726/g726_frame_loops.inc"
#undef ZT_G726_LOOP

// A damaged block's history may hold values without a history word
// (HistoryFits). The reference build codes the first group of eight, after
// which every history value is one that FLOATA or FLOATB made. Only a damaged
// block takes this path.
constexpr int kReferenceSamples = 8;

}  // namespace

ZT_AVX2 void EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                       G726Order order) noexcept {
  if (!HistoryFits(channel)) [[unlikely]] {
    const int first = count < kReferenceSamples ? count : kReferenceSamples;
    g726_reference::EncodeRun(channel, pcm, payload, first, b, order);
    pcm += first;
    payload += first / 8 * b;
    count -= first;
    if (count <= 0) return;
  }
  Lanes s = ToLanes(channel);
  G726_WithWidthAndOrder(b, order, [&](auto width, auto bit_order) ZT_AVX2 {
    constexpr int kBits = decltype(width)::value;
    EncodeFrames<kBits, decltype(bit_order)::value, Coder<kBits>>(s, pcm, payload, count);
  });
  FromLanes(s, channel);
}

ZT_AVX2 void DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes,
                       int b, G726Order order) noexcept {
  if (!HistoryFits(channel)) [[unlikely]] {
    // The first group of b bytes, eight codes (fewer bytes: their codes).
    const int first = nbytes < b ? nbytes : b;
    g726_reference::DecodeRun(channel, payload, pcm, first, b, order);
    payload += first;
    pcm += 8 * first / b;
    nbytes -= first;
    if (nbytes <= 0) return;
  }
  Lanes s = ToLanes(channel);
  G726_WithWidthAndOrder(b, order, [&](auto width, auto bit_order) ZT_AVX2 {
    constexpr int kBits = decltype(width)::value;
    DecodeFrames<kBits, decltype(bit_order)::value, Coder<kBits>>(s, payload, pcm, nbytes);
  });
  FromLanes(s, channel);
}

}  // namespace zt::g726_avx2
