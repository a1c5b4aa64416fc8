// `zvoice rtp` end to end: captures made by `rtp make` with every payload
// format, packet time and impairment, captures of real traffic from ffmpeg
// and SIPp (traffic/, made by traffic/make_traffic.sh), and damaged input.
// Where tshark is installed its RTP stream analysis must agree with `list`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/zvoice_runner.h"
#include "codecs/codec_catalog.h"
#include "rtp/capture_scan.h"
#include "rtp/capture_writer.h"
#include "rtp/payload_format.h"
#include "streams/output_target.h"

namespace fs = std::filesystem;
using zvoice_test::ReadAudio;
using zvoice_test::RunZvoice;

namespace {

// Directory of recorded captures and their SDP files, given at build time.
const fs::path kTraffic = ZT_RTP_TRAFFIC_DIR;

// Gives each test a fresh directory of its own under ZT_RTP_TEST_DIR with an empty out/ for
// extracted audio. Run executes zvoice inside that directory.
class RtpCommand : public testing::Test {
 protected:
  void SetUp() override {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // A parameterized name such as Formats/MadeCaptures.ExtractGivesThePlainDecode/PCMA_20 becomes
    // a single directory level, because slashes and any other character that is not alphanumeric
    // or a dot turn into underscores.
    for (char &c : name) {
      if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    }
    dir_ = fs::path(ZT_RTP_TEST_DIR) / name;
    // Clearing the directory first drops files left by an earlier run, so counts of files in out/
    // see only this run.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
  }
  zvoice_test::RunResult Run(const std::vector<std::string> &args, const std::string &in = "") {
    return RunZvoice(args, dir_, in);
  }
  // For commands expected to succeed; parse throws on output that is not JSON, and the throw fails
  // the test.
  nlohmann::json Json(const std::vector<std::string> &args) {
    const auto r = Run(args);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }
  // A few seconds of a voice-like test signal as an 8000 Hz WAV.
  fs::path Input(double seconds = 3) {
    std::vector<int16_t> pcm(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < pcm.size(); ++i) {
      const double t = static_cast<double>(i) / 8000;
      // A 180 Hz sine and a 720 Hz sine, modulated at 3 Hz between 0.2 and 1.0; their combined
      // peak of 7000 + 2500 = 9500 stays within 16 bits.
      pcm[i] = static_cast<int16_t>(
          (7000 * std::sin(2 * M_PI * 180 * t) + 2500 * std::sin(2 * M_PI * 720 * t + 1)) *
          (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    }
    const fs::path path = dir_ / "input.wav";
    zvoice_test::WriteWav8k(path, pcm);
    return path;
  }
  fs::path dir_;
};

// The payloads of the one audio stream of a capture, in sequence order.
struct Payloads : zvoice::rtp::StreamObserver {
  // Keyed by the sequence number as extended by the stream's statistics, so iterating the map
  // gives the payloads in sequence order however the packets arrived.
  std::map<int64_t, std::vector<uint8_t>> by_sequence;
  int64_t base = -1;
  void OnStream(const zvoice::rtp::StreamInfo &) override {}
  void OnPacket(const zvoice::rtp::StreamInfo &s, const zvoice::rtp::RtpPacket &p,
                const zvoice::rtp::PayloadFormat &format, int64_t,
                zvoice::rtp::StreamStatistics::Arrival) override {
    // Keeps only audio payloads of stream index 1; other streams and non-audio payloads are
    // ignored.
    if (format.kind != zvoice::rtp::PayloadKind::kAudio || s.index != 1) return;
    by_sequence[s.statistics.Extend(p.sequence)] = {p.payload.begin(), p.payload.end()};
  }
};

std::vector<uint8_t> AudioPayloads(const fs::path &capture,
                                   const std::vector<std::string> &sdp = {}) {
  zvoice::rtp::ScanOptions options;
  // Each SDP file given replaces the previous one; the callers here pass at most one.
  for (const auto &file : sdp) options.sdp = zvoice::rtp::ReadSdpFile(file);
  zvoice::rtp::CaptureScan scan(options);
  Payloads payloads;
  scan.Scan(capture.string(), &payloads);
  std::vector<uint8_t> bytes;
  // Joined in sequence order, the payloads form the raw stream that `decode --raw` reads.
  for (const auto &[sequence, p] : payloads.by_sequence)
    bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// What `zvoice decode --raw` makes of the payload bytes.
std::vector<int16_t> DecodeRaw(const fs::path &dir, const std::vector<uint8_t> &bytes,
                               const std::string &codec) {
  // Decodes through the command-line decoder, so extraction is compared with the same codec run on
  // the bare payloads.
  zvoice_test::WriteBytes(dir / "payload.raw", bytes);
  const auto r = RunZvoice({"decode", "--raw", "-c", codec, (dir / "payload.raw").string(),
                            (dir / "payload.wav").string()},
                           dir);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return ReadAudio(dir / "payload.wav").samples;
}

std::vector<int16_t> OnlyWav(const fs::path &out) {
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(out)) files.push_back(e.path());
  // Exactly one file is expected in `out`; if there is none, an empty signal is returned after the
  // failed expectation.
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::vector<int16_t>{} : ReadAudio(files[0]).samples;
}

// tshark's RTP streams: "SSRC packets lost" per stream, or empty without tshark.
std::vector<std::string> TsharkStreams(const fs::path &capture, bool heuristic) {
  // Without tshark on the PATH the list is empty, and every caller skips its comparison.
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) return {};
  const std::string command = "tshark -r '" + capture.string() + "' -q " +
                              (heuristic ? "-o rtp.heuristic_rtp:TRUE " : "") +
                              "-z rtp,streams 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> rows;
  char line[1024];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    // Data rows have at least 11 words with a hex SSRC as the seventh; headers and separators fail
    // this check.
    if (w.size() < 11 || !w[6].starts_with("0x")) continue;
    std::string ssrc = w[6];
    // The SSRC is upper-cased to match `list` and its prefix is then put back as "0x": 0xabcd12
    // becomes 0xABCD12.
    for (char &c : ssrc) c = static_cast<char>(toupper(c));
    ssrc.replace(0, 2, "0x");
    // Packets and lost stand before the loss percentage; the payload name
    // ahead of them may have spaces ("DVI4 8k").
    const auto percent = std::find_if(w.begin() + 8, w.end(),
                                      [](const std::string &x) { return x.starts_with("("); });
    // Each row reads "SSRC packets lost", with " X" added when tshark marks a problem in the last
    // column.
    if (percent == w.end()) continue;
    rows.push_back(ssrc + " " + *(percent - 2) + " " + *(percent - 1) +
                   (w.back() == "X" ? " X" : ""));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Formats the streams of `list --json` as "SSRC packets lost", the same shape as TsharkStreams
// minus the problem mark, and sorts them so the order of streams does not matter.
std::vector<std::string> ListedStreams(const nlohmann::json &list) {
  std::vector<std::string> rows;
  for (const auto &s : list["streams"]) {
    rows.push_back(s["ssrc"].get<std::string>() + " " + std::to_string(s["packets"].get<int>()) +
                   " " + std::to_string(s["lost"].get<int>()));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

struct Made {
  const char *codec;
  int ptime;
};

class MadeCaptures : public RtpCommand, public testing::WithParamInterface<Made> {};

// Loss-free: the extracted audio is the plain decode of the payloads, and
// tshark finds the stream whole with no problem.
TEST_P(MadeCaptures, ExtractGivesThePlainDecode) {
  const Made m = GetParam();
  const fs::path pcap = dir_ / "made.pcap";
  // --sip adds call signalling, which gives the stream a call with a direction.
  const auto made = Run({"rtp", "make", Input().string(), pcap.string(), "-c", m.codec, "--ptime",
                         std::to_string(m.ptime), "--sip"});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  const auto list = Json({"rtp", "list", "--json", pcap.string()});
  ASSERT_EQ(list["streams"].size(), 1u);
  EXPECT_EQ(list["streams"][0]["lost"], 0);
  EXPECT_TRUE(list["streams"][0]["decodable"].get<bool>());
  EXPECT_EQ(list["streams"][0]["call"]["direction"], "caller");
  const auto extract = Run({"rtp", "extract", pcap.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(extract.exit_status, 0) << extract.err;
  const std::vector<int16_t> got = OnlyWav(dir_ / "out");
  const auto payloads = AudioPayloads(pcap);
  const zvoice::rtp::PayloadFormat format = zvoice::rtp::DecodeAsFormat(m.codec);
  // For codec type 3, which the comment below says is DVI4, only the length is checked: 3 s at
  // 8000 Hz is 24000 samples. Every other format must equal the raw decode of its joined payloads.
  if (format.codec_type != 3) {
    EXPECT_EQ(got, DecodeRaw(dir_, payloads, zvoice::CodecOfType(format.codec_type)->name));
  } else {
    EXPECT_EQ(got.size(), 24000u);  // DVI4: each packet on its own (see tools_rtp_test)
  }
  // Heuristic RTP detection stays off here because these captures carry SIP signalling.
  const auto tshark = TsharkStreams(pcap, false);
  if (!tshark.empty()) {
    EXPECT_EQ(tshark, ListedStreams(list));  // no " X": no problem reported
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MadeCaptures,
    testing::Values(Made{"PCMA", 20}, Made{"PCMU", 5}, Made{"PCMA", 25}, Made{"G726-16", 30},
                    Made{"G726-24", 5}, Made{"G726-32", 20}, Made{"G726-40", 25},
                    Made{"AAL2-G726-32", 20}, Made{"AAL2-G726-24", 60}, Made{"DVI4", 20}),
    [](const auto &info) {
      // gtest parameter names allow only letters, digits and underscores, so G726-16 with 30 ms
      // becomes G726_16_30.
      std::string name = std::string(info.param.codec) + "_" + std::to_string(info.param.ptime);
      for (char &c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

class Impaired : public RtpCommand, public testing::WithParamInterface<int> {};

// Losses, reordering and jitter from a seed: list counts as tshark does,
// extract puts the packets back in order and conceals exactly the losses.
TEST_P(Impaired, CountedAndConcealed) {
  const fs::path pcap = dir_ / "impaired.pcap";
  const std::string seed = std::to_string(GetParam());
  // Ten seconds of G726-32 with loss, reordering and jitter, all drawn from the seed, so each seed
  // gives a different pattern.
  ASSERT_EQ(Run({"rtp", "make", Input(10).string(), pcap.string(), "-c", "G726-32", "--loss", "5",
                 "--reorder", "5", "--jitter", "30", "--seed", seed})
                .exit_status,
            0);
  // With no call signalling in the capture, --decode-as maps port 5004 to G726-32 so the stream
  // counts as audio.
  const auto list = Json({"rtp", "list", "--json", pcap.string(), "--decode-as", "5004=G726-32"});
  ASSERT_EQ(list["streams"].size(), 1u);
  const auto &s = list["streams"][0];
  EXPECT_GT(s["lost"].get<int>(), 0);
  EXPECT_GT(s["reordered"].get<int>(), 0);
  EXPECT_EQ(s["late"], 0);
  const auto tshark = TsharkStreams(pcap, true);
  if (!tshark.empty()) {
    ASSERT_EQ(tshark.size(), 1u);
    // tshark may mark a lossy stream with " X", so the mark is cut off before the comparison.
    EXPECT_EQ(tshark[0].substr(0, tshark[0].find(" X")), ListedStreams(list)[0]);
  }
  const auto extract = Json({"rtp", "extract", "--json", pcap.string(), "--decode-as",
                             "5004=G726-32", "--out", (dir_ / "out").string()});
  ASSERT_EQ(extract["streams"].size(), 1u);
  // Each lost packet is concealed with one packet's length of 20 ms: 12 losses give 240 ms.
  EXPECT_DOUBLE_EQ(extract["streams"][0]["concealed_ms"].get<double>(),
                   20.0 * s["lost"].get<int>());
  EXPECT_EQ(extract["streams"][0]["reordered"], s["reordered"]);
  const auto got = OnlyWav(dir_ / "out");
  // The output holds every expected packet, received or concealed, at 160 samples each: 500
  // expected give 80000.
  EXPECT_EQ(got.size(), static_cast<size_t>(s["expected"].get<int>()) * 160);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Impaired, testing::Values(1, 2, 3));

// IPv6 endpoints are written in brackets. Only the caller sends, so its audio fills the left
// channel and the right channel stays silent.
TEST_F(RtpCommand, CallsAreStereoWithTheCallerOnTheLeft) {
  const fs::path a = dir_ / "a.pcap";
  ASSERT_EQ(Run({"rtp", "make", Input(2).string(), a.string(), "-c", "PCMU", "--sip", "--src",
                 "[2001:db8::1]:7000", "--dst", "[2001:db8::2]:7002"})
                .exit_status,
            0);
  const auto r = Run({"rtp", "extract", "--calls", a.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir_ / "out")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("call-1-"));
  const auto audio = ReadAudio(files[0]);
  EXPECT_EQ(audio.channels, 2);
  // 2 s at 8000 Hz is 16000 frames of two samples each.
  ASSERT_EQ(audio.samples.size(), 2u * 16000);
  const auto mono = DecodeRaw(dir_, AudioPayloads(a), "pcmu");
  // In interleaved frames the even indexes are the left channel, which must match the mono decode;
  // the odd indexes are the right channel and must all be zero.
  for (size_t i = 0; i < mono.size(); ++i) {
    ASSERT_EQ(audio.samples[2 * i], mono[i]) << i;
    ASSERT_EQ(audio.samples[2 * i + 1], 0) << i;
  }
}

TEST_F(RtpCommand, TruncatedCaptureKeepsTheAudioBeforeTheDamage) {
  const fs::path pcap = dir_ / "cut.pcap";
  ASSERT_EQ(Run({"rtp", "make", Input(2).string(), pcap.string(), "-c", "PCMA"}).exit_status, 0);
  // 2 s in 20 ms packets is 100 packets; cutting 50 bytes leaves the last one incomplete.
  fs::resize_file(pcap, fs::file_size(pcap) - 50);  // cut inside the last packet
  const auto r = Run({"rtp", "extract", pcap.string(), "--out", (dir_ / "out").string()});
  // The damage gives exit status 1 and a single error line naming packet 100, yet the 99 whole
  // packets are still written: 99 × 160 samples.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("packet 100"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(OnlyWav(dir_ / "out").size(), 99u * 160);
  // With "-" the capture is read from standard input, and errors name it that way instead of by a
  // path.
  const auto list = Run({"rtp", "list", "-"}, pcap.string());  // and from standard input
  EXPECT_EQ(list.exit_status, 1);
  EXPECT_NE(list.err.find("standard input: packet 100"), std::string::npos) << list.err;
  EXPECT_NE(list.out.find(" 99 "), std::string::npos) << list.out;
}

// Seventy captures, each on a port of its own, are extracted in one run under a limit of 64 open
// files, so their outputs cannot all be open at the same time.
TEST_F(RtpCommand, MoreStreamsThanOpenFilesAllowed) {
  std::vector<std::string> args = {"rtp", "extract", "--out", (dir_ / "out").string()};
  const fs::path input = Input(0.2);
  for (int i = 0; i < 70; ++i) {
    const fs::path pcap = dir_ / ("s" + std::to_string(i) + ".pcap");
    ASSERT_EQ(Run({"rtp", "make", input.string(), pcap.string(), "-c", "PCMA", "--seed",
                   std::to_string(i + 1), "--dst", "192.0.2.2:" + std::to_string(6000 + 2 * i)})
                  .exit_status,
              0);
    args.push_back(pcap.string());
  }
  // Run through sh instead of RunZvoice so that ulimit lowers the descriptor limit for this run
  // alone; exec puts the binary in the shell's place.
  std::string command = "ulimit -n 64 && exec '" ZVOICE_BINARY "'";
  for (const auto &a : args) command += " '" + a + "'";
  command += " >'" + (dir_ / "stdout").string() + "' 2>&1";
  ASSERT_EQ(std::system(("sh -c \"" + command + "\"").c_str()), 0)
      << zvoice_test::ReadBytes(dir_ / "stdout").data();
  size_t files = 0;
  for (const auto &e : fs::directory_iterator(dir_ / "out")) {
    ++files;
    // 0.2 s at 8000 Hz is 1600 samples per stream.
    EXPECT_EQ(ReadAudio(e.path()).samples.size(), 1600u) << e.path();
  }
  EXPECT_EQ(files, 70u);
}

// A regular file and a missing path are each refused with exit status 1. The file must be left
// unchanged, and the missing directory must not be created.
TEST_F(RtpCommand, AnOutputDirectoryThatCannotBeWrittenIsRefusedFirst) {
  const fs::path pcap = dir_ / "a.pcap";
  ASSERT_EQ(Run({"rtp", "make", Input(1).string(), pcap.string(), "-c", "PCMA"}).exit_status, 0);
  zvoice_test::WriteBytes(dir_ / "file", {1});
  for (const fs::path &out : {dir_ / "file", dir_ / "missing"}) {
    const auto r = Run({"rtp", "extract", pcap.string(), "--out", out.string()});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find(out.string() + ": not a directory"), std::string::npos) << r.err;
  }
  EXPECT_EQ(zvoice_test::ReadBytes(dir_ / "file"), std::vector<uint8_t>{1});
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// A capture written here: a SIP call whose Call-ID tries to leave the output
// directory, and RTP packets of which some are damaged.
fs::path HostileCapture(const fs::path &dir) {
  using zvoice::rtp::ParseEndpoint;
  const auto caller = *ParseEndpoint("10.0.0.1:5060");
  const auto callee = *ParseEndpoint("10.0.0.2:5060");
  const auto media = *ParseEndpoint("10.0.0.2:9000");
  const auto sender = *ParseEndpoint("10.0.0.1:9002");
  const fs::path path = dir / "hostile.pcap";
  zvoice::rtp::CaptureWriter writer(std::make_unique<zvoice::OutputTarget>(
      path.string(), std::span<const zvoice::FileIdentity>{}));
  // Wraps the bytes in UDP frames from `from` to `to` and writes each frame at `ms`, given to the
  // writer in microseconds.
  auto send = [&](int64_t ms, const auto &from, const auto &to, const std::string &bytes) {
    std::vector<uint8_t> b(bytes.begin(), bytes.end());
    for (const auto &frame : zvoice::rtp::UdpFrames(from, to, b, 1)) writer.Write(ms * 1000, frame);
  };
  const std::string sdp = "v=0\r\nc=IN IP4 10.0.0.2\r\nm=audio 9000 RTP/AVP 8\r\n";
  // The Call-ID holds "../" and a backslash, which would lead out of the output directory if used
  // unchanged in a file name.
  send(0, callee, caller,
       "SIP/2.0 200 OK\r\nCall-ID: ../../escape/..\\x\r\nFrom: <sip:a@x>\r\nTo: <sip:b@y>\r\n"
       "CSeq: 1 INVITE\r\nContent-Type: application/sdp\r\nContent-Length: " +
           std::to_string(sdp.size()) + "\r\n\r\n" + sdp);
  for (int i = 0; i < 50; ++i) {
    // A 12-byte RTP header: version 2, payload type 8, sequence i, timestamp i × 160 and SSRC
    // bytes 1 2 3 4.
    std::string rtp = {'\x80',
                       '\x08',
                       '\0',
                       static_cast<char>(i),
                       '\0',
                       '\0',
                       static_cast<char>(i * 160 >> 8),
                       static_cast<char>(i * 160),
                       1,
                       2,
                       3,
                       4};
    // 160 payload bytes, which is one 20 ms packet of A-law at 8000 Hz.
    rtp.append(160, '\xD5');
    if (i == 10) rtp[0] = '\x40';                       // version 1
    if (i == 20) rtp.resize(12);                        // no payload
    // The padding flag is set and the last byte claims 255 bytes of padding, more than the
    // 172-byte packet holds.
    if (i == 30) rtp[0] = '\xA0', rtp.back() = '\xFF';  // padding past the payload
    send(100 + 20 * i, sender, media, rtp);
  }
  writer.Finish();
  return path;
}

TEST_F(RtpCommand, HostileCapturesGiveSafeNamesAndCountDamage) {
  const fs::path pcap = HostileCapture(dir_);
  const auto list = Json({"rtp", "list", "--json", pcap.string()});
  ASSERT_EQ(list["streams"].size(), 1u);
  // The three damaged packets count as malformed and also leave gaps counted as lost: 50 sent, 47
  // counted as packets.
  EXPECT_EQ(list["streams"][0]["malformed"], 3);
  EXPECT_EQ(list["streams"][0]["packets"], 47);
  EXPECT_EQ(list["streams"][0]["lost"], 3);
  const auto r = Run({"rtp", "extract", pcap.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  size_t files = 0;
  // Walking the whole test directory would catch a file written outside out/ through the Call-ID;
  // exactly one WAV must exist, and it must sit directly in out/.
  for (const auto &e : fs::recursive_directory_iterator(dir_)) {
    if (e.path().extension() != ".wav") continue;
    ++files;
    EXPECT_EQ(e.path().parent_path(), dir_ / "out");
    EXPECT_EQ(e.path().filename().string().find(".."), std::string::npos);
  }
  EXPECT_EQ(files, 1u);
}

// Real traffic: ffmpeg's RTP muxer on the loopback interface.
class FfmpegTraffic : public RtpCommand,
                      public testing::WithParamInterface<std::pair<const char *, const char *>> {};

TEST_P(FfmpegTraffic, ExtractEqualsTheRawDecodeAndTsharkAgrees) {
  const auto [name, codec] = GetParam();
  const fs::path pcap = kTraffic / (std::string(name) + ".pcap");
  const fs::path sdp = kTraffic / (std::string(name) + ".sdp");
  // The SDP file gives the payload format, which these captures otherwise lack.
  const auto list = Json({"rtp", "list", "--json", "--sdp", sdp.string(), pcap.string()});
  ASSERT_EQ(list["streams"].size(), 1u);
  EXPECT_EQ(list["streams"][0]["lost"], 0);
  const auto r = Run(
      {"rtp", "extract", "--sdp", sdp.string(), pcap.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const auto got = OnlyWav(dir_ / "out");
  // A lower bound, so the equality below cannot pass with both sides empty.
  EXPECT_GE(got.size(), 15000u);
  EXPECT_EQ(got, DecodeRaw(dir_, AudioPayloads(pcap, {sdp.string()}), codec));
  const auto tshark = TsharkStreams(pcap, true);
  if (!tshark.empty()) {
    EXPECT_EQ(tshark, ListedStreams(list));
  }
}

// The second entry is the codec for the raw decode: ffmpeg's g726le is compared with G726-32, and
// its g726 with AAL2-G726-32.
INSTANTIATE_TEST_SUITE_P(Senders, FfmpegTraffic,
                         testing::Values(std::pair{"ffmpeg-pcm_alaw", "pcma"},
                                         std::pair{"ffmpeg-pcm_mulaw", "pcmu"},
                                         std::pair{"ffmpeg-g726le", "G726-32"},
                                         std::pair{"ffmpeg-g726", "AAL2-G726-32"}),
                         [](const auto &info) {
                           std::string name = info.param.first;
                           for (char &c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Real traffic: a SIPp call with PCMA and an RFC 4733 digit.
TEST_F(RtpCommand, SippCallIsFoundDecodedAndCountedAsTsharkDoes) {
  const fs::path pcap = kTraffic / "sipp-call.pcap";
  const auto list = Json({"rtp", "list", "--json", pcap.string()});
  // Stream 0 is the PCMA audio and stream 1 the telephone events.
  ASSERT_EQ(list["streams"].size(), 2u);
  const auto &audio = list["streams"][0];
  const auto &digits = list["streams"][1];
  EXPECT_EQ(audio["codec"], "PCMA");
  EXPECT_EQ(audio["call"]["direction"], "caller");
  EXPECT_EQ(digits["codec"], "telephone-event");
  EXPECT_FALSE(digits["decodable"].get<bool>());
  ASSERT_EQ(digits["events"].size(), 1u);
  EXPECT_EQ(digits["events"][0]["event"], "1");
  const auto tshark = TsharkStreams(pcap, false);
  if (!tshark.empty()) {
    ASSERT_EQ(tshark.size(), 2u);
    auto listed = ListedStreams(list);
    // Each tshark row, with any " X" removed, must be one of the listed streams; the listed rows
    // may hold more than tshark's.
    for (auto &row : tshark)
      EXPECT_NE(std::find(listed.begin(), listed.end(), row.substr(0, row.find(" X"))),
                listed.end())
          << row;
  }
  // --stream 1 selects the audio, which is also the index that AudioPayloads keeps.
  const auto r =
      Run({"rtp", "extract", "--stream", "1", pcap.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(OnlyWav(dir_ / "out"), DecodeRaw(dir_, AudioPayloads(pcap), "pcma"));
  // out/ is emptied so the --calls run is checked on its own.
  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  const auto calls =
      Run({"rtp", "extract", "--calls", pcap.string(), "--out", (dir_ / "out").string()});
  ASSERT_EQ(calls.exit_status, 0) << calls.err;
  EXPECT_NE(calls.out.find("stereo"), std::string::npos) << calls.out;
  // With --calls the telephone-event stream is reported as skipped instead of being mixed into the
  // stereo call.
  EXPECT_NE(calls.out.find("stream 2 skipped: telephone events"), std::string::npos) << calls.out;
}

}  // namespace
