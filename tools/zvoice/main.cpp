// zvoice: the speech codecs of zelt_voice_engine on audio files, pipes and
// streams. Uses only the library's public header, as any host program does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>

#include "codecs/codec_catalog.h"
#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "streams/signal_cleanup.h"

namespace {

// The codec table of the top-level help: each codec with every name it goes
// by and the containers that hold it.
std::string CodecTable() {
  std::string text =
      "Codecs (any of the names, any letter case, or the type number):\n"
      "  type  name         also             containers         codec\n";
  for (const zvoice::Codec &c : zvoice::AllCodecs()) {
    char line[160];
    std::snprintf(line, sizeof line, "  %4d  %-12s %-16s %-18s %s\n", c.type, c.name, c.aliases,
                  zvoice::ContainersFor(c).c_str(), c.description);
    text += line;
  }
  return text +
         "\nG.726 in WAV is always MSB-first and in AU LSB-first, whichever bit order\n"
         "the codec names: the codec chooses the rate, the container the bit order.\n"
         "\n'zvoice COMMAND --help' describes a command. '-' is standard input or output.\n"
         "Exit status: 0 done, 1 a file or data that cannot be used, 2 a bad command line.";
}

// Reports a command line CLI11 refuses on one line, as every other error.
int CommandLineError(const CLI::App &app, const CLI::ParseError &e) {
  if (e.get_exit_code() == 0) {  // --help, --version
    std::fputs(app.help().c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "zvoice: %s; 'zvoice --help' shows the usage\n", e.what());
  return zvoice::kExitUsage;
}

}  // namespace

int main(int argc, char **argv) {
  zvoice::InstallSignalCleanup();
  CLI::App app(
      "Codes 8000 Hz telephone audio with the speech codecs of zelt_voice_engine:\n"
      "G.711 A-law and mu-law, IMA ADPCM and G.726 at 16 to 40 kbit/s, in WAV, AU,\n"
      "zvoice stream files (.zvf) and headerless payloads.",
      "zvoice");
  app.set_version_flag("--version", "zvoice " ZVOICE_VERSION);
  app.require_subcommand(1, 1);
  app.footer(CodecTable());
  zvoice::AddCompareCommand(app, zvoice::ShellCommandLine(argc, argv));
  zvoice::AddEncodeCommand(app);
  zvoice::AddDecodeCommand(app);
  zvoice::AddConvertCommand(app);
  zvoice::AddInfoCommand(app);
  zvoice::AddIdentifyCommand(app);
  zvoice::AddRtpCommand(app);
  if (argc <= 1) {
    std::fputs(app.help().c_str(), stderr);
    return zvoice::kExitUsage;
  }
  const std::string first = argv[1];
  const auto named = [&](const CLI::App *command) { return command->check_name(first); };
  if (!first.starts_with('-') && app.get_subcommands(named).empty()) {
    std::fprintf(stderr, "zvoice: unknown command '%s'; 'zvoice --help' lists them\n",
                 first.c_str());
    return zvoice::kExitUsage;
  }
  try {
    app.parse(argc, argv);
    return 0;
  } catch (const CLI::CallForHelp &) {
    // The help of the innermost command named, with the names before it.
    const CLI::App *command = &app;
    std::string path;
    while (!command->get_subcommands().empty()) {
      path += path.empty() ? "zvoice" : " " + command->get_name();
      command = command->get_subcommands().front();
    }
    std::fputs(command->help(path).c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError &e) {
    return CommandLineError(app, e);
  } catch (const zvoice::CliError &e) {
    std::fprintf(stderr, "zvoice: %s\n", e.what());
    return e.exit_status();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "zvoice: %s\n", e.what());
    return zvoice::kExitFailure;
  }
}
