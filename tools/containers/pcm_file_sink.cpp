#include <vector>

#include "common/cli_error.h"
#include "containers/byte_order.h"
#include "containers/coded_sink.h"
#include "containers/sink_parts.h"

namespace zvoice {
namespace {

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
      : type_(type),
        channels_(static_cast<uint64_t>(format.channels)),
        writer_(MakeWriter(std::move(target), type, format)) {}

  void Write(std::span<const int16_t> samples) override {
    bytes_.resize(2 * samples.size());
    const std::span<uint8_t> out(bytes_);
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto word = static_cast<uint16_t>(samples[i]);
      if (type_ == OutputType::kAu) {
        WriteBe(out.subspan(2 * i, 2), word);
      } else {
        WriteLe(out.subspan(2 * i, 2), word);
      }
    }
    writer_.Write(bytes_);
  }

  void Finish() override { writer_.Finish(writer_.data_bytes() / 2 / channels_); }

 private:
  OutputType type_;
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
  if (format.channels < 1 || format.channels > 0xFFFF || format.rate < 1) {
    throw Failure(target->name() + ": cannot write " + std::to_string(format.channels) +
                  " channels at " + std::to_string(format.rate) + " Hz");
  }
  return std::make_unique<PcmFileSink>(std::move(target), type, format);
}

}  // namespace zvoice
