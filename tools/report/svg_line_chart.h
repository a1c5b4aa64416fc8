// Values over time, one line per row, in an inline SVG with axes and an
// HTML legend: the segmental SNR of each second for every row.
#pragma once

#include <string>
#include <vector>

namespace zvoice {

struct LineSeries {
  std::string label;  // as the user gave it (escaped here)
  // values[i] covers the time i * step .. (i + 1) * step and is drawn at its
  // middle; NaN leaves a gap.
  std::vector<double> values;
};

struct LineChart {
  std::string title;
  std::string y_unit;  // "dB"
  double step = 1.0;   // seconds per value
  // Series i is drawn in StyleOfSeries(i).
  std::vector<LineSeries> series;
};

// A <figure> holding the caption, the <svg> and the legend; when no value
// at all is defined, a caption and a line saying so. Past 900 values a
// series is drawn from the means of runs of them.
std::string LineChartHtml(const LineChart &chart);

}  // namespace zvoice
