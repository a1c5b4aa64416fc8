// zvoice compare: codes one input with every codec type and prints a table
// of bit rates, frame sizes, quality and speed; like a built-in benchmark,
// it checks each round trip on the way. The input streams through all
// twelve coders block by block, so memory does not grow with its length.
#include <sys/mman.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "analysis/signal_quality.h"
#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "command_options.h"
#include "commands.h"
#include "common/cli_error.h"
#include "containers/open_input.h"
#include "embedded_clip.h"
#include "pipeline.h"

namespace zvoice {
namespace {

// Each codec's timings repeat their first blocks until this much time has
// gone by, so that a short clip still gives a steady figure.
constexpr double kMinTimingSeconds = 0.05;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timing {
  double seconds = 0.0;
  uint64_t samples = 0;
  bool steady() const { return seconds >= kMinTimingSeconds; }
  double TimesRealTime() const {
    return seconds > 0.0 ? static_cast<double>(samples) / kCodecRate / seconds : 0.0;
  }
};

// One codec's round trip over the input as it arrives.
class Trial {
 public:
  Trial(const Codec &codec, int frame_samples, std::unique_ptr<PcmSink> out)
      : codec_(codec),
        frame_samples_(static_cast<size_t>(frame_samples)),
        encoder_(codec),
        decoder_(codec),
        out_(std::move(out)) {}

  const Codec &codec() const { return codec_; }
  size_t frame_bytes() const { return frame_bytes_; }
  const Timing &encode_timing() const { return encode_; }
  const Timing &decode_timing() const { return decode_; }
  SignalQuality quality() const { return meter_.Result(); }
  // Why the round trip failed; empty when it did not.
  const std::string &failure() const { return failure_; }

  void Feed(std::span<const int16_t> input) {
    if (!failure_.empty()) return;
    pending_.insert(pending_.end(), input.begin(), input.end());
    const size_t whole = pending_.size() / frame_samples_ * frame_samples_;
    Checked([&] { Code(std::span<const int16_t>(pending_).first(whole), whole); });
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  }

  // Codes what is left, padded to a whole frame with silence, and trims the
  // padding from the decoded audio.
  void Finish() {
    if (failure_.empty() && !pending_.empty()) {
      const size_t real = pending_.size();
      pending_.resize(frame_samples_, 0);
      Checked([&] { Code(pending_, real); });
      pending_.clear();
    }
    if (out_ && failure_.empty()) out_->Finish();
  }

 private:
  template <typename Work>
  void Checked(const Work &work) {
    try {
      work();
    } catch (const CliError &e) {
      failure_ = e.what();
    }
  }

  // Codes and decodes `input` (whole frames) and compares the first `keep`
  // decoded samples with it.
  void Code(std::span<const int16_t> input, size_t keep) {
    if (input.empty()) return;
    stream_.clear();
    const FrameEncoder encoder_before = encoder_;
    TimeRepeated(encode_, input.size(), [&](bool real) {
      FrameEncoder copy = encoder_before;
      FrameEncoder &encoder = real ? encoder_ : copy;
      for (size_t at = 0; at < input.size(); at += frame_samples_) {
        const auto frame = encoder.Encode(input.subspan(at, frame_samples_));
        if (real) stream_.insert(stream_.end(), frame.begin(), frame.end());
      }
    });
    frame_bytes_ = stream_.size() / (input.size() / frame_samples_);
    decoded_.clear();
    const FrameDecoder decoder_before = decoder_;
    TimeRepeated(decode_, input.size(), [&](bool real) {
      FrameDecoder copy = decoder_before;
      FrameDecoder &decoder = real ? decoder_ : copy;
      for (size_t at = 0; at < stream_.size(); at += frame_bytes_) {
        const ZT_VOICE_RESULT result = decoder.Decode(std::span(stream_).subspan(at));
        if (result != ZT_SUCCESS || decoder.samples().size() != frame_samples_) {
          throw Failure("round trip failed at frame " + std::to_string(at / frame_bytes_) +
                        " of a block");
        }
        if (real)
          decoded_.insert(decoded_.end(), decoder.samples().begin(), decoder.samples().end());
      }
    });
    const auto kept = std::span<const int16_t>(decoded_).first(keep);
    meter_.Add(input.first(keep), kept);
    if (out_) out_->Write(kept);
  }

