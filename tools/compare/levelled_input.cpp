/*
 * Levels the input in two passes. The constructor drains the input into a temporary file while a
 * speech level meter measures it, rewinds the file and derives a gain. Read then serves samples
 * from that file scaled by the gain, or reads straight from the input when no level was asked for.
 */
#include "compare/levelled_input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/speech_level.h"
#include "common/cli_error.h"

namespace zvoice {

LevelledInput::LevelledInput(CodecInput &input, std::optional<double> level_dbov) : input_(input) {
  if (!level_dbov) return;
  spool_ = std::tmpfile();
  if (spool_ == nullptr) throw Failure("cannot create a temporary file to level the input");
  SpeechLevelMeter meter(kCodecRate);
  std::vector<int16_t> block(8192);
  while (const size_t got = input_.Read(block)) {
    const auto samples = std::span<const int16_t>(block).first(got);
    meter.Add(samples);
    if (std::fwrite(samples.data(), sizeof(int16_t), got, spool_) != got) {
      throw Failure("cannot write the temporary copy of the input");
    }
  }
  std::rewind(spool_);
  measured_dbov_ = meter.ActiveLevelDbov();
  // A NaN level leaves gain_ at 1.0, so Read returns the spooled samples unscaled. Example: asking
  // -26 dBov of an input at -32 dBov gives gain_db_ 6 and a gain of about 1.995.
  if (!std::isnan(*measured_dbov_)) {
    gain_db_ = *level_dbov - *measured_dbov_;
    gain_ = std::pow(10.0, gain_db_ / 20.0);
  }
}

LevelledInput::~LevelledInput() {
  if (spool_ != nullptr) std::fclose(spool_);
}

size_t LevelledInput::Read(std::span<int16_t> out) {
  if (spool_ == nullptr) return input_.Read(out);
  const size_t got = std::fread(out.data(), sizeof(int16_t), out.size(), spool_);
  if (got < out.size() && std::ferror(spool_)) {
    throw Failure("cannot read the temporary copy of the input");
  }
  // Unity gain skips the loop, so no sample is rounded or counted as clipped.
  if (gain_ == 1.0) return got;
  for (int16_t &sample : out.first(got)) {
    const double scaled = std::round(sample * gain_);
    // Counted before clamping: 20000 scaled by 2.0 gives 40000, which is counted once and stored
    // as 32767.
    if (scaled > INT16_MAX || scaled < INT16_MIN) ++clipped_;
    sample = static_cast<int16_t>(std::clamp(scaled, double{INT16_MIN}, double{INT16_MAX}));
  }
  return got;
}

}  // namespace zvoice
