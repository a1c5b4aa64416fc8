/*
 * Holds the fixed table of the twelve codec types and answers lookups by name, alias, type number,
 * or G.726 code width and bit order. Every lookup scans the table in order and returns a reference
 * or pointer into it, so what callers hold stays valid for the whole program. The frame-size
 * checks pair a test, FrameSizeWorks, with a text, FrameSizeRule, and CheckFrameSize puts both
 * into one usage error, so the rule shown to the user must agree with the test.
 */
#include "codecs/codec_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "common/cli_error.h"
#include "zelt_voice_engine.h"

namespace zvoice {
namespace {

// Rows give type, name, description, family, bits per code, MSB-first flag and space-separated
// aliases. FindCodec lowercases the query and compares exactly, so names and aliases here must be
// lowercase to be found. The first matching row wins, and AllCodecs yields rows in this order.
constexpr std::array<Codec, 12> kCodecs{{
    {ZT_VOICE_G711A, "g711a", "G.711 A-law", CodecFamily::kG711, 8, false, "pcma alaw"},
    {ZT_VOICE_G711U, "g711u", "G.711 mu-law", CodecFamily::kG711, 8, false, "pcmu ulaw mulaw"},
    {ZT_VOICE_ADPCM, "adpcm", "IMA ADPCM, coder state + codes", CodecFamily::kAdpcm, 4, false, ""},
    {ZT_VOICE_ADPCM_LEAD, "adpcm-lead", "IMA ADPCM, first sample + codes", CodecFamily::kAdpcm, 4,
     false, "ima"},
    {ZT_VOICE_G726_16K, "g726-16", "G.726 16 kbit/s, LSB-first", CodecFamily::kG726, 2, false, ""},
    {ZT_VOICE_G726_24K, "g726-24", "G.726 24 kbit/s, LSB-first", CodecFamily::kG726, 3, false, ""},
    {ZT_VOICE_G726_32K, "g726-32", "G.726 32 kbit/s, LSB-first", CodecFamily::kG726, 4, false, ""},
    {ZT_VOICE_G726_40K, "g726-40", "G.726 40 kbit/s, LSB-first", CodecFamily::kG726, 5, false, ""},
    {ZT_VOICE_G726_16K_MSB, "g726-16-msb", "G.726 16 kbit/s, MSB-first", CodecFamily::kG726, 2,
     true, "aal2-g726-16"},
    {ZT_VOICE_G726_24K_MSB, "g726-24-msb", "G.726 24 kbit/s, MSB-first", CodecFamily::kG726, 3,
     true, "aal2-g726-24"},
    {ZT_VOICE_G726_32K_MSB, "g726-32-msb", "G.726 32 kbit/s, MSB-first", CodecFamily::kG726, 4,
     true, "aal2-g726-32"},
    {ZT_VOICE_G726_40K_MSB, "g726-40-msb", "G.726 40 kbit/s, MSB-first", CodecFamily::kG726, 5,
     true, "aal2-g726-40"},
}};

// Largest frame of samples that a decoder returns whole: 480, or 481 for the
// type that sends its first sample unchanged.
int MaxFrameSamples(const Codec &codec) {
  // The 481 fits the 4k + 1 rule for that type: 4 × 120 + 1, one sample sent unchanged plus 480
  // coded ones.
  return codec.type == ZT_VOICE_ADPCM_LEAD ? 481 : 480;
}

// The G.726 names of RTP (G726-32) are the LSB-first types' own names.
bool HasAlias(const Codec &codec, std::string_view wanted) {
  // Splits on single spaces. For "pcmu ulaw mulaw" and "ulaw", "pcmu" fails, the view drops to
  // "ulaw mulaw", and the next token matches. An empty alias list ends the loop at once and never
  // matches.
  std::string_view aliases = codec.aliases;
  while (!aliases.empty()) {
    const size_t space = aliases.find(' ');
    if (aliases.substr(0, space) == wanted) return true;
    // With no space left, substr(0, npos) has already tested the last token, so the view is
    // emptied to end the loop.
    aliases = space == std::string_view::npos ? "" : aliases.substr(space + 1);
  }
  return false;
}

}  // namespace

std::span<const Codec> AllCodecs() {
  return kCodecs;
}

// Returns nullptr rather than throwing, so the caller chooses how to report an unknown type
// number.
const Codec *CodecOfType(int type) {
  for (const Codec &c : kCodecs) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

const Codec &FindCodec(std::string_view name_or_number) {
  std::string wanted(name_or_number);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  for (const Codec &c : kCodecs) {
    // The number form compares with the decimal text of the type, so "PCMA" finds g711a by alias,
    // but a leading zero or a plus sign finds nothing.
    if (wanted == c.name || wanted == std::to_string(c.type) || HasAlias(c, wanted)) return c;
  }
  throw UsageError("unknown codec '" + std::string(name_or_number) +
                   "'; 'zvoice --help' lists the codec names and type numbers");
}

// Width and bit order pick exactly one of the eight G.726 rows. Any other width throws a Failure,
// exit status 1, not a usage error.
const Codec &G726Codec(int bits_per_code, bool msb_first) {
  for (const Codec &c : kCodecs) {
    if (c.family == CodecFamily::kG726 && c.bits_per_code == bits_per_code &&
        c.msb_first == msb_first)
      return c;
  }
  throw Failure("no G.726 codec of " + std::to_string(bits_per_code) + "-bit code words");
}

bool FrameSizeWorks(const Codec &codec, int samples) {
  // The range test runs before the family rules, so 0, negative sizes and 481 for the plain ADPCM
  // type fail here.
  if (samples < 1 || samples > MaxFrameSamples(codec)) return false;
  switch (codec.family) {
    case CodecFamily::kG711:
    case CodecFamily::kG726:
      // Their decoders accept whole 80-sample blocks only.
      return samples % ZT_VOICE_BLOCK_SAMPLES == 0;
    case CodecFamily::kAdpcm:
      // Codes travel four to a 16-bit word; type 35 sends one sample ahead.
      return codec.type == ZT_VOICE_ADPCM ? samples % 4 == 0 : samples % 4 == 1;
  }
  // Reached only if the family holds a value outside the enum.
  return false;
}

int FrameSamplesForMs(const Codec &codec, int ms) {
  // Not checked here: 20 ms gives 160 samples, or 161 for the lead-sample type, which still has to
  // pass CheckFrameSize.
  return 8 * ms + (codec.type == ZT_VOICE_ADPCM_LEAD ? 1 : 0);
}

std::string FrameSizeRule(const Codec &codec) {
  switch (codec.family) {
    case CodecFamily::kG711:
    case CodecFamily::kG726:
      // This text must agree with the tests in FrameSizeWorks, since CheckFrameSize shows it when
      // that test fails.
      return "multiples of 80 samples up to 480 (--frame-ms 10, 20, ... 60)";
    case CodecFamily::kAdpcm:
      return codec.type == ZT_VOICE_ADPCM
                 ? "multiples of 4 samples up to 480 (--frame-ms 1 to 60)"
                 : "4k + 1 samples up to 481, such as 161 for 20 ms (--frame-ms 1 to 60)";
  }
  return "";
}

void CheckFrameSize(const Codec &codec, int samples) {
  if (FrameSizeWorks(codec, samples)) return;
  // For 100 samples with g711a the message reads "a frame of 100 samples does not suit g711a; it
  // takes multiples of 80 samples up to 480 ...". A count of 1 gets the singular.
  throw UsageError("a frame of " + std::to_string(samples) +
                   (samples == 1 ? " sample" : " samples") + " does not suit " + codec.name +
                   "; it takes " + FrameSizeRule(codec));
}

}  // namespace zvoice
