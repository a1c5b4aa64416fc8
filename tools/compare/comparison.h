// A comparison: one input coded by every row (a codec or a tandem) as it
// arrives, block by block, so that memory does not grow with its length.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/codec_input.h"
#include "audio/pcm_sink.h"
#include "compare/compare_settings.h"
#include "compare/row_trial.h"

namespace zvoice {

struct ComparedInput {
  std::string label;       // the file's name, or "built-in speech clip"
  std::string conversion;  // what was converted to 8000 Hz mono; may be empty
  uint64_t samples = 0;    // at 8000 Hz
  uint64_t clipped = 0;    // by the conversion or the levelling
  // With a level asked for: the active speech level found (NaN: none) and
  // the gain applied.
  std::optional<double> level_found_dbov;
  double gain_db = 0.0;
  double seconds() const { return static_cast<double>(samples) / kCodecRate; }
};

struct ComparedRow {
  RowPlan plan;
  std::string failure;  // empty unless the round trip failed
  RowFigures figures{};
  std::vector<int16_t> excerpt;  // the decoded audio of the report's excerpt
  std::vector<double> segmental_snr_by_second;
};

struct Comparison {
  ComparedInput input;
  std::vector<int16_t> input_excerpt;  // the first report seconds of the input
  std::vector<ComparedRow> rows;
};

// Opens a writer of a row's decoded audio, named after the row ("input" for
// the input itself); returns null when the audio is not written anywhere.
using AudioOutputs = std::function<std::unique_ptr<PcmSink>(const std::string &name)>;

// Codes all of `input` with every row. Keeps `excerpt_samples` of the input
// and of each output for a report. Throws a failure for an empty input.
Comparison RunComparison(CodecInput &input, const std::string &label,
                         const std::vector<RowPlan> &rows, const CompareSettings &settings,
                         size_t excerpt_samples, const AudioOutputs &outputs);

}  // namespace zvoice
