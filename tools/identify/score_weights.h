// The weights of the identify scorer: one per measure of a hypothesis, in
// MeasureNames() order, and the score of "none of the hypotheses" with one
// weight per measure of the bytes, in ByteMeasureNames() order. Fitted
// by bench/identify/fit_weights.py on the labelled set that
// bench/identify/make_set.sh builds (a conditional logit: the softmax over the
// hypotheses' scores is the probability of each).
#pragma once

#include <array>

#include "identify/identify.h"

namespace zvoice {

inline constexpr std::array<double, kMeasureCount> kMeasureWeights{
    0.288283,  0.353279, 1.46013,  -0.123855,  -0.118749, -0.26725,
    -0.191619, -1.49381, -6.02746, -0.0272932, 0.111609,  16.362};
inline constexpr double kUnknownScore = 4.08704;
inline constexpr std::array<double, kByteMeasureCount> kByteMeasureWeights{16.7425, 4.69229,
                                                                           0.0114204};

}  // namespace zvoice
