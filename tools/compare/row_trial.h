// One row of a comparison run over the input as it arrives: the audio goes
// through the row's codecs one after the other, and what comes out is
// measured against the input.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/signal_quality.h"
#include "analysis/weighted_snr.h"
#include "audio/pcm_sink.h"
#include "compare/coding_stage.h"
#include "compare/compare_settings.h"

namespace zvoice {

// A row's figures. Rates and frame sizes are those of the row's last codec,
// whose frames reach the listener; NaN marks a figure that is undefined.
struct RowFigures {
  double payload_kbps;
  double framed_kbps;    // with the library's 4-byte frame headers
  double rtp_ipv4_kbps;  // RTP packets with RTP, UDP and IPv4 headers
  double rtp_ipv6_kbps;  // the same over IPv6
  double frame_bytes;    // with the frame header
  double frame_ms;
  double snr_db;  // +inf when the output equals the input
  double segmental_snr_db;
  double weighted_snr_db;  // frequency-weighted segmental SNR
  double clipped_percent;  // output samples at full scale
  double concealed_ms;
  double encode_speed;  // multiples of real time, every codec of the row
  double decode_speed;
};

class RowTrial {
 public:
  // Keeps the first `excerpt_samples` decoded samples for the report, and
  // writes the decoded audio to `out` when there is one.
  RowTrial(RowPlan plan, const CompareSettings &settings, size_t excerpt_samples,
           std::unique_ptr<PcmSink> out);

  const RowPlan &plan() const { return plan_; }
  // Why the round trip failed; empty when it did not.
  const std::string &failure() const { return failure_; }

  void Feed(std::span<const int16_t> input);
  void Finish();

  RowFigures Figures() const;
  const std::vector<int16_t> &excerpt() const { return excerpt_; }
  // Segmental SNR of each second of the input, NaN where none was loud.
  const std::vector<double> &segmental_snr_by_second() const { return by_second_; }

 private:
  template <typename Work>
  void Checked(const Work &work);
  // Measures the output against the input it matches, as far as both reach.
  void Measure();

  RowPlan plan_;
  std::vector<CodingStage> stages_;
  std::unique_ptr<PcmSink> out_;
  std::string failure_;

  std::vector<int16_t> reference_;  // input not yet matched by output
  std::vector<int16_t> stage_in_;
  std::vector<int16_t> stage_out_;
  std::vector<int16_t> output_;  // output not yet measured

  QualityMeter quality_;
  WeightedSnrMeter weighted_;
  QualityMeter second_;
  size_t second_fill_ = 0;
  std::vector<double> by_second_;
  uint64_t measured_ = 0;
  uint64_t clipped_ = 0;
  size_t excerpt_samples_;
  std::vector<int16_t> excerpt_;
};

}  // namespace zvoice
