// A comparison row: its output lines up with the input whatever the frame
// size, tandems and losses do what a call would do to the audio, and the
// figures are undefined where nothing can be measured.
#include "compare/row_trial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace zvoice {
namespace {

std::vector<int16_t> Voiced(size_t n) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t);
    pcm[i] = static_cast<int16_t>(swell * (6000 * std::sin(2 * std::numbers::pi * 210 * t) +
                                           2000 * std::sin(2 * std::numbers::pi * 1300 * t)));
  }
  return pcm;
}

// Stages run in the order named; FindCodec returns references that the plan keeps as pointers.
RowPlan Row(std::initializer_list<const char *> names) {
  RowPlan plan;
  for (const char *name : names) plan.codecs.push_back(&FindCodec(name));
  return plan;
}

// Runs a row over `input` in uneven pieces; keeps all of its output.
RowTrial RunRow(const RowPlan &plan, const std::vector<int16_t> &input,
                const CompareSettings &settings = {}) {
  // The trial is told the total input length up front.
  RowTrial trial(plan, settings, input.size(), nullptr);
  for (size_t at = 0; at < input.size();) {
    // Piece sizes vary: 1000 first, then 1000 + 1000 % 777 = 1223. This keeps pieces from lining
    // up with frame boundaries.
    const size_t part = std::min<size_t>(input.size() - at, 1000 + at % 777);
    trial.Feed(std::span(input).subspan(at, part));
    at += part;
  }
  // Finish is called once, after the last Feed.
  trial.Finish();
  return trial;
}

class RowLength : public testing::TestWithParam<const char *> {};

// Frames of 161 samples (adpcm-lead), a last part-frame and the
// concealer's delay all come out as exactly the input's length.
TEST_P(RowLength, OutputHasTheInputsLength) {
  // 8123 samples is one second plus 123 samples, so the last frame is partial and the per-second
  // segmental SNR has two entries.
  const std::vector<int16_t> input = Voiced(8000 + 123);
  CompareSettings lossy;
  lossy.loss_percent = 20;
  // Each codec is run once without loss and once with 20% of frames lost.
  for (const CompareSettings &settings : {CompareSettings{}, lossy}) {
    const RowTrial trial = RunRow(Row({GetParam(), "adpcm-lead", "g711u"}), input, settings);
    ASSERT_EQ(trial.failure(), "");
    EXPECT_EQ(trial.excerpt().size(), input.size());
    EXPECT_EQ(trial.segmental_snr_by_second().size(), 2u);
  }
}

// Each value is the first stage of a three-stage tandem ending in adpcm-lead and g711u.
INSTANTIATE_TEST_SUITE_P(Codecs, RowLength, testing::Values("g711a", "adpcm", "g726-16-msb"));

TEST(RowTrial, TandemOfALawWithItselfChangesNothingMore) {
  // A-law's decoded values are its own code points: coding them again is exact.
  const std::vector<int16_t> input = Voiced(4000);
  const RowTrial once = RunRow(Row({"g711a"}), input);
  const RowTrial twice = RunRow(Row({"g711a", "g711a"}), input);
  EXPECT_EQ(once.excerpt(), twice.excerpt());
  // The excerpts match sample for sample, so the SNR must match exactly.
  EXPECT_DOUBLE_EQ(once.Figures().snr_db, twice.Figures().snr_db);
  // Each stage takes its time: the tandem is slower than one codec.
  EXPECT_LT(twice.Figures().encode_speed, once.Figures().encode_speed);
}

TEST(RowTrial, TandemOfDifferentCodecsLosesMoreThanEither) {
  const std::vector<int16_t> input = Voiced(8000);
  // The single G.726 stage is the baseline that the tandem containing it must fall below.
  const double g726 = RunRow(Row({"g726-32"}), input).Figures().segmental_snr_db;
  const double tandem =
      RunRow(Row({"g711a", "g726-32", "g711u"}), input).Figures().segmental_snr_db;
  EXPECT_LT(tandem, g726);
}

TEST(RowTrial, LossIsConcealedTheSameWayForEveryRowAndOnlyWhenAsked) {
  const std::vector<int16_t> input = Voiced(16000);
  CompareSettings lossy;
  lossy.loss_percent = 10;
  lossy.max_burst = 3;
  lossy.seed = 5;
  const RowTrial clean = RunRow(Row({"g711u"}), input);
  const RowTrial lost = RunRow(Row({"g711u"}), input, lossy);
  const RowTrial lost_again = RunRow(Row({"g711u"}), input, lossy);
  // With the default settings nothing is lost, so nothing is concealed.
  EXPECT_EQ(clean.Figures().concealed_ms, 0.0);
  EXPECT_GT(lost.Figures().concealed_ms, 0.0);
  // Concealment counts whole 20 ms frames, so the total is a multiple of 20.
  EXPECT_EQ(std::fmod(lost.Figures().concealed_ms, 20.0), 0.0) << "whole frames";
  // The same seed gives the same losses and hence the same output.
  EXPECT_EQ(lost.excerpt(), lost_again.excerpt());
  EXPECT_LT(lost.Figures().snr_db, clean.Figures().snr_db);
  // Another codec loses the same frames.
  EXPECT_EQ(RunRow(Row({"g726-24"}), input, lossy).Figures().concealed_ms,
            lost.Figures().concealed_ms);
}

