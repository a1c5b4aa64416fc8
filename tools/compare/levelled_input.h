// The input to compare, at 8000 Hz mono, optionally scaled to an active
// speech level first. The level is a property of the whole input, so a
// levelled input is read twice: once to measure it (kept in a temporary
// file, which works for pipes too), then scaled from that file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include "audio/codec_input.h"

namespace zvoice {

class LevelledInput {
 public:
  // Reads and measures all of `input` now when `level_dbov` is set.
  LevelledInput(CodecInput &input, std::optional<double> level_dbov);
  ~LevelledInput();
  LevelledInput(const LevelledInput &) = delete;
  LevelledInput &operator=(const LevelledInput &) = delete;

  // Fills the front of `out`; returns how many samples, 0 at the end.
  size_t Read(std::span<int16_t> out);

  // The input's active speech level before scaling, in dBov: NaN when it
  // holds no active speech (and is then left as it is); empty unless a
  // level was asked for.
  std::optional<double> measured_dbov() const { return measured_dbov_; }
  double gain_db() const { return gain_db_; }
  // Samples that scaling pushed past full scale and clipped.
  uint64_t clipped() const { return clipped_; }

 private:
  CodecInput &input_;
  std::FILE *spool_ = nullptr;  // the whole input, when it is levelled
  std::optional<double> measured_dbov_;
  double gain_db_ = 0.0;
  double gain_ = 1.0;
  uint64_t clipped_ = 0;
};

}  // namespace zvoice
