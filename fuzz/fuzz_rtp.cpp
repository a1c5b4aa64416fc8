// Fuzz target of zvoice's RTP part: the input is a capture file (pcap or
// pcapng) that goes through libpcap into the link, IP (with fragment
// reassembly), UDP/TCP, SIP, SDP and RTP parsers, the stream statistics, and
// for every stream found the payload decoding, placement and concealment of
// extraction. Whatever the bytes, nothing may crash or read out of bounds;
// damage ends the capture with an error, as in the program.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "common/cli_error.h"
#include "rtp/capture_reader.h"
#include "rtp/capture_scan.h"
#include "rtp/stream_decoder.h"

namespace {

// Decodes every decodable stream and throws the audio away.
class Decoders : public zvoice::rtp::StreamObserver {
 public:
  void OnStream(const zvoice::rtp::StreamInfo &s) override {
    if (s.decodable() && decoders_.size() < 16) {
      decoders_[s.index] = std::make_unique<zvoice::rtp::StreamDecoder>(8000, s.first_us);
    }
  }
  void OnPacket(const zvoice::rtp::StreamInfo &s, const zvoice::rtp::RtpPacket &p,
                const zvoice::rtp::PayloadFormat &format, int64_t arrival_us,
                zvoice::rtp::StreamStatistics::Arrival) override {
    auto it = decoders_.find(s.index);
    if (it == decoders_.end()) return;
    it->second->Add(p, format, arrival_us);
    it->second->Consume(it->second->ready().size());
  }
  void Finish() {
    for (auto &[index, decoder] : decoders_) decoder->Finish();
  }

 private:
  std::map<int, std::unique_ptr<zvoice::rtp::StreamDecoder>> decoders_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (stream == nullptr) return 0;
  Decoders decoders;
  try {
    zvoice::rtp::CaptureReader reader(stream, "fuzz");
    zvoice::rtp::CaptureScan scan(zvoice::rtp::ScanOptions{});
    try {
      scan.Scan(reader, &decoders);
    } catch (const zvoice::CliError &) {
      // damage: what came before it is still decoded
    }
    decoders.Finish();
  } catch (const zvoice::CliError &) {
    // not a capture
  }
  return 0;
}
