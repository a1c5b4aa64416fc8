// The parsers of outside bytes: RTP headers, link and IP layers (with
// fragments), SIP messages and SDP.
#include <gtest/gtest.h>
#include <pcap/dlt.h>

#include <string>
#include <vector>

#include "rtp/capture_writer.h"
#include "rtp/packet_layers.h"
#include "rtp/rtp_packet.h"
#include "rtp/sdp.h"
#include "rtp/sip_message.h"
#include "zelt_voice_engine.h"

namespace zvoice::rtp {
namespace {

// Builds an RTP packet from a 12-byte fixed header, then `extra`, then `payload` bytes of 0xD5.
// The header holds the given first byte (version, padding, extension and CSRC-count bits), payload
// type 8, sequence 0x1234, timestamp 160 and SSRC 0xDEADBEEF. For example, Rtp(0x80, 160) is 172
// bytes.
std::vector<uint8_t> Rtp(uint8_t first, size_t payload, std::vector<uint8_t> extra = {}) {
  std::vector<uint8_t> p = {first, 8, 0x12, 0x34, 0, 0, 0, 160, 0xDE, 0xAD, 0xBE, 0xEF};
  p.reserve(p.size() + extra.size() + payload);  // g++ 12 -O3 warns falsely without it
  p.insert(p.end(), extra.begin(), extra.end());
  p.resize(p.size() + payload, 0xD5);
  return p;
}

TEST(RtpPacket, ReadsTheFixedHeaderCsrcsExtensionAndPadding) {
  RtpPacket p;
  // 0x80 is version 2 with no padding, extension or CSRC, so all 160 bytes after the header are
  // payload.
  ASSERT_EQ(ParseRtp(Rtp(0x80, 160), p), RtpParse::kRtp);
  EXPECT_EQ(p.payload_type, 8);
  EXPECT_EQ(p.sequence, 0x1234);
  EXPECT_EQ(p.timestamp, 160u);
  EXPECT_EQ(p.ssrc, 0xDEADBEEFu);
  EXPECT_EQ(p.payload.size(), 160u);
  // One CSRC and a one-word extension ahead of the payload; 4 bytes of padding.
  std::vector<uint8_t> b =
      Rtp(0x80 | 0x20 | 0x10 | 1, 0, {1, 2, 3, 4, 0xBE, 0xDE, 0, 1, 9, 9, 9, 9});
  // The first byte sets version 2, padding, extension and one CSRC. The 30 bytes are 12 of header,
  // 4 of CSRC, a 4-byte extension header whose length word is 1, 4 extension bytes, the payload 7
  // 7, and a padding tail whose last byte counts 4 padding bytes.
  b.insert(b.end(), {7, 7, 0, 0, 0, 4});
  ASSERT_EQ(ParseRtp(b, p), RtpParse::kRtp);
  // 30 bytes, less the 24 ahead of the payload and the 4 of padding, leave the 2 payload bytes.
  EXPECT_EQ(p.payload.size(), 2u);
}

// One damaged case: its label (which also names the test instance), the bytes, and the result
// ParseRtp must give.
struct Damaged {
  const char *what;
  std::vector<uint8_t> bytes;
  RtpParse expected;
};

class RtpDamage : public testing::TestWithParam<Damaged> {};

// Each case must give its own result, which separates broken RTP (kMalformed) from bytes not taken
// as RTP at all (kNotRtp).
TEST_P(RtpDamage, IsCountedNotRead) {
  RtpPacket p;
  EXPECT_EQ(ParseRtp(GetParam().bytes, p), GetParam().expected) << GetParam().what;
}

// In the cases below, 0x40 has version bits 1, and 0x8F asks for 15 CSRCs (60 bytes) in a 32-byte
// packet. The extension length 0x1000 words runs far past the end, a padding count of 200 exceeds
// the 4 bytes after the header, a count of 0 is refused too, and a bare header has no payload.
// Fewer than 12 bytes, or an RTCP sender report with second byte 200, count as not RTP rather than
// malformed.
INSTANTIATE_TEST_SUITE_P(
    Packets, RtpDamage,
    testing::Values(
        Damaged{"version 1", Rtp(0x40, 20), RtpParse::kMalformed},
        Damaged{"15 CSRCs in a short packet", Rtp(0x8F, 20), RtpParse::kMalformed},
        Damaged{"extension past the end", Rtp(0x90, 0, {0xBE, 0xDE, 0x10, 0}),
                RtpParse::kMalformed},
        Damaged{"padding longer than the payload", Rtp(0xA0, 0, {1, 2, 3, 200}),
                RtpParse::kMalformed},
        Damaged{"zero padding count", Rtp(0xA0, 0, {1, 2, 3, 0}), RtpParse::kMalformed},
        Damaged{"no payload", Rtp(0x80, 0), RtpParse::kMalformed},
        Damaged{"shorter than the header", std::vector<uint8_t>(11, 0x80), RtpParse::kNotRtp},
        Damaged{
            "RTCP sender report", {0x80, 200, 0, 6, 1, 2, 3, 4, 0, 0, 0, 0}, RtpParse::kNotRtp}),
    [](const auto &info) {
      // Test names allow only letters, digits and underscores, so "version 1" becomes "version_1".
      std::string name = info.param.what;
      for (char &c : name) {
        // The cast keeps negative char values away from isalnum, which does not accept them.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Parses "address:port" text and unwraps the result without a check, so every text given here must
// parse.
Endpoint At(const char *text) {
  return *ParseEndpoint(text);
}

// The Ethernet frame of a datagram, rewrapped in other link layers.
std::vector<uint8_t> Relink(int link_type, const std::vector<uint8_t> &ethernet) {
  // The IP datagram lies behind the 14-byte Ethernet header of two addresses and the EtherType.
  const std::vector<uint8_t> ip(ethernet.begin() + 14, ethernet.end());
  std::vector<uint8_t> head;
  switch (link_type) {
    case DLT_EN10MB: {  // QinQ: an outer 802.1ad and an inner 802.1Q tag
      head.assign(ethernet.begin(), ethernet.begin() + 12);
      // The two tags, 4 bytes each (tag type, then tag control), go between the addresses and the
      // original EtherType, so the header grows to 22 bytes.
      head.insert(head.end(), {0x88, 0xA8, 0, 5, 0x81, 0x00, 0, 7});
      head.insert(head.end(), ethernet.begin() + 12, ethernet.begin() + 14);
      break;
    }
    // A 16-byte cooked header: 14 zero bytes, then the protocol, which is the EtherType.
    case DLT_LINUX_SLL:
      head.assign(14, 0);
      head.insert(head.end(), ethernet.begin() + 12, ethernet.begin() + 14);
      break;
    case 276:  // Linux cooked v2
      // Here the protocol comes first, and the header is padded with zeros to 20 bytes.
      head.assign(ethernet.begin() + 12, ethernet.begin() + 14);
      head.resize(20, 0);
      break;
    case DLT_NULL:  // the family in the capturing host's order
      head = {2, 0, 0, 0};
      break;
    // Any other type, DLT_RAW in the loop below, gets no link header, so the IP packet starts at
    // byte 0.
    default:
      break;
  }
  head.insert(head.end(), ip.begin(), ip.end());
  return head;
}

TEST(PacketLayers, FindTheDatagramUnderEveryLinkType) {
  const std::vector<uint8_t> payload = Rtp(0x80, 40);
  // A single frame, as the assert checks, which each pass of the loop rewraps under another link
  // header.
  const auto frames = UdpFrames(At("10.0.0.1:4000"), At("10.0.0.2:5004"), payload, 1);
  ASSERT_EQ(frames.size(), 1u);
  for (int link : {DLT_EN10MB, DLT_LINUX_SLL, 276, DLT_NULL, DLT_RAW}) {
    PacketLayers layers;
    Datagram d;
    const std::vector<uint8_t> frame = Relink(link, frames[0]);  // d points into it
    // Every wrapping must yield the same addresses, ports and payload.
    ASSERT_EQ(layers.Decode(link, 0, frame, d), LayerResult::kDatagram) << link;
    EXPECT_EQ(d.source.ToString(), "10.0.0.1:4000");
    EXPECT_EQ(d.destination.ToString(), "10.0.0.2:5004");
    EXPECT_EQ(std::vector<uint8_t>(d.payload.begin(), d.payload.end()), payload);
  }
  // IPv6 is checked on Ethernet only; its endpoint prints with the address in brackets.
  const auto v6 = UdpFrames(At("[2001:db8::1]:4000"), At("[2001:db8::2]:5004"), payload, 1);
  PacketLayers layers;
  Datagram d;
  ASSERT_EQ(layers.Decode(DLT_EN10MB, 0, v6[0], d), LayerResult::kDatagram);
  EXPECT_EQ(d.destination.ToString(), "[2001:db8::2]:5004");
}

TEST(PacketLayers, ReassembleIpv4FragmentsInAnyOrder) {
  // The payload varies byte by byte (i * 7 mod 256), so a fragment placed at the wrong offset
  // changes the result.
  std::vector<uint8_t> payload(3000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  auto frames = UdpFrames(At("10.0.0.1:5060"), At("10.0.0.2:5060"), payload, 77, 576);
  // At least six frames, so fragments both before and after the swapped pair take part.
  ASSERT_GT(frames.size(), 5u);
  // The first fragment now arrives fourth; frames.back() is untouched by the swap and still
  // completes the set.
  std::swap(frames[0], frames[3]);
  PacketLayers layers;
  Datagram d;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    // Until every fragment is held, no datagram is returned.
    EXPECT_EQ(layers.Decode(DLT_EN10MB, 0, frames[i], d), LayerResult::kOther);
  }
  // The last fragment completes the datagram, and its payload must equal all 3000 bytes in order.
  ASSERT_EQ(layers.Decode(DLT_EN10MB, 0, frames.back(), d), LayerResult::kDatagram);
  EXPECT_EQ(std::vector<uint8_t>(d.payload.begin(), d.payload.end()), payload);
}

TEST(PacketLayers, RefuseCutHeaders) {
  const auto frame = UdpFrames(At("10.0.0.1:1"), At("10.0.0.2:2"), Rtp(0x80, 10), 1)[0];
  PacketLayers layers;
  Datagram d;
  // The cuts fall at 10 bytes (inside the 14-byte Ethernet header), 20 (inside the IP header), and
  // 40 (only 6 bytes into the UDP header behind a 20-byte IPv4 header). The last is one byte short
  // of the frame, where the length fields claim more than is there.
  for (size_t size : {size_t{10}, size_t{20}, size_t{40}, frame.size() - 1}) {
    EXPECT_EQ(layers.Decode(DLT_EN10MB, 0, std::span(frame).first(size), d),
              LayerResult::kMalformed)
        << size;
  }
}

std::span<const uint8_t> Bytes(const std::string &text) {
  // A view of the string's characters as bytes, valid only as long as the string lives.
  return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

const char kSdp[] =
    "v=0\r\no=- 1 1 IN IP4 10.0.0.9\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0 8 96 101 13\r\na=rtpmap:96 G726-32/8000\r\n"
    "a=rtpmap:101 telephone-event/8000\r\na=ptime:30\r\n"
    "m=video 5000 RTP/AVP 97\r\nc=IN IP4 10.0.0.7\r\n"
    "m=audio 4002 RTP/SAVP 97\r\nc=IN IP4 10.0.0.3\r\na=rtpmap:97 AAL2-G726-24/8000\r\n"
    "m=audio 0 RTP/AVP 0\r\n";

TEST(Sdp, GivesEachAudioMediaItsAddressFormatsAndPtime) {
  const auto media = ParseSdp(kSdp);
  ASSERT_EQ(media.size(), 2u);  // the video and the port-0 description are left out
  EXPECT_EQ(media[0].endpoint.ToString(), "10.0.0.1:4000");
  EXPECT_EQ(media[0].ptime_ms, 30);
  // Static types 0 and 13 need no rtpmap, while 96 and 101 take their codec from rtpmap lines.
  EXPECT_EQ(media[0].formats.at(0).codec_type, ZT_VOICE_G711U);
  EXPECT_EQ(media[0].formats.at(96).codec_type, ZT_VOICE_G726_32K);
  EXPECT_EQ(media[0].formats.at(101).kind, PayloadKind::kTelephoneEvent);
  EXPECT_EQ(media[0].formats.at(13).kind, PayloadKind::kComfortNoise);
  EXPECT_FALSE(media[0].encrypted);
  EXPECT_EQ(media[1].endpoint.ToString(), "10.0.0.3:4002");
  // The AAL2- name of G726-24 maps to the MSB variant.
  EXPECT_EQ(media[1].formats.at(97).codec_type, ZT_VOICE_G726_24K_MSB);
  // RTP/SAVP marks the media as encrypted, unlike RTP/AVP above.
  EXPECT_TRUE(media[1].encrypted);
}

TEST(Sip, ReadsRequestsResponsesAndCompactHeaders) {
  const std::string body = kSdp;
  // These are the compact header names: i for Call-ID, f for From, t for To, c for Content-Type
  // and l for Content-Length, with l set to the exact body size.
  const std::string invite =
      "INVITE sip:b@example.com SIP/2.0\r\ni: abc@host\r\n"
      "f: \"A\" <sip:a@example.com>;tag=1\r\nt: <sip:b@example.com>\r\n"
      "c: application/sdp\r\nl: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  const auto m = ParseSip(Bytes(invite));
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->method, "INVITE");
  EXPECT_EQ(m->status, 0);
  EXPECT_EQ(m->call_id, "abc@host");
  // From keeps only the URI inside the angle brackets; the display name and the tag are dropped.
  EXPECT_EQ(m->from, "sip:a@example.com");
  EXPECT_EQ(m->to, "sip:b@example.com");
  EXPECT_EQ(m->body, body);

  const std::string ok =
      "SIP/2.0 183 Session Progress\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n"
      "Content-Type: application/sdp\r\nContent-Length: 500\r\n\r\nv=0\r\n";
  const auto r = ParseSip(Bytes(ok));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 183);
  // A response takes its method from the CSeq header.
  EXPECT_EQ(r->method, "INVITE");
  EXPECT_TRUE(r->body.empty());  // the rest of the body is in another TCP segment

  // The rejected inputs are an unknown start line, a request line with no headers, and a status
  // that is not a number.
  for (const char *not_sip :
       {"HELLO world\r\n", "INVITE sip:x SIP/2.0\r\n\r\n", "SIP/2.0 abc\r\n"}) {
    EXPECT_FALSE(ParseSip(Bytes(not_sip)).has_value()) << not_sip;
  }
}

}  // namespace
}  // namespace zvoice::rtp
