/*
 * Reads and writes the six-word big-endian AU header. LooksLikeAu checks the magic, ParseAuHeader
 * turns the first 24 bytes into an AuHeader and rejects an offset inside them, and
 * SerializeAuHeader builds the header bytes with a zeroed annotation.
 */
#include "containers/au_header.h"

#include <algorithm>
#include <array>

#include "common/cli_error.h"
#include "containers/byte_order.h"

namespace zvoice {
namespace {

constexpr std::array<uint8_t, 4> kMagic{'.', 's', 'n', 'd'};

}  // namespace

bool LooksLikeAu(std::span<const uint8_t> head) {
  // The size test comes first, so std::equal never reads past a head of fewer than 4 bytes.
  return head.size() >= 4 && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

std::vector<uint8_t> SerializeAuHeader(const AuHeader &header) {
  // The vector is value-initialized, so everything from byte 24 to the data offset is zero: the
  // default offset 32 gives 32 bytes, the last 8 of them zero.
  std::vector<uint8_t> bytes(std::max<size_t>(kAuHeaderBytes, header.data_offset));
  const std::span<uint8_t> out(bytes);
  std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
  WriteBe(out.subspan(4, 4), header.data_offset);
  WriteBe(out.subspan(8, 4), header.data_size);
  WriteBe(out.subspan(12, 4), header.encoding);
  WriteBe(out.subspan(16, 4), header.rate);
  WriteBe(out.subspan(20, 4), header.channels);
  return bytes;
}

AuHeader ParseAuHeader(std::span<const uint8_t> head, const std::string &name) {
  if (head.size() < kAuHeaderBytes) {
    throw Failure(name + ": truncated AU header: " + std::to_string(head.size()) +
                  " bytes, the header takes 24");
  }
  const auto word = [&](size_t at) { return static_cast<uint32_t>(ReadBe(head.subspan(at, 4))); };
  AuHeader header{word(4), word(8), word(12), word(16), word(20)};
  if (header.data_offset < kAuHeaderBytes) {
    throw Failure(name + ": AU data offset " + std::to_string(header.data_offset) +
                  " lies inside the 24-byte header");
  }
  return header;
}

}  // namespace zvoice
