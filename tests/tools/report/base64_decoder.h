// Base64 decoding for the tests, written apart from the encoder under test.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zvoice::testing {

// The bytes of standard padded base64; fails the current test (and returns
// what it has) on a character outside the alphabet or a length that is not
// a multiple of 4.
std::vector<uint8_t> DecodeBase64(std::string_view text);

}  // namespace zvoice::testing
