// One measure across the rows as horizontal bars in an inline SVG: the bar
// of the best row highlighted, an undefined value written as such.
#pragma once

#include <string>
#include <vector>

namespace zvoice {

struct Bar {
  std::string label;    // the row's label, as the user gave it (escaped here)
  double value = 0.0;   // NaN: undefined; +-infinity: a full-length bar
  bool failed = false;  // the row has no values at all
};

struct BarChart {
  std::string title;  // the measure's name
  std::string unit;   // may be empty
  bool higher_is_better = true;
  std::vector<Bar> bars;
};

// A <figure> holding the chart's caption and its <svg>.
std::string BarChartHtml(const BarChart &chart);

}  // namespace zvoice
