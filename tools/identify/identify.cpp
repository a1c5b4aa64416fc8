#include "identify/identify.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "codecs/codec_catalog.h"
#include "zelt_voice_engine.h"

#include "identify/code_order.h"
#include "identify/score_weights.h"

namespace zvoice {
namespace {

// Default examination stops once the best answer is this sure, after at
// least kLeastSeconds.
constexpr double kSureEnough = 0.995;
constexpr double kLeastSeconds = 2;
// Bytes per second of G.726 at 16 kbit/s.
constexpr size_t kSlowestRate = 2000;
// Runs of this many zero bytes or more are digital silence in 16-bit PCM and
// rare in coded streams; programs and data files are full of them.
constexpr size_t kZeroRun = 4;
// In a G.726 stream the commonest code word may outnumber the pauses (the
// frames that are not active) by this share before it counts against it.
constexpr double kDominantMargin = 0.4;

struct Trial {
  explicit Trial(const Hypothesis &h) : hypothesis(&h), decoder(h) {
    const Codec *codec = h.layout == SampleLayout::kCodec ? CodecOfType(h.codec_type) : nullptr;
    if (codec && codec->family == CodecFamily::kG726)
      codes.emplace(codec->bits_per_code, codec->msb_first);
  }
  const Hypothesis *hypothesis;
  HypothesisDecoder decoder;
  SignalFeatures features;
  std::optional<CodeNeighbours> codes;  // G.726 only
  std::vector<int16_t> samples;
  double bytes = 0;           // fed to the decoder
  double zero_run_bytes = 0;  // of them in runs of kZeroRun zero bytes or more
};

// How many of `bytes` are in runs of kZeroRun zero bytes or more.
size_t BytesInZeroRuns(std::span<const uint8_t> bytes) {
  size_t in_runs = 0;
  size_t run = 0;
  for (uint8_t b : bytes) {
    run = b == 0 ? run + 1 : 0;
    if (run == kZeroRun) in_runs += kZeroRun;
    if (run > kZeroRun) in_runs += 1;
  }
  return in_runs;
}

bool IsPcm16(const Hypothesis &h) {
  return h.layout == SampleLayout::kS16Le || h.layout == SampleLayout::kS16Be;
}

template <size_t N>
double WeightedSum(const std::array<double, N> &weights, const std::array<double, N> &values) {
  double sum = 0;
  for (size_t i = 0; i < N; ++i) sum += weights[i] * values[i];
  return sum;
}

// The G.726 hypothesis of the same rate in the other bit order.
const Trial *Twin(const std::vector<std::unique_ptr<Trial>> &trials, const Trial &trial) {
  if (!trial.codes) return nullptr;
  const int type = trial.hypothesis->codec_type ^ ZT_VOICE_VARIANT;
  for (const auto &other : trials) {
    if (other->hypothesis->codec_type == type) return other.get();
  }
  return nullptr;
}

// Shares of zero bytes and of printable text, the entropy of the byte
// values in bits (8 for random bytes), and the share in runs of zero bytes.
ByteMeasures MeasureBytes(std::span<const uint8_t> bytes) {
  std::array<double, 256> counts{};
  for (uint8_t b : bytes) counts[b] += 1;
  double printable = counts['\n'] + counts['\r'] + counts['\t'];
  for (int c = 0x20; c < 0x7F; ++c) printable += counts[static_cast<size_t>(c)];
  const double total = std::max<double>(1, static_cast<double>(bytes.size()));
  double entropy = 0;
  for (double n : counts) {
    if (n > 0) entropy -= n / total * std::log2(n / total);
  }
  return {counts[0] / total, printable / total, entropy,
          static_cast<double>(BytesInZeroRuns(bytes)) / total};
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
  const auto bytes = std::span<const uint8_t>(excerpt.bytes).subspan(start, end - start);
  trial.samples.clear();
  trial.decoder.Decode(bytes, trial.samples);
  trial.features.Add(trial.samples);
  if (trial.codes) trial.codes->Add(bytes);
  trial.bytes += static_cast<double>(bytes.size());
  trial.zero_run_bytes += static_cast<double>(BytesInZeroRuns(bytes));
}

// Ranks the trials: hypotheses that decoded to the same samples merged into
// the first of them, then the softmax over the scores and kUnknownScore.
void Rank(const std::vector<std::unique_ptr<Trial>> &trials, Identification &result) {
  result.candidates.clear();
  std::vector<const SignalFeatures *> kept;  // the measures behind each candidate
  for (const auto &trial : trials) {
    const SignalFeatures &features = trial->features;
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const SignalFeatures *other) {
      return (other->silent() && features.silent()) ||
             (other->samples() == features.samples() &&
              other->fingerprint() == features.fingerprint());
    });
    if (same != kept.end()) {
      result.candidates[static_cast<size_t>(same - kept.begin())].same_as.push_back(
          trial->hypothesis);
      continue;
    }
    kept.push_back(&features);
    Measures measures{};
    const FeatureVector signal = features.Features();
    std::copy(signal.begin(), signal.end(), measures.begin());
    if (const Trial *twin = Twin(trials, *trial))
      measures[kFeatureCount] =
          trial->codes->MutualInformation() - twin->codes->MutualInformation();
    if (!IsPcm16(*trial->hypothesis) && trial->bytes > 0)
      measures[kFeatureCount + 1] = trial->zero_run_bytes / trial->bytes;
    if (trial->codes) {
      const double pauses = 1 - features.active_share();
      measures[kFeatureCount + 2] =
          std::max(0.0, trial->codes->DominantShare() - pauses - kDominantMargin);
    }
    result.candidates.push_back({trial->hypothesis,
                                 {},
                                 WeightedSum(kMeasureWeights, measures),
                                 0,
                                 static_cast<double>(features.samples()) / 8000,
                                 measures});
  }
  const double unknown_score =
      kUnknownScore + WeightedSum(kByteMeasureWeights, result.byte_measures);
  double top = unknown_score;
  for (const Candidate &c : result.candidates) top = std::max(top, c.score);
  double total = std::exp(unknown_score - top);
  for (const Candidate &c : result.candidates) total += std::exp(c.score - top);
  for (Candidate &c : result.candidates) c.confidence = std::exp(c.score - top) / total;
  result.unknown_confidence = std::exp(unknown_score - top) / total;
  std::stable_sort(result.candidates.begin(), result.candidates.end(),
                   [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
  result.unknown = result.candidates.empty() ||
                   result.unknown_confidence >= result.candidates.front().confidence;
}

}  // namespace

std::span<const char *const> MeasureNames() {
  static constexpr std::array<const char *, kMeasureCount> kNames = [] {
    std::array<const char *, kMeasureCount> names{};
    names[kFeatureCount] = "order_evidence_bits";
    names[kFeatureCount + 1] = "zero_runs";
    names[kFeatureCount + 2] = "dominant_code_excess";
    return names;
  }();
  static const std::array<const char *, kMeasureCount> kAll = [] {
    std::array<const char *, kMeasureCount> names = kNames;
    const auto signal = FeatureNames();
    std::copy(signal.begin(), signal.end(), names.begin());
    return names;
  }();
  return kAll;
}

std::span<const char *const> ByteMeasureNames() {
  static constexpr std::array<const char *, kByteMeasureCount> kNames{
      "zero_bytes", "printable_bytes", "byte_entropy_bits", "zero_runs"};
  return kNames;
}

Identification Identify(const Excerpt &excerpt, std::optional<double> seconds) {
  Identification result;
  result.name = excerpt.name;
  result.headed = RecogniseHeadedFormat(excerpt.bytes);
  if (result.headed) return result;

  std::vector<std::unique_ptr<Trial>> trials;
  for (const Hypothesis &h : AllHypotheses()) trials.push_back(std::make_unique<Trial>(h));
  const double limit = seconds.value_or(kDefaultSeconds);
  result.byte_measures = MeasureBytes(excerpt.bytes);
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
