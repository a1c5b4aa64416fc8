/*
 * Frames UDP datagrams as Ethernet packets and writes them to a pcap file through libpcap.
 * UdpFrames checksums the UDP segment over the IP pseudo-header, then wraps it as one IPv6 packet
 * or as IPv4 fragments that share `ip_id`. CaptureWriter's Write appends frames in call order, and
 * Finish must come last, since it closes the dumper and commits the target.
 */
#include "rtp/capture_writer.h"

#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/cli_error.h"
#include "rtp/net_bytes.h"

namespace zvoice::rtp {
namespace {

constexpr uint8_t kProtoUdp = 17;

// The ones'-complement sum of RFC 1071, folded.
uint32_t Sum(std::span<const uint8_t> bytes, uint32_t sum = 0) {
  // An odd last byte counts as the high half of a zero-padded word, so {0x12, 0x34, 0x56} adds
  // 0x1234 + 0x5600.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Be16(bytes, i);
  if (bytes.size() % 2 != 0) sum += uint32_t{bytes.back()} << 8;
  return sum;
}
uint16_t Fold(uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// An Ethernet frame with room for `ip_bytes` of IP packet after the header.
std::vector<uint8_t> EthernetFrame(bool ipv6, size_t ip_bytes) {
  std::vector<uint8_t> frame(14 + ip_bytes);
  static constexpr uint8_t kMacs[12] = {0x02, 0, 0, 0, 0, 0x02, 0x02, 0, 0, 0, 0, 0x01};
  std::memcpy(frame.data(), kMacs, sizeof kMacs);
  PutBe16(&frame[12], ipv6 ? 0x86DD : 0x0800);
  return frame;
}

std::vector<uint8_t> UdpSegment(const Endpoint &s, const Endpoint &d,
                                std::span<const uint8_t> payload) {
  std::vector<uint8_t> udp(8 + payload.size());
  PutBe16(&udp[0], s.port);
  PutBe16(&udp[2], d.port);
  PutBe16(&udp[4], static_cast<uint16_t>(udp.size()));
  std::memcpy(udp.data() + 8, payload.data(), payload.size());
  // Checksum over the pseudo-header, then the segment.
  const size_t address_bytes = s.ipv6 ? 16 : 4;
  uint32_t sum = Sum(std::span(s.address).first(address_bytes));
  sum = Sum(std::span(d.address).first(address_bytes), sum);
  sum += kProtoUdp + static_cast<uint32_t>(udp.size());
  uint16_t checksum = Fold(Sum(udp, sum));
  // A zero UDP checksum means none was computed, so a computed zero is sent as 0xFFFF.
  if (checksum == 0) checksum = 0xFFFF;
  PutBe16(&udp[6], checksum);
  return udp;
}

}  // namespace

std::vector<std::vector<uint8_t>> UdpFrames(const Endpoint &s, const Endpoint &d,
                                            std::span<const uint8_t> payload, uint16_t ip_id,
                                            int mtu) {
  const std::vector<uint8_t> udp = UdpSegment(s, d, payload);
  std::vector<std::vector<uint8_t>> frames;
  if (s.ipv6) {
    std::vector<uint8_t> frame = EthernetFrame(true, 40 + udp.size());
    uint8_t *ip = frame.data() + 14;
    ip[0] = 0x60;
    PutBe16(&ip[4], static_cast<uint16_t>(udp.size()));
    ip[6] = kProtoUdp;
    ip[7] = 64;
    std::memcpy(&ip[8], s.address.data(), 16);
    std::memcpy(&ip[24], d.address.data(), 16);
    std::memcpy(&ip[40], udp.data(), udp.size());
    frames.push_back(std::move(frame));
    return frames;
  }
  // Fragments carry multiples of 8 bytes, all but the last.
  const size_t room = mtu > 28 ? (static_cast<size_t>(mtu) - 20) / 8 * 8 : udp.size();
  for (size_t offset = 0; offset < udp.size(); offset += room) {
    const size_t size = std::min(room, udp.size() - offset);
    const bool more = offset + size < udp.size();
    std::vector<uint8_t> frame = EthernetFrame(false, 20 + size);
    uint8_t *ip = frame.data() + 14;
    ip[0] = 0x45;
    PutBe16(&ip[2], static_cast<uint16_t>(20 + size));
    PutBe16(&ip[4], ip_id);
    PutBe16(&ip[6], static_cast<uint16_t>((more ? 0x2000 : 0) | offset / 8));
    ip[8] = 64;
    ip[9] = kProtoUdp;
    std::memcpy(&ip[12], s.address.data(), 4);
    std::memcpy(&ip[16], d.address.data(), 4);
    // The sum is taken while the checksum field is still zero from allocation and before the
    // payload is copied, since this checksum covers only the 20 header bytes.
    PutBe16(&ip[10], Fold(Sum(std::span<const uint8_t>(ip, 20))));
    std::memcpy(&ip[20], udp.data() + offset, size);
    frames.push_back(std::move(frame));
  }
  return frames;
}

CaptureWriter::CaptureWriter(std::unique_ptr<OutputTarget> target) : target_(std::move(target)) {
  handle_ = pcap_open_dead_with_tstamp_precision(DLT_EN10MB, 65535, PCAP_TSTAMP_PRECISION_MICRO);
  // A duplicate descriptor is used because closing the dumper closes its FILE, and that must not
  // close the target's own descriptor.
  const int fd = dup(target_->fd());
  FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (file == nullptr) {
    if (fd >= 0) close(fd);
    throw Failure(target_->name() + ": cannot be written");
  }
  dumper_ = pcap_dump_fopen(handle_, file);
  if (dumper_ == nullptr) {
    std::fclose(file);
    throw Failure(target_->name() + ": cannot be written: " + pcap_geterr(handle_));
  }
}

CaptureWriter::~CaptureWriter() {
  if (dumper_ != nullptr) pcap_dump_close(dumper_);
  if (handle_ != nullptr) pcap_close(handle_);
}

void CaptureWriter::Write(int64_t time_us, std::span<const uint8_t> frame) {
  pcap_pkthdr header{};
  header.ts.tv_sec = static_cast<time_t>(time_us / 1000000);
  header.ts.tv_usec = static_cast<suseconds_t>(time_us % 1000000);
  header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
  pcap_dump(reinterpret_cast<u_char *>(dumper_), &header, frame.data());
}

void CaptureWriter::Finish() {
  // ferror is read before pcap_dump_close frees the FILE. Clearing dumper_ keeps the destructor
  // from closing it a second time, and the target is committed only after a clean write.
  const bool flushed = pcap_dump_flush(dumper_) == 0;
  FILE *file = pcap_dump_file(dumper_);
  const bool written = flushed && std::ferror(file) == 0;
  pcap_dump_close(dumper_);
  dumper_ = nullptr;
  if (!written) throw Failure(target_->name() + ": cannot be written");
  target_->Commit();
}

}  // namespace zvoice::rtp
