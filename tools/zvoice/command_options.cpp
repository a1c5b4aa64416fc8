/*
 * Registers with CLI11 the options that several subcommands share, and provides two small text
 * helpers. AddPcmOptions binds --pcm, --rate and --channels to a PcmOptions. Later, ToInputOptions
 * turns that PcmOptions into the InputOptions that OpenInput takes. AddCodecOption checks a codec
 * while the command line is parsed, by calling FindCodec itself. Count and ShellCommandLine only
 * format text: ShellCommandLine rebuilds argv as one shell-quoted line.
 */
#include "command_options.h"

#include <CLI/CLI.hpp>

#include "common/cli_error.h"

namespace zvoice {

InputOptions PcmOptions::ToInputOptions() const {
  InputOptions input;
  // A PCM description is set only when --pcm gave an encoding. Without one, rate and channels are
  // not used, and the input is left to describe itself through its header.
  if (!encoding.empty()) input.pcm = HeaderlessPcm{ParseSampleEncoding(encoding), {rate, channels}};
  return input;
}

void AddPcmOptions(CLI::App &command, PcmOptions &options) {
  CLI::Option *pcm =
      command
          .add_option("--pcm", options.encoding,
                      "read INPUT as headerless PCM: s16le (slin), s16be, u8 or f32le")
          ->check(CLI::IsMember({"s16le", "s16be", "u8", "f32le"}, CLI::ignore_case))
          ->type_name("FORMAT");
  // needs(pcm) makes CLI11 refuse --rate without --pcm while parsing, before any callback runs.
  // --channels below does the same.
  command.add_option("--rate", options.rate, "sample rate of headerless PCM (default 8000)")
      ->check(CLI::Range(1, 768000))
      ->type_name("HZ")
      ->needs(pcm);
  command.add_option("--channels", options.channels, "channels of headerless PCM (default 1)")
      ->check(CLI::Range(1, 64))
      ->type_name("N")
      ->needs(pcm);
}

void AddTypeOption(CLI::App &command, std::optional<std::string> &type) {
  command
      .add_option("-t,--type", type,
                  "output type, needed for '-' and names without a known extension")
      ->type_name("TYPE");
}

void AddCodecOption(CLI::App &command, std::string &codec, const char *help) {
  command.add_option("-c,--codec", codec, help)
      ->type_name("CODEC")
      ->check(CLI::Validator(
          [](std::string &name) {
            // A CLI11 validator returns an empty string to accept and a message to refuse. An
            // unknown codec's CliError text therefore becomes a command-line error, and the run
            // exits with the usage status.
            try {
              FindCodec(name);
              return std::string();
            } catch (const CliError &e) {
              return std::string(e.what());
            }
          },
          "", "codec"));
}

std::string Count(uint64_t n, const char *noun) {
  // Count(1, "sample") gives "1 sample"; 0 and 2 both take the plural: "0 samples", "2 samples".
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string ShellCommandLine(int argc, const char *const *argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0) line += ' ';
    // An empty argument never counts as plain, so it is written as '' and survives as an argument
    // when the line is pasted back into a shell.
    const bool plain = !arg.empty() && arg.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789-_./=:,+@%") == std::string_view::npos;
    if (plain) {
      line += arg;
      continue;
    }
    line += '\'';
    // A single quote cannot appear inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (const char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace zvoice
