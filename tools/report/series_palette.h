// The colour (and, past ten rows, the dash pattern) that stands for a row in
// the line chart, its legend and the row's own section.
#pragma once

#include <cstddef>
#include <string_view>

namespace zvoice {

struct SeriesStyle {
  std::string_view colour;  // "#1f77b4"
  std::string_view dash;    // an SVG stroke-dasharray; empty for a solid line
};

SeriesStyle StyleOfSeries(size_t index);

}  // namespace zvoice
