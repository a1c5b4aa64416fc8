// zvoice decode: coded audio in (.zvf, WAV or AU of the codecs, a bare
// payload with --raw), 16-bit PCM out.
#include <CLI/CLI.hpp>

#include "codecs/codec_catalog.h"
#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "containers/open_input.h"
#include "containers/output_type.h"
#include "pipeline.h"

namespace zvoice {
namespace {

struct DecodeOptions {
  bool raw = false;
  std::string codec;
  std::optional<std::string> type;
  std::string input;
  std::string output;
};

void RunDecode(const DecodeOptions &options) {
  InputOptions input_options;
  // A raw stream carries no header, so -c must name the codec, and that codec must have a raw
  // form.
  if (options.raw) {
    if (options.codec.empty())
      throw UsageError("--raw needs -c CODEC: a raw stream names no codec");
    const Codec &codec = FindCodec(options.codec);
    // Codecs whose frames carry their own coder start state cannot be decoded from a bare payload,
    // so they are refused here before anything is opened.
    if (!HasRawForm(codec)) {
      throw UsageError(std::string(codec.name) +
                       " frames carry their own coder start state and have no raw form; "
                       "use a .zvf or, for adpcm-lead, a WAV");
    }
    // The pointer is to the entry that FindCodec returned; OpenInput uses it instead of
    // recognising the content.
    input_options.raw_codec = &codec;
  } else if (!options.codec.empty()) {
    // Without --raw the container names its codec, so -c would either repeat it or contradict it;
    // refusing it avoids that ambiguity.
    throw UsageError("-c applies to --raw only: .zvf, WAV and AU files name their codec");
  }
  // The output type is checked before any input is read, as in convert.
  const OutputType output_type = OutputTypeFor(options.output, options.type, PcmOutputTypes());

  ByteSource bytes(options.input);
  auto target = OpenOutput(options.output, bytes);
  const auto source = OpenInput(bytes, input_options);
  // The sink takes the source's own format, so the output keeps INPUT's sample rate and channels
  // instead of converting to 8000 Hz mono.
  const auto sink = OpenPcmSink(std::move(target), output_type, source->format());
  Pump(*source, *sink);
  WarnClipping(source->clipped(), 0, bytes.name());
}

}  // namespace

void AddDecodeCommand(CLI::App &app) {
  auto options = std::make_shared<DecodeOptions>();
  CLI::App *command = app.add_subcommand(
      "decode", "[--raw -c CODEC] INPUT OUTPUT: .zvf, WAV, AU or a payload to 16-bit PCM");
  command->footer(
      "Decodes INPUT, recognised by its content (a .zvf stream file, or a WAV or AU\n"
      "of A-law, mu-law, IMA ADPCM or G.726), into 16-bit PCM in the format that\n"
      "OUTPUT's extension or -t names: wav, au, raw (headerless little-endian),\n"
      "flac, ogg or aiff. The output keeps the input's sample rate and channels.\n"
      "A damaged input decodes up to the damage: OUTPUT holds everything before\n"
      "it, the error names the position, and the exit status is 1. '-' is\n"
      "standard input or output.");
  command->add_flag("--raw", options->raw,
                    "INPUT is a headerless payload: A-law or mu-law bytes, or G.726 code "
                    "words in the codec's bit order (needs -c)");
  // The codec is checked against the catalog while parsing. Whether it was given without --raw is
  // decided in RunDecode.
  AddCodecOption(*command, options->codec, "the codec of a --raw payload");
  AddTypeOption(*command, options->type);
  command->add_option("INPUT", options->input, "coded audio, or '-'")->required();
  command->add_option("OUTPUT", options->output, "file to write, or '-'")->required();
  command->callback([options] { RunDecode(*options); });
}

}  // namespace zvoice
