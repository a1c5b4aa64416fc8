/*
 * Checks Base64Writer against the RFC 4648 vectors and shows that the output text does not depend
 * on how the input is split. The helper Encode feeds the bytes to the writer in parts of a fixed
 * size and records every piece the sink receives, along with their concatenation. A separately
 * written decoder then confirms that the whole text decodes back to the original bytes, and each
 * piece is checked to be non-empty, within its limit and a whole number of four-character groups.
 */
#include "report/base64_writer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "base64_decoder.h"

namespace zvoice {
namespace {

struct Encoded {
  std::string text;
  std::vector<std::string> pieces;
};

// `bytes` through a writer with pieces of `piece_chars`, given to it in
// parts of `part` bytes.
Encoded Encode(std::string_view bytes, size_t piece_chars, size_t part) {
  Encoded out;
  const TextSink sink = [&](std::string_view piece) {
    out.pieces.emplace_back(piece);
    out.text += piece;
  };
  Base64Writer writer(sink, piece_chars);
  for (size_t start = 0; start < bytes.size(); start += part) {
    const std::string_view chunk = bytes.substr(start, part);
    writer.Add(std::span(reinterpret_cast<const uint8_t *>(chunk.data()), chunk.size()));
  }
  writer.Finish();
  return out;
}

struct Rfc4648Case {
  const char *bytes;
  const char *base64;
};

class Base64Rfc4648 : public ::testing::TestWithParam<Rfc4648Case> {};

TEST_P(Base64Rfc4648, EncodesTheTestVector) {
  EXPECT_EQ(Encode(GetParam().bytes, 1024, 1024).text, GetParam().base64);
  // Pieces of four characters and one byte per Add put every three-byte group across Add calls, so
  // the expected text only appears if leftover bytes carry from one call to the next.
  EXPECT_EQ(Encode(GetParam().bytes, 4, 1).text, GetParam().base64);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648,
                         ::testing::Values(Rfc4648Case{"", ""}, Rfc4648Case{"f", "Zg=="},
                                           Rfc4648Case{"fo", "Zm8="}, Rfc4648Case{"foo", "Zm9v"},
                                           Rfc4648Case{"foob", "Zm9vYg=="},
                                           Rfc4648Case{"fooba", "Zm9vYmE="},
                                           Rfc4648Case{"foobar", "Zm9vYmFy"}));

// Parts of any size and pieces of any size give the same text, in whole
// groups of four, none longer than asked.
TEST(Base64Writer, PartsAndPiecesDoNotChangeTheText) {
  std::string bytes(100, '\0');
  // Counting up from 0xC8, the bytes run through 200..255 and then 0..43 (56 plus 44 makes 100),
  // so high bytes that a signed char holds as negative are included.
  std::iota(bytes.begin(), bytes.end(), static_cast<char>(0xC8));  // wraps past 0xFF
  const std::string whole = Encode(bytes, 1 << 16, bytes.size()).text;
  const std::vector<uint8_t> decoded = testing::DecodeBase64(whole);
  ASSERT_EQ(std::string(decoded.begin(), decoded.end()), bytes);
  // Limits of 7 and 12 are not multiples of four, so a piece can only stay within them by holding
  // whole groups. Part sizes 1 to 5 cut the three-byte groups at every offset.
  for (const size_t piece_chars : {4, 7, 8, 12, 64}) {
    for (const size_t part : {1, 2, 3, 4, 5, 64}) {
      const Encoded encoded = Encode(bytes, piece_chars, part);
      EXPECT_EQ(encoded.text, whole) << "pieces " << piece_chars << ", parts " << part;
      for (const std::string &piece : encoded.pieces) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), piece_chars);
        EXPECT_EQ(piece.size() % 4, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace zvoice
