/*
 * Reads a capture and finds RTP streams in it. Each packet is decoded down to a datagram; SIP
 * messages become calls, and the SDP in their bodies maps media endpoints to parties and bumps a
 * generation counter. Other UDP payloads that parse as RTP go to the flow of their source and
 * destination, which Bind() rebinds to signalling, --sdp and --decode-as whenever the generation
 * has changed. A flow known to carry RTP opens a stream per new SSRC right away; an unknown one
 * must first show four agreeing packets in a row. Count() then records each packet's statistics
 * and telephone events and tells the observer.
 */
#include "rtp/capture_scan.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "common/cli_error.h"
#include "rtp/net_bytes.h"

namespace zvoice::rtp {
namespace {

// Packets in a row that must agree before an unsignalled flow counts as RTP.
constexpr size_t kPacketsToRecognise = 4;

// The copy of a candidate packet, kept because the capture's bytes are only valid until the next
// packet is read.
struct Buffered {
  std::vector<uint8_t> bytes;
  int64_t time_us = 0;
  uint64_t number = 0;
};

bool LooksLikeSip(std::span<const uint8_t> b) {
  // RTP (version 2) starts with 0x80..0xBF, SIP with a capital letter.
  return b.size() >= 12 && b[0] >= 'A' && b[0] <= 'Z';
}

std::string EventName(uint8_t event) {
  static constexpr char kDigits[] = "0123456789*#ABCD";
  // Events 0 to 15 name a key from the table, in that order; 16 is "flash"; the rest keep their
  // number.
  if (event < 16) return std::string(1, kDigits[event]);
  if (event == 16) return "flash";
  return "event " + std::to_string(event);
}

}  // namespace

struct CaptureScan::Flow {
  Endpoint source;
  Endpoint destination;
  // ~0 marks a flow that has never been bound.
  uint64_t generation = ~uint64_t{0};
  const Call *call = nullptr;
  bool from_caller = true;
  bool encrypted = false;
  const SdpMedia *media = nullptr;         // the signalled description of this flow
  const SdpMedia *sender_media = nullptr;  // the sender's own, for payload types it alone maps
  const PayloadFormat *decode_as = nullptr;
  bool known = false;  // RTP by signalling, --sdp, --decode-as or a stream found here
  struct Stream {
    uint32_t ssrc;
    StreamInfo *info;
    int64_t last_sequence;
    // last_sequence is -1 until the first packet; last_payload_type -1 forces a FormatOf() lookup
    // on the first packet.
    uint32_t last_timestamp;
    int last_payload_type;
    PayloadFormat last_format;
    uint32_t last_event_timestamp;
    bool any_event;
  };
  std::vector<Stream> streams;
  std::vector<Buffered> candidate;
};

CaptureScan::CaptureScan(ScanOptions options) : options_(std::move(options)) {}
CaptureScan::~CaptureScan() = default;

void AddDecodeAs(ScanOptions &options, const std::string &rule) {
  const size_t equals = rule.find('=');
  if (equals == std::string::npos) {
    throw UsageError("--decode-as " + rule + ": expected PORT=CODEC or SSRC=CODEC");
  }
  const std::string key = rule.substr(0, equals);
  const PayloadFormat format = DecodeAsFormat(rule.substr(equals + 1));
  // "5004=…" is a port, while "0x1234ABCD=…", or a decimal key above 65535, is an SSRC.
  const bool hex = key.starts_with("0x") || key.starts_with("0X");
  uint64_t value = 0;
  const char *begin = key.data() + (hex ? 2 : 0);
  const auto [end, error] = std::from_chars(begin, key.data() + key.size(), value, hex ? 16 : 10);
  // The whole key must be digits of its base and fit in 32 bits.
  if (error != std::errc() || end != key.data() + key.size() || begin == end ||
      value > 0xFFFFFFFFu) {
    throw UsageError("--decode-as " + rule + ": '" + key +
                     "' is neither a port (1 to 65535) nor an SSRC (0x and 8 hex digits)");
  }
  if (hex || value > 65535) {
    options.decode_as_ssrc[static_cast<uint32_t>(value)] = format;
  } else {
    options.decode_as_port[static_cast<uint16_t>(value)] = format;
  }
}

std::vector<SdpMedia> ReadSdpFile(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw Failure(path + ": cannot read the SDP file");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<SdpMedia> media = ParseSdp(text.str());
  // An SDP without a usable audio line is refused here rather than matching nothing later.
  if (media.empty()) throw Failure(path + ": no audio m= line with an address in this SDP");
  return media;
}

void CaptureScan::Scan(const std::string &path, StreamObserver *observer) {
  CaptureReader reader(path);
  Scan(reader, observer);
}

void CaptureScan::Scan(CaptureReader &reader, StreamObserver *observer) {
  CapturedPacket packet;
  Datagram datagram;
  bool checked = false;
  while (reader.Next(packet)) {
    // Every packet of one reader has the same link type, so checking the first is enough; an empty
    // capture is never checked.
    if (!checked) {
      if (!PacketLayers::KnownLinkType(packet.link_type)) {
        throw Failure(reader.name() + ": link type " + std::to_string(packet.link_type) +
                      " is not one zvoice reads (Ethernet, Linux cooked, raw IP, loopback)");
      }
      checked = true;
    }
    ++packets_;
    if (layers_.Decode(packet.link_type, packet.time_us, packet.data, datagram) ==
        LayerResult::kDatagram) {
      OnDatagram(datagram, packet.time_us, packet.number, observer);
    }
  }
}

void CaptureScan::OnDatagram(const Datagram &d, int64_t time_us, uint64_t number,
                             StreamObserver *observer) {
  // SIP is looked for before the transport check, so SIP carried over other transports is read
  // too.
  if (LooksLikeSip(d.payload)) {
    if (auto message = ParseSip(d.payload)) OnSip(*message);
    return;
  }
  if (d.transport != Transport::kUdp) return;
  RtpPacket packet;
  const RtpParse parse = ParseRtp(d.payload, packet);
  if (parse == RtpParse::kNotRtp) return;
  Flow &flow = FlowOf(d.source, d.destination);
  Bind(flow);
  if (parse == RtpParse::kMalformed) {
    // Malformed packets count only on flows already taken for RTP; the SSRC at bytes 8..11 also
    // charges every stream of the flow with that SSRC.
    if (!flow.known && flow.streams.empty()) return;  // not taken for RTP: not ours to count
    ++malformed_;
    if (d.payload.size() >= 12) {
      const uint32_t ssrc = Be32(d.payload, 8);
      for (Flow::Stream &s : flow.streams) {
        if (s.ssrc == ssrc) ++s.info->malformed;
      }
    }
    return;
  }
  for (size_t slot = 0; slot < flow.streams.size(); ++slot) {
    if (flow.streams[slot].ssrc == packet.ssrc) {
      Count(flow, slot, packet, time_us, observer);
      return;
    }
  }
  // A flow known from signalling or options, or one that already has a stream, takes a new SSRC as
  // a new stream at once.
  if (flow.known || !flow.streams.empty()) {
    NewStream(flow, packet, time_us, number, observer);
    return;
  }
  // The heuristic: a run of packets that agree as consecutive RTP of one source.
  if (!flow.candidate.empty()) {
    RtpPacket last;
    ParseRtp(flow.candidate.back().bytes, last);
    // The unsigned difference makes a backwards timestamp wrap to a huge step, so it fails the
    // 80000 limit.
    const uint32_t step = packet.timestamp - last.timestamp;
    const bool agrees = last.ssrc == packet.ssrc && last.payload_type == packet.payload_type &&
                        static_cast<uint16_t>(last.sequence + 1) == packet.sequence &&
                        step <= 80000;
    // On disagreement the old run is dropped and this packet starts a new one.
    if (!agrees) flow.candidate.clear();
  }
  flow.candidate.push_back(
      Buffered{std::vector<uint8_t>(d.payload.begin(), d.payload.end()), time_us, number});
  if (flow.candidate.size() < kPacketsToRecognise) return;
  std::vector<Buffered> run = std::move(flow.candidate);
  flow.candidate.clear();
  // The buffered run is replayed in order: its first packet opens the stream and the rest are
  // counted on that new last slot.
  for (size_t i = 0; i < run.size(); ++i) {
    RtpPacket p;
    ParseRtp(run[i].bytes, p);
    if (i == 0) {
      NewStream(flow, p, run[i].time_us, run[i].number, observer);
    } else {
      Count(flow, flow.streams.size() - 1, p, run[i].time_us, observer);
    }
  }
}

CaptureScan::Flow &CaptureScan::FlowOf(const Endpoint &source, const Endpoint &destination) {
  // Hash collisions share a bucket and are told apart by comparing both endpoints; flows live on
  // the heap, so references to them survive the bucket growing.
  const uint64_t key = EndpointHash{}(source)*31 + EndpointHash{}(destination);
  auto &bucket = flows_[key];
  for (auto &flow : bucket) {
    if (flow->source == source && flow->destination == destination) return *flow;
  }
  bucket.push_back(std::make_unique<Flow>());
  bucket.back()->source = source;
  bucket.back()->destination = destination;
  return *bucket.back();
}

void CaptureScan::Bind(Flow &flow) {
  // A flow is rebound only after new SDP has arrived since it was last bound.
  if (flow.generation == generation_) return;
  flow.generation = generation_;
  flow.media = nullptr;
  flow.sender_media = nullptr;
  flow.call = nullptr;
  const auto to = parties_.find(flow.destination);
  const auto from = parties_.find(flow.source);
  if (from != parties_.end()) {
    flow.media = flow.sender_media = from->second.media;
    flow.call = from->second.call;
    flow.from_caller = from->second.caller;
  }
  // The receiver's party wins over the sender's for media, call and direction; sender_media stays
  // the sender's own description.
  if (to != parties_.end()) {
    flow.media = to->second.media;
    flow.call = to->second.call;
    flow.from_caller = !to->second.caller;  // sent to the caller: from the other party
  }
  if (flow.media == nullptr) {
    // An exact endpoint match wins (the last such entry); failing that, the first entry with the
    // same port is taken.
    for (const SdpMedia &m : options_.sdp) {
      if (m.endpoint == flow.destination) flow.media = &m;
    }
    for (const SdpMedia &m : options_.sdp) {
      if (flow.media == nullptr && m.endpoint.port == flow.destination.port) flow.media = &m;
    }
  }
  flow.encrypted = flow.media != nullptr && flow.media->encrypted;
  flow.decode_as = nullptr;
  // A port rule on the destination wins over one on the source.
  if (auto it = options_.decode_as_port.find(flow.destination.port);
      it != options_.decode_as_port.end()) {
    flow.decode_as = &it->second;
  } else if (auto src = options_.decode_as_port.find(flow.source.port);
             src != options_.decode_as_port.end()) {
    flow.decode_as = &src->second;
  }
  flow.known = flow.media != nullptr || flow.decode_as != nullptr;
}

PayloadFormat CaptureScan::FormatOf(const Flow &flow, uint32_t ssrc, int payload_type) const {
  PayloadFormat format = StaticPayloadFormat(payload_type);
  // The static table is the base, overridden by the sender's mapping and then by the receiver's,
  // in that order.
  for (const SdpMedia *media : {flow.sender_media, flow.media}) {
    if (media == nullptr) continue;
    if (auto it = media->formats.find(payload_type); it != media->formats.end()) {
      format = it->second;
    }
  }
  // Comfort noise and telephone events keep their format; --decode-as only overrides audio
  // formats.
  if (format.kind == PayloadKind::kComfortNoise || format.kind == PayloadKind::kTelephoneEvent) {
    return format;
  }
  // An SSRC rule wins over a port rule.
  if (auto it = options_.decode_as_ssrc.find(ssrc); it != options_.decode_as_ssrc.end()) {
    return it->second;
  }
  if (flow.decode_as != nullptr) return *flow.decode_as;
  return format;
}

void CaptureScan::NewStream(Flow &flow, const RtpPacket &packet, int64_t time_us, uint64_t number,
                            StreamObserver *observer) {
  auto info = std::make_unique<StreamInfo>();
  // Streams are numbered from 1 in the order they are found.
  info->index = static_cast<int>(streams_.size()) + 1;
  info->source = flow.source;
  info->destination = flow.destination;
  info->ssrc = packet.ssrc;
  info->call = flow.call;
  info->from_caller = flow.from_caller;
  info->encrypted = flow.encrypted;
  info->first_us = time_us;
  info->first_packet = number;
  info->decode_as = flow.decode_as != nullptr || options_.decode_as_ssrc.contains(packet.ssrc);
  flow.streams.push_back(Flow::Stream{packet.ssrc, info.get(), -1, 0, -1, {}, 0, false});
  streams_.push_back(std::move(info));
  // The packet that opened the stream is counted like any other.
  Count(flow, flow.streams.size() - 1, packet, time_us, observer);
}

void CaptureScan::Count(Flow &flow, size_t slot, const RtpPacket &packet, int64_t time_us,
                        StreamObserver *observer) {
  Flow::Stream *state = &flow.streams[slot];
  StreamInfo &stream = *state->info;
  // The format is looked up again only when the payload type changes.
  if (state->last_payload_type != packet.payload_type) {
    state->last_payload_type = packet.payload_type;
    state->last_format = FormatOf(flow, packet.ssrc, packet.payload_type);
  }
  const PayloadFormat &format = state->last_format;
  // A timestamp hours away from the packet before it: damage, not audio.
  if (state->last_sequence >= 0 &&
      static_cast<uint16_t>(state->last_sequence + 1) == packet.sequence) {
    const int64_t step = static_cast<int32_t>(packet.timestamp - state->last_timestamp);
    if (std::abs(step) > int64_t{3600} * format.clock_rate) {
      ++stream.malformed;
      ++malformed_;
      return;
    }
  }
  state->last_sequence = packet.sequence;
  state->last_timestamp = packet.timestamp;
  // The stream takes the first format that is not comfort noise, and trades a telephone-event
  // format for the first audio one after it, so events do not hide the codec.
  if (format.kind != PayloadKind::kComfortNoise &&
      (stream.payload_type < 0 || (stream.format.kind == PayloadKind::kTelephoneEvent &&
                                   format.kind != PayloadKind::kTelephoneEvent))) {
    stream.payload_type = packet.payload_type;
    stream.format = format;
  }
  const StreamStatistics::Arrival arrival =
      stream.statistics.Add(packet.sequence, packet.timestamp, time_us, format.clock_rate);
  // Duplicates are skipped; a packet with a new timestamp starts an event, and repeats of the same
  // event only raise its duration to the largest seen.
  if (format.kind == PayloadKind::kTelephoneEvent && packet.payload.size() >= 4 &&
      arrival != StreamStatistics::Arrival::kDuplicate) {
    const uint32_t duration = Be16(packet.payload, 2);
    if (!state->any_event || state->last_event_timestamp != packet.timestamp) {
      stream.events.push_back(TelephoneEvent{EventName(packet.payload[0]), time_us, duration});
      state->any_event = true;
      state->last_event_timestamp = packet.timestamp;
    } else if (duration > stream.events.back().duration) {
      stream.events.back().duration = duration;
    }
  }
  if (time_us < stream.first_us) stream.first_us = time_us;
  if (time_us > stream.last_us) stream.last_us = time_us;
  if (observer != nullptr) {
    // OnStream() fires once, on the stream's first received packet, before its OnPacket().
    if (stream.statistics.received() == 1) observer->OnStream(stream);
    observer->OnPacket(stream, packet, format, time_us, arrival);
  }
}

void CaptureScan::OnSip(const SipMessage &message) {
  // Calls are keyed by Call-ID and numbered from 1 as first seen, whether or not the message
  // carries SDP.
  Call *&call = calls_by_id_[message.call_id];
  if (call == nullptr) {
    calls_.push_back(
        Call{static_cast<int>(calls_.size()) + 1, message.call_id, message.from, message.to});
    call = &calls_.back();
  }
  if (message.body.empty()) return;
  const bool request = message.status == 0;
  const bool from_originator = message.from == call->from;
  // A request comes from the party in its From; a response from the other.
  const bool caller = request ? from_originator : !from_originator;
  for (const SdpMedia &m : ParseSdp(message.body)) {
    media_.push_back(m);
    // A later SDP for the same endpoint replaces the earlier party.
    parties_[m.endpoint] = Party{call, caller, &media_.back()};
  }
  // Bumping the generation makes every flow rebind on its next packet.
  ++generation_;
}

}  // namespace zvoice::rtp
