/*
 * Unpacks bytes into fixed-width codes in either bit order, counts each pair of consecutive codes
 * in one square table, and reduces the table to two statistics. Each Add call restarts the
 * pairing, so no pair spans two stretches, while counts and total keep growing. Both statistics
 * only read the table.
 */
#include "identify/code_order.h"

#include <algorithm>
#include <cmath>

namespace zvoice {

CodeNeighbours::CodeNeighbours(int bits, bool msb_first)
    : bits_(bits), msb_first_(msb_first), pairs_(size_t{1} << (2 * bits), 0.0) {}

void CodeNeighbours::Add(std::span<const uint8_t> bytes) {
  const uint32_t mask = (1u << bits_) - 1;
  uint32_t buffer = 0;  // bits not yet taken, in reading order
  int held = 0;
  int previous = -1;
  for (uint8_t byte : bytes) {
    // LSB-first: the next code is the lowest bits not yet taken; MSB-first:
    // the highest.
    if (msb_first_) {
      buffer = buffer << 8 | byte;
    } else {
      buffer |= static_cast<uint32_t>(byte) << held;
    }
    held += 8;
    // Example with 4-bit codes and byte 0xA7: MSB-first yields 0xA then 0x7, LSB-first yields 0x7
    // then 0xA.
    while (held >= bits_) {
      uint32_t code;
      if (msb_first_) {
        code = (buffer >> (held - bits_)) & mask;
      } else {
        code = buffer & mask;
        buffer >>= bits_;
      }
      held -= bits_;
      // Dropping taken bits keeps fewer than `bits` held between bytes, so the buffer stays far
      // below 32 bits.
      if (msb_first_) buffer &= (1u << held) - 1;
      if (previous >= 0) {
        pairs_[static_cast<size_t>(previous) << bits_ | code] += 1;
        total_ += 1;
      }
      previous = static_cast<int>(code);
    }
  }
}

double CodeNeighbours::MutualInformation() const {
  if (total_ == 0) return 0;
  const size_t symbols = size_t{1} << bits_;
  std::vector<double> first(symbols, 0.0);
  std::vector<double> second(symbols, 0.0);
  for (size_t a = 0; a < symbols; ++a) {
    for (size_t b = 0; b < symbols; ++b) {
      first[a] += pairs_[a * symbols + b];
      second[b] += pairs_[a * symbols + b];
    }
  }
  double information = 0;
  for (size_t a = 0; a < symbols; ++a) {
    for (size_t b = 0; b < symbols; ++b) {
      const double n = pairs_[a * symbols + b];
      // Counts stand for probabilities: n·total/(first·second) equals p(a,b)/(p(a)p(b)); empty
      // cells add nothing.
      if (n > 0) information += n * std::log2(n * total_ / (first[a] * second[b]));
    }
  }
  return information / total_;
}

double CodeNeighbours::DominantShare() const {
  if (total_ == 0) return 0;
  const size_t symbols = size_t{1} << bits_;
  double most = 0;
  for (size_t b = 0; b < symbols; ++b) {
    double count = 0;
    // Counting the second code of each pair leaves each Add call's first code uncounted.
    for (size_t a = 0; a < symbols; ++a) count += pairs_[a * symbols + b];
    most = std::max(most, count);
  }
  return most / total_;
}

}  // namespace zvoice
