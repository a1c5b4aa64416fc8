// zvoice encode: audio in, the codec's container out (WAV, AU, .zvf or the
// bare payload).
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

struct EncodeOptions {
  std::string codec;
  std::optional<int> frame_ms;
  std::optional<int> frame_samples;
  bool raw = false;
  std::optional<std::string> type;
  PcmOptions pcm;
  std::string input;
  std::string output;
};

// The frame size in milliseconds defaults to 20 and is turned into samples for this codec. An
// explicit --frame-samples replaces it; CLI11 never lets both be set. Either value then goes
// through CheckFrameSize, which throws for a size the codec cannot take.
int FrameSamples(const EncodeOptions &options, const Codec &codec) {
  int samples = FrameSamplesForMs(codec, options.frame_ms.value_or(20));
  if (options.frame_samples) samples = *options.frame_samples;
  CheckFrameSize(codec, samples);
  return samples;
}

void RunEncode(const EncodeOptions &options) {
  const Codec &codec = FindCodec(options.codec);
  const int frame_samples = FrameSamples(options, codec);
  // --raw is a shorthand for -t raw. Because --raw excludes --type, the two never have to be
  // reconciled here.
  const std::optional<std::string> type =
      options.raw ? std::optional<std::string>("raw") : options.type;
  // The codec is passed along, so the resolution of the output type can take the codec into
  // account.
  const OutputType output_type = OutputTypeFor(options.output, type, CodedOutputTypes(), &codec);
  // For example, an extension that names a container without room for this codec is refused. The
  // message lists the containers that do hold it, taken from ContainersFor.
  if (!ContainerHolds(output_type, codec)) {
    throw UsageError(std::string(OutputTypeName(output_type)) + " cannot hold " + codec.name +
                     "; it goes in " + ContainersFor(codec));
  }

  ByteSource bytes(options.input);
  // The output is opened before the input is parsed, as in convert and decode.
  auto target = OpenOutput(options.output, bytes);
  CodecInput input(OpenInput(bytes, options.pcm.ToInputOptions()));
  NoteConversion(input, bytes.name());
  // The frame size reaches only the coded sink; the input side knows nothing of frames.
  const auto sink = OpenCodedSink(std::move(target), output_type, codec, frame_samples);
  Pump(input, *sink);
  WarnClipping(input.clipped(), input.samples(), bytes.name());
}

}  // namespace

void AddEncodeCommand(CLI::App &app) {
  auto options = std::make_shared<EncodeOptions>();
  CLI::App *command = app.add_subcommand(
      "encode", "-c CODEC INPUT OUTPUT: encode audio into WAV, AU, .zvf or a payload");
  command->footer(
      "Encodes INPUT with a codec into OUTPUT, in the container that OUTPUT's\n"
      "extension or -t names: wav (A-law, mu-law, IMA ADPCM, G.726), au (A-law,\n"
      "mu-law, G.726 24/32/40), zvf (zvoice stream file, every codec) or raw (the\n"
      "bare payload). INPUT is anything libsndfile reads, a WAV or AU of these\n"
      "codecs, or headerless PCM with --pcm; it is mixed to mono and resampled to\n"
      "8000 Hz first. '-' is standard input or output.");
  AddCodecOption(*command, options->codec, "codec name, alias or type number ('zvoice --help')");
  // The option is looked up by the long name that AddCodecOption gave it, so it can be made
  // required for encode only; decode and info leave -c optional.
  command->get_option("--codec")->required();
  CLI::Option *ms = command
                        ->add_option("--frame-ms", options->frame_ms,
                                     "frame duration of a .zvf in ms (default 20; adpcm-lead "
                                     "frames hold one sample more)")
                        ->check(CLI::Range(1, 60))
                        ->type_name("MS");
  // CLI11 allows 1–481 here, which is wider than any single codec's limits. The per-codec check is
  // CheckFrameSize in FrameSamples.
  command
      ->add_option("--frame-samples", options->frame_samples,
                   "frame size of a .zvf in samples: 80k up to 480 for G.711 and G.726, "
                   "4k up to 480 for adpcm, 4k + 1 up to 481 for adpcm-lead")
      ->check(CLI::Range(1, 481))
      ->type_name("N")
      ->excludes(ms);
  CLI::Option *raw = command->add_flag("--raw", options->raw, "write the bare payload (-t raw)");
  AddTypeOption(*command, options->type);
  // The exclusion names --type as a string, so it must come after AddTypeOption has created that
  // option.
  raw->excludes("--type");
  AddPcmOptions(*command, options->pcm);
  command->add_option("INPUT", options->input, "audio to encode, or '-'")->required();
  command->add_option("OUTPUT", options->output, "file to write, or '-'")->required();
  command->callback([options] { RunEncode(*options); });
}

}  // namespace zvoice