  // Runs `pass` once for real, then again on copies of the coder state
  // until the timing is steady.
  template <typename Pass>
  static void TimeRepeated(Timing &timing, size_t samples, const Pass &pass) {
    bool real = true;
    do {
      const Clock::time_point start = Clock::now();
      pass(real);
      timing.seconds += SecondsSince(start);
      timing.samples += samples;
      real = false;
    } while (!timing.steady());
  }

  const Codec &codec_;
  size_t frame_samples_;
  FrameEncoder encoder_;
  FrameDecoder decoder_;
  std::unique_ptr<PcmSink> out_;
  std::vector<int16_t> pending_;
  std::vector<uint8_t> stream_;
  std::vector<int16_t> decoded_;
  size_t frame_bytes_ = 0;
  Timing encode_;
  Timing decode_;
  QualityMeter meter_;
  std::string failure_;
};

// "37.6", or "inf" for a perfect match and "-" for no figure.
std::string Decibels(double db) {
  if (std::isnan(db)) return "-";
  if (std::isinf(db)) return "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", db);
  return text;
}

// The built-in clip as a file to read: an anonymous in-memory file.
std::unique_ptr<ByteSource> OpenBuiltInClip() {
  const std::span<const unsigned char> clip = EmbeddedClipWav();
  const int fd = memfd_create("speech_clip.wav", MFD_CLOEXEC);
  if (fd < 0 || write(fd, clip.data(), clip.size()) != static_cast<ssize_t>(clip.size())) {
    throw Failure("cannot load the built-in speech clip");
  }
  auto bytes = std::make_unique<ByteSource>("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  return bytes;
}

struct CompareOptions {
  std::string input;
  int frame_ms = 20;
  std::string out_dir;
  PcmOptions pcm;
};

std::unique_ptr<PcmSink> OpenWavOut(const std::string &dir, const std::string &name,
                                    const ByteSource &input) {
  if (dir.empty()) return nullptr;
  const std::string path = (std::filesystem::path(dir) / (name + ".wav")).string();
  return OpenPcmSink(OpenOutput(path, input), OutputType::kWav, PcmFormat{kCodecRate, 1});
}

void RunCompare(const CompareOptions &options) {
  if (options.frame_ms % 10 != 0) {
    // Frame sizes that every codec type decodes: whole 10 ms blocks.
    throw UsageError("--frame-ms " + std::to_string(options.frame_ms) +
                     " does not suit every codec; use 10, 20, ... 60");
  }
  const bool from_file = !options.input.empty();
  const std::unique_ptr<ByteSource> bytes =
      from_file ? std::make_unique<ByteSource>(options.input) : OpenBuiltInClip();
  const std::string label = from_file ? bytes->name() : "built-in speech clip";
  if (!options.out_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.out_dir, error);
    if (error) throw Failure("cannot create '" + options.out_dir + "': " + error.message());
  }
  std::unique_ptr<PcmSink> input_out = OpenWavOut(options.out_dir, "input", *bytes);
  std::vector<Trial> trials;
  trials.reserve(AllCodecs().size());
  for (const Codec &codec : AllCodecs()) {
    trials.emplace_back(codec, FrameSamplesForMs(codec, options.frame_ms),
                        OpenWavOut(options.out_dir, codec.name, *bytes));
  }
  CodecInput input(OpenInput(*bytes, options.pcm.ToInputOptions()));
  NoteConversion(input, label);

  std::vector<int16_t> block(kBlockSamples);
  while (const size_t got = input.Read(block)) {
    const auto samples = std::span<const int16_t>(block).first(got);
    if (input_out) input_out->Write(samples);
    for (Trial &trial : trials) trial.Feed(samples);
  }
  if (input.samples() == 0) throw Failure(label + ": no samples to compare");
  for (Trial &trial : trials) trial.Finish();
  if (input_out) input_out->Finish();
  WarnClipping(input.clipped(), input.samples(), label);

  const double seconds = static_cast<double>(input.samples()) / kCodecRate;
  std::printf("%s: %.2f s, 8000 Hz mono, %d ms frames\n\n", label.c_str(), seconds,
              options.frame_ms);
  std::printf("%4s  %-12s %8s %8s %7s %7s %6s %7s %8s %8s\n", "type", "codec", "payload", "+frame",
              "bytes/", "frame", "SNR", "segSNR", "encode", "decode");
  std::printf("%4s  %-12s %8s %8s %7s %7s %6s %7s %8s %8s\n", "", "", "kbit/s", "headers", "frame",
              "ms", "dB", "dB", "x real", "x real");
  int failed = 0;
  for (const Trial &t : trials) {
    const Codec &codec = t.codec();
    if (!t.failure().empty()) {
      std::printf("%4d  %-12s failed: %s\n", codec.type, codec.name, t.failure().c_str());
      ++failed;
      continue;
    }
    const double duration_ms = FrameSamplesForMs(codec, options.frame_ms) * 1000.0 / kCodecRate;
    const SignalQuality q = t.quality();
    std::printf("%4d  %-12s %8.1f %8.1f %7zu %7.3f %6s %7s %7.0fx %7.0fx\n", codec.type, codec.name,
                static_cast<double>(t.frame_bytes() - 4) * 8.0 / duration_ms,
                static_cast<double>(t.frame_bytes()) * 8.0 / duration_ms, t.frame_bytes(),
                duration_ms, Decibels(q.snr_db).c_str(), Decibels(q.segmental_snr_db).c_str(),
                t.encode_timing().TimesRealTime(), t.decode_timing().TimesRealTime());
  }
  std::printf(
      "\n+frame headers: the bit rate with the library's 4-byte frame headers. SNR and\n"
      "segSNR (20 ms segments above -50 dBFS) compare the decoded audio with the\n"
      "input; speeds are audio duration over coding time, one thread.\n");
  if (failed > 0) {
    throw Failure(std::to_string(failed) + " of " + std::to_string(trials.size()) +
                  " codec types failed");
  }
}

}  // namespace

