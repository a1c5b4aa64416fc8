#include "report/series_palette.h"

#include <array>

namespace zvoice {
namespace {

// Ten hues that stay apart on a light or a dark background.
constexpr std::array<std::string_view, 10> kColours = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                                       "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                                       "#7f7f7f", "#bcbd22"};
constexpr std::array<std::string_view, 3> kDashes = {"", "7 3", "2 3"};

}  // namespace

SeriesStyle StyleOfSeries(size_t index) {
  return {kColours[index % kColours.size()], kDashes[index / kColours.size() % kDashes.size()]};
}

}  // namespace zvoice
