/*
 * Drives one comparison. It opens an audio writer for the input and for each row, then reads the
 * levelled input in blocks and hands every block to all row trials in turn, so each row sees the
 * same samples in the same order. Once the input ends, each trial is finished. A trial's figures,
 * excerpt and per-second SNR are gathered only when it recorded no failure; a failed row keeps
 * just its plan and failure text.
 */
#include "compare/comparison.h"

#include <algorithm>

#include "common/cli_error.h"
#include "compare/levelled_input.h"

namespace zvoice {
namespace {

constexpr size_t kBlockSamples = 8000;

}  // namespace

Comparison RunComparison(CodecInput &input, const std::string &label,
                         const std::vector<RowPlan> &rows, const CompareSettings &settings,
                         size_t excerpt_samples, const AudioOutputs &outputs) {
  std::unique_ptr<PcmSink> input_out = outputs("input");
  std::vector<RowTrial> trials;
  trials.reserve(rows.size());
  for (const RowPlan &row : rows) {
    // Writers are opened before any audio is read, one per row under the row's file name.
    trials.emplace_back(row, settings, excerpt_samples, outputs(row.FileName()));
  }

  Comparison comparison;
  // With a level set, this constructor reads the whole input before the loop below starts.
  LevelledInput levelled(input, settings.level_dbov);
  std::vector<int16_t> block(kBlockSamples);
  uint64_t samples = 0;
  while (const size_t got = levelled.Read(block)) {
    const auto part = std::span<const int16_t>(block).first(got);
    samples += got;
    // Example: with excerpt_samples 20000 and blocks of 8000, the third block keeps only 4000
    // samples and later blocks keep none.
    if (comparison.input_excerpt.size() < excerpt_samples) {
      const size_t keep = std::min(got, excerpt_samples - comparison.input_excerpt.size());
      comparison.input_excerpt.insert(comparison.input_excerpt.end(), part.begin(),
                                      part.begin() + static_cast<std::ptrdiff_t>(keep));
    }
    if (input_out) input_out->Write(part);
    for (RowTrial &trial : trials) trial.Feed(part);
  }
  // An empty input throws here, before any trial or writer is finished.
  if (samples == 0) throw Failure(label + ": no samples to compare");
  // Finish pushes each row's held-back samples through its codecs; the figures read below depend
  // on it.
  for (RowTrial &trial : trials) trial.Finish();
  if (input_out) input_out->Finish();

  comparison.input = ComparedInput{
      .label = label,
      .conversion = input.ConversionNote(),
      .samples = samples,
      .clipped = input.clipped() + levelled.clipped(),
      .level_found_dbov = levelled.measured_dbov(),
      .gain_db = levelled.gain_db(),
  };
  for (RowTrial &trial : trials) {
    ComparedRow row;
    row.plan = trial.plan();
    row.failure = trial.failure();
    if (row.failure.empty()) {
      row.figures = trial.Figures();
      row.excerpt = trial.excerpt();
      row.segmental_snr_by_second = trial.segmental_snr_by_second();
    }
    comparison.rows.push_back(std::move(row));
  }
  return comparison;
}

}  // namespace zvoice
