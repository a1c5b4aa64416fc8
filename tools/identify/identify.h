// zvoice identify: what a stream of bytes is. A file with a known header is
// named from its magic with certainty. Headerless bytes are decoded under
// every hypothesis (hypotheses.h) through the library, each decoded signal
// is measured (signal_features.h), and the measures are weighed into a score
// per hypothesis (score_weights.h), with the evidence of the code words' bit
// order for G.726 (code_order.h). "None of them" is scored from statistics of
// the bytes themselves. A softmax over the scores gives each hypothesis, and
// "none of them", its probability of being the right answer.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "identify/excerpt.h"
#include "identify/headed_formats.h"
#include "identify/hypotheses.h"
#include "identify/signal_features.h"

namespace zvoice {

// What the scorer weighs for each hypothesis: the measures of its decoded
// signal, the evidence of its bit order (code_order.h; 0 but for G.726), the
// share of its bytes in runs of four or more zero bytes (0 for 16-bit PCM,
// whose digital silence they are; rare in coded streams), and how far the
// commonest G.726 code word outnumbers the pauses (0 but for G.726).
inline constexpr size_t kMeasureCount = kFeatureCount + 3;
using Measures = std::array<double, kMeasureCount>;
std::span<const char *const> MeasureNames();

// What the scorer weighs for "none of them": statistics of the bytes.
inline constexpr size_t kByteMeasureCount = 4;
using ByteMeasures = std::array<double, kByteMeasureCount>;
std::span<const char *const> ByteMeasureNames();

struct Candidate {
  const Hypothesis *hypothesis;
  // Further hypotheses that decode the examined bytes to the very same
  // samples (digital silence, for one): this candidate stands for them too.
  std::vector<const Hypothesis *> same_as;
  double score;
  double confidence;  // 0 to 1
  double seconds;     // audio examined under this hypothesis
  Measures measures;
};

struct Identification {
  std::string name;                    // the input, as messages name it
  std::optional<HeadedFormat> headed;  // set: a headed file, certain; no candidates
  std::vector<Candidate> candidates;   // best first
  double unknown_confidence = 0;       // that the bytes are none of the hypotheses
  ByteMeasures byte_measures{};        // of the bytes examined
  bool unknown = false;                // the verdict: no hypothesis is plausible
  uint64_t bytes_examined = 0;
};

// Identifies the excerpt. With `seconds` unset, examines up to 10 s, one
// second at a time, and stops as soon as one answer is clearly ahead.
Identification Identify(const Excerpt &excerpt, std::optional<double> seconds);

// The time examined by default at most.
inline constexpr double kDefaultSeconds = 10;

}  // namespace zvoice
