/*
 * Builds a test capture. Add collects 8000 Hz samples, and Write pads them to whole packets, codes
 * them and wraps each packet in an RTP header. Write then applies seeded loss, reordering and
 * jitter, optionally adds the SIP messages of a call, sorts everything by time and writes UDP
 * frames through the CaptureWriter. G.711 and G.726 are coded once as a continuous stream and
 * sliced per packet, while DVI4 is coded packet by packet so each packet carries its own start
 * state. One mt19937_64 seeded from the settings draws every random value in a fixed order.
 */
#include "rtp/rtp_maker.h"

#include <algorithm>
#include <random>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "common/cli_error.h"
#include "rtp/net_bytes.h"
#include "zelt_voice_engine.h"

namespace zvoice::rtp {
namespace {

constexpr int kRate = 8000;

// Uniform in [0, 1) from the generator's raw output, the same on every
// platform (the standard distributions are not).
double Uniform(std::mt19937_64 &random) {
  // The top 53 bits of the 64-bit output, scaled by 2^-53, fit a double's mantissa exactly, so the
  // result is always below 1.
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

struct Packet {
  int64_t time_us;
  std::vector<uint8_t> bytes;
  // Set for SIP text; Write uses it to choose port 5060 and the direction.
  bool sip;
};

// The code bytes of the whole signal for G.711 and G.726: one continuous
// code stream, coded in whole blocks.
std::vector<uint8_t> CodeStream(const Codec &codec, std::span<const int16_t> pcm) {
  FrameEncoder encoder(codec);
  std::vector<uint8_t> codes;
  // Frames of 480 samples are coded and only their payloads are kept, so frame headers never reach
  // the RTP stream.
  EncodeSignal(encoder, 480, pcm, [&](std::span<const uint8_t> frame) {
    const auto payload = PayloadOf(frame);
    codes.insert(codes.end(), payload.begin(), payload.end());
  });
  return codes;
}

std::string SipMessage(const std::string &first_line, const MakeSettings &s,
                       const std::string &call_id, const std::string &cseq, bool caller_sends,
                       const std::string &sdp) {
  const Endpoint &from = caller_sends ? s.source : s.destination;
  const Endpoint &to = caller_sends ? s.destination : s.source;
  std::string m = first_line + "\r\n";
  // The branch ends in the first 8 characters of the Call-ID and the first character of the CSeq,
  // so the INVITE and BYE transactions get different branches.
  m += "Via: SIP/2.0/UDP " + from.AddressString() + ":5060;branch=z9hG4bK" + call_id.substr(0, 8) +
       cseq.substr(0, 1) + "\r\n";
  m += "Max-Forwards: 70\r\n";
  m += "From: <sip:caller@" + s.source.AddressString() + ">;tag=1\r\n";
  m += "To: <sip:callee@" + s.destination.AddressString() + ">" +
       (first_line.starts_with("INVITE") ? "" : ";tag=2") + "\r\n";
  m += "Call-ID: " + call_id + "\r\n";
  m += "CSeq: " + cseq + "\r\n";
  m += "Contact: <sip:" + from.AddressString() + ":5060>\r\n";
  (void)to;
  if (!sdp.empty()) m += "Content-Type: application/sdp\r\n";
  m += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
  return m;
}

// The rtpmap always names an 8000 Hz clock, and the media line offers the single payload type.
std::string Sdp(const Endpoint &media, int pt, const std::string &name, int ptime) {
  const std::string ip = media.ipv6 ? "IP6" : "IP4";
  return "v=0\r\no=- 1 1 IN " + ip + " " + media.AddressString() + "\r\ns=zvoice\r\nc=IN " + ip +
         " " + media.AddressString() + "\r\nt=0 0\r\nm=audio " + std::to_string(media.port) +
         " RTP/AVP " + std::to_string(pt) + "\r\na=rtpmap:" + std::to_string(pt) + " " + name +
         "/8000\r\na=ptime:" + std::to_string(ptime) + "\r\na=sendrecv\r\n";
}

}  // namespace

std::string RtpEncodingName(int type) {
  switch (type) {
    case ZT_VOICE_G711A:
      return "PCMA";
    case ZT_VOICE_G711U:
      return "PCMU";
    case ZT_VOICE_ADPCM:
      return "DVI4";
    default:
      break;
  }
  const Codec *codec = CodecOfType(type);
  if (codec == nullptr || codec->family != CodecFamily::kG726) {
    throw UsageError(
        "RTP has no payload format for this codec; use PCMA, PCMU, DVI4, G726-16..40 "
        "or AAL2-G726-16..40");
  }
  // The rate follows from the bits per code, so 4-bit codes give "G726-32"; MSB-first codecs get
  // the AAL2- prefix.
  return std::string(codec->msb_first ? "AAL2-" : "") + "G726-" +
         std::to_string(codec->bits_per_code * 8);
}

int PayloadTypeFor(const MakeSettings &s) {
  // A non-negative payload type from the settings wins. Otherwise the static numbers are used, and
  // G.726 gets the dynamic type 96.
  if (s.payload_type >= 0) return s.payload_type;
  switch (s.codec_type) {
    case ZT_VOICE_G711U:
      return 0;
    case ZT_VOICE_G711A:
      return 8;
    case ZT_VOICE_ADPCM:
      return 5;
    default:
      return 96;
  }
}

RtpMaker::RtpMaker(MakeSettings settings) : settings_(std::move(settings)) {
  // Called only for its check, which throws for codecs that have no RTP name.
  RtpEncodingName(settings_.codec_type);  // refuses codecs RTP does not carry
  const int samples = settings_.ptime_ms * kRate / 1000;
  // A DVI4 packet is coded as one library frame, so its samples must stay below the library's
  // per-frame maximum; 20 ms is 160 samples.
  if (settings_.codec_type == ZT_VOICE_ADPCM && samples > ZT_VOICE_MAX_SAMPLES - 1) {
    throw UsageError("DVI4 packets carry at most 60 ms here (--ptime 1 to 60)");
  }
  if (settings_.source.ipv6 != settings_.destination.ipv6) {
    throw UsageError("--src and --dst must both be IPv4 or both IPv6");
  }
}

void RtpMaker::Add(std::span<const int16_t> samples) {
  samples_.insert(samples_.end(), samples.begin(), samples.end());
}

MakeSummary RtpMaker::Write(CaptureWriter &writer) {
  const MakeSettings &s = settings_;
  std::mt19937_64 random(s.seed);
  MakeSummary summary;
  summary.payload_type = PayloadTypeFor(s);
  // random() is evaluated even when an SSRC is given, so the draws after it do not depend on
  // whether the SSRC was set.
  summary.ssrc = s.ssrc.value_or(static_cast<uint32_t>(random()));
  const auto first_sequence = static_cast<uint16_t>(random());
  const auto first_timestamp = static_cast<uint32_t>(random());
  const std::string call_id = [&] {
    char text[40];
    // Sixteen hex digits from one 64-bit draw.
    std::snprintf(text, sizeof text, "%016llx@zvoice", static_cast<unsigned long long>(random()));
    return std::string(text);
  }();

  // Whole packets: the input padded with silence.
  const size_t per_packet = static_cast<size_t>(s.ptime_ms) * kRate / 1000;
  // Rounds up to whole packets with zero samples; for example, 1000 samples at 160 per packet
  // become 1120, which is 7 packets.
  samples_.resize((samples_.size() + per_packet - 1) / per_packet * per_packet);
  const Codec &codec = *CodecOfType(s.codec_type);
  std::vector<uint8_t> codes;
  std::optional<FrameEncoder> adpcm;
  if (codec.family == CodecFamily::kAdpcm) {
    adpcm.emplace(codec);
  } else {
    codes = CodeStream(codec, samples_);
  }
  // For example, 160 samples of 4-bit G.726-32 take 80 bytes.
  const size_t bytes_per_packet = per_packet * static_cast<size_t>(codec.bits_per_code) / 8;

  std::vector<Packet> packets;
  const int64_t ptime_us = int64_t{s.ptime_ms} * 1000;
  const size_t count = samples_.size() / per_packet;
  for (size_t i = 0; i < count; ++i) {
    std::vector<uint8_t> rtp(12);
    rtp[0] = 0x80;
    // Version 2, with the marker bit on the first packet only. The sequence number and timestamp
    // wrap through the casts.
    rtp[1] = static_cast<uint8_t>(summary.payload_type | (i == 0 ? 0x80 : 0));
    PutBe16(&rtp[2], static_cast<uint16_t>(first_sequence + i));
    PutBe32(&rtp[4], static_cast<uint32_t>(first_timestamp + i * per_packet));
    PutBe32(&rtp[8], summary.ssrc);
    if (adpcm) {
      // DVI4: the type-3 frame with its predictor big-endian.
      const auto frame =
          adpcm->Encode(std::span<const int16_t>(samples_).subspan(i * per_packet, per_packet));
      // Skipping the 4-byte frame header leaves the state word and the codes. Swapping the first
      // two bytes turns the frame's little-endian predictor into the big-endian one the packet
      // carries.
      rtp.insert(rtp.end(), frame.begin() + 4, frame.end());
      std::swap(rtp[12], rtp[13]);
    } else {
      const auto begin = codes.begin() + static_cast<std::ptrdiff_t>(i * bytes_per_packet);
      rtp.insert(rtp.end(), begin, begin + static_cast<std::ptrdiff_t>(bytes_per_packet));
    }
    // Impairments, each drawn for every packet so that one does not shift another's.
    const bool lost = Uniform(random) * 100 < s.loss_percent;
    const bool reordered = Uniform(random) * 100 < s.reorder_percent;
    const double jitter = Uniform(random) * s.jitter_ms;
    ++summary.packets_sent;
    // A lost packet still uses up its sequence number and timestamp, leaving a gap in the stream,
    // and still counts as sent.
    if (lost) continue;
    int64_t time =
        s.start_us + static_cast<int64_t>(i) * ptime_us + static_cast<int64_t>(jitter * 1000);
    // With 20 ms packets this adds 30 ms.
    if (reordered) time += ptime_us + ptime_us / 2;  // after the next packet
    packets.push_back(Packet{time, std::move(rtp), false});
    ++summary.packets_written;
  }

  if (s.sip) {
    const std::string name = RtpEncodingName(s.codec_type);
    const std::string offer = Sdp(s.source, summary.payload_type, name, s.ptime_ms);
    const std::string answer = Sdp(s.destination, summary.payload_type, name, s.ptime_ms);
    const std::string uri = "sip:callee@" + s.destination.AddressString();
    // The nominal time just after the last packet, before jitter.
    const int64_t end = s.start_us + static_cast<int64_t>(count) * ptime_us;
    auto add = [&](int64_t time, const std::string &text) {
      packets.push_back(Packet{time, std::vector<uint8_t>(text.begin(), text.end()), true});
    };
    // The set-up messages come 300, 200 and 100 ms before the first packet, and the teardown comes
    // 100 and 200 ms after the end.
    add(s.start_us - 300000,
        SipMessage("INVITE " + uri + " SIP/2.0", s, call_id, "1 INVITE", true, offer));
    add(s.start_us - 200000, SipMessage("SIP/2.0 200 OK", s, call_id, "1 INVITE", false, answer));
    add(s.start_us - 100000, SipMessage("ACK " + uri + " SIP/2.0", s, call_id, "1 ACK", true, ""));
    add(end + 100000, SipMessage("BYE " + uri + " SIP/2.0", s, call_id, "2 BYE", true, ""));
    add(end + 200000, SipMessage("SIP/2.0 200 OK", s, call_id, "2 BYE", false, ""));
  }

  // Stable, so packets with equal times keep the order they were made in.
  std::stable_sort(packets.begin(), packets.end(),
                   [](const Packet &a, const Packet &b) { return a.time_us < b.time_us; });
  uint16_t ip_id = static_cast<uint16_t>(random());
  for (const Packet &p : packets) {
    Endpoint from = s.source;
    Endpoint to = s.destination;
    if (p.sip) {
      // Responses start with "SIP/2.0" and requests with a method name, so the first byte tells
      // them apart; responses go from the callee back to the caller.
      const bool response = p.bytes[0] == 'S';
      from.port = to.port = 5060;
      if (response) std::swap(from, to);
    }
    // Each UDP datagram takes the next IP identification, wrapping at 16 bits. UdpFrames may
    // return several frames when an MTU is set.
    for (const auto &frame : UdpFrames(from, to, p.bytes, ip_id++, s.mtu)) {
      writer.Write(p.time_us, frame);
    }
  }
  writer.Finish();
  return summary;
}

}  // namespace zvoice::rtp
