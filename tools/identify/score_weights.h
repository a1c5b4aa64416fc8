// The weights of the identify scorer: one per measure of a hypothesis, in
// MeasureNames() order, and the score of "none of the hypotheses" with one
// weight per measure of the bytes, in ByteMeasureNames() order. Fitted by
// bench/identify/fit_weights.py --all on the labelled set that
// bench/identify/make_set.py --seed 16 builds (a conditional logit: the
// softmax over the scores is the probability of each answer).
#pragma once

#include <array>

#include "identify/identify.h"

namespace zvoice {

inline constexpr std::array<double, kMeasureCount> kMeasureWeights{
    0.402348, 0.511281,   3.18592,     -0.106823, -0.130623, -0.0456797, -0.240426,
    -1.28732, -0.796835,  -0.00424395, 0.124598,  -0.335027, 0.0605306,  -1.65175,
    0.532527, -0.0507796, 0.532354,    17.867,    -11.8988,  -17.5833};
inline constexpr double kUnknownScore = 22.3307;
inline constexpr std::array<double, kByteMeasureCount> kByteMeasureWeights{7.69712, -0.97049,
                                                                           -0.629338, 0.676092};

}  // namespace zvoice
