// zvoice rtp: RTP streams in packet captures. `list` shows them with their
// statistics, `extract` writes the audio of each stream (or call) as WAV,
// `make` writes a capture of audio sent as one RTP stream.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "pipeline.h"
#include "rtp/capture_scan.h"
#include "rtp/capture_writer.h"
#include "rtp/extractor.h"
#include "rtp/rtp_maker.h"
#include "rtp/stream_report.h"
#include "streams/byte_source.h"
#include "streams/output_target.h"

namespace zvoice {
namespace {

struct ScanArguments {
  std::vector<std::string> captures;
  std::vector<std::string> sdp_files;
  std::vector<std::string> decode_as;

  rtp::ScanOptions ToOptions() const {
    rtp::ScanOptions options;
    for (const std::string &file : sdp_files) {
      for (rtp::SdpMedia &m : rtp::ReadSdpFile(file)) options.sdp.push_back(std::move(m));
    }
    for (const std::string &rule : decode_as) rtp::AddDecodeAs(options, rule);
    return options;
  }
};

void AddScanArguments(CLI::App &command, ScanArguments &args) {
  command.add_option("CAPTURE", args.captures, "pcap or pcapng captures, or '-'")->required();
  command
      .add_option("--sdp", args.sdp_files,
                  "SDP of streams whose signalling the capture lacks (a sender's SDP file)")
      ->type_name("FILE")
      ->allow_extra_args(false);
  command
      .add_option("--decode-as", args.decode_as,
                  "decode a port's or an SSRC's RTP as CODEC: 5004=PCMA, 0x1234ABCD=G726-32")
      ->type_name("PORT=CODEC|SSRC=CODEC")
      ->allow_extra_args(false);  // one value per --option: CAPTURE follows
}

struct ListOptions {
  ScanArguments scan;
  bool json = false;
};

void RunList(const ListOptions &options) {
  rtp::CaptureScan scan(options.scan.ToOptions());
  std::optional<CliError> damage;
  for (const std::string &capture : options.scan.captures) {
    try {
      scan.Scan(capture);
    } catch (const CliError &e) {
      damage = e;  // list what came before the damage, then report it
      break;
    }
  }
  if (damage && scan.packets() == 0) throw *damage;  // not a capture at all
  if (options.json) {
    nlohmann::json streams = nlohmann::json::array();
    for (const auto &s : scan.streams()) streams.push_back(rtp::StreamJson(*s));
    const nlohmann::json out = {
        {"packets", scan.packets()}, {"malformed", scan.malformed()}, {"streams", streams}};
    std::fputs((out.dump(2) + "\n").c_str(), stdout);
  } else {
    std::fputs(rtp::StreamTable(scan.streams()).c_str(), stdout);
    if (scan.malformed() != 0) {
      std::printf("%llu malformed RTP packets skipped\n",
                  static_cast<unsigned long long>(scan.malformed()));
    }
  }
  if (damage) throw *damage;
}

void AddList(CLI::App &rtp) {
  auto options = std::make_shared<ListOptions>();
  CLI::App *command = rtp.add_subcommand("list", "list the RTP streams of captures");
  command->description(
      "Lists every RTP stream of the captures: its call (when the capture holds the SIP\n"
      "signalling), addresses, SSRC, payload type and codec, times, packets, losses\n"
      "(expected - received, as RFC 3550 counts them), duplicates, reordered and late\n"
      "packets, interarrival jitter, RFC 4733 telephone events, and whether zvoice\n"
      "decodes it.");
  AddScanArguments(*command, options->scan);
  command->add_flag("--json", options->json, "print JSON");
  command->callback([options] { RunList(*options); });
}

struct ExtractOptions {
  ScanArguments scan;
  std::string out_dir;
  bool calls = false;
  bool json = false;
  std::optional<int> stream;
  std::optional<std::string> ssrc;
  std::optional<std::string> call;
};

uint32_t SsrcOption(const std::string &text, const char *option) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  char *end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (text.empty() || *end != '\0' || value > 0xFFFFFFFFull) {
    throw UsageError(std::string(option) + " " + text +
                     ": expected a 32-bit number (decimal or 0x hex)");
  }
  return static_cast<uint32_t>(value);
}

// An output directory that cannot take files is refused before any work.
void CheckOutputDirectory(const std::string &dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw Failure(dir + ": not a directory (--out names the directory the WAV files go in)");
  }
  std::string probe = dir + "/.zvoice-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) throw Failure(dir + ": cannot write files in this directory");
  close(fd);
  unlink(probe.c_str());
}

