// zvoice rtp: RTP streams in packet captures. `list` shows them with their
// statistics, `extract` writes the audio of each stream (or call) as WAV,
// `make` writes a capture of audio sent as one RTP stream.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "pipeline.h"
#include "rtp/capture_scan.h"
#include "rtp/capture_writer.h"
#include "rtp/rtp_maker.h"
#include "rtp/stream_report.h"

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
      ->type_name("FILE");
  command
      .add_option("--decode-as", args.decode_as,
                  "decode a port's or an SSRC's RTP as CODEC: 5004=PCMA, 0x1234ABCD=G726-32")
      ->type_name("PORT=CODEC|SSRC=CODEC");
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
  AddCodecOption(*command, options->codec,
                 "PCMA, PCMU, DVI4, G726-16..40, AAL2-G726-16..40 (or zvoice's names)");
  command->get_option("--codec")->required();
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
  CLI::App *rtp = app.add_subcommand("rtp", "audio of the RTP streams in packet captures");
  rtp->description(
      "RTP in pcap and pcapng captures: 'zvoice rtp list', 'zvoice rtp extract' and\n"
      "'zvoice rtp make'; 'zvoice rtp COMMAND --help' describes each.");
  rtp->require_subcommand(1, 1);
  AddList(*rtp);
  AddMake(*rtp);
}

}  // namespace zvoice
