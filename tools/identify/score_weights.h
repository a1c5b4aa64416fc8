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
    0.327014,  0.358251,  1.54098,  -0.117565, -0.0892467, -0.276577,
    -0.186859, 0.0697266, -8.99008, -0.029626, 0.0740691,  12.813};
inline constexpr double kUnknownScore = 1.55853;
inline constexpr std::array<double, kByteMeasureCount> kByteMeasureWeights{18.855, 3.57321,
                                                                           -0.0139107};

}  // namespace zvoice
