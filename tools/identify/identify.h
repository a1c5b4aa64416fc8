// zvoice identify: what a stream of bytes is. A file with a known header is
// named from its magic with certainty. Headerless bytes are decoded under
// every hypothesis (hypotheses.h) through the library, each decoded signal
// is measured (signal_features.h), and the measures are weighed into a score
// per hypothesis (score_weights.h); a softmax over the scores and that of
// "none of them" gives each hypothesis its probability of being the right one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "identify/excerpt.h"
#include "identify/headed_formats.h"
#include "identify/hypotheses.h"
#include "identify/signal_features.h"

namespace zvoice {

struct Candidate {
  const Hypothesis *hypothesis;
  // Further hypotheses that decode the examined bytes to the very same
  // samples (digital silence, for one): this candidate stands for them too.
  std::vector<const Hypothesis *> same_as;
  double score;
  double confidence;  // 0 to 1
  double seconds;     // audio examined under this hypothesis
  FeatureVector features;
};

struct Identification {
  std::string name;                    // the input, as messages name it
  std::optional<HeadedFormat> headed;  // set: a headed file, certain; no candidates
  std::vector<Candidate> candidates;   // best first
  double unknown_confidence = 0;       // that the bytes are none of the hypotheses
  bool unknown = false;                // the verdict: no hypothesis is plausible
  uint64_t bytes_examined = 0;
};

// Identifies the excerpt. With `seconds` unset, examines up to 10 s, one
// second at a time, and stops as soon as one answer is clearly ahead.
Identification Identify(const Excerpt &excerpt, std::optional<double> seconds);

// The time examined by default at most.
inline constexpr double kDefaultSeconds = 10;

}  // namespace zvoice
