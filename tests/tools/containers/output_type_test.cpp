// The output's type from -t or the name's extension: what each name says,
// and the refusals, which list the types that fit.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/cli_error.h"
#include "containers/output_type.h"

namespace zvoice {
namespace {

// One row of the table: a path with an optional -t value and codec, and either the type
// ChooseOutputType must pick or part of the refusal it must throw.
struct TypeCase {
  const char *path;
  // A null pointer here becomes an empty optional in the test, so "no -t" is kept apart from any
  // value given with -t.
  const char *type_option;  // nullptr: no -t
  const char *codec;        // nullptr: decoded PCM output
  // An empty optional means the case must be refused; message is checked only then.
  std::optional<OutputType> expected;
  const char *message;  // part of the refusal
};

// Rows with a codec are checked against CodedOutputTypes, rows without one against PcmOutputTypes,
// so the same extension can pass in one half and fail in the other: .wav with adpcm is refused,
// while out.wav with no codec gives kWav.
const TypeCase kCases[] = {
    // Coded output.
    {"call.wav", nullptr, "g711a", OutputType::kWav, ""},
    {"CALL.WAV", nullptr, "g711a", OutputType::kWav, ""},
    {"call.au", nullptr, "g711u", OutputType::kAu, ""},
    {"call.snd", nullptr, "g726-32", OutputType::kAu, ""},
    {"dir.d/call.zvf", nullptr, "adpcm", OutputType::kZvf, ""},
    {"call.raw", nullptr, "g711a", OutputType::kRaw, ""},
    {"call.alaw", nullptr, "pcma", OutputType::kRaw, ""},
    {"call.al", nullptr, "g711a", OutputType::kRaw, ""},
    {"call.ulaw", nullptr, "g711u", OutputType::kRaw, ""},
    {"call.mulaw", nullptr, "g711u", OutputType::kRaw, ""},
    {"call.g726", nullptr, "g726-40-msb", OutputType::kRaw, ""},
    {"-", "au", "g711a", OutputType::kAu, ""},
    {"call", "WAV", "g711a", OutputType::kWav, ""},
    {"call.wav", "wav", "g711a", OutputType::kWav, ""},
    {"call.alaw", "raw", "g711a", OutputType::kRaw, ""},
    {"call.ulaw", nullptr, "g711a", std::nullopt, "names headerless mu-law, not g711a audio"},
    {"call.alaw", "wav", "g711a", std::nullopt, "contradicts -t wav"},
    {"call.wav", "au", "g711a", std::nullopt, "the extension .wav contradicts -t au"},
    {"call.flac", nullptr, "g711a", std::nullopt, "wav, au, zvf or raw"},
    {"call.s16", nullptr, "g711a", std::nullopt, "wav, au, zvf or raw"},
    {"-", nullptr, "g711a", std::nullopt, "standard output needs -t TYPE"},
    {"call", nullptr, "g711a", std::nullopt, "cannot tell the output type"},
    {"call.mp3", nullptr, "g711a", std::nullopt, "cannot tell the output type"},
    {"-", "flac", "g711a", std::nullopt, "-t flac is not a type for g711a audio; use wav, au"},
    {"-", "mp3", "g711a", std::nullopt, "-t mp3"},
    {"call.au", nullptr, "g726-16", std::nullopt, "AU has no 16 kbit/s G.726 encoding"},
    {"call.wav", nullptr, "adpcm", std::nullopt, "WAV has no standard tag for adpcm"},
    {"call.raw", nullptr, "adpcm-lead", std::nullopt, "no headerless form"},
    {"-", "au", "adpcm", std::nullopt, "adpcm goes in zvf"},
    // Decoded output.
    {"out.wav", nullptr, nullptr, OutputType::kWav, ""},
    {"out.flac", nullptr, nullptr, OutputType::kFlac, ""},
    {"out.ogg", nullptr, nullptr, OutputType::kOgg, ""},
    {"out.aiff", nullptr, nullptr, OutputType::kAiff, ""},
    {"out.aif", nullptr, nullptr, OutputType::kAiff, ""},
    {"out.s16", nullptr, nullptr, OutputType::kRaw, ""},
    {"out.slin", nullptr, nullptr, OutputType::kRaw, ""},
    {"out.sln", nullptr, nullptr, OutputType::kRaw, ""},
    {"out.pcm", nullptr, nullptr, OutputType::kRaw, ""},
    {"out.raw", nullptr, nullptr, OutputType::kRaw, ""},
    {"-", "aiff", nullptr, OutputType::kAiff, ""},
    {"out.zvf", nullptr, nullptr, std::nullopt, "wav, au, raw, flac, ogg or aiff"},
    {"out.alaw", nullptr, nullptr, std::nullopt, "names headerless A-law, not decoded audio"},
    {"out.flac", "wav", nullptr, std::nullopt, "the extension .flac contradicts -t wav"},
};

class ChooseType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ChooseType, FromNameOrOption) {
  const TypeCase &c = GetParam();
  // FindCodec returns a reference whose address is taken; a null codec stands for decoded PCM
  // output and picks the PCM list of allowed types.
  const Codec *codec = c.codec ? &FindCodec(c.codec) : nullptr;
  const auto allowed = codec ? CodedOutputTypes() : PcmOutputTypes();
  std::optional<std::string> type_option;
  if (c.type_option) type_option = c.type_option;
  // A case that expects a type fails if a CliError is thrown, and the error text is shown. A case
  // that expects a refusal fails if a type comes back, and the failure names the type that was
  // chosen.
  try {
    const OutputType type = ChooseOutputType(c.path, type_option, allowed, codec);
    ASSERT_TRUE(c.expected.has_value()) << "chose " << OutputTypeName(type);
    EXPECT_EQ(type, *c.expected);
  } catch (const CliError &e) {
    ASSERT_FALSE(c.expected.has_value()) << e.what();
    // Every refusal must carry the usage exit status, not some other error status.
    EXPECT_EQ(e.exit_status(), kExitUsage);
    // The message is matched as a substring, so a row can give only part of the text, such as "-t
    // mp3".
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// Cases are named by index (case0, case1, …) because paths such as "call.wav" or "-" hold
// characters a gtest name cannot; a failing case is found by its position in kCases.
INSTANTIATE_TEST_SUITE_P(Names, ChooseType, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace zvoice
