/*
 * Writes 16-bit PCM samples to an output as WAV, AU or headerless bytes. OpenPcmFileSink checks
 * the type and the format, then builds a PcmFileSink whose ContainerWriter gets its header from
 * MakeWriter. Write turns each block of samples into bytes in the container's byte order and
 * passes them to the writer. Finish hands the writer the count of sample frames, worked out from
 * the data bytes written.
 */
#include <bit>
#include <vector>

#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "containers/sink_parts.h"

namespace zvoice {
namespace {

// Raw output gets a header function that returns no bytes, so only sample bytes reach the target.
// For WAV, stereo at 8000 Hz gives block_align 4 and avg_bytes_per_sec 32000.
ContainerWriter MakeWriter(std::unique_ptr<OutputTarget> target, OutputType type,
                           PcmFormat format) {
  const auto channels = static_cast<uint16_t>(format.channels);
  const auto rate = static_cast<uint32_t>(format.rate);
  if (type == OutputType::kWav) {
    WavFormat f;
    f.tag = kWavTagPcm;
    f.channels = channels;
    f.rate = rate;
    f.block_align = static_cast<uint16_t>(2 * channels);
    f.avg_bytes_per_sec = rate * f.block_align;
    f.bits_per_sample = 16;
    return MakeWavWriter(std::move(target), f);
  }
  if (type == OutputType::kAu) {
    AuHeader header;
    header.encoding = kAuPcm16;
    header.rate = rate;
    header.channels = channels;
    return MakeAuWriter(std::move(target), header);
  }
  return ContainerWriter(std::move(target),
                         [](std::optional<ContainerTotals>) { return std::vector<uint8_t>{}; });
}

// 16-bit samples: little-endian in WAV and headerless output, big-endian in AU.
class PcmFileSink final : public PcmSink {
 public:
  PcmFileSink(std::unique_ptr<OutputTarget> target, OutputType type, PcmFormat format)
      : big_endian_(type == OutputType::kAu),
        channels_(static_cast<uint64_t>(format.channels)),
        writer_(MakeWriter(std::move(target), type, format)) {}

  void Write(std::span<const int16_t> samples) override {
    // The bytes are passed straight through only when the file's byte order is the host's;
    // otherwise each sample is split by hand below.
    if (big_endian_ == (std::endian::native == std::endian::big)) {
      // The host's own byte order: the samples' bytes are the file's.
      writer_.Write(
          std::span(reinterpret_cast<const uint8_t *>(samples.data()), 2 * samples.size()));
      return;
    }
    // bytes_ is a member so its storage is reused from one Write to the next.
    bytes_.resize(2 * samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      // Example: sample -2 is word 0xFFFE, high byte 0xFF and low byte 0xFE; AU gets FF FE, while
      // WAV and raw get FE FF.
      const auto word = static_cast<uint16_t>(samples[i]);
      const auto high = static_cast<uint8_t>(word >> 8);
      const auto low = static_cast<uint8_t>(word);
      bytes_[2 * i] = big_endian_ ? high : low;
      bytes_[2 * i + 1] = big_endian_ ? low : high;
    }
    writer_.Write(bytes_);
  }

  // 12000 data bytes of stereo give 12000 / 2 / 2 = 3000 frames; channels_ is at least 1 after
  // OpenPcmFileSink's check.
  void Finish() override { writer_.Finish(writer_.data_bytes() / 2 / channels_); }

 private:
  bool big_endian_;
  uint64_t channels_;
  ContainerWriter writer_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<PcmSink> OpenPcmFileSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                         PcmFormat format) {
  if (type != OutputType::kWav && type != OutputType::kAu && type != OutputType::kRaw) {
    throw UsageError(std::string(OutputTypeName(type)) +
                     " is written by libsndfile, not as plain 16-bit PCM here");
  }
  // The channel count must fit the 16-bit header fields, and a rate of 0 is refused.
  if (format.channels < 1 || format.channels > 0xFFFF || format.rate < 1) {
    throw Failure(target->name() + ": cannot write " + std::to_string(format.channels) +
                  " channels at " + std::to_string(format.rate) + " Hz");
  }
  return std::make_unique<PcmFileSink>(std::move(target), type, format);
}

}  // namespace zvoice
