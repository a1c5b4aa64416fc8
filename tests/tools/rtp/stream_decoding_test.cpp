// Statistics as RFC 3550 counts them, payloads to frames, and the placement
// of packets on the stream's timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "rtp/payload_decoder.h"
#include "rtp/stream_decoder.h"
#include "rtp/stream_statistics.h"
#include "zelt_voice_engine.h"

namespace zvoice::rtp {
namespace {

// One arrival pattern and the counters it must produce; lost is signed because duplicates can
// drive it below zero.
struct Arrivals {
  const char *what;
  std::vector<std::pair<uint16_t, int64_t>> packets;  // sequence, arrival in ms
  int64_t lost;
  uint64_t duplicates;
  uint64_t reordered;
  uint64_t late;
};

class Statistics : public testing::TestWithParam<Arrivals> {};

TEST_P(Statistics, CountAsRfc3550) {
  StreamStatistics s;
  for (const auto &[sequence, ms] : GetParam().packets) {
    // Timestamps advance 160 per sequence number, which is 20 ms at 8000 Hz, and arrivals go in as
    // microseconds.
    s.Add(sequence, static_cast<uint32_t>(sequence) * 160, ms * 1000, 8000);
  }
  EXPECT_EQ(s.received(), GetParam().packets.size());
  EXPECT_EQ(s.lost(), GetParam().lost);
  EXPECT_EQ(s.duplicates(), GetParam().duplicates);
  EXPECT_EQ(s.reordered(), GetParam().reordered);
  EXPECT_EQ(s.late(), GetParam().late);
}

// The gap case expects 7..11 (five packets) and receives three, so 2 are lost. The duplicate case
// expects 7..9 and receives four, giving -1. The wrap case runs from 65534 to 1 across the
// sequence wrap with no loss. In before_the_first, three received with 0 lost means the base moved
// to 6, and packet 6 counts as reordered. In late, packet 8 arrives at 700 ms, long after its 20
// ms slot, and counts as both reordered and late.
INSTANTIATE_TEST_SUITE_P(
    Streams, Statistics,
    testing::Values(Arrivals{"in_order", {{7, 0}, {8, 20}, {9, 40}}, 0, 0, 0, 0},
                    Arrivals{"gap", {{7, 0}, {8, 20}, {11, 80}}, 2, 0, 0, 0},
                    // A duplicate is received: lost goes negative, as RFC 3550 says.
                    Arrivals{"duplicate", {{7, 0}, {8, 20}, {8, 21}, {9, 40}}, -1, 1, 0, 0},
                    Arrivals{"reordered", {{7, 0}, {9, 40}, {8, 41}, {10, 60}}, 0, 0, 1, 0},
                    Arrivals{"wrap", {{65534, 0}, {65535, 20}, {0, 40}, {1, 60}}, 0, 0, 0, 0},
                    Arrivals{"before_the_first", {{7, 0}, {6, 5}, {8, 20}}, 0, 0, 1, 0},
                    Arrivals{"late", {{7, 0}, {9, 40}, {10, 60}, {8, 700}}, 0, 0, 1, 1}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(Statistics, JitterFollowsTransitChanges) {
  StreamStatistics steady;
  StreamStatistics shaky;
  for (uint16_t i = 0; i < 200; ++i) {
    steady.Add(i, i * 160u, i * 20000, 8000);
    // Every odd packet arrives 10 ms late, so transit changes by 10 ms between each pair. An
    // estimate moving a sixteenth of the way toward |D| each step leaves (15/16)^199 of 10 ms
    // after 199 steps, far under the 0.01 tolerance.
    shaky.Add(i, i * 160u, i * 20000 + (i % 2) * 10000, 8000);
  }
  EXPECT_DOUBLE_EQ(steady.jitter_ms(), 0);
  EXPECT_NEAR(shaky.jitter_ms(), 10, 0.01);  // |D| is 10 ms on every packet
}

std::vector<int16_t> Speechlike(size_t n) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    // Two sines with amplitudes 6000 and 3000 peak under 9000, inside int16, and give the same
    // signal on every call.
    pcm[i] = static_cast<int16_t>(6000 * std::sin(i * 0.07) + 3000 * std::sin(i * 0.31 + 1));
  }
  return pcm;
}

// The code stream of `pcm` in frames of 480 samples, and its decode.
std::vector<uint8_t> Codes(int type, const std::vector<int16_t> &pcm) {
  // The type must name a codec of the catalog, since the result of CodecOfType is dereferenced.
  FrameEncoder encoder(*CodecOfType(type));
  std::vector<uint8_t> codes;
  // The callback runs once per encoded frame of 480 samples and appends only that frame's payload
  // part, so `codes` is one continuous code stream.
  EncodeSignal(encoder, 480, pcm, [&](std::span<const uint8_t> frame) {
    const auto payload = PayloadOf(frame);
    codes.insert(codes.end(), payload.begin(), payload.end());
  });
  return codes;
}

class CodeStreams : public testing::TestWithParam<std::tuple<int, int>> {};

// Packets of any length give the samples of one continuous decode: codes
// carried across packets, long packets split, the last part-block trimmed.
TEST_P(CodeStreams, DecodeAsOneStream) {
  // packet_samples sets how many samples each packet carries.
  const auto [type, packet_samples] = GetParam();
  const Codec &codec = *CodecOfType(type);
  const std::vector<int16_t> pcm = Speechlike(4800);
  const std::vector<uint8_t> codes = Codes(type, pcm);
  PayloadDecoder whole(type);
  std::vector<int16_t> expected;
  // The reference: the whole code stream decoded in one call.
  whole.Decode(codes, expected);
  // Packet size in bytes: 40 samples make 40 bytes for G.711 and 10 for 2-bit G.726. The value
  // 1456 (1460 / 8 * 8) is a multiple of 8, so 3- and 5-bit codes also fill whole bytes.
  const size_t bytes = static_cast<size_t>(packet_samples * codec.bits_per_code / 8);
  // Removes one and a half packets from the end, rounds down to whole packets and adds half a
  // packet, so the last packet is a part-packet. For G.711 at 200 samples, (4800 - 300) / 200 *
  // 200 + 100 = 4500 bytes. Since one and a half packets of at most 2048 samples stay below the
  // 4800 samples encoded, the subtraction cannot wrap.
  const size_t kept =
      (codes.size() - 3 * bytes / 2) / bytes * bytes + bytes / 2;  // a part-packet last
  PayloadDecoder packets(type);
  std::vector<int16_t> got;
  for (size_t at = 0; at < kept; at += bytes) {
    // Each call feeds one packet; the last is shorter than the rest.
    packets.Decode(std::span(codes).subspan(at, std::min(bytes, kept - at)), got);
  }
  // Codes held back across packet borders are decoded only here.
  packets.Flush(got);
  // SamplesIn gives the number of samples that `kept` bytes stand for, which checks the trimming
  // of the last part-block.
  ASSERT_EQ(got.size(), packets.SamplesIn(kept));
  // The packet-wise decode must match the start of the whole-stream decode, sample for sample.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Packets, CodeStreams,
    testing::Combine(testing::Values(ZT_VOICE_G711A, ZT_VOICE_G711U, ZT_VOICE_G726_16K,
                                     ZT_VOICE_G726_24K, ZT_VOICE_G726_32K, ZT_VOICE_G726_40K,
                                     ZT_VOICE_G726_24K_MSB, ZT_VOICE_G726_40K_MSB),
                     testing::Values(40, 200, 240, 1460 / 8 * 8, 2048)));

TEST(Dvi4, PacketsCarryTheirStateBigEndianAndDecodeAlone) {
  const std::vector<int16_t> pcm = Speechlike(1000);
  FrameEncoder encoder(*CodecOfType(ZT_VOICE_ADPCM));
  // Encoding 300 samples first leaves the encoder state away from its start, so the next packet
  // must carry that state to decode alone.
  encoder.Encode(std::span(pcm).first(300));  // the packet starts in mid-stream
  const auto frame = encoder.Encode(std::span(pcm).subspan(300, 164));
  // Drops the frame's first 4 bytes and swaps the first two of the rest, putting the carried state
  // into the big-endian order the packet uses.
  std::vector<uint8_t> payload(frame.begin() + 4, frame.end());
  std::swap(payload[0], payload[1]);
  FrameDecoder reference(*CodecOfType(ZT_VOICE_ADPCM));
  ASSERT_EQ(reference.Decode(frame), ZT_SUCCESS);
  PayloadDecoder dvi4(ZT_VOICE_ADPCM);
  std::vector<int16_t> got;
  // Decoded by a fresh decoder with no earlier packets, it must still match the reference decode
  // of the frame.
  ASSERT_TRUE(dvi4.Decode(payload, got));
  EXPECT_EQ(got, std::vector<int16_t>(reference.samples().begin(), reference.samples().end()));
  // 162 samples (2 mod 4): padded for the library and trimmed.
  payload.pop_back();
  got.clear();
  ASSERT_TRUE(dvi4.Decode(payload, got));
  ASSERT_EQ(got.size(), 162u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.samples().begin()));
  // Four bytes hold no samples, so the decode fails.
  EXPECT_FALSE(dvi4.Decode(std::span(payload).first(4), got));
}

// A G.711 A-law stream of 20 ms packets: sequence numbers from 100,
// timestamps from 5000, arriving 20 ms apart unless said otherwise.
class Timeline : public testing::Test {
 protected:
  // 160 A-law samples of one byte each, which is 20 ms at 8000 Hz.
  static constexpr size_t kPacket = 160;
  // Codes for twenty packets; Send takes index % 20, so indexes past 19 reuse them.
  Timeline() : codes_(Codes(ZT_VOICE_G711A, Speechlike(kPacket * 20))) {}

