// Base64 (the standard alphabet, with padding) of bytes that arrive in any
// number of parts, handed on in pieces of a bounded size, so that a minute of
// embedded audio is never one string.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "report/text_sink.h"

namespace zvoice {

class Base64Writer {
 public:
  // Pieces handed to `sink` hold at most `piece_chars` characters (taken
  // down to a multiple of 4, at least 4) and always whole 4-character groups.
  // `sink` must outlive the writer.
  explicit Base64Writer(const TextSink &sink, size_t piece_chars = 48 * 1024);

  // Encodes the next bytes; up to two of them wait for the next call.
  void Add(std::span<const uint8_t> bytes);
  // Pads the last group and hands over what is left. Nothing is written for
  // bytes added after the last Finish() unless Finish() is called again.
  void Finish();

 private:
  void EncodeGroup(uint32_t bits, size_t chars);
  void Flush();

  const TextSink &sink_;
  std::string piece_;
  size_t piece_fill_ = 0;
  std::array<uint8_t, 3> waiting_{};
  size_t waiting_count_ = 0;
};

}  // namespace zvoice
