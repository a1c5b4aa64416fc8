#include "rtp/capture_reader.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/cli_error.h"

namespace zvoice::rtp {
namespace {

constexpr size_t kReadBuffer = size_t{1} << 20;

}  // namespace

CaptureReader::CaptureReader(const std::string &path)
    : name_(path == "-" ? "standard input" : path) {
  char error[PCAP_ERRBUF_SIZE] = "";
  if (path == "-") {
    // libpcap reads standard input itself for "-".
    handle_ = pcap_open_offline_with_tstamp_precision("-", PCAP_TSTAMP_PRECISION_MICRO, error);
  } else if (FILE *stream = std::fopen(path.c_str(), "rb")) {
    // libpcap reads each packet with two stdio calls; with stdio's buffer
    // of a page, the system calls behind them cost more than the decoding.
    buffer_.resize(kReadBuffer);
    std::setvbuf(stream, buffer_.data(), _IOFBF, buffer_.size());
    handle_ = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_MICRO, error);
    if (handle_ == nullptr) std::fclose(stream);
  } else {
    std::snprintf(error, sizeof error, "%s", std::strerror(errno));
  }
  if (handle_ == nullptr) {
    // libpcap's message may start with the path again.
    std::string reason = error;
    if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
    throw Failure(name_ + ": not a readable pcap or pcapng capture: " + reason);
  }
  link_type_ = pcap_datalink(handle_);
}

CaptureReader::CaptureReader(FILE *stream, const std::string &name) : name_(name) {
  char error[PCAP_ERRBUF_SIZE] = "";
  handle_ = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_MICRO, error);
  if (handle_ == nullptr) {
    std::fclose(stream);
    throw Failure(name_ + ": not a readable pcap or pcapng capture: " + error);
  }
  link_type_ = pcap_datalink(handle_);
}

CaptureReader::~CaptureReader() {
  if (handle_ != nullptr) pcap_close(handle_);
}

bool CaptureReader::Next(CapturedPacket &packet) {
  pcap_pkthdr *header = nullptr;
  const u_char *data = nullptr;
  const int status = pcap_next_ex(handle_, &header, &data);
  if (status == PCAP_ERROR_BREAK) return false;  // the end of the capture
  if (status != 1) {
    throw Failure(name_ + ": packet " + std::to_string(count_ + 1) +
                  ": damaged capture: " + pcap_geterr(handle_));
  }
  packet.number = ++count_;
  // Seconds beyond 2^40 (35,000 years) only come from damaged headers.
  const int64_t seconds = std::clamp<int64_t>(header->ts.tv_sec, 0, int64_t{1} << 40);
  packet.time_us = seconds * 1000000 + std::clamp<int64_t>(header->ts.tv_usec, 0, 999999);
  packet.link_type = link_type_;
  packet.data = std::span<const uint8_t>(data, header->caplen);
  return true;
}

}  // namespace zvoice::rtp
