// Packets of a pcap or pcapng capture, read front to back through libpcap,
// from a file or from standard input ("-").
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct pcap;

namespace zvoice::rtp {

struct CapturedPacket {
  uint64_t number = 0;            // 1 for the first packet, as capture tools count
  int64_t time_us = 0;            // capture time, microseconds since the epoch
  int link_type = 0;              // libpcap's DLT_ value of the capture
  std::span<const uint8_t> data;  // the captured bytes, valid until the next Next()
};

class CaptureReader {
 public:
  // Throws a failure naming the file when it cannot be opened or is not a
  // capture libpcap reads.
  explicit CaptureReader(const std::string &path);
  // Reads an open stream (which the reader closes), named `name` in messages.
  CaptureReader(FILE *stream, const std::string &name);
  ~CaptureReader();
  CaptureReader(const CaptureReader &) = delete;
  CaptureReader &operator=(const CaptureReader &) = delete;

  // The next packet; false at the end. A capture cut off inside a packet
  // (tcpdump stopped mid-write) throws a failure naming the file and the
  // packet's number, after every packet before it.
  bool Next(CapturedPacket &packet);

  const std::string &name() const { return name_; }

 private:
  std::string name_;
  std::vector<char> buffer_;  // stdio's buffer for the file, outliving the handle
  pcap *handle_ = nullptr;
  uint64_t count_ = 0;
  int link_type_ = 0;
};

}  // namespace zvoice::rtp
