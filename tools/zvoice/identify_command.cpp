// zvoice identify: what codec, rate and bit order an unknown stream is.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "common/cli_error.h"
#include "identify/excerpt.h"
#include "identify/identify.h"
#include "identify/identify_report.h"

namespace zvoice {
namespace {

// top is the number of hypotheses the report lists. Leaving seconds unset lets Identify choose its
// own, possibly shorter, span.
struct IdentifyOptions {
  bool json = false;
  size_t top = 5;
  std::optional<double> seconds;
  std::string input;
};

void RunIdentify(const IdentifyOptions &options) {
  // The excerpt is read with the default length when --seconds is absent. The optional itself is
  // still passed on, so Identify can tell an explicit span from the default.
  const Excerpt excerpt = ReadExcerpt(options.input, options.seconds.value_or(kDefaultSeconds));
  const Identification result = Identify(excerpt, options.seconds);
  // The JSON is indented by two and given a final newline, so both forms end with one.
  const std::string report = options.json
                                 ? JsonReport(result, options.input, options.top).dump(2) + "\n"
                                 : TextReport(result, options.input, options.top);
  std::fputs(report.c_str(), stdout);
}

}  // namespace

void AddIdentifyCommand(CLI::App &app) {
  auto options = std::make_shared<IdentifyOptions>();
  CLI::App *command =
      app.add_subcommand("identify", "FILE: what codec, rate and bit order an unknown stream is");
  command->footer(
      "Names what INPUT holds. A file with a header (WAV, AU, .zvf, pcap, pcapng,\n"
      "FLAC, Ogg) is named from it with certainty. Headerless bytes are decoded as\n"
      "16-bit PCM (both byte orders), 8-bit unsigned PCM, G.711 A-law and mu-law\n"
      "and G.726 at 16, 24, 32 and 40 kbit/s in both bit orders, and ranked by how\n"
      "much each decoded signal behaves like 8000 Hz telephone audio, each with its\n"
      "confidence and the zvoice command that decodes it; 'unknown' when none of\n"
      "them is plausible. Reads at least 800 bytes; writes nothing. '-' is\n"
      "standard input.");
  command->add_flag("--json", options->json, "print the report as JSON");
  // 1 to 13 hypotheses may be shown.
  command->add_option("--top", options->top, "show the N best hypotheses (default 5)")
      ->check(CLI::Range(1, 13))
      ->type_name("N");
  command
      ->add_option("--seconds", options->seconds,
                   "examine S seconds of audio, spread across a long file (default: up to "
                   "10, less once one answer is clearly ahead)")
      ->check(CLI::Range(0.1, 3600.0))
      ->type_name("S");
  command->add_option("INPUT", options->input, "the stream to identify, or '-'")->required();
  command->callback([options] { RunIdentify(*options); });
}

}  // namespace zvoice
