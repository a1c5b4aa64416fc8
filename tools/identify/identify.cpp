#include "identify/identify.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "identify/score_weights.h"

namespace zvoice {
namespace {

// Default examination stops once the best answer is this sure, after at
// least kLeastSeconds.
constexpr double kSureEnough = 0.995;
constexpr double kLeastSeconds = 2;
// Bytes per second of G.726 at 16 kbit/s.
constexpr size_t kSlowestRate = 2000;

struct Trial {
  explicit Trial(const Hypothesis &h) : hypothesis(&h), decoder(h) {}
  const Hypothesis *hypothesis;
  HypothesisDecoder decoder;
  SignalFeatures features;
  std::vector<int16_t> samples;
};

double Score(const FeatureVector &features) {
  double score = 0;
  for (size_t i = 0; i < kFeatureCount; ++i) score += kFeatureWeights[i] * features[i];
  return score;
}

// Feeds second `second` of the excerpt to a trial: in a contiguous excerpt
// the hypothesis's own next second of bytes, in a spread one the start of
// stretch `second`, from a reset decoder.
void FeedSecond(const Excerpt &excerpt, size_t second, double seconds, Trial &trial) {
  const auto rate = static_cast<size_t>(trial.hypothesis->bytes_per_second);
  const double share = std::min(1.0, seconds - static_cast<double>(second));
  const size_t group = static_cast<size_t>(trial.hypothesis->bytes_per_group);
  const size_t length = static_cast<size_t>(share * static_cast<double>(rate)) / group * group;
  size_t start = second * rate;
  if (!excerpt.contiguous) {
    start = second * kStretchBytes;
    trial.decoder.Reset();
  }
  if (start >= excerpt.bytes.size()) return;
  const size_t end = std::min(excerpt.bytes.size(), start + length);
  trial.samples.clear();
  trial.decoder.Decode(std::span<const uint8_t>(excerpt.bytes).subspan(start, end - start),
                       trial.samples);
  trial.features.Add(trial.samples);
}

// Ranks the trials: hypotheses that decoded to the same samples merged into
// the first of them, then the softmax over the scores and kUnknownScore.
void Rank(const std::vector<std::unique_ptr<Trial>> &trials, Identification &result) {
  result.candidates.clear();
  std::vector<const SignalFeatures *> kept;  // the measures behind each candidate
  for (const auto &trial : trials) {
    const SignalFeatures &features = trial->features;
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const SignalFeatures *other) {
      return other->samples() == features.samples() &&
             other->fingerprint() == features.fingerprint();
    });
    if (same != kept.end()) {
      result.candidates[static_cast<size_t>(same - kept.begin())].same_as.push_back(
          trial->hypothesis);
      continue;
    }
    kept.push_back(&features);
    const FeatureVector measures = features.Features();
    result.candidates.push_back({trial->hypothesis,
                                 {},
                                 Score(measures),
                                 0,
                                 static_cast<double>(features.samples()) / 8000,
                                 measures});
  }
  double top = kUnknownScore;
  for (const Candidate &c : result.candidates) top = std::max(top, c.score);
  double total = std::exp(kUnknownScore - top);
  for (const Candidate &c : result.candidates) total += std::exp(c.score - top);
  for (Candidate &c : result.candidates) c.confidence = std::exp(c.score - top) / total;
  result.unknown_confidence = std::exp(kUnknownScore - top) / total;
  std::stable_sort(result.candidates.begin(), result.candidates.end(),
                   [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
  result.unknown = result.candidates.empty() ||
                   result.unknown_confidence >= result.candidates.front().confidence;
}

}  // namespace

Identification Identify(const Excerpt &excerpt, std::optional<double> seconds) {
  Identification result;
  result.name = excerpt.name;
  result.headed = RecogniseHeadedFormat(excerpt.bytes);
  if (result.headed) return result;

  std::vector<std::unique_ptr<Trial>> trials;
  for (const Hypothesis &h : AllHypotheses()) trials.push_back(std::make_unique<Trial>(h));
  const double limit = seconds.value_or(kDefaultSeconds);
  const size_t last = static_cast<size_t>(std::ceil(limit));
  for (size_t second = 0; second < last; ++second) {
    for (auto &trial : trials) FeedSecond(excerpt, second, limit, *trial);
    // A contiguous excerpt lasts longest under the slowest hypothesis.
    const size_t used = (second + 1) * (excerpt.contiguous ? kSlowestRate : kStretchBytes);
    const bool more = used < excerpt.bytes.size();
    if (!more) break;
    if (!seconds && static_cast<double>(second + 1) >= kLeastSeconds) {
      Rank(trials, result);
      const double best =
          result.unknown ? result.unknown_confidence : result.candidates.front().confidence;
      if (best >= kSureEnough) break;
    }
  }
  Rank(trials, result);
  result.bytes_examined = 0;
  for (const auto &trial : trials) {
    const uint64_t bytes = static_cast<uint64_t>(static_cast<double>(trial->features.samples()) /
                                                 8000 * trial->hypothesis->bytes_per_second);
    result.bytes_examined = std::max(result.bytes_examined, bytes);
  }
  return result;
}

}  // namespace zvoice
