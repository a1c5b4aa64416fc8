/*
 * Turns any PcmSource into 8000 Hz mono 16-bit samples, block by block. When the source is already
 * 8000 Hz mono, CodecInput passes reads straight to it. Otherwise its Resampler pulls 4096-frame
 * blocks from the source, mixes them to mono floats, feeds them through libsoxr's streaming
 * resampler when the rate differs, and clips the result back to 16 bits. A source failure is held
 * and rethrown only after every sample before it has been delivered, including the resampler's
 * flushed tail.
 */
#include "audio/codec_input.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "audio/sample_convert.h"
#include "common/cli_error.h"

namespace zvoice {
namespace {

// Frames per block read from the source, and also the most samples converted in one step.
constexpr size_t kBlockFrames = 4096;

}  // namespace

// Mixing to mono and, when the rate differs, libsoxr's streaming resampler.
// The output has the input's duration rounded to the nearest output sample:
// the resampler's flushed tail is cut there, or padded with silence.
struct CodecInput::Resampler {
  int channels = 1;
  int rate = kCodecRate;
  soxr_t soxr = nullptr;  // null when only the channels are mixed

  std::vector<int16_t> interleaved;
  std::vector<float> mono;  // the source's last block, mixed
  size_t mono_used = 0;
  std::vector<float> converted;
  bool source_ended = false;
  std::exception_ptr damage;  // the source's, thrown after the samples before it
  uint64_t in_frames = 0;
  uint64_t out_samples = 0;
  uint64_t clipped = 0;

  // `name` describes the input for messages.
  Resampler(const PcmFormat &format, const std::string &name)
      : channels(format.channels), rate(format.rate) {
    // Room for one block with every channel interleaved; the source's Read returns whole frames
    // into it.
    interleaved.resize(kBlockFrames * static_cast<size_t>(channels));
    mono.reserve(kBlockFrames);
    converted.resize(kBlockFrames);
    // The same rate with several channels needs only mixing, so soxr stays null.
    if (rate == kCodecRate) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr = soxr_create(rate, kCodecRate, 1, &error, &io, &quality, nullptr);
    if (error != nullptr) {
      throw Failure("cannot resample " + name + ": " + error);
    }
  }
  ~Resampler() {
    if (soxr != nullptr) soxr_delete(soxr);
  }
  Resampler(const Resampler &) = delete;
  Resampler &operator=(const Resampler &) = delete;

  void Refill(PcmSource &source) {
    mono.clear();
    mono_used = 0;
    size_t got = 0;
    // A CliError from the source is kept rather than thrown. got stays 0, so the source counts as
    // ended and the resampler's tail is flushed before Read rethrows the error.
    try {
      got = source.Read(interleaved);
    } catch (const CliError &) {
      damage = std::current_exception();
    }
    if (got == 0) {
      source_ended = true;
      return;
    }
    const size_t frames = got / static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) {
        // Each sample is put on the -1..1 float scale and the channels are averaged, so a stereo
        // frame of 16384 and 0 becomes 0.25.
        sum += static_cast<float>(
                   interleaved[f * static_cast<size_t>(channels) + static_cast<size_t>(c)]) /
               32768.0f;
      }
      mono.push_back(sum / static_cast<float>(channels));
    }
    in_frames += frames;
  }

  // Converts into `converted`, at most `want` samples; 0 at the end.
  size_t Convert(PcmSource &source, size_t want) {
    // Refills only when the current block is used up, so one call may return fewer than `want`
    // samples.
    if (mono_used == mono.size() && !source_ended) Refill(source);
    float *out = converted.data();
    if (soxr == nullptr) {
      const size_t count = std::min(want, mono.size() - mono_used);
      std::copy_n(mono.begin() + static_cast<ptrdiff_t>(mono_used), count, out);
      mono_used += count;
      return count;
    }
    if (!source_ended) {
      size_t consumed = 0;
      size_t produced = 0;
      const soxr_error_t error = soxr_process(
          soxr, mono.data() + mono_used, mono.size() - mono_used, &consumed, out, want, &produced);
      if (error != nullptr) throw Failure(std::string("resampling failed: ") + error);
      mono_used += consumed;
      return produced;
    }
    const uint64_t length = Length();
    // Caps the flush at what is left of Length(), so the tail is cut at the input's duration: with
    // 800 due and 790 already given, at most 10 remain.
    want = static_cast<size_t>(std::min<uint64_t>(want, length - std::min(length, out_samples)));
    if (want == 0) return 0;
    size_t produced = 0;
    const soxr_error_t error = soxr_process(soxr, nullptr, 0, nullptr, out, want, &produced);
    if (error != nullptr) throw Failure(std::string("resampling failed: ") + error);
    if (produced == 0) {
      std::fill_n(out, want, 0.0f);  // the tail is shorter than the duration
      produced = want;
    }
    return produced;
  }

  size_t Read(PcmSource &source, std::span<int16_t> out) {
    size_t done = 0;
    while (done < out.size()) {
      // Each step is limited to the size of `converted`, 4096 samples.
      const size_t count = Convert(source, std::min(out.size() - done, converted.size()));
      if (count == 0 && source_ended) break;  // before that, the resampler may still be filling
      for (size_t i = 0; i < count; ++i) out[done + i] = ClipToSample(converted[i], clipped);
      done += count;
      out_samples += count;
    }
    // The held error is thrown only on a call that delivers nothing, so this call's samples are
    // returned first and the next call throws. std::exchange clears the error, so it is thrown
    // once.
    if (done == 0 && damage) std::rethrow_exception(std::exchange(damage, nullptr));
    return done;
  }

  uint64_t Length() const {
    // The input's duration rounded to 8000 Hz samples: 4801 frames at 48000 Hz give 800.17, so
    // 800.
    return static_cast<uint64_t>(std::llround(static_cast<double>(in_frames) * kCodecRate / rate));
  }
};

CodecInput::CodecInput(std::unique_ptr<PcmSource> source) : source_(std::move(source)) {
  const PcmFormat format = source_->format();
  // A non-positive rate or channel count is rejected here, before the Resampler divides by either.
  if (format.rate <= 0 || format.channels <= 0) {
    throw Failure("no audio in " + source_->Describe());
  }
  // When neither conversion is needed, no Resampler exists and Read goes straight to the source.
  if (format.rate != kCodecRate || format.channels != 1) {
    resampler_ = std::make_unique<Resampler>(format, source_->Describe());
  }
}

CodecInput::~CodecInput() = default;

size_t CodecInput::Read(std::span<int16_t> out) {
  // An empty span returns 0 at once, because a source's Read needs room for at least one frame.
  if (out.empty()) return 0;
  const size_t count = resampler_ ? resampler_->Read(*source_, out) : source_->Read(out);
  samples_ += count;
  return count;
}

std::string CodecInput::ConversionNote() const {
  const PcmFormat format = source_->format();
  std::string note;
  if (format.channels > 1) note = "mixed " + std::to_string(format.channels) + " channels to mono";
  if (format.rate != kCodecRate) {
    note += (note.empty() ? "" : ", ") + std::string("resampled ") + std::to_string(format.rate) +
            " Hz to " + std::to_string(kCodecRate) + " Hz";
  }
  return note;
}

uint64_t CodecInput::clipped() const {
  // Adds the source's clipping of wide samples to the clipping of converted samples.
  return source_->clipped() + (resampler_ ? resampler_->clipped : 0);
}

}  // namespace zvoice