TEST(RowTrial, EveryFrameLostLeavesSilenceAfterTheFade) {
  CompareSettings all_lost;
  all_lost.loss_percent = 100;
  const RowTrial trial = RunRow(Row({"g711a"}), Voiced(8000), all_lost);
  // 8000 samples at 8000 Hz is 1000 ms, all of it concealed.
  EXPECT_EQ(trial.Figures().concealed_ms, 1000.0);
  // With no frame ever received there is nothing to repeat, so every output sample is zero.
  for (const int16_t s : trial.excerpt()) ASSERT_EQ(s, 0);
}

TEST(RowTrial, SilentInputHasUndefinedQuality) {
  const RowTrial trial = RunRow(Row({"g726-32"}), std::vector<int16_t>(8000, 0));
  const RowFigures f = trial.Figures();
  // With zero signal power there is no ratio to take, so all three SNR figures are NaN.
  EXPECT_TRUE(std::isnan(f.snr_db));
  EXPECT_TRUE(std::isnan(f.segmental_snr_db));
  EXPECT_TRUE(std::isnan(f.weighted_snr_db));
  EXPECT_EQ(f.clipped_percent, 0.0);
  // Speed is still measured on silence.
  EXPECT_TRUE(std::isfinite(f.encode_speed));
}

TEST(RowTrial, OutputAtFullScaleCountsAsClipped) {
  std::vector<int16_t> square(8000);
  // A square wave that holds each full-scale extreme for 20 samples.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? INT16_MAX : INT16_MIN;
  EXPECT_GT(RunRow(Row({"adpcm"}), square).Figures().clipped_percent, 1.0);
  // Voiced peaks at 8000, far below full scale, so its output has no clipping.
  EXPECT_EQ(RunRow(Row({"adpcm"}), Voiced(8000)).Figures().clipped_percent, 0.0);
}

struct RateCase {
  const char *codec;
  int frame_ms;
  // When rtp4 is NaN the codec has no RTP figures, and both RTP rates must be NaN.
  double payload, framed, rtp4, rtp6;  // kbit/s; NaN: none
};

class RowRates : public testing::TestWithParam<RateCase> {};

TEST_P(RowRates, BitRatesOfPayloadFramesAndRtpPackets) {
  const RateCase c = GetParam();
  CompareSettings settings;
  settings.frame_ms = c.frame_ms;
  // 2000 samples is 250 ms of input.
  const RowFigures f = RunRow(Row({c.codec}), Voiced(2000), settings).Figures();
  EXPECT_DOUBLE_EQ(f.payload_kbps, c.payload);
  EXPECT_DOUBLE_EQ(f.framed_kbps, c.framed);
  if (std::isnan(c.rtp4)) {
    EXPECT_TRUE(std::isnan(f.rtp_ipv4_kbps));
    EXPECT_TRUE(std::isnan(f.rtp_ipv6_kbps));
  } else {
    EXPECT_DOUBLE_EQ(f.rtp_ipv4_kbps, c.rtp4);
    EXPECT_DOUBLE_EQ(f.rtp_ipv6_kbps, c.rtp6);
  }
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// For g711a, 160 bytes per 20 ms is 64 kbit/s. Framed, 164 bytes gives 65.6. With 40 bytes of
// IPv4, UDP and RTP headers, 200 bytes gives 80; with 60 bytes over IPv6, 220 bytes gives 88.
// adpcm-lead frames are 161 samples, which is 20.125 ms.
INSTANTIATE_TEST_SUITE_P(Codecs, RowRates,
                         testing::Values(RateCase{"g711a", 20, 64, 65.6, 80, 88},
                                         // DVI4: 4 bytes of coder state, then 80 bytes of codes.
                                         RateCase{"adpcm", 20, 33.6, 35.2, 49.6, 57.6},
                                         RateCase{"adpcm-lead", 20, 8 * 84 / 20.125,
                                                  8 * 88 / 20.125, kNone, kNone},
                                         RateCase{"g726-32", 10, 32, 35.2, 64, 80},
                                         RateCase{"g726-40-msb", 60, 40, 40.0 + 32 / 60.0,
                                                  40 + 320 / 60.0, 40 + 480 / 60.0}));

}  // namespace
}  // namespace zvoice
