// zvoice as a Unix tool: '-' for standard input and output, output that
// appears while input still arrives, output types from names and -t,
// outputs that never destroy a device, FIFO or link, the refusal of an
// output that is an input, death by signal without leftovers, and the codec
// containers telephony engineers use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zvoice_runner.h"

namespace {

namespace fs = std::filesystem;
using zvoice_test::ReadAudio;
using zvoice_test::ReadBytes;
using zvoice_test::RunResult;
using zvoice_test::RunZvoice;
using zvoice_test::SpawnZvoice;
using zvoice_test::WriteAudio;
using zvoice_test::WriteBytes;
using zvoice_test::WriteWav8k;

std::vector<int16_t> Tone(size_t n, double amplitude = 8000) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    pcm[i] =
        static_cast<int16_t>(amplitude * std::sin(2 * kPi * 440 * static_cast<double>(i) / 8000));
  }
  return pcm;
}

uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Be32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The "fmt " chunk's format tag of a WAV file, or 0.
int WavFormatTag(const std::vector<uint8_t> &wav) {
  for (size_t at = 12; at + 10 <= wav.size();) {
    const uint32_t size = Le32(wav, at + 4);
    if (std::equal(wav.begin() + static_cast<std::ptrdiff_t>(at),
                   wav.begin() + static_cast<std::ptrdiff_t>(at) + 4, "fmt ")) {
      return Le16(wav, at + 8);
    }
    at += 8 + size + (size & 1);
  }
  return 0;
}

std::set<std::string> HiddenFiles(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.insert(name);
  }
  return names;
}

class ZvoiceIo : public zvoice_test::ZvoiceTest {};

// Each codec goes into the containers that hold it, by the output's
// extension, and decodes from them to what its .zvf decodes to.
struct ContainerCase {
  const char *codec;
  const char *file;
  int wav_tag;           // 0: not a WAV
  uint32_t au_encoding;  // 0: not an AU
};