// A capture on standard input is kept in a temporary file, which later
// scans read again (when there are more outputs than may be open at once).
class SpooledInput {
 public:
  explicit SpooledInput(const std::string &path) : path_(path) {
    if (path != "-") return;
    ByteSource in(path);
    const char *tmp = std::getenv("TMPDIR");
    spool_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zvoice-rtp-XXXXXX";
    const int fd = mkstemp(spool_.data());
    if (fd < 0) throw Failure("cannot make a temporary file for standard input");
    std::vector<uint8_t> block(1 << 16);
    while (const size_t n = in.Read(block)) {
      if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
        close(fd);
        unlink(spool_.c_str());
        throw Failure("cannot keep standard input in " + spool_);
      }
    }
    close(fd);
    path_ = spool_;
  }
  ~SpooledInput() {
    if (!spool_.empty()) unlink(spool_.c_str());
  }
  SpooledInput(const SpooledInput &) = delete;
  SpooledInput &operator=(const SpooledInput &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  std::string spool_;
};

// Outputs one scan may hold open: the open-file limit less what zvoice
// itself needs (standard streams, the capture, temporary files).
size_t MostOpenOutputs() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1000;
  return limit.rlim_cur > 24 ? static_cast<size_t>(limit.rlim_cur) - 16 : 4;
}

void RunExtract(const ExtractOptions &options) {
  rtp::ExtractSelection selection;
  selection.stream = options.stream;
  if (options.ssrc) selection.ssrc = SsrcOption(*options.ssrc, "--ssrc");
  selection.call = options.call;
  selection.calls = options.calls;
  const rtp::ScanOptions scan_options = options.scan.ToOptions();
  CheckOutputDirectory(options.out_dir);

  std::vector<std::unique_ptr<SpooledInput>> inputs;
  std::vector<FileIdentity> identities;
  for (const std::string &capture : options.scan.captures) {
    inputs.push_back(std::make_unique<SpooledInput>(capture));
    if (capture != "-") {
      ByteSource bytes(capture);
      if (auto id = bytes.identity()) identities.push_back(*id);
    }
  }
  const rtp::SinkOpener opener = [&](const std::string &name, PcmFormat format) {
    auto target = std::make_unique<OutputTarget>(options.out_dir + "/" + name, identities);
    return OpenPcmFileSink(std::move(target), OutputType::kWav, format);
  };

  std::vector<rtp::ExtractedFile> files;
  std::vector<rtp::ExtractedStream> streams;
  std::vector<std::pair<int, std::string>> skipped;
  std::optional<CliError> damage;
  const size_t most_open = MostOpenOutputs();
  for (size_t skip = 0;;) {
    rtp::CaptureScan scan(scan_options);
    rtp::Extractor extractor(selection, opener, most_open, skip);
    for (size_t i = 0; i < inputs.size(); ++i) {
      try {
        scan.Scan(inputs[i]->path(), &extractor);
      } catch (const CliError &e) {
        // Everything before the damage is written; the damage is reported last.
        const std::string name = options.scan.captures[i] == "-" ? "standard input" : "";
        std::string message = e.what();
        if (!name.empty() && message.starts_with(inputs[i]->path())) {
          message = name + message.substr(inputs[i]->path().size());
        }
        damage = CliError(e.exit_status(), message);
        break;
      }
    }
    extractor.Finish();
    files.insert(files.end(), extractor.files().begin(), extractor.files().end());
    streams.insert(streams.end(), extractor.streams().begin(), extractor.streams().end());
    if (skip == 0) skipped = extractor.skipped();
    if (extractor.deferred() == 0) break;
    skip += extractor.written();
  }
  std::sort(streams.begin(), streams.end(),
            [](const auto &a, const auto &b) { return a.index < b.index; });

  if (options.json) {
    nlohmann::json out_files = nlohmann::json::array();
    for (const auto &f : files) {
      out_files.push_back({{"file", options.out_dir + "/" + f.file},
                           {"channels", f.channels},
                           {"rate", f.rate},
                           {"seconds", static_cast<double>(f.frames) / f.rate}});
    }
    nlohmann::json out_streams = nlohmann::json::array();
    for (const auto &s : streams) {
      out_streams.push_back({{"index", s.index},
                             {"file", options.out_dir + "/" + s.file},
                             {"lost", s.lost},
                             {"reordered", s.reordered},
                             {"duplicated", s.duplicated},
                             {"concealed_ms", s.concealed_ms}});
    }
    nlohmann::json out_skipped = nlohmann::json::array();
    for (const auto &[index, reason] : skipped) {
      out_skipped.push_back({{"index", index}, {"reason", reason}});
    }
    const nlohmann::json out = {
        {"files", out_files}, {"streams", out_streams}, {"skipped", out_skipped}};
    std::fputs((out.dump(2) + "\n").c_str(), stdout);
  } else {
    for (const auto &f : files) {
      std::printf("wrote %s/%s: %s, %d Hz, %.2f s\n", options.out_dir.c_str(), f.file.c_str(),
                  f.channels == 2 ? "stereo" : "mono", f.rate,
                  static_cast<double>(f.frames) / f.rate);
    }
    if (!streams.empty()) {
      std::printf("stream    lost  reordered  duplicated  concealed ms  file\n");
      for (const auto &s : streams) {
        std::printf("%6d  %6llu  %9llu  %10llu  %12.1f  %s\n", s.index,
                    static_cast<unsigned long long>(s.lost),
                    static_cast<unsigned long long>(s.reordered),
                    static_cast<unsigned long long>(s.duplicated), s.concealed_ms, s.file.c_str());
      }
    }
    for (const auto &[index, reason] : skipped) {
      std::printf("stream %d skipped: %s\n", index, reason.c_str());
    }
    if (files.empty() && !damage) std::printf("no decodable RTP stream selected\n");
  }
  if (damage) throw *damage;
}

