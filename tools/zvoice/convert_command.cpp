// zvoice convert: audio as the codecs take it, 16-bit 8000 Hz mono.
#include <CLI/CLI.hpp>

#include "command_options.h"
#include "commands.h"
#include "containers/open_input.h"
#include "containers/output_type.h"
#include "pipeline.h"

namespace zvoice {
namespace {

struct ConvertOptions {
  std::optional<std::string> type;
  PcmOptions pcm;
  std::string input;
  std::string output;
};

// The output type is resolved from OUTPUT's extension or -t before any file is opened. An unknown
// extension is therefore refused without reading INPUT.
void RunConvert(const ConvertOptions &options) {
  const OutputType output_type = OutputTypeFor(options.output, options.type, PcmOutputTypes());
  ByteSource bytes(options.input);
  // OPEN the output before the input is parsed; OpenOutput also receives the input's ByteSource.
  auto target = OpenOutput(options.output, bytes);
  CodecInput input(OpenInput(bytes, options.pcm.ToInputOptions()));
  NoteConversion(input, bytes.name());
  // The sink's format is fixed at kCodecRate mono, whatever INPUT's format was, because CodecInput
  // delivers the converted audio.
  const auto sink = OpenPcmSink(std::move(target), output_type, PcmFormat{kCodecRate, 1});
  Pump(input, *sink);
  // The clipped and sample counts are complete only after Pump has drained the input, so the
  // warning comes last.
  WarnClipping(input.clipped(), input.samples(), bytes.name());
}

}  // namespace

void AddConvertCommand(CLI::App &app) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App *command = app.add_subcommand(
      "convert", "INPUT OUTPUT: audio as the codecs take it, 16-bit 8000 Hz mono");
  command->footer(
      "Mixes INPUT to mono, resamples it to 8000 Hz and writes it as 16-bit PCM:\n"
      "the audio exactly as 'zvoice encode' codes it, for listening side by side\n"
      "with a decoded file. The output type comes from OUTPUT's extension or -t:\n"
      "wav, au, raw, flac, ogg or aiff. '-' is standard input or output.");
  AddTypeOption(*command, options->type);
  AddPcmOptions(*command, options->pcm);
  command->add_option("INPUT", options->input, "audio, or '-'")->required();
  command->add_option("OUTPUT", options->output, "file to write, or '-'")->required();
  command->callback([options] { RunConvert(*options); });
}

}  // namespace zvoice
