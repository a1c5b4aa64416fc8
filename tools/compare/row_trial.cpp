/*
 * Runs one row. Feed appends each block to reference_, pushes it through the codec stages in turn
 * and queues what the last stage returns in output_. Measure then compares only the prefix that
 * both queues cover, because stages may return fewer samples than they were given, and drops that
 * prefix from both. Finish drains each stage's remainder through the later stages and closes the
 * last part-second. A CliError stops the row: its message is kept, and later Feed and Finish calls
 * do nothing.
 */
#include "compare/row_trial.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/codec_input.h"
#include "common/cli_error.h"

namespace zvoice {
namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
// Header bytes of an RTP packet: RTP 12, UDP 8, and IPv4 20 or IPv6 40.
constexpr double kRtpIpv4Header = 40.0;
constexpr double kRtpIpv6Header = 60.0;

// The payload of an RTP packet of the codec: the library's payload, which
// for type 3 is DVI4's with its 4-byte state header; type 35 has no RTP
// format.
bool HasRtpFormat(const Codec &codec) {
  return codec.type != ZT_VOICE_ADPCM_LEAD;
}

void Take(std::vector<int16_t> &from, size_t count) {
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

RowTrial::RowTrial(RowPlan plan, const CompareSettings &settings, size_t excerpt_samples,
                   std::unique_ptr<PcmSink> out)
    : plan_(std::move(plan)), out_(std::move(out)), excerpt_samples_(excerpt_samples) {
  stages_.reserve(plan_.codecs.size());
  for (size_t i = 0; i < plan_.codecs.size(); ++i) {
    const Codec &codec = *plan_.codecs[i];
    // Frames are lost on the link to the listener: after the last codec.
    std::unique_ptr<FrameLoss> loss;
    // Only the last stage gets a FrameLoss, built in every row from the same percent, burst and
    // seed.
    if (i + 1 == plan_.codecs.size() && settings.loss_percent > 0.0) {
      loss = std::make_unique<FrameLoss>(settings.loss_percent, settings.max_burst, settings.seed);
    }
    stages_.emplace_back(codec, FrameSamplesForMs(codec, settings.frame_ms), std::move(loss));
  }
}

template <typename Work>
void RowTrial::Checked(const Work &work) {
  // After a failure every later call returns here, so the buffers stay as they were when it
  // happened.
  if (!failure_.empty()) return;
  try {
    work();
  } catch (const CliError &e) {
    failure_ = e.what();
  }
}

void RowTrial::Feed(std::span<const int16_t> input) {
  Checked([&] {
    reference_.insert(reference_.end(), input.begin(), input.end());
    stage_in_.assign(input.begin(), input.end());
    for (CodingStage &stage : stages_) {
      stage_out_.clear();
      stage.Feed(stage_in_, stage_out_);
      // Swapping makes this stage's output the next stage's input without copying; after the loop,
      // stage_in_ holds the last stage's output.
      stage_in_.swap(stage_out_);
    }
    output_.insert(output_.end(), stage_in_.begin(), stage_in_.end());
    Measure();
  });
}

void RowTrial::Finish() {
  Checked([&] {
    // Each stage's remainder goes through the stages after it.
    stage_in_.clear();
    for (CodingStage &stage : stages_) {
      stage_out_.clear();
      stage.Feed(stage_in_, stage_out_);
      stage.Finish(stage_out_);
      stage_in_.swap(stage_out_);
    }
    output_.insert(output_.end(), stage_in_.begin(), stage_in_.end());
    Measure();
    // A trailing part-second still gets an entry: 2.5 s of matched audio gives three values.
    if (second_fill_ > 0) by_second_.push_back(second_.Result().segmental_snr_db);
    if (out_) out_->Finish();
  });
}

void RowTrial::Measure() {
  // Example: 8000 input samples in and 7840 decoded out measures 7840 and leaves 160 input samples
  // waiting for later output.
  const size_t count = std::min(reference_.size(), output_.size());
  if (count == 0) return;
  const auto reference = std::span<const int16_t>(reference_).first(count);
  const auto output = std::span<const int16_t>(output_).first(count);
  quality_.Add(reference, output);
  weighted_.Add(reference, output);
  clipped_ += static_cast<uint64_t>(std::count_if(
      output.begin(), output.end(), [](int16_t s) { return s == INT16_MAX || s == INT16_MIN; }));
  for (size_t at = 0; at < count;) {
    // Splits at second boundaries: with second_fill_ at 6000 and 5000 samples to add, 2000 close
    // the second and 3000 start the next.
    const size_t part = std::min(count - at, size_t{kCodecRate} - second_fill_);
    second_.Add(reference.subspan(at, part), output.subspan(at, part));
    at += part;
    second_fill_ += part;
    if (second_fill_ == kCodecRate) {
      by_second_.push_back(second_.Result().segmental_snr_db);
      second_ = QualityMeter();
      second_fill_ = 0;
    }
  }
  if (excerpt_.size() < excerpt_samples_) {
    const size_t part = std::min(count, excerpt_samples_ - excerpt_.size());
    excerpt_.insert(excerpt_.end(), output.begin(),
                    output.begin() + static_cast<std::ptrdiff_t>(part));
  }
  if (out_) out_->Write(output);
  measured_ += count;
  // Dropping the measured prefix leaves both queues holding only samples not yet matched.
  Take(reference_, count);
  Take(output_, count);
}

RowFigures RowTrial::Figures() const {
  const CodingStage &last = stages_.back();
  // Example: a 20 ms frame of 164 bytes, less the 4-byte header, gives 64 kbps of payload, 65.6
  // kbps framed, 80 kbps over IPv4 RTP and 88 kbps over IPv6.
  const double frame_ms = last.frame_samples() * 1000.0 / kCodecRate;
  const double frame_bytes = static_cast<double>(last.frame_bytes());
  const double payload_bytes = frame_bytes - 4.0;
  const auto kbps = [&](double bytes) { return bytes * 8.0 / frame_ms; };
  const bool rtp = HasRtpFormat(last.codec());
  const SignalQuality quality = quality_.Result();
  // Stages run one after the other: their times add up.
  double encode_seconds_per_second = 0.0;
  double decode_seconds_per_second = 0.0;
  uint64_t concealed = 0;
  for (const CodingStage &stage : stages_) {
    // Each speed becomes seconds of work per second of audio before summing: stages at 10x and 40x
    // real time give 0.1 + 0.025 = 0.125, which is 8x overall.
    encode_seconds_per_second += 1.0 / stage.encode_timing().TimesRealTime();
    decode_seconds_per_second += 1.0 / stage.decode_timing().TimesRealTime();
    concealed += stage.concealed_samples();
  }
  const bool measured = measured_ > 0;
  // snr_db is undefined whenever the segmental SNR is NaN, and clipped_percent is undefined when
  // nothing was measured.
  return RowFigures{
      .payload_kbps = kbps(payload_bytes),
      .framed_kbps = kbps(frame_bytes),
      .rtp_ipv4_kbps = rtp ? kbps(payload_bytes + kRtpIpv4Header) : kUndefined,
      .rtp_ipv6_kbps = rtp ? kbps(payload_bytes + kRtpIpv6Header) : kUndefined,
      .frame_bytes = frame_bytes,
      .frame_ms = frame_ms,
      .snr_db = std::isnan(quality.segmental_snr_db) ? kUndefined : quality.snr_db,
      .segmental_snr_db = quality.segmental_snr_db,
      .weighted_snr_db = weighted_.Result(),
      .clipped_percent =
          measured ? 100.0 * static_cast<double>(clipped_) / static_cast<double>(measured_)
                   : kUndefined,
      .concealed_ms = static_cast<double>(concealed) * 1000.0 / kCodecRate,
      .encode_speed = 1.0 / encode_seconds_per_second,
      .decode_speed = 1.0 / decode_seconds_per_second,
  };
}

}  // namespace zvoice