void AddExtract(CLI::App &rtp) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App *command = rtp.add_subcommand("extract", "write the audio of RTP streams as WAV");
  command->description(
      "Writes the audio of every decodable RTP stream of the captures into --out DIR as\n"
      "a 16-bit WAV at the payload's clock rate, placed by RTP timestamp: reordered\n"
      "packets put back, losses concealed, silence suppression filled with comfort\n"
      "noise. --calls writes each SIP call as one stereo WAV (left: from the caller,\n"
      "right: from the callee). Ends with a table of the files and, per stream, the\n"
      "packets lost, reordered and duplicated and the milliseconds concealed.");
  AddScanArguments(*command, options->scan);
  command->add_option("--out", options->out_dir, "directory for the WAV files")
      ->required()
      ->type_name("DIR");
  command->add_flag("--calls", options->calls, "one stereo WAV per call");
  command->add_option("--stream", options->stream, "only stream N (from 'rtp list')")
      ->check(CLI::Range(1, 1 << 30))
      ->type_name("N");
  command->add_option("--ssrc", options->ssrc, "only the streams of this SSRC")->type_name("X");
  command->add_option("--call", options->call, "only the streams of this SIP Call-ID")
      ->type_name("CALL-ID");
  command->add_flag("--json", options->json, "print the closing table as JSON");
  command->callback([options] { RunExtract(*options); });
}

struct MakeOptions {
  std::string input;
  std::string output;
  std::string codec;
  int ptime = 20;
  std::optional<int> pt;
  std::optional<std::string> ssrc;
  std::string source = "192.0.2.1:40000";
  std::string destination = "192.0.2.2:5004";
  bool sip = false;
  double loss = 0;
  double reorder = 0;
  double jitter = 0;
  uint64_t seed = 1;
  int mtu = 0;
  PcmOptions pcm;
};

rtp::Endpoint EndpointOption(const std::string &text, const char *option) {
  const auto e = rtp::ParseEndpoint(text);
  if (!e || e->port == 0) {
    throw UsageError(std::string(option) + " " + text +
                     ": expected ADDRESS:PORT, e.g. 192.0.2.1:5004 or [2001:db8::1]:5004");
  }
  return *e;
}

