// Finds the RTP streams of captures and counts their statistics in one pass:
// SIP over UDP (and over TCP within one segment) gives calls and the media
// addresses of their SDP; other UDP flows are taken for RTP when a few packets
// in a row agree as RTP does (version 2, one SSRC, sequence numbers and
// timestamps advancing together). --sdp and --decode-as add what the capture
// does not say.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtp/capture_reader.h"
#include "rtp/endpoint.h"
#include "rtp/packet_layers.h"
#include "rtp/rtp_packet.h"
#include "rtp/sdp.h"
#include "rtp/sip_message.h"
#include "rtp/stream_info.h"

namespace zvoice::rtp {

struct ScanOptions {
  std::vector<SdpMedia> sdp;  // from --sdp files
  std::map<uint16_t, PayloadFormat> decode_as_port;
  std::map<uint32_t, PayloadFormat> decode_as_ssrc;
};

// Parses "PORT=CODEC" or "SSRC=CODEC" (SSRC in hex as 0x1234ABCD) into the
// options; throws a usage error for anything else.
void AddDecodeAs(ScanOptions &options, const std::string &rule);

// Receives the packets of the streams as the scan finds them, in capture
// order (the first packets of a stream found by the heuristic come together,
// when it is recognised).
class StreamObserver {
 public:
  virtual ~StreamObserver() = default;
  virtual void OnStream(const StreamInfo &stream) = 0;
  // `format` is that of the packet's payload type (audio, CN or events).
  virtual void OnPacket(const StreamInfo &stream, const RtpPacket &packet,
                        const PayloadFormat &format, int64_t arrival_us,
                        StreamStatistics::Arrival arrival) = 0;
};

class CaptureScan {
 public:
  explicit CaptureScan(ScanOptions options);
  ~CaptureScan();

  // Reads a whole capture ("-" for standard input). A damaged capture throws
  // a failure naming it and the packet after every packet before it.
  void Scan(const std::string &path, StreamObserver *observer = nullptr);
  void Scan(CaptureReader &reader, StreamObserver *observer = nullptr);

  const std::vector<std::unique_ptr<StreamInfo>> &streams() const { return streams_; }
  const std::deque<Call> &calls() const { return calls_; }
  uint64_t packets() const { return packets_; }
  // RTP-like packets on RTP flows whose headers are damaged, stream or not.
  uint64_t malformed() const { return malformed_; }

 private:
  void OnDatagram(const Datagram &datagram, int64_t time_us, uint64_t number,
                  StreamObserver *observer);
  struct Party {
    const Call *call = nullptr;
    bool caller = true;
    const SdpMedia *media = nullptr;
  };
  struct Candidate;
  struct Flow;

  void OnSip(const SipMessage &message);
  Flow &FlowOf(const Endpoint &source, const Endpoint &destination);
  void Bind(Flow &flow);
  void NewStream(Flow &flow, const RtpPacket &packet, int64_t time_us, uint64_t number,
                 StreamObserver *observer);
  // Counts a packet of the flow's stream in `slot` and hands it on.
  void Count(Flow &flow, size_t slot, const RtpPacket &packet, int64_t time_us,
             StreamObserver *observer);
  PayloadFormat FormatOf(const Flow &flow, uint32_t ssrc, int payload_type) const;

  ScanOptions options_;
  PacketLayers layers_;
  std::deque<Call> calls_;
  std::unordered_map<std::string, Call *> calls_by_id_;
  std::deque<SdpMedia> media_;  // every SDP media description seen, kept for Party
  std::unordered_map<Endpoint, Party, EndpointHash> parties_;
  std::unordered_map<uint64_t, std::vector<std::unique_ptr<Flow>>> flows_;
  std::vector<std::unique_ptr<StreamInfo>> streams_;
  uint64_t packets_ = 0;
  uint64_t malformed_ = 0;
  uint64_t generation_ = 0;  // grows when signalling changes what flows mean
};

// Parses an SDP file's media (--sdp); throws a failure naming the file.
std::vector<SdpMedia> ReadSdpFile(const std::string &path);

}  // namespace zvoice::rtp
