// zvoice compare: codes one input with codecs, or tandems of codecs, under
// the conditions asked for (frame size, packet loss, speech level) and
// reports what each costs: bit rates, quality measures, clipping,
// concealment and speed, as a table, JSON, CSV, and an HTML page to look at
// and listen to. The work itself is in compare/.
#include <sys/mman.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "compare/compared_output.h"
#include "compare/comparison.h"
#include "containers/open_input.h"
#include "embedded_clip.h"
#include "pipeline.h"
#include "report/html_report.h"

namespace zvoice {
namespace {

// The built-in clip as a file to read: an anonymous in-memory file.
std::unique_ptr<ByteSource> OpenBuiltInClip() {
  // The embedded WAV is written into an anonymous memory file. ByteSource is then given the
  // /proc/self/fd path, so the clip goes through the same reading path as a named file.
  const std::span<const unsigned char> clip = EmbeddedClipWav();
  const int fd = memfd_create("speech_clip.wav", MFD_CLOEXEC);
  // Both a failed memfd_create and a short write end here, so a partial clip is never read.
  if (fd < 0 || write(fd, clip.data(), clip.size()) != static_cast<ssize_t>(clip.size())) {
    throw Failure("cannot load the built-in speech clip");
  }
  auto bytes = std::make_unique<ByteSource>("/proc/self/fd/" + std::to_string(fd));
  // The descriptor is closed only after ByteSource has been built from its path. A memfd with no
  // descriptor left referring to it is freed, so this order matters.
  close(fd);
  return bytes;
}

// These are the fields CLI11 fills. Each empty or unset value means the default: codecs unset
// selects the default set, level unset means no scaling, an empty out_dir writes no WAVs, and an
// empty report writes no page.
struct CompareOptions {
  std::string input;
  std::optional<std::string> codecs;
  std::vector<std::string> chains;
  CompareSettings settings;
  std::optional<double> level;
  std::string out_dir;
  std::string report;
  bool json = false;
  bool csv = false;
  PcmOptions pcm;
};

// Returns null without --out; otherwise it opens DIR/NAME.wav as a mono 16-bit WAV at kCodecRate.
// RunComparison calls it through a callback once for each name it wants written.
std::unique_ptr<PcmSink> OpenWavOut(const std::string &dir, const std::string &name,
                                    const ByteSource &input) {
  if (dir.empty()) return nullptr;
  const std::string path = (std::filesystem::path(dir) / (name + ".wav")).string();
  return OpenPcmSink(OpenOutput(path, input), OutputType::kWav, PcmFormat{kCodecRate, 1});
}

// Opens the report before any work, so that a path it cannot write is a
// bad command line rather than a failure after minutes of coding.
std::unique_ptr<OutputTarget> OpenReport(const std::string &path, const ByteSource &input) {
  // An empty path means no report. The null result then keeps the excerpt at zero further on.
  if (path.empty()) return nullptr;
  try {
    return OpenOutput(path, input);
  } catch (const CliError &e) {
    // Rethrowing as UsageError makes an unwritable path exit with the command-line status, and the
    // message names the option.
    throw UsageError(std::string("--report: ") + e.what());
  }
}

void RunCompare(const CompareOptions &options, const std::string &command_line) {
  CompareSettings settings = options.settings;
  // CLI11 only checks the 10–60 range. For example, 25 passes that check and is refused here,
  // while 30 passes both.
  if (settings.frame_ms % 10 != 0) {
    // Frame sizes that every codec type decodes: whole 10 ms blocks.
    throw UsageError("--frame-ms " + std::to_string(settings.frame_ms) +
                     " does not suit every codec; use 10, 20, ... 60");
  }
  // 0 dBov is the highest level accepted. For example, -26 and 0 pass, while 3 is refused.
  if (options.level && *options.level > 0.0) {
    throw UsageError("--level " + CLI::detail::to_string(*options.level) +
                     ": a speech level is at most 0 dBov (a full-scale square wave)");
  }
  settings.level_dbov = options.level;
  // Planning the rows before anything is opened makes a bad --codecs or --chain fail before any
  // input is read.
  const std::vector<RowPlan> rows = PlanRows(options.codecs, options.chains);

  const bool from_file = !options.input.empty();
  const std::unique_ptr<ByteSource> bytes =
      from_file ? std::make_unique<ByteSource>(options.input) : OpenBuiltInClip();
  const std::string label = from_file ? bytes->name() : "built-in speech clip";
  // The report is opened before the directory is created and before any decoding, so a bad report
  // path wastes no work.
  std::unique_ptr<OutputTarget> report = OpenReport(options.report, *bytes);
  if (!options.out_dir.empty()) {
    std::error_code error;
    // The error_code overload does not throw, and a directory that already exists is not an error.
    std::filesystem::create_directories(options.out_dir, error);
    if (error) throw Failure("cannot create '" + options.out_dir + "': " + error.message());
  }
  CodecInput input(OpenInput(*bytes, options.pcm.ToInputOptions()));
  NoteConversion(input, label);

  // This is the number of samples kept for the report's players and pictures. At the 8000 Hz the
  // help names, the default 60 s gives 480000 samples. Without a report it is 0, so no audio is
  // kept for one.
  const size_t excerpt =
      report ? static_cast<size_t>(settings.report_seconds) * kCodecRate : size_t{0};
  Comparison comparison = RunComparison(
      input, label, rows, settings, excerpt,
      [&](const std::string &name) { return OpenWavOut(options.out_dir, name, *bytes); });
  WarnClipping(comparison.input.clipped, comparison.input.samples, label);
  // A NaN measured level means no active speech was found, and the input was not scaled. The note
  // goes to stderr, so stdout stays pure JSON or CSV.
  if (comparison.input.level_found_dbov && std::isnan(*comparison.input.level_found_dbov)) {
    std::fprintf(stderr, "zvoice: %s: no active speech to measure a level on; not scaled\n",
                 label.c_str());
  }

  // CLI11 refuses --json and --csv together, so at most one of these branches is ever chosen by
  // the flags.
  if (options.json) {
    std::fputs(ComparisonJson(comparison, settings).c_str(), stdout);
  } else if (options.csv) {
    std::fputs(ComparisonCsv(comparison).c_str(), stdout);
  } else {
    PrintTable(stdout, comparison, settings);
  }
  // The table is flushed before the report notice and any error reach stderr, so a terminal shows
  // them in that order.
  std::fflush(stdout);

  int failed = 0;
  // A row counts as failed when its failure text is non-empty.
  for (const ComparedRow &row : comparison.rows) failed += row.failure.empty() ? 0 : 1;
  // The report is written even when rows failed; the Failure is thrown only afterwards, so the
  // page still shows every row.
  if (report) {
    const ReportContent content = MakeReportContent(comparison, settings, command_line);
    WriteHtmlReport(content, [&](std::string_view piece) {
      report->Write(std::span(reinterpret_cast<const uint8_t *>(piece.data()), piece.size()));
    });
    // Commit follows the last written piece, so the report is completed only once WriteHtmlReport
    // has returned.
    report->Commit();
    std::fprintf(stderr, "zvoice: report written to %s\n", report->name().c_str());
  }
  // For example, two failed rows out of twelve give "2 of 12 rows failed their round trip", with
  // the failure exit status.
  if (failed > 0) {
    throw Failure(std::to_string(failed) + " of " + std::to_string(rows.size()) +
                  " rows failed their round trip");
  }
}

}  // namespace

void AddCompareCommand(CLI::App &app, const std::string &command_line) {
  // The options live in a shared_ptr held by the callback. CLI11 writes into their fields during
  // parsing, which happens after this function has returned.
  auto options = std::make_shared<CompareOptions>();
  CLI::App *command = app.add_subcommand(
      "compare",
      "[INPUT] [--codecs LIST] [--chain A,B,...] [--loss PCT]\n"
      "[--level DB] [--json|--csv] [--report FILE.html]: code INPUT (default:\n"
      "a built-in speech clip) with codecs or tandems; bit rates, quality, speed");
  command->footer(
      "Encodes and decodes INPUT (after its conversion to 8000 Hz mono) with each\n"
      "codec type, or those of --codecs, and each tandem of --chain, and prints one\n"
      "row each: payload bit rate, the bit rate of RTP packets over IPv4 and IPv6,\n"
      "the bit rate with the library's 4-byte frame headers, bytes per frame, SNR,\n"
      "segmental SNR, frequency-weighted segmental SNR (fwSNRseg), the share of\n"
      "output samples at full scale, the milliseconds concealed under --loss, and\n"
      "encode and decode speed as multiples of real time. A tandem codes as a call\n"
      "that crosses gateways: each codec decodes and the next codes again. Frames\n"
      "are lost on the link after the last codec and concealed as a receiver\n"
      "would; every row loses the same frames. Without INPUT it codes a built-in\n"
      "clip of speech. Exits with 1 when a row fails its round trip.\n"
      "\n"
      "Examples:\n"
      "  zvoice compare speech.wav --codecs g711a,g726-32,adpcm\n"
      "  zvoice compare speech.wav --chain g711a,g726-32,g711u --chain g711a,g711u\n"
      "  zvoice compare speech.wav --loss 5 --burst 3 --level -26 --report cmp.html");
  command
      ->add_option("--codecs", options->codecs,
                   "codecs to compare, comma-separated names, aliases or type numbers "
                   "(default: all twelve, or none when --chain is given)")
      ->type_name("LIST");
  command
      ->add_option("--chain", options->chains,
                   "a tandem, coded in this order (g711a,g726-32,g711u); repeat for more rows")
      ->type_name("A,B,...");
  command
      ->add_option("--loss", options->settings.loss_percent,
                   "lose this percentage of frames at random, concealed (default 0)")
      ->check(CLI::Range(0.0, 100.0))
      ->type_name("PCT");
  command
      ->add_option("--burst", options->settings.max_burst,
                   "lose frames in bursts of 1 to N frames, drawn uniformly (default 1)")
      ->check(CLI::Range(1, 1000))
      ->type_name("N");
  command->add_option("--seed", options->settings.seed, "seed of the losses (default 1)")
      ->type_name("S");
  command
      ->add_option("--level", options->level,
                   "scale the input to this active speech level (ITU-T P.56) first; "
                   "telephony measures at -26")
      ->type_name("DBOV");
  command
      ->add_option("--frame-ms", options->settings.frame_ms,
                   "frame duration: 10, 20 (default) ... 60")
      ->check(CLI::Range(10, 60))
      ->type_name("MS");
  command
      ->add_option("--out", options->out_dir,
                   "also write DIR/input.wav and one decoded WAV per row, named after it "
                   "(DIR/g726-32.wav, DIR/g711a_g726-32_g711u.wav), for listening")
      ->type_name("DIR");
  auto *json = command->add_flag("--json", options->json, "print JSON instead of the table");
  // excludes makes --json and --csv together a command-line error, rather than letting one
  // silently win.
  command->add_flag("--csv", options->csv, "print CSV instead of the table")->excludes(json);
  command
      ->add_option("--report", options->report,
                   "also write an HTML page with waveforms, spectrograms, charts and players")
      ->type_name("FILE.html");
  command
      ->add_option("--report-seconds", options->settings.report_seconds,
                   "seconds of audio from the start that the report shows and plays "
                   "(default 60; the figures cover the whole input)")
      ->check(CLI::Range(1, 3600))
      ->type_name("N");
  AddPcmOptions(*command, options->pcm);
  // INPUT is optional here, unlike in the other commands; leaving it out selects the built-in
  // clip.
  command->add_option("INPUT", options->input, "audio to code, or '-' (default: built-in clip)");
  // command_line is captured by value, so the report shows the whole typed line even though the
  // caller's string may not outlive this call.
  command->callback([options, command_line] { RunCompare(*options, command_line); });
}

}  // namespace zvoice