  // A negative arrival means the default of 20 * index ms. ts_shift moves only the timestamp, and
  // ssrc picks the stream.
  void Send(int index, int64_t arrival_ms = -1, uint32_t ssrc = 1, int64_t ts_shift = 0) {
    RtpPacket p;
    p.sequence = static_cast<uint16_t>(100 + index);
    p.timestamp = static_cast<uint32_t>(5000 + index * static_cast<int64_t>(kPacket) + ts_shift);
    p.ssrc = ssrc;
    p.payload_type = 8;
    p.payload = std::span(codes_).subspan(static_cast<size_t>(index % 20) * kPacket, kPacket);
    // The arrival is passed in microseconds.
    decoder_.Add(p, NamedPayloadFormat("PCMA", 8000),
                 1000 * (arrival_ms >= 0 ? arrival_ms : 20 * index));
  }
  std::vector<int16_t> Output() {
    // Finish must run before ready() is read, so that packets still held are placed.
    decoder_.Finish();
    return std::vector<int16_t>(decoder_.ready().begin(), decoder_.ready().end());
  }
  std::vector<int16_t> Plain(int from, int to) {
    // The reference: packets from through to - 1, decoded as one stream.
    PayloadDecoder d(ZT_VOICE_G711A);
    std::vector<int16_t> pcm;
    d.Decode(std::span(codes_).subspan(static_cast<size_t>(from) * kPacket,
                                       static_cast<size_t>(to - from) * kPacket),
             pcm);
    return pcm;
  }

