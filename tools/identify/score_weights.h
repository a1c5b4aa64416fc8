// The weights of the identify scorer: one per measure of a hypothesis, in
// MeasureNames() order, and the score of "none of the hypotheses" with one
// weight per measure of the bytes, in ByteMeasureNames() order. Fitted by
// bench/identify/fit_weights.py --all --non-audio-weight 8 on the labelled set
// that bench/identify/make_set.py --seed 16 builds (a conditional logit: the
// softmax over the scores is the probability of each answer).
#pragma once

#include <array>

#include "identify/identify.h"

namespace zvoice {

inline constexpr std::array<double, kMeasureCount> kMeasureWeights{
    0.28024,   0.253089, 1.56298,  -0.0762079, -0.101292,   -0.126727,
    -0.170493, 2.89556,  -12.7519, -0.0531736, -0.00260188, 7.10417};
inline constexpr double kUnknownScore = -6.6752;
inline constexpr std::array<double, kByteMeasureCount> kByteMeasureWeights{21.5644, 5.41, 0.372741};
// A verdict needs at least this confidence. Bytes that fit no hypothesis
// spread their probability over several hypotheses and "none of them"; an
// audio stream in doubt is in doubt between two readings (most often its two
// bit orders) at about 50 % each. Chosen by fit_weights.py --cross-validate.
inline constexpr double kLeastConfidence = 0.4;

}  // namespace zvoice
