/*
 * Writes mono PCM as a continuous G.711 or G.726 code stream into a WAV, an AU or no container.
 * CodeStreamEncoder turns samples into code bytes, and the ContainerWriter chosen by MakeWriter
 * puts them behind the container's header. Write passes on the bytes of whatever whole frames each
 * call completes. Finish codes the rest, pads a WAV to whole blocks and an even length, and gives
 * the writer the sample count for its header.
 */
#include <vector>

#include "containers/code_stream.h"
#include "containers/coded_formats.h"
#include "containers/sink_parts.h"

namespace zvoice {
namespace {

ContainerWriter MakeWriter(std::unique_ptr<OutputTarget> target, CodeStreamContainer container,
                           const Codec &codec) {
  switch (container) {
    case CodeStreamContainer::kWav:
      return MakeWavWriter(std::move(target), CodedWavFormat(codec));
    case CodeStreamContainer::kAu: {
      AuHeader header;
      header.encoding = AuEncodingOf(codec);
      header.rate = 8000;
      header.channels = 1;
      return MakeAuWriter(std::move(target), header);
    }
    case CodeStreamContainer::kRaw:
      break;
  }
  // kRaw gets a writer whose header callback returns no bytes, whatever the totals.
  return ContainerWriter(std::move(target),
                         [](std::optional<ContainerTotals>) { return std::vector<uint8_t>{}; });
}

class CodeStreamSink final : public PcmSink {
 public:
  CodeStreamSink(std::unique_ptr<OutputTarget> target, CodeStreamContainer container,
                 const Codec &codec)
      : container_(container),
        block_align_(container == CodeStreamContainer::kWav ? CodedWavFormat(codec).block_align
                                                            : 1),
        encoder_(codec),
        writer_(MakeWriter(std::move(target), container, codec)) {}

  void Write(std::span<const int16_t> samples) override {
    samples_ += samples.size();
    bytes_.clear();
    // The encoder keeps a partial frame back, so bytes_ can stay empty after this call.
    encoder_.Encode(samples, bytes_);
    writer_.Write(bytes_);
  }

  void Finish() override {
    bytes_.clear();
    encoder_.Finish(bytes_);
    // A WAV's data is whole blocks (3 or 5 bytes at 24 and 40 kbit/s); the
    // fact count says where the samples end.
    const uint64_t total = writer_.data_bytes() + bytes_.size();
    // Zero bytes up to a whole block: at 24 kbit/s (block 3), a total of 7 gets (3 - 1) % 3 = 2
    // more. The outer % gives 0 when the total is already whole, and AU and raw, with block 1,
    // never get padding.
    bytes_.resize(bytes_.size() +
                  static_cast<size_t>((block_align_ - total % block_align_) % block_align_));
    writer_.Write(bytes_);
    if (container_ == CodeStreamContainer::kWav && writer_.can_rewrite() &&
        writer_.data_bytes() % 2 != 0) {
      const uint8_t pad = 0;  // RIFF chunks have even lengths
      writer_.WriteTrailer(std::span<const uint8_t>(&pad, 1));
    }
    // The sample count, not the padded byte count, goes to the writer for the header's totals.
    writer_.Finish(samples_);
  }

 private:
  CodeStreamContainer container_;
  uint64_t block_align_;
  CodeStreamEncoder encoder_;
  ContainerWriter writer_;
  std::vector<uint8_t> bytes_;
  uint64_t samples_ = 0;
};

}  // namespace

std::unique_ptr<PcmSink> MakeCodeStreamSink(std::unique_ptr<OutputTarget> target,
                                            CodeStreamContainer container,
                                            const Codec &payload_codec) {
  return std::make_unique<CodeStreamSink>(std::move(target), container, payload_codec);
}

}  // namespace zvoice