class Containers : public ZvoiceIo, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(Containers, EncodeByExtensionDecodeByContent) {
  const ContainerCase &c = GetParam();
  const std::vector<int16_t> pcm = Tone(4000);
  WriteWav8k(Path("in.wav"), pcm);
  const RunResult enc = Run({"encode", "-c", c.codec, Path("in.wav"), Path(c.file)});
  ASSERT_EQ(enc.exit_status, 0) << enc.err;
  const std::vector<uint8_t> bytes = ReadBytes(Path(c.file));
  if (c.wav_tag != 0) {
    EXPECT_EQ(WavFormatTag(bytes), c.wav_tag);
  }
  if (c.au_encoding != 0) {
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(Be32(bytes, 0), 0x2e736e64u);  // ".snd"
    EXPECT_EQ(Be32(bytes, 12), c.au_encoding);
  }
  ASSERT_EQ(
      Run({"encode", "-c", c.codec, "--frame-ms", "60", Path("in.wav"), Path("s.zvf")}).exit_status,
      0);
  ASSERT_EQ(Run({"decode", Path(c.file), Path("from_container.wav")}).exit_status, 0);
  ASSERT_EQ(Run({"decode", Path("s.zvf"), Path("from_zvf.wav")}).exit_status, 0);
  const auto from_container = ReadAudio(Path("from_container.wav"));
  EXPECT_EQ(from_container.rate, 8000);
  const auto from_zvf = ReadAudio(Path("from_zvf.wav")).samples;
  if (c.wav_tag == 0x11) {
    // IMA ADPCM WAV blocks of 505 samples restart the coder where .zvf
    // frames of 481 do not: the same length, and the first frame the same.
    ASSERT_EQ(from_container.samples.size(), from_zvf.size());
    EXPECT_TRUE(
        std::equal(from_zvf.begin(), from_zvf.begin() + 481, from_container.samples.begin()));
  } else {
    EXPECT_EQ(from_container.samples, from_zvf);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, Containers,
                         ::testing::Values(ContainerCase{"pcma", "a.wav", 6, 0},
                                           ContainerCase{"ulaw", "u.wav", 7, 0},
                                           ContainerCase{"ima", "ima.wav", 0x11, 0},
                                           ContainerCase{"G726-32", "g.wav", 0x45, 0},
                                           ContainerCase{"aal2-g726-40", "g40.wav", 0x45, 0},
                                           ContainerCase{"g711a", "a.au", 0, 27},
                                           ContainerCase{"mulaw", "u.snd", 0, 1},
                                           ContainerCase{"g726-24", "g24.au", 0, 25},
                                           ContainerCase{"g726-32-msb", "g32.au", 0, 23},
                                           ContainerCase{"g726-40", "g40.au", 0, 26}),
                         [](const auto &info) {
                           std::string name = std::string(info.param.codec) + "_" + info.param.file;
                           for (char &ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// '-' is standard input and output; headerless PCM is read with --pcm.
TEST_F(ZvoiceIo, PipesAndHeaderlessPcm) {
  const std::vector<int16_t> pcm = Tone(1000);
  std::vector<uint8_t> s16be;
  for (const int16_t s : pcm) {
    s16be.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    s16be.push_back(static_cast<uint8_t>(s));
  }
  WriteBytes(Path("in.s16be"), s16be);
  const RunResult enc =
      Run({"encode", "-c", "pcmu", "--pcm", "s16be", "-t", "wav", "-", "-"}, Path("in.s16be"));
  ASSERT_EQ(enc.exit_status, 0) << enc.err;
  WriteBytes(Path("piped.wav"), std::vector<uint8_t>(enc.out.begin(), enc.out.end()));
  // Written to a pipe, the header cannot be completed: sizes say "unknown".
  const auto header = ReadBytes(Path("piped.wav"));
  EXPECT_EQ(Le32(header, 4), 0xFFFFFFFFu);
  const RunResult dec = Run({"decode", "-", "-t", "raw", "-"}, Path("piped.wav"));
  ASSERT_EQ(dec.exit_status, 0) << dec.err;
  ASSERT_EQ(dec.out.size(), 2 * pcm.size());
  WriteWav8k(Path("ref.wav"), pcm);
  ASSERT_EQ(Run({"encode", "-c", "pcmu", Path("ref.wav"), Path("ref.ulaw")}).exit_status, 0);
  ASSERT_EQ(Run({"decode", "--raw", "-c", "pcmu", Path("ref.ulaw"), Path("ref.s16")}).exit_status,
            0);
  const auto expected = ReadBytes(Path("ref.s16"));
  EXPECT_EQ(std::vector<uint8_t>(dec.out.begin(), dec.out.end()), expected);
}

// Decoded audio of the first frames leaves zvoice before its input ends.
TEST_F(ZvoiceIo, OutputAppearsWhileInputArrives) {
  int to_zvoice[2], from_zvoice[2];
  ASSERT_EQ(pipe2(to_zvoice, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(from_zvoice, O_CLOEXEC), 0);
  const pid_t pid = SpawnZvoice({"decode", "--raw", "-c", "g711a", "-", "-t", "raw", "-"},
                                to_zvoice[0], from_zvoice[1], -1);
  close(to_zvoice[0]);
  close(from_zvoice[1]);
  const std::vector<uint8_t> two_seconds(16000, 0xD5);
  ASSERT_EQ(write(to_zvoice[1], two_seconds.data(), two_seconds.size()),
            static_cast<ssize_t>(two_seconds.size()));
  pollfd ready{from_zvoice[0], POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 10000), 1) << "no output while the input is still open";
  close(to_zvoice[1]);
  std::vector<uint8_t> out(64 * 1024);
  size_t total = 0;
  for (ssize_t got; (got = read(from_zvoice[0], out.data(), out.size())) > 0;) {
    total += static_cast<size_t>(got);
  }
  close(from_zvoice[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(total, 2 * two_seconds.size());
}

// A reader that closes the pipe early ends zvoice quietly.
TEST_F(ZvoiceIo, ClosedPipeEndsQuietly) {
  WriteBytes(Path("long.alaw"), std::vector<uint8_t>(400000, 0xD5));
  int from_zvoice[2];
  ASSERT_EQ(pipe2(from_zvoice, O_CLOEXEC), 0);
  const int err = open(Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid =
      SpawnZvoice({"decode", "--raw", "-c", "g711a", Path("long.alaw"), "-t", "wav", "-"}, -1,
                  from_zvoice[1], err);
  close(from_zvoice[1]);
  close(err);
  std::vector<uint8_t> head(100);
  for (size_t got = 0; got < head.size();) {  // the header comes in a write of its own
    const ssize_t n = read(from_zvoice[0], head.data() + got, head.size() - got);
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  close(from_zvoice[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
              (WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE));
  EXPECT_EQ(ReadBytes(Path("err.txt")), std::vector<uint8_t>{});
}

// A signal during an encode removes the temporary file and kills zvoice by
// that signal, for shells and make to see.
TEST_F(ZvoiceIo, SignalLeavesNothingBehind) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    const std::string fifo = Path("input.fifo");
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t pid =
        SpawnZvoice({"encode", "-c", "g711a", "--pcm", "s16le", fifo, Path("out.wav")}, -1, -1, -1);
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::vector<uint8_t> audio(64000, 0);
    ASSERT_EQ(write(writer, audio.data(), audio.size()), static_cast<ssize_t>(audio.size()));
    // Until the temporary file exists, zvoice has not reached its writes.
    for (int i = 0; i < 500 && HiddenFiles(dir_).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(HiddenFiles(dir_).empty());
    kill(pid, signal_number);
    int status = 0;
    waitpid(pid, &status, 0);
    close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    EXPECT_EQ(HiddenFiles(dir_), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(Path("out.wav")));
  }
}

// Outputs that are not regular files are written in place and stay what
// they were; a link is followed and stays a link. The null device is one of
// our own (tests run as root and must not touch the machine's).
TEST_F(ZvoiceIo, DevicesFifosAndLinksStayWhatTheyWere) {
  WriteWav8k(Path("in.wav"), Tone(800));
  // A symbolic link to a file, and a dangling one.
  WriteBytes(Path("target.alaw"), {1, 2, 3});
  fs::create_symlink("target.alaw", Path("link.alaw"));
  fs::create_symlink("created.alaw", Path("dangling.alaw"));
  for (const char *link : {"link.alaw", "dangling.alaw"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(Run({"encode", "-c", "g711a", Path("in.wav"), Path(link)}).exit_status, 0);
    EXPECT_TRUE(fs::is_symlink(Path(link)));
    EXPECT_EQ(fs::file_size(fs::canonical(Path(link))), 800u);
  }
  EXPECT_TRUE(fs::exists(Path("created.alaw")));

  // A FIFO with a reader.
  const std::string fifo = Path("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] { received = ReadBytes(fifo); });
  const RunResult to_fifo = Run({"encode", "-c", "g711a", "-t", "raw", Path("in.wav"), fifo});
  reader.join();
  EXPECT_EQ(to_fifo.exit_status, 0) << to_fifo.err;
  EXPECT_EQ(received.size(), 800u);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A character device like the null device.
  const std::string null_device = Path("null");
  if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod of a character device refused here (" << strerror(errno)
                 << "); the device case is not tested";
  }
  const int probe = open(null_device.c_str(), O_WRONLY);
  if (probe < 0) GTEST_SKIP() << "opening our own device node is refused: " << strerror(errno);
  close(probe);
  const RunResult to_device =
      Run({"encode", "-c", "g711a", "-t", "wav", Path("in.wav"), null_device});
  EXPECT_EQ(to_device.exit_status, 0) << to_device.err;
  struct stat st {};
  ASSERT_EQ(stat(null_device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

// An output that is the input, through any path, is refused before anything
// is read or written; the input stays as it was.
TEST_F(ZvoiceIo, OutputThatIsAnInputIsRefused) {
  WriteWav8k(Path("same.wav"), Tone(800));
  const auto before = ReadBytes(Path("same.wav"));
  fs::create_symlink("same.wav", Path("alias.wav"));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"encode", "-c", "g711a", Path("same.wav"), Path("same.wav")},
        std::vector<std::string>{"convert", Path("same.wav"), Path("alias.wav")},
        std::vector<std::string>{"decode", Path("alias.wav"), Path("./same.wav")}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadBytes(Path("same.wav")), before);
    EXPECT_TRUE(fs::is_symlink(Path("alias.wav")));
  }
}

// The format written is the one the name or -t says, or nothing is written.
TEST_F(ZvoiceIo, OutputTypeFollowsTheName) {
  WriteWav8k(Path("in.wav"), Tone(800));
  ASSERT_EQ(Run({"encode", "-c", "g711a", Path("in.wav"), Path("s.zvf")}).exit_status, 0);
  struct Case {
    std::vector<std::string> args;
    const char *says;
  };
  const Case refused[] = {
      {{"encode", "-c", "g711a", Path("in.wav"), Path("out.flac")}, "out.flac"},
      {{"encode", "-c", "g711a", Path("in.wav"), Path("out.mystery")}, "-t"},
      {{"encode", "-c", "g711a", Path("in.wav"), "-"}, "-t"},
      {{"encode", "-c", "g711a", "-t", "raw", Path("in.wav"), Path("out.wav")}, "out.wav"},
      {{"encode", "-c", "g726-16", Path("in.wav"), Path("out.au")}, "wav"},
      {{"encode", "-c", "adpcm", Path("in.wav"), Path("out.wav")}, "zvf"},
      {{"decode", Path("s.zvf"), Path("out.zvf")}, "out.zvf"},
  };
  for (const Case &c : refused) {
    std::string line;
    for (const std::string &a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  for (const char *name : {"out.flac", "out.mystery", "out.wav", "out.au", "out.zvf"}) {
    EXPECT_FALSE(fs::exists(Path(name))) << name;
  }
  // What libsndfile writes, it writes as the name says.
  for (const char *name : {"d.flac", "d.aiff", "d.ogg"}) {
    const RunResult r = Run({"decode", Path("s.zvf"), Path(name)});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(ReadAudio(Path(name)).rate, 8000) << name;
  }
}

// --raw given a file with a container header names the container instead of
// decoding the header as audio.
TEST_F(ZvoiceIo, RawRefusesAContainer) {
  WriteWav8k(Path("in.wav"), Tone(800));
  ASSERT_EQ(Run({"encode", "-c", "g711a", Path("in.wav"), Path("a.wav")}).exit_status, 0);
  ASSERT_EQ(Run({"encode", "-c", "g711a", Path("in.wav"), Path("a.au")}).exit_status, 0);
  for (const char *file : {"a.wav", "a.au"}) {
    const RunResult r = Run({"decode", "--raw", "-c", "g711a", Path(file), Path("out.wav")});
    EXPECT_EQ(r.exit_status, 1) << file;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(file).ends_with(".wav") ? "WAV" : "AU"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
  }
}

// A stereo A-law WAV, as call recorders write, decodes channel by channel.
TEST_F(ZvoiceIo, StereoAlawDecodesBothChannels) {
  std::vector<float> stereo;
  for (int i = 0; i < 1600; ++i) {
    stereo.push_back(0.5f * static_cast<float>(std::sin(i * 0.3)));
    stereo.push_back(-0.25f);
  }
  WriteAudio(Path("call.wav"), SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 2, stereo);
  const RunResult r = Run({"decode", Path("call.wav"), Path("out.wav")});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const auto out = ReadAudio(Path("out.wav"));
  EXPECT_EQ(out.channels, 2);
  ASSERT_EQ(out.samples.size(), 3200u);
  for (size_t i = 1; i < out.samples.size(); i += 2) EXPECT_NEAR(out.samples[i], -8192, 300);
}

// Resampling that pushes samples past full scale says how many it clipped.
TEST_F(ZvoiceIo, ClippingIsReported) {
  std::vector<float> square;
  for (int i = 0; i < 48000; ++i) square.push_back((i / 60) % 2 ? 1.0f : -1.0f);
  WriteAudio(Path("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, square);
  const RunResult r = Run({"convert", Path("loud.wav"), Path("out.wav")});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("clipped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("of 8000 samples"), std::string::npos) << r.err;
}

}  // namespace
