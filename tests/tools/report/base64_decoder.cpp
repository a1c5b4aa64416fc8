/*
 * Decodes standard base64 by shifting each character's 6-bit value into an accumulator and writing
 * three bytes whenever four characters have gathered 24 bits. A trailing group of two or three
 * characters before the padding yields one or two bytes, and the padding itself ends the loop.
 */
#include "base64_decoder.h"

#include <gtest/gtest.h>

namespace zvoice::testing {

std::vector<uint8_t> DecodeBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(text.size() % 4, 0u) << "base64 length " << text.size();
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) {
      ADD_FAILURE() << "not base64: '" << c << "'";
      return bytes;
    }
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<uint8_t>(bits >> 16));
      bytes.push_back(static_cast<uint8_t>(bits >> 8));
      bytes.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // Two leftover characters hold 12 bits and the top 8 are the byte: "Zg" gives 25 << 6 | 32 =
  // 1632, and 1632 >> 4 = 102, which is 'f'.
  if (count == 2) bytes.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<uint8_t>(bits >> 10));
    bytes.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return bytes;
}

}  // namespace zvoice::testing
