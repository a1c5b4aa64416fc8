/*
 * One pass finds the best defined value and whether all the defined values agree. A second pass
 * marks every value equal to it, so tied values are all marked.
 */
#include "report/best_values.h"

#include <cmath>
#include <optional>

namespace zvoice {

std::vector<bool> MarkBest(std::span<const double> values, bool higher_is_better) {
  std::vector<bool> best(values.size(), false);
  std::optional<double> top;
  bool all_equal = true;
  size_t defined = 0;
  for (const double v : values) {
    if (std::isnan(v)) continue;
    ++defined;
    if (top && v != *top) all_equal = false;
    if (!top || (higher_is_better ? v > *top : v < *top)) top = v;
  }
  if (defined < 2 || all_equal) return best;
  // A NaN never compares equal to top, so it stays unmarked.
  for (size_t i = 0; i < values.size(); ++i) best[i] = values[i] == *top;
  return best;
}

}  // namespace zvoice
