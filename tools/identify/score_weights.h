// The weights of the identify scorer, one per measure of signal_features.h
// in FeatureNames() order, and the score of "none of the hypotheses". Fitted
// by bench/identify/fit_weights.py on the labelled set that
// bench/identify/make_set.sh builds (a conditional logit: the softmax over the
// hypotheses' scores is the probability of each).
#pragma once

#include <array>

#include "identify/signal_features.h"

namespace zvoice {

inline constexpr std::array<double, kFeatureCount> kFeatureWeights{0.5, 0.0, 0.0, 0.0, -0.3,
                                                                   0.0, 0.0, 0.0, 0.0, 0.0};
inline constexpr double kUnknownScore = 3.0;

}  // namespace zvoice
