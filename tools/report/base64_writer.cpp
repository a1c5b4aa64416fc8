/*
 * Turns bytes into Base64 text three at a time. Add() first tops up the bytes left waiting from
 * the last call, then encodes whole groups straight from the input and keeps the tail of up to two
 * bytes. EncodeGroup() writes each group's four characters into a fixed-size piece, and Flush()
 * hands that piece to the sink when it is full and at Finish().
 */
#include "report/base64_writer.h"

#include <algorithm>

namespace zvoice {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

Base64Writer::Base64Writer(const TextSink &sink, size_t piece_chars)
    : sink_(sink), piece_(std::max<size_t>(piece_chars / 4 * 4, 4), '\0') {}

void Base64Writer::Add(std::span<const uint8_t> bytes) {
  size_t i = 0;
  // Runs only while bytes are waiting; with none waiting, the new bytes start a group of their
  // own.
  while (waiting_count_ > 0 && waiting_count_ < 3 && i < bytes.size()) {
    waiting_[waiting_count_++] = bytes[i++];
  }
  if (waiting_count_ == 3) {
    EncodeGroup(uint32_t{waiting_[0]} << 16 | uint32_t{waiting_[1]} << 8 | waiting_[2], 4);
    waiting_count_ = 0;
  }
  // Written as i + 3 <= size so that no subtraction can underflow on a short span.
  for (; i + 3 <= bytes.size(); i += 3) {
    EncodeGroup(uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2], 4);
  }
  for (; i < bytes.size(); ++i) waiting_[waiting_count_++] = bytes[i];
}

void Base64Writer::Finish() {
  if (waiting_count_ == 1) {
    EncodeGroup(uint32_t{waiting_[0]} << 16, 2);
  } else if (waiting_count_ == 2) {
    EncodeGroup(uint32_t{waiting_[0]} << 16 | uint32_t{waiting_[1]} << 8, 3);
  }
  waiting_count_ = 0;
  Flush();
}

// Writes the four characters of 24 bits, the last 4 - `chars` of them as
// padding.
void Base64Writer::EncodeGroup(uint32_t bits, size_t chars) {
  if (piece_fill_ == piece_.size()) Flush();
  for (size_t k = 0; k < 4; ++k) {
    piece_[piece_fill_++] = k < chars ? kAlphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
  }
}

void Base64Writer::Flush() {
  if (piece_fill_ == 0) return;
  sink_(std::string_view(piece_.data(), piece_fill_));
  piece_fill_ = 0;
}

}  // namespace zvoice
