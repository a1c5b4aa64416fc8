// Which rows hold the best value of a measure, for the table and the bars to
// highlight.
#pragma once

#include <span>
#include <vector>

namespace zvoice {

// True for each value equal to the best one (the highest, or the lowest when
// lower is better; +-infinity counts). NaN is never best; nothing is marked
// when fewer than two values are defined or all of them are equal.
std::vector<bool> MarkBest(std::span<const double> values, bool higher_is_better);

}  // namespace zvoice
