// Golden-output guard: every bit that the encoder writes and the decoder
// returns, for a fixed input at every codec type and several frame sizes,
// reduced to two FNV-1a 64 hashes per row and compared with recorded ones.
//
// The recorded hashes are change detectors, not independent expectations:
// they were produced by the straightforward (unoptimised) code of each codec
// at a commit whose conformance and unit tests passed. Any later change to a
// codec or to the entry points that alters one output bit, or a result code
// or a decoded count, fails the row, so speed work must keep them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/codec_types.h"
#include "zelt_voice_engine.h"

namespace {

struct GoldenRow {
  int type;
  int n;             // samples per encoder call
  uint64_t encoded;  // hash of the frames, 4 + 2 * length bytes each, in order
  uint64_t decoded;  // hash of each frame's decoder result, count and samples
};

// Change detectors produced by the unoptimised code (see the file comment).
// G.711: recorded before its data-parallel encoder and decoder.
// ADPCM and G.726: recorded before their coders were optimised.
constexpr GoldenRow kRows[] = {
    {ZT_VOICE_G711A, 7, 0x62D9DFEE07B19BC3ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G711A, 37, 0xB2E45C21C6A2AE76ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G711A, 80, 0x61181BDBD3C357C1ull, 0x79759EFAEF7789A6ull},
    {ZT_VOICE_G711A, 160, 0xC57634A9B49224D9ull, 0x9074B6B7B7D340BEull},
    {ZT_VOICE_G711A, 480, 0x8D80CFC10DD1C7C9ull, 0xF14BFEAA8CCD5D76ull},
    {ZT_VOICE_G711U, 7, 0xB47A91658AD88F00ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G711U, 37, 0x2AC32B12D3E06606ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G711U, 80, 0xCB004D073F09D2F4ull, 0x49826CCBEFA3197Dull},
    {ZT_VOICE_G711U, 160, 0x3F2275687EE9BCBCull, 0x80A340CAF3427EDDull},
    {ZT_VOICE_G711U, 480, 0x9E83045647D9AC60ull, 0x0F0A82F5BD7349BDull},
    {ZT_VOICE_ADPCM, 7, 0x393E0F5EBDC24D27ull, 0x6E86DFF0DA510A68ull},
    {ZT_VOICE_ADPCM, 37, 0x6E0A32D9B8C5E32Eull, 0x47B448CFA68D4026ull},
    {ZT_VOICE_ADPCM, 80, 0x2E84D7A1E9562932ull, 0x95099985B8892B0Full},
    {ZT_VOICE_ADPCM, 160, 0x25926DAC3470ED54ull, 0xC829DED8D45C6C4Full},
    {ZT_VOICE_ADPCM, 480, 0x295A9856CDF36004ull, 0x5EA0F5E7C9ED3C73ull},
    {ZT_VOICE_ADPCM_LEAD, 7, 0x4662921A9352CCF0ull, 0xA34ECC08FE8C20DEull},
    {ZT_VOICE_ADPCM_LEAD, 37, 0xC460385D170625A7ull, 0xD0FBF8ABF76D1C46ull},
    {ZT_VOICE_ADPCM_LEAD, 80, 0x0FE44F3A00BB38FBull, 0xAF89AA7FE6B2AA4Aull},
    {ZT_VOICE_ADPCM_LEAD, 161, 0x9F553962B4AA94E8ull, 0xED784A68B06503F0ull},
    {ZT_VOICE_ADPCM_LEAD, 481, 0x59AAF37B7AA67A40ull, 0xBA24DF3B01491358ull},
    {ZT_VOICE_G726_16K, 7, 0x187EE4C65A1F71FAull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_16K, 37, 0xE4F38FF2826EBBA5ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_16K, 80, 0xB4778B5F7B7ED587ull, 0xC8172D6106F4E216ull},
    {ZT_VOICE_G726_16K, 160, 0x8B10EDD39C99DB7Full, 0x335A32501802E42Eull},
    {ZT_VOICE_G726_16K, 480, 0x79ADB42DC6C6E41Bull, 0x0FF5AEC3A55F5096ull},
    {ZT_VOICE_G726_24K, 7, 0x01D27622219E6069ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_24K, 37, 0xD37B8CF84330FF2Cull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_24K, 80, 0xDB0AA95B20CA1DF1ull, 0xC828D95B329B5B8Eull},
    {ZT_VOICE_G726_24K, 160, 0xA5CB98C8967BC079ull, 0xD6795564FC56491Eull},
    {ZT_VOICE_G726_24K, 480, 0x69EABBE0711C3715ull, 0x8F02DC01ABBE1DD6ull},
    {ZT_VOICE_G726_32K, 7, 0xDB6B4D36910B9C63ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_32K, 37, 0x2F57841FC757ADFAull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_32K, 80, 0x87FA9DE69F9D090Eull, 0x959686912754429Full},
    {ZT_VOICE_G726_32K, 160, 0x5A2BC046B5A1FE2Aull, 0x3960A73AA4AE8247ull},
    {ZT_VOICE_G726_32K, 480, 0xD1D1F3FD2798488Eull, 0x6ED16999FE706477ull},
    {ZT_VOICE_G726_40K, 7, 0x5917179C893A4944ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_40K, 37, 0xF65449C6365021A1ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_40K, 80, 0xC39C65CAE51CF035ull, 0xBD907E4F16FD4499ull},
    {ZT_VOICE_G726_40K, 160, 0x70B7AF0D629632A5ull, 0x7EED4876AFC11FA9ull},
    {ZT_VOICE_G726_40K, 480, 0xD3380C5E0209E0C5ull, 0x1FCC96F36555EA31ull},
    {ZT_VOICE_G726_16K_MSB, 7, 0x187EE4C65A1F71FAull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_16K_MSB, 37, 0x1204251D084DFFB6ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_16K_MSB, 80, 0x91FD28273920591Aull, 0xC8172D6106F4E216ull},
    {ZT_VOICE_G726_16K_MSB, 160, 0x78AAC5ADB6D1525Eull, 0x335A32501802E42Eull},
    {ZT_VOICE_G726_16K_MSB, 480, 0xC0A80AEF7520C106ull, 0x0FF5AEC3A55F5096ull},
    {ZT_VOICE_G726_24K_MSB, 7, 0xC6BB2F31FB4BA20Dull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_24K_MSB, 37, 0xF18CA920497002D9ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_24K_MSB, 80, 0x0D736A35E2ACB91Cull, 0xC828D95B329B5B8Eull},
    {ZT_VOICE_G726_24K_MSB, 160, 0x11BE51183AC4F01Cull, 0xD6795564FC56491Eull},
    {ZT_VOICE_G726_24K_MSB, 480, 0x1BE2D7A41C8149A0ull, 0x8F02DC01ABBE1DD6ull},
    {ZT_VOICE_G726_32K_MSB, 7, 0x664113F882515413ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_32K_MSB, 37, 0x61ECCEDBEE37027Dull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_32K_MSB, 80, 0x6D0A1FFE392B5ACEull, 0x959686912754429Full},
    {ZT_VOICE_G726_32K_MSB, 160, 0xBB273B26A0DA1D02ull, 0x3960A73AA4AE8247ull},
    {ZT_VOICE_G726_32K_MSB, 480, 0x3D8AB0A936EF432Eull, 0x6ED16999FE706477ull},
    {ZT_VOICE_G726_40K_MSB, 7, 0xFB3B9E08572A6118ull, 0x12DE2942B0F24EBAull},
    {ZT_VOICE_G726_40K_MSB, 37, 0x7639C2008546E0B1ull, 0xEDD84F852937745Aull},
    {ZT_VOICE_G726_40K_MSB, 80, 0xF5525DDC01A662B6ull, 0xBD907E4F16FD4499ull},
    {ZT_VOICE_G726_40K_MSB, 160, 0xA5AAB293C5ECED9Aull, 0x7EED4876AFC11FA9ull},
    {ZT_VOICE_G726_40K_MSB, 480, 0xFFB922C693B35D82ull, 0x1FCC96F36555EA31ull},
};

// FNV-1a, 64 bits.
class Fnv1a {
 public:
  void Bytes(const uint8_t *data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ data[i]) * 0x100000001B3ull;
  }
  void Word16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void Word32(uint32_t v) {
    Word16(static_cast<uint16_t>(v));
    Word16(static_cast<uint16_t>(v >> 16));
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The fixed input, 9600 samples from integer arithmetic only, so that every
// compiler and build gives the same: a voiced-like part (a pitch-period
// pulse shape under a rising and falling envelope, plus small noise),
// silence and the smallest values, noise whose amplitude sweeps through
// every octave, a ramp over the whole 16-bit range, and full-scale steps.
std::vector<int16_t> GoldenInput() {
  std::vector<int16_t> pcm;
  uint32_t rng = 0x2545F491u;
  auto next = [&rng] {
    rng = rng * 1664525u + 1013904223u;
    return rng >> 16;  // 0..65535
  };
  for (int i = 0; i < 3200; ++i) {
    const int period = 50 + (i / 400) * 7;  // 160 down to about 80 Hz
    const int p = i % period;
    const int pulse = p < period / 3 ? p * (period / 3 - p) * 96 : -(p * 12);
    const int envelope = i < 1600 ? i : 3200 - i;  // 0..1600
    const int v = pulse * envelope / 1600 + static_cast<int>(next() % 65) - 32;
    pcm.push_back(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
  }
  for (int i = 0; i < 400; ++i) pcm.push_back(static_cast<int16_t>(i % 5 - 2));
  for (int i = 0; i < 2400; ++i) {
    const int amplitude = 1 << (i / 160);  // 1 .. 2^14
    const int v = static_cast<int>(next() % (2 * amplitude + 1)) - amplitude;
    pcm.push_back(static_cast<int16_t>(std::clamp(v * 2, -32768, 32767)));
  }
  for (int i = 0; i < 2849; ++i) pcm.push_back(static_cast<int16_t>(-32768 + i * 23));
  for (int i = 0; i < 751; ++i) {
    static constexpr int16_t kSteps[] = {32767, -32768, 0, -1, 1, 32767, 32767, -32768};
    pcm.push_back(kSteps[(i / 3) % 8]);
  }
  return pcm;
}

struct Hashes {
  uint64_t encoded, decoded;
};

// Encodes the input in frames of n (the part that fills no whole frame is
// dropped) with one encoder block, and decodes every frame with one decoder
// block; the decoder's result code and count are hashed with its samples.
Hashes CodeInput(int type, int n) {
  static const std::vector<int16_t> input = GoldenInput();
  ZT_VOICE_STATE enc, dec;
  EXPECT_EQ(ZT_VOICE_EncReset(&enc, type), ZT_SUCCESS);
  EXPECT_EQ(ZT_VOICE_DecReset(&dec, type), ZT_SUCCESS);
  Fnv1a encoded, decoded;
  std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame;
  std::array<int16_t, ZT_VOICE_MAX_SAMPLES> out;
  for (std::size_t pos = 0; pos + n <= input.size(); pos += n) {
    EXPECT_EQ(ZT_VOICE_EncodeFrame(&enc, input.data() + pos, frame.data(), n, type), ZT_SUCCESS);
    encoded.Bytes(frame.data(), 4 + 2 * std::size_t{frame[2]});
    int16_t count = -1;
    const ZT_VOICE_RESULT result =
        ZT_VOICE_DecodeFrame(&dec, frame.data(), out.data(), type, &count);
    decoded.Word32(result);
    decoded.Word16(static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) decoded.Word16(static_cast<uint16_t>(out[i]));
  }
  return {encoded.value(), decoded.value()};
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64 "ull", v);
  return text;
}

const char *TypeName(int type) {
  for (const auto &c : zt_test::kCodecTypes) {
    if (c.type == type) return c.name;
  }
  return "?";
}

void PrintTo(const GoldenRow &row, std::ostream *os) {
  *os << TypeName(row.type) << " at " << row.n;
}

class Golden : public testing::TestWithParam<GoldenRow> {};

TEST_P(Golden, OutputUnchanged) {
  const GoldenRow row = GetParam();
  const Hashes actual = CodeInput(row.type, row.n);
  EXPECT_EQ(Hex(actual.encoded), Hex(row.encoded)) << "encoder output changed";
  EXPECT_EQ(Hex(actual.decoded), Hex(row.decoded)) << "decoder output changed";
}

// Every codec type has rows at 7, 37, 80, 160 and 480 samples (161 and 481
// for type 35).
TEST(GoldenTable, CoversEveryTypeAndSize) {
  for (const auto &c : zt_test::kCodecTypes) {
    const bool lead = c.type == ZT_VOICE_ADPCM_LEAD;
    for (const int n : {7, 37, 80, lead ? 161 : 160, lead ? 481 : 480}) {
      bool found = false;
      for (const GoldenRow &row : kRows) found = found || (row.type == c.type && row.n == n);
      EXPECT_TRUE(found) << c.name << " at " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Golden, testing::ValuesIn(kRows), [](const auto &info) {
  return std::string(TypeName(info.param.type)) + "_" + std::to_string(info.param.n);
});

}  // namespace