void RunMake(const MakeOptions &options) {
  rtp::MakeSettings settings;
  settings.codec_type = rtp::DecodeAsFormat(options.codec).codec_type;
  settings.payload_type = options.pt.value_or(-1);
  settings.ptime_ms = options.ptime;
  if (options.ssrc) {
    const std::string &text = *options.ssrc;
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    char *end = nullptr;
    const unsigned long long value =
        std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFull) {
      throw UsageError("--ssrc " + text + ": expected a 32-bit number (decimal or 0x hex)");
    }
    settings.ssrc = static_cast<uint32_t>(value);
  }
  settings.source = EndpointOption(options.source, "--src");
  settings.destination = EndpointOption(options.destination, "--dst");
  settings.sip = options.sip;
  settings.loss_percent = options.loss;
  settings.reorder_percent = options.reorder;
  settings.jitter_ms = options.jitter;
  settings.seed = options.seed;
  settings.mtu = options.mtu;
  rtp::RtpMaker maker(settings);

  ByteSource bytes(options.input);
  auto target = OpenOutput(options.output, bytes);
  CodecInput input(OpenInput(bytes, options.pcm.ToInputOptions()));
  NoteConversion(input, bytes.name());
  std::vector<int16_t> block(kBlockSamples);
  while (const size_t n = input.Read(block)) maker.Add(std::span(block).first(n));
  WarnClipping(input.clipped(), input.samples(), bytes.name());
  rtp::CaptureWriter writer(std::move(target));
  const rtp::MakeSummary summary = maker.Write(writer);
  std::fprintf(stderr, "zvoice: %s: %llu RTP packets of %s (PT %d, SSRC %s)%s\n",
               options.output.c_str(), static_cast<unsigned long long>(summary.packets_written),
               rtp::RtpEncodingName(settings.codec_type).c_str(), summary.payload_type,
               rtp::SsrcText(summary.ssrc).c_str(), options.sip ? " in a SIP call" : "");
}

void AddMake(CLI::App &rtp) {
  auto options = std::make_shared<MakeOptions>();
  CLI::App *command = rtp.add_subcommand("make", "write a capture of audio sent as RTP");
  command->description(
      "Codes INPUT (resampled to 8000 Hz mono) and writes it to OUTPUT as a pcap of one\n"
      "RTP stream over Ethernet, IPv4 (IPv6 when the addresses are) and UDP, paced at\n"
      "the packet time. --sip adds the call around it (INVITE with SDP, 200 OK, ACK,\n"
      "BYE). --loss, --reorder and --jitter impair the stream reproducibly from --seed.");
  command->add_option("INPUT", options->input, "audio to send, or '-'")->required();
  command->add_option("OUTPUT", options->output, "capture to write (pcap), or '-'")->required();
  command
      ->add_option("-c,--codec", options->codec,
                   "PCMA, PCMU, DVI4, G726-16..40, AAL2-G726-16..40 (or zvoice's names)")
      ->required()
      ->type_name("CODEC");
  command->add_option("--ptime", options->ptime, "packet time in ms (default 20)")
      ->check(CLI::Range(1, 1000))
      ->type_name("MS");
  command->add_option("--pt", options->pt, "payload type (default: static, or 96)")
      ->check(CLI::Range(0, 127))
      ->type_name("N");
  command->add_option("--ssrc", options->ssrc, "SSRC (default: from the seed)")->type_name("X");
  command->add_option("--src", options->source, "source ADDRESS:PORT (default 192.0.2.1:40000)")
      ->type_name("ADDR:PORT");
  command
      ->add_option("--dst", options->destination,
                   "destination ADDRESS:PORT (default 192.0.2.2:5004)")
      ->type_name("ADDR:PORT");
  command->add_flag("--sip", options->sip, "add the SIP call with its SDP");
  command->add_option("--loss", options->loss, "drop this percentage of packets")
      ->check(CLI::Range(0.0, 100.0))
      ->type_name("PCT");
  command->add_option("--reorder", options->reorder, "send this percentage after the next")
      ->check(CLI::Range(0.0, 100.0))
      ->type_name("PCT");
  command->add_option("--jitter", options->jitter, "delay each packet by up to MS, at random")
      ->check(CLI::Range(0.0, 10000.0))
      ->type_name("MS");
  command
      ->add_option("--seed", options->seed,
                   "seed of the impairments and of the stream's "
                   "SSRC, sequence and timestamp (default 1)")
      ->type_name("S");
  command->add_option("--mtu", options->mtu, "fragment IPv4 packets longer than this")
      ->check(CLI::Range(68, 65535))
      ->type_name("BYTES");
  AddPcmOptions(*command, options->pcm);
  command->callback([options] { RunMake(*options); });
}

}  // namespace

void AddRtpCommand(CLI::App &app) {
  CLI::App *rtp =
      app.add_subcommand("rtp", "list|extract|make: audio of the RTP streams in packet captures");
  rtp->footer(
      "RTP in pcap and pcapng captures: 'zvoice rtp list', 'zvoice rtp extract' and\n"
      "'zvoice rtp make'; 'zvoice rtp COMMAND --help' describes each.");
  rtp->require_subcommand(1, 1);
  AddList(*rtp);
  AddExtract(*rtp);
  AddMake(*rtp);
}

}  // namespace zvoice
