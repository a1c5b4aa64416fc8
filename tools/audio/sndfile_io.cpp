#include "audio/sndfile_io.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/sample_convert.h"
#include "common/cli_error.h"
#include "streams/signal_cleanup.h"

namespace zvoice {
namespace {

// libsndfile's messages end with a full stop; zvoice's lines do not.
std::string Trimmed(std::string why) {
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  return why;
}

CliError ReadFailure(const std::string &name, const std::string &why) {
  return Failure("cannot read audio file '" + name + "': " + Trimmed(why));
}

// libsndfile's name of a format or encoding ("WAV (Microsoft)",
// "Signed 24 bit PCM").
std::string FormatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
    return "format 0x" + std::to_string(format);
  }
  return info.name;
}

// Formats that libsndfile reads front to back, so from a pipe as well. The
// others seek, and from a pipe fail or end early without a word.
bool ReadsFromPipe(int major) {
  switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_W64:
    case SF_FORMAT_OGG:
      return true;
    default:
      return false;
  }
}

CliError NeedsSeeking(const std::string &name, const std::string &format) {
  return Failure("cannot read '" + name + "': " + format +
                 " cannot be read from a pipe, as it needs seeking; give it as a file");
}

class SndfileSource final : public PcmSource {
 public:
  SndfileSource(SNDFILE *file, const SF_INFO &info, std::string name, bool regular)
      : file_(file), info_(info), name_(std::move(name)), regular_(regular) {
    // 16-bit PCM comes as it is; everything else through floats, rounded and
    // clipped here rather than cut off by libsndfile.
    exact_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  }
  ~SndfileSource() override { sf_close(file_); }

  PcmFormat format() const override { return {info_.samplerate, info_.channels}; }

  size_t Read(std::span<int16_t> out) override {
    const size_t channels = static_cast<size_t>(info_.channels);
    const auto frames = static_cast<sf_count_t>(out.size() / channels);
    sf_count_t got = 0;
    if (exact_) {
      got = sf_readf_short(file_, out.data(), frames);
    } else {
      floats_.resize(out.size() / channels * channels);
      got = sf_readf_float(file_, floats_.data(), frames);
      for (size_t i = 0; i < static_cast<size_t>(std::max<sf_count_t>(got, 0)) * channels; ++i) {
        out[i] = ClipToSample(floats_[i], clipped_);
      }
    }
    if (got > 0) {
      frames_read_ += static_cast<uint64_t>(got);
      return static_cast<size_t>(got) * channels;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
      throw ReadFailure(name_,
                        "after frame " + std::to_string(frames_read_) + ": " + sf_strerror(file_));
    }
    return 0;
  }

  std::string Describe() const override {
    return FormatName(info_.format & SF_FORMAT_TYPEMASK) + ", " +
           FormatName(info_.format & SF_FORMAT_SUBMASK) + ", " + std::to_string(info_.channels) +
           (info_.channels == 1 ? " channel, " : " channels, ") + std::to_string(info_.samplerate) +
           " Hz";
  }

  // From a pipe libsndfile takes a header's count on trust or makes one up
  // for "length unknown"; only a regular file's count is known to be real.
  std::optional<uint64_t> declared_frames() const override {
    if (!regular_ || info_.frames < 0 || info_.frames == SF_COUNT_MAX) return std::nullopt;
    return static_cast<uint64_t>(info_.frames);
  }

  uint64_t clipped() const override { return clipped_; }

 private:
  SNDFILE *file_;
  SF_INFO info_;
  std::string name_;
  bool regular_;
  bool exact_ = false;
  std::vector<float> floats_;
  uint64_t frames_read_ = 0;
  uint64_t clipped_ = 0;
};

class SndfileSink final : public PcmSink {
 public:
  SndfileSink(std::unique_ptr<OutputTarget> target, SNDFILE *file, int channels)
      : target_(std::move(target)), file_(file), channels_(channels) {}
  ~SndfileSink() override {
    if (file_ != nullptr) sf_close(file_);
  }

  void Write(std::span<const int16_t> samples) override {
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels_));
    errno = 0;
    if (sf_writef_short(file_, samples.data(), frames) != frames) Fail();
  }

  void Finish() override {
    errno = 0;
    const int error = sf_close(file_);
    file_ = nullptr;
    if (error != 0) Fail(sf_error_number(error));
    target_->Commit();
  }

 private:
  [[noreturn]] void Fail(const char *why = nullptr) {
    if (errno == EPIPE) EndByBrokenPipe();
    throw Failure("cannot write '" + target_->name() +
                  "': " + Trimmed(why != nullptr ? why : sf_strerror(file_)));
  }

  std::unique_ptr<OutputTarget> target_;
  SNDFILE *file_;
  int channels_;
};

}  // namespace

std::unique_ptr<PcmSource> OpenSndfileSource(ByteSource &bytes) {
  const bool regular = bytes.is_regular_file();
  if (!regular) {
    // libsndfile fails to open FLAC from a pipe with a message about sync.
    const std::span<const uint8_t> magic = bytes.Peek(4);
    if (std::string_view(reinterpret_cast<const char *>(magic.data()), magic.size()) == "fLaC") {
      throw NeedsSeeking(bytes.name(), "FLAC");
    }
  }
  SF_INFO info{};
  SNDFILE *file = sf_open_fd(bytes.DetachAsFd(), SFM_READ, &info, SF_TRUE);
  if (file == nullptr) {
    const std::string why = sf_strerror(nullptr);
    // Headerless input has no format to recognise: say how to describe it.
    const bool unknown = why.find("not recognised") != std::string::npos;
    throw ReadFailure(bytes.name(), unknown ? Trimmed(why) +
                                                  "; for a headerless payload give --raw -c CODEC, "
                                                  "for headerless PCM --pcm FORMAT"
                                            : why);
  }
  auto source = std::make_unique<SndfileSource>(file, info, bytes.name(), regular);
  if (info.samplerate <= 0 || info.channels <= 0) throw ReadFailure(bytes.name(), "no audio in it");
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (!regular && !ReadsFromPipe(major)) throw NeedsSeeking(bytes.name(), FormatName(major));
  return source;
}

std::unique_ptr<PcmSink> OpenSndfileSink(std::unique_ptr<OutputTarget> target, SndfileType type,
                                         PcmFormat format) {
  SF_INFO info{};
  info.samplerate = format.rate;
  info.channels = format.channels;
  const char *name = "";
  switch (type) {
    case SndfileType::kFlac:
      info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
      name = "FLAC";
      break;
    case SndfileType::kOgg:
      info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
      name = "Ogg Vorbis";
      break;
    case SndfileType::kAiff:
      info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
      name = "AIFF";
      break;
  }
  // libsndfile completes the AIFF header and libFLAC its stream info at the
  // end, by seeking back: on a pipe libsndfile refuses AIFF, and FLAC would
  // end in those bytes appended, which readers take for damage.
  const bool seekable = target->can_rewrite() || lseek(target->fd(), 0, SEEK_CUR) >= 0;
  if (!seekable && type != SndfileType::kOgg) {
    throw Failure("cannot write '" + target->name() + "': " + name +
                  " cannot be written to a pipe; write it to a file, or use Ogg, WAV or AU");
  }
  SNDFILE *file = sf_open_fd(target->fd(), SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) {
    throw Failure("cannot write '" + target->name() + "': " + Trimmed(sf_strerror(nullptr)));
  }
  return std::make_unique<SndfileSink>(std::move(target), file, format.channels);
}

}  // namespace zvoice
