// What the comparison report shows: the input, the settings, and per row
// (one codec, or a tandem of codecs) its measures and its decoded audio.
// The comparison fills it in; report/html_report.h writes it as a page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvoice {

// One measure shown for every row: a column of the table and a bar chart.
struct ReportMeasure {
  std::string name;  // "segSNR"
  std::string unit;  // "dB", "kbit/s", "%", "ms", "x real time"; may be empty
  bool higher_is_better = true;
};

struct ReportRow {
  std::string label;        // "g726-32", or a tandem "g711a > g726-32 > g711u"
  std::string description;  // "G.726 32 kbit/s", ...
  // One value per measure, in the order of ReportContent::measures; NaN
  // where the figure is undefined (a silent input, no RTP format).
  std::vector<double> values;
  // Why the row's round trip failed; empty when it did not (a failed row has
  // no values and no audio).
  std::string failure;
  // The decoded audio of the excerpt (the first seconds of the input, the
  // same length as ReportContent::input), at ReportContent::rate.
  std::vector<int16_t> decoded;
  // Segmental SNR of each whole second of the whole input, in dB; NaN for a
  // second without a segment loud enough to measure.
  std::vector<double> segmental_snr_by_second;
};

struct ReportContent {
  std::string title;              // "speech.wav"
  std::string input_description;  // "600.00 s, 8000 Hz mono (from 48000 Hz stereo)"
  // Name and value of each setting: ("frame", "20 ms"), ("loss", "5 % ...").
  std::vector<std::pair<std::string, std::string>> settings;
  std::string command_line;  // as typed, arguments quoted where needed
  int rate = 8000;
  double input_seconds = 0.0;  // the whole input; the excerpt may be shorter
  std::vector<int16_t> input;  // the excerpt: the first seconds of the input
  std::vector<ReportMeasure> measures;
  std::vector<ReportRow> rows;
};

}  // namespace zvoice
