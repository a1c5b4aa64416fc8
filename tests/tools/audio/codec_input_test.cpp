// CodecInput: channels mixed and the rate converted block by block give the
// samples that one conversion of the whole input gives, with the input's
// duration rounded to the nearest 8000 Hz sample; clipping by the resampler
// is counted; a source's damage comes after every sample before it.
#include "audio/codec_input.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <cmath>
#include <numbers>

#include "common/cli_error.h"

namespace zvoice {
namespace {

// Interleaved samples from memory, optionally ending in damage.
class MemorySource final : public PcmSource {
 public:
  MemorySource(PcmFormat format, std::vector<int16_t> samples, bool damaged = false)
      : format_(format), samples_(std::move(samples)), damaged_(damaged) {}
  PcmFormat format() const override { return format_; }
  size_t Read(std::span<int16_t> out) override {
    const size_t channels = static_cast<size_t>(format_.channels);
    const size_t n = std::min(out.size() / channels * channels, samples_.size() - at_);
    if (n == 0 && damaged_) throw Failure("damaged at frame " + std::to_string(at_ / channels));
    std::copy_n(samples_.begin() + static_cast<ptrdiff_t>(at_), n, out.begin());
    at_ += n;
    return n;
  }
  std::string Describe() const override { return "memory"; }
  uint64_t clipped() const override { return 5; }  // as if the source had clipped some

 private:
  PcmFormat format_;
  std::vector<int16_t> samples_;
  bool damaged_;
  size_t at_ = 0;
};

// A tone in every channel, a little louder in the first.
std::vector<int16_t> Tone(PcmFormat format, size_t frames, double hz, double amplitude) {
  std::vector<int16_t> samples;
  for (size_t f = 0; f < frames; ++f) {
    const double v =
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / format.rate);
    for (int c = 0; c < format.channels; ++c) {
      samples.push_back(static_cast<int16_t>(std::lround(v * 32768 * (c == 0 ? 1.0 : 0.9))));
    }
  }
  return samples;
}

// The whole input at once, as the conversion has always been done: mixed in
// floats, one soxr_oneshot() into a buffer of the rounded duration.
std::vector<float> ConvertedWhole(PcmFormat format, const std::vector<int16_t> &samples) {
  const size_t channels = static_cast<size_t>(format.channels);
  std::vector<float> mono;
  for (size_t f = 0; f < samples.size() / channels; ++f) {
    float sum = 0.0f;
    for (size_t c = 0; c < channels; ++c)
      sum += static_cast<float>(samples[f * channels + c]) / 32768.0f;
    mono.push_back(sum / static_cast<float>(channels));
  }
  if (format.rate == kCodecRate) return mono;
  std::vector<float> out(static_cast<size_t>(
      std::llround(static_cast<double>(mono.size()) * kCodecRate / format.rate)));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  EXPECT_EQ(soxr_oneshot(format.rate, kCodecRate, 1, mono.data(), mono.size(), nullptr, out.data(),
                         out.size(), nullptr, &io, &quality, nullptr),
            nullptr);
  return out;
}

std::vector<int16_t> ReadAll(CodecInput &input, size_t block) {
  std::vector<int16_t> all;
  std::vector<int16_t> out(block);
  while (const size_t n = input.Read(out)) all.insert(all.end(), out.begin(), out.begin() + n);
  return all;
}

struct Case {
  PcmFormat format;
  size_t frames;
  const char *note;
};

class CodecInputTest : public ::testing::TestWithParam<Case> {};

TEST_P(CodecInputTest, BlockByBlockEqualsTheWholeConversion) {
  const Case &c = GetParam();
  const std::vector<int16_t> samples = Tone(c.format, c.frames, 440, 0.5);
  CodecInput input(std::make_unique<MemorySource>(c.format, samples));
  EXPECT_EQ(input.ConversionNote(), c.note);
  const std::vector<int16_t> got = ReadAll(input, 333);  // blocks that divide nothing

  const std::vector<float> whole = ConvertedWhole(c.format, samples);
  ASSERT_EQ(got.size(), whole.size());
  EXPECT_EQ(got.size(), static_cast<size_t>(std::llround(static_cast<double>(c.frames) *
                                                         kCodecRate / c.format.rate)));
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    differ += got[i] != static_cast<int16_t>(std::nearbyint(whole[i] * 32768.0f));
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(input.samples(), got.size());
  EXPECT_EQ(input.clipped(), 5u);  // the source's only

  // Sanity apart from the resampler: a 440 Hz tone of the mixed amplitude.
  double power = 0;
  for (size_t i = got.size() / 4; i < got.size() * 3 / 4; ++i) power += double(got[i]) * got[i];
  const double rms = std::sqrt(power / static_cast<double>(got.size() / 2));
  const double amplitude = 0.5 * 32768 * (1 + 0.9 * (c.format.channels - 1)) / c.format.channels;
  EXPECT_NEAR(rms, amplitude / std::sqrt(2.0), amplitude * 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CodecInputTest,
    ::testing::Values(
        Case{{48000, 2}, 48007, "mixed 2 channels to mono, resampled 48000 Hz to 8000 Hz"},
        Case{{44100, 1}, 88203, "resampled 44100 Hz to 8000 Hz"},
        Case{{16000, 1}, 16001, "resampled 16000 Hz to 8000 Hz"},
        Case{{11025, 3}, 20000, "mixed 3 channels to mono, resampled 11025 Hz to 8000 Hz"},
        Case{{8000, 2}, 8001, "mixed 2 channels to mono"}, Case{{8000, 1}, 8001, ""}),
    [](const auto &info) {
      return std::to_string(info.param.format.rate) + "Hz" +
             std::to_string(info.param.format.channels) + "ch";
    });

// A full-scale square wave: the resampler's overshoot at each edge goes past
// full scale, and every such sample is clipped and counted.
TEST(CodecInputClipTest, OvershootPastFullScaleIsClippedAndCounted) {
  const PcmFormat format{48000, 1};
  std::vector<int16_t> square(48000);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? -32768 : 32767;
  CodecInput input(std::make_unique<MemorySource>(format, square));
  const std::vector<int16_t> got = ReadAll(input, 4096);

  uint64_t over = 0;
  for (float v : ConvertedWhole(format, square))
    over += std::fabs(std::nearbyint(v * 32768.0f)) > 32767.5f ? 1 : 0;
  ASSERT_GT(over, 1000u);
  EXPECT_EQ(input.clipped(), over + 5);
  EXPECT_EQ(*std::max_element(got.begin(), got.end()), 32767);
  EXPECT_EQ(*std::min_element(got.begin(), got.end()), -32768);
}

// Damage after N frames: the N frames' worth of output, tail included, then
// the source's failure.
TEST(CodecInputDamageTest, EverySampleBeforeTheDamageComesFirst) {
  for (const PcmFormat format : {PcmFormat{48000, 2}, PcmFormat{8000, 2}, PcmFormat{8000, 1}}) {
    const std::vector<int16_t> samples = Tone(format, 24001, 300, 0.3);
    CodecInput input(std::make_unique<MemorySource>(format, samples, true));
    std::vector<int16_t> out(1000);
    size_t delivered = 0;
    std::string failure;
    try {
      while (const size_t n = input.Read(out)) delivered += n;
    } catch (const CliError &e) {
      failure = e.what();
    }
    EXPECT_EQ(delivered, static_cast<size_t>(std::llround(24001.0 * kCodecRate / format.rate)));
    EXPECT_EQ(failure, "damaged at frame 24001");
  }
}

}  // namespace
}  // namespace zvoice