void AddCompareCommand(CLI::App &app) {
  auto options = std::make_shared<CompareOptions>();
  CLI::App *command =
      app.add_subcommand("compare",
                         "[INPUT] [--frame-ms MS] [--out DIR]: code INPUT (default: a built-in\n"
                         "speech clip) with every codec; bit rates, SNR and speed");
  command->footer(
      "Encodes and decodes INPUT with each of the twelve codec types and prints one\n"
      "row per type: payload bit rate and bit rate with the 4-byte frame headers,\n"
      "bytes per frame, frame duration, SNR and segmental SNR of the decoded audio\n"
      "against the input (after its conversion to 8000 Hz mono), and encode and\n"
      "decode speed as multiples of real time. Without INPUT it codes a built-in\n"
      "clip of speech. Exits with 1 when a codec type fails its round trip.");
  command->add_option("--frame-ms", options->frame_ms, "frame duration: 10, 20 (default) ... 60")
      ->check(CLI::Range(10, 60))
      ->type_name("MS");
  command
      ->add_option("--out", options->out_dir,
                   "also write DIR/input.wav and one decoded WAV per codec, named after it "
                   "(DIR/g726-32.wav, ...), for listening")
      ->type_name("DIR");
  AddPcmOptions(*command, options->pcm);
  command->add_option("INPUT", options->input, "audio to code, or '-' (default: built-in clip)");
  command->callback([options] { RunCompare(*options); });
}

}  // namespace zvoice