  std::vector<uint8_t> codes_;
  StreamDecoder decoder_{8000, 0};
};

TEST_F(Timeline, ReorderedAndDuplicatedPacketsGiveThePlainDecode) {
  // Packets 2 and 6 arrive 30 ms late, after 3 and 7, and 4 is sent twice. The copy of 4 is the
  // one drop, and the reordering within the window costs nothing.
  for (int i : {0, 1, 3, 2, 4, 4, 5, 7, 6, 8, 9}) Send(i, 20 * i + (i == 2 || i == 6 ? 30 : 0));
  EXPECT_EQ(Output(), Plain(0, 10));
  EXPECT_EQ(decoder_.dropped(), 1u);
  EXPECT_EQ(decoder_.concealed_samples(), 0u);
}

TEST_F(Timeline, ALossIsConcealedInPlace) {
  for (int i : {0, 1, 2, 3, 5, 6, 7}) Send(i);
  const auto out = Output();
  // The missing packet 4 still takes its 160 samples, so the output keeps the length of 8 packets.
  ASSERT_EQ(out.size(), 8 * kPacket);
  EXPECT_EQ(decoder_.concealed_samples(), kPacket);
  const auto plain = Plain(0, 8);
  // Untouched well before the gap and after the joint behind it.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 3 * kPacket, plain.begin()));
  EXPECT_TRUE(std::equal(out.begin() + 6 * kPacket, out.end(), plain.begin() + 6 * kPacket));
}

TEST_F(Timeline, APacketLaterThanTheWindowIsDropped) {
  for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9}) Send(i);
  // Packet 2 arrives at 900 ms while its slot is at 40 ms, so it is dropped and its place is
  // concealed.
  Send(2, 900);
  Output();
  EXPECT_EQ(decoder_.dropped(), 1u);
  EXPECT_EQ(decoder_.concealed_samples(), kPacket);
}

TEST_F(Timeline, ATimestampJumpWithoutLossIsSilence) {
  for (int i = 0; i < 3; ++i) Send(i);
  // The timestamps of packets 3-5 jump by 800 samples (100 ms at 8000 Hz) while sequence numbers
  // run on. Nothing is lost, so the gap is filled with 800 zero samples instead of concealment.
  for (int i = 3; i < 6; ++i) Send(i, 20 * i + 100, 1, 800);  // 100 ms left out by the sender
  const auto out = Output();
  ASSERT_EQ(out.size(), 6 * kPacket + 800);
  EXPECT_EQ(decoder_.concealed_samples(), 0u);
  EXPECT_TRUE(std::all_of(out.begin() + 3 * kPacket, out.begin() + 3 * kPacket + 800,
                          [](int16_t s) { return s == 0; }));
}

TEST_F(Timeline, ANewSsrcStartsASegmentAtItsArrival) {
  for (int i = 0; i < 3; ++i) Send(i);
  // SSRC 2 restarts at index 0 with timestamps unrelated to stream 1 and arrives from 1000 ms.
  for (int i = 0; i < 3; ++i) Send(i, 1000 + 20 * i, 2, 123456);
  const auto out = Output();
  ASSERT_EQ(out.size(), 8000 + 3 * kPacket);  // placed at 1 s, silence before it
  // The second stream starts at sample 8000 (1 s at 8000 Hz); the first 480 samples are stream 1.
  EXPECT_TRUE(std::equal(out.begin() + 8000, out.end(), Plain(0, 3).begin()));
}

}  // namespace
}  // namespace zvoice::rtp
