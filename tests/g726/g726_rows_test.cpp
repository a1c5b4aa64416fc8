// The scale-factor rows of the frame loops against the scalar quantizer and
// inverse quantizer, at every width and every y >> 2 that MIX can give: the
// thresholds that a magnitude of d exceeds are QUAN's interval, and the steps
// add up to the magnitudes of dq that RECONST, ADDA and ANTILOG give.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "g726/g726_coder.h"
#include "g726/g726_quantizer.h"
#include "g726/g726_rows.h"
#include "g726_test_util.h"

namespace {

using zt_g726_test::kWidths;
using zt_g726_test::Width;

class RowsAtWidth : public testing::TestWithParam<Width> {};

// For every magnitude m of 15 bits the lanes with m > below[i] are the base
// lane and exactly the first k, where k is the magnitude index of QUAN's code
// word for d = m and for d = -m: padding lanes are never exceeded, the base
// lane always is, and what the loops read off the comparisons (a popcount, or
// the top lane of the run from lane 0) is k.
TEST_P(RowsAtWidth, ThresholdsExceededAreQuansInterval) {
  zt::G726_WithWidth(GetParam().bits, [](auto width) {
    constexpr int kBits = decltype(width)::value;
    using Row = zt::G726YRow<kBits>;
    constexpr int32_t kMagnitudes = 32768;
    std::vector<int32_t> dl(kMagnitudes);
    for (int32_t m = 0; m < kMagnitudes; ++m) dl[m] = zt::LOG(m).dl;
    // QUAN's interval of every dl of LOG for a positive and a negative d,
    // LOG's ds of 0 and -1.
    std::vector<int32_t> positive(dl.back() + 1), negative(dl.back() + 1);
    for (int32_t yq = zt::kG726MinYq; yq <= zt::kG726MaxYq; ++yq) {
      const int32_t y = 4 * yq;
      for (int32_t v = 0; v <= dl.back(); ++v) {
        positive[v] = zt::G726_MagnitudeIndex<kBits>(zt::QUAN<kBits>(zt::SUBTB(v, y), 0));
        negative[v] = zt::G726_MagnitudeIndex<kBits>(zt::QUAN<kBits>(zt::SUBTB(v, y), -1));
      }
      const Row &row = zt::G726_YRow<kBits>(y);
      for (int32_t m = 0; m < kMagnitudes; ++m) {
        uint32_t exceeded = 0;
        for (int i = 0; i < Row::kLanes; ++i) exceeded |= (m > row.below[i] ? 1u : 0u) << i;
        const int32_t k = positive[dl[m]];
        const int32_t k_negative = m == 0 ? k : negative[dl[m]];  // -0 is 0
        const uint32_t expected = ((1u << k) - 1) | (1u << Row::kBase);
        if (exceeded != expected || k_negative != k) {
          ADD_FAILURE() << "y >> 2 = " << yq << ", |d| = " << m << ": lanes exceeded 0x" << std::hex
                        << exceeded << ", expected 0x" << expected << std::dec << " (k " << k
                        << " for d = m, " << k_negative << " for d = -m)";
          return;
        }
      }
    }
  });
}

// At every magnitude index the base lane's step plus the steps of the lanes
// below the index is the magnitude of dq, and it is 0 exactly for the
// indices that G726_ZeroDq names, which the loops take as UPB's zero dq.
TEST_P(RowsAtWidth, StepsAddUpToTheMagnitudesOfDq) {
  zt::G726_WithWidth(GetParam().bits, [](auto width) {
    constexpr int kBits = decltype(width)::value;
    using Row = zt::G726YRow<kBits>;
    for (int32_t yq = zt::kG726MinYq; yq <= zt::kG726MaxYq; ++yq) {
      const int32_t y = 4 * yq;
      const Row &row = zt::G726_YRow<kBits>(y);
      for (int32_t mag = 0; mag < (1 << (kBits - 1)); ++mag) {
        int32_t sum = 0;
        for (int i = 0; i < Row::kLanes; ++i)
          sum += (i == Row::kBase || i < mag) ? -row.minus_step[i] : 0;
        const int32_t dq = zt::ANTILOG(zt::ADDA(zt::RECONST<kBits>(mag), y), 0);
        ASSERT_EQ(sum, dq) << "y >> 2 = " << yq << ", magnitude index " << mag;
        ASSERT_EQ(dq == 0, zt::G726_ZeroDq<kBits>(mag)) << "magnitude index " << mag;
      }
    }
  });
}

// The 5-bit loops also read each row as a copy with its two halves of eight
// lanes swapped; read back in lane order it is the row checked above.
TEST(G726Rows, SwappedCopyAtFiveBitsIsTheRow) {
  for (int32_t yq = zt::kG726MinYq; yq <= zt::kG726MaxYq; ++yq) {
    const zt::G726YRow<5> &row = zt::G726_YRow<5>(4 * yq);
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(row.swapped.below[i ^ 8], row.below[i]) << "y >> 2 = " << yq << ", lane " << i;
      ASSERT_EQ(row.swapped.minus_step[i ^ 8], row.minus_step[i])
          << "y >> 2 = " << yq << ", lane " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowsAtWidth, testing::ValuesIn(kWidths),
                         zt_g726_test::WidthName{});

}  // namespace
