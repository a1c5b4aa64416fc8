// zvoice info: what a file holds, after reading it to the end the way
// decode does, so that both report the same damage at the same place.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "containers/open_input.h"
#include "pipeline.h"

namespace zvoice {
namespace {

struct InfoOptions {
  PcmOptions pcm;
  bool raw = false;
  std::string codec;
  std::string input;
};

void RunInfo(const InfoOptions &options) {
  // The headerless PCM options come first; --raw then adds the codec that a bare payload cannot
  // name itself.
  InputOptions input_options = options.pcm.ToInputOptions();
  if (options.raw) {
    if (options.codec.empty())
      throw UsageError("--raw needs -c CODEC: a raw stream names no codec");
    // This is the same check as in decode, but without the HasRawForm test.
    input_options.raw_codec = &FindCodec(options.codec);
  }
  ByteSource bytes(options.input);
  const auto source = OpenInput(bytes, input_options);
  const PcmFormat format = source->format();
  std::printf("file:      %s\n", bytes.name().c_str());
  std::printf("format:    %s\n", source->Describe().c_str());
  // Flushing here means the file and format lines are already out if reading to the end throws on
  // damage.
  std::fflush(stdout);

  // The block size is the same kBlockSamples used elsewhere in the pipeline; it limits only
  // memory, not the result.
  std::vector<int16_t> block(kBlockSamples);
  uint64_t samples = 0;
  while (const size_t got = source->Read(block)) samples += got;
  // For example, 16000 values in stereo give 8000 frames; at 8000 Hz that prints "1.000 s (8000
  // samples at 8000 Hz, 2 channels)".
  const uint64_t frames = samples / static_cast<uint64_t>(format.channels);
  std::printf("duration:  %.3f s (%s at %d Hz, %s)\n", static_cast<double>(frames) / format.rate,
              Count(frames, "sample").c_str(), format.rate,
              Count(static_cast<uint64_t>(format.channels), "channel").c_str());
}

}  // namespace

void AddInfoCommand(CLI::App &app) {
  // The options live in a shared_ptr that the callback holds, so they outlive this function while
  // CLI11 fills them during parsing.
  auto options = std::make_shared<InfoOptions>();
  CLI::App *command =
      app.add_subcommand("info", "FILE: the container, codec, rate, channels and duration of FILE");
  command->footer(
      "Shows the container, codec, frame layout, sample rate, channels and duration\n"
      "of FILE, after reading it to the end: damage is reported exactly where\n"
      "'zvoice decode' reports it. '-' is standard input.");
  command->add_flag("--raw", options->raw, "FILE is a headerless payload (needs -c)");
  AddCodecOption(*command, options->codec, "the codec of a --raw payload");
  AddPcmOptions(*command, options->pcm);
  command->add_option("FILE", options->input, "file to examine, or '-'")->required();
  command->callback([options] { RunInfo(*options); });
}

}  // namespace zvoice
